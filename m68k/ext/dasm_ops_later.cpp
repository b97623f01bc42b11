// Disassembler handlers of the later models (68010 to 68040), the coprocessor
// interface, the floating-point unit and the paged MMU. Every gated handler
// tests its model gate before it fetches anything.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dasm_internal.h"
#include "dasm_rules.h"

namespace {

inline uint32_t rx() { return (dasm_opcode >> 9) & 7; }
inline uint32_t ry() { return dasm_opcode & 7; }
inline uint32_t cp_id() { return (dasm_opcode >> 9) & 7; }
inline const char* ea(int size) { return dasm_ea_text(dasm_opcode, size); }
inline const char* cond() { return dasm_cond_names[(dasm_opcode >> 8) & 15]; }
inline uint32_t sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
inline char reg_letter(uint32_t x) { return (x & 0x8000) ? 'A' : 'D'; }

// Prints the refusal for a model without the instruction; false then.
bool gate(uint32_t admitted) {
    // dasm_model_mask holds the current model's bit. A handler whose admitted bits miss it prints
    // the opcode as data and fetches nothing. Opcodes in the 0xF000 line get their own wording.
    if (dasm_model_mask & admitted) return true;
    if ((dasm_opcode & 0xF000) == 0xF000)
        dasm_out("dc.w    $%04x; opcode 1111", dasm_opcode);
    else
        dasm_out("dc.w $%04x; ILLEGAL", dasm_opcode);
    return false;
}

void append(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void append(const char* fmt, ...) {
    // Writes after the text already in dasm_text, so dasm_out must have run first. vsnprintf
    // truncates to the space that is left.
    size_t length = strlen(dasm_text);
    va_list args;
    va_start(args, fmt);
    vsnprintf(dasm_text + length, sizeof dasm_text - length, fmt, args);
    va_end(args);
}

// models is printed as it stands after the instruction, as a note of which models have the
// register.
struct control_register {
    uint32_t code;
    const char* name;
    const char* models;
};

const control_register control_registers[] = {
    {0x000, "SFC", "1+"},   {0x001, "DFC", "1+"},   {0x002, "CACR", "2+"},  {0x003, "TC", "4+"},
    {0x004, "ITT0", "4+"},  {0x005, "ITT1", "4+"},  {0x006, "DTT0", "4+"},  {0x007, "DTT1", "4+"},
    {0x800, "USP", "1+"},   {0x801, "VBR", "1+"},   {0x802, "CAAR", "2,3"}, {0x803, "MSP", "2+"},
    {0x804, "ISP", "2+"},   {0x805, "MMUSR", "4+"}, {0x806, "URP", "4+"},   {0x807, "SRP", "4+"},
};

void movec(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    const char* name = nullptr;
    const char* models = "?";
    // Matches on the low 12 bits of the extension word. The codes in the table are distinct, so at
    // most one entry matches.
    for (const auto& reg : control_registers) {
        if (reg.code == (x & 0xFFF)) {
            name = reg.name;
            models = reg.models;
        }
    }
    if (!name) {
        // An unknown code is printed as hex into dasm_hex16_text, and nothing writes that buffer
        // again before dasm_out reads it.
        snprintf(dasm_hex16_text, sizeof dasm_hex16_text, "$%x", x & 0xFFF);
        name = dasm_hex16_text;
    }
    // Opcode bit 0 gives the direction: when it is set, the general register is printed first. The
    // general register takes its A or D from bit 15 and its number from bits 12-14.
    if (dasm_opcode & 1)
        dasm_out("movec %c%d, %s; (%s)", reg_letter(x), (x >> 12) & 7, name, models);
    else
        dasm_out("movec %s, %c%d; (%s)", name, reg_letter(x), (x >> 12) & 7, models);
}

void moves(uint32_t g, const char* mn, int size) {
    if (!gate(g)) return;
    // The extension word comes before the effective address's extension words, so it is fetched
    // before ea.
    uint32_t x = dasm_fetch16();
    const char* operand = ea(size);
    // Bit 11 set prints the register as the source, and clear prints it as the destination.
    if (x & 0x800)
        dasm_out("%-8s%c%d, %s; (1+)", mn, reg_letter(x), (x >> 12) & 7, operand);
    else
        dasm_out("%-8s%s, %c%d; (1+)", mn, operand, reg_letter(x), (x >> 12) & 7);
}

void branch_long(uint32_t g, const char* mn) {
    if (!gate(g)) return;
    uint32_t at = dasm_pc;
    // The 32-bit displacement is added to dasm_pc as it stood before the fetch. The addition wraps
    // modulo 2^32, so negative displacements need no sign extension.
    uint32_t target = at + dasm_fetch32();
    if (mn)
        dasm_out("%-8s$%x; (2+)", mn, target);
    else
        dasm_out("b%-2s     $%x; (2+)", cond(), target);
}

// kind 0: operand only; 1: operand to Dn; 2: Dn into the operand (BFINS).
void bitfield(uint32_t g, const char* mn, int kind) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    char offset[8], width[8];
    // Each of offset and width needs at most three bytes, such as D7 or 32.
    dasm_bitfield_text(x, offset, sizeof offset, width, sizeof width);
    const char* operand = ea(0);
    uint32_t dn = (x >> 12) & 7;
    if (kind == 0)
        dasm_out("%-8s%s {%s:%s}; (2+)", mn, operand, offset, width);
    else if (kind == 1)
        dasm_out("%-8s%s {%s:%s}, D%d; (2+)", mn, operand, offset, width, dn);
    else
        dasm_out("%-8sD%d, %s {%s:%s}; (2+)", mn, dn, operand, offset, width);
}

void cas(uint32_t g, const char* mn, int size) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    // The compare register is in bits 0-2 of the extension word and the update register in bits
    // 6-8.
    dasm_out("%-8sD%d, D%d, %s; (2+)", mn, x & 7, (x >> 6) & 7, ea(size));
}

void cas2(uint32_t g, const char* mn) {
    if (!gate(g)) return;
    // Two extension words are read as one long. The upper half holds the first compare, update and
    // address registers and the lower half the second set. Each address register has its own A/D
    // bit, bit 31 or bit 15.
    uint32_t v = dasm_fetch32();
    dasm_out("%-8sD%d:D%d, D%d:D%d, (%c%d):(%c%d); (2+)", mn, (v >> 16) & 7, v & 7, (v >> 22) & 7,
             (v >> 6) & 7, (v & 0x80000000u) ? 'A' : 'D', (v >> 28) & 7, reg_letter(v),
             (v >> 12) & 7);
}

void chk2(uint32_t g, const char* suffix, int size) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    // Bit 11 of the extension word chooses chk2 over cmp2, and otherwise the two share the
    // encoding.
    dasm_out("%s%s  %s, %c%d; (2+)", (x & 0x800) ? "chk2" : "cmp2", suffix, ea(size), reg_letter(x),
             (x >> 12) & 7);
}

void mull(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    char sign = (x & 0x800) ? 's' : 'u';
    const char* operand = ea(2);
    // Bit 10 selects the 64-bit product, printed Dh:Dl, with Dh from bits 0-2 and Dl from bits
    // 12-14.
    if (x & 0x400)
        dasm_out("mul%c.l %s, D%d:D%d; (2+)", sign, operand, x & 7, (x >> 12) & 7);
    else
        dasm_out("mul%c.l  %s, D%d; (2+)", sign, operand, (x >> 12) & 7);
}

void divl(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    char sign = (x & 0x800) ? 's' : 'u';
    const char* operand = ea(2);
    // Bit 10 set prints the 64-bit dividend form. Otherwise, equal quotient and remainder
    // registers give the plain 32-bit form, and different ones the long-remainder form: x = 0x1002
    // prints divul.l <ea>, D2:D1.
    if (x & 0x400)
        dasm_out("div%c.l  %s, D%d:D%d; (2+)", sign, operand, x & 7, (x >> 12) & 7);
    else if ((x & 7) == ((x >> 12) & 7))
        dasm_out("div%c.l  %s, D%d; (2+)", sign, operand, x & 7);
    else
        dasm_out("div%cl.l %s, D%d:D%d; (2+)", sign, operand, x & 7, (x >> 12) & 7);
}

// size < 0: no operand.
void trapcc(uint32_t g, int size) {
    if (!gate(g)) return;
    // size is passed straight to dasm_imm_unsigned_text: 1 for a word and 2 for a long.
    if (size < 0)
        dasm_out("trap%-2s; (2+)", cond());
    else
        dasm_out("trap%-2s  %s; (2+)", cond(), dasm_imm_unsigned_text(size));
}

void callm(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    // The low byte of the extension word is printed as the immediate, and that word comes before
    // the effective address's extension words.
    snprintf(dasm_imm_text, sizeof dasm_imm_text, "#$%x", x & 0xFF);
    dasm_out("callm   %s, %s; (2)", dasm_imm_text, ea(0));
}

void rtm(uint32_t g) {
    if (!gate(g)) return;
    dasm_out("rtm     %c%d; (2+)", (dasm_opcode & 8) ? 'A' : 'D', ry());
}

// Coprocessor branches: the condition is in the opcode, followed only by the
// displacement, which counts from its own address.
void cpbcc(uint32_t g, int size) {
    if (!gate(g)) return;
    uint32_t at = dasm_pc;
    // Size 1 takes a sign-extended word, and any other size a long. The coprocessor number from
    // bits 9-11 prefixes the mnemonic, and the condition is the opcode's low six bits.
    uint32_t target = at + (size == 1 ? sext16(dasm_fetch16()) : dasm_fetch32());
    dasm_out("%db%-4s  $%x; (2-3)", cp_id(), dasm_fpu_cond_names[dasm_opcode & 0x3F], target);
}

void cpdbcc(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x1 = dasm_fetch16();
    // at is taken after the condition word is fetched, so the target counts from the displacement
    // word's own address.
    uint32_t at = dasm_pc;
    uint32_t target = at + sext16(dasm_fetch16());
    dasm_out("%ddb%-4s D%d, $%x; (2-3)", cp_id(), dasm_fpu_cond_names[x1 & 0x3F], ry(), target);
}

void cpgen(uint32_t g) {
    if (!gate(g)) return;
    // Prints the long that follows the opcode as an immediate rather than decoding the command.
    dasm_out("%dgen    %s; (2-3)", cp_id(), dasm_imm_unsigned_text(2));
}

void cpsave(uint32_t g, const char* fpu_fmt, const char* other_fmt) {
    if (!gate(g)) return;
    const char* operand = ea(0);
    // Coprocessor 1 uses the first format, which takes only the operand. Any other number is
    // printed into the second format.
    if (cp_id() == 1)
        dasm_out(fpu_fmt, operand);
    else
        dasm_out(other_fmt, cp_id(), operand);
}

void cpscc(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x1 = dasm_fetch16();
    dasm_out("%ds%-4s  %s; (2-3)", cp_id(), dasm_fpu_cond_names[x1 & 0x3F], ea(0));
}

void cptrapcc(uint32_t g, int size) {
    if (!gate(g)) return;
    // The condition word comes first, and any immediate is fetched after it. A negative size means
    // there is no immediate.
    uint32_t x1 = dasm_fetch16();
    const char* name = dasm_fpu_cond_names[x1 & 0x3F];
    if (size < 0)
        dasm_out("%dtrap%-4s; (2-3)", cp_id(), name);
    else
        dasm_out("%dtrap%-4s %s; (2-3)", cp_id(), name, dasm_imm_unsigned_text(size));
}

void cache(uint32_t g, const char* mn) {
    if (!gate(g)) return;
    // Bits 6-7 give the cache field, printed as a number. Bits 3-4 give the scope: 1 (line) and 2
    // (page) take (Ay), 3 (all) takes no address, and 0 is printed as an illegal scope.
    uint32_t which = (dasm_opcode >> 6) & 3;
    char name[12];
    switch ((dasm_opcode >> 3) & 3) {
    case 0: dasm_out("%s (illegal scope); (4)", mn); break;
    case 1:
        snprintf(name, sizeof name, "%sl", mn);
        dasm_out("%-8s%d, (A%d); (4)", name, which, ry());
        break;
    case 2:
        snprintf(name, sizeof name, "%sp", mn);
        dasm_out("%-8s%d, (A%d); (4)", name, which, ry());
        break;
    default:
        snprintf(name, sizeof name, "%sa", mn);
        dasm_out("%-8s%d; (4)", name, which);
        break;
    }
}

void move16_pp(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    // The first register comes from the opcode's low bits and the second from bits 12-14 of the
    // extension word.
    dasm_out("move16  (A%d)+, (A%d)+; (4)", ry(), (x >> 12) & 7);
}

void pflush040(uint32_t g) {
    if (!gate(g)) return;
    // Opcode bit 3 clear adds the n suffix, and bit 4 set selects the form without an address.
    const char* n = (dasm_opcode & 8) ? "" : "n";
    if (dasm_opcode & 0x10)
        dasm_out("pflusha%s", n);
    else
        dasm_out("pflush%s(A%d)", n, ry());
}

const char* fpu_opmode_name(uint32_t opmode) {
    static const struct {
        uint8_t code;
        const char* name;
    } names[] = {
        {0x00, "fmove"},   {0x01, "fint"},    {0x02, "fsinh"},   {0x03, "fintrz"},  {0x04, "fsqrt"},
        {0x06, "flognp1"}, {0x08, "fetoxm1"}, {0x09, "ftanh"},   {0x0A, "fatan"},   {0x0C, "fasin"},
        {0x0D, "fatanh"},  {0x0E, "fsin"},    {0x0F, "ftan"},    {0x10, "fetox"},   {0x11, "ftwotox"},
        {0x12, "ftentox"}, {0x14, "flogn"},   {0x15, "flog10"},  {0x16, "flog2"},   {0x18, "fabs"},
        {0x19, "fcosh"},   {0x1A, "fneg"},    {0x1C, "facos"},   {0x1D, "fcos"},    {0x1E, "fgetexp"},
        {0x1F, "fgetman"}, {0x20, "fdiv"},    {0x21, "fmod"},    {0x22, "fadd"},    {0x23, "fmul"},
        {0x24, "fsgldiv"}, {0x25, "frem"},    {0x26, "fscale"},  {0x27, "fsglmul"}, {0x28, "fsub"},
        {0x38, "fcmp"},    {0x3A, "ftst"},    {0x41, "fssqrt"},  {0x44, "fdmove"},  {0x45, "fdsqrt"},
        {0x58, "fsabs"},   {0x5A, "fsneg"},   {0x5C, "fdabs"},   {0x5E, "fdneg"},   {0x60, "fsdiv"},
        {0x62, "fsadd"},   {0x63, "fsmul"},   {0x64, "fddiv"},   {0x66, "fdadd"},   {0x67, "fdmul"},
        {0x68, "fssub"},   {0x6C, "fdsub"},
    };
    // All eight opmodes 0x30 to 0x37 print as fsincos. Other opmodes are found by linear search,
    // and an unknown one prints FPU (?).
    if (opmode >= 0x30 && opmode <= 0x37) return "fsincos";
    for (const auto& entry : names)
        if (entry.code == opmode) return entry.name;
    return "FPU (?)";
}

// An immediate source takes the size of its format: a byte or word in one
// word, single and long in a long, double in two longs, extended and packed
// in three.
const char* fpu_immediate(uint32_t format) {
    // Format 4 is a word and format 6 a byte, and formats 0 and 1 fall to the long default. Lower
    // longs are zero-padded to eight digits so the joined hex keeps its value. Three longs need 26
    // characters, which fit in dasm_imm_text.
    switch (format) {
    case 4: return dasm_imm_unsigned_text(1);
    case 6: return dasm_imm_unsigned_text(0);
    case 5: {
        uint32_t hi = dasm_fetch32();
        uint32_t lo = dasm_fetch32();
        snprintf(dasm_imm_text, sizeof dasm_imm_text, "#$%x%08x", hi, lo);
        return dasm_imm_text;
    }
    case 2:
    case 3:
    case 7: {
        uint32_t a = dasm_fetch32();
        uint32_t b = dasm_fetch32();
        uint32_t c = dasm_fetch32();
        snprintf(dasm_imm_text, sizeof dasm_imm_text, "#$%x%08x%08x", a, b, c);
        return dasm_imm_text;
    }
    default: return dasm_imm_unsigned_text(2);
    }
}

void fpu_register_list(uint32_t x) {
    for (int i = 0; i < 8; i++)
        if (x & (1u << i)) append("FP%d ", (x & 0x1000) ? 7 - i : i);
}

void fpu_control_registers(uint32_t x) {
    // Bits 12, 11 and 10 select fpcr, fpsr and fpiar. The slash is written before fpsr and fpiar
    // even when fpcr is absent.
    if (x & 0x1000) append("fpcr");
    if (x & 0x800) append("/fpsr");
    if (x & 0x400) append("/fpiar");
}

void fpu_general(uint32_t g) {
    if (!gate(g)) return;
    uint32_t x = dasm_fetch16();
    // The class is in bits 13-15, the source format or register in bits 10-12, and the destination
    // register in bits 7-9.
    uint32_t c = (x >> 13) & 7, f = (x >> 10) & 7, r = (x >> 7) & 7;
    // Class 2 with format 7 prints the low seven bits as the fmovecr immediate.
    if (c == 2 && f == 7) {
        dasm_out("fmovecr   #$%x, fp%d", x & 0x7F, r);
        return;
    }
    switch (c) {
    case 0:
    case 2: {
        const char* mn = fpu_opmode_name(x & 0x7F);
        // Bit 14 set takes the source from memory. EA field 60 is an immediate whose size comes
        // from its format, not from ea's size.
        if ((x & 0x4000) && (dasm_opcode & 0x3F) == 60)
            dasm_out("%s%s   %s, FP%d", mn, dasm_fpu_format_suffixes[f], fpu_immediate(f), r);
        else if (x & 0x4000)
            dasm_out("%s%s   %s, FP%d", mn, dasm_fpu_format_suffixes[f], ea(2), r);
        else
            dasm_out("%s.x   FP%d, FP%d", mn, f, r);
        break;
    }
    case 1: dasm_out("FPU (?) "); break;
    case 3: {
        const char* operand = ea(2);
        if (f == 7) {
            // Format 7 takes a data register from bits 4-6 as the brace operand.
            dasm_out("fmove%s   FP%d, %s {D%d}", ".p", r, operand, (x >> 4) & 7);
        } else if (f == 3) {
            int k = static_cast<int>(x & 0x7F);
            // Format 3 treats the low seven bits as a signed value, so 0x7F becomes -1.
            if (k >= 64) k -= 128;
            dasm_out("fmove%s   FP%d, %s {#%d}", ".p", r, operand, k);
        } else {
            dasm_out("fmove%s   FP%d, %s", dasm_fpu_format_suffixes[f], r, operand);
        }
        break;
    }
    case 4:
        // Class 4 lists the control registers after the operand, and class 5 lists them before it.
        dasm_out("fmovem.l   %s, ", ea(2));
        fpu_control_registers(x);
        break;
    case 5: {
        const char* operand = ea(2);
        dasm_out("fmovem.l   ");
        fpu_control_registers(x);
        append(", %s", operand);
        break;
    }
    case 6: {
        const char* operand = ea(2);
        // Bit 11 takes a data register from bits 4-6 in place of the register list in the low
        // byte.
        if (x & 0x800) {
            dasm_out("fmovem.x   %s, D%d", operand, (x >> 4) & 7);
        } else {
            dasm_out("fmovem.x   %s, ", operand);
            fpu_register_list(x);
        }
        break;
    }
    default: {
        const char* operand = ea(2);
        if (x & 0x800) {
            dasm_out("fmovem.x   D%d, %s", (x >> 4) & 7, operand);
        } else {
            dasm_out("fmovem.x   ");
            fpu_register_list(x);
            append(", %s", operand);
        }
        break;
    }
    }
}

// The MMU command word; the narrow forms are tested before the broad ones.
void pmmu_general() {
    // No gate check is made here. The command word is fetched and the operand formatted before any
    // test, so the extension words are read in stream order.
    uint32_t x = dasm_fetch16();
    const char* operand = ea(2);
    // The tests run from narrow to broad because the masks overlap: 0x2000 passes both this test
    // and the pflush test, and must print as pload.
    if ((x & 0xFDE0) == 0x2000) {
        if (x & 0x200)
            dasm_out("pload  #%d, %s", 0, operand);
        else
            dasm_out("pload  %s, #%d", operand, 0);
    } else if (x == 0x2800) {
        dasm_out("pvalid VAL, %s", operand);
    } else if ((x & 0xFFF8) == 0x2C00) {
        dasm_out("pvalid A%d, %s", x & 7, operand);
    } else if ((x & 0xE200) == 0x2000) {
        // PFLUSH: mode 1 flushes all; modes 6 and 7 also take an address.
        uint32_t mode = (x >> 10) & 7;
        if (mode == 1)
            dasm_out("pflusha");
        else if (mode & 2)
            dasm_out("pflush  %x, %x, %s", x & 0x1F, (x >> 5) & 0xF, operand);
        else
            dasm_out("pflush  %x, %x", x & 0x1F, (x >> 5) & 0xF);
    } else if (x == 0xA000) {
        dasm_out("pflushr %s", operand);
    } else if ((x & 0xE000) == 0x8000) {
        // Bits 13-15 equal to 4 print ptest, with the low five bits as the immediate.
        dasm_out("ptest #%d, %s", x & 0x1F, operand);
    } else if (((x >> 13) & 7) == 0 || ((x >> 13) & 7) == 2) {
        // Bits 10-12 name the register and bit 8 selects the pmovefd form. Bit 9 set prints the
        // register first.
        const char* reg = dasm_pmmu_reg_names[(x >> 10) & 7];
        const char* fmt = (x & 0x100) ? "pmovefd  %s, %s" : "pmove  %s, %s";
        if (x & 0x200)
            dasm_out(fmt, reg, operand);
        else
            dasm_out(fmt, operand, reg);
    } else if (((x >> 13) & 7) == 3) {
        if (x & 0x200)
            dasm_out("pmove  mmusr, %s", operand);
        else
            dasm_out("pmove  %s, mmusr", operand);
    } else {
        dasm_out("pmove [unknown form] %s", operand);
    }
}

void pbcc(int size) {
    uint32_t at = dasm_pc;
    uint32_t target = at + (size == 1 ? sext16(dasm_fetch16()) : dasm_fetch32());
    // The condition is the opcode's low four bits. The target counts from dasm_pc before the
    // displacement is fetched and is printed as bare hex.
    dasm_out("pb%s %x", dasm_pmmu_cond_names[dasm_opcode & 15], target);
}

// PDBcc: condition word, then a displacement that counts from its own address.
void pdbcc() {
    uint32_t x1 = dasm_fetch16();
    uint32_t at = dasm_pc;
    uint32_t target = at + sext16(dasm_fetch16());
    dasm_out("pdb%s D%d, %x", dasm_pmmu_cond_names[x1 & 15], ry(), target);
}

}  // namespace

// The G_ families call gate first and print nothing more when the model lacks the instruction.
#define DASM_FAM_G_RY(fn, g, fmt) void fn() { if (gate(g)) dasm_out(fmt, ry()); }
#define DASM_FAM_G_EA(fn, g, fmt, size) void fn() { if (gate(g)) dasm_out(fmt, ea(size)); }
#define DASM_FAM_G_EA_REG(fn, g, mn, size) \
    void fn() { if (gate(g)) dasm_out("%-8s%s, D%d; (2+)", mn, ea(size), rx()); }
#define DASM_FAM_G_SIMM(fn, g, fmt, size) void fn() { if (gate(g)) dasm_out(fmt, dasm_imm_signed_text(size)); }
#define DASM_FAM_G_RY_SIMM(fn, g, fmt, size) \
    void fn() { if (gate(g)) dasm_out(fmt, ry(), dasm_imm_signed_text(size)); }
// The gate comes before the immediate fetch, so a refused opcode fetches no extension words. The
// immediate is fetched before the operand because its words come first.
#define DASM_FAM_G_SIMM_EA(fn, g, mn, size)                \
    void fn() {                                            \
        if (!gate(g)) return;                              \
        const char* imm = dasm_imm_signed_text(size);      \
        dasm_out("%-8s%s, %s; (2+)", mn, imm, ea(size));   \
    }
#define DASM_FAM_MOVEC(fn, g) void fn() { movec(g); }
#define DASM_FAM_MOVES(fn, g, mn, size) void fn() { moves(g, mn, size); }
#define DASM_FAM_BRANCH_L(fn, g, mn) void fn() { branch_long(g, mn); }
#define DASM_FAM_BITFIELD(fn, g, mn, kind) void fn() { bitfield(g, mn, kind); }
#define DASM_FAM_CAS(fn, g, mn, size) void fn() { cas(g, mn, size); }
#define DASM_FAM_CAS2(fn, g, mn) void fn() { cas2(g, mn); }
#define DASM_FAM_CHK2(fn, g, suffix, size) void fn() { chk2(g, suffix, size); }
#define DASM_FAM_DIVL(fn, g) void fn() { divl(g); }
#define DASM_FAM_MULL(fn, g) void fn() { mull(g); }
// The format string receives ry, rx and a word immediate, in that order.
#define DASM_FAM_PACK(fn, g, fmt) \
    void fn() { if (gate(g)) dasm_out(fmt, ry(), rx(), dasm_imm_unsigned_text(1)); }
#define DASM_FAM_TRAPCC(fn, g, size) void fn() { trapcc(g, size); }
#define DASM_FAM_CALLM(fn, g) void fn() { callm(g); }
#define DASM_FAM_RTM(fn, g) void fn() { rtm(g); }
#define DASM_FAM_CPBCC(fn, g, size) void fn() { cpbcc(g, size); }
#define DASM_FAM_CPDBCC(fn, g) void fn() { cpdbcc(g); }
#define DASM_FAM_CPGEN(fn, g) void fn() { cpgen(g); }
#define DASM_FAM_CPSAVE(fn, g, fpu_fmt, other_fmt) void fn() { cpsave(g, fpu_fmt, other_fmt); }
#define DASM_FAM_CPSCC(fn, g) void fn() { cpscc(g); }
#define DASM_FAM_CPTRAPCC(fn, g, size) void fn() { cptrapcc(g, size); }
#define DASM_FAM_CACHE(fn, g, mn) void fn() { cache(g, mn); }
#define DASM_FAM_MOVE16_PP(fn, g) void fn() { move16_pp(g); }
// The absolute long address is printed through the immediate formatter, so it appears as a #
// value.
#define DASM_FAM_MOVE16_ABS_DST(fn, g, fmt) \
    void fn() { if (gate(g)) dasm_out(fmt, ry(), dasm_imm_unsigned_text(2)); }
#define DASM_FAM_MOVE16_ABS_SRC(fn, g, fmt) \
    void fn() { if (gate(g)) dasm_out(fmt, dasm_imm_unsigned_text(2), ry()); }
#define DASM_FAM_PFLUSH040(fn, g) void fn() { pflush040(g); }
#define DASM_FAM_FPU_GENERAL(fn, g) void fn() { fpu_general(g); }
#define DASM_FAM_PMMU_GENERAL(fn) void fn() { pmmu_general(); }
#define DASM_FAM_PBCC(fn, size) void fn() { pbcc(size); }
#define DASM_FAM_PDBCC(fn) void fn() { pdbcc(); }
// Prints a fixed label without decoding or fetching anything.
#define DASM_FAM_PMMU_001(fn) void fn() { dasm_out("MMU 001 group"); }

// The same expansion as for the 68000 handlers, applied to the rule list of the later models.
#define DASM_DEFINE(fam, name, mask, match, ea_mask, group, ...) \
    DASM_FAM_##fam(dasm_op_##name __VA_OPT__(,) __VA_ARGS__)
DASM_RULES_LATER(DASM_DEFINE)
#undef DASM_DEFINE

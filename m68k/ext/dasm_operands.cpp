// Operand text of the disassembler: effective addresses (with the 68020
// index formats), signed numbers, immediates, register lists, bit fields.
#include <cstdio>
#include <cstring>

#include "dasm_internal.h"

// Builds the operand text that the instruction handlers print: effective addresses, signed hex
// numbers, immediates, MOVEM register lists and bit-field specifiers. Every function that needs
// extension words reads them through dasm_fetch16 and dasm_fetch32, so a handler must ask for its
// operands in the order their words follow the opcode. Results are kept in static buffers that the
// next call of the same function overwrites. Only dasm_ea_text rotates two buffers, so both
// operands of one instruction can be held at once. The tables at the top map opcode fields to
// condition names, register names, format suffixes and small counts.
const char* const dasm_cond_names[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                         "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
const char* const dasm_pmmu_cond_names[16] = {"bs", "bc", "ls", "lc", "ss", "sc", "as", "ac",
                                              "ws", "wc", "is", "ic", "gs", "gc", "cs", "cc"};
const char* const dasm_fpu_cond_names[64] = {
    "f",  "eq",  "ogt", "oge", "olt", "ole", "ogl", "or",  "un",  "ueq", "ugt",
    "uge", "ult", "ule", "ne",  "t",  "sf",  "seq", "gt",  "ge",  "lt",  "le",
    "gl",  "gle", "ngle", "ngl", "nle", "nlt", "nge", "ngt", "sne", "st",
    "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?",
    "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?", "?"};
const char* const dasm_pmmu_reg_names[8] = {"tc", "drp", "srp", "crp", "cal", "val", "sccr", "acr"};
const char* const dasm_fpu_format_suffixes[8] = {".l", ".s", ".x", ".p", ".w", ".d", ".b", ".p"};
// Indexed by the 3-bit quick field: 0 stands for 8, and the other values stand for themselves.
const uint32_t dasm_quick_values[8] = {8, 1, 2, 3, 4, 5, 6, 7};
// Indexed by the 5-bit width field: 0 stands for a width of 32.
const uint32_t dasm_bitfield_widths[32] = {32, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                           22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

char dasm_imm_text[32];
char dasm_hex16_text[16];
static char dasm_hex32_text[16];
static char dasm_hex8_text[16];
static char dasm_signed_imm_text[24];

// Two operand buffers, used in turn, so that two operands of one
// instruction never overwrite each other.
static char dasm_ea_buffers[2][64];
// Starts at 1, so the first call flips to buffer 0. A third call within one instruction reuses the
// first call's buffer.
static int dasm_ea_last = 1;

const char* dasm_signed_hex16(uint32_t value) {
    uint32_t w = value & 0xFFFF;
    // 0x8000 needs its own branch because negating it and masking to 15 bits gives 0, which would
    // print -$0. Otherwise a set top bit prints the two's-complement magnitude, so 0xFFFE gives
    // -$2.
    if (w == 0x8000)
        snprintf(dasm_hex16_text, sizeof dasm_hex16_text, "-$8000");
    else if (w & 0x8000)
        snprintf(dasm_hex16_text, sizeof dasm_hex16_text, "-$%x", (0 - w) & 0x7FFF);
    else
        snprintf(dasm_hex16_text, sizeof dasm_hex16_text, "$%x", w & 0x7FFF);
    return dasm_hex16_text;
}

const char* dasm_signed_hex8(uint32_t value) {
    uint32_t b = value & 0xFF;
    // Same scheme at byte width: 0x80 prints -$80, 0xFF prints -$1 and 0x7F prints $7f.
    if (b == 0x80)
        snprintf(dasm_hex8_text, sizeof dasm_hex8_text, "-$80");
    else if (b & 0x80)
        snprintf(dasm_hex8_text, sizeof dasm_hex8_text, "-$%x", (0 - b) & 0x7F);
    else
        snprintf(dasm_hex8_text, sizeof dasm_hex8_text, "$%x", b & 0x7F);
    return dasm_hex8_text;
}

const char* dasm_signed_hex32(uint32_t value) {
    // 0x80000000 needs its own branch because the greater-than test leaves it out, and it would
    // otherwise print as positive. Larger values print their negation, so 0xFFFFFFF0 gives -$10.
    if (value == 0x80000000u)
        snprintf(dasm_hex32_text, sizeof dasm_hex32_text, "-$80000000");
    else if (value > 0x80000000u)
        snprintf(dasm_hex32_text, sizeof dasm_hex32_text, "-$%x", 0 - value);
    else
        snprintf(dasm_hex32_text, sizeof dasm_hex32_text, "$%x", value);
    return dasm_hex32_text;
}

// Size 0 is a byte, 1 a word and anything else a long. A byte immediate still fills a whole
// extension word, and only its low byte is kept.
static uint32_t fetch_immediate(int size) {
    if (size == 0) return dasm_fetch16() & 0xFF;
    if (size == 1) return dasm_fetch16();
    return dasm_fetch32();
}

const char* dasm_imm_unsigned_text(int size) {
    // Returns the shared dasm_imm_text, which the next immediate overwrites.
    snprintf(dasm_imm_text, sizeof dasm_imm_text, "#$%x", fetch_immediate(size));
    return dasm_imm_text;
}

const char* dasm_imm_signed_text(int size) {
    uint32_t value = fetch_immediate(size);
    const char* text = size == 0   ? dasm_signed_hex8(value)
                       : size == 1 ? dasm_signed_hex16(value)
                                   : dasm_signed_hex32(value);
    // The number text sits in a per-width buffer, so it is copied behind the '#' into a buffer of
    // its own.
    snprintf(dasm_signed_imm_text, sizeof dasm_signed_imm_text, "#%s", text);
    return dasm_signed_imm_text;
}

namespace {

// Bounded appending into a fixed buffer.
struct text_builder {
    char* buffer;
    size_t size;
    size_t length = 0;
    void add(const char* text) {
        size_t n = strlen(text);
        // Truncates to the space that is left, so the buffer always keeps its NUL. This needs size
        // of at least 1 and length below size.
        if (length + n >= size) n = size - 1 - length;
        memcpy(buffer + length, text, n);
        length += n;
        buffer[length] = '\0';
    }
};

// Index register text of extension word e, with its scale when not 1.
void index_text(uint32_t e, char* out, size_t size) {
    // Bit 15 picks A or D, bits 12-14 the register and bit 11 long or word. The scale field in
    // bits 9-10 is a shift count, so e = 0x3A00 gives D3.l*2.
    int written = snprintf(out, size, "%c%d.%c", (e & 0x8000) ? 'A' : 'D', (e >> 12) & 7,
                           (e & 0x800) ? 'l' : 'w');
    uint32_t scale = (e >> 9) & 3;
    // The scale is appended only when the first snprintf fit, so out + written stays inside the
    // buffer.
    if (scale && written > 0 && static_cast<size_t>(written) < size)
        snprintf(out + written, size - written, "*%d", 1 << scale);
}

// (d8,An,Xn) or (d8,PC,Xn) and the 68020 full format; base_reg < 0 is PC.
void indexed_text(char* out, size_t size, int base_reg) {
    // The extension word comes first. Any base and outer displacements follow it and are fetched
    // below in that order.
    uint32_t e = dasm_fetch16();
    char index[16];
    index_text(e, index, sizeof index);
    char base[16];
    if (base_reg < 0)
        snprintf(base, sizeof base, "PC");
    else
        snprintf(base, sizeof base, "A%d", base_reg);

    // Bit 8 clear is the brief format: a signed 8-bit displacement in the low byte, which is left
    // out when it is zero.
    if (!(e & 0x100)) {
        uint32_t d = e & 0xFF;
        if (d == 0)
            snprintf(out, size, "(%s,%s)", base, index);
        else
            snprintf(out, size, "(%s,%s,%s)", dasm_signed_hex8(d), base, index);
        return;
    }

    if ((e & 0xE4) == 0xC4 || (e & 0xE2) == 0xC0) {
        snprintf(out, size, "0");
        return;
    }
    char bd_text[16] = "";
    char od_text[16] = "";
    // Bits 4-5 give the base displacement size: 2 fetches a word, 3 a long, and other values fetch
    // nothing. A zero displacement is fetched but not printed.
    switch ((e >> 4) & 3) {
    case 2: {
        uint32_t v = dasm_fetch16();
        if (v) snprintf(bd_text, sizeof bd_text, "%s", dasm_signed_hex16(v));
        break;
    }
    case 3: {
        uint32_t v = dasm_fetch32();
        if (v) snprintf(bd_text, sizeof bd_text, "%s", dasm_signed_hex32(v));
        break;
    }
    default: break;
    }
    // The outer displacement follows the base displacement in the stream. Size 2 is a word and
    // size 3 a long.
    uint32_t od_size = e & 3;
    if (od_size >= 2 && !((e & 0x40) && (e & 0x04))) {
        uint32_t v = od_size == 3 ? dasm_fetch32() : dasm_fetch16();
        if (v)
            snprintf(od_text, sizeof od_text, "%s",
                     od_size == 3 ? dasm_signed_hex32(v) : dasm_signed_hex16(v));
    }
    // Bit 7 suppresses the base register and bit 6 the index. The empty string then drops that
    // part from the text.
    if (e & 0x80) base[0] = '\0';
    if (e & 0x40) index[0] = '\0';

    // s is the indirect selector. 0 and 4 print no brackets, 1 to 3 close the bracket after the
    // index, and 5 to 7 close it before the index. For example, e = 0x0131 with base A2 and a long
    // base displacement of 0x100 prints ([$100,A2,D0.w]).
    uint32_t s = e & 7;
    text_builder t{out, size};
    out[0] = '\0';
    bool any = false;
    // Only text printed through put sets any, so a comma is written only after an earlier printed
    // part. The opening brackets do not count.
    auto put = [&](const char* text) {
        if (*text) {
            t.add(text);
            any = true;
        }
    };
    t.add("(");
    if (s != 0 && s != 4) t.add("[");
    if (bd_text[0]) {
        put(bd_text);
        if (base[0]) {
            put(",");
            put(base);
        }
    } else {
        put(base);
    }
    if (s <= 4) {
        if (index[0]) {
            if (any) put(",");
            put(index);
        }
        if (s >= 1 && s <= 3) put("]");
    } else {
        put("]");
        if (index[0]) {
            put(",");
            put(index);
        }
    }
    if (od_text[0]) {
        if (any) put(",");
        put(od_text);
    }
    t.add(")");
}

}  // namespace

const char* dasm_ea_text(uint32_t field, int size) {
    dasm_ea_last = dasm_ea_last == 0 ? 1 : 0;
    char* out = dasm_ea_buffers[dasm_ea_last];
    const size_t n = sizeof dasm_ea_buffers[0];
    // Only the low six bits are used: the mode in bits 3-5 and the register in bits 0-2. Callers
    // may therefore pass the whole opcode.
    field &= 0x3F;
    int r = field & 7;
    switch (field >> 3) {
    case 0: snprintf(out, n, "D%d", r); break;
    case 1: snprintf(out, n, "A%d", r); break;
    case 2: snprintf(out, n, "(A%d)", r); break;
    case 3: snprintf(out, n, "(A%d)+", r); break;
    case 4: snprintf(out, n, "-(A%d)", r); break;
    case 5: snprintf(out, n, "(%s,A%d)", dasm_signed_hex16(dasm_fetch16()), r); break;
    case 6: indexed_text(out, n, r); break;
    default:
        // Mode 7 selects by register: 56 is absolute word, 57 absolute long, 58 PC displacement,
        // 59 PC index and 60 an immediate of the given size.
        switch (field) {
        case 56: snprintf(out, n, "$%x.w", dasm_fetch16()); break;
        case 57: snprintf(out, n, "$%x.l", dasm_fetch32()); break;
        case 58: {
            // The target counts from dasm_pc as it stands before the displacement is fetched: at =
            // 0x1002 with d = 0xFFFE gives ($1000). The resolved address goes to dasm_comment, not
            // into the operand.
            uint32_t at = dasm_pc;
            uint32_t d = dasm_fetch16();
            snprintf(out, n, "(%s,PC)", dasm_signed_hex16(d));
            uint32_t target = at + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d)));
            snprintf(dasm_comment, sizeof dasm_comment, "; ($%x)", target);
            break;
        }
        case 59: indexed_text(out, n, -1); break;
        // The immediate is copied out of dasm_imm_text into the operand buffer, so a later
        // immediate cannot change this operand.
        case 60: snprintf(out, n, "%s", dasm_imm_unsigned_text(size)); break;
        default: snprintf(out, n, "INVALID %x", field); break;
        }
    }
    return out;
}

void dasm_register_list(char* out, size_t size, uint32_t mask, bool predec) {
    text_builder t{out, size};
    out[0] = '\0';
    for (int group = 0; group < 2; group++) {
        char letter = group == 0 ? 'D' : 'A';
        auto set = [&](int n) {
            // Normal order maps D0-D7 to bits 0-7 and A0-A7 to bits 8-15. The -(An) form reverses
            // each half, putting D0 at bit 15 and A0 at bit 7.
            int bit = predec ? (group == 0 ? 15 - n : 7 - n) : (group == 0 ? n : 8 + n);
            return (mask >> bit) & 1;
        };
        for (int i = 0; i < 8; i++) {
            if (!set(i)) continue;
            int j = i;
            while (j < 7 && set(j + 1)) j++;
            char item[16];
            if (t.length) t.add("/");
            snprintf(item, sizeof item, "%c%d", letter, i);
            t.add(item);
            if (j != i) {
                snprintf(item, sizeof item, "-%c%d", letter, j);
                t.add(item);
            }
            i = j;
        }
    }
}

void dasm_bitfield_text(uint32_t x, char* offset, size_t offset_size, char* width, size_t width_size) {
    // Bit 11 makes the offset a data register taken from bits 6-8. Otherwise bits 6-10 hold an
    // offset of 0 to 31.
    if (x & 0x800)
        snprintf(offset, offset_size, "D%d", (x >> 6) & 7);
    else
        snprintf(offset, offset_size, "%d", (x >> 6) & 31);
    // Bit 5 makes the width a data register taken from bits 0-2. Otherwise the low five bits index
    // dasm_bitfield_widths.
    if (x & 0x20)
        snprintf(width, width_size, "D%d", x & 7);
    else
        snprintf(width, width_size, "%d", dasm_bitfield_widths[x & 31]);
}

// Disassembler handlers of the 68000 instruction set, one family macro each;
// the rule list in dasm_rules.h names every member.
#include <cstdio>

#include "dasm_internal.h"
#include "dasm_rules.h"

namespace {

inline uint32_t rx() { return (dasm_opcode >> 9) & 7; }
inline uint32_t ry() { return dasm_opcode & 7; }
// Passes the whole opcode, and dasm_ea_text keeps only its low six bits, which are the source or
// single-operand field.
inline const char* ea(int size) { return dasm_ea_text(dasm_opcode, size); }
inline const char* cond() { return dasm_cond_names[(dasm_opcode >> 8) & 15]; }
// Sign-extends a word or byte to 32 bits, so adding it to an address wraps like a negative offset.
inline uint32_t sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
inline uint32_t sext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }

void movem(const char* mn, bool to_memory, bool predec) {
    char list[64];
    // The register mask word comes right after the opcode, before the effective address's
    // extension words, so it must be fetched first.
    dasm_register_list(list, sizeof list, dasm_fetch16(), predec);
    const char* operand = ea(1);
    if (to_memory)
        dasm_out("%-8s%s, %s", mn, list, operand);
    else
        dasm_out("%-8s%s, %s", mn, operand, list);
}

// Bcc, BRA and BSR; mn null takes the condition. Byte form: the displacement
// is in the opcode and counts from the word after it.
void branch(const char* mn, int size) {
    uint32_t target;
    if (size == 0) {
        // The byte displacement is the opcode's low byte, added to dasm_pc as it stands with no
        // fetch. Opcode 0x60FE adds -2.
        target = dasm_pc + sext8(dasm_opcode);
    } else {
        // The word displacement counts from dasm_pc before the displacement is fetched.
        uint32_t at = dasm_pc;
        target = at + sext16(dasm_fetch16());
    }
    if (mn)
        dasm_out("%-8s$%x", mn, target);
    else
        dasm_out("b%-2s     $%x", cond(), target);
}

void dbcc(const char* mn) {
    uint32_t at = dasm_pc;
    // The counter register comes from bits 0-2. The word displacement counts the same way as in
    // the word branch.
    uint32_t target = at + sext16(dasm_fetch16());
    if (mn)
        dasm_out("%-8sD%d, $%x", mn, ry(), target);
    else
        dasm_out("db%-2s    D%d, $%x", cond(), ry(), target);
}

}  // namespace

// Family macros: (handler, family arguments).
#define DASM_FAM_TEXT(fn, text) void fn() { dasm_out("%s", text); }
#define DASM_FAM_OPCODE(fn, fmt) void fn() { dasm_out(fmt, dasm_opcode); }
// Expands to nothing, so no handler is generated here for rules of this family.
#define DASM_FAM_NONE(fn)
#define DASM_FAM_EA(fn, mn, size) void fn() { dasm_out("%-8s%s", mn, ea(size)); }
#define DASM_FAM_EA_FMT(fn, fmt, size) void fn() { dasm_out(fmt, ea(size)); }
#define DASM_FAM_EA_REG(fn, mn, size, letter) \
    void fn() { dasm_out("%-8s%s, %c%d", mn, ea(size), letter, rx()); }
#define DASM_FAM_EA_REG3(fn, mn, size) DASM_FAM_EA_REG(fn, mn, size, 'D')
#define DASM_FAM_REG_EA3(fn, mn, size) void fn() { dasm_out("%-8sD%d, %s", mn, rx(), ea(size)); }
// The immediate words come before the effective address's extension words, so the immediate is
// fetched into a local first. The language does not fix the order in which one call's arguments
// are evaluated.
#define DASM_FAM_SIMM_EA(fn, mn, size)                    \
    void fn() {                                           \
        const char* imm = dasm_imm_signed_text(size);     \
        dasm_out("%-8s%s, %s", mn, imm, ea(size));        \
    }
#define DASM_FAM_UIMM_EA(fn, mn, size)                    \
    void fn() {                                           \
        const char* imm = dasm_imm_unsigned_text(size);   \
        dasm_out("%-8s%s, %s", mn, imm, ea(size));        \
    }
#define DASM_FAM_UIMM(fn, mn, reg, size) \
    void fn() { dasm_out("%-8s%s, %s", mn, dasm_imm_unsigned_text(size), reg); }
#define DASM_FAM_SIMM(fn, fmt, size) void fn() { dasm_out(fmt, dasm_imm_signed_text(size)); }
#define DASM_FAM_RY_SIMM(fn, fmt, size) void fn() { dasm_out(fmt, ry(), dasm_imm_signed_text(size)); }
// The 3-bit quick field goes through dasm_quick_values, so a field of 0 prints #8.
#define DASM_FAM_QUICK_EA(fn, mn, size) \
    void fn() { dasm_out("%-8s#%d, %s", mn, dasm_quick_values[rx()], ea(size)); }
#define DASM_FAM_QUICK_RY(fn, mn) void fn() { dasm_out("%-8s#%d, D%d", mn, dasm_quick_values[rx()], ry()); }
#define DASM_FAM_SHIFT_RR(fn, mn) void fn() { dasm_out("%-8sD%d, D%d", mn, rx(), ry()); }
// Register-to-register form: the source is in bits 0-2 and the destination in bits 9-11.
#define DASM_FAM_XREG(fn, mn, size) void fn() { dasm_out("%-8sD%d, D%d", mn, ry(), rx()); }
#define DASM_FAM_XMEM(fn, mn, size) void fn() { dasm_out("%-8s-(A%d), -(A%d)", mn, ry(), rx()); }
#define DASM_FAM_REGS(fn, fmt) void fn() { dasm_out(fmt, ry(), rx()); }
#define DASM_FAM_EXG(fn, l1, l2) void fn() { dasm_out("exg     %c%d, %c%d", l1, rx(), l2, ry()); }
#define DASM_FAM_RY(fn, fmt) void fn() { dasm_out(fmt, ry()); }
// The source's extension words come before the destination's, so the source is formatted first.
// The destination field has mode and register swapped: the mode from bits 6-8 moves to bits 3-5,
// and the register from bits 9-11 to bits 0-2.
#define DASM_FAM_MOVE(fn, mn, size)                                                   \
    void fn() {                                                                       \
        const char* source = ea(size);                                                \
        const char* destination = dasm_ea_text(((dasm_opcode >> 3) & 0x38) | rx(), size); \
        dasm_out("%-8s%s, %s", mn, source, destination);                              \
    }
// The opcode's low byte is the signed data, so 0x70FF prints moveq #-$1, D0.
#define DASM_FAM_MOVEQ(fn) void fn() { dasm_out("moveq   #%s, D%d", dasm_signed_hex8(dasm_opcode), rx()); }
#define DASM_FAM_MOVEM_PRE(fn, mn) void fn() { movem(mn, true, true); }
#define DASM_FAM_MOVEM_RM(fn, mn) void fn() { movem(mn, true, false); }
#define DASM_FAM_MOVEM_MR(fn, mn) void fn() { movem(mn, false, false); }
#define DASM_FAM_MOVEP_MR(fn, mn) void fn() { dasm_out("%-8s($%x,A%d), D%d", mn, dasm_fetch16(), ry(), rx()); }
#define DASM_FAM_MOVEP_RM(fn, mn) void fn() { dasm_out("%-8sD%d, ($%x,A%d)", mn, rx(), dasm_fetch16(), ry()); }
#define DASM_FAM_BRANCH(fn, mn, size) void fn() { branch(mn, size); }
#define DASM_FAM_DBCC(fn, mn) void fn() { dbcc(mn); }
#define DASM_FAM_SCC(fn) void fn() { dasm_out("s%-2s     %s", cond(), ea(0)); }
#define DASM_FAM_TRAP(fn) void fn() { dasm_out("trap    #$%x", dasm_opcode & 15); }

// Each rule expands to its family macro, called with the handler name dasm_op_<name> and the
// family arguments. The mask, match, ea_mask and group are dropped here.
#define DASM_DEFINE(fam, name, mask, match, ea_mask, group, ...) DASM_FAM_##fam(dasm_op_##name __VA_OPT__(,) __VA_ARGS__)
DASM_RULES_68000(DASM_DEFINE)
#undef DASM_DEFINE

// The default for every opcode without a rule, and the ILLEGAL opcode's own.
void dasm_op_illegal() { dasm_out("dc.w $%04x; ILLEGAL", dasm_opcode); }

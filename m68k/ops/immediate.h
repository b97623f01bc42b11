// Immediate operations of line 0: ORI, ANDI, SUBI, ADDI, EORI and CMPI to a
// data register or memory, and ORI, ANDI and EORI to CCR and SR.
#pragma once
#include "m68k_ops.h"

namespace m68k {

enum ImmOp { IMM_OR, IMM_AND, IMM_SUB, IMM_ADD, IMM_EOR, IMM_CMP };

// The immediate is the source and comes first in the instruction stream.
template <int OP, int SZ, Mode M> inline void sem_imm() {
    uint32_t s = fetch_imm<SZ>();
    Operand<SZ, M> o(ry());
    uint32_t d = o.read();
    uint32_t r;
    if constexpr (OP == IMM_OR) {
        r = d | s;
        set_logic<SZ>(r);
    } else if constexpr (OP == IMM_AND) {
        r = d & s;
        set_logic<SZ>(r);
    } else if constexpr (OP == IMM_EOR) {
        r = d ^ s;
        set_logic<SZ>(r);
    } else if constexpr (OP == IMM_ADD) {
        r = d + s;
        set_add<SZ>(s, d, r);
    } else {
        r = d - s;
        if constexpr (OP == IMM_SUB) set_sub<SZ>(s, d, r);
        else set_cmp<SZ>(s, d, r);
    }
    if constexpr (OP != IMM_CMP) o.write(r);
}

template <int OP> inline uint32_t imm_combine(uint32_t v, uint32_t imm) {
    if constexpr (OP == IMM_OR) return v | imm;
    else if constexpr (OP == IMM_AND) return v & imm;
    else return v ^ imm;
}

// Only the five flags change; no privilege, no interrupt check.
template <int OP> inline void sem_imm_ccr() {
    uint32_t imm = fetch16();
    load_ccr(imm_combine<OP>(compose_sr() & 0xFF, imm));
}

// Privileged: tests S before reading the immediate.
template <int OP> inline void sem_imm_sr() {
    if (privilege_violation()) return;
    uint32_t imm = fetch16();
    cpu68k_set_sr(imm_combine<OP>(compose_sr(), imm));
}

}  // namespace m68k

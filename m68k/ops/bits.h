// Single-bit operations BTST, BCHG, BCLR and BSET, and MOVEP (line 0).
#pragma once
#include "m68k_ops.h"

namespace m68k {

enum BitOp { BIT_TST, BIT_CHG, BIT_CLR, BIT_SET };

template <int OP> inline uint32_t bit_apply(uint32_t v, uint32_t mask) {
    cpu68k.not_z = v & mask;
    if constexpr (OP == BIT_CHG) return v ^ mask;
    else if constexpr (OP == BIT_CLR) return v & ~mask;
    else return v | mask;
}

// A register operand is 32 bits wide (bit number modulo 32), a memory or
// immediate operand one byte (modulo 8). Only Z changes.
template <int OP, Mode M> inline void bit_op(uint32_t bit) {
    if constexpr (M == M_DN) {
        unsigned r = ry();
        uint32_t mask = 1u << (bit & 31);
        if constexpr (OP == BIT_TST) cpu68k.not_z = cpu68k.d[r] & mask;
        else cpu68k.d[r] = bit_apply<OP>(cpu68k.d[r], mask);
    } else if constexpr (M == M_IMM) {
        cpu68k.not_z = fetch16() & (1u << (bit & 7));
    } else {
        uint32_t mask = 1u << (bit & 7);
        uint32_t addr = ea_addr<1, M>(ry());
        uint32_t v = rd8(addr);
        if constexpr (OP == BIT_TST) cpu68k.not_z = v & mask;
        else wr8(addr, bit_apply<OP>(v, mask));
    }
}

// Bit number in the data register of bits 9-11.
template <int OP, Mode M> inline void sem_bit_dyn() { bit_op<OP, M>(cpu68k.d[rx()]); }

// Bit number in the word after the opcode, before the operand's extensions.
template <int OP, Mode M> inline void sem_bit_static() {
    uint32_t bit = fetch16();
    bit_op<OP, M>(bit);
}

// MOVEP: every other byte from (d16,Ay); Ay is not changed.
template <int SZ> inline void sem_movep_to_reg() {
    unsigned x = rx();
    uint32_t base = cpu68k.a[ry()] + sext<2>(fetch16());
    if constexpr (SZ == 2) {
        uint32_t v = (rd8(base) << 8) | rd8(base + 2);
        write_dn<2>(x, v);
    } else {
        uint32_t v = (rd8(base) << 24) | (rd8(base + 2) << 16) | (rd8(base + 4) << 8) | rd8(base + 6);
        cpu68k.d[x] = v;
    }
}

template <int SZ> inline void sem_movep_to_mem() {
    uint32_t v = cpu68k.d[rx()];
    uint32_t base = cpu68k.a[ry()] + sext<2>(fetch16());
    if constexpr (SZ == 2) {
        wr8(base, v >> 8);
        wr8(base + 2, v);
    } else {
        wr8(base, v >> 24);
        wr8(base + 2, v >> 16);
        wr8(base + 4, v >> 8);
        wr8(base + 6, v);
    }
}

}  // namespace m68k

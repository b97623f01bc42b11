// Shifts and rotates (line E): ASL, ASR, LSL, LSR, ROXL, ROXR, ROL and ROR.
#pragma once
#include "m68k_ops.h"

namespace m68k {

enum ShiftOp { SH_ASR, SH_ASL, SH_LSR, SH_LSL, SH_ROXR, SH_ROXL, SH_ROR, SH_ROL };

// The top n bits of an S-bit operand, 0 < n <= S.
template <int SZ> constexpr uint32_t top_bits(unsigned n) {
    return (uint32_t)(((uint64_t)size_mask<SZ>() << (SZ * 8 - n)) & size_mask<SZ>());
}

// Shifts the S-bit operand (zero-extended) by n (0 to 63) and sets the
// flags; returns the S-bit result. No shift by the width of the holding
// integer or more is ever made.
template <int OP, int SZ> inline uint32_t shift_value(uint32_t op, unsigned n) {
    constexpr unsigned S = SZ * 8;
    constexpr uint32_t M = size_mask<SZ>();
    uint32_t r;
    bool carry = false, ovf = false;
    if (n == 0) {
        r = op;
        if constexpr (OP == SH_ROXL || OP == SH_ROXR) carry = flag_x();
    } else if constexpr (OP == SH_ASL || OP == SH_LSL) {
        if (n < S) {
            r = (op << n) & M;
            carry = (op >> (S - n)) & 1;
            if constexpr (OP == SH_ASL) {
                uint32_t m = top_bits<SZ>(n + 1);
                ovf = (op & m) != 0 && (op & m) != m;
            }
        } else {
            r = 0;
            carry = n == S && (op & 1);
            if constexpr (OP == SH_ASL) ovf = op != 0;
        }
        cpu68k.x = carry ? 0x100 : 0;
    } else if constexpr (OP == SH_ASR) {
        bool sign = (op >> (S - 1)) & 1;
        if (n < S) {
            r = (op >> n) | (sign ? top_bits<SZ>(n) : 0);
            carry = (op >> (n - 1)) & 1;
        } else {
            r = sign ? M : 0;
            carry = sign;
        }
        cpu68k.x = carry ? 0x100 : 0;
    } else if constexpr (OP == SH_LSR) {
        if (n < S) {
            r = op >> n;
            carry = (op >> (n - 1)) & 1;
        } else {
            r = 0;
            carry = n == S && ((op >> (S - 1)) & 1);
        }
        cpu68k.x = carry ? 0x100 : 0;
    } else if constexpr (OP == SH_ROL || OP == SH_ROR) {
        unsigned k = n % S;
        if (k == 0) r = op;
        else if constexpr (OP == SH_ROL) r = ((op << k) | (op >> (S - k))) & M;
        else r = ((op >> k) | (op << (S - k))) & M;
        carry = OP == SH_ROL ? (r & 1) : ((r >> (S - 1)) & 1);
    } else {
        // Through X: an S + 1 bit value with X above the operand.
        unsigned k = n % (S + 1);
        if (k == 0) {
            r = op;
            carry = flag_x();
        } else {
            constexpr uint64_t W = (2ull << S) - 1;
            uint64_t v = ((uint64_t)(flag_x() ? 1 : 0) << S) | op;
            if constexpr (OP == SH_ROXL) v = ((v << k) | (v >> (S + 1 - k))) & W;
            else v = ((v >> k) | (v << (S + 1 - k))) & W;
            r = (uint32_t)v & M;
            carry = (v >> S) & 1;
            cpu68k.x = carry ? 0x100 : 0;
        }
    }
    set_nz<SZ>(r);
    cpu68k.c = carry ? 0x100 : 0;
    cpu68k.v = ovf ? 0x80 : 0;
    return r;
}

// Register forms; every count from 1 up is charged, even beyond the width.
template <int OP, int SZ> inline void shift_reg(unsigned n) {
    unsigned r = ry();
    if (n) charge((int32_t)n << cpu68k.shift_cycle_shift);
    write_dn<SZ>(r, shift_value<OP, SZ>(cpu68k.d[r] & size_mask<SZ>(), n));
}

// Count 1-8 in the opcode (field 0 means 8).
template <int OP, int SZ> inline void sem_shift_q() { shift_reg<OP, SZ>(((rx() - 1) & 7) + 1); }

// Count in a data register, modulo 64.
template <int OP, int SZ> inline void sem_shift_dn() { shift_reg<OP, SZ>(cpu68k.d[rx()] & 63); }

// Memory forms: one word, shifted by one.
template <int OP, Mode M> inline void sem_shift_mem() {
    Operand<2, M> o(ry());
    o.write(shift_value<OP, 2>(o.read(), 1));
}

}  // namespace m68k

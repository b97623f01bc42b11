// MULU, MULS, DIVU and DIVS with a word source. The divides test every case
// that cannot be divided (zero divisor, the one signed quotient that overflows
// the host's division) before any host division.
#pragma once
#include <bit>

#include "m68k_ops.h"

namespace m68k {

// MULS's extra cycles: the changes between adjacent bits of the sign-extended
// source, walking from bit 0 (with a 0 below it) up to its highest set bit.
inline int32_t muls_bit_changes(uint32_t s32) {
    if (s32 == 0) return 0;
    int32_t changes = std::popcount(s32 ^ (s32 << 1));
    // A positive source stops at its highest set bit: the change into the
    // zeros above it does not count.
    return (s32 & 0x80000000u) ? changes : changes - 1;
}

template <Mode M> inline void sem_mulu(unsigned x, unsigned y) {
    uint32_t s = ea_read<2, M>(y);
    charge(2 * std::popcount(s));
    uint32_t p = (cpu68k.d[x] & 0xFFFF) * s;
    cpu68k.d[x] = p;
    cpu68k.n = p >> 24;
    cpu68k.not_z = p;
    cpu68k.v = 0;
    cpu68k.c = 0;
}

template <Mode M> inline void sem_muls(unsigned x, unsigned y) {
    uint32_t s = sext<2>(ea_read<2, M>(y));
    charge(2 * muls_bit_changes(s));
    uint32_t p = (uint32_t)((int32_t)(int16_t)(uint16_t)cpu68k.d[x] * (int32_t)s);
    cpu68k.d[x] = p;
    cpu68k.n = p >> 24;
    cpu68k.not_z = p;
    cpu68k.v = 0;
    cpu68k.c = 0;
}

// A quotient that does not fit: V set, the register and the other flags kept.
inline void div_overflow() { cpu68k.v = 0x80; }

template <Mode M> inline void sem_divu(unsigned x, unsigned y) {
    uint32_t s = ea_read<2, M>(y);
    if (s == 0) {
        cpu68k_exception_trap(5);
        return;
    }
    uint32_t dividend = cpu68k.d[x];
    uint32_t q = dividend / s;
    uint32_t r = dividend % s;
    if (q > 0xFFFF) {
        div_overflow();
        return;
    }
    cpu68k.d[x] = (r << 16) | q;
    cpu68k.n = q >> 8;
    cpu68k.not_z = q;
    cpu68k.v = 0;
    cpu68k.c = 0;
}

template <Mode M> inline void sem_divs(unsigned x, unsigned y) {
    int32_t s = (int32_t)(int16_t)(uint16_t)ea_read<2, M>(y);
    if (s == 0) {
        cpu68k_exception_trap(5);
        return;
    }
    int32_t dividend = (int32_t)cpu68k.d[x];
    // -2^31 / -1 is 2^31: it overflows 16 bits like any other large quotient
    // (and would trap the host's division).
    if (dividend == INT32_MIN && s == -1) {
        div_overflow();
        return;
    }
    int32_t q = dividend / s;
    int32_t r = dividend % s;
    if (q < -32768 || q > 32767) {
        div_overflow();
        return;
    }
    cpu68k.d[x] = ((uint32_t)r << 16) | ((uint32_t)q & 0xFFFF);
    cpu68k.n = (uint32_t)(q >> 8);
    cpu68k.not_z = (uint32_t)q;
    cpu68k.v = 0;
    cpu68k.c = 0;
}

}  // namespace m68k

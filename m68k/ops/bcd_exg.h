// ABCD, SBCD and EXG. The decimal adjustment gives a defined result and
// flags for every byte, decimal or not.
#pragma once
#include "m68k_ops.h"

namespace m68k {

// Z is not set here: the OR only clears it, so a chain of bytes ends with Z set only if every byte
// was zero. Example for the sum: 0x45 + 0x38 with X clear gives lo 13, adjusted to 19, t 0x83,
// below 0x9A, so the result is 0x83.
inline uint32_t do_abcd(uint32_t s, uint32_t d) {
    uint32_t xin = (cpu68k.x >> 8) & 1;
    uint32_t lo = (s & 0x0F) + (d & 0x0F) + xin;
    uint32_t lo_adj = lo < 10 ? lo : lo + 6;
    uint32_t t = (s & 0xF0) + (d & 0xF0) + lo_adj;
    bool carry = t >= 0x9A;
    uint32_t r = carry ? t - 0xA0 : t;
    cpu68k.c = cpu68k.x = carry ? 0x100 : 0;
    cpu68k.v = ~lo & r;
    cpu68k.n = r;
    cpu68k.not_z |= r & 0xFF;
    return r & 0xFF;
}

inline uint32_t do_sbcd(uint32_t s, uint32_t d) {
    uint32_t xin = (cpu68k.x >> 8) & 1;
    uint32_t lo = (d & 0x0F) - (s & 0x0F) - xin;
    // lo is unsigned, so a negative low difference wraps high and takes the -6 step. Example: 0x32
    // - 0x19 gives lo_adj -13, then t = 0x13.
    uint32_t lo_adj = lo < 10 ? lo : lo - 6;
    uint32_t t = lo_adj + (d & 0xF0) - (s & 0xF0);
    // A total that wrapped below zero is also at least 0x9A, which marks the borrow.
    bool borrow = t >= 0x9A;
    uint32_t r = (borrow ? t + 0xA0 : t) & 0xFF;
    cpu68k.c = cpu68k.x = borrow ? 0x100 : 0;
    cpu68k.v = ~lo & r;
    cpu68k.n = r;
    cpu68k.not_z |= r;
    return r;
}

template <bool ADD> inline void sem_bcd_reg(unsigned x, unsigned y) {
    uint32_t s = cpu68k.d[y] & 0xFF;
    uint32_t d = cpu68k.d[x] & 0xFF;
    write_dn<1>(x, ADD ? do_abcd(s, d) : do_sbcd(s, d));
}

// -(Ay),-(Ax); MS, MD are M_DEC or, on A7, M_DEC7.
template <bool ADD, Mode MS, Mode MD> inline void sem_bcd_mem(unsigned x, unsigned y) {
    // The source's predecrement and read come before the destination's address, so with x equal to
    // y the register steps down twice.
    uint32_t s = rd8(ea_addr<1, MS>(y));
    uint32_t addr = ea_addr<1, MD>(x);
    uint32_t d = rd8(addr);
    wr8(addr, ADD ? do_abcd(s, d) : do_sbcd(s, d));
}

inline void exchange(uint32_t& a, uint32_t& b) {
    uint32_t t = a;
    a = b;
    b = t;
}
inline void sem_exg_dn_dn(unsigned x, unsigned y) { exchange(cpu68k.d[x], cpu68k.d[y]); }
inline void sem_exg_an_an(unsigned x, unsigned y) { exchange(cpu68k.a[x], cpu68k.a[y]); }
inline void sem_exg_dn_an(unsigned x, unsigned y) { exchange(cpu68k.d[x], cpu68k.a[y]); }

}  // namespace m68k

// Single-operand data operations of line 4: NEGX, CLR, NEG, NOT, TST, TAS,
// NBCD, EXT and SWAP.
#pragma once
#include "m68k_ops.h"

namespace m68k {

template <int SZ, Mode M> inline void sem_neg() {
    Operand<SZ, M> o(ry());
    uint32_t d = o.read();
    // Formed in 32 bits: a byte 0x01 gives 0xFFFFFFFF. set_sub is handed the operand as source and
    // 0 as destination.
    uint32_t r = 0 - d;
    set_sub<SZ>(d, 0, r);
    o.write(r);
}

template <int SZ, Mode M> inline void sem_negx() {
    Operand<SZ, M> o(ry());
    uint32_t d = o.read();
    // X is subtracted too, so 0x00 with X set gives 0xFFFFFFFF, the borrow that chains NEGX across
    // wider values.
    uint32_t r = 0 - d - (flag_x() ? 1 : 0);
    set_subx<SZ>(d, 0, r);
    o.write(r);
}

// No read of the operand.
template <int SZ, Mode M> inline void sem_clr() {
    ea_write<SZ, M>(ry(), 0);
    // Only N, not_z, V and C are zeroed. X keeps its value.
    cpu68k.n = cpu68k.not_z = cpu68k.v = cpu68k.c = 0;
}

template <int SZ, Mode M> inline void sem_not() {
    Operand<SZ, M> o(ry());
    // The mask drops the bits above the size that ~ sets: a byte 0x0F gives 0xF0.
    uint32_t r = ~o.read() & size_mask<SZ>();
    set_logic<SZ>(r);
    o.write(r);
}

template <int SZ, Mode M> inline void sem_tst() { set_logic<SZ>(ea_read<SZ, M>(ry())); }

// The write-back happens in every mode.
template <int SZ, Mode M> inline void sem_tas() {
    // Byte-sized whatever SZ is. Flags come from the value before bit 7 is set, so 0x05 sets flags
    // as 0x05 and writes 0x85.
    Operand<1, M> o(ry());
    uint32_t d = o.read();
    set_logic<1>(d);
    o.write(d | 0x80);
}

// Decimal 0 - operand - X.
template <int SZ, Mode M> inline void sem_nbcd() {
    Operand<1, M> o(ry());
    uint32_t d = o.read();
    uint32_t t = (0x9A - d - (flag_x() ? 1 : 0)) & 0xFF;
    // t is 0x9A only when operand plus X is 0 modulo 256 (0x00 with X clear, 0xFF with X set).
    // Then nothing is written, C and X clear, and not_z is left alone.
    if (t == 0x9A) {
        cpu68k.v = 0;
        cpu68k.c = cpu68k.x = 0;
        cpu68k.n = 0x9A;
        return;
    }
    uint32_t pre = t;
    // A low digit of 0x0A means a borrow out of the low digit. Operand 0x10 gives t 0x8A,
    // corrected to 0x90, that is 0 - 10 = 90 with borrow.
    if ((t & 0x0F) == 0x0A) t = (t + 0x10) & 0xF0;
    o.write(t);
    // v holds the bits the correction turned on. not_z is only ORed, so a zero result leaves it as
    // it was.
    cpu68k.v = ~pre & t;
    cpu68k.c = cpu68k.x = 0x100;
    cpu68k.n = t;
    cpu68k.not_z |= t;
}

inline void sem_ext_w() {
    unsigned r = ry();
    // Byte sign-extended and masked to a word: 0x80 gives 0xFF80, written through write_dn<2>.
    uint32_t v = sext<1>(cpu68k.d[r]) & 0xFFFF;
    write_dn<2>(r, v);
    set_logic<2>(v);
}

inline void sem_ext_l() {
    unsigned r = ry();
    // Low word sign-extended over the whole register: 0x8000 gives 0xFFFF8000.
    uint32_t v = sext<2>(cpu68k.d[r]);
    cpu68k.d[r] = v;
    set_logic<4>(v);
}

inline void sem_swap() {
    unsigned r = ry();
    uint32_t d = cpu68k.d[r];
    // 0x12345678 becomes 0x56781234. Flags come from the full 32-bit result.
    uint32_t v = (d >> 16) | (d << 16);
    cpu68k.d[r] = v;
    set_logic<4>(v);
}

}  // namespace m68k

// ADD, SUB, CMP and their address-register and extend forms. Results are
// computed in 32 bits from zero-extended operands, so that for bytes and
// words the bit above the operand holds the carry or borrow.
#pragma once
#include "m68k_ops.h"

namespace m68k {

inline uint32_t x_bit() { return (cpu68k.x >> 8) & 1; }

// ADD, ADDI, ADDQ: all five flags, X = C.
template <int SZ> inline uint32_t do_add(uint32_t s, uint32_t d) {
    uint32_t r = d + s;
    set_add<SZ>(s, d, r);
    return r;
}
// SUB, SUBI, SUBQ.
template <int SZ> inline uint32_t do_sub(uint32_t s, uint32_t d) {
    uint32_t r = d - s;
    set_sub<SZ>(s, d, r);
    return r;
}
// CMP: as SUB, X kept, nothing written.
template <int SZ> inline void do_cmp(uint32_t s, uint32_t d) { set_cmp<SZ>(s, d, d - s); }
// ADDX, SUBX: X in; Z is only ever cleared.
template <int SZ> inline uint32_t do_addx(uint32_t s, uint32_t d) {
    uint32_t r = d + s + x_bit();
    set_addx<SZ>(s, d, r);
    return r;
}
template <int SZ> inline uint32_t do_subx(uint32_t s, uint32_t d) {
    uint32_t r = d - s - x_bit();
    set_subx<SZ>(s, d, r);
    return r;
}

// ea,Dx
template <int SZ, Mode M> inline void sem_add_ea_dn(unsigned x, unsigned y) {
    uint32_t s = ea_read<SZ, M>(y);
    write_dn<SZ>(x, do_add<SZ>(s, cpu68k.d[x] & size_mask<SZ>()));
}
template <int SZ, Mode M> inline void sem_sub_ea_dn(unsigned x, unsigned y) {
    uint32_t s = ea_read<SZ, M>(y);
    write_dn<SZ>(x, do_sub<SZ>(s, cpu68k.d[x] & size_mask<SZ>()));
}
template <int SZ, Mode M> inline void sem_cmp_ea_dn(unsigned x, unsigned y) {
    uint32_t s = ea_read<SZ, M>(y);
    do_cmp<SZ>(s, cpu68k.d[x] & size_mask<SZ>());
}

// Dx,ea: the address is formed once, read, and written last.
template <int SZ, Mode M> inline void sem_add_dn_ea(unsigned x, unsigned y) {
    uint32_t s = cpu68k.d[x] & size_mask<SZ>();
    Operand<SZ, M> op(y);
    op.write(do_add<SZ>(s, op.read()));
}
template <int SZ, Mode M> inline void sem_sub_dn_ea(unsigned x, unsigned y) {
    uint32_t s = cpu68k.d[x] & size_mask<SZ>();
    Operand<SZ, M> op(y);
    op.write(do_sub<SZ>(s, op.read()));
}

// ADDA, SUBA, CMPA: a word source counts sign-extended; Ax is read after the
// source's register step.
template <int SZ, Mode M> inline void sem_adda(unsigned x, unsigned y) {
    uint32_t s = sext<SZ>(ea_read<SZ, M>(y));
    cpu68k.a[x] += s;
}
template <int SZ, Mode M> inline void sem_suba(unsigned x, unsigned y) {
    uint32_t s = sext<SZ>(ea_read<SZ, M>(y));
    cpu68k.a[x] -= s;
}
template <int SZ, Mode M> inline void sem_cmpa(unsigned x, unsigned y) {
    uint32_t s = sext<SZ>(ea_read<SZ, M>(y));
    do_cmp<4>(s, cpu68k.a[x]);
}

// ADDX, SUBX Dy,Dx.
template <int SZ> inline void sem_addx_reg(unsigned x, unsigned y) {
    uint32_t s = cpu68k.d[y] & size_mask<SZ>();
    write_dn<SZ>(x, do_addx<SZ>(s, cpu68k.d[x] & size_mask<SZ>()));
}
template <int SZ> inline void sem_subx_reg(unsigned x, unsigned y) {
    uint32_t s = cpu68k.d[y] & size_mask<SZ>();
    write_dn<SZ>(x, do_subx<SZ>(s, cpu68k.d[x] & size_mask<SZ>()));
}

// ADDX, SUBX -(Ay),-(Ax) (MS, MD: M_DEC or, for a byte on A7, M_DEC7).
template <int SZ, Mode MS, Mode MD> inline void sem_addx_mem(unsigned x, unsigned y) {
    uint32_t s = rd<SZ>(ea_addr<SZ, MS>(y));
    uint32_t addr = ea_addr<SZ, MD>(x);
    wr<SZ>(addr, do_addx<SZ>(s, rd<SZ>(addr)));
}
template <int SZ, Mode MS, Mode MD> inline void sem_subx_mem(unsigned x, unsigned y) {
    uint32_t s = rd<SZ>(ea_addr<SZ, MS>(y));
    uint32_t addr = ea_addr<SZ, MD>(x);
    wr<SZ>(addr, do_subx<SZ>(s, rd<SZ>(addr)));
}

// CMPM (Ay)+,(Ax)+ (M_INC or M_INC7).
template <int SZ, Mode MS, Mode MD> inline void sem_cmpm(unsigned x, unsigned y) {
    uint32_t s = rd<SZ>(ea_addr<SZ, MS>(y));
    uint32_t d = rd<SZ>(ea_addr<SZ, MD>(x));
    do_cmp<SZ>(s, d);
}

}  // namespace m68k

// Building blocks of the instruction handlers: memory access with the address
// mask, extension-word fetches, effective addresses, flag setting and the
// condition tests. Everything is inline so that the handlers (and any code
// generated to do exactly what a handler does) compile down to direct record
// and memory accesses.
#pragma once
#include <cstdint>

#include "cpu68k.h"

namespace m68k {

// ---------------------------------------------------------------- memory
// Accesses inside the data window (work RAM on the board) go straight to its
// bytes; everything else through the memory interface.
inline uint32_t rd8(uint32_t addr) {
    const uint32_t a = addr & cpu68k.address_mask, off = a - cpu68k_data.start;
    if (off < cpu68k_data.end) return cpu68k_data.base[off];
    return cpu_read8(a);
}
inline uint32_t rd16(uint32_t addr) {
    const uint32_t a = addr & cpu68k.address_mask, off = a - cpu68k_data.start;
    if (off < cpu68k_data.end) {
        const uint8_t* p = cpu68k_data.base + (off & ~1u);
        return (uint32_t(p[0]) << 8) | p[1];
    }
    return cpu_read16(a);
}
inline uint32_t rd32(uint32_t addr) {
    const uint32_t a = addr & cpu68k.address_mask, off = a - cpu68k_data.start;
    if (off < cpu68k_data.end32) {
        const uint8_t* p = cpu68k_data.base + (off & ~1u);
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    return cpu_read32(a);
}
inline void wr8(uint32_t addr, uint32_t v) {
    const uint32_t a = addr & cpu68k.address_mask, off = a - cpu68k_data.start;
    if (off < cpu68k_data.end) {
        cpu68k_data.base[off] = uint8_t(v);
        return;
    }
    cpu_write8(a, v & 0xFF);
}
inline void wr16(uint32_t addr, uint32_t v) {
    const uint32_t a = addr & cpu68k.address_mask, off = a - cpu68k_data.start;
    if (off < cpu68k_data.end) {
        uint8_t* p = cpu68k_data.base + (off & ~1u);
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
        return;
    }
    cpu_write16(a, v & 0xFFFF);
}
inline void wr32(uint32_t addr, uint32_t v) {
    const uint32_t a = addr & cpu68k.address_mask, off = a - cpu68k_data.start;
    if (off < cpu68k_data.end32) {
        uint8_t* p = cpu68k_data.base + (off & ~1u);
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
        return;
    }
    cpu_write32(a, v);
}

template <int SZ> inline uint32_t rd(uint32_t addr) {
    if constexpr (SZ == 1) return rd8(addr);
    else if constexpr (SZ == 2) return rd16(addr);
    else return rd32(addr);
}
template <int SZ> inline void wr(uint32_t addr, uint32_t v) {
    if constexpr (SZ == 1) wr8(addr, v);
    else if constexpr (SZ == 2) wr16(addr, v);
    else wr32(addr, v);
}

// Extension words in instruction order; from the fetch window when they lie
// in it (program ROM on the board), else through the memory interface.
inline uint32_t fetch16() {
    const uint32_t a = cpu68k.pc & cpu68k.address_mask;
    uint32_t w;
    if (a < cpu68k_fetch.end16) {
        const uint8_t* p = cpu68k_fetch.base + (a & ~1u);
        w = (uint32_t(p[0]) << 8) | p[1];
    } else {
        w = cpu_read16(a);
    }
    cpu68k.pc += 2;
    return w;
}
inline uint32_t fetch32() {
    const uint32_t a = cpu68k.pc & cpu68k.address_mask;
    uint32_t l;
    if (a < cpu68k_fetch.end32) {
        const uint8_t* p = cpu68k_fetch.base + (a & ~1u);
        l = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    } else {
        l = cpu_read32(a);
    }
    cpu68k.pc += 4;
    return l;
}
// Immediate data: a byte is the low half of one word.
template <int SZ> inline uint32_t fetch_imm() {
    if constexpr (SZ == 1) return fetch16() & 0xFF;
    else if constexpr (SZ == 2) return fetch16();
    else return fetch32();
}

// Stack of the active state.
inline void push16(uint32_t v) { cpu68k.a[7] -= 2; wr16(cpu68k.a[7], v); }
inline void push32(uint32_t v) { cpu68k.a[7] -= 4; wr32(cpu68k.a[7], v); }
inline uint32_t pop16() { uint32_t v = rd16(cpu68k.a[7]); cpu68k.a[7] += 2; return v; }
inline uint32_t pop32() { uint32_t v = rd32(cpu68k.a[7]); cpu68k.a[7] += 4; return v; }

// ---------------------------------------------------------------- opcode fields
inline unsigned rx() { return (cpu68k.ir >> 9) & 7; }
inline unsigned ry() { return cpu68k.ir & 7; }

// Register 0-15: D0-D7 then A0-A7 (index words, register lists).
inline uint32_t& reg16(unsigned n) { return n < 8 ? cpu68k.d[n] : cpu68k.a[n & 7]; }

// ---------------------------------------------------------------- sizes
template <int SZ> constexpr uint32_t size_mask() {
    return SZ == 1 ? 0xFFu : SZ == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
template <int SZ> inline uint32_t sext(uint32_t v) {
    if constexpr (SZ == 1) return (uint32_t)(int32_t)(int8_t)(uint8_t)v;
    else if constexpr (SZ == 2) return (uint32_t)(int32_t)(int16_t)(uint16_t)v;
    else return v;
}
// A byte or word result replaces only the low part of Dn.
template <int SZ> inline void write_dn(unsigned r, uint32_t v) {
    if constexpr (SZ == 4) cpu68k.d[r] = v;
    else cpu68k.d[r] = (cpu68k.d[r] & ~size_mask<SZ>()) | (v & size_mask<SZ>());
}

// ---------------------------------------------------------------- effective addresses
enum Mode {
    M_DN, M_AN, M_IND, M_INC, M_DEC, M_DSP, M_IDX, M_ABSW, M_ABSL, M_PCDSP, M_PCIDX, M_IMM,
    M_INC7, M_DEC7  // byte (A7)+ and -(A7): the stack stays even
};

constexpr bool is_mem(Mode m) { return m != M_DN && m != M_AN && m != M_IMM; }

// Index of a brief extension word: the whole register (bit 11) or its low
// word sign-extended, plus the signed displacement byte. Bits 8-10 are ignored.
inline uint32_t brief_index(uint32_t ext) {
    uint32_t x = reg16((ext >> 12) & 15);
    if (!(ext & 0x800)) x = sext<2>(x);
    return x + sext<1>(ext);
}

// Address of a memory operand; (An)+ and -(An) update An here.
template <int SZ, Mode M> inline uint32_t ea_addr(unsigned r) {
    static_assert(is_mem(M), "not a memory mode");
    if constexpr (M == M_IND) return cpu68k.a[r];
    else if constexpr (M == M_INC) { uint32_t a = cpu68k.a[r]; cpu68k.a[r] = a + SZ; return a; }
    else if constexpr (M == M_DEC) { cpu68k.a[r] -= SZ; return cpu68k.a[r]; }
    else if constexpr (M == M_INC7) { uint32_t a = cpu68k.a[7]; cpu68k.a[7] = a + 2; return a; }
    else if constexpr (M == M_DEC7) { cpu68k.a[7] -= 2; return cpu68k.a[7]; }
    else if constexpr (M == M_DSP) { uint32_t b = cpu68k.a[r]; return b + sext<2>(fetch16()); }
    else if constexpr (M == M_IDX) { uint32_t b = cpu68k.a[r]; return b + brief_index(fetch16()); }
    else if constexpr (M == M_ABSW) return sext<2>(fetch16());
    else if constexpr (M == M_ABSL) return fetch32();
    else if constexpr (M == M_PCDSP) { uint32_t b = cpu68k.pc; return b + sext<2>(fetch16()); }
    else { uint32_t b = cpu68k.pc; return b + brief_index(fetch16()); }  // M_PCIDX
}

// Read a source operand (value zero-extended to 32 bits for bytes and words).
template <int SZ, Mode M> inline uint32_t ea_read(unsigned r) {
    if constexpr (M == M_DN) return cpu68k.d[r] & size_mask<SZ>();
    else if constexpr (M == M_AN) return cpu68k.a[r] & size_mask<SZ>();
    else if constexpr (M == M_IMM) return fetch_imm<SZ>();
    else return rd<SZ>(ea_addr<SZ, M>(r));
}

// Write a destination operand without reading it first.
template <int SZ, Mode M> inline void ea_write(unsigned r, uint32_t v) {
    if constexpr (M == M_DN) write_dn<SZ>(r, v);
    else if constexpr (M == M_AN) cpu68k.a[r] = v;
    else wr<SZ>(ea_addr<SZ, M>(r), v);
}

// An operand that is read and then written back (address computed once).
template <int SZ, Mode M> struct Operand {
    unsigned r;
    uint32_t addr = 0;
    explicit Operand(unsigned reg) : r(reg) {
        if constexpr (is_mem(M)) addr = ea_addr<SZ, M>(reg);
    }
    uint32_t read() const {
        if constexpr (M == M_DN) return cpu68k.d[r] & size_mask<SZ>();
        else if constexpr (M == M_AN) return cpu68k.a[r] & size_mask<SZ>();
        else return rd<SZ>(addr);
    }
    void write(uint32_t v) const {
        if constexpr (M == M_DN) write_dn<SZ>(r, v);
        else if constexpr (M == M_AN) cpu68k.a[r] = v;
        else wr<SZ>(addr, v);
    }
};

// ---------------------------------------------------------------- flags
// N and Z of a result of the given size.
template <int SZ> inline void set_nz(uint32_t r) {
    if constexpr (SZ == 1) cpu68k.n = r;
    else if constexpr (SZ == 2) cpu68k.n = r >> 8;
    else cpu68k.n = r >> 24;
    cpu68k.not_z = r & size_mask<SZ>();
}
// Moves and logic: N, Z from the result, V and C cleared, X kept.
template <int SZ> inline void set_logic(uint32_t r) {
    set_nz<SZ>(r);
    cpu68k.v = 0;
    cpu68k.c = 0;
}

// Add and subtract flags from source s, destination d and the 32-bit result r
// of zero-extended operands (bytes and words keep the carry or borrow in the
// bit above the operand). set_add/set_sub also set X = C; set_cmp leaves X.
template <int SZ> inline void set_add(uint32_t s, uint32_t d, uint32_t r) {
    set_nz<SZ>(r);
    uint32_t ov = (s ^ r) & (d ^ r);
    if constexpr (SZ == 1) {
        cpu68k.v = ov;
        cpu68k.c = cpu68k.x = r;
    } else if constexpr (SZ == 2) {
        cpu68k.v = ov >> 8;
        cpu68k.c = cpu68k.x = r >> 8;
    } else {
        cpu68k.v = ov >> 24;
        cpu68k.c = cpu68k.x = ((s & d) | (~r & (s | d))) >> 23;
    }
}
template <int SZ> inline void set_cmp(uint32_t s, uint32_t d, uint32_t r) {
    set_nz<SZ>(r);
    uint32_t ov = (s ^ d) & (r ^ d);
    if constexpr (SZ == 1) {
        cpu68k.v = ov;
        cpu68k.c = r;
    } else if constexpr (SZ == 2) {
        cpu68k.v = ov >> 8;
        cpu68k.c = r >> 8;
    } else {
        cpu68k.v = ov >> 24;
        cpu68k.c = ((s & r) | (~d & (s | r))) >> 23;
    }
}
template <int SZ> inline void set_sub(uint32_t s, uint32_t d, uint32_t r) {
    set_cmp<SZ>(s, d, r);
    cpu68k.x = cpu68k.c;
}
// With extend: as set_sub, but a zero result leaves Z as it was.
template <int SZ> inline void set_subx(uint32_t s, uint32_t d, uint32_t r) {
    uint32_t keep = cpu68k.not_z;
    set_sub<SZ>(s, d, r);
    cpu68k.not_z = keep | (r & size_mask<SZ>());
}
template <int SZ> inline void set_addx(uint32_t s, uint32_t d, uint32_t r) {
    uint32_t keep = cpu68k.not_z;
    set_add<SZ>(s, d, r);
    cpu68k.not_z = keep | (r & size_mask<SZ>());
}

inline bool flag_x() { return cpu68k.x & 0x100; }
inline bool flag_n() { return cpu68k.n & 0x80; }
inline bool flag_z() { return cpu68k.not_z == 0; }
inline bool flag_v() { return cpu68k.v & 0x80; }
inline bool flag_c() { return cpu68k.c & 0x100; }

// The sixteen condition tests (0 T, 1 F, 2 HI ... 15 LE).
template <int CC> inline bool cond() {
    if constexpr (CC == 0) return true;
    else if constexpr (CC == 1) return false;
    else if constexpr (CC == 2) return !flag_c() && !flag_z();
    else if constexpr (CC == 3) return flag_c() || flag_z();
    else if constexpr (CC == 4) return !flag_c();
    else if constexpr (CC == 5) return flag_c();
    else if constexpr (CC == 6) return !flag_z();
    else if constexpr (CC == 7) return flag_z();
    else if constexpr (CC == 8) return !flag_v();
    else if constexpr (CC == 9) return flag_v();
    else if constexpr (CC == 10) return !flag_n();
    else if constexpr (CC == 11) return flag_n();
    else if constexpr (CC == 12) return !((cpu68k.n ^ cpu68k.v) & 0x80);
    else if constexpr (CC == 13) return ((cpu68k.n ^ cpu68k.v) & 0x80) != 0;
    else if constexpr (CC == 14) return !((cpu68k.n ^ cpu68k.v) & 0x80) && !flag_z();
    else return ((cpu68k.n ^ cpu68k.v) & 0x80) || flag_z();
}
// The same test with the condition known only at run time.
bool cond_test(unsigned cc);

// ---------------------------------------------------------------- status register
inline uint32_t compose_sr() {
    const cpu68k_state& c = cpu68k;
    return c.t1 | c.t0 | ((c.s | c.m) << 11) | c.int_mask | ((c.x >> 4) & 0x10) | ((c.n >> 4) & 0x08) |
           (c.not_z == 0 ? 4u : 0u) | ((c.v >> 6) & 0x02) | ((c.c >> 8) & 0x01);
}
inline void load_ccr(uint32_t v) {
    cpu68k.x = (v << 4) & 0x100;
    cpu68k.n = (v << 4) & 0x80;
    cpu68k.not_z = (v & 4) ? 0 : 1;
    cpu68k.v = (v & 2) << 6;
    cpu68k.c = (v & 1) << 8;
}
// Stack-bank element of the current state: 0 user, 4 supervisor, 6 master.
inline unsigned sp_index() { return cpu68k.s | ((cpu68k.s >> 1) & cpu68k.m); }

// ---------------------------------------------------------------- cycles
// The base cycles of the opcode being executed on the selected model.
inline int32_t base_cycles() { return cpu68k.cycle_row[cpu68k.ir & 0xFFFF]; }
inline void charge(int32_t n) { cpu68k_cycles_left -= n; }

// A jump to itself: leave only the remainder of the budget, so that the
// caller's subtraction of the base cycles ends the slice as if the loop had
// run until the budget was used up.
inline void idle_skip() {
    int32_t base = base_cycles();
    if (base > 0) cpu68k_cycles_left %= base;
}

// Privileged instructions test S before touching any operand. Returns true
// when the exception was raised and the handler must stop.
inline bool privilege_violation() {
    if (cpu68k.s) return false;
    cpu68k_exception_privilege();
    return true;
}

// Common exception entry (steps of the sequence shared by every exception
// but the bus error): stacks the frame for vector `vec` with return address
// `ret` and charges the exception's cycles in place of the opcode's base cycles.
void exception(unsigned vec, uint32_t ret);

}  // namespace m68k

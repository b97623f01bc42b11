// Program control and status-register instructions. Like every family's
// semantics, these take the opcode's register fields as arguments, so that
// code generated for a known opcode can pass constants.
#pragma once
#include "m68k_ops.h"

namespace m68k {

template <Mode M> inline void sem_jmp(unsigned r) {
    uint32_t target = ea_addr<4, M>(r);
    cpu68k.pc = target;
    if (target == cpu68k.ppc) idle_skip();
}

template <Mode M> inline void sem_jsr(unsigned r) {
    uint32_t target = ea_addr<4, M>(r);
    push32(cpu68k.pc);
    cpu68k.pc = target;
}

inline void sem_rts() { cpu68k.pc = pop32(); }

inline void sem_rte() {
    if (privilege_violation()) return;
    uint32_t sr = pop16();
    cpu68k.pc = pop32();
    cpu68k_set_sr(sr);
    cpu68k.instr_mode = 0;
    cpu68k.run_mode = 0;
}

inline void sem_rtr() {
    load_ccr(pop16());
    cpu68k.pc = pop32();
}

inline void sem_trap(unsigned n) { exception(32 + n, cpu68k.pc); }

inline void sem_trapv() {
    if (flag_v()) cpu68k_exception_trap(7);
}

// STOP always ends the slice: the caller's subtraction of the base cycles
// leaves 0 or less.
inline void sem_stop() {
    if (privilege_violation()) return;
    uint32_t sr = fetch16();
    cpu68k.stopped |= 1;
    cpu68k_set_sr(sr);
    int32_t base = base_cycles();
    if (cpu68k_cycles_left >= base) cpu68k_cycles_left = base;
    else if (base > 0) cpu68k_cycles_left %= base;
}

inline void sem_reset() {
    if (privilege_violation()) return;
    charge(cpu68k.cyc_reset_instr);
}

template <Mode M> inline void sem_move_from_sr(unsigned r) { ea_write<2, M>(r, compose_sr()); }

template <Mode M> inline void sem_move_to_ccr(unsigned r) { load_ccr(ea_read<2, M>(r)); }

template <Mode M> inline void sem_move_to_sr(unsigned r) {
    if (privilege_violation()) return;
    cpu68k_set_sr(ea_read<2, M>(r));
}

}  // namespace m68k

// Relative branches and MOVEQ. The condition field 0 is BRA, 1 BSR.
#pragma once
#include "m68k_ops.h"

namespace m68k {

// 8-bit displacement (also the 0xFF form, whose byte reads as -1).
template <int CC> inline void sem_bcc_b(uint32_t disp8) {
    if constexpr (CC == 0) {
        uint32_t target = cpu68k.pc + sext<1>(disp8);
        cpu68k.pc = target;
        if (target == cpu68k.ppc) idle_skip();
    } else if constexpr (CC == 1) {
        push32(cpu68k.pc);
        cpu68k.pc += sext<1>(disp8);
    } else {
        if (cond<CC>()) cpu68k.pc += sext<1>(disp8);
        else charge(cpu68k.cyc_bcc_b_not_taken);
    }
}

// 16-bit displacement, relative to the displacement word.
template <int CC> inline void sem_bcc_w() {
    if constexpr (CC == 0) {
        uint32_t base = cpu68k.pc;
        uint32_t target = base + sext<2>(fetch16());
        cpu68k.pc = target;
        if (target == cpu68k.ppc) idle_skip();
    } else if constexpr (CC == 1) {
        uint32_t base = cpu68k.pc;
        uint32_t disp = sext<2>(fetch16());
        push32(cpu68k.pc);
        cpu68k.pc = base + disp;
    } else {
        if (cond<CC>()) {
            uint32_t base = cpu68k.pc;
            cpu68k.pc = base + sext<2>(fetch16());
        } else {
            charge(cpu68k.cyc_bcc_w_not_taken);
            cpu68k.pc += 2;
        }
    }
}

inline void sem_moveq(unsigned reg, uint32_t byte) {
    uint32_t v = sext<1>(byte);
    cpu68k.d[reg] = v;
    set_logic<4>(v);
}

}  // namespace m68k

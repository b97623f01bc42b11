// Scc and DBcc (line 5).
#pragma once
#include "m68k_ops.h"

namespace m68k {

// The byte is written without a read; a true condition on Dn costs extra
// (not for ST and SF, whose base cycles hold their one outcome).
template <int CC, Mode M> inline void sem_scc() {
    bool t = cond<CC>();
    if constexpr (M == M_DN) {
        write_dn<1>(ry(), t ? 0xFF : 0);
        if constexpr (CC > 1)
            if (t) charge(cpu68k.cyc_scc_true_reg);
    } else {
        ea_write<1, M>(ry(), t ? 0xFF : 0);
    }
}

// No idle skip: a loop onto itself runs its count down step by step.
template <int CC> inline void sem_dbcc() {
    if (cond<CC>()) {
        cpu68k.pc += 2;
        return;
    }
    unsigned r = ry();
    uint32_t count = (cpu68k.d[r] - 1) & 0xFFFF;
    write_dn<2>(r, count);
    if (count == 0xFFFF) {
        cpu68k.pc += 2;
        charge(cpu68k.cyc_dbcc_false_exp);
    } else {
        uint32_t base = cpu68k.pc;
        cpu68k.pc = base + sext<2>(fetch16());
        charge(cpu68k.cyc_dbcc_false_noexp);
    }
}

}  // namespace m68k

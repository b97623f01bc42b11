// ADDQ and SUBQ (line 5): a constant 1-8 from the opcode.
#pragma once
#include "m68k_ops.h"

namespace m68k {

// Data field 0 stands for 8.
inline uint32_t quick_data() { return ((rx() - 1) & 7) + 1; }

template <bool SUB, int SZ, Mode M> inline void sem_quick() {
    uint32_t s = quick_data();
    if constexpr (M == M_AN) {
        // The whole address register, whatever the size; no flags.
        unsigned r = ry();
        cpu68k.a[r] = SUB ? cpu68k.a[r] - s : cpu68k.a[r] + s;
    } else {
        Operand<SZ, M> o(ry());
        uint32_t d = o.read();
        uint32_t r;
        if constexpr (SUB) {
            r = d - s;
            set_sub<SZ>(s, d, r);
        } else {
            r = d + s;
            set_add<SZ>(s, d, r);
        }
        o.write(r);
    }
}

}  // namespace m68k

// MOVE and MOVEA: one template per size, source mode and destination mode.
#pragma once
#include "m68k_ops.h"

namespace m68k {

// The source is dealt with completely (extension words, register step, read)
// before the destination's address is formed.
template <int SZ, Mode S, Mode D> inline void sem_move(unsigned dst, unsigned src) {
    uint32_t v = ea_read<SZ, S>(src);
    if constexpr (SZ == 4 && D == M_DEC) {
        // A long pushed through -(An) goes out as two words, low word first.
        uint32_t& an = cpu68k.a[dst];
        an -= 4;
        wr16(an + 2, v);
        wr16(an, v >> 16);
    } else {
        ea_write<SZ, D>(dst, v);
    }
    set_logic<SZ>(v);
}

// MOVEA: a word is sign-extended; no flag changes.
template <int SZ, Mode S> inline void sem_movea(unsigned dst, unsigned src) {
    uint32_t v = ea_read<SZ, S>(src);
    cpu68k.a[dst] = sext<SZ>(v);
}

}  // namespace m68k

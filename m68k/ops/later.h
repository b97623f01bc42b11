// Instructions of later models: on every model they raise an exception,
// except MOVE16, which runs everywhere.
#pragma once
#include "m68k_ops.h"

namespace m68k {

// MOVE16 (Ax)+,(Ay)+: four longs in order, then both registers advance by 16
// (twice when they are the same register).
inline void sem_move16(unsigned ax) {
    unsigned ay = (fetch16() >> 12) & 7;
    for (uint32_t i = 0; i < 16; i += 4) wr32(cpu68k.a[ay] + i, rd32(cpu68k.a[ax] + i));
    cpu68k.a[ax] += 16;
    cpu68k.a[ay] += 16;
}

}  // namespace m68k

// Address and stack operations of line 4: LEA, PEA, LINK, UNLK, CHK and
// MOVE to and from USP.
#pragma once
#include "m68k_ops.h"

namespace m68k {

template <Mode M> inline void sem_lea() {
    unsigned dst = rx();
    cpu68k.a[dst] = ea_addr<4, M>(ry());
}

// The address is formed with the registers as they were before the push.
template <Mode M> inline void sem_pea() { push32(ea_addr<4, M>(ry())); }

// LINK A7 stores the already lowered A7.
inline void sem_link() {
    unsigned r = ry();
    cpu68k.a[7] -= 4;
    wr32(cpu68k.a[7], cpu68k.a[r]);
    cpu68k.a[r] = cpu68k.a[7];
    cpu68k.a[7] += sext<2>(fetch16());
}

// UNLK A7 loads A7 from the long at A7.
inline void sem_unlk() {
    unsigned r = ry();
    uint32_t old = cpu68k.a[r];
    cpu68k.a[7] = old + 4;
    cpu68k.a[r] = rd32(old);
}

// Signed bound check of the low word of Dn against 0 and the operand; traps
// with the address after the instruction.
template <Mode M> inline void sem_chk() {
    int32_t bound = (int16_t)ea_read<2, M>(ry());
    int32_t v = (int16_t)cpu68k.d[rx()];
    cpu68k.not_z = (uint32_t)v & 0xFFFF;
    cpu68k.v = 0;
    cpu68k.c = 0;
    if (v < 0) {
        cpu68k.n = 0x80;
        exception(6, cpu68k.pc);
    } else if (v > bound) {
        cpu68k.n = 0;
        exception(6, cpu68k.pc);
    }
}

inline void sem_move_to_usp() {
    if (privilege_violation()) return;
    cpu68k.sp_bank[0] = cpu68k.a[ry()];
}

inline void sem_move_from_usp() {
    if (privilege_violation()) return;
    cpu68k.a[ry()] = cpu68k.sp_bank[0];
}

}  // namespace m68k

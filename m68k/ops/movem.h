// MOVEM: a register list to or from consecutive memory.
#pragma once
#include "m68k_ops.h"

namespace m68k {

template <int SZ> inline void movem_charge(unsigned count) {
    charge((int32_t)count << (SZ == 2 ? cpu68k.movem_w_shift : cpu68k.movem_l_shift));
}

// Registers to memory, ascending from the operand address (D0 first).
template <int SZ, Mode M> inline void sem_movem_to_mem() {
    uint32_t list = fetch16();
    uint32_t addr = ea_addr<SZ, M>(ry());
    unsigned count = 0;
    for (unsigned i = 0; i < 16; i++)
        if (list & (1u << i)) {
            wr<SZ>(addr, reg16(i));
            addr += SZ;
            count++;
        }
    movem_charge<SZ>(count);
}

// Registers to -(An): the list is reversed (bit 0 is A7) and An takes the
// final address only after all stores, so a stored An is its old value. A
// long goes out as two words, low word first.
template <int SZ> inline void sem_movem_to_predec() {
    uint32_t list = fetch16();
    unsigned r = ry();
    uint32_t addr = cpu68k.a[r];
    unsigned count = 0;
    for (unsigned i = 0; i < 16; i++)
        if (list & (1u << i)) {
            uint32_t v = reg16(15 - i);
            if constexpr (SZ == 2) {
                addr -= 2;
                wr16(addr, v);
            } else {
                wr16(addr - 2, v);
                addr -= 4;
                wr16(addr, v >> 16);
            }
            count++;
        }
    cpu68k.a[r] = addr;
    movem_charge<SZ>(count);
}

// Memory to registers; words are sign-extended into the whole register.
template <int SZ, Mode M> inline void sem_movem_to_regs() {
    uint32_t list = fetch16();
    unsigned r = ry();
    uint32_t addr = M == M_INC ? cpu68k.a[r] : ea_addr<SZ, M == M_INC ? M_IND : M>(r);
    unsigned count = 0;
    for (unsigned i = 0; i < 16; i++)
        if (list & (1u << i)) {
            reg16(i) = sext<SZ>(rd<SZ>(addr));
            addr += SZ;
            count++;
        }
    // (An)+: the final address replaces a value loaded into An.
    if constexpr (M == M_INC) cpu68k.a[r] = addr;
    movem_charge<SZ>(count);
}

}  // namespace m68k

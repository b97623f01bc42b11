// OR, AND and EOR between a data register and an operand. X is never touched.
#pragma once
#include "m68k_ops.h"

namespace m68k {

struct LogicOr {
    static uint32_t apply(uint32_t a, uint32_t b) { return a | b; }
};
struct LogicAnd {
    static uint32_t apply(uint32_t a, uint32_t b) { return a & b; }
};
struct LogicEor {
    static uint32_t apply(uint32_t a, uint32_t b) { return a ^ b; }
};

// OR, AND ea,Dx.
template <class OPR, int SZ, Mode M> inline void sem_logic_ea_dn(unsigned x, unsigned y) {
    uint32_t s = ea_read<SZ, M>(y);
    uint32_t r = OPR::apply(cpu68k.d[x], s) & size_mask<SZ>();
    write_dn<SZ>(x, r);
    set_logic<SZ>(r);
}

// OR, AND, EOR Dx,ea (EOR also to Dy): flags are set before the write.
template <class OPR, int SZ, Mode M> inline void sem_logic_dn_ea(unsigned x, unsigned y) {
    uint32_t s = cpu68k.d[x];
    Operand<SZ, M> op(y);
    uint32_t r = OPR::apply(op.read(), s) & size_mask<SZ>();
    set_logic<SZ>(r);
    op.write(r);
}

template <int SZ, Mode M> inline void sem_or_ea_dn(unsigned x, unsigned y) { sem_logic_ea_dn<LogicOr, SZ, M>(x, y); }
template <int SZ, Mode M> inline void sem_and_ea_dn(unsigned x, unsigned y) { sem_logic_ea_dn<LogicAnd, SZ, M>(x, y); }
template <int SZ, Mode M> inline void sem_or_dn_ea(unsigned x, unsigned y) { sem_logic_dn_ea<LogicOr, SZ, M>(x, y); }
template <int SZ, Mode M> inline void sem_and_dn_ea(unsigned x, unsigned y) { sem_logic_dn_ea<LogicAnd, SZ, M>(x, y); }
template <int SZ, Mode M> inline void sem_eor_dn_ea(unsigned x, unsigned y) { sem_logic_dn_ea<LogicEor, SZ, M>(x, y); }

}  // namespace m68k

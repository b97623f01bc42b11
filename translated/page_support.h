// What generated page functions build on: the CPU record, the clock, the
// interpreter's handlers and family semantics, and the cycle accounting of
// an instruction run through its handler (the same as the run loop's).
#pragma once
#include <cstdint>

#include "board.h"
#include "cpu68k.h"
#include "m68k_ops.h"
#include "op68k_handlers.h"
#include "ops/address.h"
#include "ops/addsub.h"
#include "ops/addsub_ax.h"
#include "ops/bcd_exg.h"
#include "ops/bits.h"
#include "ops/branch.h"
#include "ops/compare.h"
#include "ops/control.h"
#include "ops/immediate.h"
#include "ops/later.h"
#include "ops/logic.h"
#include "ops/move.h"
#include "ops/move_b.h"
#include "ops/move_l.h"
#include "ops/move_w.h"
#include "ops/movem.h"
#include "ops/muldiv.h"
#include "ops/op_define.h"
#include "ops/quick.h"
#include "ops/scc_dbcc.h"
#include "ops/shift.h"
#include "ops/single.h"
#include "translated.h"

namespace zbt {

// Runs one instruction through the interpreter's own handler and charges it
// exactly as interp_step does: base cycles from the table plus the extra that
// the handler charged (idle-loop skips and STOP add nothing).
inline void run_handler(uint32_t pc, uint32_t ir, void (*fn)(), int base) {
    cpu68k.ppc = pc;
    cpu68k.pc = pc + 2;
    cpu68k.ir = ir;
    cpu68k_cycles_left = INTERP_SLICE;
    fn();
    const int32_t left = cpu68k_cycles_left;
    int64_t extra = 0;
    if (cpu68k.stopped == 0 && left >= 900000 && left <= 1001000) extra = INTERP_SLICE - left;
    core_cycles += base + extra;
}

inline uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace zbt

// What generated page functions build on: the CPU record, the clock, the
// interpreter's handlers and family semantics, and the cycle accounting of
// an instruction run through its handler (the same as the run loop's).
#pragma once
#include <cstdint>

#include "bigendian.h"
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

using ::be16;
using ::be32;
using ::put16;
using ::put32;

// Runs one instruction through the interpreter's own handler and charges it
// exactly as interp_step does: base cycles from the table plus the extra that
// the handler charged (idle-loop skips and STOP add nothing).
inline void run_handler(uint32_t pc, uint32_t ir, void (*fn)(), int base) {
    cpu68k.ppc = pc;
    cpu68k.pc = pc + 2;
    cpu68k.ir = ir;
    cpu68k_cycles_left = INTERP_SLICE;
    fn();
    const int32_t extra = interp_extra_cycles(cpu68k_cycles_left);
    core_cycles += base + (cpu68k.stopped == 0 ? extra : 0);
}

// The interpreter's memory interface, inline: work RAM and ROM without a
// call, everything else on the bus with the 24-bit address.
template <int SZ> inline uint32_t rd(uint32_t a) {
    if constexpr (SZ == 1) {
        if ((a & 0xFF0000) == 0x100000) return core_work_ram[a & 0xFFFF];
        if ((a & 0xFFFFFF) <= 0x0FFFFF) return core_program_rom[a & 0xFFFFFF];
        return bus_read8(a & 0xFFFFFF);
    } else if constexpr (SZ == 2) {
        if ((a & 0xFF0000) == 0x100000) return be16(core_work_ram + (a & 0xFFFE));
        if ((a & 0xFFFFFF) <= 0x0FFFFF) return be16(core_program_rom + (a & 0xFFFFFE));
        return bus_read16(a & 0xFFFFFF);
    } else {
        if ((a & 0xFF0000) == 0x100000 && (a & 0xFFFF) <= 0xFFFC) return be32(core_work_ram + (a & 0xFFFE));
        if ((a & 0xFFFFFF) <= 0x0FFFFB) return be32(core_program_rom + (a & 0xFFFFFE));
        return bus_read32(a & 0xFFFFFF);
    }
}
template <int SZ> inline void wr(uint32_t a, uint32_t v) {
    if constexpr (SZ == 1) {
        if ((a & 0xFF0000) == 0x100000) {
            core_work_ram[a & 0xFFFF] = uint8_t(v);
            return;
        }
        bus_write8(a & 0xFFFFFF, v & 0xFF);
    } else if constexpr (SZ == 2) {
        if ((a & 0xFF0000) == 0x100000) {
            put16(core_work_ram + (a & 0xFFFE), v);
            return;
        }
        bus_write16(a & 0xFFFFFF, v & 0xFFFF);
    } else {
        if ((a & 0xFF0000) == 0x100000 && (a & 0xFFFF) <= 0xFFFC) {
            put32(core_work_ram + (a & 0xFFFE), v);
            return;
        }
        bus_write32(a & 0xFFFFFF, v);
    }
}

}  // namespace zbt

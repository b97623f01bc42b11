// Exception processing, status-register loads and interrupt acceptance.
#include "cpu68k.h"
#include "m68k_ops.h"

using namespace m68k;

// Raises exceptions and interrupts on the global CPU record: each goes through enter_supervisor,
// which saves SR and switches to the supervisor stack, then pushes a frame and takes PC from the
// vector table at VBR. Exception costs are folded into cpu68k_cycles_left so that, after the base
// cost cpu68k_run subtracts, only the exception's own cycles are charged. cpu68k_set_sr re-checks
// interrupts because a lowered mask can admit a waiting request. A bus error restores the
// registers saved before the instruction and, inside cpu68k_run, jumps back into its loop.
void cpu68k_check_interrupts();

namespace {

// Supervisor entry shared by exceptions and interrupts: returns the old SR.
uint32_t enter_supervisor() {
    // SR is composed before T1/T0 are cleared so the frame keeps the trace bits; A7 is parked
    // under the old mode, then the bank for S with the current M (4 or 6) becomes A7.
    uint32_t sr = compose_sr();
    cpu68k.t1 = cpu68k.t0 = 0;
    cpu68k.sp_bank[sp_index()] = cpu68k.a[7];
    cpu68k.s = 4;
    cpu68k.a[7] = cpu68k.sp_bank[4 | (cpu68k.m & 2)];
    return sr;
}

void push_frame(unsigned vec, uint32_t ret, uint32_t sr) {
    // Pushed first so SR ends lowest; vector 4 stacks 0x0010, then the return address, then SR.
    if (cpu68k.cpu_type != 1) push16(vec * 4);
    push32(ret);
    push16(sr);
}

}  // namespace

namespace m68k {

bool cond_test(unsigned cc) {
    switch (cc & 15) {
    case 0: return cond<0>();
    case 1: return cond<1>();
    case 2: return cond<2>();
    case 3: return cond<3>();
    case 4: return cond<4>();
    case 5: return cond<5>();
    case 6: return cond<6>();
    case 7: return cond<7>();
    case 8: return cond<8>();
    case 9: return cond<9>();
    case 10: return cond<10>();
    case 11: return cond<11>();
    case 12: return cond<12>();
    case 13: return cond<13>();
    case 14: return cond<14>();
    default: return cond<15>();
    }
}

void exception(unsigned vec, uint32_t ret) {
    uint32_t sr = enter_supervisor();
    push_frame(vec, ret, sr);
    cpu68k.pc = rd32(cpu68k.vbr + vec * 4);
    // Adds back the base cost cpu68k_run will subtract, then charges the vector's cost: an illegal
    // opcode on row 0 nets 34.
    cpu68k_cycles_left += (int32_t)cpu68k.cycle_row[cpu68k.ir & 0xFFFF] - (int32_t)cpu68k.exception_cycle_row[vec];
}

}  // namespace m68k

// These return to ppc, the faulting instruction; a trap returns to pc, past it.
void cpu68k_exception_illegal() { exception(4, cpu68k.ppc); }
void cpu68k_exception_line_f() { exception(11, cpu68k.ppc); }
void cpu68k_exception_privilege() { exception(8, cpu68k.ppc); }
void cpu68k_exception_trap(unsigned vector) { exception(vector, cpu68k.pc); }

uint32_t cpu68k_get_sr() { return compose_sr(); }

void cpu68k_set_ccr(unsigned value) { load_ccr(value); }

void cpu68k_set_sr(unsigned value) {
    value &= cpu68k.sr_mask;
    cpu68k.t1 = value & 0x8000;
    cpu68k.t0 = value & 0x4000;
    cpu68k.int_mask = value & 0x0700;
    load_ccr(value);
    // A7 is stored under the old S/M and reloaded under the new; reversing the order would load
    // the wrong stack.
    cpu68k.sp_bank[sp_index()] = cpu68k.a[7];
    cpu68k.s = (value >> 11) & 4;
    cpu68k.m = (value >> 11) & 2;
    cpu68k.a[7] = cpu68k.sp_bank[sp_index()];
    cpu68k_check_interrupts();
}

void cpu68k_check_interrupts() {
    unsigned level;
    // A pending NMI wins; a level is taken only when strictly above the mask, so 0x0500 over
    // 0x0300 is taken, 0x0300 over 0x0300 waits.
    if (cpu68k.nmi_pending) {
        cpu68k.nmi_pending = 0;
        level = 7;
    } else if (cpu68k.int_level > cpu68k.int_mask) {
        level = cpu68k.int_level >> 8;
    } else {
        return;
    }
    cpu68k.stopped &= ~1u;
    if (cpu68k.stopped) return;  // halted: an NMI is lost, a level request waits
    uint32_t sr = enter_supervisor();
    cpu68k.int_mask = level << 8;
    uint32_t vector = rd32(cpu68k.vbr + (24 + level) * 4);
    // A zero entry falls back to vector 15 (offset 0x3C), while the frame still carries 24 +
    // level.
    if (vector == 0) vector = rd32(cpu68k.vbr + 0x3C);
    push_frame(24 + level, cpu68k.pc, sr);
    cpu68k.pc = vector;
    cpu68k_cycles_left -= cpu68k.exception_cycle_row[24 + level];
    // The request is consumed; another interrupt needs a new request.
    cpu68k.int_level = 0;
}

uint32_t cpu68k_init_exception() { return enter_supervisor(); }

void cpu68k_push_bus_error_frame(unsigned return_address, unsigned sr) {
    uint32_t& sp = cpu68k.a[7];
    // 58 bytes are reserved; only the words written here are set, the rest keep what memory held.
    sp -= 34; wr16(sp, 0);         // instruction input buffer (offset 24)
    sp -= 4;  wr16(sp, 0);         // data input buffer (20)
    sp -= 4;  wr16(sp, 0);         // data output buffer (16)
    sp -= 6;  wr32(sp, 0);         // fault address (10)
    sp -= 2;  wr16(sp, 0);         // special status word (8)
    sp -= 2;  wr16(sp, 0x8008);    // format 8, vector offset 8 (6)
    sp -= 4;  wr32(sp, return_address);
    sp -= 2;  wr16(sp, sr);
}

void cpu68k_jump_bus_error_vector() { cpu68k.pc = rd32(cpu68k.vbr + 8); }

void cpu68k_bus_error() {
    if (cpu68k.run_mode == 1) {
        // A fault inside the fault sequence halts the processor.
        (void)cpu_read8(0xFFFF01);
        cpu68k.stopped = 2;
        return;
    }
    // run_mode 1 marks the fault sequence, so a bus error while stacking this frame halts instead
    // of recursing.
    cpu68k.run_mode = 1;
    cpu68k_cycles_left += (int32_t)cpu68k.cycle_row[cpu68k.ir & 0xFFFF] - (int32_t)cpu68k.exception_cycle_row[2];
    // Undoes the abandoned instruction's register writes; its start, ppc, becomes the return
    // address.
    for (unsigned i = 0; i < 8; i++) {
        cpu68k.d[i] = cpu68k.da_backup[i];
        cpu68k.a[i] = cpu68k.da_backup[8 + i];
    }
    uint32_t sr = cpu68k_init_exception();
    cpu68k_push_bus_error_frame(cpu68k.ppc, sr);
    cpu68k_jump_bus_error_vector();
    cpu68k.run_mode = 2;
    // Only a running execute loop has a valid return point; outside it the
    // frame is stacked and control returns to the caller.
    if (cpu68k_run_active) longjmp(cpu68k_bus_error_jmp, 1);
}

// The CPU record, processor models and the control interface.
#include <cstring>

#include "cpu68k.h"
#include "m68k_ops.h"

using namespace m68k;

// Holds the one global CPU record and drives it: cpu68k_init builds the opcode tables once and
// installs the default hooks, cpu68k_set_model copies one row of per-model masks and cycle
// adjustments into the record, cpu68k_reset loads A7 and PC from addresses 0 and 4, and cpu68k_run
// executes instructions until its cycle budget is spent. The cycle counters are shared with the
// exception code, which adjusts cpu68k_cycles_left while an instruction runs. Interrupt requests,
// register access, hooks and the state snapshot all work on this same record.
cpu68k_state cpu68k;
int32_t cpu68k_cycles_left;
int32_t cpu68k_cycles_start;
jmp_buf cpu68k_bus_error_jmp;
int cpu68k_tables_built;
volatile int cpu68k_run_active;
cpu68k_fetch_window cpu68k_fetch = {nullptr, 0, 0};

void cpu68k_set_fetch_window(const uint8_t* base, uint32_t size) {
    if (base == nullptr) size = 0;
    // A null base forces size 0, so both limits become 0 and no address qualifies; size 0x10000
    // gives end16 0x10000 and end32 0xFFFC.
    cpu68k_fetch = {base, size, size > 4 ? size - 4 : 0};
}

cpu68k_data_window cpu68k_data = {nullptr, 0, 0, 0};

void cpu68k_set_data_window(uint8_t* base, uint32_t start, uint32_t size) {
    if (base == nullptr) size = 0;
    // end32 is size - 3 so the last long still ends inside: with size 8, longs at offsets 0 to 4
    // qualify, the one at 4 covering bytes 4 to 7.
    cpu68k_data = {base, start, size, size > 3 ? size - 3 : 0};
}

// Indexed by the bit position of cpu_type, not by model number: cpu_type 8 is bit 3 and reads back
// as 3.
const uint32_t cpu68k_model_numbers[10] = {1, 0, 2, 3, 4, 0, 0, 0, 0, 9};

namespace {

// cpu_type is a single bit, row selects the row of the op and exception cycle tables, and the
// signed fields are copied unchanged into the matching record fields by cpu68k_set_model.
struct model_row {
    uint32_t cpu_type, address_mask, sr_mask, row;
    int32_t bcc_b, bcc_w, dbcc_noexp, dbcc_exp, scc_true, movem_w, movem_l, shift, reset;
    uint32_t has_pmmu;
};

// The 68LC040 takes the full 32-bit mask of the other 68040 variants; without
// one it would AND every address down to 0.
const model_row models[10] = {
    {1, 0x00FFFFFF, 0xA71F, 0, -2, 2, -2, 2, 2, 2, 3, 1, 132, 0},
    {4, 0x00FFFFFF, 0xA71F, 1, -4, 0, 0, 6, 0, 2, 3, 1, 130, 0},
    {8, 0x00FFFFFF, 0xF71F, 2, -2, 0, 0, 4, 0, 2, 2, 0, 518, 0},
    {16, 0xFFFFFFFF, 0xF71F, 2, -2, 0, 0, 4, 0, 2, 2, 0, 518, 0},
    {32, 0xFFFFFFFF, 0xF71F, 3, -2, 0, 0, 4, 0, 2, 2, 0, 518, 0},
    {64, 0xFFFFFFFF, 0xF71F, 3, -2, 0, 0, 4, 0, 2, 2, 0, 518, 1},
    {128, 0xFFFFFFFF, 0xF71F, 4, -2, 0, 0, 4, 0, 2, 2, 0, 518, 0},
    {256, 0xFFFFFFFF, 0xF71F, 4, -2, 0, 0, 4, 0, 2, 2, 0, 518, 1},
    {512, 0xFFFFFFFF, 0xF71F, 4, -2, 0, 0, 4, 0, 2, 2, 0, 518, 1},
    {1024, 0xFFFFFFFF, 0xA71F, 1, -4, 0, 0, 6, 0, 2, 3, 1, 130, 0},
};

uint32_t default_hook(uint32_t) { return 0; }
uint32_t default_hook6(uint32_t) { return 1; }

// One default per hook slot: slot 0 clears the pending level, slot 5 answers 1 and the others
// answer 0.
const cpu68k_hook default_hooks[11] = {
    cpu68k_default_int_ack, default_hook, default_hook, default_hook, default_hook, default_hook6,
    default_hook, default_hook, default_hook, default_hook, default_hook,
};

// A null fn restores the slot's default; the returned value is what is now installed. slot must be
// below 11, which the eleven public setters keep.
cpu68k_hook set_hook(unsigned slot, cpu68k_hook fn) {
    cpu68k.hooks[slot] = fn ? fn : default_hooks[slot];
    return cpu68k.hooks[slot];
}

// Level from the virtual lines: 7 with the edge rule, else the highest of 6..1.
void set_level(unsigned level) {
    uint32_t old = cpu68k.int_level;
    // Stored shifted left 8 so it compares directly with int_mask, which holds SR bits 8-10: level
    // 5 becomes 0x0500.
    cpu68k.int_level = level << 8;
    // Only a rise into 7 raises nmi_pending, so requesting 7 twice gives one NMI; this path
    // matters because 0x0700 is never above a 0x0700 mask in the plain level comparison.
    if (cpu68k.int_level == 0x0700 && old != 0x0700) cpu68k.nmi_pending = 1;
}

}  // namespace

uint32_t cpu68k_default_int_ack(uint32_t) {
    cpu68k.int_level = 0;
    return 0xFFFFFFFF;
}

void cpu68k_set_model(unsigned model) {
    // Numbers follow cpu68k_model, 1 to 10; anything else leaves the record untouched.
    if (model < 1 || model > 10) return;
    const model_row& m = models[model - 1];
    cpu68k.cpu_type = m.cpu_type;
    cpu68k.address_mask = m.address_mask;
    cpu68k.sr_mask = m.sr_mask;
    // These point into the shared tables, and cpu68k_run reads cycle_row for every instruction, so
    // a model must be set or a state loaded before the first run.
    cpu68k.cycle_row = cpu68k_op_cycles[m.row];
    cpu68k.exception_cycle_row = cpu68k_exception_cycles[m.row];
    cpu68k.cyc_bcc_b_not_taken = m.bcc_b;
    cpu68k.cyc_bcc_w_not_taken = m.bcc_w;
    cpu68k.cyc_dbcc_false_noexp = m.dbcc_noexp;
    cpu68k.cyc_dbcc_false_exp = m.dbcc_exp;
    cpu68k.cyc_scc_true_reg = m.scc_true;
    cpu68k.movem_w_shift = m.movem_w;
    cpu68k.movem_l_shift = m.movem_l;
    cpu68k.shift_cycle_shift = m.shift;
    cpu68k.cyc_reset_instr = m.reset;
    cpu68k.has_pmmu = m.has_pmmu;
}

void cpu68k_init() {
    // The tables are built once per process; later calls only reset the eleven hooks.
    if (!cpu68k_tables_built) {
        cpu68k_build_op_table();
        cpu68k_tables_built = 1;
    }
    for (unsigned i = 0; i < 11; i++) cpu68k.hooks[i] = default_hooks[i];
}

void cpu68k_reset() {
    cpu68k.pmmu_enabled = 0;
    cpu68k.stopped = 0;
    cpu68k_cycles_left = 0;
    cpu68k.instr_mode = 0;
    cpu68k.run_mode = 2;
    cpu68k.t1 = cpu68k.t0 = 0;
    cpu68k.int_mask = 0x0700;
    cpu68k.int_level = 0;
    cpu68k.virq_lines = 0;
    cpu68k.vbr = 0;
    // The live A7 is parked in the current mode's bank before S is set and M cleared, so that
    // mode's stack pointer survives the switch.
    cpu68k.sp_bank[sp_index()] = cpu68k.a[7];
    cpu68k.s = 4;
    cpu68k.m = 0;
    cpu68k.a[7] = cpu68k.sp_bank[4];
    cpu68k.a[7] = rd32(0);
    cpu68k.pc = rd32(4);
    cpu68k.run_mode = 0;
    // Cost of the reset itself, charged by the next cpu68k_run; row 0 gives 40 for vector 0. The
    // null check covers a record whose model was never set.
    cpu68k.reset_cycles = cpu68k.exception_cycle_row ? cpu68k.exception_cycle_row[0] : 0;
}

// Interrupt acceptance shared by the execute loop and status-register loads.
void cpu68k_check_interrupts();

int cpu68k_run(int cycles) {
    // A pending reset cost is paid before any instruction: with 40 pending, run(30) returns 40 and
    // executes nothing, while run(100) continues with a 60-cycle slice.
    if (cpu68k.reset_cycles) {
        int rc = cpu68k.reset_cycles;
        cpu68k.reset_cycles = 0;
        if (cycles <= rc) return rc;
        cycles -= rc;
    }
    cpu68k_cycles_left = cpu68k_cycles_start = cycles;
    cpu68k_check_interrupts();
    // Still stopped after the interrupt check, which clears only bit 0: the whole slice counts as
    // used.
    if (cpu68k.stopped) {
        cpu68k_cycles_left = 0;
        return cpu68k_cycles_start;
    }
    // A bus error resumes here with the instruction abandoned.
    setjmp(cpu68k_bus_error_jmp);
    cpu68k_run_active = 1;
    do {
        cpu68k.ppc = cpu68k.pc;
        // D and A are copied before each instruction so cpu68k_bus_error can undo the register
        // writes of an instruction it abandons.
        std::memcpy(cpu68k.da_backup, cpu68k.d, sizeof cpu68k.d);
        std::memcpy(cpu68k.da_backup + 8, cpu68k.a, sizeof cpu68k.a);
        // PC passes the opcode word before the handler runs, so handlers read extension words from
        // pc and exceptions have ppc as the instruction start.
        cpu68k.pc += 2;
        cpu68k.ir = cpu_read16(cpu68k.ppc & cpu68k.address_mask);
        cpu68k_op_table[cpu68k.ir]();
        // Charged after the handler, so an exception raised inside it, which adds this same cost
        // back and subtracts its own, nets only its own cost.
        cpu68k_cycles_left -= cpu68k.cycle_row[cpu68k.ir];
    } while (cpu68k_cycles_left > 0);
    cpu68k_run_active = 0;
    cpu68k.ppc = cpu68k.pc;
    return cpu68k_cycles_start - cpu68k_cycles_left;
}

int cpu68k_cycles_used() { return cpu68k_cycles_start - cpu68k_cycles_left; }
int cpu68k_get_cycles_left() { return cpu68k_cycles_left; }

// Both counters move together, so cycles used stays the same while the remaining budget changes;
// the loop sees the change at its next test.
void cpu68k_adjust_slice(int delta) {
    cpu68k_cycles_start += delta;
    cpu68k_cycles_left += delta;
}

// The loop ends after the current instruction and the used count drops what was left: start 100
// with 30 left becomes start 70, left 0, used 70.
void cpu68k_stop_slice() {
    cpu68k_cycles_start -= cpu68k_cycles_left;
    cpu68k_cycles_left = 0;
}

// Levels above 7 do not exist; taking one would index past the vector and
// cycle tables, so such a request is ignored.
void cpu68k_set_irq_level(unsigned level) {
    if (level <= 7) set_level(level);
}

void cpu68k_set_virtual_irq(unsigned line, int state) {
    if (line > 7) return;
    if (state) cpu68k.virq_lines |= 1u << line;
    else cpu68k.virq_lines &= ~(1u << line);
    if (cpu68k.virq_lines & 0x80) {
        set_level(7);
        return;
    }
    unsigned level = 0;
    for (unsigned l = 6; l >= 1; l--)
        if (cpu68k.virq_lines & (1u << l)) { level = l; break; }
    cpu68k.int_level = level << 8;
}

int cpu68k_get_virtual_irq(unsigned line) { return line > 31 ? 0 : (cpu68k.virq_lines >> line) & 1; }

unsigned cpu68k_get_register(const cpu68k_state* context, unsigned reg) {
    // A null context reads the live record; otherwise a saved copy, such as one from
    // cpu68k_save_state.
    const cpu68k_state& c = context ? *context : cpu68k;
    if (reg < 8) return c.d[reg];
    if (reg < 16) return c.a[reg - 8];
    switch (reg) {
    case 16: return c.pc;
    case 17:
        // T1 0x8000, T0 0x4000, S and M shifted to 0x2000 and 0x1000, the mask as stored, X and C
        // from bit 8, N and V from bit 7, Z when not_z is 0; supervisor, mask 0x0700 and c = 0x100
        // give 0x2701.
        return c.t1 | c.t0 | ((c.s | c.m) << 11) | c.int_mask | ((c.x >> 4) & 0x10) | ((c.n >> 4) & 0x08) |
               (c.not_z == 0 ? 4u : 0u) | ((c.v >> 6) & 0x02) | ((c.c >> 8) & 0x01);
    case 18: return c.a[7];
    // 19 is the S-clear stack pointer, 20 the S-set M-clear one, 21 the S-and-M one; the one S and
    // M select is the live A7, the rest sit in sp_bank at 0, 4 and 6.
    case 19: return c.s ? c.sp_bank[0] : c.a[7];
    case 20: return (c.s && !c.m) ? c.a[7] : c.sp_bank[4];
    case 21: return (c.s && c.m) ? c.a[7] : c.sp_bank[6];
    case 22: return c.sfc;
    case 23: return c.dfc;
    case 24: return c.vbr;
    case 25: return c.cacr;
    case 26: return c.caar;
    case 27: return c.prefetch_addr;
    case 28: return c.prefetch_data;
    case 29: return c.ppc;
    case 30: return c.ir;
    case 31: {
        uint32_t t = c.cpu_type;
        // Zero or several bits in cpu_type give 0.
        if (t == 0 || (t & (t - 1)) != 0) return 0;
        unsigned bit = (unsigned)__builtin_ctz(t);
        return bit < 10 ? cpu68k_model_numbers[bit] : 0;
    }
    default: return 0;
    }
}

void cpu68k_set_register(unsigned reg, unsigned value) {
    cpu68k_state& c = cpu68k;
    if (reg < 8) { c.d[reg] = value; return; }
    if (reg < 16) { c.a[reg - 8] = value; return; }
    switch (reg) {
    case 16: c.pc = value; break;
    case 17:
        // Unlike cpu68k_set_sr, this neither moves A7 between stack banks nor checks interrupts.
        value &= c.sr_mask;
        c.t1 = value & 0x8000;
        c.t0 = value & 0x4000;
        c.s = (value >> 11) & 4;
        c.m = (value >> 11) & 2;
        c.int_mask = value & 0x0700;
        load_ccr(value);
        break;
    case 18: c.a[7] = value; break;
    case 19: (c.s ? c.sp_bank[0] : c.a[7]) = value; break;
    case 20: ((c.s && !c.m) ? c.a[7] : c.sp_bank[4]) = value; break;
    case 21: ((c.s && c.m) ? c.a[7] : c.sp_bank[6]) = value; break;
    case 22: c.sfc = value & 7; break;
    case 23: c.dfc = value & 7; break;
    case 24: c.vbr = value; break;
    case 25: c.cacr = value; break;
    case 26: c.caar = value; break;
    case 29: c.ppc = value; break;
    case 30: c.ir = value & 0xFFFF; break;
    // Takes a cpu68k_model number; reading 31 back returns the cpu68k_model_numbers entry instead.
    case 31: cpu68k_set_model(value); break;
    default: break;
    }
}

cpu68k_hook cpu68k_set_int_ack_hook(cpu68k_hook fn) { return set_hook(0, fn); }
cpu68k_hook cpu68k_set_hook2(cpu68k_hook fn) { return set_hook(1, fn); }
cpu68k_hook cpu68k_set_hook3(cpu68k_hook fn) { return set_hook(2, fn); }
cpu68k_hook cpu68k_set_hook4(cpu68k_hook fn) { return set_hook(3, fn); }
cpu68k_hook cpu68k_set_hook5(cpu68k_hook fn) { return set_hook(4, fn); }
cpu68k_hook cpu68k_set_hook6(cpu68k_hook fn) { return set_hook(5, fn); }
cpu68k_hook cpu68k_set_hook7(cpu68k_hook fn) { return set_hook(6, fn); }
cpu68k_hook cpu68k_set_hook8(cpu68k_hook fn) { return set_hook(7, fn); }
cpu68k_hook cpu68k_set_hook9(cpu68k_hook fn) { return set_hook(8, fn); }
cpu68k_hook cpu68k_set_hook10(cpu68k_hook fn) { return set_hook(9, fn); }
cpu68k_hook cpu68k_set_hook11(cpu68k_hook fn) { return set_hook(10, fn); }

// Interrupt acceptance clears only bit 0 of stopped, so this bit holds until a reset or state
// load.
void cpu68k_halt() { cpu68k.stopped |= 2; }

size_t cpu68k_state_size() { return sizeof(cpu68k_state); }

// A null buffer only reports the size; the copy includes hooks, model fields and table pointers.
size_t cpu68k_save_state(void* buffer) {
    if (buffer) std::memcpy(buffer, &cpu68k, sizeof cpu68k);
    return sizeof cpu68k;
}

void cpu68k_load_state(const void* buffer) {
    if (buffer) std::memcpy(&cpu68k, buffer, sizeof cpu68k);
}

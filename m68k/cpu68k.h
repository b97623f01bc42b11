// The 68000-family interpreter: one global CPU record, the opcode tables and
// the control interface. The only outside needs are the memory functions
// cpu_read*/cpu_write* (and dasm_read* for the disassembler), which the board
// or a test supplies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <csetjmp>

#include "ext/sf_x80.h"


// Memory interface supplied by the board (or a test). Addresses arrive already
// ANDed with the CPU's address mask.
uint32_t cpu_read8(uint32_t address);
uint32_t cpu_read16(uint32_t address);
uint32_t cpu_read32(uint32_t address);
void cpu_write8(uint32_t address, uint32_t value);
void cpu_write16(uint32_t address, uint32_t value);
void cpu_write32(uint32_t address, uint32_t value);

// Extension words are read straight from this memory (big-endian bytes for
// addresses 0 .. size - 1) instead of through cpu_read16/cpu_read32; the
// supplier of the memory interface sets it only where those functions return
// exactly these bytes, for reads that lie wholly inside it. Empty unless set.
struct cpu68k_fetch_window {
    const uint8_t* base;
    uint32_t end16;  // a word read at a (already masked) is direct when a < end16
    uint32_t end32;  // a long read when a < end32
};
extern cpu68k_fetch_window cpu68k_fetch;
// size: the memory's length; end32 is kept to size - 4 so that the direct long
// reads are exactly those that cpu_read32 serves from the same bytes.
void cpu68k_set_fetch_window(const uint8_t* base, uint32_t size);

// Data reads and writes go straight to this memory (big-endian bytes for
// addresses start .. start + size - 1) instead of through cpu_read*/cpu_write*,
// under the same rule: only where those functions would read or write exactly
// these bytes, for accesses that lie wholly inside it (a long up to size - 4
// bytes in). Empty unless set.
struct cpu68k_data_window {
    uint8_t* base;
    uint32_t start;
    uint32_t end;    // byte and word accesses at offset < end
    uint32_t end32;  // long accesses at offset < end32
};
extern cpu68k_data_window cpu68k_data;
void cpu68k_set_data_window(uint8_t* base, uint32_t start, uint32_t size);

typedef void (*op68k_handler)();
typedef uint32_t (*cpu68k_hook)(uint32_t);

struct cpu68k_state {
    uint32_t cpu_type;
    // --- serialised run 1: d .. ir (order and widths fixed) ---
    uint32_t d[8];
    uint32_t a[8];
    uint32_t da_backup[16];
    uint32_t ppc;
    uint32_t pc;
    uint32_t sp_bank[7];
    uint32_t vbr;
    uint32_t sfc, dfc;
    uint32_t cacr, caar;
    uint32_t ir;
    // --- end of run 1 ---
    sf_x80 fp[8];
    uint32_t fpiar, fpsr, fpcr;
    // --- serialised run 2: t1 .. prefetch_data (order and widths fixed) ---
    uint32_t t1;
    uint32_t t0;
    uint32_t s;
    uint32_t m;
    uint32_t x;
    uint32_t n;
    uint32_t not_z;
    uint32_t v;
    uint32_t c;
    uint32_t int_mask;
    uint32_t int_level;
    uint32_t stopped;
    uint32_t prefetch_addr, prefetch_data;
    // --- end of run 2 ---
    uint32_t address_mask;
    uint32_t sr_mask;
    uint32_t instr_mode;
    uint32_t run_mode;
    uint32_t has_pmmu;
    uint32_t pmmu_enabled;
    uint32_t fpu_just_reset;
    int32_t reset_cycles;
    int32_t cyc_bcc_b_not_taken;
    int32_t cyc_bcc_w_not_taken;
    int32_t cyc_dbcc_false_noexp;
    int32_t cyc_dbcc_false_exp;
    int32_t cyc_scc_true_reg;
    int32_t movem_w_shift;
    int32_t movem_l_shift;
    int32_t shift_cycle_shift;
    int32_t cyc_reset_instr;
    uint32_t virq_lines;
    uint32_t nmi_pending;
    uint32_t crp[2], srp[2];
    uint32_t mmu_tc;
    uint16_t mmu_sr;
    uint32_t mmu_tt[2];  // 68030 transparent translation TT0, TT1 (extension support only)
    const uint8_t* cycle_row;
    const uint8_t* exception_cycle_row;
    cpu68k_hook hooks[11];
};

// Byte offsets and lengths of the two runs the machine-state stream copies.
constexpr size_t CPU68K_RUN1_OFFSET = offsetof(cpu68k_state, d);
constexpr size_t CPU68K_RUN1_SIZE = offsetof(cpu68k_state, ir) + sizeof(uint32_t) - CPU68K_RUN1_OFFSET;
constexpr size_t CPU68K_RUN2_OFFSET = offsetof(cpu68k_state, t1);
constexpr size_t CPU68K_RUN2_SIZE = offsetof(cpu68k_state, prefetch_data) + sizeof(uint32_t) - CPU68K_RUN2_OFFSET;

extern cpu68k_state cpu68k;
extern int32_t cpu68k_cycles_left;
extern int32_t cpu68k_cycles_start;
extern jmp_buf cpu68k_bus_error_jmp;
extern int cpu68k_tables_built;
// Model number read back through register 31, by the bit position of cpu_type.
extern const uint32_t cpu68k_model_numbers[10];

// Opcode list and tables.
struct cpu68k_opcode {
    op68k_handler handler;
    uint32_t mask;
    uint32_t match;
    uint8_t cycles[5];
};
extern const cpu68k_opcode cpu68k_op_list[];
// Entries before the all-zero terminator, and each entry's handler name.
extern const unsigned cpu68k_op_list_count;
extern const char* const cpu68k_op_names[];
extern op68k_handler cpu68k_op_table[65536];
extern uint8_t cpu68k_op_cycles[5][65536];
extern const uint8_t cpu68k_exception_cycles[5][256];
void cpu68k_build_op_table();
void op68k_illegal();

// Control interface.
enum cpu68k_model {
    CPU68K_68000 = 1, CPU68K_68010, CPU68K_68EC020, CPU68K_68020, CPU68K_68EC030,
    CPU68K_68030, CPU68K_68EC040, CPU68K_68LC040, CPU68K_68040, CPU68K_SCC68070
};
void cpu68k_init();
void cpu68k_set_model(unsigned model);
void cpu68k_reset();
int cpu68k_run(int cycles);
int cpu68k_cycles_used();
int cpu68k_get_cycles_left();
void cpu68k_adjust_slice(int delta);
void cpu68k_stop_slice();
void cpu68k_set_irq_level(unsigned level);
void cpu68k_set_virtual_irq(unsigned line, int state);
int cpu68k_get_virtual_irq(unsigned line);
unsigned cpu68k_get_register(const cpu68k_state* context, unsigned reg);
void cpu68k_set_register(unsigned reg, unsigned value);
cpu68k_hook cpu68k_set_int_ack_hook(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook2(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook3(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook4(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook5(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook6(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook7(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook8(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook9(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook10(cpu68k_hook fn);
cpu68k_hook cpu68k_set_hook11(cpu68k_hook fn);
uint32_t cpu68k_default_int_ack(uint32_t level);
void cpu68k_halt();
size_t cpu68k_state_size();
size_t cpu68k_save_state(void* buffer);
void cpu68k_load_state(const void* buffer);

// Status register.
uint32_t cpu68k_get_sr();
void cpu68k_set_sr(unsigned value);
// Loads X N Z V C from the low five bits; nothing else changes.
void cpu68k_set_ccr(unsigned value);

// Exceptions.
void cpu68k_exception_illegal();
void cpu68k_exception_line_f();
void cpu68k_exception_privilege();
void cpu68k_exception_trap(unsigned vector);
void cpu68k_bus_error();
uint32_t cpu68k_init_exception();
void cpu68k_push_bus_error_frame(unsigned return_address, unsigned sr);
void cpu68k_jump_bus_error_vector();
// Nonzero while cpu68k_run's instruction loop can be resumed by a bus error.
extern volatile int cpu68k_run_active;


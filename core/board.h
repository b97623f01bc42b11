// The Halvane 68000 board: its memories, the address map, the cycle clock and
// the scheduler state, plus the video and sound entry points that the bus and
// the scheduler call. Everything is plain global state on one thread.
#pragma once
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Memories reached by the address map.

constexpr size_t CORE_PROGRAM_ROM_SIZE = 0x100000;  // 68000 byte order
constexpr size_t CORE_WORK_RAM_SIZE = 0x10000;      // 68000 byte order

extern uint8_t core_program_rom[CORE_PROGRAM_ROM_SIZE];
extern uint8_t core_work_ram[CORE_WORK_RAM_SIZE];
// Host-order 16-bit words, indexed by (address offset / 2).
extern uint16_t video_sprite_ram[32768];
extern uint16_t video_tilemap_ram[2][16384];
extern uint16_t video_palette[2048];
extern uint16_t core_extra_ram[512];
extern uint16_t video_regs[64];
extern uint16_t video_tilemap_regs[2][3];
// Cabinet inputs as the adapter sets them: bit = 1 while pressed.
extern uint16_t core_input_words[2];

// ---------------------------------------------------------------------------
// Timing.

constexpr int64_t CORE_CPU_CLOCK_HZ = 16000000;
constexpr int64_t CORE_CYCLES_PER_FRAME = 278016;
constexpr int64_t CORE_VBLANK_START = 276416;
constexpr int64_t CORE_VBLANK_END = 308416;  // counted in the frame that raised it
constexpr int64_t CORE_SOUND_SYNC_CYCLES = 2048;
constexpr int32_t INTERP_SLICE = 1000000;
// Cycles of one interpreted instruction beyond its base cycles, from what its
// handler left of INTERP_SLICE: idle-loop skips and STOP move the remainder
// far more than any instruction's own cost, and add nothing. One compare:
// used lies in -1,000 ... 100,000 exactly when left lies in 900,000 ...
// 1,001,000. A stopped CPU adds nothing either; callers test that.
inline int32_t interp_extra_cycles(int32_t left) {
    const int32_t used = int32_t(uint32_t(INTERP_SLICE) - uint32_t(left));
    return uint32_t(used) + 1000u <= 101000u ? used : 0;
}
// Code that never ends a block (exception loops, endless straight-line code)
// would otherwise keep a frame from ever ending: past this many cycles beyond
// the deadline the scheduler runs anyway. Normal code never gets near it.
constexpr int64_t CORE_RUNAWAY_CYCLES = 3 * CORE_CYCLES_PER_FRAME;

// Result flag of page functions and interp_step: the instruction ended a block.
constexpr uint32_t BLOCK_END_FLAG = 0x80000000u;

extern int64_t core_cycles;    // CPU cycles since the start of the frame
extern int64_t core_deadline;  // scheduler runs at the next block end at/after this; 0 forces it
extern int64_t core_next_sound_sync;
extern int32_t core_vblank_raised;
extern int32_t core_vblank_pending;
extern int32_t core_in_vblank;
extern int64_t core_vblank_end;  // -1 when none is due
extern int32_t core_frame_done;
extern int32_t core_irq_level;
extern int64_t core_frame_count;
extern int32_t core_block_start;

extern uint8_t ends_block_table[65536];
extern uint8_t sr_change_table[65536];

// ---------------------------------------------------------------------------
// Bus: every 24-bit address; values in the low bits.

uint32_t bus_read8(uint32_t address);
uint32_t bus_read16(uint32_t address);
uint32_t bus_read32(uint32_t address);
void bus_write8(uint32_t address, uint32_t value);
void bus_write16(uint32_t address, uint32_t value);
void bus_write32(uint32_t address, uint32_t value);
// Called by each of the six bus functions above once per access, after a read
// and before a write, with core_cycles as at the access; null when unused.
using BusTraceFn = void (*)(uint32_t address, int width /*8,16,32*/, uint32_t value, bool write);
extern BusTraceFn bus_trace_hook;
// The one write decoder; lane_mask 0xFFFF (word), 0xFF00 (even byte), 0x00FF (odd byte).
void bus_write16_masked(uint32_t address, uint32_t value, uint32_t lane_mask);

// The interpreter's memory interface (cpu_read*/cpu_write*) is declared in
// cpu68k.h; the disassembler reads through these, which behave like cpu_read*.
uint32_t dasm_read8(uint32_t address);
uint32_t dasm_read16(uint32_t address);
uint32_t dasm_read32(uint32_t address);

// ---------------------------------------------------------------------------
// Run loops, scheduler and interrupts.

uint32_t interp_step(uint32_t pc, int entry);
// Called by interp_step with the pc of each instruction it runs, before it
// runs; null when unused (the lockstep check counts what pages left to it).
extern void (*interp_step_hook)(uint32_t pc);
void interp_step_op(uint32_t pc, uint32_t opcode);
void run_recompiled();
void run_interpreter();
void sched_run_events();
void irq_set_level(int level);
void irq_sound_changed();
void irq_service();
void cpu_init_tables();
void cpu_reset();
uint8_t op_ends_block(uint32_t opcode);
bool page_is_compiled(uint32_t address);

// ---------------------------------------------------------------------------
// Serial EEPROM (93C46 type, 64 x 16 bits).

enum EepromState : int32_t {
    EEPROM_IDLE = 0,
    EEPROM_SELECTED = 1,
    EEPROM_COMMAND = 2,
    EEPROM_READ = 3,
    EEPROM_WRITE_DATA = 4,
    EEPROM_DONE = 5,
};

extern uint16_t eeprom_words[64];
extern uint16_t eeprom_factory[64];
extern int32_t eeprom_state;
extern int32_t eeprom_cs;
extern int32_t eeprom_clk;
extern int32_t eeprom_di;
extern int32_t eeprom_bit_count;
extern int32_t eeprom_shift;
extern int32_t eeprom_write_protect;
extern int32_t eeprom_write_mode;  // 1 WRITE, 2 WRAL
extern int32_t eeprom_address;
extern uint32_t eeprom_dout;  // shift register; saved as 4 bytes like the other fields

void eeprom_set_lines(int di, int cs, int clk);
// Port word at 0xC00000: DI bit 11, CLK bit 10, CS bit 9.
void eeprom_port_write(uint32_t value);
int eeprom_read_do();
void eeprom_reset_lines();

// ---------------------------------------------------------------------------
// Video and sound entry points used by the bus and the scheduler.

uint8_t ymz_read(int port);
void ymz_write(int port, uint8_t value);
void ymz_update(int64_t cycle);
int ymz_irq_line();
void ymz_rebase_time();
void ymz_reset();

constexpr int VIDEO_WIDTH = 320;
constexpr int VIDEO_HEIGHT = 240;
extern uint32_t video_framebuffer[VIDEO_WIDTH * VIDEO_HEIGHT];
void sprites_draw();
void video_render(uint32_t* out);

// ---------------------------------------------------------------------------
// Debug aids.

// Status register composed from the CPU record's unpacked flags.
uint32_t cpu_compose_sr();
uint32_t cpu_state_hash(uint32_t h);
extern uint8_t* entrylog_map;  // null until entrylog_load

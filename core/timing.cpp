// Frame timing: the cycle clock, the event scheduler, the interrupt line and
// its acceptance, the board reset and the two run loops.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "page_table.h"

uint8_t ends_block_table[65536];
uint8_t sr_change_table[65536];
void (*interp_step_hook)(uint32_t pc);

namespace {

// The opcode fetch for a pc known to hold 24 bits; code runs mostly from ROM.
inline uint32_t fetch_opcode24(uint32_t pc) {
    if (pc <= 0x0FFFFF) [[likely]] {
        uint16_t w;
        std::memcpy(&w, core_program_rom + (pc & 0xFFFFFE), 2);
        return __builtin_bswap16(w);
    }
    if ((pc & 0xFF0000) == 0x100000) {
        uint16_t w;
        std::memcpy(&w, core_work_ram + (pc & 0xFFFE), 2);
        return __builtin_bswap16(w);
    }
    return bus_read16(pc);
}

// The fetch for any pc: only its 24 address bits count.
inline uint32_t fetch_opcode(uint32_t pc) { return fetch_opcode24(pc & 0xFFFFFF); }

// What the run loops need of an opcode after running it, in one load:
// bits 0-7 its base cycles (row 0), bit 8 it ends a block, bit 9 it changes
// the status register. Built with the two class tables.
uint16_t op_info[65536];
constexpr uint32_t INFO_ENDS = 0x100, INFO_SR = 0x200;

inline void call_handler_preset(uint32_t pc, uint32_t opcode) {
    cpu68k.ppc = pc;
    cpu68k.pc = pc + 2;
    cpu68k.ir = opcode;
    cpu68k_op_table[opcode]();
}

inline void call_handler(uint32_t pc, uint32_t opcode) {
    cpu68k_cycles_left = INTERP_SLICE;
    call_handler_preset(pc, opcode);
}

// One interpreted instruction with the board's cycle accounting, all but the
// status-register rule.
inline void execute_counted(uint32_t pc, uint32_t opcode) {
    call_handler(pc, opcode);
    const int32_t extra = interp_extra_cycles(cpu68k_cycles_left);
    core_cycles += cpu68k_op_cycles[0][opcode] + (cpu68k.stopped == 0 ? extra : 0);
}

inline void execute(uint32_t pc, uint32_t opcode) {
    execute_counted(pc, opcode);
    if (sr_change_table[opcode]) core_deadline = 0;
}

inline bool runaway() { return core_cycles - core_deadline >= CORE_RUNAWAY_CYCLES; }

inline uint32_t compose_sr() {
    const cpu68k_state& c = cpu68k;
    return c.t1 | c.t0 | ((c.s | c.m) << 11) | c.int_mask | ((c.x >> 4) & 0x10) | ((c.n >> 4) & 8) |
           (c.not_z == 0 ? 4 : 0) | ((c.v >> 6) & 2) | ((c.c >> 8) & 1);
}

// Most instructions leave the remainder exactly as it was preset: no extra
// cycles, and the CPU still runs (inside a handler only STOP stops it, and
// STOP always rewrites the remainder). The loops below take the full
// accounting only when the remainder moved or the opcode ends a block; they
// preset the remainder again only when it moved.
inline bool plain_result(uint32_t info) { return cpu68k_cycles_left == INTERP_SLICE && info <= 0xFF; }

// Code of a page without a function, run in place of one interp_step(pc, 1)
// per instruction: the same fetch, entry marking and accounting, but the run
// loop is only left where it would do more than dispatch the next
// instruction: a block end that reached the deadline, a stopped CPU, a
// possible runaway, or a pc outside this page (another page may have a
// function). r holds 24 bits. The deadline is never negative, so no runaway
// lies below CORE_RUNAWAY_CYCLES: past it the run loop makes the exact test.
// mem: the page's bytes when it lies in program ROM or work RAM (where the
// opcode fetch reads the word at pc & ~1 of the page), else null (the bus).
// Kept out of line: inlined into the run loop it runs short of registers.
template <bool kLog, bool kMem>
__attribute__((noinline)) uint32_t run_untranslated(uint32_t r, const uint8_t* mem) {
    const uint32_t page_base = r & ~0x1FFFu;
    // The clock lives in a register here; memory holds it whenever a handler
    // (and through it the bus) runs.
    int64_t cycles = core_cycles;
    cpu68k_cycles_left = INTERP_SLICE;
    for (;;) {
        uint32_t opcode;
        if (kMem) {
            uint16_t w;
            std::memcpy(&w, mem + (r & 0x1FFE), 2);
            opcode = __builtin_bswap16(w);
        } else {
            opcode = fetch_opcode24(r);
        }
        if (kLog) entrylog_map[(r >> 1) & 0x7FFFFF] = 1;
        call_handler_preset(r, opcode);
        const uint32_t info = op_info[opcode];
        if (plain_result(info)) [[likely]] {
            cycles += info;
            core_cycles = cycles;
            // A pc inside this page has no bits above the address bus.
            const uint32_t pc = cpu68k.pc;
            if (cycles >= CORE_RUNAWAY_CYCLES || pc - page_base > 0x1FFF) [[unlikely]]
                return pc & 0xFFFFFF;
            r = pc;
            continue;
        }
        const int32_t extra = interp_extra_cycles(cpu68k_cycles_left);
        cpu68k_cycles_left = INTERP_SLICE;
        const uint32_t stopped = cpu68k.stopped;
        cycles += int64_t(info & 0xFF) + (stopped ? 0 : extra);
        core_cycles = cycles;
        r = cpu68k.pc & 0xFFFFFF;
        const uint32_t flag = (info & INFO_ENDS) << 23;
        if (info & INFO_SR) core_deadline = 0;
        if (stopped || (flag && cycles >= core_deadline) || cycles >= CORE_RUNAWAY_CYCLES ||
            (r & ~0x1FFFu) != page_base)
            return r | flag;
    }
}

// run_interpreter's instructions up to the next point where it must look at
// the scheduler or the stopped state: a block end that reached the deadline,
// a possible runaway, or a stopped CPU.
template <bool kLog>
__attribute__((noinline)) void interpret_until_event() {
    uint32_t start = uint32_t(core_block_start);
    int64_t cycles = core_cycles;
    cpu68k_cycles_left = INTERP_SLICE;
    for (;;) {
        const uint32_t a = cpu68k.pc & 0xFFFFFF;
        if (kLog && start) entrylog_map[a >> 1] = 1;
        const uint32_t opcode = fetch_opcode24(a);
        call_handler_preset(a, opcode);
        const uint32_t info = op_info[opcode];
        if (plain_result(info)) [[likely]] {
            start = 0;
            cycles += info;
            core_cycles = cycles;
            if (cycles >= CORE_RUNAWAY_CYCLES) break;
            continue;
        }
        const int32_t extra = interp_extra_cycles(cpu68k_cycles_left);
        cpu68k_cycles_left = INTERP_SLICE;
        const uint32_t stopped = cpu68k.stopped;
        cycles += int64_t(info & 0xFF) + (stopped ? 0 : extra);
        core_cycles = cycles;
        start = (info >> 8) & 1;
        if (info & INFO_SR) core_deadline = 0;
        if (stopped || (start && cycles >= core_deadline) || cycles >= CORE_RUNAWAY_CYCLES) break;
    }
    core_block_start = int32_t(start);
}

}  // namespace

uint32_t cpu_compose_sr() { return compose_sr(); }

uint32_t interp_step(uint32_t pc, int entry) {
    if (interp_step_hook) [[unlikely]]
        interp_step_hook(pc & 0xFFFFFF);
    const uint32_t opcode = fetch_opcode(pc);
    if (entry == 1 && entrylog_map) entrylog_map[(pc >> 1) & 0x7FFFFF] = 1;
    execute(pc, opcode);
    // The handler may leave bits above the address bus in pc; the result
    // carries only the 24-bit address and the flag.
    return (cpu68k.pc & 0xFFFFFF) | (ends_block_table[opcode] ? BLOCK_END_FLAG : 0);
}

void interp_step_op(uint32_t pc, uint32_t opcode) { execute(pc, opcode & 0xFFFF); }

void run_recompiled() {
    uint32_t r = cpu68k.pc & 0xFFFFFF;
    for (;;) {
        if (((r & BLOCK_END_FLAG) && core_cycles >= core_deadline) || runaway()) {
            cpu68k.pc = r & 0xFFFFFF;
            sched_run_events();
            r = cpu68k.pc;
        }
        if (core_frame_done) {
            cpu68k.pc = r & 0xFFFFFF;
            return;
        }
        r &= 0xFFFFFF;
        if (cpu68k.stopped) {
            cpu68k.pc = r;
            if (core_deadline > core_cycles) core_cycles = core_deadline;
            sched_run_events();
            r = cpu68k.pc & 0xFFFFFF;
            continue;
        }
        const PageFn f = page_table[r >> 13];
        if (f) {
            r = f(r);
            continue;
        }
        const uint32_t page_base = r & ~0x1FFFu;
        const uint8_t* mem = nullptr;
        if (r <= 0x0FFFFF)
            mem = core_program_rom + page_base;
        else if ((r & 0xFF0000) == 0x100000)
            mem = core_work_ram + (page_base & 0xFFFF);
        if (mem)
            r = entrylog_map ? run_untranslated<true, true>(r, mem) : run_untranslated<false, true>(r, mem);
        else
            r = entrylog_map ? run_untranslated<true, false>(r, nullptr) : run_untranslated<false, false>(r, nullptr);
    }
}

void run_interpreter() {
    while (!core_frame_done) {
        if (cpu68k.stopped) {
            core_cycles = std::max(core_cycles, core_deadline);
            sched_run_events();
            continue;
        }
        if (entrylog_map)
            interpret_until_event<true>();
        else
            interpret_until_event<false>();
        if ((core_block_start && core_cycles >= core_deadline) || runaway()) sched_run_events();
    }
}

void sched_run_events() {
    int64_t t = core_cycles;
    if (t >= core_next_sound_sync) {
        ymz_update(t);
        t = core_cycles;
        const int64_t old = core_next_sound_sync;
        core_next_sound_sync =
            old + CORE_SOUND_SYNC_CYCLES +
            ((std::max(old + CORE_SOUND_SYNC_CYCLES, t + 1) - old - 1) & ~(CORE_SOUND_SYNC_CYCLES - 1));
    }
    if (!core_vblank_raised && t >= CORE_VBLANK_START) {
        core_vblank_raised = 1;
        core_vblank_pending = 1;
        core_in_vblank = 1;
        core_vblank_end = CORE_VBLANK_END;
        sprites_draw();
        t = core_cycles;
    }
    if (core_vblank_end >= 0 && t >= core_vblank_end) {
        core_vblank_end = -1;
        core_in_vblank = 0;
    }
    if (t >= CORE_CYCLES_PER_FRAME) core_frame_done = 1;
    irq_set_level(core_vblank_pending ? 1 : (ymz_irq_line() != 0));
    int64_t x = core_next_sound_sync;
    if (!core_vblank_raised) x = std::min(x, CORE_VBLANK_START);
    if (core_vblank_end >= 0 && core_vblank_end < x) x = core_vblank_end;
    core_deadline = std::min(x, CORE_CYCLES_PER_FRAME);
    irq_service();
}

void irq_service() {
    const int level = core_irq_level;
    if (level == 0 || uint32_t(level) <= (cpu68k.int_mask >> 8)) return;
    cpu68k_cycles_left = INTERP_SLICE;
    cpu68k.stopped &= ~1u;
    if (cpu68k.stopped) {
        core_block_start = 1;
        return;
    }
    cpu68k_state& c = cpu68k;
    const uint32_t sr = compose_sr();
    c.t1 = c.t0 = 0;
    c.sp_bank[c.s | ((c.s >> 1) & c.m)] = c.a[7];
    c.s = 4;
    c.a[7] = c.sp_bank[4 | (c.m & 2)];
    c.int_mask = uint32_t(level) << 8;
    uint32_t vector_pc = cpu_read32((c.vbr + 0x60 + 4 * uint32_t(level)) & c.address_mask);
    if (vector_pc == 0) vector_pc = cpu_read32((c.vbr + 0x3C) & c.address_mask);
    if (c.cpu_type != CPU68K_68000) {
        c.a[7] -= 2;
        cpu_write16(c.a[7] & c.address_mask, 0x60 + 4 * uint32_t(level));
    }
    c.a[7] -= 4;
    cpu_write32(c.a[7] & c.address_mask, c.pc);
    c.a[7] -= 2;
    cpu_write16(c.a[7] & c.address_mask, sr);
    c.pc = vector_pc;
    cpu68k_cycles_left -= cpu68k_exception_cycles[0][24 + level];
    c.int_level = 0;
    core_cycles += INTERP_SLICE - cpu68k_cycles_left;
    core_block_start = 1;
}

void cpu_init_tables() {
    cpu68k_init();
    cpu68k_set_model(CPU68K_68000);
    // cpu_read16/cpu_read32 serve program ROM from these bytes: the
    // interpreter may take its extension words from them directly.
    cpu68k_set_fetch_window(core_program_rom, CORE_PROGRAM_ROM_SIZE);
    // ... and its data accesses to work RAM go straight to its bytes.
    cpu68k_set_data_window(core_work_ram, 0x100000, CORE_WORK_RAM_SIZE);
    for (uint32_t op = 0; op < 65536; op++) {
        bool ends = (op >= 0x6000 && op <= 0x6FFF) || (op & 0xF0F8) == 0x50C8 || (op >= 0x4E80 && op <= 0x4EFF) ||
                    (op >= 0x4E40 && op <= 0x4E4F) || op == 0x4E70 || op == 0x4E75 || op == 0x4E76;
        const bool sr = op == 0x007C || op == 0x027C || op == 0x0A7C || (op >= 0x46C0 && op <= 0x46FF) ||
                        op == 0x4E72 || op == 0x4E73 || op == 0x4E77;
        ends = ends || sr;
        ends_block_table[op] = ends ? 1 : 0;
        sr_change_table[op] = sr ? 1 : 0;
        op_info[op] = uint16_t(cpu68k_op_cycles[0][op] | (ends ? INFO_ENDS : 0) | (sr ? INFO_SR : 0));
    }
}

void cpu_reset() {
    core_irq_level = 0;
    cpu68k_reset();
}

uint8_t op_ends_block(uint32_t opcode) { return ends_block_table[opcode & 0xFFFF]; }

bool page_is_compiled(uint32_t address) { return page_table[(address >> 13) & 0x7FF] != nullptr; }

void core_reset() {
    std::memset(core_work_ram, 0, sizeof core_work_ram);
    std::memset(video_sprite_ram, 0, sizeof video_sprite_ram);
    std::memset(video_tilemap_ram, 0, sizeof video_tilemap_ram);
    std::memset(video_regs, 0, sizeof video_regs);
    std::memset(video_tilemap_regs, 0, sizeof video_tilemap_regs);
    std::memset(video_palette, 0, sizeof video_palette);
    std::memset(core_extra_ram, 0, sizeof core_extra_ram);
    core_in_vblank = 0;
    core_vblank_pending = 0;
    core_vblank_end = -1;
    core_cycles = 0;
    core_frame_count = 0;
    eeprom_reset_lines();
    ymz_reset();
    cpu_reset();
}

void core_run_frame(int mode) {
    core_frame_done = 0;
    core_vblank_raised = 0;
    core_next_sound_sync = (core_cycles / CORE_SOUND_SYNC_CYCLES) * CORE_SOUND_SYNC_CYCLES + CORE_SOUND_SYNC_CYCLES;
    core_deadline = std::min(core_next_sound_sync, CORE_VBLANK_START);
    if (core_vblank_end >= 0 && core_vblank_end < core_deadline) core_deadline = core_vblank_end;
    if (mode)
        run_interpreter();
    else
        run_recompiled();
    ymz_update(CORE_CYCLES_PER_FRAME);
    ymz_rebase_time();
    core_cycles -= CORE_CYCLES_PER_FRAME;
    if (core_vblank_end >= 0) core_vblank_end -= CORE_CYCLES_PER_FRAME;
    if (!std::getenv("NO_RENDER")) video_render(video_framebuffer);
    core_frame_count += 1;
}

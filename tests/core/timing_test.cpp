// Frame timing, the scheduler, interrupts and the two run loops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpu_program.h"
#include "page_table.h"

using namespace test68k;

namespace {

// Fixture for the run-loop tests: each test starts with NO_RENDER set and a fresh board from
// fresh_board, so no state carries over from the test before.
class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("NO_RENDER", "1", 1);
        fresh_board();
    }
};

TEST_F(TimingTest, OneFrameFromReset) {
    REQUIRE_OPCODES(0x60FE);
    code(START, {0x60FE});  // BRA.S * with the mask at 7
    core_reset();
    EXPECT_EQ(cpu68k.pc, START);
    EXPECT_EQ(cpu68k.a[7], STACK_TOP);
    EXPECT_EQ(core_irq_level, 0);
    // Mode 0 is the loop that dispatches through the page table; mode 1 is the plain interpreter
    // loop, which calls no page function.
    core_run_frame(0);

    const int64_t c = base_cycles(0x60FE);
    // Each block is one BRA.S costing c cycles, so the frame stops at the first multiple of c at
    // or past the frame length, and the clock is then counted from the frame end. For example,
    // with a 100-cycle frame and c = 12, the end comes at 9 × 12 = 108, leaving 8.
    const int64_t overshoot = (CORE_CYCLES_PER_FRAME + c - 1) / c * c - CORE_CYCLES_PER_FRAME;
    EXPECT_EQ(core_cycles, overshoot) << "the block that reached the frame end ran past it";
    EXPECT_EQ(core_frame_count, 1);
    // After the frame the vertical blank is pending and the interrupt level is 1. The mask is
    // still 7 from reset, so the interrupt stays unserviced.
    EXPECT_EQ(core_vblank_pending, 1);
    EXPECT_EQ(core_in_vblank, 1);
    EXPECT_EQ(core_irq_level, 1);
    // The window end is kept relative to the new frame's start, so the vertical blank reaches past
    // the frame boundary.
    EXPECT_EQ(core_vblank_end, CORE_VBLANK_END - CORE_CYCLES_PER_FRAME);
    EXPECT_EQ(cpu68k.pc, START) << "masked interrupt not taken";

    // The overshoot of one frame is less than one branch, so the second frame also ends within c
    // cycles of its nominal end.
    core_run_frame(1);
    EXPECT_EQ(core_frame_count, 2);
    EXPECT_GE(core_cycles, 0);
    EXPECT_LT(core_cycles, c);
    EXPECT_EQ(core_in_vblank, 1) << "the second frame's vertical blank has begun";
}

// Reset zeroes RAM, video state and scheduler counters, re-arms EEPROM write protection and sets
// the EEPROM state to idle. It leaves the EEPROM contents and program ROM as they were.
TEST_F(TimingTest, ResetClearsTheBoardButKeepsRomAndEeprom) {
    eeprom_words[3] = 0xBEEF;
    core_work_ram[100] = 1;
    video_sprite_ram[5] = 2;
    video_tilemap_ram[1][7] = 3;
    video_palette[9] = 4;
    video_regs[1] = 5;
    video_tilemap_regs[1][2] = 6;
    core_extra_ram[11] = 7;
    core_vblank_pending = 1;
    core_in_vblank = 1;
    core_vblank_end = 99;
    core_cycles = 1234;
    core_frame_count = 8;
    eeprom_write_protect = 0;
    eeprom_state = EEPROM_READ;
    core_irq_level = 1;
    core_reset();
    EXPECT_EQ(core_work_ram[100], 0);
    EXPECT_EQ(video_sprite_ram[5], 0);
    EXPECT_EQ(video_tilemap_ram[1][7], 0);
    EXPECT_EQ(video_palette[9], 0);
    EXPECT_EQ(video_regs[1], 0);
    EXPECT_EQ(video_tilemap_regs[1][2], 0);
    EXPECT_EQ(core_extra_ram[11], 0);
    EXPECT_EQ(core_vblank_pending, 0);
    EXPECT_EQ(core_in_vblank, 0);
    EXPECT_EQ(core_vblank_end, -1);
    EXPECT_EQ(core_cycles, 0);
    EXPECT_EQ(core_frame_count, 0);
    EXPECT_EQ(eeprom_write_protect, 1);
    EXPECT_EQ(eeprom_state, EEPROM_IDLE);
    EXPECT_EQ(core_irq_level, 0);
    EXPECT_EQ(eeprom_words[3], 0xBEEF);
    EXPECT_EQ(test68k::ram32(0), 0u);
    // Address 4 holds the reset PC, which code() set to START before the test; reading START back
    // shows reset kept ROM.
    EXPECT_EQ(cpu_read32(4), START) << "ROM survives";
}

// STOP #$2000 lowers the mask to 0, so the level-1 vertical blank is taken through vector 0x64.
// Its handler stops again with the mask at 7, and the clock skips from deadline to deadline until
// the frame ends.
TEST_F(TimingTest, StopSkipsToTheDeadlineAndWakesOnVblank) {
    REQUIRE_OPCODES(0x4E72, 0x60FE);
    poke32(0x64, 0x500);
    code(START, {0x4E72, 0x2000, 0x60FE});  // STOP #$2000; BRA.S *
    code(0x500, {0x4E72, 0x2700});          // handler: STOP #$2700
    core_reset();
    for (int mode = 0; mode < 2; mode++) {
        SCOPED_TRACE(mode);
        core_reset();
        core_run_frame(mode);
        // Stopped all frame long: the clock jumped from deadline to deadline
        // and lands exactly on the frame end.
        EXPECT_EQ(core_cycles, 0);
        // The handler's STOP is 4 bytes, so the PC rests at 0x500 + 4.
        EXPECT_EQ(cpu68k.pc, 0x504u);
        // Bit 0 of stopped is the STOP state; bit 1 is a halt, as the IrqServiceTest case with
        // stopped = 3 shows.
        EXPECT_EQ(cpu68k.stopped & 1, 1u);
        EXPECT_EQ(cpu68k.int_mask, 0x700u);
        // The exception frame is 6 bytes: the status word below the 32-bit return PC.
        EXPECT_EQ(cpu68k.a[7], STACK_TOP - 6);
        EXPECT_EQ(ram16(STACK_TOP - 6), 0x2000u) << "stacked status register";
        EXPECT_EQ(ram32(STACK_TOP - 4), START + 4) << "resumes after the STOP";
        EXPECT_EQ(core_vblank_pending, 1);
    }
}

// The NOP run is one block longer than a frame, so the vertical blank becomes pending inside it.
// The interrupt is taken only at the next block end, the BRA.S, and the clock carries every cycle
// up to then plus the exception cost.
TEST_F(TimingTest, InterruptWaitsForABlockEndAndCostsItsCycles) {
    constexpr uint32_t MAIN = 0x1000;
    constexpr int NOPS = 70000;  // runs past the frame end without a block end
    REQUIRE_OPCODES(0x46FC, 0x4E71, 0x60FE);
    poke32(4, MAIN);
    poke32(0x64, 0x800);
    code(MAIN, {0x46FC, 0x2000});  // MOVE #$2000,SR
    for (int i = 0; i < NOPS; i++) poke16(MAIN + 4 + 2 * i, 0x4E71);
    const uint32_t bra = MAIN + 4 + 2 * NOPS;
    code(bra, {0x60FE});
    code(0x800, {0x4E72, 0x2700});
    for (int mode = 0; mode < 2; mode++) {
        SCOPED_TRACE(mode);
        core_reset();
        core_run_frame(mode);
        // The sum runs from reset: the MOVE to SR, every NOP, one BRA.S and the vector-25
        // exception, minus one frame since the clock restarts at the frame end.
        const int64_t expected = base_cycles(0x46FC) + int64_t(NOPS) * base_cycles(0x4E71) + base_cycles(0x60FE) +
                                 cpu68k_exception_cycles[0][25] - CORE_CYCLES_PER_FRAME;
        EXPECT_EQ(core_cycles, expected);
        // BRA.S * branches to itself, so the stacked return address is the branch.
        EXPECT_EQ(ram32(STACK_TOP - 4), bra) << "taken after the branch, not inside the NOP run";
        EXPECT_EQ(cpu68k.pc, 0x800u);
        // int_mask holds the level shifted left by 8, so 0x100 is level 1 after the level-1
        // interrupt is accepted.
        EXPECT_EQ(cpu68k.int_mask, 0x100u);
        // s is 4 in supervisor state; it doubles as the sp_bank index of the supervisor stack (see
        // FromUserStateSwitchesStacks).
        EXPECT_EQ(cpu68k.s, 4u);
    }
}

// ---------------------------------------------------------------------------
// Interrupt acceptance on its own.

class IrqServiceTest : public TimingTest {
protected:
    // A known CPU state: supervisor (left by reset), mask 0, a pending level-1 line, and flags
    // chosen so the stacked status word can be checked bit by bit.
    void SetUp() override {
        TimingTest::SetUp();
        core_reset();
        cpu68k.pc = 0x1234;
        cpu68k.int_mask = 0;
        cpu68k.a[7] = 0x10F000;
        // Flag storage as the tests read it: x = 0x100 gives X, v = 0x80 gives V, and not_z = 0
        // gives Z set.
        cpu68k.x = 0x100;
        cpu68k.n = 0;
        cpu68k.not_z = 0;
        cpu68k.v = 0x80;
        cpu68k.c = 0;
        // A clock of 1000 and a cleared core_block_start let the tests measure the exception cost
        // and see the block restart being requested.
        core_cycles = 1000;
        core_block_start = 0;
        core_irq_level = 1;
        // 0x64 is the level-1 autovector (vector 25) and 0x3C is the uninitialised-interrupt
        // vector (vector 15).
        poke32(0x64, 0x600);
        poke32(0x3C, 0x700);
    }
};

TEST_F(IrqServiceTest, TakesTheAutovector) {
    irq_service();
    EXPECT_EQ(cpu68k.pc, 0x600u);
    // 0x10F000 − 6: the status word goes at 0x10EFFA and the PC at 0x10EFFC.
    EXPECT_EQ(cpu68k.a[7], 0x10EFFAu);
    // 0x2000 (S) + 0x10 (X) + 0x04 (Z) + 0x02 (V) = 0x2016; N and C are clear.
    EXPECT_EQ(ram16(0x10EFFA), 0x2016u) << "S, X, Z, V";
    EXPECT_EQ(ram32(0x10EFFC), 0x1234u);
    EXPECT_EQ(cpu68k.int_mask, 0x100u);
    EXPECT_EQ(core_cycles, 1000 + cpu68k_exception_cycles[0][25]);
    // Servicing sets core_block_start to 1, which the tests read as the request that the run loop
    // start a new block at the handler.
    EXPECT_EQ(core_block_start, 1);
    EXPECT_EQ(cpu68k.int_level, 0u);
}

// A zero autovector entry sends the interrupt through vector 15 instead, whose handler is at
// 0x700.
TEST_F(IrqServiceTest, EmptyVectorFallsBackToUninitialised) {
    poke32(0x64, 0);
    irq_service();
    EXPECT_EQ(cpu68k.pc, 0x700u);
}

// From user state, A7 is saved to sp_bank[0] and reloaded from sp_bank[4] before the frame is
// pushed. The stacked status word then has S clear: 0x0016.
TEST_F(IrqServiceTest, FromUserStateSwitchesStacks) {
    cpu68k.s = 0;
    cpu68k.a[7] = 0x108000;      // user stack
    cpu68k.sp_bank[4] = 0x10C000;  // supervisor stack
    irq_service();
    EXPECT_EQ(cpu68k.s, 4u);
    EXPECT_EQ(cpu68k.sp_bank[0], 0x108000u);
    EXPECT_EQ(cpu68k.a[7], 0x10C000u - 6);
    EXPECT_EQ(ram16(0x10C000 - 6), 0x0016u) << "user state in the stacked SR";
}

// Four cases in turn: masked (no PC change, no cycles), no pending level, stopped with a halt, and
// stopped alone.
TEST_F(IrqServiceTest, MaskedOrIdleOrHaltedTakesNothing) {
    cpu68k.int_mask = 0x100;
    irq_service();
    EXPECT_EQ(cpu68k.pc, 0x1234u);
    EXPECT_EQ(core_cycles, 1000);

    cpu68k.int_mask = 0;
    core_irq_level = 0;
    irq_service();
    EXPECT_EQ(cpu68k.pc, 0x1234u);

    core_irq_level = 1;
    cpu68k.stopped = 3;  // stopped and halted
    irq_service();
    // The interrupt clears only the STOP bit; with the halt bit still set it changes no PC, yet it
    // still asks for a block restart.
    EXPECT_EQ(cpu68k.stopped, 2u) << "STOP ends, the halt stays";
    EXPECT_EQ(cpu68k.pc, 0x1234u);
    EXPECT_EQ(core_block_start, 1);

    cpu68k.stopped = 1;
    irq_service();
    EXPECT_EQ(cpu68k.stopped, 0u);
    EXPECT_EQ(cpu68k.pc, 0x600u);
}

// irq_sound_changed zeroes the deadline so the scheduler runs at the next check. It recomputes the
// interrupt level from core_vblank_pending: 1 while pending, 0 once cleared.
TEST_F(TimingTest, SoundChangeForcesTheScheduler) {
    core_deadline = 5000;
    core_vblank_pending = 1;
    irq_sound_changed();
    EXPECT_EQ(core_deadline, 0);
    EXPECT_EQ(core_irq_level, 1);
    core_vblank_pending = 0;
    irq_sound_changed();
    EXPECT_EQ(core_irq_level, 0);
}

// ---------------------------------------------------------------------------
// Tables and interp_step.

TEST_F(TimingTest, OpcodeClassTables) {
    // Every SR-changing opcode must also end a block, checked over all 65536 opcodes along with
    // fixed totals for both tables.
    int ends = 0, sr = 0;
    for (int op = 0; op < 65536; op++) {
        ends += ends_block_table[op];
        sr += sr_change_table[op];
        if (sr_change_table[op]) {
            EXPECT_TRUE(ends_block_table[op]) << std::hex << op;
        }
    }
    EXPECT_EQ(ends, 4441);
    EXPECT_EQ(sr, 70);
    struct Row {
        uint32_t op;
        int ends, sr;
    };
    // Spot rows: DBcc ends a block while Scc (0x51C0) does not. MOVE to SR (0x46FC) both ends a
    // block and changes SR, while MOVE to CCR (0x44FC) does neither.
    const Row rows[] = {{0x6000, 1, 0}, {0x6FFF, 1, 0}, {0x51C8, 1, 0}, {0x5FCF, 1, 0}, {0x51C0, 0, 0},
                        {0x4E80, 1, 0}, {0x4EFF, 1, 0}, {0x4E40, 1, 0}, {0x4E4F, 1, 0}, {0x007C, 1, 1},
                        {0x027C, 1, 1}, {0x0A7C, 1, 1}, {0x46C0, 1, 1}, {0x46FF, 1, 1}, {0x4E70, 1, 0},
                        {0x4E71, 0, 0}, {0x4E72, 1, 1}, {0x4E73, 1, 1}, {0x4E74, 0, 0}, {0x4E75, 1, 0},
                        {0x4E76, 1, 0}, {0x4E77, 1, 1}, {0x40C0, 0, 0}, {0x44FC, 0, 0}, {0x7000, 0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(ends_block_table[r.op], r.ends) << std::hex << r.op;
        EXPECT_EQ(sr_change_table[r.op], r.sr) << std::hex << r.op;
        // op_ends_block ignores bits above the low 16, so the 0x10000 bit does not change the
        // answer.
        EXPECT_EQ(op_ends_block(r.op | 0x10000), r.ends);
    }
    EXPECT_FALSE(page_is_compiled(0x000400));
}

// Each interp_step returns the next PC. BLOCK_END_FLAG is ORed in when the instruction ends a
// block; only an SR write also zeroes core_deadline.
TEST_F(TimingTest, InterpStepFlagsBlockEndsAndMasksThePc) {
    REQUIRE_OPCODES(0x4E71, 0x60FE, 0x46FC, 0x4EF9);
    code(START, {0x4E71, 0x60FE, 0x46FC, 0x2700, 0x4EF9, 0xFF00, 0x0500});
    core_reset();
    core_deadline = 777;
    // A second argument of 1 is how the page functions pass pcs the entry log should count as
    // unknown entries. 0 is used for a pc a page hands on itself.
    EXPECT_EQ(interp_step(START, 1), START + 2);
    EXPECT_EQ(core_cycles, base_cycles(0x4E71));
    EXPECT_EQ(cpu68k.ppc, START);
    EXPECT_EQ(interp_step(START + 2, 0), (START + 2) | BLOCK_END_FLAG);
    EXPECT_EQ(core_deadline, 777);
    // MOVE #$2700,SR is 4 bytes, so the next PC is START + 8 with the flag set.
    EXPECT_EQ(interp_step(START + 4, 0), (START + 8) | BLOCK_END_FLAG);
    EXPECT_EQ(core_deadline, 0) << "a status register write forces the scheduler";
    // JMP $FF000500 keeps only the low 24 bits of the target: 0x500.
    const uint32_t r = interp_step(START + 8, 0);
    EXPECT_EQ(r, 0x500u | BLOCK_END_FLAG) << "only 24 address bits and the flag";

    // The same accounting without a fetch or a result.
    const int64_t before = core_cycles;
    // interp_step_op takes an opcode already fetched and updates cpu68k.pc and the clock instead
    // of returning a PC.
    interp_step_op(START, 0x4E71);
    EXPECT_EQ(core_cycles, before + base_cycles(0x4E71));
    EXPECT_EQ(cpu68k.pc, START + 2);
}

// Extension words come straight from program ROM only where they lie wholly
// inside it; at its end a long runs on into work RAM through the bus.
TEST_F(TimingTest, ExtensionWordsAtTheEndOfProgramRom) {
    // Program ROM ends at 0x100000, where work RAM begins; a long immediate at the last ROM word
    // takes its low half from work RAM byte 0.
    REQUIRE_OPCODES(0x303C, 0x203C);
    struct {
        uint32_t at, op, want;
    } cases[] = {
        {0xFFFFC, 0x303C, 0x1111EEEE},  // MOVE.W #imm,D0: the last ROM word
        {0xFFFFA, 0x203C, 0xDDDDEEEE},  // MOVE.L #imm,D0: the last ROM long
        {0xFFFFC, 0x203C, 0xEEEE2222},  // MOVE.L: half ROM, half work RAM
        {0x10FFF8, 0x203C, 0x33334444}, // MOVE.L in work RAM
    };
    // For example, MOVE.L at 0xFFFFC reads 0xEEEE from 0xFFFFE and 0x2222 from work RAM 0–1,
    // giving 0xEEEE2222. MOVE.W at the same address replaces only the low word of 0x11111111,
    // giving 0x1111EEEE.
    for (auto c : cases) {
        core_reset();
        poke16(0xFFFFA, 0xCCCC);
        poke16(0xFFFFC, 0xDDDD);
        poke16(0xFFFFE, 0xEEEE);
        core_work_ram[0] = 0x22;
        core_work_ram[1] = 0x22;
        for (int i = 0; i < 4; i++) core_work_ram[0xFFFA + i] = uint8_t(i < 2 ? 0x33 : 0x44);
        if (c.at >= 0x100000) {
            // Work RAM is indexed by address & 0xFFFF and holds bytes high first, so the opcode is
            // split across two entries.
            core_work_ram[c.at & 0xFFFF] = uint8_t(c.op >> 8);
            core_work_ram[(c.at + 1) & 0xFFFF] = uint8_t(c.op);
        } else {
            poke16(c.at, c.op);
        }
        cpu68k.d[0] = 0x11111111;
        // Opcode plus one immediate word for MOVE.W, or plus two for MOVE.L.
        const uint32_t len = c.op == 0x303C ? 4 : 6;
        EXPECT_EQ(interp_step(c.at, 0), (c.at + len) & 0xFFFFFF) << std::hex << c.at;
        EXPECT_EQ(cpu68k.d[0], c.want) << std::hex << c.at << " " << c.op;
    }
}

// The interpreter loop marks only the start of each block, so the NOP at START + 2 stays 0. The
// page-table loop marks every pc it passes to interp_step as an unknown entry.
TEST_F(TimingTest, EntryLogMarksUnknownEntriesAndBlockStarts) {
    REQUIRE_OPCODES(0x4E71, 0x60FA);
    code(START, {0x4E71, 0x4E71, 0x60FA});  // NOP; NOP; BRA.S START
    // Even with no file at that path, entrylog_load leaves an allocated map. Both ends of the test
    // rely on it being non-null.
    entrylog_load("/nonexistent/zb-entrylog");
    ASSERT_NE(entrylog_map, nullptr);
    core_reset();
    core_run_frame(1);
    EXPECT_EQ(entrylog_map[START >> 1], 1);
    EXPECT_EQ(entrylog_map[(START + 2) >> 1], 0) << "the interpreter marks block starts only";
    core_run_frame(0);
    EXPECT_EQ(entrylog_map[(START + 2) >> 1], 1) << "every unknown entry through interp_step";
    // The map is released with std::free and cleared so no later test sees the freed pointer.
    std::free(entrylog_map);
    entrylog_map = nullptr;
}

// ---------------------------------------------------------------------------
// Both run loops agree, and no program can keep a frame from ending.

// Main loop with a TRAP, a subroutine and a status-register read. The
// vertical-blank handler acknowledges through 0x800004 when asked to; without
// that the level-triggered line re-enters it after every RTE.
void interrupt_program(bool acknowledge) {
    // 0x64 is the level-1 autovector (handler at 0x600); 0x80 is the TRAP #0 vector (handler at
    // 0x700).
    poke32(0x64, 0x600);
    poke32(0x80, 0x700);
    // The BRA.S at START + 16 goes to START + 18 − 14 = START + 4, the MOVEQ. The BSR.W at START +
    // 12 goes to START + 14 + 4 = START + 18, the RTS.
    code(START, {0x46FC, 0x2000,  // MOVE #$2000,SR
                 0x7001,          // loop: MOVEQ #1,D0
                 0x4E40,          // TRAP #0
                 0x40C3,          // MOVE SR,D3
                 0x4E71,          // NOP
                 0x6100, 0x0004,  // BSR.W sub
                 0x60F2,          // BRA.S loop
                 0x4E75});        // sub: RTS
    // Without the read of 0x800004 the line stays asserted, so the handler runs again after every
    // RTE. With it, D2 keeps the value read.
    if (acknowledge)
        code(0x600, {0x3439, 0x0080, 0x0004,  // MOVE.W $800004,D2
                     0x7205,                  // MOVEQ #5,D1
                     0x4E73});                // RTE
    else
        code(0x600, {0x7205, 0x4E73});        // MOVEQ #5,D1; RTE
    code(0x700, {0x7807, 0x4E73});            // MOVEQ #7,D4; RTE
}

// Runs the program for six frames in each loop, hashing the whole machine after each frame. Equal
// hash lists mean the loops agree frame by frame, not just at the end.
void expect_runs_agree(bool acknowledge) {
    interrupt_program(acknowledge);
    std::vector<uint32_t> hashes[2];
    for (int mode = 0; mode < 2; mode++) {
        core_reset();
        for (int f = 0; f < 6; f++) {
            core_run_frame(mode);
            hashes[mode].push_back(core_state_hash());
        }
        EXPECT_EQ(cpu68k.d[1], 5u) << "the interrupt handler ran";
        EXPECT_EQ(cpu68k.d[4], 7u) << "the trap handler ran";
        if (acknowledge) {
            EXPECT_EQ(cpu68k.d[2] & 0xFFFF, 0x0002u) << "it saw its interrupt pending";
        }
        EXPECT_EQ(core_frame_count, 6);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(TimingTest, RecompiledAndInterpretedRunsAgree) {
    REQUIRE_OPCODES(0x46FC, 0x7001, 0x4E40, 0x40C3, 0x4E71, 0x6100, 0x60F2, 0x4E75, 0x7205, 0x4E73, 0x7807);
    expect_runs_agree(false);
}

TEST_F(TimingTest, RecompiledAndInterpretedRunsAgreeWithAcknowledge) {
    REQUIRE_OPCODES(0x46FC, 0x7001, 0x4E40, 0x40C3, 0x4E71, 0x6100, 0x60F2, 0x4E75, 0x3439, 0x7205, 0x4E73,
                    0x7807);
    expect_runs_agree(true);
}

// Code outside program ROM: in work RAM and in a tilemap RAM (fetched over
// the bus). Both loops run it alike.
TEST_F(TimingTest, CodeInRamRunsAlikeInBothLoops) {
    // 0x100400 is in work RAM; 0x500400 is in a tilemap RAM that code fetches reach only over the
    // bus.
    REQUIRE_OPCODES(0x4EF9, 0x7201, 0x5282, 0x60FA);
    for (uint32_t at : {0x100400u, 0x500400u}) {
        std::vector<uint32_t> hashes[2];
        for (int mode = 0; mode < 2; mode++) {
            core_reset();
            // The 32-bit JMP target is split into its high and low words.
            code(START, {0x4EF9, at >> 16, at & 0xFFFF});  // JMP at
            // BRA.S 0xFA jumps back 6 from at + 6, to at itself.
            const uint32_t loop[] = {0x7201, 0x5282, 0x60FA};  // MOVEQ #1,D1; ADDQ.L #1,D2; BRA.S at
            // bus_write16 is used because poke16 is used only for ROM and work-RAM addresses in
            // these tests, while one target is tilemap RAM.
            for (uint32_t i = 0; i < 3; i++) bus_write16(at + 2 * i, loop[i]);
            cpu68k.d[1] = cpu68k.d[2] = 0;
            for (int f = 0; f < 2; f++) {
                core_run_frame(mode);
                hashes[mode].push_back(core_state_hash());
            }
            EXPECT_EQ(cpu68k.d[1], 1u);
            EXPECT_GT(cpu68k.d[2], 10000u) << std::hex << at;
            // Frames end on a block boundary, and the only block is the loop starting at `at`.
            EXPECT_EQ(cpu68k.pc & 0xFFFFFF, at) << std::hex << at;
        }
        EXPECT_EQ(hashes[0], hashes[1]) << std::hex << at;
    }
}

// ILLEGAL whose handler is ILLEGAL again never reaches a branch or an interrupt. The frame must
// still end, with the clock kept under the runaway bound.
TEST_F(TimingTest, ExceptionLoopStillEndsFrames) {
    REQUIRE_OPCODES(0x4E71);
    poke32(0x10, 0x600);          // illegal-instruction vector
    code(START, {0x4AFC});        // ILLEGAL
    code(0x600, {0x4AFC});        // ... whose handler is illegal too
    for (int mode = 0; mode < 2; mode++) {
        core_reset();
        for (int f = 0; f < 4; f++) core_run_frame(mode);
        EXPECT_EQ(core_frame_count, 4);
        EXPECT_LT(core_cycles, CORE_RUNAWAY_CYCLES + CORE_CYCLES_PER_FRAME);
        EXPECT_EQ(cpu68k.pc & 0xFFFFFF, 0x600u);
    }
}

TEST_F(TimingTest, CodeWithoutBranchesStillEndsFrames) {
    REQUIRE_OPCODES(0x4E71);
    // NOPs fill program ROM from address 8, so the reset vectors at 0 and 4 survive and no branch
    // exists anywhere.
    for (uint32_t a = 8; a < CORE_PROGRAM_ROM_SIZE; a += 2) poke16(a, 0x4E71);
    for (int mode = 0; mode < 2; mode++) {
        core_reset();
        for (int f = 0; f < 3; f++) core_run_frame(mode);
        EXPECT_EQ(core_frame_count, 3);
        EXPECT_LT(core_cycles, CORE_RUNAWAY_CYCLES + CORE_CYCLES_PER_FRAME);
    }
}

// ---------------------------------------------------------------------------
// Debug aids.

TEST_F(TimingTest, StateHashFollowsTheMachine) {
    // The hash is stable for an unchanged machine and moves with work RAM, the clock, data
    // registers, the X flag and the palette. Undoing each change in turn restores the original
    // value.
    core_reset();
    const uint32_t h = core_state_hash();
    EXPECT_EQ(core_state_hash(), h);
    core_work_ram[0x1234] ^= 1;
    EXPECT_NE(core_state_hash(), h);
    core_work_ram[0x1234] ^= 1;
    core_cycles += 1;
    EXPECT_NE(core_state_hash(), h);
    core_cycles -= 1;
    cpu68k.d[3] ^= 0x100;
    EXPECT_NE(core_state_hash(), h);
    cpu68k.d[3] ^= 0x100;
    cpu68k.x ^= 0x100;
    EXPECT_NE(core_state_hash(), h);
    cpu68k.x ^= 0x100;
    video_palette[5] = 1;
    EXPECT_NE(core_state_hash(), h);
    video_palette[5] = 0;
    EXPECT_EQ(core_state_hash(), h);
}

TEST_F(TimingTest, RegisterDump) {
    core_reset();
    for (int i = 0; i < 8; i++) {
        cpu68k.d[i] = 0x11111111u * uint32_t(i);
        cpu68k.a[i] = 0x100000u + uint32_t(i);
    }
    cpu68k.pc = 0xABCDEF;
    cpu68k.int_mask = 0x700;
    cpu68k.s = 4;
    // With int_mask 0x700, s = 4, every flag clear and not_z = 1 (Z clear), the status word prints
    // as 2700.
    cpu68k.x = cpu68k.n = cpu68k.v = cpu68k.c = 0;
    cpu68k.not_z = 1;
    char buf[256];
    // The return value is the length of the full text.
    const int n = cpu_dump_regs(buf, sizeof buf);
    EXPECT_STREQ(buf,
                 "PC=abcdef SR=2700 D=00000000 11111111 22222222 33333333 44444444 55555555 66666666 77777777 "
                 "A=00100000 00100001 00100002 00100003 00100004 00100005 00100006 00100007");
    EXPECT_EQ(n, int(std::strlen(buf)));
    char small[8];
    // An 8-byte buffer gets the first 7 characters and a terminator, but the return value is still
    // the full length.
    EXPECT_EQ(cpu_dump_regs(small, sizeof small), n);
    EXPECT_STREQ(small, "PC=abcd");
}

}  // namespace

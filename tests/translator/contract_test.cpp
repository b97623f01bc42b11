// The rules every page function follows, each shown on a routine of
// contract.S: the page runs it, then the interpreter alone runs the same
// machine state up to the same cycle, and both must agree on the result word,
// registers, condition codes, memory and clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "board.h"
#include "contract.h"
#include "core.h"
#include "cpu68k.h"
#include "translated.h"

extern const TranslatedTable zb_table_contract;
namespace zb_contract {
uint32_t unit0_read8(uint32_t a);
uint32_t unit0_read16(uint32_t a);
uint32_t unit0_read32(uint32_t a);
void unit0_write16(uint32_t a, uint32_t v);
void unit0_write32(uint32_t a, uint32_t v);
}  // namespace zb_contract

namespace {

constexpr uint32_t FLAG = BLOCK_END_FLAG;
constexpr uint32_t STACK = 0x10F000;
constexpr uint32_t RET = 0x001234;  // return address the routines' RTS pops

struct Machine {
    cpu68k_state cpu;
    std::vector<uint8_t> ram;
    std::vector<uint16_t> palette, regs;
    int64_t cycles, deadline;
    int32_t vblank_pending, irq_level;

    static Machine capture() {
        Machine m{cpu68k, std::vector<uint8_t>(core_work_ram, core_work_ram + CORE_WORK_RAM_SIZE),
                  std::vector<uint16_t>(video_palette, video_palette + 2048),
                  std::vector<uint16_t>(video_regs, video_regs + 64), core_cycles, core_deadline,
                  core_vblank_pending, core_irq_level};
        return m;
    }
    void restore() const {
        cpu68k = cpu;
        std::memcpy(core_work_ram, ram.data(), ram.size());
        std::memcpy(video_palette, palette.data(), palette.size() * 2);
        std::memcpy(video_regs, regs.data(), regs.size() * 2);
        core_cycles = cycles;
        core_deadline = deadline;
        core_vblank_pending = vblank_pending;
        core_irq_level = irq_level;
    }
};

uint32_t sr_of(const cpu68k_state& c) {
    const cpu68k_state keep = cpu68k;
    cpu68k = c;
    const uint32_t sr = cpu_compose_sr();
    cpu68k = keep;
    return sr;
}

void expect_same(const Machine& page, const Machine& interp) {
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(page.cpu.d[i], interp.cpu.d[i]) << "D" << i;
        EXPECT_EQ(page.cpu.a[i], interp.cpu.a[i]) << "A" << i;
    }
    EXPECT_EQ(sr_of(page.cpu), sr_of(interp.cpu)) << "SR";
    EXPECT_EQ(page.cycles, interp.cycles) << "core_cycles";
    EXPECT_EQ(page.deadline, interp.deadline) << "core_deadline";
    EXPECT_TRUE(page.ram == interp.ram) << "work RAM";
    EXPECT_TRUE(page.palette == interp.palette) << "palette";
    EXPECT_TRUE(page.regs == interp.regs) << "video registers";
}

void put32(uint32_t a, uint32_t v) {
    uint8_t* p = core_work_ram + (a & 0xFFFF);
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t get32(uint32_t a) {
    const uint8_t* p = core_work_ram + (a & 0xFFFF);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

class Contract : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loaded = core_load_romset(ZB_CONTRACT_SET) == 1; }

    void SetUp() override {
        ASSERT_TRUE(loaded) << core_last_error();
        ASSERT_EQ(zb_table_contract.program_crc, core_program_crc);
        for (int i = 0; i < PAGE_TABLE_SIZE; i++) page_table[i] = zb_table_contract.pages[i];
        core_reset();
        std::memset(cpu68k.d, 0, sizeof cpu68k.d);
        std::memset(cpu68k.a, 0, sizeof cpu68k.a);
        cpu68k.a[7] = STACK;
        put32(STACK, RET);
        core_cycles = 0;
        core_deadline = int64_t(1) << 40;
    }
    void TearDown() override {
        for (auto& f : page_table) f = nullptr;
    }

    // Runs the page once from pc, then the interpreter from the same state
    // until the same cycle; checks they agree and returns the page's result.
    uint32_t run_both(uint32_t pc) {
        const Machine start = Machine::capture();
        const PageFn f = page_table[pc >> 13];
        EXPECT_NE(f, nullptr) << "no page for " << std::hex << pc;
        if (!f) return 0;
        const uint32_t r_page = f(pc);
        const Machine page = Machine::capture();
        start.restore();
        uint32_t r = pc;
        for (int n = 0; n < 1000000; n++) {
            r = interp_step(r & 0xFFFFFF, 1);
            if (core_cycles >= page.cycles) break;
        }
        const Machine interp = Machine::capture();
        EXPECT_EQ(r_page, r) << std::hex << "result word from " << pc;
        expect_same(page, interp);
        page.restore();
        return r_page;
    }

    static bool loaded;
};
bool Contract::loaded = false;

TEST_F(Contract, ResultWordHasTheAddressAndFlagOnlyAndRtsDropsTheHighBits) {
    put32(STACK, 0xAB000450);
    const uint32_t r = run_both(R_RTS);
    EXPECT_EQ(r, 0x000450u | FLAG);
    EXPECT_EQ(r & 0x7F000000u, 0u);
    EXPECT_EQ(cpu68k.a[7], STACK + 4);
}

TEST_F(Contract, ConditionCodesAtTheReturnAreTheInterpretersForEveryOutcome) {
    const uint32_t cases[][2] = {{5, 7}, {7, 5}, {0x8000, 1}, {3, 3}, {0x7FFF, 0xFFFF}, {0, 0x8000}};
    for (auto& c : cases) {
        SetUp();
        cpu68k.d[0] = c[0];
        cpu68k.d[1] = c[1];
        cpu68k.x = 0x100;  // CMP leaves X alone
        EXPECT_EQ(run_both(R_FLAGS), RET | FLAG) << c[0] << " " << c[1];
        EXPECT_EQ(cpu68k.x & 0x100, 0x100u);
    }
}

TEST_F(Contract, DataDependentCyclesAreChargedAsTheInterpreterDoes) {
    const uint32_t cases[][4] = {{0xFFFF, 0x5555, 40, 1}, {0, 0, 0, 0}, {0x0101, 0xAAAA, 3, 63}, {0x8000, 0xFFFF, 31, 9}};
    for (auto& c : cases) {
        SetUp();
        cpu68k.d[0] = 0x1234;
        cpu68k.d[1] = c[0];
        cpu68k.d[2] = c[1];
        cpu68k.d[3] = 0x77;
        cpu68k.d[4] = c[2];
        cpu68k.d[5] = c[3];
        run_both(R_MULU);
    }
    // MULU adds two cycles per set bit of the source: 0xFFFF costs 32 more than 0.
    SetUp();
    cpu68k.d[1] = 0xFFFF;
    page_table[0](R_MULU);
    const int64_t all = core_cycles;
    SetUp();
    page_table[0](R_MULU);
    EXPECT_EQ(all - core_cycles, 32);
}

TEST_F(Contract, LoopInsideThePageRunsUntilTheDeadlineThenReturnsItsHead) {
    core_deadline = 1000;
    EXPECT_EQ(run_both(R_POLL), uint32_t(R_POLL) | FLAG);
    EXPECT_GE(core_cycles, 1000);
    EXPECT_LT(core_cycles, 1000 + 40);
    // With the flag set it leaves through the RTS.
    SetUp();
    core_work_ram[0x10] = 1;
    EXPECT_EQ(run_both(R_POLL), RET | FLAG);
}

TEST_F(Contract, DeadlineIsReadAfreshAfterABusAccessClearsIt) {
    core_vblank_pending = 1;
    const uint32_t r = run_both(R_ACK);
    EXPECT_EQ(r, uint32_t(R_ACK + 12) | FLAG);  // the first block end after the read
    EXPECT_EQ(core_deadline, 0);
    EXPECT_EQ(core_vblank_pending, 0);
}

TEST_F(Contract, JsrThroughA7TakesTheTargetBeforeThePush) {
    const uint32_t r = run_both(R_JSR_A7);
    EXPECT_EQ(r, (STACK + 4) | FLAG);
    EXPECT_EQ(cpu68k.a[7], STACK - 4);
    EXPECT_EQ(get32(STACK - 4), uint32_t(R_JSR_A7 + 4));
}

TEST_F(Contract, RunningOffThePageReturnsTheNextAddressWithoutTheFlag) {
    EXPECT_EQ(run_both(R_RUNOFF), 0x002000u);
    EXPECT_EQ(cpu68k.d[0] & 0xFFFF, 3u);
    EXPECT_NE(page_table[1], nullptr);
    EXPECT_EQ(page_table[1](0x002000), RET | FLAG);
}

TEST_F(Contract, BranchFallingThroughIntoTheNextPageReturnsWithTheFlag) {
    cpu68k.d[0] = 1;
    EXPECT_EQ(run_both(R_BCC_NEXT), 0x004000u | FLAG);
    SetUp();
    core_deadline = 500;
    EXPECT_EQ(run_both(R_BCC_NEXT), uint32_t(R_BCC_NEXT) | FLAG);
}

TEST_F(Contract, TailFormReturnsTheInterpretersResult) {
    // MOVE to SR ends the block and clears the deadline.
    const uint32_t r = run_both(R_TAIL);
    EXPECT_EQ(r, uint32_t(R_TAIL + 6) | FLAG);
    EXPECT_EQ(core_deadline, 0);
    EXPECT_EQ(cpu68k.d[0] & 0xFFFF, 1u);
}

TEST_F(Contract, CallAndCompareContinuesNativelyAfterXReadingInstructions) {
    const uint32_t cases[][4] = {{0x19, 0x28, 1, 0xFFFFFFFF}, {0x99, 0x01, 0, 0}, {0x45, 0x45, 0x80000000, 0x80000000}};
    for (auto& c : cases) {
        for (uint32_t x : {0u, 0x100u}) {
            SetUp();
            cpu68k.d[1] = c[0];
            cpu68k.d[2] = c[1];
            cpu68k.d[3] = c[2];
            cpu68k.d[4] = c[3];
            cpu68k.x = x;
            EXPECT_EQ(run_both(R_CALL), RET | FLAG);
            EXPECT_EQ(cpu68k.d[0], 6u);
        }
    }
}

TEST_F(Contract, ExceptionInsideCallAndCompareReturnsTheHandlerAddress) {
    cpu68k.d[0] = 100;
    const uint32_t r = run_both(R_DIV);
    EXPECT_EQ(r & 0xFFFFFF, uint32_t(R_DIV_HANDLER));
    EXPECT_EQ(cpu68k.d[0], 100u);  // the instruction after the division did not run
    SetUp();
    cpu68k.d[0] = 100;
    cpu68k.d[1] = 0;
    cpu68k.a[7] = STACK;
    // The trap is a block end in tail form.
    EXPECT_EQ(run_both(R_TRAP), uint32_t(R_TRAP_HANDLER) | FLAG);
}

TEST_F(Contract, LineFAndLaterModelOpcodesTrapThroughTheInterpreter) {
    // The line-F exception's handler, after the instruction before it ran natively.
    EXPECT_EQ(run_both(R_LINEF), uint32_t(R_LINE_HANDLER));
    EXPECT_EQ(cpu68k.d[0], 1u);
    SetUp();
    // MOVEC does not exist on the 68000: not code, so the page stops before it
    // (the run loop's interpreted step then takes the illegal-instruction trap).
    EXPECT_EQ(run_both(R_LATER), uint32_t(R_LATER + 2));
    EXPECT_EQ(cpu68k.d[0], 1u);
    EXPECT_EQ(interp_step(R_LATER + 2, 1), uint32_t(R_UNEXPECTED));
}

TEST_F(Contract, AddressThatIsNotAnEntryRunsOneInterpretedInstruction) {
    cpu68k.d[2] = 3;
    cpu68k.d[3] = 5;
    const uint32_t pc = R_MULU + 2;  // MULS inside the routine
    const Machine start = Machine::capture();
    const uint32_t r = page_table[0](pc);
    const Machine page = Machine::capture();
    start.restore();
    EXPECT_EQ(interp_step(pc, 1), r);
    expect_same(page, Machine::capture());
    EXPECT_EQ(r, uint32_t(R_MULU + 4));
    EXPECT_EQ(cpu68k.d[3], 15u);
}

TEST_F(Contract, CallsReturnsJumpsAndLoops) {
    struct Case {
        const char* name;
        uint32_t pc;
        std::function<void()> setup;
        uint32_t result;
    };
    const Case cases[] = {
        {"bsr chains into the routine, whose rts returns", R_BSR, [] { cpu68k.d[0] = 10; }, uint32_t(R_BSR + 2) | FLAG},
        {"jump table, first", R_TABLE, [] { cpu68k.d[0] = 0; }, uint32_t(R_TABLE + 14) | FLAG},
        {"jump table, second", R_TABLE, [] { cpu68k.d[0] = 1; }, uint32_t(R_TABLE + 18) | FLAG},
        {"dbf loop", R_DBF, [] { cpu68k.d[0] = 5; }, RET | FLAG},
        {"dbf expired at once", R_DBF, [] { cpu68k.d[0] = 0; }, RET | FLAG},
        {"dbf from 0xffff..", R_DBF, [] { cpu68k.d[0] = 0xABCD0002; }, RET | FLAG},
        {"movem both ways", R_MOVEM, [] { for (int i = 0; i < 7; i++) cpu68k.d[i] = cpu68k.a[i] = 0x11111111u * i; }, RET | FLAG},
        {"shifts", R_SHIFT, [] { cpu68k.d[0] = 0x8123; cpu68k.d[1] = 33; cpu68k.d[2] = 0xF0F0F0F0; cpu68k.d[3] = 0x81; }, RET | FLAG},
        {"registers stored through themselves", R_SELF, [] { cpu68k.a[1] = 0x100200; cpu68k.a[2] = 0x100300; cpu68k.a[3] = 0x100400; cpu68k.a[4] = 0x100500; }, RET | FLAG},
        {"bne.w taken", R_BCCW, [] { cpu68k.d[0] = 1; }, RET | FLAG},
        {"bne.w not taken", R_BCCW, [] { cpu68k.d[0] = 1; cpu68k.d[1] = 1; }, RET | FLAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.setup();
        EXPECT_EQ(run_both(c.pc), c.result);
    }
    SetUp();
    cpu68k.d[0] = 1;
    run_both(R_BCCW);
    EXPECT_EQ(cpu68k.d[2], 2u);
    SetUp();
    cpu68k.a[3] = 0x100400;
    run_both(R_SELF);
    EXPECT_EQ(core_work_ram[0x3FE], 0x04);  // A3 before its decrement
    EXPECT_EQ(core_work_ram[0x3FF], 0x00);
}

TEST_F(Contract, MemoryAccessesFollowTheAccessorLogic) {
    // Odd word address, long across the end of work RAM, writes to ROM, ROM bounds.
    core_work_ram[0x10] = 0x12;
    core_work_ram[0x11] = 0x34;
    core_work_ram[0xFFFE] = 0xAB;
    core_work_ram[0xFFFF] = 0xCD;
    cpu68k.a[0] = 0x100011;
    cpu68k.a[1] = 0xFF10FFFE;  // bits above the bus are ignored
    cpu68k.a[2] = 0x10FFFE;
    cpu68k.a[3] = 0x0FFFFE;
    cpu68k.a[4] = 0x0FFFFF;
    cpu68k.a[5] = 0x0FFFFC;
    cpu68k.d[2] = 0x55667788;
    cpu68k.d[3] = 0x9999;
    cpu68k.d[4] = 0x42;
    const uint8_t rom_end[4] = {core_program_rom[0xFFFFC], core_program_rom[0xFFFFD], core_program_rom[0xFFFFE],
                                core_program_rom[0xFFFFF]};
    EXPECT_EQ(run_both(R_ODD), RET | FLAG);
    EXPECT_EQ(cpu68k.d[0] & 0xFFFF, 0x1234u);
    EXPECT_EQ(cpu68k.d[1], 0xABCD0000u);  // low word from the bus at 0x110000
    EXPECT_EQ(core_work_ram[0xFFFE], 0x55);
    EXPECT_EQ(core_work_ram[0xFFFF], 0x66);
    EXPECT_EQ(0, std::memcmp(rom_end, core_program_rom + 0xFFFFC, 4));
    SetUp();
    const uint8_t before[8] = {core_program_rom[0x600], core_program_rom[0x601], core_program_rom[0x602],
                               core_program_rom[0x603], core_program_rom[0x604], core_program_rom[0x605],
                               core_program_rom[0x606], core_program_rom[0x607]};
    cpu68k.d[0] = 0xDEADBEEF;
    EXPECT_EQ(run_both(R_ROMWRITE), RET | FLAG);
    EXPECT_EQ(0, std::memcmp(before, core_program_rom + 0x600, 8));
}

TEST_F(Contract, UnitAccessorsAtTheEdgesOfRamAndRom) {
    using namespace zb_contract;
    core_work_ram[0xFFFC] = 1;
    core_work_ram[0xFFFD] = 2;
    core_work_ram[0xFFFE] = 3;
    core_work_ram[0xFFFF] = 4;
    core_work_ram[0x0000] = 9;
    const uint32_t rom_long = (uint32_t(core_program_rom[0xFFFF8]) << 24) | (core_program_rom[0xFFFF9] << 16) |
                              (core_program_rom[0xFFFFA] << 8) | core_program_rom[0xFFFFB];
    EXPECT_EQ(unit0_read32(0x10FFFC), 0x01020304u);
    EXPECT_EQ(unit0_read32(0x10FFFE), 0x03040000u);  // low word: bus at 0x110000 reads 0
    EXPECT_EQ(unit0_read16(0x10FFFF), 0x0304u);      // odd: the word below
    EXPECT_EQ(unit0_read8(0x10FFFF), 4u);
    EXPECT_EQ(unit0_read8(0xAB100000), 9u);  // bits 24-31 ignored
    EXPECT_EQ(unit0_read32(0x0FFFF8), rom_long);
    EXPECT_EQ(unit0_read32(0x0FFFF9), rom_long);  // bit 0 dropped
    EXPECT_EQ(unit0_read16(0x0FFFFF), (uint32_t(core_program_rom[0xFFFFE]) << 8) | core_program_rom[0xFFFFF]);
    EXPECT_EQ(unit0_read8(0x0FFFFF), core_program_rom[0xFFFFF]);
    // A long at 0x0ffffc passes the ROM test's bound and goes to the bus as two words.
    EXPECT_EQ(unit0_read32(0x0FFFFC), (uint32_t(core_program_rom[0xFFFFC]) << 24) |
                                          (core_program_rom[0xFFFFD] << 16) | (core_program_rom[0xFFFFE] << 8) |
                                          core_program_rom[0xFFFFF]);
    unit0_write32(0x10FFFE, 0x11223344);  // high word in RAM, low word to 0x110000 (dropped)
    EXPECT_EQ(core_work_ram[0xFFFE], 0x11);
    EXPECT_EQ(core_work_ram[0xFFFF], 0x22);
    EXPECT_EQ(core_work_ram[0x0000], 9);
    unit0_write16(0x100001, 0xBEEF);
    EXPECT_EQ(core_work_ram[0], 0xBE);
    EXPECT_EQ(core_work_ram[1], 0xEF);
    const uint8_t rom0 = core_program_rom[0x700];
    unit0_write16(0x000700, 0xFFFF);
    unit0_write32(0x000700, 0xFFFFFFFF);
    EXPECT_EQ(core_program_rom[0x700], rom0);
    // Writes outside RAM reach the bus: palette RAM.
    unit0_write16(0x708002, 0x1234);
    EXPECT_EQ(video_palette[1], 0x1234);
    unit0_write32(0x708004, 0x56789ABC);
    EXPECT_EQ(video_palette[2], 0x5678);
    EXPECT_EQ(video_palette[3], 0x9ABC);
}

TEST_F(Contract, TablesAreSelectedByTheProgramCrc) {
    // The contract table is linked but not registered: its program has none.
    EXPECT_EQ(translated_select(core_program_crc), nullptr);
    EXPECT_EQ(translated_active(), nullptr);
    for (PageFn f : page_table) ASSERT_EQ(f, nullptr);
    for (unsigned i = 0; i < translated_table_count; i++) {
        const TranslatedTable* t = translated_tables[i];
        if (!t) continue;  // declared but not linked into this program
        EXPECT_EQ(translated_select(t->program_crc), t);
        EXPECT_EQ(translated_active(), t);
        uint32_t n = 0;
        for (int p = 0; p < PAGE_TABLE_SIZE; p++) {
            EXPECT_EQ(page_table[p], t->pages[p]);
            n += page_table[p] != nullptr;
        }
        EXPECT_EQ(n, t->page_count);
        EXPECT_EQ(translated_select(t->program_crc ^ 1), nullptr);
        for (PageFn f : page_table) ASSERT_EQ(f, nullptr);
    }
}

TEST_F(Contract, StatisticsOfTheTable) {
    EXPECT_EQ(std::string(zb_table_contract.name), "contract");
    EXPECT_EQ(zb_table_contract.page_count, 3u);  // 0x000000, 0x002000, 0x004000
    EXPECT_GT(zb_table_contract.entries, 20u);
    EXPECT_GT(zb_table_contract.native_instructions, 60u);
    // STOP x2, MOVE to SR x2, RTE x3, ABCD, ADDX, DIVU, TRAP, line F
    EXPECT_EQ(zb_table_contract.interpreted_instructions, 12u);
}

}  // namespace

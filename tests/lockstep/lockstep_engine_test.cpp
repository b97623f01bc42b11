// The lockstep check against hand-written page functions on the board test
// program: a page that chains interpreted instructions as a page must (found
// equal), pages with one planted fault each (found, with the block), and the
// coverage it counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>

#include "e2e_common.h"
#include "lockstep.h"
#include "page_table.h"

namespace {

enum class Fault { none, cycle, flag, order };

Fault fault = Fault::none;
int countdown = 0;             // faulty instructions to let pass before planting one
uint32_t fault_block = 0;      // pc at which the page holding the fault was entered
uint32_t fault_pc = 0;         // the instruction the fault was planted on
// Instructions at [own_from, own_to) the pages run through the handlers
// themselves, as translated code does; the others they hand to interp_step.
uint32_t own_from = 0, own_to = 0;

uint32_t word_at(uint32_t a) { return (uint32_t(core_program_rom[a]) << 8) | core_program_rom[a + 1]; }
uint32_t long_at(uint32_t a) { return (word_at(a) << 16) | word_at(a + 2); }

// MOVE to an absolute long address outside work RAM and ROM: a bus write.
bool absolute_bus_store(uint32_t pc) {
    const uint32_t op = word_at(pc);
    uint32_t address;
    if ((op & 0xCFF8) == 0x03C0 && (op & 0x3000))  // MOVE.B/W/L Dn,(xxx).L
        address = long_at(pc + 2);
    else if (op == 0x13FC || op == 0x33FC)  // MOVE.B/W #imm,(xxx).L
        address = long_at(pc + 4);
    else if (op == 0x23FC)
        address = long_at(pc + 6);
    else
        return false;
    address &= 0xFFFFFF;
    return address > 0x10FFFF;
}

// Runs interpreted instructions one after another inside its page, ending
// where a page must: a block end whose clock has reached the deadline, a
// transfer out of the page, a stopped CPU.
uint32_t chained_page(uint32_t pc) {
    const uint32_t entry = pc;
    const uint32_t page = pc >> 13;
    int64_t previous = 0;  // cycles of the instruction before, in this call
    for (;;) {
        bool moved = false;
        if (fault == Fault::order && previous > 0 && absolute_bus_store(pc) && countdown-- == 0) {
            // The store's access happens before the cycles of the instruction before it.
            core_cycles -= previous;
            moved = true;
            fault_block = entry;
            fault_pc = pc;
        }
        const int64_t before = core_cycles;
        uint32_t r;
        if (pc >= own_from && pc < own_to) {
            const uint32_t op = word_at(pc);
            interp_step_op(pc, op);
            r = (cpu68k.pc & 0xFFFFFF) | (ends_block_table[op] ? BLOCK_END_FLAG : 0);
        } else {
            r = interp_step(pc, 0);
        }
        previous = core_cycles - before;
        if (moved) core_cycles += previous;
        if (fault == Fault::cycle && countdown-- == 0) {
            core_cycles += 1;
            fault_block = entry;
            fault_pc = pc;
        }
        if (fault == Fault::flag && !(r & BLOCK_END_FLAG) && (r & 0xFFFFFF) < 0x100000 &&
            ((word_at(r & 0xFFFFFF) >> 8) == 0x66 || (word_at(r & 0xFFFFFF) >> 8) == 0x67) && countdown-- == 0) {
            // Z wrong after the instruction that sets it for a BNE or BEQ.
            cpu68k.not_z = cpu68k.not_z ? 0 : 1;
            fault_block = entry;
            fault_pc = pc;
        }
        if (cpu68k.stopped) return r;
        const uint32_t next = r & 0xFFFFFF;
        if ((next >> 13) != page) return r;
        if ((r & BLOCK_END_FLAG) && core_cycles >= core_deadline) return r;
        pc = next;
    }
}

struct Pages {
    PageFn slots[PAGE_TABLE_SIZE] = {};
    Pages() {
        for (int i = 0; i < 0x100000 >> 13; i++) slots[i] = chained_page;
    }
};

class LockstepEngine : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TESTROM();
        ASSERT_TRUE(e2e::load_and_reset());
        fault = Fault::none;
        countdown = 0;
        fault_block = fault_pc = 0xFFFFFFFF;
        own_from = own_to = 0;
    }
    void TearDown() override { own_from = own_to = 0; }
    Pages pages;
};

TEST_F(LockstepEngine, ExactPagesRunEqualAndLeaveTheInterpretersState) {
    const int frames = 40;
    const LockstepResult r = lockstep_run(pages.slots, frames, 7);
    EXPECT_FALSE(r.diverged) << r.report;
    EXPECT_EQ(r.frames_equal, frames);
    for (int i = 0; i < PAGE_TABLE_SIZE; i++) ASSERT_EQ(page_table[i], nullptr) << i;
    const uint32_t after = core_state_hash();

    // The same frames and inputs on the interpreter alone.
    ASSERT_TRUE(e2e::load_and_reset());
    for (int f = 0; f < frames; f++) {
        lockstep_inputs(7, f, core_input_words[0], core_input_words[1]);
        core_run_frame(1);
    }
    EXPECT_EQ(core_state_hash(), after);
    EXPECT_EQ(e2e::mb32(MB_SIGNATURE), uint32_t(SIG_PASS)) << "the program reached its main loop";
}

TEST_F(LockstepEngine, InputsFollowTheSeed) {
    uint16_t a0, a1, b0, b1;
    int differ = 0, changes = 0;
    uint16_t last0 = 0xFFFF;
    for (int f = 0; f < 200; f++) {
        lockstep_inputs(1, f, a0, a1);
        lockstep_inputs(1, f, b0, b1);
        ASSERT_EQ(a0, b0);
        ASSERT_EQ(a1, b1);
        EXPECT_EQ(a0 & ~0x1FF, 0) << "test switch and unused bits stay off";
        EXPECT_EQ(a1 & ~0x3FF, 0);
        lockstep_inputs(2, f, b0, b1);
        differ += a0 != b0;
        changes += a0 != last0;
        last0 = a0;
    }
    EXPECT_GT(differ, 100);
    EXPECT_GT(changes, 30);
}

// Seed 0: attract mode first, then coins, starts, movement and buttons.
TEST_F(LockstepEngine, SeedZeroPlaysAScriptedSession) {
    uint16_t in0, in1;
    std::set<uint16_t> dirs;
    int coins = 0, starts = 0, shots = 0, bombs = 0;
    uint16_t last0 = 0, last1 = 0;
    for (int f = 0; f < 3000; f++) {
        lockstep_inputs(0, f, in0, in1);
        if (f < 1500) {
            ASSERT_EQ(in0 | in1, 0) << "attract mode at frame " << f;
            continue;
        }
        EXPECT_EQ(in0 & ~0x1FF, 0);
        EXPECT_EQ(in1 & ~0x1FF, 0);
        // Presses begin after a release, as the game's edge detection needs.
        coins += (in0 & 0x100) && !(last0 & 0x100);
        coins += (in1 & 0x100) && !(last1 & 0x100);
        starts += (in0 & 0x80) && !(last0 & 0x80);
        starts += (in1 & 0x80) && !(last1 & 0x80);
        shots += (in0 & 0x10) && !(last0 & 0x10);
        bombs += (in0 & 0x20) && !(last0 & 0x20);
        dirs.insert(in0 & 0xF);
        EXPECT_NE(in0 & 0x3, 0x3) << "up and down at once";
        EXPECT_NE(in0 & 0xC, 0xC) << "left and right at once";
        last0 = in0;
        last1 = in1;
    }
    EXPECT_EQ(coins, 3);
    EXPECT_EQ(starts, 2);
    EXPECT_GT(shots, 100);
    EXPECT_GT(bombs, 3);
    EXPECT_GE(dirs.size(), 9u);  // eight directions and none
}

struct FaultCase {
    Fault fault;
    int countdown;
    const char* expect;  // in the report
};

TEST_F(LockstepEngine, EachPlantedFaultIsFoundInItsBlock) {
    const FaultCase cases[] = {
        {Fault::cycle, 5000, "lockstep: divergence in frame"},
        {Fault::cycle, 0, "lockstep: divergence in frame 0"},
        {Fault::flag, 200, "lockstep: divergence in frame"},
        {Fault::order, 0, "at bus access"},
        {Fault::order, 3, "at bus access"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(int(c.fault));
        SCOPED_TRACE(c.countdown);
        ASSERT_TRUE(e2e::load_and_reset());
        fault = c.fault;
        countdown = c.countdown;
        fault_block = fault_pc = 0xFFFFFFFF;
        const LockstepResult r = lockstep_run(pages.slots, 60, 3);
        fault = Fault::none;
        ASSERT_NE(fault_pc, 0xFFFFFFFFu) << "the fault was never planted";
        EXPECT_TRUE(r.diverged);
        EXPECT_NE(r.report.find(c.expect), std::string::npos) << r.report;
        EXPECT_NE(r.report.find("expected"), std::string::npos) << r.report;
        EXPECT_NE(r.report.find("found"), std::string::npos) << r.report;
        if (c.fault != Fault::flag) {
            // A cycle or access fault shows at once: in the block that holds it.
            char pc[16];
            std::snprintf(pc, sizeof pc, "0x%06x", fault_block);
            EXPECT_NE(r.report.find(pc), std::string::npos) << r.report << "fault planted at " << std::hex << fault_pc;
        }
    }
}

// Every pc the interpreter executes in the lockstep's frames, from the reset.
std::set<uint32_t>* executed_pcs;
uint32_t counting_slot(uint32_t pc) {
    executed_pcs->insert(pc);
    return interp_step(pc, 1);
}

TEST_F(LockstepEngine, CoverageCountsWhatPagesRanThemselves) {
    const int frames = 30;
    std::set<uint32_t> executed;
    executed_pcs = &executed;
    for (PageFn& f : page_table) f = counting_slot;
    for (int f = 0; f < frames; f++) {
        lockstep_inputs(5, f, core_input_words[0], core_input_words[1]);
        core_run_frame(0);
    }
    for (PageFn& f : page_table) f = nullptr;
    executed_pcs = nullptr;
    ASSERT_GT(executed.size(), 100u);
    const uint32_t middle = *std::next(executed.begin(), executed.size() / 2);
    auto within = [&](uint32_t from, uint32_t to) {
        uint32_t n = 0;
        for (uint32_t pc : executed) n += pc >= from && pc < to;
        return n;
    };
    struct Case {
        const char* name;
        uint32_t from, to;  // instructions the pages run themselves
    } const cases[] = {
        {"every instruction through interp_step", 0, 0},
        {"the lower half of the code run by the pages", 0, middle},
        {"all ROM code run by the pages", 0, 0x100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(e2e::load_and_reset());
        own_from = c.from;
        own_to = c.to;
        const LockstepResult r = lockstep_run(pages.slots, frames, 5);
        ASSERT_FALSE(r.diverged) << r.report;
        EXPECT_EQ(r.executed, executed.size());
        EXPECT_EQ(r.native, within(c.from, c.to));
    }
}

}  // namespace

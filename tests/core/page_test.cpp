// The run loop through a page table of the test's own: what a page function
// sees of the clock, and the vertical-blank window that reaches into the
// next frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cpu_program.h"
#include "page_table.h"

using namespace test68k;

namespace {

struct Sample {
    int64_t cycles, deadline;
    int32_t in_vblank;
};
std::vector<Sample> samples;

uint32_t recording_page(uint32_t pc) {
    samples.push_back({core_cycles, core_deadline, core_in_vblank});
    return interp_step(pc, 1);
}

}  // namespace

// This test's table replaces the program's: page 0 records and interprets.
PageFn page_table[PAGE_TABLE_SIZE] = {recording_page};

namespace {

TEST(PageTable, VblankWindowOfTheNextFrame) {
    setenv("NO_RENDER", "1", 1);
    fresh_board();
    REQUIRE_OPCODES(0x60FE);
    code(START, {0x60FE});
    EXPECT_TRUE(page_is_compiled(START));
    core_reset();
    core_run_frame(0);
    ASSERT_FALSE(samples.empty()) << "the run loop dispatches through the table";
    ASSERT_EQ(core_in_vblank, 1);

    samples.clear();
    core_run_frame(0);
    const int64_t end = CORE_VBLANK_END - CORE_CYCLES_PER_FRAME;  // 30,400
    const int64_t step = base_cycles(0x60FE);
    int inside = 0, after = 0;
    for (const Sample& s : samples) {
        if (s.cycles < end) {
            inside++;
            EXPECT_EQ(s.in_vblank, 1) << s.cycles;
            EXPECT_LE(s.deadline, end) << s.cycles;
        } else if (s.cycles >= end + step && s.cycles < CORE_VBLANK_START) {
            after++;
            EXPECT_EQ(s.in_vblank, 0) << s.cycles;
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(after, 1000);
    EXPECT_EQ(core_in_vblank, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Untranslated code next to a page that has a function: the run loop must
// hand every pc of that page to its function, also when plain code runs into
// it without a branch, and the result must be the interpreter's.

namespace {

constexpr uint32_t kPlain = 0x5FF8;    // in page 2, which has no function
constexpr uint32_t kNative = 0x6000;   // first address of page 3
std::vector<uint32_t> page3_calls;

// Knows one entry: LEA 1(A3),A3 at 0x6000 done natively, then the ADDQ
// handed to the interpreter; every other address goes to the default.
uint32_t page3(uint32_t pc) {
    page3_calls.push_back(pc);
    if (pc == kNative) {
        cpu68k.a[3] += 1;
        core_cycles += base_cycles(0x47EB);
        return interp_step(pc + 4, 0);
    }
    return interp_step(pc, 1);
}

void crossing_program() {
    code(START, {0x4EF9, 0x0000, kPlain});   // JMP kPlain
    code(kPlain, {0x7201,                    // MOVEQ #1,D1
                  0x5282,                    // ADDQ.L #1,D2
                  0x4E71, 0x4E71});          // NOP; NOP: runs into page 3
    code(kNative, {0x47EB, 0x0001,           // LEA 1(A3),A3
                   0x5283,                   // ADDQ.L #1,D3
                   0x60F0});                 // BRA.S kPlain
}

TEST(PageTable, PlainCodeRunsIntoAPageWithAFunction) {
    setenv("NO_RENDER", "1", 1);
    fresh_board();
    REQUIRE_OPCODES(0x4EF9, 0x7201, 0x5282, 0x4E71, 0x47EB, 0x5283, 0x60F0);
    crossing_program();
    page_table[3] = page3;
    entrylog_load("/nonexistent/zb-entrylog");
    ASSERT_NE(entrylog_map, nullptr);

    std::vector<uint32_t> hashes[2];
    for (int mode = 0; mode < 2; mode++) {
        core_reset();
        for (int i = 0; i < 7; i++) cpu68k.d[i] = cpu68k.a[i] = 0;
        cpu68k.d[7] = 0;
        page3_calls.clear();
        for (int f = 0; f < 3; f++) {
            core_run_frame(mode);
            hashes[mode].push_back(core_state_hash());
        }
        if (mode == 0) {
            // Every pass: the page's entry, then its default for the branch.
            ASSERT_GT(page3_calls.size(), 2000u);
            size_t at_entry = 0, at_branch = 0, other = 0;
            for (uint32_t pc : page3_calls) (pc == kNative ? at_entry : pc == kNative + 6 ? at_branch : other)++;
            EXPECT_EQ(other, 0u);
            EXPECT_LE(at_entry - at_branch, 1u);
            EXPECT_EQ(cpu68k.a[3], uint32_t(at_entry));
            // Each instruction outside a page is an unknown entry; the
            // page's own entry is not.
            for (uint32_t a = kPlain; a < kNative; a += 2) EXPECT_EQ(entrylog_map[a >> 1], 1) << std::hex << a;
            EXPECT_EQ(entrylog_map[kNative >> 1], 0);
            EXPECT_EQ(entrylog_map[(kNative + 4) >> 1], 0) << "handed over by the page, not an unknown entry";
            EXPECT_EQ(entrylog_map[(kNative + 6) >> 1], 1);
        } else {
            EXPECT_TRUE(page3_calls.empty()) << "the interpreter loop uses no page";
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    page_table[3] = nullptr;
    std::free(entrylog_map);
    entrylog_map = nullptr;
}

}  // namespace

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

// The interpreter's control interface, the status register and the models.
#include <cstring>
#include <vector>

#include "cpu_fixture.h"

namespace {

using testmem::put32;

using Control = CpuTest;

// Hook returning a fixed 77, used only to see that the setter hands back the function now
// installed.
uint32_t my_hook(uint32_t) { return 77; }

// cpu68k_init leaves the tables marked built once and puts the default acknowledge hook back over
// my_hook. A null hook 6 or hook 7 yields defaults answering 1 and 0. The default acknowledge for
// level 3 answers 0xFFFFFFFF and clears int_level.
TEST_F(Control, InitBuildsOnceAndReinstallsHooks) {
    EXPECT_EQ(cpu68k_tables_built, 1);
    EXPECT_EQ(cpu68k_set_int_ack_hook(my_hook), my_hook);
    cpu68k_init();
    EXPECT_EQ(cpu68k.hooks[0], cpu68k_default_int_ack);
    EXPECT_EQ(cpu68k_set_hook6(nullptr)(0), 1u);
    EXPECT_EQ(cpu68k_set_hook7(nullptr)(0), 0u);
    cpu68k.int_level = 0x0300;
    EXPECT_EQ(cpu68k.hooks[0](3), 0xFFFFFFFFu);
    EXPECT_EQ(cpu68k.int_level, 0u);
}

// Reset reads the supervisor stack from address 0 and pc from 4, and enters supervisor state at
// mask 7. The user a[7] is saved into sp_bank[0] and data registers are kept. It then holds 40
// cycles to charge on the next run.
TEST_F(Control, ResetLoadsVectorsAndChargesResetCyclesOnNextRun) {
    put32(0, 0x00009000);
    put32(4, 0x00001000);
    code(0x1000, {0x4E71, 0x4E71, 0x4E71, 0x60FE});
    cpu68k.s = 0;
    cpu68k.a[7] = 0x1234;
    cpu68k.int_mask = 0;
    cpu68k.d[3] = 0xABCD;
    cpu68k_reset();
    EXPECT_EQ(cpu68k.a[7], 0x9000u);
    EXPECT_EQ(cpu68k.pc, 0x1000u);
    EXPECT_EQ(cpu68k.s, 4u);
    EXPECT_EQ(cpu68k.int_mask, 0x0700u);
    EXPECT_EQ(cpu68k.sp_bank[0], 0x1234u);
    EXPECT_EQ(cpu68k.d[3], 0xABCDu);
    EXPECT_EQ(cpu68k.reset_cycles, 40);
    // A budget not above the reset cycles returns them at once.
    EXPECT_EQ(cpu68k_run(30), 40);
    // The 30-cycle slice only paid the reset cycles, so no instruction ran. reset_cycles is
    // cleared, so they are charged just once.
    EXPECT_EQ(cpu68k.pc, 0x1000u);
    EXPECT_EQ(cpu68k.reset_cycles, 0);
    cpu68k_reset();
    // 100 - 40 = 60: three NOPs (12) then the idle loop ends the slice.
    int used = cpu68k_run(100);
    // After the three NOPs pc sits on the idle loop at 0x1006. cycles_start records the 60 left
    // once reset was paid.
    EXPECT_EQ(cpu68k.pc, 0x1006u);
    EXPECT_EQ(cpu68k_cycles_start, 60);
    EXPECT_GE(used, 60);
}

// A processor in the STOP state (stopped 1) spends the whole budget without fetching and leaves
// nothing in cycles_left.
TEST_F(Control, StoppedProcessorUsesWholeBudget) {
    cpu68k.stopped = 1;
    cpu68k.pc = 0x1000;
    EXPECT_EQ(cpu68k_run(500), 500);
    EXPECT_EQ(cpu68k.pc, 0x1000u);
    EXPECT_EQ(cpu68k_cycles_left, 0);
}

// The budget is checked only between instructions. After two MOVEQs 8 cycles are spent and 2
// remain, so the third still runs and 12 are returned.
TEST_F(Control, RunLoopChargesBaseCycles) {
    code(0x1000, {0x7001, 0x7202, 0x7403, 0x4E71});
    cpu68k.pc = 0x1000;
    EXPECT_EQ(cpu68k_run(10), 12);  // three MOVEQs of 4
    EXPECT_EQ(cpu68k.d[2], 3u);
    EXPECT_EQ(cpu68k.pc, 0x1006u);
    EXPECT_EQ(cpu68k.ppc, 0x1006u);
    EXPECT_EQ(cpu68k.da_backup[1], 2u);  // taken before the last instruction
    EXPECT_EQ(cpu68k.da_backup[2], 0u);
}

// cycles_used is start minus left, 100 - 40 = 60. adjust_slice(10) raises both, giving 50 left and
// still 60 used. stop_slice zeroes left and keeps used at 60.
TEST_F(Control, SliceControl) {
    cpu68k_cycles_start = 100;
    cpu68k_cycles_left = 40;
    EXPECT_EQ(cpu68k_cycles_used(), 60);
    cpu68k_adjust_slice(10);
    EXPECT_EQ(cpu68k_cycles_used(), 60);
    EXPECT_EQ(cpu68k_get_cycles_left(), 50);
    cpu68k_stop_slice();
    EXPECT_EQ(cpu68k_get_cycles_left(), 0);
    EXPECT_EQ(cpu68k_cycles_used(), 60);
}

// Levels are kept shifted into bits 8 to 10, so 3 becomes 0x0300. Level 7 raises nmi_pending only
// on the edge into 7, so repeating it adds nothing.
TEST_F(Control, InterruptLevelRequests) {
    cpu68k_set_irq_level(3);
    EXPECT_EQ(cpu68k.int_level, 0x0300u);
    cpu68k_set_irq_level(9);  // no such level: ignored
    EXPECT_EQ(cpu68k.int_level, 0x0300u);
    cpu68k_set_irq_level(7);
    EXPECT_EQ(cpu68k.nmi_pending, 1u);
    cpu68k.nmi_pending = 0;
    cpu68k_set_irq_level(7);  // no new edge
    EXPECT_EQ(cpu68k.nmi_pending, 0u);
}

TEST_F(Control, VirtualInterruptLines) {
    cpu68k_set_virtual_irq(3, 1);
    cpu68k_set_virtual_irq(5, 1);
    EXPECT_EQ(cpu68k.int_level, 0x0500u);
    cpu68k_set_virtual_irq(5, 0);
    EXPECT_EQ(cpu68k.int_level, 0x0300u);
    EXPECT_EQ(cpu68k_get_virtual_irq(3), 1);
    EXPECT_EQ(cpu68k_get_virtual_irq(5), 0);
    cpu68k_set_virtual_irq(0, 1);
    cpu68k_set_virtual_irq(3, 0);
    EXPECT_EQ(cpu68k.int_level, 0u);
    EXPECT_EQ(cpu68k.nmi_pending, 0u);
    cpu68k_set_virtual_irq(7, 1);
    EXPECT_EQ(cpu68k.int_level, 0x0700u);
    EXPECT_EQ(cpu68k.nmi_pending, 1u);
}

// Index 17 composes SR from 0x2700 and CCR 0x1F. Writing SR through set_register clears s without
// swapping stacks, unlike cpu68k_set_sr. Index 3 writes d[3], 10 writes a[2], 22 keeps 3 bits of
// sfc and 30 keeps 16 bits of ir. A state pointer reads that copy instead of cpu68k.
TEST_F(Control, Registers) {
    cpu68k_set_sr(0x2700);
    cpu68k_set_ccr(0x1F);
    EXPECT_EQ(cpu68k_get_register(nullptr, 17), 0x271Fu);
    cpu68k.a[7] = 0x9000;
    cpu68k.sp_bank[0] = 0x8000;
    cpu68k_set_register(17, 0x0000);
    EXPECT_EQ(cpu68k.a[7], 0x9000u);  // no exchange with the bank
    EXPECT_EQ(cpu68k.s, 0u);
    EXPECT_EQ(cpu68k_get_register(nullptr, 19), 0x9000u);  // USP is a[7] in user state
    EXPECT_EQ(cpu68k_get_register(nullptr, 31), 1u);
    EXPECT_EQ(cpu68k_get_register(nullptr, 32), 0u);
    cpu68k_set_register(40, 5);
    cpu68k_set_register(3, 0x33);
    cpu68k_set_register(10, 0xAA);
    EXPECT_EQ(cpu68k.d[3], 0x33u);
    EXPECT_EQ(cpu68k.a[2], 0xAAu);
    cpu68k_set_register(22, 0xFF);
    EXPECT_EQ(cpu68k.sfc, 7u);
    cpu68k_set_register(30, 0x12345);
    EXPECT_EQ(cpu68k.ir, 0x2345u);
    cpu68k_set_register(31, 4);
    EXPECT_EQ(cpu68k_get_register(nullptr, 31), 4u);
    cpu68k_state other = cpu68k;
    other.d[0] = 99;
    EXPECT_EQ(cpu68k_get_register(&other, 0), 99u);
}

// On model 1, 0xFFFF keeps T1 but drops T0 and M, reading back as 0xA71F. Each flag lives in its
// own word: X and C at bit 8, N and V at bit 7, and Z as not_z, which is zero when Z is set.
TEST_F(Control, StatusRegisterLoadAndCompose) {
    cpu68k_set_sr(0xFFFF);
    EXPECT_EQ(cpu68k.t1, 0x8000u);
    EXPECT_EQ(cpu68k.t0, 0u);
    EXPECT_EQ(cpu68k.s, 4u);
    EXPECT_EQ(cpu68k.m, 0u);
    EXPECT_EQ(cpu68k.int_mask, 0x0700u);
    EXPECT_EQ(cpu68k.x, 0x100u);
    EXPECT_EQ(cpu68k.n, 0x80u);
    EXPECT_EQ(cpu68k.not_z, 0u);
    EXPECT_EQ(cpu68k.v, 0x80u);
    EXPECT_EQ(cpu68k.c, 0x100u);
    EXPECT_EQ(cpu68k_get_sr(), 0xA71Fu);
    // Flag words count only their bit.
    cpu68k.c = 0xFF;
    // A nonzero not_z, even only in its top bit, means Z clear; c of 0xFF has bit 8 clear, so C is
    // clear.
    cpu68k.not_z = 0x80000000;
    EXPECT_EQ(cpu68k_get_sr() & 0x05, 0u);
}

// Crossing into supervisor state parks a[7] in sp_bank[0] and loads the ISP from sp_bank[4].
// Leaving it stores a[7] back into sp_bank[4] and restores the user stack.
TEST_F(Control, StatusRegisterSwitchesStacks) {
    cpu68k.s = 0;
    cpu68k.a[7] = 0x8000;
    cpu68k.sp_bank[4] = 0x9000;
    cpu68k_set_sr(0x2000);
    EXPECT_EQ(cpu68k.sp_bank[0], 0x8000u);
    EXPECT_EQ(cpu68k.a[7], 0x9000u);
    cpu68k_set_sr(0x0000);
    EXPECT_EQ(cpu68k.sp_bank[4], 0x9000u);
    EXPECT_EQ(cpu68k.a[7], 0x8000u);
}

// Models 0 and 11 are rejected, leaving the state byte-identical. A valid model swaps the cycle
// rows and model fields but keeps registers; model 2 carries a -4 adjustment for a short branch
// not taken.
TEST_F(Control, ModelSelection) {
    cpu68k.d[0] = 1;
    cpu68k.pc = 0x1234;
    cpu68k_state before = cpu68k;
    cpu68k_set_model(0);
    cpu68k_set_model(11);
    EXPECT_EQ(std::memcmp(&before, &cpu68k, sizeof cpu68k), 0);
    cpu68k_set_model(2);
    EXPECT_EQ(cpu68k.cycle_row, cpu68k_op_cycles[1]);
    EXPECT_EQ(cpu68k.cyc_bcc_b_not_taken, -4);
    EXPECT_EQ(cpu68k.d[0], 1u);
    EXPECT_EQ(cpu68k.pc, 0x1234u);
    EXPECT_EQ(cpu68k_get_sr(), cpu68k_get_sr());

    struct Row {
        unsigned model;
        uint32_t type, mask, sr_mask;
        int row, reset, has_pmmu;
    };
    const Row rows[] = {
        {1, 1, 0x00FFFFFF, 0xA71F, 0, 132, 0},    {2, 4, 0x00FFFFFF, 0xA71F, 1, 130, 0},
        {3, 8, 0x00FFFFFF, 0xF71F, 2, 518, 0},    {4, 16, 0xFFFFFFFF, 0xF71F, 2, 518, 0},
        {5, 32, 0xFFFFFFFF, 0xF71F, 3, 518, 0},   {6, 64, 0xFFFFFFFF, 0xF71F, 3, 518, 1},
        {7, 128, 0xFFFFFFFF, 0xF71F, 4, 518, 0},  {8, 256, 0xFFFFFFFF, 0xF71F, 4, 518, 1},
        {9, 512, 0xFFFFFFFF, 0xF71F, 4, 518, 1},  {10, 1024, 0xFFFFFFFF, 0xA71F, 1, 130, 0},
    };
    for (const Row& r : rows) {
        // State is cleared for each row so nothing set by the previous model carries over.
        cpu68k = cpu68k_state{};
        cpu68k_set_model(r.model);
        EXPECT_EQ(cpu68k.cpu_type, r.type) << r.model;
        EXPECT_EQ(cpu68k.address_mask, r.mask) << r.model;  // the 68LC040 too
        EXPECT_EQ(cpu68k.sr_mask, r.sr_mask) << r.model;
        EXPECT_EQ(cpu68k.cycle_row, cpu68k_op_cycles[r.row]) << r.model;
        EXPECT_EQ(cpu68k.exception_cycle_row, cpu68k_exception_cycles[r.row]) << r.model;
        EXPECT_EQ(cpu68k.cyc_reset_instr, r.reset) << r.model;
        EXPECT_EQ((int)cpu68k.has_pmmu, r.has_pmmu) << r.model;
    }
}

// With the 24-bit mask, A0 keeps 0x01FF0000 but the read lands at 0x00FF0000.
TEST_F(Control, AddressMaskAppliesToEveryAccess) {
    testmem::put16(0x00FF0000, 0x1234);
    cpu68k.a[0] = 0x01FF0000;
    code(0x1000, {0x46D0});  // MOVE (A0),SR
    testmem::logging = true;
    step(0x1000);
    EXPECT_EQ(cpu68k.a[0], 0x01FF0000u);
    ASSERT_FALSE(testmem::log.empty());
    EXPECT_EQ(testmem::log.back().addr, 0x00FF0000u);
}

// With a buffer or null, save_state returns sizeof(cpu68k_state); loading from null leaves the
// state as it was.
TEST_F(Control, SaveAndLoadState) {
    std::vector<uint8_t> buf(cpu68k_state_size());
    cpu68k.d[5] = 0x5555;
    EXPECT_EQ(cpu68k_save_state(buf.data()), sizeof(cpu68k_state));
    EXPECT_EQ(cpu68k_save_state(nullptr), sizeof(cpu68k_state));
    cpu68k.d[5] = 0;
    cpu68k_load_state(nullptr);
    EXPECT_EQ(cpu68k.d[5], 0u);
    cpu68k_load_state(buf.data());
    EXPECT_EQ(cpu68k.d[5], 0x5555u);
}

// Halt is stopped 2, apart from STOP's 1, and reset clears it.
TEST_F(Control, HaltStopsUntilReset) {
    cpu68k_halt();
    EXPECT_EQ(cpu68k.stopped, 2u);
    cpu68k_reset();
    EXPECT_EQ(cpu68k.stopped, 0u);
}

}  // namespace

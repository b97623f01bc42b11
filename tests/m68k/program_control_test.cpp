// Program control and status-register instructions, and the later models'
// entries.
#include "cpu_fixture.h"

namespace {

using testmem::get16;
using testmem::get32;
using testmem::put16;
using testmem::put32;

// Points each of the first 64 vectors at its own address, 0x100000 + 16 × vector, so a test can
// tell which exception ran from the PC alone. handler_of gives the same value, e.g. vector 8 →
// 0x100080.
class Program : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        for (unsigned v = 0; v < 64; v++) put32(v * 4, 0x100000 + v * 0x10);
        // With A7 at 0x9000 a pushed long lands at 0x8FFC and a six-byte frame starts at 0x8FFA,
        // the addresses the tests read back.
        cpu68k.a[7] = 0x9000;
    }
    static uint32_t handler_of(unsigned vec) { return 0x100000 + vec * 0x10; }
};

TEST_F(Program, JmpToItselfSkipsIdleLoop) {
    cpu68k.a[0] = 0x1000;
    code(0x1000, {0x4ED0});
    // JMP (A0) with A0 = 0x1000 jumps to itself. The expected results fit the budget's remainder
    // modulo the JMP's 8 cycles, less 8: 1000 gives 0 − 8 = −8 and 1003 gives 3 − 8 = −5.
    EXPECT_EQ(exec(0x1000, 1000), -8);
    EXPECT_EQ(exec(0x1000, 1003), -5);
    cpu68k.a[0] = 0x2000;
    // Once the target moves to 0x2000 the JMP no longer jumps to itself, and only 8 cycles leave
    // the budget (1003 − 8 = 995).
    EXPECT_EQ(exec(0x1000, 1003), 995);
    EXPECT_EQ(cpu68k.pc, 0x2000u);
}

TEST_F(Program, JmpAndJsrAddressing) {
    struct Case {
        uint32_t op, ext;
        uint32_t target;
        int cycles;
    };
    cpu68k.a[1] = 0x3000;
    cpu68k.d[2] = 0x0001FFFF;  // index -1 as a word, 0x1FFFF as a long
    // With D2.W = −1, (4,A1,D2.W) is 0x3000 − 1 + 4 = 0x3003, and the long index gives 0x3000 +
    // 0x1FFFF + 4 = 0x23003. PC-relative forms count from the extension word at 0x1002, so 0x1002
    // + 0x100 = 0x1102 and 0x1002 − 1 + 0x10 = 0x1011.
    const Case cases[] = {
        {0x4ED1, 0, 0x3000, 8},          {0x4EE9, 0x0010, 0x3010, 10},     {0x4EF1, 0x2004, 0x3003, 14},
        {0x4EF1, 0x2804, 0x23003, 14},   {0x4EF8, 0x8000, 0xFFFF8000, 10}, {0x4EFA, 0x0100, 0x1102, 10},
        {0x4EFB, 0x2010, 0x1011, 14},    {0x4E91, 0, 0x3000, 16},          {0x4EB8, 0x8000, 0xFFFF8000, 18},
    };
    for (const Case& c : cases) {
        // A7 is reset before each case, so only the last JSR's push is left for the checks after
        // the loop.
        cpu68k.a[7] = 0x9000;
        code(0x1000, {c.op, c.ext});
        EXPECT_EQ(step(0x1000), c.cycles) << std::hex << c.op;
        EXPECT_EQ(cpu68k.pc, c.target) << std::hex << c.op;
    }
    // JSR abs.W stacks the address after its extension word.
    EXPECT_EQ(cpu68k.a[7], 0x8FFCu);
    EXPECT_EQ(get32(0x8FFC), 0x1004u);
    // Absolute long needs two extension words, which the two-word case table cannot hold.
    code(0x1000, {0x4EF9, 0x0012, 0x3456});
    step(0x1000);
    EXPECT_EQ(cpu68k.pc, 0x123456u);
}

TEST_F(Program, RtsAndRtr) {
    put32(0x9000, 0x4444);
    code(0x1000, {0x4E75});
    EXPECT_EQ(step(0x1000), 16);
    EXPECT_EQ(cpu68k.pc, 0x4444u);
    EXPECT_EQ(cpu68k.a[7], 0x9004u);

    cpu68k.a[7] = 0x9000;
    cpu68k.t1 = 0x8000;
    // Only the five condition bits of the stacked 0xFFFF reach SR, giving the low byte 0x1F.
    put16(0x9000, 0xFFFF);
    put32(0x9002, 0x5555);
    code(0x1000, {0x4E77});
    EXPECT_EQ(step(0x1000), 20);
    EXPECT_EQ(cpu68k.pc, 0x5555u);
    EXPECT_EQ(cpu68k.a[7], 0x9006u);
    EXPECT_EQ(cpu68k_get_sr(), 0xA71Fu);  // S, T1 and the mask kept
}

TEST_F(Program, RteToUserState) {
    // sp_bank is indexed by the value of s (0 user, 4 supervisor). RTE to user state moves A7 to
    // the user pointer and leaves the popped supervisor pointer, 0x9000 + 6, in sp_bank[4].
    cpu68k.sp_bank[0] = 0x7000;
    put16(0x9000, 0x0000);
    put32(0x9002, 0x6000);
    cpu68k.run_mode = 2;
    code(0x1000, {0x4E73});
    EXPECT_EQ(step(0x1000), 20);
    EXPECT_EQ(cpu68k.pc, 0x6000u);
    EXPECT_EQ(cpu68k.s, 0u);
    EXPECT_EQ(cpu68k.a[7], 0x7000u);
    EXPECT_EQ(cpu68k.sp_bank[4], 0x9006u);
    EXPECT_EQ(cpu68k.run_mode, 0u);
    // In user state it is privileged.
    code(0x1000, {0x4E73});
    step(0x1000);
    EXPECT_EQ(cpu68k.pc, handler_of(8));
}

TEST_F(Program, RteTakesInterruptOfLoweredMask) {
    cpu68k.int_level = 0x0300;
    // The stacked SR 0x2000 drops the mask to 0, below the pending level 3, so the interrupt is
    // taken right after RTE through vector 24 + 3 = 27.
    put16(0x9000, 0x2000);
    put32(0x9002, 0x6000);
    code(0x1000, {0x4E73});
    step(0x1000);
    EXPECT_EQ(cpu68k.pc, handler_of(27));
    EXPECT_EQ(get32(0x9002), 0x6000u);  // the new pc is stacked in the same place
}

TEST_F(Program, StopEndsSlice) {
    code(0x1000, {0x4E72, 0x2000});
    EXPECT_EQ(exec(0x1000, 100), 0);
    EXPECT_EQ(cpu68k.stopped, 1u);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
    EXPECT_EQ(cpu68k_get_sr() & 0xFF00, 0x2000u);
    cpu68k.stopped = 0;
    cpu68k.int_mask = 0x0700;
    EXPECT_EQ(exec(0x1000, 3), -1);
    cpu68k.stopped = 0;
    // C++ truncates −6 % 4 to −2, so the expected result is −2 − 4 = −6, the same budget that was
    // passed in.
    EXPECT_EQ(exec(0x1000, -6), -6 % 4 - 4);
}

TEST_F(Program, StopWithPendingInterruptTakesItAndStillEndsSlice) {
    cpu68k.int_level = 0x0300;
    code(0x1000, {0x4E72, 0x2000});
    EXPECT_EQ(exec(0x1000, 100), 0);
    EXPECT_EQ(cpu68k.stopped, 0u);
    EXPECT_EQ(cpu68k.pc, handler_of(27));
    // The interrupt frame holds 0x1004, the address after STOP and its immediate word, as the
    // return PC.
    EXPECT_EQ(get32(0x8FFC), 0x1004u);
}

TEST_F(Program, StopInUserStateIsPrivileged) {
    cpu68k.s = 0;
    cpu68k.sp_bank[4] = 0x9000;
    code(0x1000, {0x4E72, 0x2000});
    // 34 is row 0's charge for vector 8 in the exception cycle table. The frame goes to the
    // supervisor stack taken from sp_bank[4].
    EXPECT_EQ(step(0x1000), 34);
    EXPECT_EQ(cpu68k.stopped, 0u);
    EXPECT_EQ(cpu68k.pc, handler_of(8));
}

TEST_F(Program, ResetAndNop) {
    code(0x1000, {0x4E70});
    EXPECT_EQ(step(0x1000), 132);
    EXPECT_EQ(cpu68k.pc, 0x1002u);
    cpu68k_set_model(4);
    // RESET's table entry is 0, so its cost comes from its own charge: 132 above, and 518 under
    // model 4, seen here as what exec leaves of the budget.
    EXPECT_EQ(exec(0x1000, 1000), 1000 - 518);
    cpu68k_set_model(1);
    code(0x1000, {0x4E71});
    EXPECT_EQ(step(0x1000), 4);
    EXPECT_EQ(cpu68k.pc, 0x1002u);
}

TEST_F(Program, Trapv) {
    code(0x1000, {0x4E76});
    EXPECT_EQ(step(0x1000), 4);
    EXPECT_EQ(cpu68k.pc, 0x1002u);
    cpu68k.v = 0x80;
    // With V set, TRAPV traps through vector 7 at a charge of 34 and stacks the next instruction's
    // address, 0x1002.
    EXPECT_EQ(step(0x1000), 34);
    EXPECT_EQ(cpu68k.pc, handler_of(7));
    EXPECT_EQ(get32(0x8FFC), 0x1002u);
}

TEST_F(Program, MoveFromSr) {
    cpu68k.s = 0;
    cpu68k.int_mask = 0x0300;
    cpu68k_set_ccr(0x15);
    cpu68k.d[0] = 0xFFFFFFFF;
    code(0x1000, {0x40C0});
    EXPECT_EQ(step(0x1000), 6);  // allowed in user state
    // Only the low word changes: mask 3 and CCR 0x15 give 0x0315, and D0's upper 0xFFFF stays.
    EXPECT_EQ(cpu68k.d[0], 0xFFFF0315u);
    cpu68k.a[1] = 0x4000;
    testmem::logging = true;
    code(0x1000, {0x40E1});  // MOVE SR,-(A1)
    EXPECT_EQ(step(0x1000), 14);
    EXPECT_EQ(cpu68k.a[1], 0x3FFEu);
    EXPECT_EQ(get16(0x3FFE), 0x0315u);
    // The destination at 0x3FFE must be written without first being read, which the access log
    // would reveal.
    for (const auto& a : testmem::log) EXPECT_FALSE(a.kind == 'r' && a.addr == 0x3FFE) << "destination read";
}

TEST_F(Program, MoveToCcrAndSr) {
    cpu68k.int_mask = 0x0200;
    code(0x1000, {0x44FC, 0x001F});
    EXPECT_EQ(step(0x1000), 16);
    // The upper byte (S and mask 2) is kept and the condition bits become 0x1F.
    EXPECT_EQ(cpu68k_get_sr(), 0x221Fu);
    EXPECT_EQ(cpu68k.pc, 0x1004u);

    cpu68k.d[3] = 0x0000A700;
    code(0x1000, {0x46C3});
    EXPECT_EQ(step(0x1000), 12);
    EXPECT_EQ(cpu68k_get_sr(), 0xA700u);

    cpu68k.s = 0;
    cpu68k.sp_bank[4] = 0x9000;
    cpu68k.d[3] = 0x2700;
    uint32_t before = cpu68k_get_sr();
    // The code at 0x1000 is still MOVE D3,SR. In user state it goes to vector 8, and the frame on
    // the supervisor stack starts at 0x8FFA with the SR from before the exception.
    EXPECT_EQ(step(0x1000), 34);
    EXPECT_EQ(get16(0x8FFA), before);
    EXPECT_EQ(cpu68k.pc, handler_of(8));
}

TEST_F(Program, LaterModelInstructionsRaiseExceptions) {
    struct Case {
        unsigned model;
        uint32_t op;
        unsigned vector;
    };
    // Each opcode runs on a model where it is expected to trap: vector 4 (illegal instruction) or
    // 11 (line F).
    const Case cases[] = {
        {1, 0x4E7A, 4}, {4, 0x49C0, 4}, {1, 0xF280, 11}, {4, 0xF280, 11}, {9, 0xF280, 11},
        {1, 0x50FC, 4}, {2, 0x42C0, 4}, {9, 0xF518, 11}, {6, 0xF048, 11},
    };
    for (const Case& c : cases) {
        cpu68k_set_model(c.model);
        cpu68k.a[7] = 0x9000;
        code(0x1000, {c.op});
        exec(0x1000, 1000);
        EXPECT_EQ(cpu68k.pc, handler_of(c.vector)) << std::hex << c.op;
        // The stacked PC is the trapping instruction's own address, 0x1000. Under model 1 it sits
        // at 0x8FFC; under the other models it sits two bytes lower, at 0x8FFA.
        EXPECT_EQ(get32(c.model == 1 ? 0x8FFC : 0x8FFA), 0x1000u) << std::hex << c.op;
    }
}

TEST_F(Program, Move16CopiesFourLongs) {
    for (uint32_t i = 0; i < 16; i++) testmem::put8(0x100 + i, 0xA0 + i);
    cpu68k.a[0] = 0x100;
    cpu68k.a[1] = 0x200;
    // The opcode's low three bits name the source (A0) and bits 14-12 of the extension word name
    // the destination (A1).
    code(0x1000, {0xF620, 0x9000});
    step(0x1000);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(testmem::get8(0x200 + i), 0xA0 + i);
    EXPECT_EQ(cpu68k.a[0], 0x110u);
    EXPECT_EQ(cpu68k.a[1], 0x210u);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
    // The same register on both sides advances twice.
    cpu68k.a[2] = 0x300;
    code(0x1000, {0xF622, 0xA000});
    step(0x1000);
    // Both fields name A2, so 0x300 + 16 + 16 = 0x320.
    EXPECT_EQ(cpu68k.a[2], 0x320u);
}

}  // namespace

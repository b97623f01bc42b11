// Exception processing, interrupts and the bus-error sequence.
#include "cpu_fixture.h"

namespace {

using testmem::get16;
using testmem::get32;
using testmem::put32;

// Vectors 0 to 63 point at 0x100000 + 16 * vector, so the pc after an exception names the vector
// taken; handler_of maps a vector back to that address.
class Exceptions : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        for (unsigned v = 0; v < 64; v++) put32(v * 4, 0x100000 + v * 0x10);
    }
    static uint32_t handler_of(unsigned vec) { return 0x100000 + vec * 0x10; }
    // User state with the given USP in a[7] and ISP in the bank.
    static void user_state(uint32_t usp, uint32_t isp) {
        cpu68k.s = 0;
        cpu68k.a[7] = usp;
        cpu68k.sp_bank[4] = isp;
    }
};

// The user stack 0x8000 moves to sp_bank[0], and the 6-byte frame goes onto the ISP. It holds the
// old SR, 0x0004 with Z set in user state, at 0x8FFA and the opcode's address at 0x8FFC. The cost
// is 34 cycles.
TEST_F(Exceptions, IllegalFromUserState) {
    user_state(0x8000, 0x9000);
    cpu68k_set_ccr(0x04);
    cpu68k.int_mask = 0;
    code(0x1000, {0x4AFC});
    EXPECT_EQ(step(0x1000), 34);
    EXPECT_EQ(cpu68k.sp_bank[0], 0x8000u);
    EXPECT_EQ(cpu68k.a[7], 0x8FFAu);
    EXPECT_EQ(get16(0x8FFA), 0x0004u);
    EXPECT_EQ(get32(0x8FFC), 0x1000u);
    EXPECT_EQ(cpu68k.s, 4u);
    EXPECT_EQ(cpu68k.pc, handler_of(4));
}

// Model 2 adds a format word, making an 8-byte frame. Its offset 4 * 4 = 0x0010 sits at 0x8FFE,
// with pc and SR below it; the cost is 38 cycles.
TEST_F(Exceptions, LaterModelsPushFormatWord) {
    cpu68k_set_model(2);
    user_state(0x8000, 0x9000);
    cpu68k_set_ccr(0x04);
    cpu68k.int_mask = 0;
    code(0x1000, {0x4AFC});
    EXPECT_EQ(exec(0x1000, 1000), 1000 - 38);
    EXPECT_EQ(cpu68k.a[7], 0x8FF8u);
    EXPECT_EQ(get16(0x8FFE), 0x0010u);
    EXPECT_EQ(get32(0x8FFA), 0x1000u);
    EXPECT_EQ(get16(0x8FF8), 0x0004u);
}

// TRAP #3 uses vector 32 + 3 = 35 and stacks the address after itself, 0x2002.
TEST_F(Exceptions, TrapStacksNextInstruction) {
    cpu68k.a[7] = 0x9000;
    code(0x2000, {0x4E43});
    EXPECT_EQ(step(0x2000), 34);
    EXPECT_EQ(get32(0x8FFC), 0x2002u);
    EXPECT_EQ(cpu68k.pc, handler_of(35));
}

// vbr relocates the table, so vector 4 is read at 0x200000 + 16. Trace is cleared on entry while
// the stacked SR keeps T1.
TEST_F(Exceptions, VectorBaseAndTraceBits) {
    cpu68k.a[7] = 0x9000;
    cpu68k.vbr = 0x200000;
    cpu68k.t1 = 0x8000;
    put32(0x200000 + 4 * 4, 0x123456);
    code(0x2000, {0x4AFC});
    step(0x2000);
    EXPECT_EQ(cpu68k.pc, 0x123456u);
    EXPECT_EQ(cpu68k.t1, 0u);
    EXPECT_EQ(get16(0x8FFA) & 0x8000, 0x8000u);
}

// On model 4 with M set, the frame goes on the master stack in sp_bank[6], 0xA000 - 8; the user
// stack is saved.
TEST_F(Exceptions, MasterStackOnLaterModels) {
    cpu68k_set_model(4);
    cpu68k.m = 2;
    cpu68k.s = 0;
    cpu68k.a[7] = 0x8000;
    cpu68k.sp_bank[4] = 0x9000;
    cpu68k.sp_bank[6] = 0xA000;
    code(0x1000, {0x4AFC});
    exec(0x1000, 1000);
    EXPECT_EQ(cpu68k.a[7], 0xA000u - 8);
    EXPECT_EQ(cpu68k.sp_bank[0], 0x8000u);
}

// The privilege check comes before the immediate word is fetched, so 0x1002 never appears in the
// log and the opcode's address is stacked.
TEST_F(Exceptions, PrivilegeViolationFetchesNoExtensionWord) {
    user_state(0x8000, 0x9000);
    code(0x1000, {0x46FC, 0x2700});  // MOVE #$2700,SR
    testmem::logging = true;
    EXPECT_EQ(step(0x1000), 34);
    for (const auto& a : testmem::log) EXPECT_NE(a.addr, 0x1002u) << "extension word read";
    EXPECT_EQ(get32(0x8FFC), 0x1000u);
    EXPECT_EQ(cpu68k.pc, handler_of(8));
}

// cpu68k_set_sr checks pending interrupts. Level 3 against mask 3 is not taken. Level 4 takes
// autovector 24 + 4 = 28, stacks the old mask 3, raises the mask to 4 and clears int_level through
// the default acknowledge. It charges 44 cycles from cycles_left.
TEST_F(Exceptions, InterruptLevelAgainstMask) {
    cpu68k.a[7] = 0x9000;
    cpu68k.pc = 0x3000;
    cpu68k.int_mask = 0x0300;
    cpu68k.int_level = 0x0300;
    cpu68k_cycles_left = 1000;
    cpu68k_set_sr(cpu68k_get_sr());
    EXPECT_EQ(cpu68k.pc, 0x3000u);
    EXPECT_EQ(cpu68k_cycles_left, 1000);

    cpu68k.int_level = 0x0400;
    cpu68k_set_sr(cpu68k_get_sr());
    EXPECT_EQ(cpu68k.pc, handler_of(28));
    EXPECT_EQ(get16(0x8FFA) & 0x0700, 0x0300u);
    EXPECT_EQ(get32(0x8FFC), 0x3000u);
    EXPECT_EQ(cpu68k.int_mask, 0x0400u);
    EXPECT_EQ(cpu68k.int_level, 0u);
    EXPECT_EQ(cpu68k_cycles_left, 1000 - 44);
}

// An interrupt is taken at the start of cpu68k_run only when level exceeds mask. The handler's
// self-branch then ends the slice with ppc on it. Otherwise the request stays pending and pc never
// leaves 0x1000.
TEST_F(Exceptions, EveryLevelTakesItsAutovectorAtRunStart) {
    code(0x1000, {0x60FE});
    for (unsigned level = 1; level <= 7; level++) {
        for (unsigned mask = 0; mask < 7; mask++) {
            cpu68k.s = 4;
            cpu68k.a[7] = 0x9000;
            cpu68k.pc = 0x1000;
            cpu68k.int_mask = mask << 8;
            cpu68k_set_irq_level(level);
            // Level 7 also raises an NMI edge; clearing it tests the level path alone.
            cpu68k.nmi_pending = 0;
            code(handler_of(24 + level), {0x60FE});
            cpu68k_run(100);
            if (level > mask) {
                EXPECT_EQ(cpu68k.int_mask, level << 8) << level << "/" << mask;
                EXPECT_EQ(get16(0x8FFA) & 0x0700, mask << 8) << level << "/" << mask;
                EXPECT_EQ(cpu68k.int_level, 0u);
                EXPECT_EQ(cpu68k.ppc, handler_of(24 + level)) << level << "/" << mask;
            } else {
                EXPECT_EQ(cpu68k.ppc, 0x1000u) << level << "/" << mask;
                EXPECT_EQ(cpu68k.int_level, level << 8);
            }
            // Drops the request so the next case starts with none pending.
            cpu68k_set_irq_level(0);
        }
    }
}

// Exception cycles come from the model's exception row: 44, 46 and 30 for models 1, 2 and 4.
TEST_F(Exceptions, InterruptChargesExceptionCyclesOfTheModel) {
    const int cycles[] = {44, 46, 30};
    const unsigned models[] = {1, 2, 4};
    for (int i = 0; i < 3; i++) {
        cpu68k_set_model(models[i]);
        cpu68k.a[7] = 0x9000;
        cpu68k.int_mask = 0;
        cpu68k.int_level = 0x0200;
        cpu68k_cycles_left = 1000;
        cpu68k_set_sr(0x2000);
        EXPECT_EQ(cpu68k_cycles_left, 1000 - cycles[i]) << models[i];
    }
}

// A zero in vector 29 sends level 5 to vector 15 instead. Model 2 still stacks 29 * 4 as the
// offset.
TEST_F(Exceptions, UninitialisedInterruptVector) {
    cpu68k.a[7] = 0x9000;
    cpu68k.int_mask = 0;
    put32(29 * 4, 0);
    cpu68k.int_level = 0x0500;
    cpu68k_set_sr(0x2000);
    EXPECT_EQ(cpu68k.pc, handler_of(15));
    // Later models stack the autovector's offset even then.
    SetUp();
    cpu68k_set_model(2);
    cpu68k.a[7] = 0x9000;
    put32(29 * 4, 0);
    cpu68k.int_level = 0x0500;
    cpu68k_set_sr(0x2000);
    EXPECT_EQ(cpu68k.pc, handler_of(15));
    EXPECT_EQ(get16(0x8FFE), 29u * 4);
}

// Lowering the mask to 0 lets the pending level 5 in at once. That costs 16 + 44 cycles, stacking
// the new SR 0x2000 and the pc past the 4-byte instruction, 0x1004.
TEST_F(Exceptions, MoveToSrTakesPendingInterrupt) {
    cpu68k.a[7] = 0x9000;
    cpu68k.int_level = 0x0500;
    code(0x1000, {0x46FC, 0x2000});
    EXPECT_EQ(step(0x1000), 16 + 44);
    EXPECT_EQ(cpu68k.pc, handler_of(29));
    EXPECT_EQ(get16(0x8FFA), 0x2000u);
    EXPECT_EQ(get32(0x8FFC), 0x1004u);
    EXPECT_EQ(cpu68k.int_mask, 0x0500u);
}

// Two level-7 requests leave one edge. The edge is taken despite mask 7 before the NOP runs, so
// 0x1000 is stacked and the edge is consumed.
TEST_F(Exceptions, NmiEdgeIsTakenDespiteMask) {
    cpu68k.a[7] = 0x9000;
    cpu68k_set_irq_level(7);
    cpu68k_set_irq_level(7);
    EXPECT_EQ(cpu68k.nmi_pending, 1u);
    cpu68k.nmi_pending = 1;
    code(0x1000, {0x4E71});
    cpu68k.pc = 0x1000;
    cpu68k_run(4);
    EXPECT_EQ(cpu68k.nmi_pending, 0u);
    EXPECT_EQ(cpu68k.int_mask, 0x0700u);
    EXPECT_EQ(get32(0x8FFC), 0x1000u);
}

// A halted processor (stopped 2) spends the budget, drops the NMI edge without stacking and leaves
// pc alone.
TEST_F(Exceptions, HaltedProcessorLosesNmi) {
    cpu68k.a[7] = 0x9000;
    cpu68k.stopped = 2;
    cpu68k.nmi_pending = 1;
    cpu68k.pc = 0x1000;
    EXPECT_EQ(cpu68k_run(500), 500);
    EXPECT_EQ(cpu68k.nmi_pending, 0u);
    EXPECT_EQ(cpu68k.a[7], 0x9000u);
    EXPECT_EQ(cpu68k.pc, 0x1000u);
    // A level request stays pending while halted.
    cpu68k.int_level = 0x0700;
    cpu68k.int_mask = 0;
    cpu68k_run(500);
    EXPECT_EQ(cpu68k.int_level, 0x0700u);
}

// STOP ends when an unmasked level arrives: level 2 goes through vector 26 and stopped returns to
// 0.
TEST_F(Exceptions, StopEndsOnInterrupt) {
    cpu68k.a[7] = 0x9000;
    cpu68k.stopped = 1;
    cpu68k.int_mask = 0;
    cpu68k.int_level = 0x0200;
    cpu68k.pc = 0x1000;
    code(handler_of(26), {0x60FE});
    cpu68k_run(100);
    EXPECT_EQ(cpu68k.stopped, 0u);
    EXPECT_EQ(cpu68k.pc, handler_of(26));
}

// The fault leaves the run with run_active 0 and run_mode 2. Registers come from the backup taken
// before the faulting instruction, so A0's postincrement is undone while the earlier MOVEQ stays.
// The frame is 58 bytes, with the faulting opcode's address 0x1002 at offset 2.
TEST_F(Exceptions, BusErrorInsideRunStacksLongFrameAndResumes) {
    cpu68k.a[7] = 0x9000;
    cpu68k.d[0] = 0x11111111;
    cpu68k.a[0] = 0x5000;
    testmem::fault_addr = 0x5000;
    // MOVEQ #5,D0 then MOVE16 (A0)+,(A1)+, whose read of (A0) faults; the
    // vector-2 handler branches to itself, which ends the slice.
    code(0x1000, {0x7005, 0xF620, 0x1000});
    code(handler_of(2), {0x60FE});
    cpu68k.pc = 0x1000;
    cpu68k_run(200);
    EXPECT_EQ(cpu68k_run_active, 0);
    EXPECT_EQ(cpu68k.run_mode, 2u);
    EXPECT_EQ(cpu68k.d[0], 5u);          // the MOVEQ before the fault stays done
    EXPECT_EQ(cpu68k.a[0], 0x5000u);     // registers restored from the backup
    EXPECT_EQ(cpu68k.a[7], 0x9000u - 58);
    EXPECT_EQ(get16(0x9000 - 58 + 6), 0x8008u);
    EXPECT_EQ(get32(0x9000 - 58 + 2), 0x1002u);
    EXPECT_EQ(cpu68k.pc, handler_of(2));
}

// With no run active, the 58-byte frame goes onto the backup a7 0x9000 with ppc as its pc. pc
// moves to vector 2 and control returns. cycles_left becomes 100 + 4 - 50, the 4 matching NOP's
// base cycles in ir.
TEST_F(Exceptions, BusErrorOutsideRunDoesNotJump) {
    cpu68k.a[7] = 0x8000;  // changed by the instruction; the backup holds 0x9000
    cpu68k.da_backup[15] = 0x9000;
    cpu68k.ppc = 0x1234;
    cpu68k.ir = 0x4E71;
    cpu68k_cycles_left = 100;
    cpu68k_bus_error();  // no run active: the frame is stacked, control returns
    EXPECT_EQ(cpu68k.pc, handler_of(2));
    EXPECT_EQ(get32(0x9000 - 58 + 2), 0x1234u);
    EXPECT_EQ(cpu68k.run_mode, 2u);
    EXPECT_EQ(cpu68k_cycles_left, 100 + 4 - 50);
}

// run_mode 1 marks a bus error already under way; a second one halts with stopped 2 and stacks
// nothing.
TEST_F(Exceptions, DoubleBusFaultHalts) {
    cpu68k.a[7] = 0x9000;
    cpu68k.run_mode = 1;
    cpu68k_bus_error();
    EXPECT_EQ(cpu68k.stopped, 2u);
    EXPECT_EQ(cpu68k.a[7], 0x9000u);
}

// Every opcode without an instruction on the 68000 (the illegal-instruction
// default and the later models' entries, which have 0 base cycles there, RESET
// aside) and every line-A and line-F opcode but MOVE16 ends in its exception,
// stacking the opcode's address, with 34 cycles in all.
TEST_F(Exceptions, WholeOpcodeSpaceOfExceptionHandlers) {
    // Opcodes that fit none of the three cases, such as MOVE16 at 0xF620 to 0xF627, are skipped.
    // ASSERT stops at the first mismatch, printing the opcode in hex.
    for (unsigned op = 0; op < 65536; op++) {
        unsigned vec;
        if ((op & 0xF000) != 0xA000 && (op & 0xF000) != 0xF000 &&
            (cpu68k_op_table[op] == op68k_illegal || (cpu68k_op_cycles[0][op] == 0 && op != 0x4E70)))
            vec = 4;
        else if ((op & 0xF000) == 0xA000) vec = 10;
        else if ((op & 0xF000) == 0xF000 && (op & 0xFFF8) != 0xF620) vec = 11;
        else continue;
        // Each exception enters supervisor state and pushes 6 bytes, so s and a[7] are restored
        // for every opcode.
        cpu68k.s = 4;
        cpu68k.a[7] = 0x9000;
        code(0x1000, {op});
        ASSERT_EQ(step(0x1000), 34) << std::hex << op;
        ASSERT_EQ(cpu68k.pc, handler_of(vec)) << std::hex << op;
        ASSERT_EQ(get32(0x8FFC), 0x1000u) << std::hex << op;
    }
}

}  // namespace

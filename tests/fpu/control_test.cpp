// Control registers, FMOVEM, FScc, FBcc, FSAVE and FRESTORE.
#include "fpu_fixture.h"

namespace fputest {
namespace {

// ---------------------------------------------------------------- control registers

TEST_F(FpuTest, ControlRegistersSaveAndRestoreThroughTheStack) {
    // The stack pointer starts at 0x3000, so three longs pushed through -(A7) land at 0x2FF4
    // through 0x2FFF, memory the fixture has just zeroed.
    cpu68k.a[7] = 0x3000;
    cpu68k.fpcr = 0x00000010;  // toward zero
    cpu68k.fpsr = 0x08000000;
    cpu68k.fpiar = 0x00012345;
    // Command word 0xBC00 has bit 13 set for a store, and bits 12, 11 and 10 select FPCR, FPSR and
    // FPIAR. Opcode 0xF227 carries mode 4 register 7 in its low six bits.
    op0(0xF227, {0xBC00});  // FMOVEM.L FPCR/FPSR/FPIAR,-(A7)
    EXPECT_EQ(cpu68k.a[7], 0x3000u - 12);
    // FPCR at the lowest address, FPIAR at the highest
    EXPECT_EQ(get32(0x2FF4), 0x00000010u);
    EXPECT_EQ(get32(0x2FF8), 0x08000000u);
    EXPECT_EQ(get32(0x2FFC), 0x00012345u);
    // Moving control registers costs 10 cycles as a unit, the same as for one register or none
    // (see the three-move case further down).
    EXPECT_EQ(cycles_used(), 10);

    // Zeroing the registers first shows that the values really come back from memory and are not
    // simply left over.
    cpu68k.fpcr = cpu68k.fpsr = cpu68k.fpiar = 0;
    // 0x9C00 is the same list with bit 13 clear, so memory feeds the registers, and (A7)+ hands A7
    // back at 0x3000.
    op0(0xF21F, {0x9C00});  // FMOVEM.L (A7)+,FPCR/FPSR/FPIAR
    EXPECT_EQ(cpu68k.a[7], 0x3000u);
    EXPECT_EQ(cpu68k.fpcr, 0x00000010u);
    EXPECT_EQ(cpu68k.fpsr, 0x08000000u);
    EXPECT_EQ(cpu68k.fpiar, 0x00012345u);
    // Loading FPCR also sets the softfloat rounding mode: bits 5-4 of 0x10 give mode 1.
    EXPECT_EQ(sf_rounding_mode, 1);
}

TEST_F(FpuTest, ControlRegisterPairsKeepTheirOrder) {
    cpu68k.a[0] = 0x3000;
    cpu68k.fpcr = 0x20;
    cpu68k.fpiar = 0xABCD;
    // Bits 12 and 10 pick FPCR and FPIAR. Skipping FPSR leaves no gap, so eight bytes are used and
    // A0 ends at 0x2FF8.
    op0(0xF220, {0xB400});  // FMOVEM.L FPCR/FPIAR,-(A0)
    EXPECT_EQ(cpu68k.a[0], 0x2FF8u);
    EXPECT_EQ(get32(0x2FF8), 0x20u);
    EXPECT_EQ(get32(0x2FFC), 0xABCDu);
}

TEST_F(FpuTest, ControlRegistersThroughAFixedAddressAreConsecutive) {
    cpu68k.a[2] = 0x2000;
    cpu68k.fpcr = 1;
    cpu68k.fpsr = 2;
    cpu68k.fpiar = 3;
    // Opcode 0xF22A is mode 5 register 2, a 16-bit displacement, so 16 plus A2 = 0x2000 gives
    // 0x2010. The longs follow each other upward in the order FPCR, FPSR, FPIAR.
    op0(0xF22A, {0xBC00, 0x0010});  // FMOVEM.L FPCR/FPSR/FPIAR,(16,A2)
    EXPECT_EQ(get32(0x2010), 1u);
    EXPECT_EQ(get32(0x2014), 2u);
    EXPECT_EQ(get32(0x2018), 3u);
    EXPECT_EQ(cpu68k.pc, CODE + 6);  // one displacement word only

    cpu68k.fpcr = cpu68k.fpsr = cpu68k.fpiar = 0;
    // 0xF212 is (A2) with FPCR/FPSR. Memory at 0x2000 still holds zeroes here, so FPCR must stay
    // 0, and only the second run, after the two puts, shows loaded values.
    op0(0xF212, {0x9800});  // FMOVEM.L (A2),FPCR/FPSR
    EXPECT_EQ(cpu68k.fpcr, 0u);
    put32(0x2000, 0x30);
    put32(0x2004, 0x04000000);
    op0(0xF212, {0x9800});
    EXPECT_EQ(cpu68k.fpcr, 0x30u);
    EXPECT_EQ(cpu68k.fpsr, 0x04000000u);
    // A plain (A2) address is read but never moved.
    EXPECT_EQ(cpu68k.a[2], 0x2000u);
}

TEST_F(FpuTest, ControlRegistersFromImmediatesTakeOneLongEach) {
    // Opcode 0xF23C is mode 7 register 4, the immediate form. Each selected register takes one
    // long from the instruction stream, so pc passes 2 + 2 + 8 = 12 bytes.
    op0(0xF23C, {0x8C00, 0x0000, 0x0020, 0x0800, 0x0000});  // FMOVEM.L #..,#..,FPSR/FPIAR
    EXPECT_EQ(cpu68k.fpsr, 0x20u);
    EXPECT_EQ(cpu68k.fpiar, 0x08000000u);
    EXPECT_EQ(cpu68k.pc, CODE + 12);
}

TEST_F(FpuTest, ControlRegisterToDataAndAddressRegisters) {
    cpu68k.fpsr = 0x0F00ABCD;
    // 0xA800 is bit 13 plus bit 11, a store of FPSR. Mode 0 register 4 makes D4 the destination,
    // and 0xF20B (mode 1 register 3) sends FPIAR to A3.
    op0(0xF204, {0xA800});  // FMOVE.L FPSR,D4
    EXPECT_EQ(cpu68k.d[4], 0x0F00ABCDu);
    cpu68k.fpiar = 0x00C0FFEE;
    op0(0xF20B, {0xA400});  // FMOVE.L FPIAR,A3
    EXPECT_EQ(cpu68k.a[3], 0x00C0FFEEu);
    op0(0xF200, {0x8000});  // nothing selected: 10 cycles all the same
    // Cycles add up across handler calls, because the budget is only reset in SetUp: three moves
    // at 10 each.
    EXPECT_EQ(cycles_used(), 30);
}

// ---------------------------------------------------------------- FMOVEM data registers

void fill_registers() {
    // Register FPi holds i + 1, so every stored value shows which register it came from.
    for (int i = 0; i < 8; ++i) cpu68k.fp[i] = xd(i + 1.0);
}

TEST_F(FpuTest, FmovemStoresFp0AtTheLowestAddressThroughPredecrement) {
    fill_registers();
    cpu68k.a[7] = 0x3000;
    // Each register takes 12 bytes, so three of them lower A7 by 36.
    op0(0xF227, {0xE007});  // FMOVEM.X FP0-FP2,-(A7): predecrement list, bit i = FPi
    EXPECT_EQ(cpu68k.a[7], 0x3000u - 36);
    // FP0 goes to the lowest address, 0x3000 - 36, and FP2 ends just below the old A7.
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x3000 - 36), xd(1)));  // FP0
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x3000 - 24), xd(2)));
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x3000 - 12), xd(3)));
    EXPECT_EQ(get16(0x3000 - 34), 0u);  // the pad word
    // Three registers cost six cycles here; the empty list further down costs none.
    EXPECT_EQ(cycles_used(), 6);

    // Clearing all eight registers shows which ones the load writes; FP3 must stay 0.
    for (int i = 0; i < 8; ++i) cpu68k.fp[i] = xd(0);
    op0(0xF21F, {0xD0E0});  // FMOVEM.X (A7)+,FP0-FP2: bit 7 = FP0
    // Reading three 12-byte records through (A7)+ raises A7 by 36, back to 0x3000.
    EXPECT_EQ(cpu68k.a[7], 0x3000u);
    EXPECT_EQ(dx(cpu68k.fp[0]), 1.0);
    EXPECT_EQ(dx(cpu68k.fp[1]), 2.0);
    EXPECT_EQ(dx(cpu68k.fp[2]), 3.0);
    EXPECT_EQ(dx(cpu68k.fp[3]), 0.0);
}

TEST_F(FpuTest, FmovemStoresFp0FirstThroughPostincrement) {
    fill_registers();
    cpu68k.a[0] = 0x2000;
    op0(0xF218, {0xF081});  // FMOVEM.X FP0/FP7,(A0)+: bit 7 = FP0, bit 0 = FP7
    // Two registers of 12 bytes advance A0 from 0x2000 to 0x2018, with FP0 at 0x2000 and FP7 at
    // 0x200C.
    EXPECT_EQ(cpu68k.a[0], 0x2018u);
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x2000), xd(1)));
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x200C), xd(8)));
}

TEST_F(FpuTest, FmovemThroughAFixedAddressSteps) {
    fill_registers();
    cpu68k.a[1] = 0x2000;
    // List 0x30 sets bits 5 and 4, which select FP2 and FP3 in that order. A plain (A1) address
    // still steps 12 bytes per register in memory but leaves A1 unchanged.
    op0(0xF211, {0xF030});  // FMOVEM.X FP2/FP3,(A1)
    EXPECT_EQ(cpu68k.a[1], 0x2000u);
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x2000), xd(3)));
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x200C), xd(4)));

    op0(0xF229, {0xF0C0, 0x0010});  // FMOVEM.X FP0/FP1,(16,A1)
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x2010), xd(1)));
    EXPECT_TRUE(same(READ_EA_FPE(5, 0, 0x201C), xd(2)));
    // The opcode, the command word and one displacement word put pc 6 bytes past CODE.
    EXPECT_EQ(cpu68k.pc, CODE + 6);

    for (int i = 0; i < 8; ++i) cpu68k.fp[i] = xd(0);
    // Opcode 0xF239 is mode 7 register 1, an absolute long address in two words. It reads what the
    // previous store put at 0x2010 into FP6 and FP7 (list bits 1 and 0).
    op0(0xF239, {0xD003, 0x0000, 0x2010});  // FMOVEM.X $2010.L,FP6/FP7
    EXPECT_EQ(dx(cpu68k.fp[6]), 1.0);
    EXPECT_EQ(dx(cpu68k.fp[7]), 2.0);
    EXPECT_EQ(cpu68k.pc, CODE + 8);
}

TEST_F(FpuTest, FmovemWithAnEmptyListDoesNothing) {
    cpu68k.a[7] = 0x3000;
    // Command 0xE000 has a zero list: A7 is not lowered, nothing is written and no cycles are
    // charged.
    op0(0xF227, {0xE000});
    EXPECT_EQ(cpu68k.a[7], 0x3000u);
    EXPECT_EQ(cycles_used(), 0);
    EXPECT_EQ(get32(0x2FF4), 0u);
}

// ---------------------------------------------------------------- FScc and FBcc

TEST_F(FpuTest, FsccSetsTheLowByte) {
    // Only the low byte of D2 may change; the upper bytes 0x123456 must survive.
    cpu68k.d[2] = 0x12345678;
    // FPSR_CC_Z alone makes condition 1 (equal) true and condition 14 (not equal) false.
    cpu68k.fpsr = FPSR_CC_Z;
    op0(0xF242, {0x0001});  // FSEQ D2
    EXPECT_EQ(cpu68k.d[2], 0x123456FFu);
    // FScc costs 7 cycles.
    EXPECT_EQ(cycles_used(), 7);
    op0(0xF242, {0x000E});  // FSNE D2
    EXPECT_EQ(cpu68k.d[2], 0x12345600u);

    cpu68k.a[3] = 0x2000;
    put8(0x1FFF, 0x55);
    // Opcode 0xF26B is mode 5 register 3 with displacement 0xFFFF, that is -1, which addresses
    // 0x2000 - 1 = 0x1FFF. Condition 15 is always true, so 0x55 becomes 0xFF.
    op0(0xF26B, {0x000F, 0xFFFF});  // FST (-1,A3)
    EXPECT_EQ(get8(0x1FFF), 0xFFu);
    EXPECT_EQ(cpu68k.pc, CODE + 6);
}

// Describes one FBcc run: the opcode (condition in the low six bits, bit 6 for the 32-bit form),
// the displacement words, FPSR before the run and the pc expected after it.
struct BranchCase {
    const char* name;
    uint16_t opcode;
    std::vector<uint16_t> ext;
    uint32_t fpsr;
    uint32_t pc;
};

// Joins the fixture with a BranchCase parameter, so every case starts from a cleared CPU and
// memory.
class Branches : public FpuTest, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(Branches, TargetAndCycles) {
    const BranchCase& c = GetParam();
    cpu68k.fpsr = c.fpsr;
    // The displacement counts from CODE + 2, the first extension word: 0xFFFE (-2) lands back on
    // CODE, and 0x0100 gives CODE + 0x102. When the branch is not taken, pc just skips the
    // extension words, ending at CODE + 4 or CODE + 6.
    op0(c.opcode, c.ext);
    EXPECT_EQ(cpu68k.pc, c.pc);
    // Taken or not, short or long, each case costs 7 cycles.
    EXPECT_EQ(cycles_used(), 7);
}

// The name lambda turns each case's name into its test name. UnorderedTaken uses condition 8,
// which FPSR_CC_NAN makes true.
INSTANTIATE_TEST_SUITE_P(
    Fpu, Branches,
    ::testing::Values(BranchCase{"FnopNeverBranches", 0xF280, {0x0000}, 0, CODE + 4},
                      BranchCase{"ToItsOwnOpcode", 0xF28F, {0xFFFE}, 0, CODE},
                      BranchCase{"FarBack", 0xF28F, {0x8000}, 0, CODE + 2 - 0x8000},
                      BranchCase{"Forward", 0xF281, {0x0100}, FPSR_CC_Z, CODE + 2 + 0x100},
                      BranchCase{"NotTaken", 0xF281, {0x0100}, 0, CODE + 4},
                      BranchCase{"UnorderedTaken", 0xF288, {0x0010}, FPSR_CC_NAN, CODE + 0x12},
                      BranchCase{"LongForm", 0xF2CF, {0x0001, 0x0000}, 0, CODE + 2 + 0x10000},
                      BranchCase{"LongFormNotTaken", 0xF2C0, {0x0001, 0x0000}, 0, CODE + 6}),
    [](const ::testing::TestParamInfo<BranchCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- FSAVE and FRESTORE

const uint32_t IDLE_FRAME[7] = {0x1F180000, 0, 0, 0, 0, 0, 0x70000000};

// Compares the seven longs (28 bytes) starting at a against IDLE_FRAME, tagging any failure with
// the index of the long.
void expect_idle_frame(uint32_t a) {
    for (int i = 0; i < 7; ++i) EXPECT_EQ(get32(a + 4 * i), IDLE_FRAME[i]) << i;
}

TEST_F(FpuTest, FrestoreOfANullFrameResetsTheUnit) {
    // Every control register and FP4 starts non-zero, so the reset has something to clear.
    cpu68k.fpcr = 0x30;
    cpu68k.fpsr = 0x0F000000;
    cpu68k.fpiar = 0x1234;
    cpu68k.fp[4] = xd(1);
    // The mode is set apart from FPCR to show that the null restore leaves it alone even as FPCR
    // becomes 0.
    sf_rounding_mode = 3;
    cpu68k.a[0] = 0x2000;
    op1(0xF350);  // FRESTORE (A0), a zero long
    // Opcode 0xF350 is FRESTORE with mode 2 register 0. (A0) reads a zero head long from the
    // cleared memory, and the address register is not moved.
    EXPECT_EQ(cpu68k.a[0], 0x2000u);
    EXPECT_EQ(cpu68k.fpcr, 0u);
    EXPECT_EQ(cpu68k.fpsr, 0u);
    EXPECT_EQ(cpu68k.fpiar, 0u);
    // After the reset each data register holds sign_exp 0x7FFF with an all-ones significand, the
    // same bit image the instruction tests call DEFAULT_NAN.
    for (const sf_x80& r : cpu68k.fp) EXPECT_TRUE(same(r, x80(0x7FFF, 0xFFFFFFFFFFFFFFFFull)));
    EXPECT_EQ(cpu68k.fpu_just_reset, 1u);
    EXPECT_EQ(sf_rounding_mode, 3);
    // The restore charges no cycles.
    EXPECT_EQ(cycles_used(), 0);
}

TEST_F(FpuTest, FsaveWritesANullFrameOnlyRightAfterAReset) {
    cpu68k.a[7] = 0x3000;
    // The head long at 0x2000 is made zero explicitly, so the restore below is a null frame.
    put32(0x2000, 0);
    cpu68k.a[0] = 0x2000;
    op1(0xF350);  // reset
    // A non-zero long at 0x2FFC proves that FSAVE really writes the zero null frame.
    put32(0x2FFC, 0xDEADBEEF);
    op1(0xF327);  // FSAVE -(A7)
    // Right after a reset, FSAVE writes a single zero long, so A7 drops by 4.
    EXPECT_EQ(cpu68k.a[7], 0x2FFCu);
    EXPECT_EQ(get32(0x2FFC), 0u);

    op0(0xF280, {0x0000});  // any 0xF2xx instruction
    EXPECT_EQ(cpu68k.fpu_just_reset, 0u);
    // With the flag cleared, the same FSAVE writes the 28-byte idle frame below the null one.
    op1(0xF327);
    EXPECT_EQ(cpu68k.a[7], 0x2FFCu - 28);
    expect_idle_frame(0x2FFC - 28);

    // restoring it through (A7)+ comes back to where the save started
    op1(0xF35F);  // FRESTORE (A7)+
    // An idle head makes FRESTORE skip 28 bytes, and it does not set the reset flag.
    EXPECT_EQ(cpu68k.a[7], 0x2FFCu);
    EXPECT_EQ(cpu68k.fpu_just_reset, 0u);
}

TEST_F(FpuTest, FsavePostincrementWritesUpward) {
    cpu68k.a[2] = 0x2000;
    // Opcode 0xF31A is mode 3 register 2, (A2)+. The fixture zeroed fpu_just_reset, so an idle
    // frame is written at 0x2000 and A2 moves 28 bytes to 0x201C.
    op1(0xF31A);  // FSAVE (A2)+
    EXPECT_EQ(cpu68k.a[2], 0x201Cu);
    expect_idle_frame(0x2000);

    // Forcing the flag gives a null frame instead: one zero long at 0x201C, leaving A2 at 0x2020.
    cpu68k.fpu_just_reset = 1;
    op1(0xF31A);
    EXPECT_EQ(cpu68k.a[2], 0x2020u);
    EXPECT_EQ(get32(0x201C), 0u);
}

TEST_F(FpuTest, IdleFrameIsTheSameImageInBothDirections) {
    // The true form writes upward from 0x2000. The false form is given 0x2118, the address of the
    // last long, and the check requires the same 28 bytes at 0x2100 through 0x211B.
    fpu68k_write_idle_frame(0x2000, true);
    fpu68k_write_idle_frame(0x2100 + 24, false);
    for (uint32_t i = 0; i < 28; i += 4) EXPECT_EQ(get32(0x2000 + i), get32(0x2100 + i));
}

// head is the first long of the frame, moved is how far (A0)+ must advance, and just_reset is the
// expected flag.
struct RestoreCase {
    const char* name;
    uint32_t head;
    uint32_t moved;
    uint32_t just_reset;
};

class FrestorePostincrement : public FpuTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(FrestorePostincrement, SkipsTheFrame) {
    const RestoreCase& c = GetParam();
    cpu68k.a[0] = 0x2000;
    // The second byte of head gives the frame body size, and a known size is skipped together with
    // the 4-byte head: 0x18 gives 28, 0x38 gives 60, 0xB4 gives 184. OtherSize (0x60) moves past
    // the head only. A top byte of zero, as in Null and BelowVersionOne, acts as a null frame that
    // resets the unit.
    put32(0x2000, c.head);
    // 0xF358 is FRESTORE (A0)+, mode 3 register 0.
    op1(0xF358);
    EXPECT_EQ(cpu68k.a[0], 0x2000 + c.moved);
    EXPECT_EQ(cpu68k.fpu_just_reset, c.just_reset);
}

INSTANTIATE_TEST_SUITE_P(Fpu, FrestorePostincrement,
                         ::testing::Values(RestoreCase{"Null", 0x00000000, 4, 1}, RestoreCase{"Idle", 0x1F180000, 28, 0},
                                           RestoreCase{"Size38", 0x1F380000, 60, 0},
                                           RestoreCase{"BusyB4", 0x1FB40000, 184, 0},
                                           RestoreCase{"OtherSize", 0x1F600000, 4, 0},
                                           RestoreCase{"BelowVersionOne", 0x00FFFFFF, 4, 1}),
                         [](const ::testing::TestParamInfo<RestoreCase>& i) { return std::string(i.param.name); });

// Pairs an op1 opcode the handler refuses with the exact text it must print before exiting.
struct Op1FatalCase {
    const char* name;
    uint16_t opcode;
    const char* message;
};

class RefusedSaveRestore : public FpuTest, public ::testing::WithParamInterface<Op1FatalCase> {};

TEST_P(RefusedSaveRestore, EndTheProcessWithOneMessage) {
    const Op1FatalCase& c = GetParam();
    // EXPECT_EXIT runs op1 in a child process and wants exit code 1 with stderr matching the whole
    // message. literal drops the message's own newline, and the pattern adds exactly one back
    // before the end.
    EXPECT_EXIT(op1(c.opcode), ::testing::ExitedWithCode(1), std::string("^").append(literal(c.message)).append("\n$"));
}

// Bits 7-6 of the opcode choose the operation: 0 for FSAVE, 1 for FRESTORE, and 2 and 3 are
// refused. The FSAVE and FRESTORE refusals print pc after the opcode as 1002, while the op 2 and
// op 3 refusals print the opcode address as 00001000.
INSTANTIATE_TEST_SUITE_P(
    Fpu, RefusedSaveRestore,
    ::testing::Values(Op1FatalCase{"FsaveIndirect", 0xF311, "M68kFPU: FSAVE unhandled mode 2 reg 1 at 1002\n"},
                      Op1FatalCase{"FrestorePredecrement", 0xF367, "M68kFPU: FRESTORE unhandled mode 4 reg 7 at 1002\n"},
                      Op1FatalCase{"OpTwo", 0xF380, "m68040_fpu_op1: unimplemented op 2 at 00001000\n"},
                      Op1FatalCase{"OpThree", 0xF3C0, "m68040_fpu_op1: unimplemented op 3 at 00001000\n"}),
    [](const ::testing::TestParamInfo<Op1FatalCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fputest

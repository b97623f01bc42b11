// Branches, MOVEQ and line A.
#include "cpu_fixture.h"

namespace {

using Branches = CpuTest;

// BEQ with a byte displacement of 0x10. With not_z at 0 (Z set) it is taken to 0x1000 + 2 + 0x10 =
// 0x1012 for 10 cycles; with Z clear it falls through to 0x1002 for 8.
TEST_F(Branches, BeqTakenAndNotTaken) {
    code(0x1000, {0x6710});
    cpu68k.not_z = 0;
    EXPECT_EQ(step(0x1000), 10);
    EXPECT_EQ(cpu68k.pc, 0x1012u);
    cpu68k.not_z = 1;
    EXPECT_EQ(step(0x1000), 8);
    EXPECT_EQ(cpu68k.pc, 0x1002u);
}

// A zero byte displacement selects the word form. Not taken, pc steps over the extension word to
// 0x1004 in 12 cycles, and the empty access log shows that word is never fetched.
TEST_F(Branches, WordFormNotTakenSkipsDisplacementWithoutReading) {
    code(0x1000, {0x6600, 0xFFFE});
    cpu68k.not_z = 0;  // BNE not taken
    testmem::logging = true;
    EXPECT_EQ(step(0x1000), 12);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
    EXPECT_TRUE(testmem::log.empty());
}

// exec returns the cycles left after the handler and the base cycles. 1000 - 990 = 10 shows a
// taken BNE to itself is charged as one ordinary branch, with no shortcut that eats the rest of
// the slice.
TEST_F(Branches, ConditionalBranchToItselfHasNoIdleSkip) {
    code(0x1000, {0x6600, 0xFFFE});
    cpu68k.not_z = 1;
    EXPECT_EQ(exec(0x1000, 1000), 990);
    EXPECT_EQ(cpu68k.pc, 0x1000u);
}

// An unconditional branch to itself drains the slice instead of running once. 25 cycles end at 5 -
// 10 and 1000 at -10, both below zero once exec subtracts the base cycles, so the run loop stops.
TEST_F(Branches, BraToItselfSkipsIdleLoop) {
    code(0x2000, {0x60FE});
    EXPECT_EQ(exec(0x2000, 25), 5 - 10);
    EXPECT_EQ(cpu68k.pc, 0x2000u);
    code(0x3000, {0x6000, 0xFFFE});
    EXPECT_EQ(exec(0x3000, 1000), -10);
    EXPECT_EQ(cpu68k.pc, 0x3000u);
}

// 0xFF in the byte field is a displacement of -1 here, not a longer form. Taken goes to 0x3002 - 1
// = 0x3001, and not taken skips no extension word.
TEST_F(Branches, ByteFfFormBranchesByMinusOne) {
    code(0x3000, {0x67FF});
    cpu68k.not_z = 0;
    EXPECT_EQ(step(0x3000), 10);
    EXPECT_EQ(cpu68k.pc, 0x3001u);
    cpu68k.not_z = 1;
    EXPECT_EQ(step(0x3000), 8);
    EXPECT_EQ(cpu68k.pc, 0x3002u);
}

// Word-form BSR targets 0x4002 + 0x100 = 0x4102 and pushes 0x4004, past its extension word, so A7
// drops by 4. The byte and 0xFF forms push the address after the opcode word, each frame 4 below
// the last.
TEST_F(Branches, BsrStacksReturnAddress) {
    cpu68k.a[7] = 0x8000;
    code(0x4000, {0x6100, 0x0100});
    EXPECT_EQ(step(0x4000), 18);
    EXPECT_EQ(cpu68k.pc, 0x4102u);
    EXPECT_EQ(cpu68k.a[7], 0x7FFCu);
    EXPECT_EQ(testmem::get32(0x7FFC), 0x4004u);
    code(0x5000, {0x6110});
    step(0x5000);
    EXPECT_EQ(cpu68k.pc, 0x5012u);
    EXPECT_EQ(testmem::get32(0x7FF8), 0x5002u);
    code(0x6000, {0x61FF});
    step(0x6000);
    EXPECT_EQ(cpu68k.pc, 0x6001u);
    EXPECT_EQ(testmem::get32(0x7FF4), 0x6002u);
}

// Every condition against the flag combinations that decide it.
TEST_F(Branches, ConditionTable) {
    struct Case {
        unsigned cc;
        uint32_t sr;  // X N Z V C
        bool taken;
    };
    const Case cases[] = {
        {2, 0x00, true},  {2, 0x01, false}, {2, 0x04, false}, {3, 0x01, true},  {3, 0x04, true},
        {3, 0x00, false}, {4, 0x00, true},  {4, 0x01, false}, {5, 0x01, true},  {6, 0x00, true},
        {6, 0x04, false}, {7, 0x04, true},  {8, 0x02, false}, {9, 0x02, true},  {10, 0x08, false},
        {11, 0x08, true}, {12, 0x0A, true}, {12, 0x08, false}, {13, 0x02, true}, {13, 0x0A, false},
        {14, 0x00, true}, {14, 0x04, false}, {14, 0x08, false}, {15, 0x08, true}, {15, 0x04, true},
        {15, 0x0A, false},
    };
    for (const Case& c : cases) {
        // 0x6004 with cc in bits 8 to 11 is Bcc with displacement 4, so taken lands at 0x1006. For
        // example, cc 12 is taken with N and V both set (0x0A) and not with N alone (0x08).
        code(0x1000, {0x6004u | (c.cc << 8)});
        cpu68k_set_ccr(c.sr);
        step(0x1000);
        EXPECT_EQ(cpu68k.pc, c.taken ? 0x1006u : 0x1002u) << "cc " << c.cc << " sr " << c.sr;
    }
}

// The flag words are wider than one bit, and only bit 8 of c counts as carry. 0xFF reads as C
// clear, so BCS falls through; 0x1FF reads as C set, so it is taken to 0x1006.
TEST_F(Branches, FlagWordsTestOnlyTheirBits) {
    code(0x1000, {0x6504});  // BCS
    cpu68k.c = 0xFF;
    step(0x1000);
    EXPECT_EQ(cpu68k.pc, 0x1002u);
    cpu68k.c = 0x1FF;
    step(0x1000);
    EXPECT_EQ(cpu68k.pc, 0x1006u);
}

// MOVEQ #-1,D3 sign-extends to 0xFFFFFFFF in 4 cycles. X (bit 8 of x) survives, N is set and V and
// C are cleared, giving 0x18; a zero immediate gives X and Z, 0x14.
TEST_F(Branches, Moveq) {
    cpu68k.x = 0x100;
    cpu68k.v = cpu68k.c = 0xFFFF;
    code(0x1000, {0x76FF});
    EXPECT_EQ(step(0x1000), 4);
    EXPECT_EQ(cpu68k.d[3], 0xFFFFFFFFu);
    EXPECT_EQ(sr() & 0x1F, 0x18u);  // X kept, N set, V C cleared
    code(0x1000, {0x7600});
    step(0x1000);
    EXPECT_EQ(cpu68k.d[3], 0u);
    EXPECT_EQ(sr() & 0x1F, 0x14u);
}

// The line-A handler address is read from vector 10 at address 40. The opcode's own address 0x5000
// is stacked, not the next one, and 34 cycles are charged.
TEST_F(Branches, LineAStacksOpcodeAddress) {
    cpu68k.a[7] = 0x9000;
    testmem::put32(10 * 4, 0x00ABCD00);
    code(0x5000, {0xA123});
    EXPECT_EQ(step(0x5000), 34);
    EXPECT_EQ(cpu68k.pc, 0x00ABCD00u);
    EXPECT_EQ(testmem::get32(0x9000 - 4), 0x5000u);
}

}  // namespace

// Register shift counts: 0, the width, beyond it, 63, and the opcode's
// count field 0 meaning 8; the extra cycles are two per count.
#include "cpu_fixture.h"

namespace {

// One register-shift case. The count comes from D1, except in the immediate forms, where the
// opcode's count field is used instead and 0 there means 8.
struct ShiftCase {
    const char* what;
    uint32_t opcode;  // count register D1 (or the count field), Dy = D0
    uint32_t count;   // D1
    uint32_t value;   // D0 before
    uint32_t x;       // X before
    uint32_t result;  // D0 after
    uint32_t ccr;     // X N Z V C after
    int cycles;
};

// D1 counts are taken modulo 64, so 64 and 0xFFFFFFC0 act as zero: the result and X stay, C clears
// (ROXL copies X into C), and only the base 6 or 8 cycles are charged. LSR.L by 32 on 0x80000000
// shifts bit 31 out last, giving 0 with X, Z and C set (0x15) and 8 + 2*32 cycles.
const ShiftCase shift_cases[] = {
    {"LSR.L by 32", 0xE2A8, 32, 0x80000000, 0, 0, 0x15, 8 + 64},
    {"LSR.L by 33", 0xE2A8, 33, 0x80000000, 1, 0, 0x04, 8 + 66},
    {"LSR.L by 64 is 0", 0xE2A8, 64, 0x80000000, 1, 0x80000000, 0x18, 8},
    {"LSL.L by 63", 0xE3A8, 63, 0xFFFFFFFF, 1, 0, 0x04, 8 + 126},
    {"LSL.L by 0 keeps X", 0xE3A8, 0xFFFFFFC0, 0x00000001, 1, 0x00000001, 0x10, 8},
    {"ASR.W by 20 negative", 0xE260, 20, 0x12348000, 0, 0x1234FFFF, 0x19, 6 + 40},
    {"ASR.W by 20 positive", 0xE260, 20, 0x12347FFF, 1, 0x12340000, 0x04, 6 + 40},
    {"ASL.W by 16", 0xE360, 16, 0x00000001, 0, 0, 0x17, 6 + 32},
    {"ASL.W by 17", 0xE360, 17, 0x00000001, 1, 0, 0x06, 6 + 34},
    {"ASL.B #8 on 0xFF", 0xE100, 0, 0xFF, 0, 0, 0x17, 6 + 16},
    {"ASL.B #7 on 0xFF", 0xEF00, 0, 0xFF, 0, 0x80, 0x19, 6 + 14},
    {"ASL.L #1 overflow", 0xE380, 0, 0x40000000, 0, 0x80000000, 0x0A, 8 + 2},
    {"ROL.B by 8", 0xE338, 8, 0x81, 0, 0x81, 0x09, 6 + 16},
    {"ROR.W by 16", 0xE278, 16, 0x8000, 0, 0x8000, 0x09, 6 + 32},
    {"ROL.L by 0", 0xE3B8, 0, 0x80000001, 1, 0x80000001, 0x18, 8},
    {"ROXL.W by 17", 0xE370, 17, 0x1234, 1, 0x1234, 0x11, 6 + 34},
    {"ROXL.W by 0 copies X to C", 0xE370, 0, 0x1234, 1, 0x1234, 0x11, 6},
    {"ROXR.B #1", 0xE210, 0, 0x01, 0, 0, 0x15, 6 + 2},
    {"ROXR.L by 33", 0xE2B0, 33, 0x80000001, 0, 0x80000001, 0x08, 8 + 66},
    {"LSR.B #8", 0xE008, 0, 0x80, 0, 0, 0x15, 6 + 16},
    {"LSL.B #1 keeps upper bits", 0xE308, 0, 0x12345680, 0, 0x12345600, 0x15, 6 + 2},
};

class RegisterShifts : public CpuTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(RegisterShifts, ResultFlagsAndCycles) {
    const ShiftCase& c = GetParam();
    code(0x1000, {c.opcode});
    cpu68k.d[1] = c.count;
    cpu68k.d[0] = c.value;
    // Only X is preset. N, Z, V and C start clear, so the mask check sees only what the shift
    // sets.
    cpu68k_set_ccr(c.x ? 0x10 : 0);
    int cycles = step(0x1000);
    EXPECT_EQ(cpu68k.d[0], c.result) << c.what;
    EXPECT_EQ(sr() & 0x1F, c.ccr) << c.what;
    EXPECT_EQ(cycles, c.cycles) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Counts, RegisterShifts, ::testing::ValuesIn(shift_cases));

class MemoryShifts : public CpuTest {};

// The memory forms shift one word by exactly one bit. ASR keeps the sign, so 0x8001 becomes 0xC000
// and bit 0 goes to X and C, giving 0x19.
TEST_F(MemoryShifts, OneWordByOne) {
    cpu68k.a[0] = 0x4000;
    testmem::put16(0x4000, 0x8001);
    code(0x1000, {0xE0D0});  // ASR.W (A0)
    EXPECT_EQ(step(0x1000), 12);
    EXPECT_EQ(testmem::get16(0x4000), 0xC000u);
    EXPECT_EQ(sr() & 0x1F, 0x19u);

    testmem::put16(0x4000, 0x0000);
    // With X set, ROXR on 0 rotates X into bit 15, giving 0x8000. The bit shifted out is 0, so X
    // and C clear and only N remains (0x08).
    cpu68k_set_ccr(0x10);
    code(0x1000, {0xE4D0});  // ROXR.W (A0)
    step(0x1000);
    EXPECT_EQ(testmem::get16(0x4000), 0x8000u);
    EXPECT_EQ(sr() & 0x1F, 0x08u);
}

}  // namespace

// NBCD's zero rule, which the recorded vectors leave out (the processor
// differs there on purpose), and its ordinary borrow.
#include "cpu_fixture.h"

namespace {

class Nbcd : public CpuTest {};

TEST_F(Nbcd, ZeroWithXClearWritesNothingAndSetsN) {
    cpu68k.a[0] = 0x4000;
    testmem::put8(0x4000, 0x00);
    code(0x1000, {0x4810});  // NBCD (A0)
    cpu68k_set_ccr(0x03);  // V C set, Z clear
    testmem::logging = true;
    step(0x1000);
    for (const auto& a : testmem::log) EXPECT_FALSE(a.kind == 'w') << "write at " << std::hex << a.addr;
    EXPECT_EQ(sr() & 0x1F, 0x08u);  // N set; X, Z, V, C clear

    cpu68k_set_ccr(0x04);  // Z set stays set
    step(0x1000);
    EXPECT_EQ(sr() & 0x1F, 0x0Cu);
}

TEST_F(Nbcd, BorrowGivesTheTensComplement) {
    code(0x1000, {0x4800});  // NBCD D0
    cpu68k.d[0] = 0xAAAA0001;
    cpu68k_set_ccr(0x04);
    step(0x1000);
    EXPECT_EQ(cpu68k.d[0], 0xAAAA0099u);
    EXPECT_EQ(sr() & 0x15, 0x11u);  // X and C set, Z cleared

    cpu68k.d[0] = 0x20;  // 0x7A corrected to 0x80 sets V
    cpu68k_set_ccr(0);
    step(0x1000);
    EXPECT_EQ(cpu68k.d[0], 0x80u);
    EXPECT_EQ(sr() & 0x1F, 0x1Bu);
}

}  // namespace

// CHK's trap and flags, the cycles that Scc and DBcc add, and the status
// register forms of the immediate operations.
#include "cpu_fixture.h"

namespace {

class Chk : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        testmem::put32(6 * 4, 0x00002000);  // CHK vector
        cpu68k.a[7] = 0x8000;
        code(0x1000, {0x43BC, 0x0064});  // CHK.W #100,D1
    }
};

TEST_F(Chk, InBoundsContinuesAndKeepsN) {
    cpu68k.d[1] = 0xABCD0064;  // only the low word counts
    cpu68k.n = 0x80;
    cpu68k.v = 0x80;
    cpu68k.c = 0x100;
    cpu68k.x = 0x100;
    EXPECT_EQ(step(0x1000), 14);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
    EXPECT_EQ(sr() & 0x1F, 0x18u);  // X and N kept, Z V C clear
}

TEST_F(Chk, AboveTheBoundTrapsWithNClear) {
    cpu68k.d[1] = 0x65;
    cpu68k.n = 0x80;
    cpu68k.x = 0x100;
    EXPECT_EQ(step(0x1000), 40);
    EXPECT_EQ(cpu68k.pc, 0x2000u);
    EXPECT_EQ(cpu68k.a[7], 0x8000u - 6);
    EXPECT_EQ(testmem::get32(0x8000 - 4), 0x1004u);  // address after CHK
    EXPECT_EQ(testmem::get16(0x8000 - 6) & 0x1F, 0x10u);  // X kept, N Z V C clear
}

TEST_F(Chk, NegativeTrapsWithNSet) {
    cpu68k.d[1] = 0x0000FFFF;
    EXPECT_EQ(step(0x1000), 40);
    EXPECT_EQ(cpu68k.pc, 0x2000u);
    EXPECT_EQ(testmem::get16(0x8000 - 6) & 0x0F, 0x08u);
}

TEST_F(Chk, ZeroSetsZWithoutTrapping) {
    cpu68k.d[1] = 0x12340000;
    step(0x1000);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
    EXPECT_TRUE(cpu68k.not_z == 0);
}

class Conditional : public CpuTest {};

TEST_F(Conditional, SccOnARegisterChargesTheTrueCase) {
    struct {
        uint32_t op;
        int model, cycles;
        uint32_t low;
    } cases[] = {
        {0x57C0, 1, 6, 0xFF},  // SEQ D0, Z set
        {0x56C0, 1, 4, 0x00},  // SNE D0
        {0x50C0, 1, 6, 0xFF},  // ST D0
        {0x51C0, 1, 4, 0x00},  // SF D0
        {0x57C0, 2, 4, 0xFF},  // 68010
        {0x50C0, 2, 4, 0xFF},
    };
    for (const auto& c : cases) {
        cpu68k_set_model(c.model);
        code(0x1000, {c.op});
        cpu68k.d[0] = 0x12345611;
        cpu68k.not_z = 0;
        uint32_t before = sr();
        EXPECT_EQ(1000 - exec(0x1000, 1000), c.cycles) << std::hex << c.op << " model " << c.model;
        EXPECT_EQ(cpu68k.d[0], 0x12345600u | c.low);
        EXPECT_EQ(sr(), before);
    }
}

TEST_F(Conditional, DbccCountsTheLowWordOnly) {
    code(0x1000, {0x51C8, 0xFFFE});  // DBF D0,*
    cpu68k.d[0] = 0x00010000;
    EXPECT_EQ(step(0x1000), 14);
    EXPECT_EQ(cpu68k.d[0], 0x0001FFFFu);
    EXPECT_EQ(cpu68k.pc, 0x1004u);

    cpu68k.d[0] = 5;
    EXPECT_EQ(step(0x1000), 10);
    EXPECT_EQ(cpu68k.d[0], 4u);
    EXPECT_EQ(cpu68k.pc, 0x1000u);  // no idle skip: one count per run
    int runs = 1;
    while (cpu68k.pc == 0x1000 && runs < 100) {
        step(0x1000);
        runs++;
    }
    EXPECT_EQ(runs, 6);  // counts 5 down to 0, then expires
    EXPECT_EQ(cpu68k.d[0] & 0xFFFF, 0xFFFFu);
}

TEST_F(Conditional, DbccTrueConditionSkipsTheDisplacement) {
    code(0x1000, {0x57C9, 0x0040});  // DBEQ D1
    cpu68k.d[1] = 7;
    cpu68k.not_z = 0;
    testmem::logging = true;
    EXPECT_EQ(step(0x1000), 12);
    EXPECT_EQ(cpu68k.d[1], 7u);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
    for (const auto& a : testmem::log) EXPECT_NE(a.addr, 0x1002u);
}

TEST_F(Conditional, TrapccOpcodeIsIllegal) {
    testmem::put32(4 * 4, 0x3000);
    cpu68k.a[7] = 0x8000;
    code(0x1000, {0x50FA, 0x0000});
    step(0x1000);
    EXPECT_EQ(cpu68k.pc, 0x3000u);
}

class StatusForms : public CpuTest {};

TEST_F(StatusForms, AndiToSrEntersUserStateAndSwitchesStacks) {
    cpu68k.a[7] = 0x9000;
    cpu68k.sp_bank[0] = 0x5000;
    code(0x1000, {0x027C, 0xDFFF});
    step(0x1000);
    EXPECT_EQ(cpu68k.s, 0u);
    EXPECT_EQ(cpu68k.a[7], 0x5000u);
    EXPECT_EQ(cpu68k.sp_bank[4], 0x9000u);
}

TEST_F(StatusForms, OriToSrKeepsT0AndMClearOnThe68000) {
    code(0x1000, {0x007C, 0x5000});
    step(0x1000);
    EXPECT_EQ(sr() & 0x5000, 0u);
}

TEST_F(StatusForms, UserStateRaisesPrivilegeBeforeTheImmediate) {
    testmem::put32(8 * 4, 0x3000);
    cpu68k.s = 0;
    cpu68k.a[7] = 0x5000;
    cpu68k.sp_bank[4] = 0x9000;
    cpu68k.x = 0x100;
    code(0x1000, {0x0A7C, 0xFFFF});  // EORI #0xFFFF,SR
    testmem::logging = true;
    step(0x1000);
    for (const auto& a : testmem::log) EXPECT_NE(a.addr, 0x1002u) << "immediate read";
    EXPECT_EQ(cpu68k.pc, 0x3000u);
    EXPECT_EQ(testmem::get32(0x9000 - 4), 0x1000u);  // the opcode's address
    EXPECT_EQ(testmem::get16(0x9000 - 6) & 0xFF1F, 0x0710u);  // SR as it was
}

TEST_F(StatusForms, CcrFormsChangeOnlyTheFlags) {
    code(0x1000, {0x003C, 0x00FF});  // ORI #0xFF,CCR
    step(0x1000);
    EXPECT_EQ(sr(), 0x271Fu);
    code(0x1000, {0x0A3C, 0x0004});  // EORI #4,CCR
    step(0x1000);
    EXPECT_EQ(sr(), 0x271Bu);
    code(0x1000, {0x023C, 0x0000});  // ANDI #0,CCR
    step(0x1000);
    EXPECT_EQ(sr(), 0x2700u);
}

}  // namespace

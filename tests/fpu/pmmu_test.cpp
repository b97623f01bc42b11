// Paged memory unit: table walks and PMOVE.
#include "fpu_fixture.h"

namespace fputest {
namespace {

class PmmuTest : public FpuTest {
protected:
    void SetUp() override {
        FpuTest::SetUp();
        // A full 32-bit mask keeps addresses like 0x12345678 whole, so the walk sees their top
        // bits.
        cpu68k.address_mask = 0xFFFFFFFF;
        // IS 0, TIA 8, TIB 8, TIC 0; root table of 4-byte descriptors at 0x1000
        cpu68k.mmu_tc = 0x80C08800;
        // With IS 0 and TIA 8, the level-A index is the top byte of the address: 0x12 for
        // 0x12345678 reads 0x1000 + 4 × 0x12 = 0x1048.
        cpu68k.crp[0] = 0x00001000;
        cpu68k.crp[1] = 0x00000002;
    }
};

TEST_F(PmmuTest, PageDescriptorAtLevelA) {
    // Descriptor type 1 ends the walk at level A: page 0x00ABC000 plus the remaining 24 bits
    // 0x345678 gives 0x00E01678.
    put32(0x1048, 0x00ABC001);
    // page address and offset are added
    EXPECT_EQ(pmmu68k_translate(0x12345678), 0x00E01678u);
}

TEST_F(PmmuTest, PageDescriptorAtLevelB) {
    put32(0x1048, 0x00004002);  // table of 4-byte descriptors at 0x4000
    // Level B indexes with the next 8 bits, 0x34, reading 0x4000 + 4 × 0x34 = 0x40D0; page
    // 0x00200000 plus the low 16 bits 0x5678 gives 0x00205678.
    put32(0x40D0, 0x00200001);
    EXPECT_EQ(pmmu68k_translate(0x12345678), 0x00205678u);
}

TEST_F(PmmuTest, EightByteDescriptorsAndLevelC) {
    // TIA 4, TIB 4, TIC 4 from an 8-byte root table
    cpu68k.mmu_tc = 0x80004440;
    cpu68k.crp[1] = 0x7FFF0003;  // the limit bits play no part
    cpu68k.crp[0] = 0x00002000;
    uint32_t x = 0x1234ABCD;  // indices 1, 2, 3
    // An 8-byte descriptor keeps its type in the first long, here 3 for another 8-byte table, and
    // the table address in the second; level B then uses type 2 to point at a 4-byte table, where
    // level C finds the page.
    put32(0x2000 + 8 * 1, 0x00000003);
    put32(0x2000 + 8 * 1 + 4, 0x00003000);
    put32(0x3000 + 8 * 2, 0x00000002);
    put32(0x3000 + 8 * 2 + 4, 0x00004000);
    put32(0x4000 + 4 * 3, 0x00500001);
    // Twelve index bits leave the low 20 bits, 0x4ABCD, as the offset.
    EXPECT_EQ(pmmu68k_translate(x), 0x00500000u + 0x4ABCDu);
}

struct RootCase {
    const char* name;
    bool sre;
    bool supervisor;
    uint32_t expect;
};

class RootSelection : public PmmuTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootSelection, PicksSrpOnlyForSupervisorWithSre) {
    const RootCase& c = GetParam();
    cpu68k.srp[0] = 0x00005000;
    cpu68k.srp[1] = 0x00000002;
    put32(0x1048, 0x00100001);  // through the CRP
    put32(0x5048, 0x00900001);  // through the SRP
    // Bit 25 of TC is SRE; only with it set and the supervisor flag nonzero does the walk start at
    // the SRP table, which gives 0x00900000.
    if (c.sre) cpu68k.mmu_tc |= 0x02000000;
    cpu68k.s = c.supervisor ? 4 : 0;
    EXPECT_EQ(pmmu68k_translate(0x12000000), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Pmmu, RootSelection,
                         ::testing::Values(RootCase{"SreSupervisor", true, true, 0x00900000},
                                           RootCase{"SreUser", true, false, 0x00100000},
                                           RootCase{"NoSreSupervisor", false, true, 0x00100000},
                                           RootCase{"NoSreUser", false, false, 0x00100000}),
                         [](const ::testing::TestParamInfo<RootCase>& i) { return std::string(i.param.name); });

TEST_F(PmmuTest, WideIndexSumsShiftNothingIn) {
    // IS 8 and TIA 15, TIB 15: the walk's sums reach 38 bits and the offset
    // is then empty
    cpu68k.mmu_tc = 0x8008FF00;
    // IS 8 drops the top byte and the next 15 bits give index 0x1234; level B takes the last 9
    // address bits, 0x0AB, followed by six zero bits, which makes 0x2AC0, and no bits are left for
    // an offset.
    put32(0x1000 + 4 * 0x1234, 0x00006002);
    put32(0x6000 + 4 * 0x2AC0, 0x00700001);
    EXPECT_EQ(pmmu68k_translate(0x002468AB), 0x00700000u + 0u);
}

TEST_F(PmmuTest, RefusedDescriptors) {
    // Root type 1 is refused; with type 2 the empty descriptor at 0x1048 has type 0 and fails at
    // level A; once that points to 0x4000, the empty one at 0x40D0 fails at level B, and that
    // message adds the PC.
    cpu68k.crp[1] = 1;
    EXPECT_EXIT(pmmu68k_translate(0), ::testing::ExitedWithCode(1), "^680x0 PMMU: Unhandled root mode\n$");
    cpu68k.crp[1] = 2;
    EXPECT_EXIT(pmmu68k_translate(0x12345678), ::testing::ExitedWithCode(1),
                std::string("^").append(literal("680x0 PMMU: Unhandled Table A mode 0 (addr_in 12345678)")).append("\n$"));
    put32(0x1048, 0x00004002);
    cpu68k.pc = 0x4444;
    EXPECT_EXIT(pmmu68k_translate(0x12345678), ::testing::ExitedWithCode(1),
                std::string("^").append(literal("680x0 PMMU: Unhandled Table B mode 0 (addr_in 12345678 PC 4444)")).append("\n$"));
}

// ---------------------------------------------------------------- PMOVE

TEST_F(PmmuTest, PmoveToTcFollowsTheEnableBit) {
    cpu68k.d[0] = 0x80000000;
    // In command word 0x4000, bits 15-13 select this format, bits 12-10 pick TC and a clear bit 9
    // moves into the MMU register; pmmu_enabled follows TC bit 31.
    pmmu(0xF000, {0x4000});  // PMOVE D0,TC
    EXPECT_EQ(cpu68k.mmu_tc, 0x80000000u);
    EXPECT_EQ(cpu68k.pmmu_enabled, 1u);
    EXPECT_EQ(cpu68k.pc, CODE + 4);
    cpu68k.d[0] = 0x7FFFFFFF;
    pmmu(0xF000, {0x4000});
    EXPECT_EQ(cpu68k.pmmu_enabled, 0u);
    // Setting bit 9 reverses the move, so 0x4200 copies TC out to A1.
    pmmu(0xF009, {0x4200});  // PMOVE TC,A1: the whole register
    EXPECT_EQ(cpu68k.a[1], 0x7FFFFFFFu);
}

TEST_F(PmmuTest, PmoveOfRootPointersKeepsTheUpperLongFirst) {
    cpu68k.crp[1] = 0x80000002;
    cpu68k.crp[0] = 0x00012340;
    cpu68k.a[0] = 0x2000;
    // 0x4E00 is CRP with bit 9 set; crp[1] is stored first, at the lower address.
    pmmu(0xF010, {0x4E00});  // PMOVE CRP,(A0)
    EXPECT_EQ(get32(0x2000), 0x80000002u);
    EXPECT_EQ(get32(0x2004), 0x00012340u);
    cpu68k.a[0] = 0x2000;
    // 0x4800 loads the SRP from (A0)+ with the same order: srp[1] from the first long, srp[0] from
    // the second, and A0 moves by 8.
    pmmu(0xF018, {0x4800});  // PMOVE (A0)+,SRP
    EXPECT_EQ(cpu68k.srp[1], 0x80000002u);
    EXPECT_EQ(cpu68k.srp[0], 0x00012340u);
    EXPECT_EQ(cpu68k.a[0], 0x2008u);
}

TEST_F(PmmuTest, PmoveOfMmusr) {
    cpu68k.mmu_sr = 0xA5A5;
    cpu68k.d[1] = 0xFFFFFFFF;
    pmmu(0xF001, {0x6200});  // PMOVE MMUSR,D1
    // MMUSR is 16 bits wide: reading it into D1 clears the upper half, and writing it takes only
    // D1's low half, 0x5678.
    EXPECT_EQ(cpu68k.d[1], 0x0000A5A5u);
    cpu68k.d[1] = 0x12345678;
    pmmu(0xF001, {0x6000});
    EXPECT_EQ(cpu68k.mmu_sr, 0x5678u);
}

TEST_F(PmmuTest, PmoveOfTransparentTranslationRegisters) {
    // the format with bits 15-13 clear moves TT0 and TT1, 32 bits each
    cpu68k.a[0] = 0x2000;
    put32(0x2000, 0x00FF8507);
    put32(0x2004, 0x40078143);
    pmmu(0xF018, {0x0800});  // PMOVE (A0)+,TT0
    pmmu(0xF018, {0x0C00});  // PMOVE (A0)+,TT1
    EXPECT_EQ(cpu68k.a[0], 0x2008u);
    EXPECT_EQ(cpu68k.mmu_tt[0], 0x00FF8507u);
    EXPECT_EQ(cpu68k.mmu_tt[1], 0x40078143u);
    // The OR equals crp[0] alone, so the TT loads reached neither root pointer.
    EXPECT_EQ(cpu68k.srp[0] | cpu68k.srp[1] | cpu68k.crp[0], 0x00001000u);  // root pointers untouched
    EXPECT_EQ(cpu68k.crp[1], 2u);

    // 0x0E00 is TT1 with bit 9 set, stored through -(A0), which goes from 0x2008 to 0x2004.
    pmmu(0xF020, {0x0E00});  // PMOVE TT1,-(A0)
    EXPECT_EQ(cpu68k.a[0], 0x2004u);
    EXPECT_EQ(get32(0x2004), 0x40078143u);
    pmmu(0xF002, {0x0A00});  // PMOVE TT0,D2
    EXPECT_EQ(cpu68k.d[2], 0x00FF8507u);
}

struct NoticeCase {
    const char* name;
    uint16_t opcode;
    std::vector<uint16_t> ext;
    const char* notice;
    uint32_t pc_after;
};

class PmmuNotices : public PmmuTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(PmmuNotices, PrintAndComplete) {
    const NoticeCase& c = GetParam();
    // TC is saved to show that a notice changes no translation state.
    uint32_t tc = cpu68k.mmu_tc;
    ::testing::internal::CaptureStderr();
    pmmu(c.opcode, c.ext);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.notice);
    // pc_after is 2 for a bare opcode and 4 once one extension word is read; PTEST reads only
    // 0x8210 and leaves 0x0010 unread.
    EXPECT_EQ(cpu68k.pc, CODE + c.pc_after);
    EXPECT_EQ(cpu68k.mmu_tc, tc);
}

INSTANTIATE_TEST_SUITE_P(
    Pmmu, PmmuNotices,
    ::testing::Values(NoticeCase{"Pbcc", 0xF081, {}, "680x0: unhandled PBcc\n", 2},
                      NoticeCase{"OtherCoprocessor", 0xF210, {}, "680x0: unknown PMMU instruction group 1\n", 2},
                      NoticeCase{"Pload", 0xF010, {0x2000}, "680x0: unhandled PLOAD\n", 4},
                      NoticeCase{"Pflush", 0xF000, {0x3010}, "680x0: unhandled PFLUSH PC=1004\n", 4},
                      NoticeCase{"Pflushr", 0xF000, {0xA000}, "680x0: unhandled PFLUSHR\n", 4},
                      NoticeCase{"PtestSkipsNoExtension", 0xF028, {0x8210, 0x0010}, "680x0: unhandled PTEST\n", 4},
                      NoticeCase{"UnknownRegisterTo", 0xF000, {0x4400}, "680x0: PMOVE to unknown MMU register 1, PC 1004\n", 4},
                      NoticeCase{"UnknownRegisterFrom", 0xF000, {0x5E00}, "680x0: PMOVE from unknown MMU register 7, PC 1004\n", 4},
                      NoticeCase{"UnknownTtRegister", 0xF000, {0x0400}, "680x0: PMOVE to unknown MMU register 1, PC 1004\n", 4},
                      NoticeCase{"UnknownFormat", 0xF000, {0xE000}, "680x0: unknown PMOVE mode 7 (modes e000) (PC 1004)\n", 4}),
    [](const ::testing::TestParamInfo<NoticeCase>& i) { return std::string(i.param.name); });

TEST_F(PmmuTest, PmoveFromAnAddressRegisterIsFatal) {
    // 0xF009 with 0x4000 moves A1 into TC; the 32-bit operand reader refuses address-register
    // direct, so the process exits, although TC to A1 works.
    EXPECT_EXIT(pmmu(0xF009, {0x4000}), ::testing::ExitedWithCode(1),
                std::string("^").append(literal("M68kFPU: READ_EA_32: unhandled mode 1, reg 1 at 00001004")).append("\n$"));
}

}  // namespace
}  // namespace fputest

// MOVEM: register order, bus order, the single update of the address
// register and the per-register cycles.
#include "cpu_fixture.h"

namespace {

class Movem : public CpuTest {};

TEST_F(Movem, LongPredecrementStoresA7DownToD0LowWordFirst) {
    // MOVEM.L D0-D1/A6,-(A7): list reversed for -(An), A6 is bit 1.
    code(0x1000, {0x48E7, 0xC002});
    cpu68k.a[7] = 0x3000;
    cpu68k.d[0] = 0x11111111;
    cpu68k.d[1] = 0x22222222;
    cpu68k.a[6] = 0x66666666;
    testmem::logging = true;
    EXPECT_EQ(step(0x1000), 8 + 3 * 8);
    EXPECT_EQ(cpu68k.a[7], 0x2FF4u);
    EXPECT_EQ(testmem::get32(0x2FFC), 0x66666666u);
    EXPECT_EQ(testmem::get32(0x2FF8), 0x22222222u);
    EXPECT_EQ(testmem::get32(0x2FF4), 0x11111111u);
    std::vector<testmem::Access> writes;
    for (const auto& a : testmem::log)
        if (a.kind == 'w') writes.push_back(a);
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[0].addr, 0x2FFEu);  // A6's low word first
    EXPECT_EQ(writes[0].value, 0x6666u);
    EXPECT_EQ(writes[1].addr, 0x2FFCu);
    EXPECT_EQ(writes[5].addr, 0x2FF4u);
}

TEST_F(Movem, WordLoadsSignExtendIntoWholeRegisters) {
    // MOVEM.W (A0)+,D0/A1
    code(0x1000, {0x4C98, 0x0201});
    cpu68k.a[0] = 0x4000;
    testmem::put16(0x4000, 0x8000);
    testmem::put16(0x4002, 0x0001);
    EXPECT_EQ(step(0x1000), 12 + 2 * 4);
    EXPECT_EQ(cpu68k.d[0], 0xFFFF8000u);
    EXPECT_EQ(cpu68k.a[1], 1u);
    EXPECT_EQ(cpu68k.a[0], 0x4004u);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
}

TEST_F(Movem, PostincrementAddressWinsOverLoadedValue) {
    // MOVEM.L (A0)+,A0
    code(0x1000, {0x4CD8, 0x0100});
    cpu68k.a[0] = 0x4000;
    testmem::put32(0x4000, 0xDEADBEEF);
    step(0x1000);
    EXPECT_EQ(cpu68k.a[0], 0x4004u);
}

TEST_F(Movem, PredecrementStoresTheRegisterValueBeforeTheInstruction) {
    // MOVEM.W A0,-(A0): A0 is bit 7 in the reversed list.
    code(0x1000, {0x48A0, 0x0080});
    cpu68k.a[0] = 0x4000;
    step(0x1000);
    EXPECT_EQ(testmem::get16(0x3FFE), 0x4000u);
    EXPECT_EQ(cpu68k.a[0], 0x3FFEu);
}

TEST_F(Movem, EmptyListChargesOnlyTheBaseAndKeepsTheAddress) {
    code(0x1000, {0x4CD8, 0x0000});  // MOVEM.L (A0)+,<none>
    cpu68k.a[0] = 0x4000;
    EXPECT_EQ(step(0x1000), 12);
    EXPECT_EQ(cpu68k.a[0], 0x4000u);
    code(0x1000, {0x48E0, 0x0000});  // MOVEM.L <none>,-(A0)
    EXPECT_EQ(step(0x1000), 8);
    EXPECT_EQ(cpu68k.a[0], 0x4000u);
}

TEST_F(Movem, PcRelativeBaseIsTheOperandExtensionWord) {
    // MOVEM.W (d16,PC),D2 with displacement 0x10: base = opcode + 4.
    code(0x1000, {0x4CBA, 0x0004, 0x0010});
    testmem::put16(0x1014, 0x1234);
    step(0x1000);
    EXPECT_EQ(cpu68k.d[2], 0x1234u);
    EXPECT_EQ(cpu68k.pc, 0x1006u);
}

TEST_F(Movem, StoresAscendingFromD0InControlModes) {
    // MOVEM.L D3/A2,(A1)
    code(0x1000, {0x48D1, 0x0408});
    cpu68k.a[1] = 0x5000;
    cpu68k.d[3] = 0x33333333;
    cpu68k.a[2] = 0xAAAA2222;
    EXPECT_EQ(step(0x1000), 8 + 2 * 8);
    EXPECT_EQ(testmem::get32(0x5000), 0x33333333u);
    EXPECT_EQ(testmem::get32(0x5004), 0xAAAA2222u);
    EXPECT_EQ(cpu68k.a[1], 0x5000u);
}

}  // namespace

// Byte operations on (A7)+ and -(A7) keep the stack even; other address
// registers step by one. Checked across every family that has such forms.
#include "cpu_fixture.h"

namespace {

struct StackCase {
    const char* what;
    uint32_t opcode;  // register field 7; the A6 form is opcode - 1
    int ext;          // one extension word, or -1
    int a7_step;      // +2 / -2 for bytes; words step by 2 either way
    int a6_step;
};

const StackCase stack_cases[] = {
    {"NEG.B (A7)+", 0x441F, -1, 2, 1},       {"CLR.B -(A7)", 0x4227, -1, -2, -1},
    {"TST.B (A7)+", 0x4A1F, -1, 2, 1},       {"TAS -(A7)", 0x4AE7, -1, -2, -1},
    {"NBCD (A7)+", 0x481F, -1, 2, 1},        {"NEGX.B -(A7)", 0x4027, -1, -2, -1},
    {"ORI.B #1,(A7)+", 0x001F, 1, 2, 1},     {"CMPI.B #1,-(A7)", 0x0C27, 1, -2, -1},
    {"SUBI.B #1,(A7)+", 0x041F, 1, 2, 1},    {"BCHG D1,(A7)+", 0x035F, -1, 2, 1},
    {"BSET #3,-(A7)", 0x08E7, 3, -2, -1},    {"BTST D1,-(A7)", 0x0327, -1, -2, -1},
    {"ADDQ.B #1,(A7)+", 0x521F, -1, 2, 1},   {"SUBQ.B #1,-(A7)", 0x5327, -1, -2, -1},
    {"SGT (A7)+", 0x5EDF, -1, 2, 1},         {"SEQ -(A7)", 0x57E7, -1, -2, -1},
    {"ORI.W #1,(A7)+", 0x005F, 1, 2, 2},     {"ASL.W (A7)+", 0xE1DF, -1, 2, 2},
    {"SUBQ.W #1,-(A7)", 0x5367, -1, -2, -2},
};

class StackForms : public CpuTest, public ::testing::WithParamInterface<StackCase> {
protected:
    // Runs the form on register r and returns the step and the first data
    // address touched.
    std::pair<int, uint32_t> run_on(unsigned r) {
        const StackCase& c = GetParam();
        uint32_t op = (c.opcode & ~7u) | r;
        if (c.ext >= 0) code(0x1000, {op, (uint32_t)c.ext});
        else code(0x1000, {op});
        cpu68k.a[r] = 0x4000;
        cpu68k.d[1] = 2;
        testmem::log.clear();
        testmem::logging = true;
        step(0x1000);
        testmem::logging = false;
        uint32_t first = 0;
        for (const auto& a : testmem::log)
            if (a.addr >= 0x3000) {
                first = a.addr;
                break;
            }
        return {(int)(cpu68k.a[r] - 0x4000), first};
    }
};

TEST_P(StackForms, StepTheRegisterOnceBySize) {
    const StackCase& c = GetParam();
    auto [a7, a7_addr] = run_on(7);
    EXPECT_EQ(a7, c.a7_step) << c.what;
    EXPECT_EQ(a7_addr, c.a7_step > 0 ? 0x4000u : 0x4000u + c.a7_step) << c.what;
    auto [a6, a6_addr] = run_on(6);
    EXPECT_EQ(a6, c.a6_step) << c.what;
    EXPECT_EQ(a6_addr, c.a6_step > 0 ? 0x4000u : 0x4000u + c.a6_step) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Families, StackForms, ::testing::ValuesIn(stack_cases));

class Operands : public CpuTest {};

TEST_F(Operands, ImmediateComesBeforeTheDestinationExtension) {
    // ORI.B #0x81,(d16,A0) with displacement 0x10
    code(0x1000, {0x0028, 0x0081, 0x0010});
    cpu68k.a[0] = 0x4000;
    testmem::put8(0x4010, 0x02);
    EXPECT_EQ(step(0x1000), 20);
    EXPECT_EQ(testmem::get8(0x4010), 0x83u);
    EXPECT_EQ(cpu68k.pc, 0x1006u);
}

TEST_F(Operands, StaticBitNumberPrecedesThePcRelativeDisplacement) {
    // BTST #1,(d16,PC): the displacement word sits at opcode + 4.
    code(0x1000, {0x083A, 0x0001, 0x0020});
    testmem::put8(0x1024, 0x02);
    step(0x1000);
    EXPECT_FALSE(cpu68k.not_z == 0);
    EXPECT_EQ(cpu68k.pc, 0x1006u);
    // BTST D0,(d16,PC): displacement at opcode + 2.
    code(0x1000, {0x013A, 0x0020});
    cpu68k.d[0] = 0;
    testmem::put8(0x1022, 0x00);
    step(0x1000);
    EXPECT_TRUE(cpu68k.not_z == 0);
    EXPECT_EQ(cpu68k.pc, 0x1004u);
}

TEST_F(Operands, ClrAndSccWriteMemoryWithoutReadingIt) {
    for (uint32_t op : {0x4210u /* CLR.B (A0) */, 0x52D0u /* SHI (A0) */}) {
        code(0x1000, {op});
        cpu68k.a[0] = 0x4000;
        testmem::log.clear();
        testmem::logging = true;
        step(0x1000);
        testmem::logging = false;
        int reads = 0, writes = 0;
        for (const auto& a : testmem::log)
            if (a.addr == 0x4000) (a.kind == 'r' ? reads : writes)++;
        EXPECT_EQ(reads, 0) << std::hex << op;
        EXPECT_EQ(writes, 1) << std::hex << op;
    }
}

}  // namespace

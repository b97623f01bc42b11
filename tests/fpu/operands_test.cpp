// Operand formats and effective addresses of the floating-point unit.
#include <cmath>

#include "fpu_fixture.h"

namespace fputest {
namespace {

// FMOVE <ea>,FP0 in format `fmt`.
constexpr uint16_t load_fp0(unsigned fmt) { return (uint16_t)(0x4000 | (fmt << 10)); }

// One FMOVE <ea>,FP0 case: the opcode's low six bits pick the effective address, fmt the source
// format and ext the words after the command word; D0, A0 and the longs in mem are set before the
// run, and FP0, PC and A0 are checked after it.
struct SourceCase {
    const char* name;
    uint16_t opcode;                      // 0xF200 | ea
    unsigned fmt;
    std::vector<uint16_t> ext;  // after the command word
    uint32_t d0, a0;
    std::vector<uint32_t> mem;  // longs at 0x2000
    double expect;
    // Counts 4 bytes for the opcode and command word plus 2 per extension word, so one
    // displacement word gives 6 and an extended immediate 4 + 12 = 16.
    uint32_t pc_after;  // offset from CODE
    // Shows the register update: 0x2000 becomes 0x2008 after a double post-increment, and 0x200C
    // becomes 0x2000 after an extended pre-decrement.
    uint32_t a0_after;
};

class SourceFormats : public FpuTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceFormats, ReadsAndConverts) {
    const SourceCase& c = GetParam();
    uint32_t a = 0x2000;
    // Lays the longs one after another from 0x2000, so the second long of a double or extended
    // source sits at 0x2004.
    for (uint32_t l : c.mem) put32(a, l), a += 4;
    cpu68k.d[0] = c.d0;
    cpu68k.a[0] = c.a0;
    uint16_t words[8];
    size_t n = 0;
    words[n++] = load_fp0(c.fmt);
    for (uint16_t w : c.ext) words[n++] = w;
    place(c.opcode, {});
    // The command word goes at CODE + 2 and each extension word two bytes further on, where the
    // instruction reads them.
    for (size_t i = 0; i < n; ++i) put16(CODE + 2 + 2 * i, words[i]);
    m68040_fpu_op0();
    EXPECT_EQ(dx(cpu68k.fp[0]), c.expect);
    // EXPECT_EQ counts -0.0 equal to 0.0, so the sign is compared on its own.
    EXPECT_EQ(std::signbit(dx(cpu68k.fp[0])), std::signbit(c.expect));
    EXPECT_EQ(cpu68k.pc, CODE + c.pc_after);
    EXPECT_EQ(cpu68k.a[0], c.a0_after);
}

// Worked cases: D0 0xFFFFFFFB read as a long is -5; 0x0001FFFE read as a word keeps only 0xFFFE,
// which is -2; packed 0x00000001 with 0x50000000 holds integer digit 1 and fraction digit 5,
// giving 1.5, and bit 31 makes it -1.5; displacement 0x0010 from A0 0x1FF0 reaches 0x2000; the
// byte immediate takes 0xFF from the word 0x12FF, giving -1.
INSTANTIATE_TEST_SUITE_P(
    Fpu, SourceFormats,
    ::testing::Values(
        SourceCase{"LongD0", 0xF200, 0, {}, 0xFFFFFFFB, 0, {}, -5.0, 4, 0},
        SourceCase{"SingleIndirect", 0xF210, 1, {}, 0, 0x2000, {0x3FC00000}, 1.5, 4, 0x2000},
        SourceCase{"ExtendedIgnoresSecondWord", 0xF210, 2, {}, 0, 0x2000, {0x3FFFABCD, 0x80000000, 0}, 1.0, 4, 0x2000},
        SourceCase{"PackedOneAndAHalf", 0xF210, 3, {}, 0, 0x2000, {0x00000001, 0x50000000, 0}, 1.5, 4, 0x2000},
        SourceCase{"PackedNegative", 0xF210, 3, {}, 0, 0x2000, {0x80000001, 0x50000000, 0}, -1.5, 4, 0x2000},
        SourceCase{"WordSignExtendedFromD0", 0xF200, 4, {}, 0x0001FFFE, 0, {}, -2.0, 4, 0},
        SourceCase{"ByteSignExtendedFromD0", 0xF200, 6, {}, 0x00000180, 0, {}, -128.0, 4, 0},
        SourceCase{"DoublePostincrement", 0xF218, 5, {}, 0, 0x2000, {0x40090000, 0}, 3.125, 4, 0x2008},
        SourceCase{"ExtendedPredecrement", 0xF220, 2, {}, 0, 0x200C, {0xBFFF0000, 0xC0000000, 0}, -1.5, 4, 0x2000},
        SourceCase{"ExtendedDisplacement", 0xF228, 2, {0x0010}, 0, 0x1FF0, {0x40000000, 0x80000000, 0}, 2.0, 6, 0x1FF0},
        SourceCase{"ByteImmediateUsesLowByteOfAWord", 0xF23C, 6, {0x12FF}, 0, 0, {}, -1.0, 6, 0},
        SourceCase{"WordImmediate", 0xF23C, 4, {0x0100}, 0, 0, {}, 256.0, 6, 0},
        SourceCase{"LongImmediate", 0xF23C, 0, {0x0001, 0x0000}, 0, 0, {}, 65536.0, 8, 0},
        SourceCase{"SingleImmediate", 0xF23C, 1, {0xC020, 0x0000}, 0, 0, {}, -2.5, 8, 0},
        SourceCase{"DoubleImmediate", 0xF23C, 5, {0x3FF0, 0, 0, 0}, 0, 0, {}, 1.0, 12, 0},
        SourceCase{"ExtendedImmediateTakesTwelveBytes", 0xF23C, 2, {0x4001, 0, 0xA000, 0, 0, 0}, 0, 0, {}, 5.0, 16, 0},
        SourceCase{"AbsoluteLong", 0xF239, 1, {0x0000, 0x2000}, 0, 0, {0x40800000}, 4.0, 8, 0},
        SourceCase{"PcDisplacement", 0xF23A, 1, {0x0FFC}, 0, 0, {0x41000000}, 8.0, 6, 0}),
    [](const ::testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.name); });

TEST_F(FpuTest, AbsoluteShortIsSignExtendedThenMasked) {
    put32(0xFF8000, 0x3F800000);  // 1.0f
    // The extension word 0x8000 sign-extends to 0xFFFF8000, and the address mask cuts that to
    // 0xFF8000, where the single 1.0 is stored.
    op0(0xF238, {load_fp0(1), 0x8000});
    EXPECT_EQ(dx(cpu68k.fp[0]), 1.0);
    EXPECT_EQ(cpu68k.pc, CODE + 6);
}

TEST_F(FpuTest, IndexedAddsTheIndexUnscaled) {
    // (8,A0,D1.W) with the scale bits 10-9 set: the scale is ignored
    cpu68k.a[0] = 0x2000;
    cpu68k.d[1] = 0xFFFF0010;  // word index 0x0010
    put32(0x2018, 0x40400000);  // 3.0f
    // Brief extension 0x1608 selects D1 in bits 14-12, word size with bit 11 clear, both scale
    // bits 10-9 set and displacement 8, so the source is at 0x2000 + 8 + 0x10 = 0x2018.
    op0(0xF230, {load_fp0(1), 0x1608});
    EXPECT_EQ(dx(cpu68k.fp[0]), 3.0);
    // the long index takes the whole register
    cpu68k.d[1] = 0x00000020;
    put32(0x2028, 0x40800000);
    // 0x1808 sets bit 11 for a long index: 0x2000 + 8 + 0x20 = 0x2028.
    op0(0xF230, {load_fp0(1), 0x1808});
    EXPECT_EQ(dx(cpu68k.fp[0]), 4.0);
}

TEST_F(FpuTest, PcIndexedBaseIsTheExtensionWord) {
    cpu68k.d[2] = 4;
    // extension word at CODE + 4; 0x10 + 4 further
    // (extended: the 32-bit reads take no PC-indexed operand)
    put32(CODE + 4 + 0x14, 0x40010000);
    put32(CODE + 4 + 0x18, 0xA0000000);
    // 0x2810 picks D2 as a long index with displacement 0x10, so the read starts at CODE + 4 +
    // 0x10 + 4; exponent 0x4001 with significand 0xA0000000 is 1.25 × 4 = 5.0.
    op0(0xF23B, {load_fp0(2), 0x2810});
    EXPECT_EQ(dx(cpu68k.fp[0]), 5.0);
}

TEST_F(FpuTest, BytesOnTheStackKeepItWordAligned) {
    // an ordinary address register moves by one byte, A7 by a word
    cpu68k.a[1] = 0x3000;
    put8(0x3000, 0x05);
    // 0xF219 is (A1)+ with a byte source, so A1 grows by 1.
    op0(0xF219, {load_fp0(6)});
    EXPECT_EQ(cpu68k.a[1], 0x3001u);
    EXPECT_EQ(dx(cpu68k.fp[0]), 5.0);

    cpu68k.a[7] = 0x3000;
    put8(0x3000, 0xFD);
    // 0xF21F is (A7)+; here A7 grows by 2, so the stack pointer stays even.
    op0(0xF21F, {load_fp0(6)});
    EXPECT_EQ(cpu68k.a[7], 0x3002u);
    EXPECT_EQ(dx(cpu68k.fp[0]), -3.0);

    cpu68k.fp[1] = xd(7.0);
    // Pre-decrement of A7 for a byte store drops it by 2, from 0x3002 to 0x3000, and the byte
    // lands at 0x3000, the first byte of the word.
    op0(0xF227, {(uint16_t)(0x6000 | (6 << 10) | (1 << 7))});  // FMOVE.B FP1,-(A7)
    EXPECT_EQ(cpu68k.a[7], 0x3000u);
    EXPECT_EQ(get8(0x3000), 7u);
}

// FMOVE FPn,<ea> in every format.
struct DestCase {
    const char* name;
    double value;
    unsigned fmt;
    // Copied into sf_rounding_mode before the store; with 0, 2.5 goes to the even 2, and with 3,
    // 2.25 goes up to 3.
    uint8_t mode_rounding;
    std::vector<uint32_t> expect;  // longs at 0x2000
};

class DestFormats : public FpuTest, public ::testing::WithParamInterface<DestCase> {};

TEST_P(DestFormats, ConvertsAndWrites) {
    const DestCase& c = GetParam();
    cpu68k.fp[2] = xd(c.value);
    cpu68k.a[0] = 0x2000;
    sf_rounding_mode = c.mode_rounding;
    // 0xF210 is (A0); command word 0x6000 with the format in bits 12-10 and FP2 in bits 9-7 stores
    // that register to memory.
    op0(0xF210, {(uint16_t)(0x6000 | (c.fmt << 10) | (2 << 7))});
    uint32_t a = 0x2000;
    for (uint32_t l : c.expect) {
        EXPECT_EQ(get32(a), l) << "at " << std::hex << a;
        a += 4;
    }
    // The long just past the expected ones must still read zero, so a store wider than its format
    // would show here.
    EXPECT_EQ(get32(a), 0u);
    EXPECT_EQ(cycles_used(), 12);
    // FPSR stays zero even in the saturating cases.
    EXPECT_EQ(cpu68k.fpsr, 0u);
}

// A word or byte store fills the top of the long at 0x2000, so -2.0 reads back as 0xFFFE0000 and
// -70000 saturates to 0x8000, read as 0x80000000.
INSTANTIATE_TEST_SUITE_P(
    Fpu, DestFormats,
    ::testing::Values(DestCase{"LongNearest", 2.5, 0, 0, {0x00000002}},
                      DestCase{"LongTowardPlusInfinity", 2.25, 0, 3, {0x00000003}},
                      DestCase{"LongSaturates", -3.0e9, 0, 0, {0x80000000}},
                      DestCase{"Single", -0.75, 1, 0, {0xBF400000}},
                      DestCase{"ExtendedWritesZeroPad", 1.0, 2, 0, {0x3FFF0000, 0x80000000, 0}},
                      DestCase{"Word", -2.0, 4, 0, {0xFFFE0000}},
                      DestCase{"WordSaturatesHigh", 70000.0, 4, 0, {0x7FFF0000}},
                      DestCase{"WordSaturatesLow", -70000.0, 4, 0, {0x80000000}},
                      DestCase{"Double", 1.5, 5, 0, {0x3FF80000, 0}},
                      DestCase{"Byte", -1.0, 6, 0, {0xFF000000}},
                      DestCase{"ByteSaturates", 300.0, 6, 0, {0x7F000000}}),
    [](const ::testing::TestParamInfo<DestCase>& i) { return std::string(i.param.name); });

TEST_F(FpuTest, NarrowIntegersToDataRegistersAreZeroExtended) {
    cpu68k.d[3] = 0xFFFFFFFF;
    cpu68k.fp[0] = xd(-1.0);
    // 0xF203 is D3; a byte -1 leaves 0x000000FF, clearing the upper 24 bits that were all ones.
    op0(0xF203, {(uint16_t)(0x6000 | (6 << 10))});  // FMOVE.B FP0,D3
    EXPECT_EQ(cpu68k.d[3], 0x000000FFu);
    cpu68k.d[3] = 0xFFFFFFFF;
    cpu68k.fp[0] = xd(70000.0);
    op0(0xF203, {(uint16_t)(0x6000 | (4 << 10))});  // FMOVE.W FP0,D3
    EXPECT_EQ(cpu68k.d[3], 0x00007FFFu);
}

TEST_F(FpuTest, ExtendedStoreThroughDisplacement) {
    cpu68k.a[4] = 0x2100;
    cpu68k.fp[5] = xd(-2.0);
    // 0xF22C is (d16,A4); 0xFF00 sign-extends to -0x100, so the store goes to 0x2100 - 0x100 =
    // 0x2000, and -2.0 gives the sign and exponent long 0xC0000000.
    op0(0xF22C, {(uint16_t)(0x6000 | (2 << 10) | (5 << 7)), 0xFF00});
    EXPECT_EQ(get32(0x2000), 0xC0000000u);
    EXPECT_EQ(get32(0x2004), 0x80000000u);
    EXPECT_EQ(cpu68k.pc, CODE + 6);
    EXPECT_EQ(cpu68k.a[4], 0x2100u);
}

TEST_F(FpuTest, AddressesAreMasked) {
    cpu68k.a[0] = 0xAB002000;
    cpu68k.fp[0] = xd(1.0);
    // A0 holds 0xAB002000, but the store lands at 0x002000 because the high byte is dropped.
    op0(0xF210, {(uint16_t)(0x6000 | (1 << 10))});
    EXPECT_EQ(get32(0x002000), 0x3F800000u);
}

// ---------------------------------------------------------------- refused modes

struct RefusedCase {
    const char* name;
    uint16_t opcode;
    std::vector<uint16_t> ext;
    const char* message;
};

class RefusedModes : public FpuTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedModes, EndTheProcessWithOneMessage) {
    const RefusedCase& c = GetParam();
    cpu68k.a[1] = 0x1234;
    // EXPECT_EXIT runs op0 in a child process and requires exit code 1 with stderr matching the
    // anchored message.
    EXPECT_EXIT(op0(c.opcode, c.ext), ::testing::ExitedWithCode(1), std::string("^").append(literal(c.message)).append("\n$"));
}

// The mode and reg in each message come from the opcode's low six bits, so 0xF209 is mode 1, reg
// 1; the command word's direction bit picks READ or WRITE, and its format picks the size: 0x4000 a
// long, 0x5800 a byte, 0x4800 extended.
INSTANTIATE_TEST_SUITE_P(
    Fpu, RefusedModes,
    ::testing::Values(
        RefusedCase{"Read32FromAn", 0xF209, {0x4000}, "M68kFPU: READ_EA_32: unhandled mode 1, reg 1 at 00001004\n"},
        RefusedCase{"Read8PcRelative", 0xF23A, {0x5800}, "M68kFPU: READ_EA_8: unhandled mode 7, reg 2 at 00001004\n"},
        RefusedCase{"Read16Mode7Reg5", 0xF23D, {0x5000}, "M68kFPU: READ_EA_16: unhandled mode 7, reg 5 at 00001004\n"},
        RefusedCase{"Read64FromDn", 0xF201, {0x5400}, "M68kFPU: READ_EA_64: unhandled mode 0, reg 1 at 00001004\n"},
        RefusedCase{"ReadFpeAbsShort", 0xF238, {0x4800}, "M68kFPU: READ_EA_FPE: unhandled mode 7, reg 0, at 00001004\n"},
        RefusedCase{"ReadPackImmediate", 0xF23C, {0x4C00}, "M68kFPU: READ_EA_PACK: unhandled mode 7, reg 4, at 00001004\n"},
        RefusedCase{"Write8ToAn", 0xF209, {0x7800}, "M68kFPU: WRITE_EA_8: unhandled mode 1, reg 1, data 00000000 at 00001004\n"},
        RefusedCase{"Write16Immediate", 0xF23C, {0x7000}, "M68kFPU: WRITE_EA_16: unhandled mode 7, reg 4 at 00001004\n"},
        RefusedCase{"Write32AbsShort", 0xF238, {0x6000}, "M68kFPU: WRITE_EA_32: unhandled mode 7, reg 0 at 00001004\n"},
        RefusedCase{"Write64ToDn", 0xF202, {0x7400}, "M68kFPU: WRITE_EA_64: unhandled mode 0, reg 2, data 0000000000000000 at 00001004\n"},
        RefusedCase{"WriteFpeIndexed", 0xF231, {0x6800}, "M68kFPU: WRITE_EA_FPE: unhandled mode 6, reg 1, at 00001004\n"},
        RefusedCase{"WritePackDisplacement", 0xF229, {0x6C00}, "M68kFPU: WRITE_EA_PACK: unhandled mode 5, reg 1, at 00001004\n"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fputest

// Packed-decimal conversions.
#include <clocale>
#include <cmath>
#include <limits>

#include "fpu_fixture.h"

namespace fputest {
namespace {

// One encode case: value is written as packed decimal with k-factor k, where a positive k counts
// significant digits and zero or a negative k counts digits after the decimal point; w0..w2 are
// the longs expected at 0x2000.
struct EncodeCase {
    const char* name;
    sf_x80 value;
    int k;
    uint32_t w0, w1, w2;
};

class PackedEncode : public FpuTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(PackedEncode, WritesThreeLongs) {
    const EncodeCase& c = GetParam();
    fpu68k_encode_packed(0x2000, c.k, c.value);
    EXPECT_EQ(get32(0x2000), c.w0) << std::hex << get32(0x2000);
    EXPECT_EQ(get32(0x2004), c.w1) << std::hex << get32(0x2004);
    EXPECT_EQ(get32(0x2008), c.w2) << std::hex << get32(0x2008);
}

// 1234.5 gives w0 0x00030001, exponent 3 and integer digit 1, and w1 0x23450000, fraction digits
// 2345; k 2 rounds it to 1.2e3, and 9.99 rounds to 10, carrying into exponent 1; -0.015625 sets
// bit 31 for the sign and bit 30 for the negative exponent; k 0 on 0.001234 still keeps one digit.
INSTANTIATE_TEST_SUITE_P(
    Fpu, PackedEncode,
    ::testing::Values(
        EncodeCase{"Zero", xd(0.0), 17, 0, 0, 0},
        EncodeCase{"NegativeZero", xd(-0.0), 17, 0x80000000, 0, 0},
        EncodeCase{"AllDigits", xd(1234.5), 17, 0x00030001, 0x23450000, 0},
        EncodeCase{"TwoSignificantDigits", xd(1234.5), 2, 0x00030001, 0x20000000, 0},
        EncodeCase{"SignificantDigitsRound", xd(1.99), 2, 0x00000002, 0, 0},
        EncodeCase{"RoundingCarriesIntoTheExponent", xd(9.99), 2, 0x00010001, 0, 0},
        EncodeCase{"OneFractionDigitRight", xd(1234.56), -1, 0x00030001, 0x23460000, 0},
        EncodeCase{"NoFractionDigitsRight", xd(1234.56), 0, 0x00030001, 0x23500000, 0},
        EncodeCase{"SmallValueKeepsOneDigit", xd(0.001234), 0, 0x40030001, 0, 0},
        EncodeCase{"NegativeExponent", xd(-0.015625), 17, 0xC0020001, 0x56250000, 0},
        EncodeCase{"ThreeExponentDigits", xd(1e300), 1, 0x03000001, 0, 0},
        EncodeCase{"LargeKLeavesTheText", xd(0.1), 40, 0x40010001, 0, 1},
        EncodeCase{"SeventeenDigits", xd(1.0 / 3.0), 17, 0x40010003, 0x33333333, 0x33333331},
        EncodeCase{"PlusInfinity", POS_INF, 17, 0x7FFF0000, 0, 0},
        EncodeCase{"MinusInfinity", NEG_INF, 17, 0xFFFF0000, 0, 0},
        EncodeCase{"NaNKeepsItsSignificand", x80(0x7FFF, 0xC123456789ABCDEFull), 17, 0x7FFF0000, 0xC1234567, 0x89ABCDEF},
        EncodeCase{"BeyondDoubleRangeIsInfinite", x80(0x7000, 0x8000000000000000ull), 17, 0x7FFF0000, 0, 0}),
    [](const ::testing::TestParamInfo<EncodeCase>& i) { return std::string(i.param.name); });

struct DecodeCase {
    const char* name;
    uint32_t w0, w1, w2;
    sf_x80 expect;
};

class PackedDecode : public FpuTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(PackedDecode, ReadsThreeLongs) {
    const DecodeCase& c = GetParam();
    // The three longs are passed as values, so no memory is read.
    sf_x80 v = fpu68k_decode_packed(c.w0, c.w1, c.w2);
    EXPECT_EQ(v.sign_exp, c.expect.sign_exp) << std::hex << v.sign_exp;
    EXPECT_EQ(v.significand, c.expect.significand) << std::hex << v.significand;
}

// 0x3000FFF2 still decodes to 2.5, so bits 29-28 and 15-4 are ignored; exponent 999 goes to
// infinity upward and to zero downward; integer digit 0xA makes the value 0.0; a NaN's significand
// is w1:w2 with its top bit set, so w2 1 alone gives 0x8000000000000001.
INSTANTIATE_TEST_SUITE_P(
    Fpu, PackedDecode,
    ::testing::Values(
        DecodeCase{"OneAndAHalf", 0x00000001, 0x50000000, 0, xd(1.5)},
        DecodeCase{"ExponentDigits", 0x00030001, 0x23450000, 0, xd(1234.5)},
        DecodeCase{"NegativeExponent", 0xC0020001, 0x56250000, 0, xd(-0.015625)},
        DecodeCase{"IgnoredBitsStayIgnored", 0x3000FFF2, 0x50000000, 0, xd(2.5)},
        DecodeCase{"MinusZero", 0x80000000, 0, 0, xd(-0.0)},
        DecodeCase{"TooLargeForADouble", 0x09990009, 0x90000000, 0, POS_INF},
        DecodeCase{"TooSmallForADouble", 0x49990001, 0, 0, xd(0.0)},
        DecodeCase{"PlusInfinity", 0x7FFF0000, 0, 0, POS_INF},
        DecodeCase{"MinusInfinity", 0xFFFF0000, 0, 0, NEG_INF},
        DecodeCase{"NaN", 0x7FFF0000, 0xC1234567, 0x89ABCDEF, x80(0x7FFF, 0xC123456789ABCDEFull)},
        DecodeCase{"NaNWithOnlyLowBits", 0x7FFF0000, 0, 1, x80(0x7FFF, 0x8000000000000001ull)},
        DecodeCase{"IntegerDigitNotDecimal", 0x0000000A, 0x50000000, 0, xd(0.0)}),
    [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

TEST_F(FpuTest, PackedRoundTripKeepsEveryDouble) {
    // Seventeen significant digits bring every double back exactly, including the subnormal
    // 4.9e-324 and the largest double.
    const double values[] = {1.0, -2.5, 0.1, 1.0 / 3.0, 6.02214076e23, -1.602176634e-19, 1e-300, 4.9e-324,
                             std::numeric_limits<double>::max(), 123456789012345678.0};
    for (double d : values) {
        fpu68k_encode_packed(0x2000, 17, xd(d));
        sf_x80 back = fpu68k_decode_packed(get32(0x2000), get32(0x2004), get32(0x2008));
        EXPECT_EQ(dx(back), d);
    }
}

TEST_F(FpuTest, PackedThroughInstructions) {
    // FMOVE.P FP3,(A0){#3} then FMOVE.P (A0),FP4; the dynamic k-factor takes
    // Dn's low seven bits as a signed number
    cpu68k.fp[3] = xd(3.14159);
    cpu68k.a[0] = 0x2000;
    // Format 3 with static k 3 in the low seven bits keeps three significant digits of 3.14159, so
    // 3.14 is written as 0x00000003 and 0x14000000.
    op0(0xF210, {(uint16_t)(0x6000 | (3 << 10) | (3 << 7) | 3)});
    EXPECT_EQ(get32(0x2000), 0x00000003u);
    EXPECT_EQ(get32(0x2004), 0x14000000u);
    op0(0xF210, {(uint16_t)(0x4000 | (3 << 10) | (4 << 7))});
    EXPECT_EQ(dx(cpu68k.fp[4]), 3.14);

    cpu68k.d[5] = 0x000000FF;  // -1: one digit after the decimal point
    // Format 7 takes k from the register named in bits 6-4, here D5; 3.14159 becomes 3.1, and
    // (A0)+ moves A0 by the 12 bytes of a packed value.
    op0(0xF218, {(uint16_t)(0x6000 | (7 << 10) | (3 << 7) | (5 << 4))});
    EXPECT_EQ(get32(0x2000), 0x00000003u);
    EXPECT_EQ(get32(0x2004), 0x10000000u);
    EXPECT_EQ(cpu68k.a[0], 0x200Cu);

    // static k-factor of -2 (0x7E): two digits after the decimal point
    op0(0xF220, {(uint16_t)(0x6000 | (3 << 10) | (3 << 7) | 0x7E)});
    // -(A0) moves A0 back by 12, and the value rewritten there is 3.14 again.
    EXPECT_EQ(cpu68k.a[0], 0x2000u);
    EXPECT_EQ(get32(0x2004), 0x14000000u);
}

TEST_F(FpuTest, PackedIgnoresTheProcessLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"};
    const char* found = nullptr;
    for (const char* n : names)
        if (std::setlocale(LC_NUMERIC, n)) {
            found = n;
            break;
        }
    // Without a decimal-comma locale nothing can be shown, so the test skips.
    if (!found) GTEST_SKIP() << "no locale with a decimal comma installed";
    fpu68k_encode_packed(0x2000, 17, xd(1234.5));
    sf_x80 back = fpu68k_decode_packed(0x00000001, 0x50000000, 0);
    // The C locale is restored before the checks, so later tests run with it whatever these find.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(get32(0x2000), 0x00030001u);
    EXPECT_EQ(get32(0x2004), 0x23450000u);
    EXPECT_EQ(dx(back), 1.5);
}

}  // namespace
}  // namespace fputest

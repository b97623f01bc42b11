// General operations, condition codes, conditions and the constant ROM.
#include <cmath>
#include <vector>

#include "fpu_fixture.h"

namespace fputest {
namespace {

// Short names for the FPSR condition-code bits. NAN_ avoids the NAN macro from cmath.
constexpr uint32_t N = FPSR_CC_N, Z = FPSR_CC_Z, I = FPSR_CC_I, NAN_ = FPSR_CC_NAN;

// <op> FP2,FP1
uint16_t reg_op(unsigned opmode, unsigned src = 2, unsigned dst = 1) {
    // Builds a register-to-register command word: bits 15-13 zero, source in 12-10, destination in
    // 9-7, opmode in the low seven. For example, reg_op(0x22) gives 0x0800 | 0x0080 | 0x22 =
    // 0x08A2.
    return (uint16_t)((src << 10) | (dst << 7) | opmode);
}

// Describes one two-register operation: dst goes in FP1 and receives the result, and src goes in
// FP2.
struct OpCase {
    const char* name;
    unsigned opmode;
    sf_x80 dst, src;
    sf_x80 expect;
    uint32_t cc;
    int cycles;
    // Cases that list no eighth value run in rounding mode 0.
    uint8_t rounding = 0;
};

class Operations : public FpuTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(Operations, ResultConditionCodesAndCycles) {
    const OpCase& c = GetParam();
    cpu68k.fp[1] = c.dst;
    cpu68k.fp[2] = c.src;
    // The mode is set straight into softfloat rather than through FPCR, so FPCR stays zero.
    sf_rounding_mode = c.rounding;
    op0(0xF200, {reg_op(c.opmode)});
    EXPECT_EQ(cpu68k.fp[1].sign_exp, c.expect.sign_exp) << dx(cpu68k.fp[1]);
    EXPECT_EQ(cpu68k.fp[1].significand, c.expect.significand) << dx(cpu68k.fp[1]);
    EXPECT_EQ(cc(), c.cc);
    EXPECT_EQ(cycles_used(), c.cycles);
    // The source register must come through untouched, and pc must pass the command word only.
    EXPECT_TRUE(same(cpu68k.fp[2], c.src));
    EXPECT_EQ(cpu68k.pc, CODE + 4);
}

// The NaN bit image expected for an invalid result, as in GetexpOfInfinity.
const sf_x80 DEFAULT_NAN = x80(0x7FFF, 0xFFFFFFFFFFFFFFFFull);

// Results are dst op src: Div gives 1 / 4 = 0.25 and Sub gives 1 - 2 = -1. Rem rounds the quotient
// to nearest even: 7 / 2 = 3.5 becomes 4 and leaves 7 - 8 = -1, while 5 / 2 = 2.5 becomes 2 and
// leaves 1. FINT and FINTRZ charge no cycles, and IntrzBeyond32Bits still truncates in mode 3. A
// denormal with significand 1 has exponent -16445. SglMul squares 1 + 2^-20 to 1 + 2^-19 + 2^-40,
// and the single rounding drops 2^-40.
INSTANTIATE_TEST_SUITE_P(
    Fpu, Operations,
    ::testing::Values(
        OpCase{"Move", 0x00, xd(9), xd(-4), xd(-4), N, 4},
        OpCase{"Add", 0x22, xd(1), xd(2), xd(3), 0, 9},
        OpCase{"Sub", 0x28, xd(1), xd(2), xd(-1), N, 9},
        OpCase{"Mul", 0x23, xd(3), xd(-2), xd(-6), N, 11},
        OpCase{"Div", 0x20, xd(1), xd(4), xd(0.25), 0, 43},
        OpCase{"DivByZero", 0x20, xd(1), xd(0), POS_INF, I, 43},
        OpCase{"Sqrt", 0x04, xd(0), xd(4), xd(2), 0, 109},
        OpCase{"Abs", 0x18, xd(0), xd(-3), xd(3), 0, 3},
        OpCase{"NegOfZero", 0x1A, xd(1), xd(0), xd(-0.0), N | Z, 3},
        OpCase{"AbsOfMinusInfinity", 0x18, xd(1), NEG_INF, POS_INF, I, 3},
        // FMOD truncates the quotient, FREM rounds it to nearest
        OpCase{"ModTruncates", 0x21, xd(7), xd(2), xd(1), 0, 43},
        OpCase{"ModKeepsTheDividendSign", 0x21, xd(-7), xd(2), xd(-1), N, 43},
        OpCase{"ModIgnoresTheDivisorSign", 0x21, xd(7), xd(-2), xd(1), 0, 43},
        OpCase{"ModFraction", 0x21, xd(5.5), xd(2), xd(1.5), 0, 43},
        OpCase{"ModExactIsZero", 0x21, xd(6), xd(2), xd(0.0), Z, 43},
        OpCase{"ModExactNegativeIsMinusZero", 0x21, xd(-6), xd(2), xd(-0.0), N | Z, 43},
        OpCase{"ModByInfinity", 0x21, xd(-3), POS_INF, xd(-3), N, 43},
        OpCase{"Rem", 0x25, xd(7), xd(2), xd(-1), N, 43},
        OpCase{"RemRoundsDown", 0x25, xd(5), xd(2), xd(1), 0, 43},
        // FINT rounds in the extended format
        OpCase{"IntNearestEven", 0x01, xd(0), xd(2.5), xd(2), 0, 0},
        OpCase{"IntNearestUp", 0x01, xd(0), xd(3.5), xd(4), 0, 0},
        OpCase{"IntBeyond32Bits", 0x01, xd(0), xd(3.0e9), xd(3.0e9), 0, 0},
        OpCase{"IntOfLargeValue", 0x01, xd(0), xd(1e30), xd(1e30), 0, 0},
        OpCase{"IntKeepsTheSignOfZero", 0x01, xd(0), xd(-0.3), xd(-0.0), N | Z, 0},
        OpCase{"IntOfInfinity", 0x01, xd(0), NEG_INF, NEG_INF, N | I, 0},
        OpCase{"IntTowardPlusInfinity", 0x01, xd(0), xd(2.1), xd(3), 0, 0, 3},
        OpCase{"IntrzTruncates", 0x03, xd(0), xd(-2.7), xd(-2), N, 0},
        OpCase{"IntrzBeyond32Bits", 0x03, xd(0), xd(-5000000000.75), xd(-5000000000.0), N, 0, 3},
        OpCase{"GetexpOfMinusTwo", 0x1E, xd(0), xd(-2), xd(1), 0, 6},
        OpCase{"GetexpOfQuarter", 0x1E, xd(0), xd(0.25), xd(-2), N, 6},
        OpCase{"GetexpOfZero", 0x1E, xd(5), xd(0.0), xd(0.0), Z, 6},
        OpCase{"GetexpOfMinusZero", 0x1E, xd(5), xd(-0.0), xd(-0.0), N | Z, 6},
        OpCase{"GetexpOfDenormal", 0x1E, xd(5), x80(0x0000, 1), xd(-16445), N, 6},
        OpCase{"GetexpOfInfinity", 0x1E, xd(5), POS_INF, DEFAULT_NAN, NAN_, 6},
        OpCase{"SglDiv", 0x24, xd(1), xd(3), xd((double)(1.0f / 3.0f)), 0, 43},
        OpCase{"SglMul", 0x27, xd(1 + 0x1p-20), xd(1 + 0x1p-20), xd(1 + 0x1p-19), 0, 11},
        OpCase{"SinOfZero", 0x0E, xd(5), xd(0), xd(0), Z, 400},
        OpCase{"CosOfZero", 0x1D, xd(5), xd(0), xd(1), 0, 400}),
    [](const ::testing::TestParamInfo<OpCase>& i) { return std::string(i.param.name); });

// Any NaN passes, since the exact bits are not checked, but the NAN code must be set.
TEST_F(FpuTest, SqrtOfNegativeIsNaN) {
    cpu68k.fp[2] = xd(-1);
    op0(0xF200, {reg_op(0x04)});
    EXPECT_TRUE(sf_x80_is_nan(cpu68k.fp[1]));
    EXPECT_TRUE(cc() & NAN_);
}

TEST_F(FpuTest, SinCosWritesBothRegisters) {
    cpu68k.fp[2] = xd(0.5);
    op0(0xF200, {reg_op(0x33)});  // FSINCOS FP2,FP3:FP1
    EXPECT_EQ(dx(cpu68k.fp[1]), std::sin(0.5));
    EXPECT_EQ(dx(cpu68k.fp[3]), std::cos(0.5));
    // FSINCOS costs 400 cycles, like FSIN and FCOS on their own.
    EXPECT_EQ(cycles_used(), 400);

    // the same register for both keeps the cosine, and the codes follow it
    cpu68k.fp[2] = xd(-0.0);
    // Opmode 0x31 names FP1 as the cosine register, which is also the destination. cos(-0) = 1
    // wins over sin(-0) = -0, so neither N nor Z is set.
    op0(0xF200, {reg_op(0x31)});
    EXPECT_EQ(dx(cpu68k.fp[1]), 1.0);
    EXPECT_EQ(cc(), 0u);
}

// ---------------------------------------------------------------- rounding forms

struct PrecisionCase {
    const char* name;
    uint16_t opmode;
    sf_x80 dst, src;
    // The softfloat mode for the run: the cases use 1 to truncate and 3 to round upward.
    uint8_t rounding;
    sf_x80 expect;
    uint32_t cc;
};

class PrecisionForms : public FpuTest, public ::testing::WithParamInterface<PrecisionCase> {};

TEST_P(PrecisionForms, RoundTheStoredValue) {
    const PrecisionCase& c = GetParam();
    cpu68k.fp[1] = c.dst;
    cpu68k.fp[2] = c.src;
    sf_rounding_mode = c.rounding;
    // In each pair the double form is the single form plus 4: 0x40/0x44, 0x41/0x45, 0x62/0x66.
    op0(0xF200, {reg_op(c.opmode)});
    EXPECT_EQ(cpu68k.fp[1].sign_exp, c.expect.sign_exp);
    EXPECT_EQ(cpu68k.fp[1].significand, c.expect.significand) << std::hex << cpu68k.fp[1].significand;
    EXPECT_EQ(cc(), c.cc);
}

// Carries a full 64-bit significand, more than single or double can hold, so every narrowing form
// must round it.
const sf_x80 THIRD = x80(0x3FFD, 0xAAAAAAAAAAAAAAABull);

// SingleAdd: 1 + 2^-30 is below single precision and rounds to 1. DoubleAdd: exponent 0x3FC1 is
// 0x3FFF - 62, so the source is 2^-62, and 1 + 2^-62 rounds to 1 in double.
// SingleTowardPlusInfinity: 1 + 2^-63 in mode 3 goes up to the next single, 1 + 2^-23. 1e300
// overflows single to +infinity, and -1e-300 underflows to -0.
INSTANTIATE_TEST_SUITE_P(
    Fpu, PrecisionForms,
    ::testing::Values(
        PrecisionCase{"SingleMove", 0x40, xd(0), THIRD, 0, xd((double)(1.0f / 3.0f)), 0},
        PrecisionCase{"DoubleMove", 0x44, xd(0), THIRD, 0, xd(1.0 / 3.0), 0},
        PrecisionCase{"SingleSqrt", 0x41, xd(0), xd(2), 0, xd((double)std::sqrt(2.0f)), 0},
        PrecisionCase{"DoubleSqrt", 0x45, xd(0), xd(2), 0, xd(std::sqrt(2.0)), 0},
        PrecisionCase{"SingleAdd", 0x62, xd(1), xd(0x1p-30), 0, xd(1), 0},
        PrecisionCase{"DoubleAdd", 0x66, xd(1), x80(0x3FC1, 0x8000000000000000ull), 0, xd(1), 0},
        PrecisionCase{"DoubleAbs", 0x5C, xd(0), THIRD, 0, xd(1.0 / 3.0), 0},
        // one rounding, in the current mode
        PrecisionCase{"SingleTowardZero", 0x40, xd(0), x80(0x3FFF, 0x800000FFFFFFFFF8ull), 1, xd(1), 0},
        PrecisionCase{"SingleTowardPlusInfinity", 0x40, xd(0), x80(0x3FFF, 0x8000000000000001ull), 3,
                      xd(1 + 0x1p-23), 0},
        // the codes describe the stored value
        PrecisionCase{"SingleOverflowIsInfinite", 0x40, xd(0), xd(1e300), 0, POS_INF, I},
        PrecisionCase{"SingleUnderflowIsZero", 0x40, xd(0), xd(-1e-300), 0, xd(-0.0), N | Z}),
    [](const ::testing::TestParamInfo<PrecisionCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- condition codes

struct CcCase {
    const char* name;
    sf_x80 value;
    uint32_t cc;
};

class ConditionCodes : public FpuTest, public ::testing::WithParamInterface<CcCase> {};

TEST_P(ConditionCodes, FollowTheMovedValue) {
    const CcCase& c = GetParam();
    cpu68k.fp[2] = c.value;
    cpu68k.fpsr = 0x0FFFFFFF;  // the other bytes stay
    op0(0xF200, {reg_op(0x00)});
    // Only the condition-code nibble changes: 0x0F000000 is cleared and the rest of 0x0FFFFFFF is
    // kept.
    EXPECT_EQ(cpu68k.fpsr, 0x00FFFFFFu | c.cc);
    // FTST gives the same codes without storing
    cpu68k.fp[1] = xd(42);
    // Opmode 0x3A is FTST. Its codes come from the source FP2, while FP1 stays 42.
    op0(0xF200, {reg_op(0x3A)});
    EXPECT_EQ(cc(), c.cc);
    EXPECT_EQ(dx(cpu68k.fp[1]), 42.0);
}

// Exponent 0 with the integer bit set still counts as zero, and exponent 0x7FFF with a zero
// significand still counts as infinity. A denormal sets no code, and a NaN keeps its sign in N.
INSTANTIATE_TEST_SUITE_P(
    Fpu, ConditionCodes,
    ::testing::Values(CcCase{"Positive", xd(1), 0}, CcCase{"Negative", xd(-1), N}, CcCase{"Zero", xd(0.0), Z},
                      CcCase{"MinusZero", xd(-0.0), N | Z}, CcCase{"PlusInfinity", POS_INF, I},
                      CcCase{"MinusInfinity", NEG_INF, N | I}, CcCase{"NaN", QNAN, NAN_},
                      CcCase{"NegativeNaN", NEG_QNAN, N | NAN_},
                      CcCase{"IntegerBitIgnoredForZero", x80(0x0000, 0x8000000000000000ull), Z},
                      CcCase{"IntegerBitIgnoredForInfinity", x80(0x7FFF, 0), I},
                      CcCase{"Denormal", x80(0x0000, 1), 0}),
    [](const ::testing::TestParamInfo<CcCase>& i) { return std::string(i.param.name); });

struct CmpCase {
    const char* name;
    sf_x80 dst, src;
    uint32_t cc;
};

class Compare : public FpuTest, public ::testing::WithParamInterface<CmpCase> {};

TEST_P(Compare, SetsCodesAndStoresNothing) {
    const CmpCase& c = GetParam();
    cpu68k.fp[1] = c.dst;
    cpu68k.fp[2] = c.src;
    // Opmode 0x38 is FCMP, with codes describing dst - src: 1 against 2 gives N, and equal
    // infinities give Z plus N when both are negative. A NaN operand sets NAN, and NEG_QNAN as the
    // source adds N.
    op0(0xF200, {reg_op(0x38)});
    EXPECT_EQ(cc(), c.cc);
    EXPECT_TRUE(same(cpu68k.fp[1], c.dst));
    // FCMP costs 7 cycles in every case.
    EXPECT_EQ(cycles_used(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Fpu, Compare,
    ::testing::Values(CmpCase{"Greater", xd(2), xd(1), 0}, CmpCase{"Less", xd(1), xd(2), N},
                      CmpCase{"Equal", xd(1), xd(1), Z}, CmpCase{"PlusInfinities", POS_INF, POS_INF, Z},
                      CmpCase{"MinusInfinities", NEG_INF, NEG_INF, N | Z},
                      CmpCase{"PlusInfinityAboveMinus", POS_INF, NEG_INF, 0},
                      CmpCase{"MinusInfinityBelowPlus", NEG_INF, POS_INF, N},
                      CmpCase{"FiniteBelowPlusInfinity", xd(1e300), POS_INF, N},
                      CmpCase{"FiniteAboveMinusInfinity", xd(-1e300), NEG_INF, 0},
                      CmpCase{"PlusInfinityAboveFinite", POS_INF, xd(5), 0},
                      CmpCase{"MinusInfinityBelowFinite", NEG_INF, xd(5), N},
                      CmpCase{"NaNDestination", QNAN, xd(1), NAN_},
                      CmpCase{"NaNSourceAgainstInfinity", POS_INF, NEG_QNAN, N | NAN_}),
    [](const ::testing::TestParamInfo<CmpCase>& i) { return std::string(i.param.name); });

TEST_F(FpuTest, CompareAndTestNeverRoundTheRegister) {
    // bit 6 of the command word asks for single precision; FCMP and FTST
    // store nothing, so the register keeps every bit
    cpu68k.fp[1] = THIRD;
    cpu68k.fp[2] = xd(1);
    // 0x78 is 0x38 | 0x40, FCMP with bit 6 set; THIRD below 1 gives N.
    op0(0xF200, {reg_op(0x78)});
    EXPECT_TRUE(same(cpu68k.fp[1], THIRD));
    EXPECT_EQ(cc(), N);
    // 0x7A is FTST with bit 6 set. It tests the source FP2 = 1, so no code is set, and FP1 keeps
    // every bit.
    op0(0xF200, {reg_op(0x7A)});
    EXPECT_TRUE(same(cpu68k.fp[1], THIRD));
    EXPECT_EQ(cc(), 0u);
}

// ---------------------------------------------------------------- conditions

struct ConditionCase {
    const char* name;
    uint32_t cc;
    std::vector<unsigned> true_for;  // conditions 0-15
};

class Conditions : public FpuTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, MatchTheComparisonOutcome) {
    const ConditionCase& c = GetParam();
    cpu68k.fpsr = c.cc;
    // All 32 condition numbers are tried, and 16-31 must agree with the condition in their low
    // four bits, so 0 and 16 are never true while 15 and 31 always are.
    for (unsigned cond = 0; cond < 32; ++cond) {
        bool expect = false;
        for (unsigned t : c.true_for) expect |= t == (cond & 15);
        EXPECT_EQ(test_condition(cond), expect) << "condition " << cond;
    }
}

// ogt 2, oge 3, olt 4, ole 5, ogl 6, or 7, un 8, ueq 9, ugt 10, uge 11,
// ult 12, ule 13, ne 14, t 15, eq 1
INSTANTIATE_TEST_SUITE_P(Fpu, Conditions,
                         ::testing::Values(ConditionCase{"Greater", 0, {2, 3, 6, 7, 10, 11, 14, 15}},
                                           ConditionCase{"Less", N, {4, 5, 6, 7, 12, 13, 14, 15}},
                                           ConditionCase{"Equal", Z, {1, 3, 5, 7, 9, 11, 13, 15}},
                                           ConditionCase{"EqualNegativeZero", N | Z, {1, 3, 5, 7, 9, 11, 13, 15}},
                                           ConditionCase{"Unordered", NAN_, {8, 9, 10, 11, 12, 13, 14, 15}},
                                           ConditionCase{"GreaterInfinity", I, {2, 3, 6, 7, 10, 11, 14, 15}}),
                         [](const ::testing::TestParamInfo<ConditionCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- constant ROM

struct RomCase {
    // The ROM offset, the exact value expected and the codes it should produce.
    unsigned offset;
    sf_x80 value;
    uint32_t cc;
};

class ConstantRom : public FpuTest, public ::testing::WithParamInterface<RomCase> {};

TEST_P(ConstantRom, LoadsTheListedConstant) {
    const RomCase& c = GetParam();
    // FP6 and FPSR start as -7 and N | NAN, so a load that kept either one would fail.
    cpu68k.fp[6] = xd(-7);
    cpu68k.fpsr = N | NAN_;
    // Bits 9-7 carry the destination FP6 and the low seven bits the ROM offset: 0x5C00 | 0x300 |
    // offset.
    op0(0xF200, {(uint16_t)(0x5C00 | (6 << 7) | c.offset)});
    EXPECT_EQ(cpu68k.fp[6].sign_exp, c.value.sign_exp);
    EXPECT_EQ(cpu68k.fp[6].significand, c.value.significand) << std::hex << cpu68k.fp[6].significand;
    EXPECT_EQ(cc(), c.cc);
    // Every ROM load costs 4 cycles.
    EXPECT_EQ(cycles_used(), 4);
    EXPECT_EQ(cpu68k.pc, CODE + 4);
}

// Offsets 0x01, 0x0A, 0x0F, 0x2F, 0x40 and 0x7F load +0 and set Z. Offsets 0x38 through 0x3B must
// match the doubles 1e32 to 1e256 exactly after widening.
INSTANTIATE_TEST_SUITE_P(
    Fpu, ConstantRom,
    ::testing::Values(RomCase{0x00, x80(0x4000, 0xC90FDAA22168C235ull), 0},
                      RomCase{0x0B, x80(0x3FFD, 0x9A209A84FBCFF798ull), 0},  // log10(2), truncated
                      RomCase{0x0C, x80(0x4000, 0xADF85458A2BB4A9Bull), 0},
                      RomCase{0x0D, x80(0x3FFF, 0xB8AA3B295C17F0BCull), 0},
                      RomCase{0x0E, x80(0x3FFD, 0xDE5BD8A937287195ull), 0},
                      RomCase{0x30, x80(0x3FFE, 0xB17217F7D1CF79ACull), 0},
                      RomCase{0x31, x80(0x4000, 0x935D8DDDAAA8AC17ull), 0},
                      RomCase{0x32, x80(0x3FFF, 0x8000000000000000ull), 0},
                      RomCase{0x33, x80(0x4002, 0xA000000000000000ull), 0},
                      RomCase{0x34, x80(0x4005, 0xC800000000000000ull), 0},
                      RomCase{0x35, x80(0x400C, 0x9C40000000000000ull), 0},
                      RomCase{0x36, x80(0x4019, 0xBEBC200000000000ull), 0},
                      RomCase{0x37, x80(0x4034, 0x8E1BC9BF04000000ull), 0},
                      RomCase{0x38, xd(1e32), 0}, RomCase{0x39, xd(1e64), 0}, RomCase{0x3A, xd(1e128), 0},
                      RomCase{0x3B, xd(1e256), 0}, RomCase{0x01, x80(0, 0), Z}, RomCase{0x0A, x80(0, 0), Z},
                      RomCase{0x0F, x80(0, 0), Z}, RomCase{0x2F, x80(0, 0), Z}, RomCase{0x40, x80(0, 0), Z},
                      RomCase{0x7F, x80(0, 0), Z}),
    [](const ::testing::TestParamInfo<RomCase>& i) { return "Offset" + std::to_string(i.param.offset); });

TEST_F(FpuTest, ConstantRomHugePowersOfTen) {
    // 1e512 ... 1e4096: squares of 1e256 in the extended range
    const uint16_t exponents[] = {0x46A3, 0x4D48, 0x5A92, 0x7525};
    for (unsigned i = 0; i < 4; ++i) {
        sf_x80 v = fpu68k_rom_constant(0x3C + i);
        EXPECT_EQ(v.sign_exp, exponents[i]) << i;
        // The integer bit, bit 63, must be set, so each value is normalized.
        EXPECT_EQ(v.significand >> 63, 1u);
    }
    sf_x80 e512 = fpu68k_rom_constant(0x3C);
    sf_x80 e1024 = fpu68k_rom_constant(0x3D);
    // Squaring the 1e512 entry in mode 0 must reproduce the 1e1024 entry bit for bit.
    EXPECT_TRUE(same(sf_x80_mul(e512, e512), e1024));
}

TEST_F(FpuTest, RoundingModeFollowsFpcr) {
    op0(0xF23C, {0x9000, 0x0000, 0x0030});  // FMOVE.L #$30,FPCR
    EXPECT_EQ(cpu68k.fpcr, 0x30u);
    // FPCR bits 5-4 become the softfloat mode, so 0x30 gives mode 3.
    EXPECT_EQ(sf_rounding_mode, 3);
    // A control move from an immediate costs 10 cycles, like the stack form.
    EXPECT_EQ(cycles_used(), 10);
    op0(0xF23C, {0x9000, 0x0000, 0x00D0});  // precision bits stay, mode 1
    EXPECT_EQ(sf_rounding_mode, 1);
    EXPECT_EQ(cpu68k.fpcr, 0xD0u);
}

// ---------------------------------------------------------------- refused forms

struct FatalCase {
    const char* name;
    uint16_t opcode;
    std::vector<uint16_t> ext;
    const char* message;
};

class RefusedForms : public FpuTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(RefusedForms, EndTheProcessWithOneMessage) {
    const FatalCase& c = GetParam();
    EXPECT_EXIT(op0(c.opcode, c.ext), ::testing::ExitedWithCode(1), std::string("^").append(literal(c.message)).append("\n$"));
}

// ClassOne's command word 0x2000 has bits 15-13 = 001, reported as subop 1. Opmode 0x46 is
// reported as 02, the opmode with 0x44 cleared. 0xE800 is a store with list mode 1, and 0xC000
// through (A0)+ is a load with list mode 0. FScc through (A0)+ (0xF258) is mode 3, and 0xF249 is
// mode 1. Condition 0x20 comes from the command word for FScc and from the low six bits of opcode
// 0xF2A0 for FBcc; it is printed as 20.
INSTANTIATE_TEST_SUITE_P(
    Fpu, RefusedForms,
    ::testing::Values(
        FatalCase{"ClassOne", 0xF200, {0x2000}, "M68kFPU: unimplemented subop 1 at 00001000\n"},
        FatalCase{"UnknownOpmode", 0xF200, {0x0002}, "fpgen_rm_reg: unimplemented opmode 02 at 00001000\n"},
        FatalCase{"UnknownDoubleOpmode", 0xF200, {0x0046}, "fpgen_rm_reg: unimplemented opmode 02 at 00001000\n"},
        FatalCase{"FmovemDynamicList", 0xF210, {0xE800}, "040fpu0: FMOVEM: mode 1 unimplemented at 00001000\n"},
        FatalCase{"FmovemLoadPredecrementList", 0xF218, {0xC000}, "040fpu0: FMOVEM: mode 0 unimplemented at 00001000\n"},
        FatalCase{"FsccPostincrement", 0xF258, {0x000F}, "040fpu0: fscc: mode 3 not implemented at 00001000\n"},
        FatalCase{"FdbccCondition", 0xF249, {0x0001}, "040fpu0: fscc: mode 1 not implemented at 00001000\n"},
        FatalCase{"FsccConditionAbove31", 0xF240, {0x0020}, "M68kFPU: test_condition: unhandled condition 20\n"},
        FatalCase{"FbccConditionAbove31", 0xF2A0, {0x0002}, "M68kFPU: test_condition: unhandled condition 20\n"}),
    [](const ::testing::TestParamInfo<FatalCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fputest

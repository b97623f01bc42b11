// Hand-written tables for the software floating point: the NaN rules, the
// rounding and exception edges of each format, shifts at and past the word
// width, the 128-bit truncating conversion at its boundary exponents, and
// non-canonical extended encodings, which the x87 unit cannot check.
#include <gtest/gtest.h>

#include <chrono>

#include "sf_test_util.h"

using namespace sftest;

namespace {

// Explicit integer bit (bit 63) of the extended significand; a normal value has it set, so X(e, I)
// is exactly 2^(e-0x3FFF): X(0x4000, I) is 2 and X(0x3FFE, I) is 0.5.
constexpr uint64_t I = 0x8000000000000000ull;  // extended integer bit
// Tests compare sf_exception_flags with EXPECT_EQ against an OR of these, so each check demands
// exactly that flag set: a stray extra flag fails as surely as a missing one.
constexpr uint8_t NV = SF_FLAG_INVALID, DZ = SF_FLAG_DIVBYZERO, OF = SF_FLAG_OVERFLOW, UF = SF_FLAG_UNDERFLOW,
                  NX = SF_FLAG_INEXACT;
// Mode numbers handed to sf_reset; the overflow table below bears out the meaning: RZ and RD keep
// a positive overflow finite, RU and RN send it to infinity.
constexpr uint8_t RN = 0, RZ = 1, RD = 2, RU = 3;

sf_x80 X(uint16_t se, uint64_t sig) { return sf_x80{se, sig}; }
sf_f128 Q(uint64_t hi, uint64_t lo) { return sf_f128{hi, lo}; }
// Compares raw bits, not values, so +0 against -0 or two NaNs with different payloads count as
// different; the sign and payload checks rely on this.
bool same(sf_x80 a, sf_x80 b) { return a.sign_exp == b.sign_exp && a.significand == b.significand; }
bool same(sf_f128 a, sf_f128 b) { return a.high == b.high && a.low == b.low; }

// Each constant is exponent plus explicit significand: X_3 is 2 × 1.5, X_5 is 4 × 1.25, X_7 is 4 ×
// 1.75. X_DEFAULT_NAN has the sign bit and every significand bit set, the pattern each invalid
// operation below returns.
const sf_x80 X_1 = X(0x3FFF, I), X_2 = X(0x4000, I), X_3 = X(0x4000, 0xC000000000000000ull), X_4 = X(0x4001, I),
             X_5 = X(0x4001, 0xA000000000000000ull), X_7 = X(0x4001, 0xE000000000000000ull),
             X_HALF = X(0x3FFE, I), X_QUARTER = X(0x3FFD, I), X_1_5 = X(0x3FFF, 0xC000000000000000ull),
             X_2_5 = X(0x4000, 0xA000000000000000ull), X_INF = X(0x7FFF, I), X_ZERO = X(0, 0),
             X_DEFAULT_NAN = X(0xFFFF, ~0ull);
// Flips only the sign bit, so neg(X_ZERO) is -0 and a NaN keeps its payload.
sf_x80 neg(sf_x80 a) { return X(a.sign_exp ^ 0x8000, a.significand); }

// ---------------------------------------------------------------- NaN rules

struct NanCase {
    const char* what;
    // Operand and expected result as raw float32 bit patterns.
    uint32_t a, b, want;
    // The exact flag set the add must leave behind.
    uint8_t flags;
};
class NanChoice : public ::testing::TestWithParam<NanCase> {};
TEST_P(NanChoice, Float32AddPicksByTheRule) {
    const NanCase c = GetParam();
    // Clears the flags and selects round-to-nearest, so the flag check sees only this one add.
    sf_reset(RN);
    EXPECT_EQ(sf_f32_add(c.a, c.b), c.want) << c.what;
    EXPECT_EQ(sf_exception_flags, c.flags) << c.what;
}
// The table pins the choice: a quiet NaN in a wins; failing that b wins if it is any NaN; failing
// that a. The chosen NaN keeps sign and payload and is quieted by setting bit 22 (0xFF800004
// becomes 0xFFC00004). Invalid is raised exactly when either operand is signaling, whichever one
// is returned.
INSTANTIATE_TEST_SUITE_P(
    Rules, NanChoice,
    ::testing::Values(NanCase{"quiet a, signaling b: a", 0x7FC00001, 0xFF800004, 0x7FC00001, NV},
                      NanCase{"signaling a, quiet b: b", 0x7F800002, 0xFFC00003, 0xFFC00003, NV},
                      NanCase{"signaling a, signaling b: b quieted", 0x7F800002, 0xFF800004, 0xFFC00004, NV},
                      NanCase{"signaling a, number b: a quieted", 0x7F800002, 0x3F800000, 0x7FC00002, NV},
                      NanCase{"number a, quiet b: b, no flag", 0x3F800000, 0xFFC00003, 0xFFC00003, 0},
                      NanCase{"quiet a, quiet b: a", 0x7FC00001, 0xFFC00003, 0x7FC00001, 0}));

TEST(NanRules, ExtendedQuietingSetsTheIntegerBitToo) {
    sf_reset(RN);
    // X(0x7FFF, 1) is signaling with its integer bit clear; quieting sets bit 62 and also bit 63,
    // so payload 1 becomes 0xC000000000000001.
    sf_x80 r = sf_x80_add(X(0x7FFF, 1), X_1);
    EXPECT_TRUE(same(r, X(0x7FFF, 0xC000000000000001ull))) << hex_x80(r);
    EXPECT_EQ(sf_exception_flags, NV);
    // the propagation rule is shared by every format
    sf_reset(RN);
    // A signaling 128-bit NaN (payload 5 in the low word) times 1.0: the quiet bit is high-word
    // bit 47, and the low word passes through.
    sf_f128 q = sf_f128_mul(Q(0x3FFF000000000000ull, 0), Q(0x7FFF000000000000ull, 5));
    EXPECT_TRUE(same(q, Q(0x7FFF800000000000ull, 5)));
    EXPECT_EQ(sf_exception_flags, NV);
    sf_reset(RN);
    // Here a is the quiet NaN and b the signaling one, so a is returned unchanged, yet the
    // signaling b still raises invalid.
    EXPECT_EQ(sf_f64_sub(0xFFF8000000000007ull, 0x7FF0000000000001ull), 0xFFF8000000000007ull);
    EXPECT_EQ(sf_exception_flags, NV);
}

TEST(NanRules, ConversionsCarryThePayloadBelowTheQuietBit) {
    sf_reset(RN);
    // float32 payload 0x2AAAAA under the quiet bit (quiet NaN, no flag)
    const uint32_t f = 0xFFEAAAAA;
    // The 23-bit fraction moves up 29 places to the top of the 52-bit field: 0x6AAAAA << 29 is
    // 0xD555540000000, under the all-ones exponent and sign.
    EXPECT_EQ(sf_f32_to_f64(f), 0xFFFD555540000000ull);
    // The extended form sets the integer and quiet bits and puts the 22 payload bits right under
    // bit 62, that is, shifted left by 40.
    EXPECT_TRUE(same(sf_f32_to_x80(f), X(0xFFFF, 0xC000000000000000ull | (0x2AAAAAull << 40))));
    // The 128-bit fraction has its top 48 bits in the high word, so the 23-bit fraction goes in at
    // shift 25 and the low word stays zero.
    EXPECT_TRUE(same(sf_f32_to_f128(f), Q(0xFFFF800000000000ull | (0x6AAAAAull << 25), 0)));
    EXPECT_EQ(sf_exception_flags, 0);
    // float64 with every fraction bit set below the quiet bit
    const uint64_t d = 0x7FFFFFFFFFFFFFFFull;
    // Narrowing keeps only the top 23 fraction bits, with no rounding for a NaN; the all-ones
    // fraction gives 0x7FFFFFFF.
    EXPECT_EQ(sf_f64_to_f32(d), 0x7FFFFFFFu);
    // The 52 fraction bits fill significand bits 62 to 11, under the integer bit.
    EXPECT_TRUE(same(sf_f64_to_x80(d), X(0x7FFF, ~0ull << 11 | 0xC000000000000000ull)));
    // 48 of the 52 fraction bits fit in the high word; the last 4 land at the top of the low word
    // as 0xF.
    EXPECT_TRUE(same(sf_f64_to_f128(d), Q(0x7FFFFFFFFFFFFFFFull, 0xF000000000000000ull)));
    // extended significand bits 62-0 move unchanged, cut at the target's width
    const sf_x80 x = X(0x7FFF, 0xC000000000000000ull | 0x123456789ABCDEFull);
    // Bits 61 to 40 of the extended significand make the float32 payload under its quiet bit.
    EXPECT_EQ(sf_x80_to_f32(x), 0x7FC00000u | (uint32_t)((x.significand >> 40) & 0x3FFFFF));
    // Shifting left by 1 drops the integer bit; shifting right by 12 keeps fraction bits 62 to 11
    // for the 52-bit field.
    EXPECT_EQ(sf_x80_to_f64(x), 0x7FF8000000000000ull | ((x.significand << 1) >> 12));
    sf_f128 xq = sf_x80_to_f128(x);
    // The 63 fraction bits split as 48 in the high word and 15 at the top of the low word, which
    // is why the low part is significand << 49.
    EXPECT_TRUE(same(xq, Q(0x7FFF800000000000ull | ((x.significand << 1) >> 16), x.significand << 49)));
    // and back from the 128-bit format
    EXPECT_TRUE(same(sf_f128_to_x80(xq), x));
    EXPECT_EQ(sf_f128_to_f32(xq), sf_x80_to_f32(x));
    EXPECT_EQ(sf_f128_to_f64(xq), sf_x80_to_f64(x));
    // No conversion raised a flag, since every source NaN here was quiet.
    EXPECT_EQ(sf_exception_flags, 0);
    // a signaling source raises invalid and comes out quiet
    sf_reset(RN);
    // The payload in bit 0 falls below float32's width, so after quieting only the quiet bit
    // remains.
    EXPECT_EQ(sf_f64_to_f32(0x7FF0000000000001ull), 0x7FC00000u);
    EXPECT_EQ(sf_exception_flags, NV);
    sf_reset(RN);
    // Fraction bit 0 of the float32 lands at significand bit 40; the integer and quiet bits are
    // set with it.
    EXPECT_TRUE(same(sf_f32_to_x80(0x7F800001), X(0x7FFF, 0xC000010000000000ull)));
    EXPECT_EQ(sf_exception_flags, NV);
}

TEST(NanRules, InvalidOperationsGiveTheAllOnesNaN) {
    // Flags are not reset between these operations; each one raises only invalid, so the union is
    // still NV.
    sf_reset(RN);
    // The square root of -1.
    EXPECT_EQ(sf_f32_sqrt(0xBF800000), 0xFFFFFFFFu);
    EXPECT_EQ(sf_f64_mul(0, 0x7FF0000000000000ull), ~0ull);
    EXPECT_TRUE(same(sf_x80_sub(X_INF, X_INF), X_DEFAULT_NAN));
    EXPECT_TRUE(same(sf_x80_div(X_ZERO, X_ZERO), X_DEFAULT_NAN));
    // Remainder by zero on the 128-bit format.
    EXPECT_TRUE(same(sf_f128_rem(Q(0x3FFF000000000000ull, 0), Q(0, 0)), Q(~0ull, ~0ull)));
    EXPECT_TRUE(same(sf_f128_sub(Q(0x7FFF000000000000ull, 0), Q(0x7FFF000000000000ull, 0)), Q(~0ull, ~0ull)));
    EXPECT_EQ(sf_exception_flags, NV);
}

// ------------------------------------------------------------ bit helpers

TEST(Helpers, LeadingZerosAndStickyShiftsAtEveryWidth) {
    // A zero input gives the full width, not an undefined count.
    EXPECT_EQ(sf_clz32(0), 32);
    EXPECT_EQ(sf_clz64(0), 64);
    EXPECT_EQ(sf_clz64(1), 63);
    EXPECT_EQ(sf_clz32(0x00800000), 8);

    // The bit shifted out is ORed into bit 0 (sticky): 0x80000001 >> 1 is 0x40000000, and the lost
    // 1 makes 0x40000001.
    EXPECT_EQ(sf_shift32_right_sticky(0x80000001u, 1), 0x40000001u);
    // Nothing nonzero is lost here, so no sticky bit is added.
    EXPECT_EQ(sf_shift32_right_sticky(0x80000000u, 31), 1u);
    // A built-in shift by the word width or more is undefined in C++, so these counts must be
    // handled apart: any nonzero input collapses to 1 and zero stays 0.
    for (int n : {32, 33, 64, 1000}) {
        EXPECT_EQ(sf_shift32_right_sticky(0x80000000u, n), 1u) << n;
        EXPECT_EQ(sf_shift32_right_sticky(0, n), 0u) << n;
    }
    for (int n : {64, 65, 128, 30000}) {
        EXPECT_EQ(sf_shift64_right_sticky(I, n), 1u) << n;
        EXPECT_EQ(sf_shift64_right_sticky(0, n), 0u) << n;
    }
    // z0 receives the shifted word; z1 takes the bits shifted out of it, while the old extra word
    // only adds a sticky bit 0.
    uint64_t z0, z1, z2;
    sf_shift64_extra_right_sticky(I, 5, 64, &z0, &z1);
    EXPECT_EQ(z0, 0u);
    EXPECT_EQ(z1, 0x8000000000000001ull);
    sf_shift64_extra_right_sticky(I, 5, 65, &z0, &z1);
    EXPECT_EQ(z0, 0u);
    EXPECT_EQ(z1, 1u);
    // I >> 1 gives z0; I's lost bit is 0, but the nonzero extra 5 supplies z1 = 1.
    sf_shift64_extra_right_sticky(I, 5, 1, &z0, &z1);
    EXPECT_EQ(z0, 0x4000000000000000ull);
    EXPECT_EQ(z1, 1u);
    // A huge count still gives a sticky 1 for nonzero input.
    sf_shift64_extra_right_sticky(I, 0, 32767, &z0, &z1);
    EXPECT_EQ(z1, 1u);
    sf_shift64_extra_right_sticky(0, 0, 32767, &z0, &z1);
    EXPECT_EQ(z1, 0u);

    struct S128 {
        int count;
        uint64_t z0, z1;
    };
    // 0x8000000000000001:0x0000000000000003 shifted right
    for (S128 c : {S128{0, I | 1, 3}, S128{1, 0x4000000000000000ull, 0x8000000000000001ull},
                   S128{64, 0, I | 1 | 1}, S128{65, 0, 0x4000000000000001ull}, S128{127, 0, 1},
                   S128{128, 0, 1}, S128{500, 0, 1}}) {
        // Count 1 worked: the high word's low 1 drops into low bit 63 and 3 >> 1 gives 1, so the
        // lost bit of 3 adds a sticky 1 on top. At 64, I | 1 | 1 equals I | 1, because the moved
        // bit and the sticky bit from the lost 3 fall on the same place.
        sf_shift128_right_sticky(I | 1, 3, c.count, &z0, &z1);
        EXPECT_EQ(z0, c.z0) << c.count;
        EXPECT_EQ(z1, c.z1) << c.count;
    }
    struct S192 {
        int count;
        uint64_t z0, z1, z2;
    };
    // 0x8000000000000001:0x0000000000000002 into an empty extra word
    for (S192 c : {S192{64, 0, I | 1, 2}, S192{65, 0, 0x4000000000000000ull, I | 1},
                   S192{127, 0, 1, 0x0000000000000002ull | 1}, S192{128, 0, 0, I | 1 | 1},
                   S192{129, 0, 0, 1}, S192{5000, 0, 0, 1}}) {
        // At 65 the low word 2 shifts into the extra word exactly (2 >> 1 is 1, no bit lost); at
        // 127 the whole 2 is lost, so z2 is 2 | sticky 1; beyond 128 the value collapses to sticky
        // 1.
        sf_shift128_extra_right_sticky(I | 1, 2, 0, c.count, &z0, &z1, &z2);
        EXPECT_EQ(z0, c.z0) << c.count;
        EXPECT_EQ(z1, c.z1) << c.count;
        EXPECT_EQ(z2, c.z2) << c.count;
    }
    // All-zero input stays zero at any count; no sticky bit is made.
    sf_shift128_extra_right_sticky(0, 0, 0, 200, &z0, &z1, &z2);
    EXPECT_EQ(z2, 0u);
}

TEST(Helpers, WideProductsAreExact) {
    uint64_t z0, z1, z2, z3;
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1; z0 is the most significant word.
    sf_mul64_wide(~0ull, ~0ull, &z0, &z1);
    EXPECT_EQ(z0, ~0ull - 1);
    EXPECT_EQ(z1, 1u);
    // Equals 2^192 - 2^128 - 2^64 + 1, which splits into words 2^64-2, 2^64-1, 1.
    sf_mul128_by64(~0ull, ~0ull, ~0ull, &z0, &z1, &z2);  // (2^128-1)(2^64-1)
    EXPECT_EQ(z0, ~0ull - 1);
    EXPECT_EQ(z1, ~0ull);
    EXPECT_EQ(z2, 1u);
    // Equals 2^256 - 2^129 + 1: the upper 128 bits are 2^128 - 2 and the lower 128 bits are 1.
    sf_mul128_wide(~0ull, ~0ull, ~0ull, ~0ull, &z0, &z1, &z2, &z3);  // (2^128-1)^2
    EXPECT_EQ(z0, ~0ull);
    EXPECT_EQ(z1, ~0ull - 1);
    EXPECT_EQ(z2, 0u);
    EXPECT_EQ(z3, 1u);
}

TEST(Helpers, IntegerRoundingSaturatesBySign) {
    sf_reset(RN);
    // The magnitude carries 7 bits below the binary point, so this is 2^31, one past INT32_MAX: it
    // saturates and raises invalid.
    EXPECT_EQ(sf_round_pack_i32(false, 0x80000000ull << 7), INT32_MAX);
    EXPECT_EQ(sf_exception_flags, NV);
    sf_reset(RN);
    // -2^31 fits exactly, so there is no flag.
    EXPECT_EQ(sf_round_pack_i32(true, 0x80000000ull << 7), INT32_MIN);
    EXPECT_EQ(sf_exception_flags, 0);
    sf_reset(RN);
    // ~0 with a half in the extra word rounds to 2^64, which wraps the 64-bit magnitude to 0; the
    // result must still saturate.
    EXPECT_EQ(sf_round_pack_i64(false, ~0ull, I), INT64_MAX);  // the increment wraps
    EXPECT_EQ(sf_exception_flags, NV);
    sf_reset(RN);
    EXPECT_EQ(sf_round_pack_i64(true, I, 0), INT64_MIN);
    EXPECT_EQ(sf_exception_flags, 0);
}

// ---------------------------------------------------------- rounding edges

TEST(Rounding, OverflowInEachModeAndPrecision) {
    struct C {
        uint8_t mode;
        bool negative;
        uint32_t f32;
        sf_x80 x80;
    };
    // The largest finite extended value; doubling it overflows in every mode.
    const sf_x80 xmax = X(0x7FFE, ~0ull);
    // Positive overflow goes to infinity under RN and RU and stays at the largest finite under RZ
    // and RD; negative overflow goes to -infinity under RD and stays finite under RU.
    for (C c : {C{RN, false, 0x7F800000, X_INF}, C{RZ, false, 0x7F7FFFFF, xmax}, C{RD, false, 0x7F7FFFFF, xmax},
                C{RU, false, 0x7F800000, X_INF}, C{RD, true, 0xFF800000, neg(X_INF)},
                C{RU, true, 0xFF7FFFFF, neg(xmax)}}) {
        sf_reset(c.mode);
        EXPECT_EQ(sf_f32_mul(c.negative ? 0xFF7FFFFF : 0x7F7FFFFF, 0x40000000), c.f32) << (int)c.mode;
        EXPECT_EQ(sf_exception_flags, OF | NX);
        sf_reset(c.mode);
        sf_x80 r = sf_x80_mul(c.negative ? neg(xmax) : xmax, X_2);
        EXPECT_TRUE(same(r, c.x80)) << (int)c.mode << " " << hex_x80(r);
        EXPECT_EQ(sf_exception_flags, OF | NX);
    }
    // The flags from the float64 and 128-bit products are not reset between them; both raise only
    // overflow and inexact.
    sf_reset(RZ);
    EXPECT_EQ(sf_f64_mul(0x7FEFFFFFFFFFFFFFull, 0x4000000000000000ull), 0x7FEFFFFFFFFFFFFFull);
    sf_f128 q = sf_f128_mul(Q(0x7FFEFFFFFFFFFFFFull, ~0ull), Q(0x4000000000000000ull, 0));
    EXPECT_TRUE(same(q, Q(0x7FFEFFFFFFFFFFFFull, ~0ull))) << hex_f128(q);
    EXPECT_EQ(sf_exception_flags, OF | NX);
    // reduced extended precision keeps its round position on overflow too
    for (auto [precision, sig] : {std::pair<int8_t, uint64_t>{64, 0xFFFFFFFFFFFFF800ull},
                                  std::pair<int8_t, uint64_t>{32, 0xFFFFFF0000000000ull}}) {
        sf_reset(RZ);
        sf_x80_precision = precision;
        sf_x80 r = sf_x80_mul(xmax, X_2);
        // Restored right after the call so later tests run at full precision.
        sf_x80_precision = 80;
        EXPECT_TRUE(same(r, X(0x7FFE, sig))) << (int)precision << " " << hex_x80(r);
        EXPECT_EQ(sf_exception_flags, OF | NX);
    }
}

TEST(Rounding, TininessAfterOrBeforeRounding) {
    // 2^-126 * (1 - 2^-25): rounds up to the smallest normal float32, also
    // at 24 bits with an unbounded exponent
    const uint64_t below_min_normal = 0x380FFFFFF0000000ull;
    for (auto [tininess, flags] : {std::pair<uint8_t, uint8_t>{0, NX}, std::pair<uint8_t, uint8_t>{1, UF | NX}}) {
        sf_reset(RN);
        // Mode 0 checks tininess after rounding: the rounded value is 2^-126, not tiny, so only
        // inexact. Mode 1 checks before rounding and adds underflow.
        sf_tininess_mode = tininess;
        EXPECT_EQ(sf_f64_to_f32(below_min_normal), 0x00800000u);
        EXPECT_EQ(sf_exception_flags, flags) << (int)tininess;
        // the same in the extended format: 2^-16382 * (1 - 2^-65)
        sf_reset(RN);
        // 64 significand ones with a half in the extra word round up and carry out, giving the
        // smallest normal X(0x0001, I) under either tininess mode.
        sf_x80 r = sf_x80_round_pack(80, false, 0, ~0ull, I);
        EXPECT_TRUE(same(r, X(0x0001, I))) << hex_x80(r);
        EXPECT_EQ(sf_exception_flags, flags) << (int)tininess;
        // sf_tininess_mode is global; reset here so later tests run with mode 0.
        sf_tininess_mode = 0;
    }
    // exact subnormal: nothing; inexact subnormal: underflow and inexact
    sf_reset(RN);
    // Two subnormals summing to the smallest normal, and 4 × 0.5 = 2 subnormal units, are exact,
    // so no flags.
    EXPECT_EQ(sf_f32_add(0x00400000, 0x00400000), 0x00800000u);
    EXPECT_EQ(sf_f32_mul(0x00000004, 0x3F000000), 0x00000002u);
    EXPECT_EQ(sf_exception_flags, 0);
    // Half the smallest subnormal is a tie between 0 and 1; the even one is 0, and the lost value
    // raises underflow with inexact.
    EXPECT_EQ(sf_f32_mul(0x00000001, 0x3F000000), 0u);  // a tie to the even zero
    EXPECT_EQ(sf_exception_flags, UF | NX);
    sf_reset(RU);
    EXPECT_EQ(sf_f32_mul(0x00000001, 0x3F000000), 1u);
    EXPECT_EQ(sf_exception_flags, UF | NX);
}

TEST(Rounding, HalfwayGoesToTheEvenNeighbour) {
    sf_reset(RN);
    // 1 + 2^-24 sits halfway between 1 and 1 + 2^-23; 1.0 has the even fraction.
    EXPECT_EQ(sf_f32_add(0x3F800000, 0x33800000), 0x3F800000u);  // 1 + 2^-24
    // From fraction 1 the halfway case rounds to fraction 2, the even neighbour, which here means
    // up.
    EXPECT_EQ(sf_f32_add(0x3F800001, 0x33800000), 0x3F800002u);  // odd: up
    EXPECT_EQ(sf_exception_flags, NX);
    sf_reset(RN);
    // 2^53 + 1 lies halfway between 2^53 and 2^53 + 2; the even one is 2^53.
    EXPECT_EQ(sf_i64_to_f64((int64_t)(1ull << 53) + 1), 0x4340000000000000ull);
    EXPECT_EQ(sf_exception_flags, NX);
}

TEST(Rounding, ReducedExtendedPrecision) {
    // a product whose low significand bits would be set at full precision
    const sf_x80 a = X(0x3FFF, 0xAAAAAAAAAAAAAAABull), b = X(0x3FFF, 0xC000000000000001ull);
    // Masks match the kept widths: 53 bits leave 11 low bits clear (0x7FF), and 24 bits leave 40
    // clear.
    for (auto [precision, mask] : {std::pair<int8_t, uint64_t>{64, 0x7FF}, std::pair<int8_t, uint64_t>{32, 0xFFFFFFFFFF}}) {
        sf_reset(RN);
        sf_x80_precision = precision;
        sf_x80 r = sf_x80_mul(a, b);
        sf_x80 d = sf_x80_div(a, b);
        sf_x80 s = sf_x80_sqrt(a);
        // The product falls to exponent 0 (checked below), and a subnormal result is still rounded
        // at the same fixed bit position.
        sf_x80 tiny = sf_x80_mul(X(0x0001, I | 0x12345), X_HALF);  // subnormal: same fixed position
        sf_x80_precision = 80;
        for (sf_x80 v : {r, d, s, tiny}) EXPECT_EQ(v.significand & mask, 0u) << hex_x80(v);
        EXPECT_EQ(tiny.sign_exp, 0);
    }
    // the quadruple-to-extended conversion and the remainder stay at 64 bits
    sf_reset(RN);
    sf_x80_precision = 32;
    // Conversion from 128 bits ignores the precision setting: 1 + 2^-60 keeps significand bit 3 (I
    // | 8).
    sf_x80 r = sf_f128_to_x80(Q(0x3FFF000000000000ull, 1ull << 52));  // 1 + 2^-60
    // 2 × (2 - 2^-63) is 4 - 2^-62, so the remainder 1 - 2^-62 needs all 64 bits; the set low bits
    // below show no reduction.
    sf_x80 m = sf_x80_rem(X(0x4000, ~0ull), X_3);  // 4 - 2^-62 - 3
    sf_x80_precision = 80;
    EXPECT_TRUE(same(r, X(0x3FFF, I | 8))) << hex_x80(r);
    EXPECT_NE(m.significand & 0xFFFFFFFFFFull, 0u) << hex_x80(m);
    // Both results are exact, so there are no flags.
    EXPECT_EQ(sf_exception_flags, 0);
}

// -------------------------------------------------- extended-precision edges

struct XCase {
    const char* what;
    uint8_t mode;
    // Deferred so it runs only after sf_reset, which makes the flag check see just this operation.
    std::function<sf_x80()> op;
    sf_x80 want;
    uint8_t flags;
};
class ExtendedEdges : public ::testing::TestWithParam<XCase> {};
TEST_P(ExtendedEdges, ResultAndFlags) {
    const XCase& c = GetParam();
    sf_reset(c.mode);
    sf_x80 r = c.op();
    EXPECT_TRUE(same(r, c.want)) << c.what << ": " << hex_x80(r) << " want " << hex_x80(c.want);
    EXPECT_EQ(sf_exception_flags, c.flags) << c.what;
}
// Gives gtest a readable name for a failing parameter, since XCase holds a function it cannot
// print.
void PrintTo(const XCase& c, std::ostream* os) { *os << c.what; }

// Worked rows: INT32_MIN is 2^31 with sign, exponent 0x3FFF + 31 = 0xC01E; 2^-149 gives 0x3FFF -
// 149 = 0x3F6A; 2.5 and 0.5 round to the even neighbour; rem(5, 3) uses the rounded quotient 2,
// giving 5 - 6 = -1, in any mode; x - x is -0 only when rounding down; 1 - 2^-200 lands one ulp
// below 1 under RZ and RD. Test names use the index, as gtest names must be alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtendedEdges,
    ::testing::Values(
        XCase{"i32 1", RN, [] { return sf_i32_to_x80(1); }, X_1, 0},
        XCase{"i32 -2^31", RN, [] { return sf_i32_to_x80(INT32_MIN); }, X(0xC01E, I), 0},
        XCase{"i32 0", RN, [] { return sf_i32_to_x80(0); }, X_ZERO, 0},
        XCase{"i64 -2^63", RN, [] { return sf_i64_to_x80(INT64_MIN); }, X(0xC03E, I), 0},
        XCase{"f32 1.0", RN, [] { return sf_f32_to_x80(0x3F800000); }, X_1, 0},
        XCase{"f32 smallest subnormal", RN, [] { return sf_f32_to_x80(1); }, X(0x3F6A, I), 0},
        XCase{"round 0.5", RN, [] { return sf_x80_round_to_int(X_HALF); }, X_ZERO, NX},
        XCase{"round 1.5", RN, [] { return sf_x80_round_to_int(X_1_5); }, X_2, NX},
        XCase{"round 2.5", RN, [] { return sf_x80_round_to_int(X_2_5); }, X_2, NX},
        XCase{"round -0.5", RN, [] { return sf_x80_round_to_int(neg(X_HALF)); }, neg(X_ZERO), NX},
        XCase{"round down -0.25", RD, [] { return sf_x80_round_to_int(neg(X_QUARTER)); }, neg(X_1), NX},
        XCase{"round down 0.25", RD, [] { return sf_x80_round_to_int(X_QUARTER); }, X_ZERO, NX},
        XCase{"round up -0.25", RU, [] { return sf_x80_round_to_int(neg(X_QUARTER)); }, neg(X_ZERO), NX},
        XCase{"round up 0.25", RU, [] { return sf_x80_round_to_int(X_QUARTER); }, X_1, NX},
        XCase{"round integral", RN, [] { return sf_x80_round_to_int(X_3); }, X_3, 0},
        XCase{"round carries into the exponent", RN,
              [] { return sf_x80_round_to_int(X(0x403D, ~0ull)); }, X(0x403E, I), NX},
        XCase{"inf + inf", RN, [] { return sf_x80_add(X_INF, X_INF); }, X_INF, 0},
        XCase{"inf - inf", RN, [] { return sf_x80_sub(X_INF, X_INF); }, X_DEFAULT_NAN, NV},
        XCase{"x - x", RN, [] { return sf_x80_sub(X_3, X_3); }, X_ZERO, 0},
        XCase{"x - x rounding down", RD, [] { return sf_x80_sub(X_3, X_3); }, neg(X_ZERO), 0},
        XCase{"-0 + -0", RN, [] { return sf_x80_add(neg(X_ZERO), neg(X_ZERO)); }, neg(X_ZERO), 0},
        XCase{"+0 + -0", RN, [] { return sf_x80_add(X_ZERO, neg(X_ZERO)); }, X_ZERO, 0},
        XCase{"1 - 2^-200 nearest", RN, [] { return sf_x80_sub(X_1, X(0x3F37, I)); }, X_1, NX},
        XCase{"1 - 2^-200 toward zero", RZ, [] { return sf_x80_sub(X_1, X(0x3F37, I)); }, X(0x3FFE, ~0ull), NX},
        XCase{"1 - 2^-200 down", RD, [] { return sf_x80_sub(X_1, X(0x3F37, I)); }, X(0x3FFE, ~0ull), NX},
        XCase{"0 * inf", RN, [] { return sf_x80_mul(X_ZERO, X_INF); }, X_DEFAULT_NAN, NV},
        XCase{"1 / 0", RN, [] { return sf_x80_div(X_1, X_ZERO); }, X_INF, DZ},
        XCase{"1 / -0", RN, [] { return sf_x80_div(X_1, neg(X_ZERO)); }, neg(X_INF), DZ},
        XCase{"0 / 0", RN, [] { return sf_x80_div(X_ZERO, X_ZERO); }, X_DEFAULT_NAN, NV},
        XCase{"rem(5, 3)", RN, [] { return sf_x80_rem(X_5, X_3); }, neg(X_1), 0},
        XCase{"rem(7, 2): 3.5 goes to 4", RN, [] { return sf_x80_rem(X_7, X_2); }, neg(X_1), 0},
        XCase{"rem(-4, 2)", RN, [] { return sf_x80_rem(neg(X_4), X_2); }, neg(X_ZERO), 0},
        XCase{"rem(x, inf)", RN, [] { return sf_x80_rem(X_3, X_INF); }, X_3, 0},
        XCase{"rem(inf, y)", RN, [] { return sf_x80_rem(X_INF, X_3); }, X_DEFAULT_NAN, NV},
        XCase{"rem(x, 0)", RN, [] { return sf_x80_rem(X_3, X_ZERO); }, X_DEFAULT_NAN, NV},
        XCase{"rem rounding up ignores the mode", RU, [] { return sf_x80_rem(X_5, X_3); }, neg(X_1), 0},
        XCase{"sqrt -0", RN, [] { return sf_x80_sqrt(neg(X_ZERO)); }, neg(X_ZERO), 0},
        XCase{"sqrt +inf", RN, [] { return sf_x80_sqrt(X_INF); }, X_INF, 0},
        XCase{"sqrt -1", RN, [] { return sf_x80_sqrt(neg(X_1)); }, X_DEFAULT_NAN, NV},
        XCase{"sqrt 4", RN, [] { return sf_x80_sqrt(X_4); }, X_2, 0},
        XCase{"sqrt 2", RN, [] { return sf_x80_sqrt(X_2); }, X(0x3FFF, 0xB504F333F9DE6484ull), NX},
        XCase{"f128 to x80 at full precision", RN,
              [] { return sf_f128_to_x80(Q(0x3FFF000000000000ull, 1ull << 52)); }, X(0x3FFF, I | 8), 0}),
    [](const ::testing::TestParamInfo<XCase>& i) { return "case" + std::to_string(i.index); });

TEST(ExtendedEdges, IntegerConversions) {
    struct C {
        sf_x80 a;
        int32_t want;
        uint8_t flags;
    };
    // X(0x401E, I) is 2^31, one past INT32_MAX; X(0xC01E, I) is exactly INT32_MIN. A NaN of either
    // sign saturates to INT32_MAX.
    for (C c : {C{X_2_5, 2, NX}, C{neg(X_2_5), -2, NX}, C{X(0x401E, I), INT32_MAX, NV}, C{X(0xC01E, I), INT32_MIN, 0},
                C{X(0x7FFF, 0xC000000000000000ull), INT32_MAX, NV}, C{X(0xFFFF, 0xC000000000000000ull), INT32_MAX, NV}}) {
        sf_reset(RN);
        EXPECT_EQ(sf_x80_to_i32(c.a), c.want) << hex_x80(c.a);
        EXPECT_EQ(sf_exception_flags, c.flags) << hex_x80(c.a);
    }
    // Significand bit 31 at exponent 31 is 2^-1, so the second row is -(2^31 + 0.5): truncation
    // drops the half with inexact only.
    for (C c : {C{neg(X_HALF), 0, NX}, C{X(0xC01E, 0x8000000080000000ull), INT32_MIN, NX},
                C{X(0x401E, I), INT32_MAX, NV}}) {
        sf_reset(RN);
        EXPECT_EQ(sf_x80_to_i32_trunc(c.a), c.want) << hex_x80(c.a);
        EXPECT_EQ(sf_exception_flags, c.flags) << hex_x80(c.a);
    }
    struct C64 {
        sf_x80 a;
        int64_t want;
        uint8_t flags;
    };
    // -(2^63 + 1) and +2^63 are out of range; -2^63 alone fits.
    for (C64 c : {C64{X(0xC03E, I), INT64_MIN, 0}, C64{X(0xC03E, I | 1), INT64_MIN, NV},
                  C64{X(0x403E, I), INT64_MAX, NV}, C64{X(0xFFFF, I | 1), INT64_MAX, NV}}) {
        sf_reset(RN);
        EXPECT_EQ(sf_x80_to_i64_trunc(c.a), c.want) << hex_x80(c.a);
        EXPECT_EQ(sf_exception_flags, c.flags) << hex_x80(c.a);
    }
    // rounding conversion: a negative NaN still saturates high, -inf low
    sf_reset(RN);
    // Flags accumulate over these three calls; the exact INT64_MIN adds none.
    EXPECT_EQ(sf_x80_to_i64(X(0xFFFF, I | 1)), INT64_MAX);
    EXPECT_EQ(sf_x80_to_i64(neg(X_INF)), INT64_MIN);
    EXPECT_EQ(sf_x80_to_i64(X(0xC03E, I)), INT64_MIN);
    EXPECT_EQ(sf_exception_flags, NV);
}

TEST(ExtendedEdges, Comparisons) {
    // Quiet bit 62 set for qnan; snan has only a low payload bit under the integer bit.
    const sf_x80 qnan = X(0x7FFF, 0xC000000000000000ull), snan = X(0x7FFF, I | 1);
    sf_reset(RN);
    EXPECT_TRUE(sf_x80_eq(X_ZERO, neg(X_ZERO)));
    EXPECT_FALSE(sf_x80_lt(neg(X_ZERO), X_ZERO));
    EXPECT_TRUE(sf_x80_le(neg(X_ZERO), X_ZERO));
    EXPECT_TRUE(sf_x80_lt(neg(X_1), X_HALF));
    EXPECT_TRUE(sf_x80_lt(neg(X_3), neg(X_2)));
    EXPECT_FALSE(sf_x80_eq(qnan, qnan));
    EXPECT_FALSE(sf_x80_le_quiet(qnan, X_1));
    EXPECT_FALSE(sf_x80_lt_quiet(X_1, qnan));
    EXPECT_EQ(sf_exception_flags, 0);
    // The ordered predicates and the signaling equality raise invalid on even a quiet NaN.
    for (auto f : {sf_x80_le, sf_x80_lt, sf_x80_eq_signaling}) {
        sf_reset(RN);
        EXPECT_FALSE(f(X_1, qnan));
        EXPECT_EQ(sf_exception_flags, NV);
    }
    // The quiet predicates stay silent for a quiet NaN but still raise invalid for a signaling
    // one.
    for (auto f : {sf_x80_eq, sf_x80_le_quiet, sf_x80_lt_quiet}) {
        sf_reset(RN);
        EXPECT_FALSE(f(snan, X_1));
        EXPECT_EQ(sf_exception_flags, NV);
    }
}

// ------------------------------------------------ single, double, quadruple

TEST(FormatEdges, IntegersToFloats) {
    sf_reset(RN);
    // 2^31 - 1 needs 31 bits; rounding to 24 gives 2^31.
    EXPECT_EQ(sf_i32_to_f32(INT32_MAX), 0x4F000000u);
    EXPECT_EQ(sf_exception_flags, NX);
    sf_reset(RN);
    EXPECT_EQ(sf_i32_to_f32(INT32_MIN), 0xCF000000u);
    EXPECT_EQ(sf_i32_to_f64(INT32_MIN), 0xC1E0000000000000ull);
    EXPECT_TRUE(same(sf_i32_to_f128(1), Q(0x3FFF000000000000ull, 0)));
    EXPECT_TRUE(same(sf_i64_to_f128(INT64_MIN), Q(0xC03E000000000000ull, 0)));
    // 63 bits fit the 113-bit significand exactly: 48 fraction ones in the high word and 14 at the
    // top of the low word.
    EXPECT_TRUE(same(sf_i64_to_f128(INT64_MAX), Q(0x403DFFFFFFFFFFFFull, 0xFFFC000000000000ull)));
    EXPECT_EQ(sf_i64_to_f32(INT64_MIN), 0xDF000000u);
    EXPECT_EQ(sf_i64_to_f64(INT64_MIN), 0xC3E0000000000000ull);
    EXPECT_EQ(sf_exception_flags, 0);
}

TEST(FormatEdges, FloatsToIntegers) {
    struct C {
        uint32_t a;
        bool trunc;
        int32_t want;
        uint8_t flags;
    };
    // 2.5 ties to 2 and -0.5 rounds to 0. 0xCF000001 is the float just below -2^31, so it is out
    // of range, as is +2^31.
    for (C c : {C{0x40200000, false, 2, NX}, C{0xBF000000, false, 0, NX}, C{0x7FC00000, false, INT32_MAX, NV},
                C{0xFFC00000, false, INT32_MAX, NV}, C{0xCF000000, true, INT32_MIN, 0},
                C{0xCF000001, true, INT32_MIN, NV}, C{0x4F000000, true, INT32_MAX, NV}}) {
        sf_reset(RN);
        EXPECT_EQ(c.trunc ? sf_f32_to_i32_trunc(c.a) : sf_f32_to_i32(c.a), c.want) << std::hex << c.a;
        EXPECT_EQ(sf_exception_flags, c.flags) << std::hex << c.a;
    }
    sf_reset(RN);
    EXPECT_EQ(sf_f32_to_i64_trunc(0xDF000000), INT64_MIN);
    EXPECT_EQ(sf_f64_to_i64_trunc(0xC3E0000000000000ull), INT64_MIN);
    EXPECT_EQ(sf_exception_flags, 0);
    // A negative NaN still saturates to the positive limit; the flags accumulate over both calls.
    EXPECT_EQ(sf_f64_to_i32_trunc(0xFFF8000000000000ull), INT32_MAX);  // NaN of either sign
    EXPECT_EQ(sf_f64_to_i64(0xFFF8000000000000ull), INT64_MAX);
    EXPECT_EQ(sf_exception_flags, NV);
}

// The 128-bit truncating conversion around the exponent at which the units
// bit moves from the high word into the low word.
TEST(FormatEdges, Quad64BitTruncationAtBoundaryExponents) {
    struct C {
        uint64_t high, low;
        int64_t want;
        uint8_t flags;
    };
    // At exponent 0x402F (2^48) the units bit is high-word bit 0; at 0x4030 it is low bit 63; at
    // 0x403D (2^62) it is low bit 50, so low bits 63 to 50 add 0x3FFF. At 0x403E low bit 49 is the
    // units bit, so 0x0002000000000000 makes -(2^63 + 1), out of range, while bits below it are
    // only fraction.
    const C cases[] = {
        {0x402F000000000001ull, 0, 0x0001000000000001ll, 0},                     // units bit is high bit 0
        {0x402F000000000001ull, 0xFFFFFFFFFFFFFFFFull, 0x0001000000000001ll, NX},
        {0x4030000000000000ull, 0x8000000000000000ull, 0x0002000000000001ll, 0},  // low bit 63 is the units bit
        {0x4030000000000000ull, 0x4000000000000000ull, 0x0002000000000000ll, NX},
        {0xC031000000000000ull, 0xC000000000000000ull, -0x0004000000000003ll, 0},
        {0xC031000000000000ull, 0xE000000000000000ull, -0x0004000000000003ll, NX},
        {0x403D000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x4000000000003FFFll, NX},
        {0x403DFFFFFFFFFFFFull, 0xFFFC000000000000ull, INT64_MAX, 0},
        {0x403E000000000000ull, 0, INT64_MAX, NV},
        {0xC03E000000000000ull, 0, INT64_MIN, 0},
        {0xC03E000000000000ull, 0x0001FFFFFFFFFFFFull, INT64_MIN, NX},
        {0xC03E000000000000ull, 0x0002000000000000ull, INT64_MIN, NV},
        {0x403F000000000000ull, 0, INT64_MAX, NV},
        {0x3FFE000000000000ull, 0, 0, NX},
    };
    // Each row starts from sf_reset, so its flags stand alone.
    for (const C& c : cases) {
        sf_reset(RN);
        EXPECT_EQ(sf_f128_to_i64_trunc(Q(c.high, c.low)), c.want) << hex_f128(Q(c.high, c.low));
        EXPECT_EQ(sf_exception_flags, c.flags) << hex_f128(Q(c.high, c.low));
    }
    // the rounding conversion at the same places
    sf_reset(RN);
    // 2^49 + 0.5 is a tie and goes to the even 2^49; the next row's 2^49 + 1.5 goes up to 2^49 +
    // 2.
    EXPECT_EQ(sf_f128_to_i64(Q(0x4030000000000000ull, 0x4000000000000000ull)), 0x0002000000000000ll);  // tie, even
    EXPECT_EQ(sf_f128_to_i64(Q(0x4030000000000000ull, 0xC000000000000000ull)), 0x0002000000000002ll);
    EXPECT_EQ(sf_exception_flags, NX);
}

TEST(FormatEdges, NarrowingAndArithmetic) {
    sf_reset(RN);
    // Far past float32's range: infinity under RN, the largest finite value under RZ.
    EXPECT_EQ(sf_f64_to_f32(0x7E37E43C8800759Cull), 0x7F800000u);  // 1e300
    EXPECT_EQ(sf_exception_flags, OF | NX);
    sf_reset(RZ);
    EXPECT_EQ(sf_f64_to_f32(0x7E37E43C8800759Cull), 0x7F7FFFFFu);
    sf_reset(RN);
    EXPECT_EQ(sf_f32_sub(0x3F800000, 0x3F800000), 0u);
    sf_reset(RD);
    // An exact zero difference is -0 only when rounding down.
    EXPECT_EQ(sf_f32_sub(0x3F800000, 0x3F800000), 0x80000000u);
    sf_reset(RN);
    EXPECT_EQ(sf_f32_div(0x3F800000, 0x40400000), 0x3EAAAAABu);
    EXPECT_EQ(sf_exception_flags, NX);
    sf_reset(RN);
    // 5/3 rounds to quotient 2, giving 5 - 6 = -1; the float64 row is rem(7, 2) with 3.5 going to
    // the even 4.
    EXPECT_EQ(sf_f32_rem(0x40A00000, 0x40400000), 0xBF800000u);
    EXPECT_EQ(sf_f64_rem(0x401C000000000000ull, 0x4000000000000000ull), 0xBFF0000000000000ull);
    // The square root of -0 is -0 with no flag.
    EXPECT_EQ(sf_f32_sqrt(0x80000000), 0x80000000u);
    EXPECT_EQ(sf_exception_flags, 0);
    EXPECT_EQ(sf_f32_sqrt(0x40000000), 0x3FB504F3u);
    EXPECT_EQ(sf_f64_sqrt(0x4000000000000000ull), 0x3FF6A09E667F3BCDull);
    EXPECT_EQ(sf_exception_flags, NX);
    sf_reset(RN);
    EXPECT_TRUE(same(sf_f128_sqrt(Q(0x4001000000000000ull, 0)), Q(0x4000000000000000ull, 0)));  // sqrt 4
    EXPECT_EQ(sf_exception_flags, 0);
}

TEST(FormatEdges, Comparisons) {
    sf_reset(RN);
    EXPECT_TRUE(sf_f32_eq(0x80000000, 0));
    EXPECT_FALSE(sf_f32_eq(0x7FC00000, 0x7FC00000));
    EXPECT_EQ(sf_exception_flags, 0);
    // An ordered comparison signals on a quiet NaN, unlike the equality above.
    EXPECT_FALSE(sf_f32_lt(0x7FC00000, 0x3F800000));
    EXPECT_EQ(sf_exception_flags, NV);
    sf_reset(RN);
    EXPECT_TRUE(sf_f128_le(Q(0x8000000000000000ull, 0), Q(0, 0)));
    EXPECT_FALSE(sf_f128_lt(Q(0x8000000000000000ull, 0), Q(0, 0)));
    EXPECT_TRUE(sf_f128_eq(Q(0x8000000000000000ull, 0), Q(0, 0)));
    // Low word 1 makes both subnormal, not zero, so the sign now separates them.
    EXPECT_FALSE(sf_f128_eq(Q(0x8000000000000000ull, 1), Q(0, 1)));  // subnormals keep their sign
    EXPECT_EQ(sf_exception_flags, 0);
}

TEST(FormatEdges, RoundToIntegral) {
    struct C {
        uint8_t mode;
        uint64_t a, want;
    };
    // 0.5 to 0 and 1.5 to 2 (even neighbours), -0.5 down to -1, 0.5 up to 1.
    for (C c : {C{RN, 0x3FE0000000000000ull, 0}, C{RN, 0x3FF8000000000000ull, 0x4000000000000000ull},
                C{RD, 0xBFE0000000000000ull, 0xBFF0000000000000ull}, C{RU, 0x3FE0000000000000ull, 0x3FF0000000000000ull}}) {
        sf_reset(c.mode);
        EXPECT_EQ(sf_f64_round_to_int(c.a), c.want);
        EXPECT_EQ(sf_exception_flags, NX);
    }
    // quadruple with the units bit at high bit 0: rounds on low bit 63
    struct Q128 {
        uint8_t mode;
        uint64_t high, low, want_high;
        uint8_t flags;
    };
    // Low bit 63 is the half: odd plus a half goes up, even plus a half stays, anything past the
    // half goes up, and RU with the high fraction all ones carries into exponent 0x4030.
    for (Q128 c : {Q128{RN, 0x402F000000000001ull, 0x8000000000000000ull, 0x402F000000000002ull, NX},
                   Q128{RN, 0x402F000000000000ull, 0x8000000000000000ull, 0x402F000000000000ull, NX},
                   Q128{RN, 0x402F000000000000ull, 0x8000000000000001ull, 0x402F000000000001ull, NX},
                   Q128{RN, 0x402F000000000001ull, 0, 0x402F000000000001ull, 0},
                   Q128{RU, 0x402F000000000000ull, 1, 0x402F000000000001ull, NX},
                   Q128{RZ, 0x402FFFFFFFFFFFFFull, ~0ull, 0x402FFFFFFFFFFFFFull, NX},
                   Q128{RU, 0x402FFFFFFFFFFFFFull, 1, 0x4030000000000000ull, NX}}) {
        sf_reset(c.mode);
        sf_f128 r = sf_f128_round_to_int(Q(c.high, c.low));
        // Every row expects a zero low word, since all fraction bits lie there.
        EXPECT_TRUE(same(r, Q(c.want_high, 0))) << hex_f128(Q(c.high, c.low)) << " -> " << hex_f128(r);
        EXPECT_EQ(sf_exception_flags, c.flags);
    }
}

// ------------------------------------------- non-canonical extended values
//
// The x87 unit refuses unnormals, pseudo-infinities and pseudo-NaNs with an
// invalid operation; this library reads their bits as the operations direct.
// Each row names where that differs from the host.

TEST(NonCanonical, ReadAsTheirBits) {
    sf_reset(RN);
    // unnormal 1.0 (exponent 0x4000, integer bit clear) + 1.0: the x87 unit
    // raises invalid; we align the bits and get 2.0
    EXPECT_TRUE(same(sf_x80_add(X(0x4000, 0x4000000000000000ull), X_1), X_2));
    // pseudo-infinity (integer bit clear) is an infinity here, a NaN there
    EXPECT_FALSE(sf_x80_is_nan(X(0x7FFF, 0)));
    // The pseudo-infinity narrows to float32 infinity, not to a NaN.
    EXPECT_EQ(sf_x80_to_f32(X(0x7FFF, 0)), 0x7F800000u);
    // pseudo-NaN: a NaN whatever the integer bit
    EXPECT_TRUE(sf_x80_is_nan(X(0x7FFF, 0x4000000000000000ull)));
    // a pseudo-denormal and the equal normal compare by their bits
    EXPECT_FALSE(sf_x80_eq(X(0x0000, I), X(0x0001, I)));
    EXPECT_EQ(sf_exception_flags, 0);
    // a negative unnormal that truncates to zero is out of range by the rule
    sf_reset(RN);
    // X(0xBFFF, 1) is -2^-63, which truncates toward zero, yet the conversion returns INT32_MIN
    // and raises invalid.
    EXPECT_EQ(sf_x80_to_i32_trunc(X(0xBFFF, 1)), INT32_MIN);
    EXPECT_EQ(sf_exception_flags, NV);
    // the widening to 128 bits drops the integer bit: an unnormal keeps its
    // exponent and fraction
    EXPECT_TRUE(same(sf_x80_to_f128(X(0x4000, 0x4000000000000000ull)), Q(0x4000800000000000ull, 0)));
}

// Pseudo-denormals (exponent 0, integer bit set) whose sum carries out of
// the 64-bit significand: the carry is kept, as for normals of exponent 1.
TEST(NonCanonical, PseudoDenormalSumKeepsItsCarry) {
    sf_reset(RN);
    // Doubling X(0, I) carries out of bit 63; the sum is renormalised with the exponent raised to
    // 2.
    sf_x80 r = sf_x80_add(X(0, I), X(0, I));
    EXPECT_TRUE(same(r, X(0x0002, I))) << hex_x80(r);
    // Doubling I | 1 shifts back exactly to I | 1, so no bit is lost and no inexact is raised.
    r = sf_x80_add(X(0, I | 1), X(0, I | 1));
    EXPECT_TRUE(same(r, X(0x0002, I | 1))) << hex_x80(r);
    EXPECT_EQ(sf_exception_flags, 0);
    // the same value written canonically gives the same sum
    r = sf_x80_add(X(0x0001, I), X(0x0001, I));
    EXPECT_TRUE(same(r, X(0x0002, I)));
}

// Unnormal divisors and square-root operands are normalised first: the
// estimating division needs its divisor's top bit, and without it the
// correction loops run for billions of rounds.
TEST(NonCanonical, UnnormalDivisorAndRootFinishAtOnce) {
    // The whole test is timed; a stalled correction loop shows up as the one-second limit failing.
    auto start = std::chrono::steady_clock::now();
    struct C {
        sf_x80 got, want;
        uint8_t flags;
    };
    sf_reset(RN);
    // The unnormal X(0x4000, 0x4000000000000000) is 2 × 0.5, that is 1.0, so the quotient is 1.
    sf_x80 d1 = sf_x80_div(X_1, X(0x4000, 0x4000000000000000ull));  // 1 / 1.0
    uint8_t f1 = sf_exception_flags;
    sf_reset(RN);
    // X(0x3FFF, 1) is 2^-63, so the quotient is 2^63, X(0x403E, I).
    sf_x80 d2 = sf_x80_div(X_1, X(0x3FFF, 1));  // 1 / 2^-63
    uint8_t f2 = sf_exception_flags;
    sf_reset(RN);
    // an unnormal dividend is read as its bits: the quotient 0.5 comes out
    // as an unnormal too
    sf_x80 d3 = sf_x80_div(X(0x3FFF, 1), X(0x3FFF, 2));  // 2^-63 / 2^-62
    uint8_t f3 = sf_exception_flags;
    sf_reset(RN);
    // A zero significand under a nonzero exponent still counts as zero: division by zero.
    sf_x80 d4 = sf_x80_div(X_1, X(0x4000, 0));  // unnormal zero
    uint8_t f4 = sf_exception_flags;
    sf_reset(RN);
    // X(0x4001, 0x4000000000000000) is 4 × 0.5 = 2.0, so its root matches the canonical sqrt 2
    // row.
    sf_x80 s1 = sf_x80_sqrt(X(0x4001, 0x4000000000000000ull));  // sqrt 2.0
    uint8_t f5 = sf_exception_flags;
    sf_reset(RN);
    sf_x80 s2 = sf_x80_sqrt(X(0x4000, 0));
    uint8_t f6 = sf_exception_flags;
    // XOR with the expected flag leaves zero only when exactly that flag was raised, so one check
    // below covers every row.
    for (C c : {C{d1, X_1, f1}, C{d2, X(0x403E, I), f2}, C{d3, X(0x403C, 2), f3}, C{d4, X_INF, (uint8_t)(f4 ^ DZ)},
                C{s1, X(0x3FFF, 0xB504F333F9DE6484ull), (uint8_t)(f5 ^ NX)}, C{s2, X_ZERO, f6}}) {
        EXPECT_TRUE(same(c.got, c.want)) << hex_x80(c.got) << " want " << hex_x80(c.want);
        EXPECT_EQ(c.flags, 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace

// Software IEEE 754 binary arithmetic in four formats: float32 and float64
// (plain bit patterns), 80-bit extended (sf_x80) and 128-bit quadruple
// (sf_f128).  Integer arithmetic only; results and exceptions depend only on
// the operands and on the globals below.  Nothing allocates or fails: IEEE
// exceptions are ORed into sf_exception_flags.
#pragma once
#include <cstdint>

#include "sf_x80.h"

typedef uint32_t sf_f32;  // sign 31, exponent 30-23, fraction 22-0
typedef uint64_t sf_f64;  // sign 63, exponent 62-52, fraction 51-0

// The quadruple templates take it as one 128-bit word through word() and return it through f128().
struct sf_f128 {
    uint64_t high;  // sign 63, exponent 62-48, fraction bits 111-64 in 47-0
    uint64_t low;   // fraction bits 63-0
};

// Exception bits (bit 0x02 is never set).
enum : uint8_t {
    SF_FLAG_INVALID = 0x01,
    SF_FLAG_DIVBYZERO = 0x04,
    SF_FLAG_OVERFLOW = 0x08,
    SF_FLAG_UNDERFLOW = 0x10,
    SF_FLAG_INEXACT = 0x20,
};

// Rounding modes held in sf_rounding_mode.
enum : uint8_t {
    SF_ROUND_NEAREST_EVEN = 0,
    SF_ROUND_TO_ZERO = 1,
    SF_ROUND_DOWN = 2,
    SF_ROUND_UP = 3,
};

extern uint8_t sf_exception_flags;  // sticky, only ever ORed
extern uint8_t sf_rounding_mode;    // 0 nearest, 1 toward zero, 2 down, 3 up
extern uint8_t sf_tininess_mode;    // 1: tininess before rounding; else after
extern int8_t sf_x80_precision;     // 64: 53-bit, 32: 24-bit, else 64-bit significand

extern const uint8_t sf_clz8_table[256];
extern const uint16_t sf_sqrt_odd_adjust[16];
extern const uint16_t sf_sqrt_even_adjust[16];

// ORs the given bits into sf_exception_flags.
void sf_raise(uint8_t bits);

// ---- NaN tests and propagation ----
bool sf_f32_is_nan(sf_f32 a);
bool sf_f32_is_snan(sf_f32 a);
bool sf_f64_is_nan(sf_f64 a);
bool sf_f64_is_snan(sf_f64 a);
bool sf_x80_is_nan(sf_x80 a);
bool sf_x80_is_snan(sf_x80 a);
bool sf_f128_is_nan(sf_f128 a);
bool sf_f128_is_snan(sf_f128 a);

sf_f32 sf_f32_propagate_nan(sf_f32 a, sf_f32 b);
sf_f64 sf_f64_propagate_nan(sf_f64 a, sf_f64 b);
sf_x80 sf_x80_propagate_nan(sf_x80 a, sf_x80 b);
sf_f128 sf_f128_propagate_nan(sf_f128 a, sf_f128 b);

// ---- bit helpers ----
int sf_clz32(uint32_t a);
// For values below 2^32 the result is 32 plus the low word's count.
int sf_clz64(uint64_t a);
// Right shifts that fold every lost 1 bit into bit 0 of the lowest word.
// Counts are zero or more; any size is allowed.
uint32_t sf_shift32_right_sticky(uint32_t a, int count);
uint64_t sf_shift64_right_sticky(uint64_t a, int count);
// count is 16 bits wide; sf_x80_round_pack clamps larger counts before calling.
void sf_shift64_extra_right_sticky(uint64_t a0, uint64_t a1, int16_t count, uint64_t* z0, uint64_t* z1);
void sf_shift128_right_sticky(uint64_t a0, uint64_t a1, int count, uint64_t* z0, uint64_t* z1);
// The third word receives the bits shifted out of the first two, and its earlier contents fold
// into its bit 0.
void sf_shift128_extra_right_sticky(uint64_t a0, uint64_t a1, uint64_t a2, int count, uint64_t* z0,
                                    uint64_t* z1, uint64_t* z2);
// In every product the first output word is the most significant.
void sf_mul64_wide(uint64_t a, uint64_t b, uint64_t* z0, uint64_t* z1);
void sf_mul128_by64(uint64_t a0, uint64_t a1, uint64_t b, uint64_t* z0, uint64_t* z1, uint64_t* z2);
void sf_mul128_wide(uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1, uint64_t* z0, uint64_t* z1,
                    uint64_t* z2, uint64_t* z3);
// 64-bit estimate of (a0:a1)/b, all ones when b <= a0. It can be high, so callers that need exact
// rounding recheck it with a remainder when its low bits are near zero.
uint64_t sf_div128_estimate(uint64_t a0, uint64_t a1, uint64_t b);
// Seed for each square root here; an odd exp uses the other correction table and halves a.
uint32_t sf_sqrt32_estimate(int16_t exp, uint32_t a);

// ---- rounding and packing ----
sf_f32 sf_f32_round_pack(bool sign, int16_t exp, uint32_t sig);
sf_f64 sf_f64_round_pack(bool sign, int16_t exp, uint64_t sig);
// Precision comes from the argument, not from sf_x80_precision: 64 keeps 53 bits, 32 keeps 24, and
// any other value keeps 64.
sf_x80 sf_x80_round_pack(int8_t precision, bool sign, int32_t exp, uint64_t sig0, uint64_t sig1);
// The integer bit is at bit 48 of sig0, sig2 holds round and sticky bits, and exp is one below a
// normal result's exponent field.
sf_f128 sf_f128_round_pack(bool sign, int32_t exp, uint64_t sig0, uint64_t sig1, uint64_t sig2);
sf_f32 sf_f32_normalize_round_pack(bool sign, int16_t exp, uint32_t sig);
sf_f64 sf_f64_normalize_round_pack(bool sign, int16_t exp, uint64_t sig);
// Each normalizer moves the leading one to where its round-pack step takes it, then rounds; the
// quadruple form shifts right with sticky bits if the leading one starts too high.
sf_x80 sf_x80_normalize_round_pack(int8_t precision, bool sign, int32_t exp, uint64_t sig0, uint64_t sig1);
sf_f128 sf_f128_normalize_round_pack(bool sign, int32_t exp, uint64_t sig0, uint64_t sig1);
// abs has seven fraction bits. Out-of-range results set invalid and return INT32_MIN or INT32_MAX
// by sign.
int32_t sf_round_pack_i32(bool sign, uint64_t abs);
// abs1 is the fraction word; a result out of range is handled as in the 32-bit form.
int64_t sf_round_pack_i64(bool sign, uint64_t abs0, uint64_t abs1);

// ---- extended precision ----
sf_x80 sf_i32_to_x80(int32_t a);
sf_x80 sf_i64_to_x80(int64_t a);
sf_x80 sf_f32_to_x80(sf_f32 a);
sf_x80 sf_f64_to_x80(sf_f64 a);
sf_x80 sf_f128_to_x80(sf_f128 a);
int32_t sf_x80_to_i32(sf_x80 a);
int32_t sf_x80_to_i32_trunc(sf_x80 a);
int64_t sf_x80_to_i64(sf_x80 a);
int64_t sf_x80_to_i64_trunc(sf_x80 a);
sf_f32 sf_x80_to_f32(sf_x80 a);
sf_f64 sf_x80_to_f64(sf_x80 a);
sf_f128 sf_x80_to_f128(sf_x80 a);
sf_x80 sf_x80_round_to_int(sf_x80 a);
sf_x80 sf_x80_add(sf_x80 a, sf_x80 b);
sf_x80 sf_x80_sub(sf_x80 a, sf_x80 b);
sf_x80 sf_x80_add_mags(sf_x80 a, sf_x80 b, bool sign);
sf_x80 sf_x80_sub_mags(sf_x80 a, sf_x80 b, bool sign);
sf_x80 sf_x80_mul(sf_x80 a, sf_x80 b);
sf_x80 sf_x80_div(sf_x80 a, sf_x80 b);
sf_x80 sf_x80_rem(sf_x80 a, sf_x80 b);
sf_x80 sf_x80_sqrt(sf_x80 a);
bool sf_x80_eq(sf_x80 a, sf_x80 b);
bool sf_x80_le(sf_x80 a, sf_x80 b);
bool sf_x80_lt(sf_x80 a, sf_x80 b);
bool sf_x80_eq_signaling(sf_x80 a, sf_x80 b);
bool sf_x80_le_quiet(sf_x80 a, sf_x80 b);
bool sf_x80_lt_quiet(sf_x80 a, sf_x80 b);

// ---- integers to float32, float64, quadruple ----
sf_f32 sf_i32_to_f32(int32_t a);
sf_f64 sf_i32_to_f64(int32_t a);
sf_f128 sf_i32_to_f128(int32_t a);
sf_f32 sf_i64_to_f32(int64_t a);
sf_f64 sf_i64_to_f64(int64_t a);
sf_f128 sf_i64_to_f128(int64_t a);

// ---- float32 ----
int32_t sf_f32_to_i32(sf_f32 a);
int32_t sf_f32_to_i32_trunc(sf_f32 a);
int64_t sf_f32_to_i64(sf_f32 a);
int64_t sf_f32_to_i64_trunc(sf_f32 a);
sf_f64 sf_f32_to_f64(sf_f32 a);
sf_f128 sf_f32_to_f128(sf_f32 a);
// ±0 and infinities come back unchanged; NaNs are quieted, and signaling ones also raise invalid.
sf_f32 sf_f32_round_to_int(sf_f32 a);
sf_f32 sf_f32_add(sf_f32 a, sf_f32 b);
sf_f32 sf_f32_sub(sf_f32 a, sf_f32 b);
// add_mags adds |a| and |b| and gives the result the passed sign. sub_mags computes |a| − |b|,
// flips the sign when |b| is larger, and returns +0 for an exact zero except in round-down mode.
sf_f32 sf_f32_add_mags(sf_f32 a, sf_f32 b, bool sign);
sf_f32 sf_f32_sub_mags(sf_f32 a, sf_f32 b, bool sign);
sf_f32 sf_f32_mul(sf_f32 a, sf_f32 b);
sf_f32 sf_f32_div(sf_f32 a, sf_f32 b);
// Returns a − n·b, where n is the quotient rounded to nearest with ties to even.
sf_f32 sf_f32_rem(sf_f32 a, sf_f32 b);
// −0 returns −0; any other negative operand is invalid.
sf_f32 sf_f32_sqrt(sf_f32 a);
bool sf_f32_eq(sf_f32 a, sf_f32 b);
bool sf_f32_le(sf_f32 a, sf_f32 b);
bool sf_f32_lt(sf_f32 a, sf_f32 b);
bool sf_f32_eq_signaling(sf_f32 a, sf_f32 b);
bool sf_f32_le_quiet(sf_f32 a, sf_f32 b);
bool sf_f32_lt_quiet(sf_f32 a, sf_f32 b);

// ---- float64 ----
int32_t sf_f64_to_i32(sf_f64 a);
int32_t sf_f64_to_i32_trunc(sf_f64 a);
int64_t sf_f64_to_i64(sf_f64 a);
int64_t sf_f64_to_i64_trunc(sf_f64 a);
sf_f32 sf_f64_to_f32(sf_f64 a);
sf_f128 sf_f64_to_f128(sf_f64 a);
sf_f64 sf_f64_round_to_int(sf_f64 a);
sf_f64 sf_f64_add(sf_f64 a, sf_f64 b);
sf_f64 sf_f64_sub(sf_f64 a, sf_f64 b);
sf_f64 sf_f64_add_mags(sf_f64 a, sf_f64 b, bool sign);
sf_f64 sf_f64_sub_mags(sf_f64 a, sf_f64 b, bool sign);
sf_f64 sf_f64_mul(sf_f64 a, sf_f64 b);
sf_f64 sf_f64_div(sf_f64 a, sf_f64 b);
sf_f64 sf_f64_rem(sf_f64 a, sf_f64 b);
sf_f64 sf_f64_sqrt(sf_f64 a);
bool sf_f64_eq(sf_f64 a, sf_f64 b);
bool sf_f64_le(sf_f64 a, sf_f64 b);
bool sf_f64_lt(sf_f64 a, sf_f64 b);
bool sf_f64_eq_signaling(sf_f64 a, sf_f64 b);
bool sf_f64_le_quiet(sf_f64 a, sf_f64 b);
bool sf_f64_lt_quiet(sf_f64 a, sf_f64 b);

// ---- quadruple ----
int32_t sf_f128_to_i32(sf_f128 a);
int32_t sf_f128_to_i32_trunc(sf_f128 a);
int64_t sf_f128_to_i64(sf_f128 a);
int64_t sf_f128_to_i64_trunc(sf_f128 a);
sf_f32 sf_f128_to_f32(sf_f128 a);
sf_f64 sf_f128_to_f64(sf_f128 a);
sf_f128 sf_f128_round_to_int(sf_f128 a);
sf_f128 sf_f128_add(sf_f128 a, sf_f128 b);
sf_f128 sf_f128_sub(sf_f128 a, sf_f128 b);
sf_f128 sf_f128_add_mags(sf_f128 a, sf_f128 b, bool sign);
sf_f128 sf_f128_sub_mags(sf_f128 a, sf_f128 b, bool sign);
sf_f128 sf_f128_mul(sf_f128 a, sf_f128 b);
sf_f128 sf_f128_div(sf_f128 a, sf_f128 b);
sf_f128 sf_f128_rem(sf_f128 a, sf_f128 b);
sf_f128 sf_f128_sqrt(sf_f128 a);
bool sf_f128_eq(sf_f128 a, sf_f128 b);
bool sf_f128_le(sf_f128 a, sf_f128 b);
bool sf_f128_lt(sf_f128 a, sf_f128 b);
bool sf_f128_eq_signaling(sf_f128 a, sf_f128 b);
bool sf_f128_le_quiet(sf_f128 a, sf_f128 b);
bool sf_f128_lt_quiet(sf_f128 a, sf_f128 b);

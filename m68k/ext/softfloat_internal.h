// Small pieces shared by the software floating-point sources.
#pragma once
#include "softfloat.h"

namespace sf {

typedef unsigned __int128 u128;

inline u128 w128(uint64_t hi, uint64_t lo) { return ((u128)hi << 64) | lo; }
inline uint64_t hi64(u128 v) { return (uint64_t)(v >> 64); }
inline uint64_t lo64(u128 v) { return (uint64_t)v; }
inline bool neg128(u128 v) { return (v >> 127) != 0; }

// Left shift of a 128-bit value; counts of 128 and more give zero.
inline u128 shl128(u128 v, int count) { return count >= 128 ? 0 : v << count; }

// 192-bit value as three words, w0 the most significant.
struct u192 {
    uint64_t w0, w1, w2;
};
inline u192 sub192(u192 a, u192 b) {
    u128 al = w128(a.w1, a.w2), bl = w128(b.w1, b.w2);
    u128 zl = al - bl;
    return u192{a.w0 - b.w0 - (uint64_t)(al < bl), hi64(zl), lo64(zl)};
}
inline u192 add192(u192 a, u192 b) {
    u128 al = w128(a.w1, a.w2);
    u128 zl = al + w128(b.w1, b.w2);
    return u192{a.w0 + b.w0 + (uint64_t)(zl < al), hi64(zl), lo64(zl)};
}
inline bool neg192(u192 a) { return (a.w0 >> 63) != 0; }
inline bool nonzero192(u192 a) { return (a.w0 | a.w1 | a.w2) != 0; }

// Increment for the truth-value rounding of the wide formats: the word holds
// the bits below the last kept one.
inline bool round_increment(bool sign, uint64_t extra) {
    switch (sf_rounding_mode) {
    case SF_ROUND_NEAREST_EVEN: return (extra >> 63) != 0;
    case SF_ROUND_TO_ZERO: return false;
    case SF_ROUND_DOWN: return sign && extra != 0;
    default: return !sign && extra != 0;
    }
}
// Whether a directed mode rounds away from zero for this sign.
inline bool rounds_away(bool sign) {
    return (sf_rounding_mode == SF_ROUND_DOWN && sign) || (sf_rounding_mode == SF_ROUND_UP && !sign);
}
// Overflow gives the largest finite value instead of infinity.
inline bool overflow_to_max(bool sign) {
    return sf_rounding_mode == SF_ROUND_TO_ZERO || (sf_rounding_mode == SF_ROUND_DOWN && !sign) ||
           (sf_rounding_mode == SF_ROUND_UP && sign);
}

inline sf_x80 x80(bool sign, uint32_t exp, uint64_t sig) {
    sf_x80 z;
    z.sign_exp = (uint16_t)(((uint32_t)sign << 15) | (exp & 0x7FFF));
    z.significand = sig;
    return z;
}
inline sf_f128 f128(uint64_t high, uint64_t low) {
    sf_f128 z;
    z.high = high;
    z.low = low;
    return z;
}

constexpr sf_f32 F32_DEFAULT_NAN = 0xFFFFFFFFu;
constexpr sf_f64 F64_DEFAULT_NAN = 0xFFFFFFFFFFFFFFFFull;
inline sf_x80 x80_default_nan() { return sf_x80{0xFFFF, 0xFFFFFFFFFFFFFFFFull}; }
inline sf_f128 f128_default_nan() { return f128(~0ull, ~0ull); }

// NaN conversions between formats; invalid for a signaling source.
sf_f32 nan_x80_to_f32(sf_x80 a);
sf_f64 nan_x80_to_f64(sf_x80 a);
sf_f128 nan_x80_to_f128(sf_x80 a);
sf_x80 nan_f32_to_x80(sf_f32 a);
sf_x80 nan_f64_to_x80(sf_f64 a);
sf_x80 nan_f128_to_x80(sf_f128 a);
sf_f64 nan_f32_to_f64(sf_f32 a);
sf_f128 nan_f32_to_f128(sf_f32 a);
sf_f32 nan_f64_to_f32(sf_f64 a);
sf_f128 nan_f64_to_f128(sf_f64 a);
sf_f32 nan_f128_to_f32(sf_f128 a);
sf_f64 nan_f128_to_f64(sf_f128 a);

// Subnormal normalisation: the significand gets its leading one in the
// hidden-bit position and *exp the matching exponent.
void normalize_f32_subnormal(uint32_t frac, int* exp, uint32_t* sig);
void normalize_f64_subnormal(uint64_t frac, int* exp, uint64_t* sig);
void normalize_x80_subnormal(uint64_t sig, int* exp, uint64_t* z);
void normalize_f128_subnormal(uint64_t frac0, uint64_t frac1, int* exp, uint64_t* z0, uint64_t* z1);

}  // namespace sf

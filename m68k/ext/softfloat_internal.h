// Small pieces shared by the software floating-point sources: wide-integer
// helpers, the format descriptions the width-independent code is written
// against, and the pieces of that code used by more than one source.
#pragma once
#include <algorithm>
#include <limits>
#include <type_traits>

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

inline int clz(uint32_t a) { return sf_clz32(a); }
inline int clz(uint64_t a) { return sf_clz64(a); }
inline int clz(u128 a) { return hi64(a) ? sf_clz64(hi64(a)) : 64 + sf_clz64(lo64(a)); }

// Right shift of a word of any width that folds every lost 1 bit into bit 0.
template <typename U>
U shift_right_sticky(U a, int count) {
    constexpr int bits = (int)sizeof(U) * 8;
    if (count <= 0) return a;
    if (count < bits) return (a >> count) | (U)((U)(a << (bits - count)) != 0);
    return a != 0;
}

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
// Rounding a nonzero magnitude below 1 to an integer: whether it becomes 1
// (else 0); the sign stays.  above_half: the magnitude is more than 1/2.
inline bool tiny_rounds_to_one(bool sign, bool above_half) {
    switch (sf_rounding_mode) {
    case SF_ROUND_NEAREST_EVEN: return above_half;
    case SF_ROUND_DOWN: return sign;
    case SF_ROUND_UP: return !sign;
    default: return false;
    }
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
// Public values as the words the format code works on, and back; the
// quadruple format is handled as one 128-bit number.
inline uint32_t word(sf_f32 a) { return a; }
inline uint64_t word(sf_f64 a) { return a; }
inline u128 word(sf_f128 a) { return w128(a.high, a.low); }
inline sf_f128 f128(u128 a) { return f128(hi64(a), lo64(a)); }
inline sf_f32 from_word(uint32_t a) { return a; }
inline sf_f64 from_word(uint64_t a) { return a; }
inline sf_f128 from_word(u128 a) { return f128(a); }

// A NaN's sign and fraction, the fraction's top bit at bit 127: the form in
// which NaNs move between formats.
struct NanBits {
    bool sign;
    u128 frac;
};

// A binary format whose whole pattern fits one unsigned word U: float32,
// float64, and the quadruple format as a 128-bit number.
template <typename U, int ExpBits, int FracBits>
struct IeeeWord {
    using uint = U;
    using value = U;
    static constexpr int bits = (int)sizeof(U) * 8;
    static constexpr int frac_bits = FracBits;
    static constexpr int exp_max = (1 << ExpBits) - 1;
    static constexpr int bias = exp_max >> 1;
    // Working significands carry the integer bit at bit (bits - 2) and this
    // many bits below the last kept one.
    static constexpr int round_bits = bits - 2 - frac_bits;
    static constexpr U int_bit = (U)1 << frac_bits;
    static constexpr U frac_mask = int_bit - 1;
    static constexpr U quiet_bit = int_bit >> 1;
    static constexpr U default_nan = ~(U)0;

    static int exp(U a) { return (int)(a >> frac_bits) & exp_max; }
    static U frac(U a) { return a & frac_mask; }
    static bool sign(U a) { return (a >> (bits - 1)) != 0; }
    static U pack(bool s, U e, U f) { return ((U)s << (bits - 1)) + (e << frac_bits) + f; }
    static U inf(bool s) { return pack(s, exp_max, 0); }
    static U zero(bool s) { return pack(s, 0, 0); }

    static bool is_nan(U a) { return (U)(a << 1) > ((U)exp_max << (frac_bits + 1)); }
    static bool is_snan(U a) {
        return (int)((a >> (frac_bits - 1)) & (U)(2 * exp_max + 1)) == 2 * exp_max && (a & (quiet_bit - 1)) != 0;
    }
    static bool frac_nonzero(U a) { return frac(a) != 0; }
    static U quiet(U a) { return a | quiet_bit; }
    static NanBits nan_bits(U a) { return {sign(a), (u128)frac(a) << (128 - frac_bits)}; }
    static U from_nan_bits(NanBits n) { return pack(n.sign, exp_max, (U)(n.frac >> (128 - frac_bits)) | quiet_bit); }
    // A finite nonzero value from its biased exponent and a significand whose
    // integer bit is at bit sig_frac_bits; the value must fit exactly.
    static U from_normal(bool s, int e, U sig, int sig_frac_bits) {
        return pack(s, (U)e, (sig & ((U(1) << sig_frac_bits) - 1)) << (frac_bits - sig_frac_bits));
    }

    // comparisons on the patterns of non-NaNs
    static bool eq(U a, U b) { return a == b || (U)((a | b) << 1) == 0; }
    static bool both_zero(U a, U b) { return (U)((a | b) << 1) == 0; }
    static bool lt_bits(U a, U b) { return a < b; }
};

using F32 = IeeeWord<uint32_t, 8, 23>;
using F64 = IeeeWord<uint64_t, 11, 52>;
using F128 = IeeeWord<u128, 15, 112>;

// The extended format: explicit integer bit at 63 of the significand.
struct X80 {
    using value = sf_x80;
    using uint = uint64_t;  // the significand
    static constexpr int bits = 64;
    static constexpr int frac_bits = 63;
    static constexpr int exp_max = 0x7FFF;
    static constexpr int bias = 0x3FFF;

    static int exp(sf_x80 a) { return a.sign_exp & 0x7FFF; }
    static uint64_t frac(sf_x80 a) { return a.significand; }  // integer bit included
    static bool sign(sf_x80 a) { return (a.sign_exp >> 15) != 0; }
    static sf_x80 inf(bool s) { return x80(s, 0x7FFF, 0x8000000000000000ull); }
    static sf_x80 zero(bool s) { return x80(s, 0, 0); }

    static bool is_nan(sf_x80 a) { return exp(a) == 0x7FFF && (uint64_t)(a.significand << 1) != 0; }
    static bool is_snan(sf_x80 a) {
        return exp(a) == 0x7FFF && (a.significand & 0x4000000000000000ull) == 0 &&
               (a.significand & 0x3FFFFFFFFFFFFFFFull) != 0;
    }
    static bool frac_nonzero(sf_x80 a) { return (uint64_t)(a.significand << 1) != 0; }
    static sf_x80 quiet(sf_x80 a) {
        a.significand |= 0xC000000000000000ull;
        return a;
    }
    static NanBits nan_bits(sf_x80 a) { return {sign(a), w128(a.significand << 1, 0)}; }
    static sf_x80 from_nan_bits(NanBits n) {
        return x80(n.sign, 0x7FFF, 0xC000000000000000ull | (uint64_t)(n.frac >> 65));
    }
    template <typename U>
    static sf_x80 from_normal(bool s, int e, U sig, int sig_frac_bits) {
        return x80(s, (uint32_t)e, (uint64_t)sig << (63 - sig_frac_bits));
    }

    static bool eq(sf_x80 a, sf_x80 b) {
        return a.significand == b.significand &&
               (a.sign_exp == b.sign_exp || (a.significand == 0 && ((a.sign_exp | b.sign_exp) & 0x7FFF) == 0));
    }
    static bool both_zero(sf_x80 a, sf_x80 b) {
        return ((a.sign_exp | b.sign_exp) & 0x7FFF) == 0 && (a.significand | b.significand) == 0;
    }
    // (sign_exp, significand) as one unsigned 80-bit number
    static bool lt_bits(sf_x80 a, sf_x80 b) {
        return a.sign_exp < b.sign_exp || (a.sign_exp == b.sign_exp && a.significand < b.significand);
    }
};

template <class F>
typename F::value invalid_nan() {
    sf_raise(SF_FLAG_INVALID);
    if constexpr (std::is_same_v<F, X80>) return sf_x80{0xFFFF, 0xFFFFFFFFFFFFFFFFull};
    else return F::default_nan;
}

// A quiet NaN in a wins; a signaling one in a gives way to any NaN in b.
template <class F>
typename F::value propagate_nan(typename F::value a, typename F::value b) {
    bool a_nan = F::is_nan(a), a_snan = F::is_snan(a);
    bool b_nan = F::is_nan(b), b_snan = F::is_snan(b);
    if (a_snan || b_snan) sf_raise(SF_FLAG_INVALID);
    a = F::quiet(a);
    b = F::quiet(b);
    if (!a_nan) return b;
    if (a_snan) return b_nan ? b : a;
    return a;
}

// Sum (subtract false) or difference of magnitudes when the operand with the
// larger exponent, or both, are infinite or NaNs; ed: exponent of a less b's.
template <class F>
typename F::value mags_inf_nan(typename F::value a, typename F::value b, bool sign, int ed, bool subtract) {
    if (ed > 0) return F::frac_nonzero(a) ? propagate_nan<F>(a, b) : a;
    if (ed < 0) return F::frac_nonzero(b) ? propagate_nan<F>(a, b) : F::inf(sign != subtract);
    if (F::frac_nonzero(a) || F::frac_nonzero(b)) return propagate_nan<F>(a, b);
    return subtract ? invalid_nan<F>() : a;
}

// A NaN converted to another format; invalid for a signaling source.
template <class From, class To>
typename To::value convert_nan(typename From::value a) {
    if (From::is_snan(a)) sf_raise(SF_FLAG_INVALID);
    return To::from_nan_bits(From::nan_bits(a));
}

// Subnormal normalisation: the significand gets its leading one in the
// hidden-bit position and *exp the matching exponent.
template <class F>
void normalize_subnormal(typename F::uint frac, int* exp, typename F::uint* sig) {
    int shift = clz(frac) - (F::bits - 1 - F::frac_bits);
    *sig = frac << shift;
    *exp = 1 - shift;
}

// Square root of a 128-bit radicand av to 128 bits: returns the high word and
// puts the low one in *low, its bit 0 set for a nonzero remainder.  head: the
// radicand's top 32 bits for the first estimate (exp: the operand's exponent,
// for its parity); check_mask: the low bits of the estimate that, when near
// zero, call for the exact correction.
uint64_t sqrt_words(int16_t exp, uint32_t head, u128 av, uint64_t check_mask, uint64_t* low);

// ---- rounding and packing of the one-word formats
// sig: integer bit at (bits - 2) or below, round_bits below the last kept bit;
// exp: the biased exponent less one (the integer bit adds the one).
template <class F>
typename F::uint round_pack(bool sign, int16_t exp16, typename F::uint sig) {
    using U = typename F::uint;
    constexpr U round_mask = ((U)1 << F::round_bits) - 1;
    constexpr U half = (U)1 << (F::round_bits - 1);
    int exp = exp16;
    bool nearest = sf_rounding_mode == SF_ROUND_NEAREST_EVEN;
    U inc = nearest ? half : (rounds_away(sign) ? round_mask : 0);
    U round_bits = sig & round_mask;
    if ((uint16_t)exp >= F::exp_max - 2) {
        bool carries_out = (U)(sig + inc) >> (F::bits - 1);
        if (exp > F::exp_max - 2 || (exp == F::exp_max - 2 && carries_out)) {
            sf_raise(SF_FLAG_OVERFLOW | SF_FLAG_INEXACT);
            return F::pack(sign, F::exp_max, 0) - (inc ? 0 : 1);
        }
        if (exp < 0) {
            bool tiny = sf_tininess_mode == 1 || exp < -1 || !carries_out;
            sig = shift_right_sticky(sig, -exp);
            exp = 0;
            round_bits = sig & round_mask;
            if (tiny && round_bits) sf_raise(SF_FLAG_UNDERFLOW);
        }
    }
    if (round_bits) sf_raise(SF_FLAG_INEXACT);
    sig = (sig + inc) >> F::round_bits;
    if (nearest && round_bits == half) sig &= ~(U)1;
    if (sig == 0) exp = 0;
    return F::pack(sign, (U)exp, sig);
}

template <class F>
typename F::uint normalize_round_pack(bool sign, int16_t exp, typename F::uint sig) {
    int shift = clz(sig) - 1;
    return round_pack<F>(sign, (int16_t)(exp - shift), sig << shift);
}

// A float32 or float64 widened exactly into a format with more fraction bits.
template <class From, class To>
typename To::value widen(typename From::uint a) {
    int exp = From::exp(a);
    typename From::uint frac = From::frac(a);
    bool sign = From::sign(a);
    if (exp == From::exp_max) {
        if (frac) return convert_nan<From, To>(a);
        return To::inf(sign);
    }
    if (exp == 0) {
        if (frac == 0) return To::zero(sign);
        normalize_subnormal<From>(frac, &exp, &frac);
    }
    return To::from_normal(sign, exp + To::bias - From::bias, frac | From::int_bit, From::frac_bits);
}

// ---- multiplication
// The special operands are handled alike in every format; mul_sig, written
// per width, gets two finite nonzero operands with subnormals normalised.
template <class F>
typename F::value mul_sig(bool sign, int ea, int eb, typename F::uint fa, typename F::uint fb);

template <class F>
typename F::value mul(typename F::value a, typename F::value b) {
    int ea = F::exp(a), eb = F::exp(b);
    typename F::uint fa = F::frac(a), fb = F::frac(b);
    bool sign = F::sign(a) != F::sign(b);
    if (ea == F::exp_max) {
        if (F::frac_nonzero(a) || (eb == F::exp_max && F::frac_nonzero(b))) return propagate_nan<F>(a, b);
        if (eb == 0 && fb == 0) return invalid_nan<F>();
        return F::inf(sign);
    }
    if (eb == F::exp_max) {
        if (F::frac_nonzero(b)) return propagate_nan<F>(a, b);
        if (ea == 0 && fa == 0) return invalid_nan<F>();
        return F::inf(sign);
    }
    if (ea == 0) {
        if (fa == 0) return F::zero(sign);
        normalize_subnormal<F>(fa, &ea, &fa);
    }
    if (eb == 0) {
        if (fb == 0) return F::zero(sign);
        normalize_subnormal<F>(fb, &eb, &fb);
    }
    return mul_sig<F>(sign, ea, eb, fa, fb);
}

// ---- comparisons
// signaling: any NaN raises invalid; quiet: only a signaling NaN does
template <class F>
bool unordered(typename F::value a, typename F::value b, bool signaling) {
    if (!F::is_nan(a) && !F::is_nan(b)) return false;
    if (signaling || F::is_snan(a) || F::is_snan(b)) sf_raise(SF_FLAG_INVALID);
    return true;
}
template <class F>
bool cmp_le(typename F::value a, typename F::value b) {
    bool sa = F::sign(a), sb = F::sign(b);
    if (sa != sb) return sa || F::both_zero(a, b);
    bool same = !F::lt_bits(a, b) && !F::lt_bits(b, a);
    return same || (sa ? F::lt_bits(b, a) : F::lt_bits(a, b));
}
template <class F>
bool cmp_lt(typename F::value a, typename F::value b) {
    bool sa = F::sign(a), sb = F::sign(b);
    if (sa != sb) return sa && !F::both_zero(a, b);
    return sa ? F::lt_bits(b, a) : F::lt_bits(a, b);
}

// The six public comparisons of a format; W converts an operand to F::value.
#define SF_COMPARISONS(P, T, F, W)                                                                       \
    bool sf_##P##_eq(T a, T b) { return !unordered<F>(W(a), W(b), false) && F::eq(W(a), W(b)); }          \
    bool sf_##P##_eq_signaling(T a, T b) { return !unordered<F>(W(a), W(b), true) && F::eq(W(a), W(b)); }  \
    bool sf_##P##_le(T a, T b) { return !unordered<F>(W(a), W(b), true) && cmp_le<F>(W(a), W(b)); }       \
    bool sf_##P##_lt(T a, T b) { return !unordered<F>(W(a), W(b), true) && cmp_lt<F>(W(a), W(b)); }       \
    bool sf_##P##_le_quiet(T a, T b) { return !unordered<F>(W(a), W(b), false) && cmp_le<F>(W(a), W(b)); } \
    bool sf_##P##_lt_quiet(T a, T b) { return !unordered<F>(W(a), W(b), false) && cmp_lt<F>(W(a), W(b)); }

// ---- float to integer
// Invalid conversion: the largest integer of the sign, positive for a NaN.
template <typename I>
I invalid_int(bool sign, bool nan) {
    sf_raise(SF_FLAG_INVALID);
    return (!sign || nan) ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
}
// Truncation of sig >> shift (1..63) to a signed 32-bit result.
inline int32_t trunc_pack_i32(bool sign, uint64_t sig, int shift) {
    uint64_t abs = sig >> shift;
    uint32_t z = (uint32_t)abs;
    if (sign) z = 0u - z;
    if ((bool)(z >> 31) != sign) {
        sf_raise(SF_FLAG_INVALID);
        return sign ? INT32_MIN : INT32_MAX;
    }
    if ((abs << shift) != sig) sf_raise(SF_FLAG_INEXACT);
    return (int32_t)z;
}
// Truncation of sig >> shift (1..63) to a signed 64-bit result that fits.
inline int64_t trunc_pack_i64(bool sign, uint64_t sig, int shift) {
    uint64_t z = sig >> shift;
    if ((z << shift) != sig) sf_raise(SF_FLAG_INEXACT);
    return (int64_t)(sign ? 0 - z : z);
}
// Sign and magnitude of an integer, the magnitude widened to 64 bits.
template <typename I>
uint64_t int_magnitude(I a, bool* sign) {
    using UI = std::make_unsigned_t<I>;
    *sign = a < 0;
    return (uint64_t)(*sign ? (UI)(0 - (UI)a) : (UI)a);
}

}  // namespace sf

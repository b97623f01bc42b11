// Software floating point: float32, float64 and 128-bit quadruple operations.
#include "softfloat_internal.h"

using namespace sf;

namespace {

// ---- float32 fields
inline int e32(sf_f32 a) { return (a >> 23) & 0xFF; }
inline uint32_t f32frac(sf_f32 a) { return a & 0x007FFFFF; }
inline bool s32(sf_f32 a) { return a >> 31; }
inline sf_f32 pack32(bool s, uint32_t e, uint32_t f) { return ((uint32_t)s << 31) + (e << 23) + f; }

// ---- float64 fields
inline int e64(sf_f64 a) { return (a >> 52) & 0x7FF; }
inline uint64_t f64frac(sf_f64 a) { return a & 0x000FFFFFFFFFFFFFull; }
inline bool s64(sf_f64 a) { return a >> 63; }
inline sf_f64 pack64(bool s, uint64_t e, uint64_t f) { return ((uint64_t)s << 63) + (e << 52) + f; }

// ---- quadruple fields
inline int e128(sf_f128 a) { return (a.high >> 48) & 0x7FFF; }
inline uint64_t frac0(sf_f128 a) { return a.high & 0x0000FFFFFFFFFFFFull; }
inline bool s128(sf_f128 a) { return a.high >> 63; }
inline bool frac128_nonzero(sf_f128 a) { return (frac0(a) | a.low) != 0; }
inline sf_f128 pack128(bool s, uint64_t e, uint64_t f0, uint64_t f1) {
    return f128(((uint64_t)s << 63) + (e << 48) + f0, f1);
}
constexpr uint64_t F128_INT_BIT = 0x0001000000000000ull;

inline sf_f32 invalid32() {
    sf_raise(SF_FLAG_INVALID);
    return F32_DEFAULT_NAN;
}
inline sf_f64 invalid64() {
    sf_raise(SF_FLAG_INVALID);
    return F64_DEFAULT_NAN;
}
inline sf_f128 invalid128() {
    sf_raise(SF_FLAG_INVALID);
    return f128_default_nan();
}

}  // namespace

// ================================================== integers to floats

sf_f32 sf_i32_to_f32(int32_t a) {
    if (a == 0) return 0;
    if (a == INT32_MIN) return 0xCF000000u;
    bool sign = a < 0;
    uint32_t abs = sign ? 0u - (uint32_t)a : (uint32_t)a;
    return sf_f32_normalize_round_pack(sign, 0x9C, abs);
}

sf_f64 sf_i32_to_f64(int32_t a) {
    if (a == 0) return 0;
    bool sign = a < 0;
    uint32_t abs = sign ? 0u - (uint32_t)a : (uint32_t)a;
    int shift = sf_clz32(abs) + 21;
    return pack64(sign, (uint64_t)(0x432 - shift), (uint64_t)abs << shift);
}

sf_f128 sf_i32_to_f128(int32_t a) {
    if (a == 0) return f128(0, 0);
    bool sign = a < 0;
    uint32_t abs = sign ? 0u - (uint32_t)a : (uint32_t)a;
    int shift = sf_clz32(abs) + 17;
    return pack128(sign, (uint64_t)(0x402E - shift), (uint64_t)abs << shift, 0);
}

sf_f32 sf_i64_to_f32(int64_t a) {
    if (a == 0) return 0;
    bool sign = a < 0;
    uint64_t abs = sign ? 0 - (uint64_t)a : (uint64_t)a;
    int shift = sf_clz64(abs) - 40;
    if (shift >= 0) return pack32(sign, (uint32_t)(0x95 - shift), (uint32_t)(abs << shift));
    shift += 7;
    uint64_t sig = shift >= 0 ? abs << shift : sf_shift64_right_sticky(abs, -shift);
    return sf_f32_round_pack(sign, (int16_t)(0x9C - shift), (uint32_t)sig);
}

sf_f64 sf_i64_to_f64(int64_t a) {
    if (a == 0) return 0;
    if (a == INT64_MIN) return 0xC3E0000000000000ull;
    bool sign = a < 0;
    uint64_t abs = sign ? 0 - (uint64_t)a : (uint64_t)a;
    return sf_f64_normalize_round_pack(sign, 0x43C, abs);
}

sf_f128 sf_i64_to_f128(int64_t a) {
    if (a == 0) return f128(0, 0);
    bool sign = a < 0;
    uint64_t abs = sign ? 0 - (uint64_t)a : (uint64_t)a;
    int shift = sf_clz64(abs) + 49;
    int exp = 0x406E - shift;
    u128 sig = shift >= 64 ? w128(abs << (shift - 64), 0) : (u128)abs << shift;
    return pack128(sign, (uint64_t)exp, hi64(sig), lo64(sig));
}

// ================================================ floats to integers

int32_t sf_f32_to_i32(sf_f32 a) {
    int exp = e32(a);
    uint32_t frac = f32frac(a);
    bool sign = s32(a);
    if (exp == 0xFF && frac) sign = false;
    if (exp) frac |= 0x00800000;
    uint64_t abs = (uint64_t)frac << 32;
    int shift = 0xAF - exp;
    if (shift > 0) abs = sf_shift64_right_sticky(abs, shift);
    return sf_round_pack_i32(sign, abs);
}

int32_t sf_f64_to_i32(sf_f64 a) {
    int exp = e64(a);
    uint64_t abs = f64frac(a);
    bool sign = s64(a);
    if (exp == 0x7FF && abs) sign = false;
    if (exp) abs |= 0x0010000000000000ull;
    int shift = 0x42C - exp;
    if (shift > 0) abs = sf_shift64_right_sticky(abs, shift);
    return sf_round_pack_i32(sign, abs);
}

int32_t sf_f128_to_i32(sf_f128 a) {
    int exp = e128(a);
    uint64_t abs = frac0(a);
    bool sign = s128(a);
    if (exp == 0x7FFF && frac128_nonzero(a)) sign = false;
    if (exp) abs |= F128_INT_BIT;
    abs |= (uint64_t)(a.low != 0);
    int shift = 0x4028 - exp;
    if (shift > 0) abs = sf_shift64_right_sticky(abs, shift);
    return sf_round_pack_i32(sign, abs);
}

int64_t sf_f32_to_i64(sf_f32 a) {
    int exp = e32(a);
    uint32_t frac = f32frac(a);
    bool sign = s32(a);
    int shift = 0xBE - exp;
    if (shift < 0) {
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0xFF && frac)) return INT64_MAX;
        return INT64_MIN;
    }
    if (exp) frac |= 0x00800000;
    uint64_t whole, extra;
    sf_shift64_extra_right_sticky((uint64_t)frac << 40, 0, (int16_t)shift, &whole, &extra);
    return sf_round_pack_i64(sign, whole, extra);
}

int64_t sf_f64_to_i64(sf_f64 a) {
    int exp = e64(a);
    uint64_t frac = f64frac(a);
    bool sign = s64(a);
    if (exp > 0x43E) {
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0x7FF && frac)) return INT64_MAX;
        return INT64_MIN;
    }
    if (exp) frac |= 0x0010000000000000ull;
    int shift = 0x433 - exp;
    uint64_t whole, extra;
    if (shift <= 0) {
        whole = frac << -shift;
        extra = 0;
    } else {
        sf_shift64_extra_right_sticky(frac, 0, (int16_t)shift, &whole, &extra);
    }
    return sf_round_pack_i64(sign, whole, extra);
}

int64_t sf_f128_to_i64(sf_f128 a) {
    int exp = e128(a);
    uint64_t f0 = frac0(a), f1 = a.low;
    bool sign = s128(a);
    if (exp > 0x403E) {
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0x7FFF && (f0 | f1))) return INT64_MAX;
        return INT64_MIN;
    }
    if (exp) f0 |= F128_INT_BIT;
    int shift = 0x402F - exp;
    uint64_t whole, extra;
    if (shift <= 0) {
        u128 v = w128(f0, f1) << -shift;  // at most 15
        whole = hi64(v);
        extra = lo64(v);
    } else {
        sf_shift64_extra_right_sticky(f0, f1, (int16_t)shift, &whole, &extra);
    }
    return sf_round_pack_i64(sign, whole, extra);
}

// ---- toward zero

int32_t sf_f32_to_i32_trunc(sf_f32 a) {
    int exp = e32(a);
    uint32_t frac = f32frac(a);
    bool sign = s32(a);
    if (exp >= 0x9E) {
        if (a != 0xCF000000u) {
            sf_raise(SF_FLAG_INVALID);
            if (!sign || (exp == 0xFF && frac)) return INT32_MAX;
        }
        return INT32_MIN;
    }
    if (exp <= 0x7E) {
        if (exp | frac) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    uint32_t sig = (frac | 0x00800000) << 8;
    int shift = 0x9E - exp;  // 1..31
    uint32_t z = sig >> shift;
    if ((uint32_t)(sig << (32 - shift)) != 0) sf_raise(SF_FLAG_INEXACT);
    return (int32_t)(sign ? 0u - z : z);
}

int64_t sf_f32_to_i64_trunc(sf_f32 a) {
    int exp = e32(a);
    uint32_t frac = f32frac(a);
    bool sign = s32(a);
    if (exp >= 0xBE) {
        if (a != 0xDF000000u) {
            sf_raise(SF_FLAG_INVALID);
            if (!sign || (exp == 0xFF && frac)) return INT64_MAX;
        }
        return INT64_MIN;
    }
    if (exp <= 0x7E) {
        if (exp | frac) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    uint64_t sig = (uint64_t)(frac | 0x00800000) << 40;
    int shift = 0xBE - exp;  // 1..63
    uint64_t z = sig >> shift;
    if ((uint64_t)(sig << (64 - shift)) != 0) sf_raise(SF_FLAG_INEXACT);
    return (int64_t)(sign ? 0 - z : z);
}

int32_t sf_f64_to_i32_trunc(sf_f64 a) {
    int exp = e64(a);
    uint64_t frac = f64frac(a);
    bool sign = s64(a);
    if (exp > 0x41E) {
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0x7FF && frac)) return INT32_MAX;
        return INT32_MIN;
    }
    if (exp < 0x3FF) {
        if (exp || frac) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    uint64_t sig = frac | 0x0010000000000000ull;
    int shift = 0x433 - exp;  // 21..52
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

int64_t sf_f64_to_i64_trunc(sf_f64 a) {
    int exp = e64(a);
    uint64_t frac = f64frac(a);
    bool sign = s64(a);
    if (exp >= 0x43E) {
        if (a != 0xC3E0000000000000ull) {
            sf_raise(SF_FLAG_INVALID);
            if (!sign || (exp == 0x7FF && frac)) return INT64_MAX;
        }
        return INT64_MIN;
    }
    if (exp < 0x3FE) {
        if (exp || frac) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    uint64_t sig = frac | 0x0010000000000000ull;
    uint64_t z;
    if (exp >= 0x433) {
        z = sig << (exp - 0x433);  // at most 10
    } else {
        int shift = 0x433 - exp;  // 1..53
        z = sig >> shift;
        if ((z << shift) != sig) sf_raise(SF_FLAG_INEXACT);
    }
    return (int64_t)(sign ? 0 - z : z);
}

int32_t sf_f128_to_i32_trunc(sf_f128 a) {
    int exp = e128(a);
    uint64_t f0 = frac0(a);
    bool sign = s128(a);
    if (exp > 0x401E) {
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0x7FFF && frac128_nonzero(a))) return INT32_MAX;
        return INT32_MIN;
    }
    if (exp < 0x3FFF) {
        if (exp || f0 || a.low) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    uint64_t sig = f0 | F128_INT_BIT | (uint64_t)(a.low != 0);
    int shift = 0x402F - exp;  // 17..48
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

int64_t sf_f128_to_i64_trunc(sf_f128 a) {
    int exp = e128(a);
    uint64_t f0 = frac0(a), f1 = a.low;
    bool sign = s128(a);
    if (exp >= 0x403E) {
        if (a.high == 0xC03E000000000000ull && f1 < 0x0002000000000000ull) {
            if (f1) sf_raise(SF_FLAG_INEXACT);
            return INT64_MIN;
        }
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0x7FFF && (f0 | f1))) return INT64_MAX;
        return INT64_MIN;
    }
    if (exp < 0x3FFF) {
        if (exp || f0 || f1) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    uint64_t sig = f0 | F128_INT_BIT;
    uint64_t z;
    if (exp > 0x402F) {
        // the units bit lies in the low word: the low word's top bits join
        // the integer, shifted right by 64 minus the left shift
        int left = exp - 0x402F;  // 1..14
        z = (sig << left) | (f1 >> (0x406F - exp));
        if ((uint64_t)(f1 << left) != 0) sf_raise(SF_FLAG_INEXACT);
    } else {
        int shift = 0x402F - exp;  // 0..48
        z = sig >> shift;
        if (f1 != 0 || (z << shift) != sig) sf_raise(SF_FLAG_INEXACT);
    }
    return (int64_t)(sign ? 0 - z : z);
}

// ================================================ between the formats

sf_f64 sf_f32_to_f64(sf_f32 a) {
    int exp = e32(a);
    uint32_t frac = f32frac(a);
    bool sign = s32(a);
    if (exp == 0xFF) {
        if (frac) return nan_f32_to_f64(a);
        return pack64(sign, 0x7FF, 0);
    }
    if (exp == 0) {
        if (frac == 0) return pack64(sign, 0, 0);
        normalize_f32_subnormal(frac, &exp, &frac);
        frac &= 0x007FFFFF;
    }
    return pack64(sign, (uint64_t)(exp + 0x380), (uint64_t)frac << 29);
}

sf_f128 sf_f32_to_f128(sf_f32 a) {
    int exp = e32(a);
    uint32_t frac = f32frac(a);
    bool sign = s32(a);
    if (exp == 0xFF) {
        if (frac) return nan_f32_to_f128(a);
        return pack128(sign, 0x7FFF, 0, 0);
    }
    if (exp == 0) {
        if (frac == 0) return pack128(sign, 0, 0, 0);
        normalize_f32_subnormal(frac, &exp, &frac);
        frac &= 0x007FFFFF;
    }
    return pack128(sign, (uint64_t)(exp + 0x3F80), (uint64_t)frac << 25, 0);
}

sf_f128 sf_f64_to_f128(sf_f64 a) {
    int exp = e64(a);
    uint64_t frac = f64frac(a);
    bool sign = s64(a);
    if (exp == 0x7FF) {
        if (frac) return nan_f64_to_f128(a);
        return pack128(sign, 0x7FFF, 0, 0);
    }
    if (exp == 0) {
        if (frac == 0) return pack128(sign, 0, 0, 0);
        normalize_f64_subnormal(frac, &exp, &frac);
        frac &= 0x000FFFFFFFFFFFFFull;
    }
    return pack128(sign, (uint64_t)(exp + 0x3C00), frac >> 4, frac << 60);
}

sf_f32 sf_f64_to_f32(sf_f64 a) {
    int exp = e64(a);
    uint64_t frac = f64frac(a);
    bool sign = s64(a);
    if (exp == 0x7FF) {
        if (frac) return nan_f64_to_f32(a);
        return pack32(sign, 0xFF, 0);
    }
    uint32_t sig = (uint32_t)sf_shift64_right_sticky(frac, 22);
    if (exp || sig) {
        sig |= 0x40000000;
        exp -= 0x381;
    }
    return sf_f32_round_pack(sign, (int16_t)exp, sig);
}

sf_f32 sf_f128_to_f32(sf_f128 a) {
    int exp = e128(a);
    bool sign = s128(a);
    if (exp == 0x7FFF) {
        if (frac128_nonzero(a)) return nan_f128_to_f32(a);
        return pack32(sign, 0xFF, 0);
    }
    uint32_t sig = (uint32_t)sf_shift64_right_sticky(frac0(a) | (uint64_t)(a.low != 0), 18);
    if (exp || sig) {
        sig |= 0x40000000;
        exp -= 0x3F81;
    }
    return sf_f32_round_pack(sign, (int16_t)exp, sig);
}

sf_f64 sf_f128_to_f64(sf_f128 a) {
    int exp = e128(a);
    bool sign = s128(a);
    if (exp == 0x7FFF) {
        if (frac128_nonzero(a)) return nan_f128_to_f64(a);
        return pack64(sign, 0x7FF, 0);
    }
    u128 v = w128(frac0(a), a.low) << 14;
    uint64_t sig = hi64(v) | (uint64_t)(lo64(v) != 0);
    if (exp || sig) {
        sig |= 0x4000000000000000ull;
        exp -= 0x3C01;
    }
    return sf_f64_round_pack(sign, (int16_t)exp, sig);
}

// ================================================ round to integral

sf_f32 sf_f32_round_to_int(sf_f32 a) {
    int exp = e32(a);
    bool sign = s32(a);
    if (exp >= 0x96) {
        if (exp == 0xFF && f32frac(a)) {
            if (sf_f32_is_snan(a)) sf_raise(SF_FLAG_INVALID);
            return a | 0x00400000u;
        }
        return a;
    }
    if (exp <= 0x7E) {
        if ((uint32_t)(a << 1) == 0) return a;
        sf_raise(SF_FLAG_INEXACT);
        switch (sf_rounding_mode) {
        case SF_ROUND_NEAREST_EVEN:
            if (exp == 0x7E && f32frac(a)) return pack32(sign, 0x7F, 0);
            return pack32(sign, 0, 0);
        case SF_ROUND_DOWN: return sign ? 0xBF800000u : 0;
        case SF_ROUND_UP: return sign ? 0x80000000u : 0x3F800000u;
        default: return pack32(sign, 0, 0);
        }
    }
    uint32_t last = 1u << (0x96 - exp);
    uint32_t mask = last - 1;
    uint32_t z = a;
    if (sf_rounding_mode == SF_ROUND_NEAREST_EVEN) {
        z += last >> 1;
        if ((z & mask) == 0) z &= ~last;
    } else if (rounds_away(sign)) {
        z += mask;
    }
    z &= ~mask;
    if (z != a) sf_raise(SF_FLAG_INEXACT);
    return z;
}

sf_f64 sf_f64_round_to_int(sf_f64 a) {
    int exp = e64(a);
    bool sign = s64(a);
    if (exp >= 0x433) {
        if (exp == 0x7FF && f64frac(a)) {
            if (sf_f64_is_snan(a)) sf_raise(SF_FLAG_INVALID);
            return a | 0x0008000000000000ull;
        }
        return a;
    }
    if (exp <= 0x3FE) {
        if ((uint64_t)(a << 1) == 0) return a;
        sf_raise(SF_FLAG_INEXACT);
        switch (sf_rounding_mode) {
        case SF_ROUND_NEAREST_EVEN:
            if (exp == 0x3FE && f64frac(a)) return pack64(sign, 0x3FF, 0);
            return pack64(sign, 0, 0);
        case SF_ROUND_DOWN: return sign ? 0xBFF0000000000000ull : 0;
        case SF_ROUND_UP: return sign ? 0x8000000000000000ull : 0x3FF0000000000000ull;
        default: return pack64(sign, 0, 0);
        }
    }
    uint64_t last = 1ull << (0x433 - exp);
    uint64_t mask = last - 1;
    uint64_t z = a;
    if (sf_rounding_mode == SF_ROUND_NEAREST_EVEN) {
        z += last >> 1;
        if ((z & mask) == 0) z &= ~last;
    } else if (rounds_away(sign)) {
        z += mask;
    }
    z &= ~mask;
    if (z != a) sf_raise(SF_FLAG_INEXACT);
    return z;
}

sf_f128 sf_f128_round_to_int(sf_f128 a) {
    int exp = e128(a);
    bool sign = s128(a);
    if (exp >= 0x406F) {
        if (exp == 0x7FFF && frac128_nonzero(a)) {
            if (sf_f128_is_snan(a)) sf_raise(SF_FLAG_INVALID);
            return f128(a.high | 0x0000800000000000ull, a.low);
        }
        return a;
    }
    if (exp < 0x3FFF) {
        if (((a.high << 1) | a.low) == 0) return a;
        sf_raise(SF_FLAG_INEXACT);
        switch (sf_rounding_mode) {
        case SF_ROUND_NEAREST_EVEN:
            if (exp == 0x3FFE && frac128_nonzero(a)) return pack128(sign, 0x3FFF, 0, 0);
            return pack128(sign, 0, 0, 0);
        case SF_ROUND_DOWN: return sign ? f128(0xBFFF000000000000ull, 0) : f128(0, 0);
        case SF_ROUND_UP: return sign ? f128(0x8000000000000000ull, 0) : f128(0x3FFF000000000000ull, 0);
        default: return pack128(sign, 0, 0, 0);
        }
    }
    // The whole pattern as one 128-bit number; the last kept bit lies in the
    // low word for exponents from 0x4030 up, at bit 0 of the high word for
    // 0x402F, and in the high word below that.
    u128 v = w128(a.high, a.low);
    u128 last = (u128)1 << (0x406F - exp);  // 1..112
    u128 mask = last - 1;
    u128 z = v;
    if (sf_rounding_mode == SF_ROUND_NEAREST_EVEN) {
        z += last >> 1;
        if ((z & mask) == 0) z &= ~last;
    } else if (rounds_away(sign)) {
        z += mask;
    }
    z &= ~mask;
    if (z != v) sf_raise(SF_FLAG_INEXACT);
    return f128(hi64(z), lo64(z));
}

// ========================================== addition and subtraction

sf_f32 sf_f32_add_mags(sf_f32 a, sf_f32 b, bool sign) {
    int ea = e32(a), eb = e32(b);
    uint32_t fa = f32frac(a) << 6, fb = f32frac(b) << 6;
    int ed = ea - eb;
    int exp;
    uint32_t sig;
    if (ed > 0) {
        if (ea == 0xFF) {
            if (fa) return sf_f32_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        else fb |= 0x20000000;
        fb = sf_shift32_right_sticky(fb, ed);
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0xFF) {
            if (fb) return sf_f32_propagate_nan(a, b);
            return pack32(sign, 0xFF, 0);
        }
        if (ea == 0) ++ed;
        else fa |= 0x20000000;
        fa = sf_shift32_right_sticky(fa, -ed);
        exp = eb;
    } else {
        if (ea == 0xFF) {
            if (fa | fb) return sf_f32_propagate_nan(a, b);
            return a;
        }
        if (ea == 0) return pack32(sign, 0, 0) + ((fa + fb) >> 6);
        sig = 0x40000000 + fa + fb;
        return sf_f32_round_pack(sign, (int16_t)ea, sig);
    }
    // the larger operand's integer bit, then the sum doubled to put it at bit 30
    uint32_t sum = 0x20000000 + fa + fb;
    sig = sum << 1;
    --exp;
    if ((int32_t)sig < 0) {
        sig = sum;
        ++exp;
    }
    return sf_f32_round_pack(sign, (int16_t)exp, sig);
}

sf_f32 sf_f32_sub_mags(sf_f32 a, sf_f32 b, bool sign) {
    int ea = e32(a), eb = e32(b);
    uint32_t fa = f32frac(a) << 7, fb = f32frac(b) << 7;
    int ed = ea - eb;
    int exp;
    uint32_t sig;
    if (ed > 0) {
        if (ea == 0xFF) {
            if (fa) return sf_f32_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        else fb |= 0x40000000;
        fb = sf_shift32_right_sticky(fb, ed);
        fa |= 0x40000000;
        sig = fa - fb;
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0xFF) {
            if (fb) return sf_f32_propagate_nan(a, b);
            return pack32(!sign, 0xFF, 0);
        }
        if (ea == 0) ++ed;
        else fa |= 0x40000000;
        fa = sf_shift32_right_sticky(fa, -ed);
        fb |= 0x40000000;
        sig = fb - fa;
        exp = eb;
        sign = !sign;
    } else {
        if (ea == 0xFF) {
            if (fa | fb) return sf_f32_propagate_nan(a, b);
            return invalid32();
        }
        if (ea == 0) ea = eb = 1;
        if (fb < fa) {
            sig = fa - fb;
            exp = ea;
        } else if (fa < fb) {
            sig = fb - fa;
            exp = eb;
            sign = !sign;
        } else {
            return pack32(sf_rounding_mode == SF_ROUND_DOWN, 0, 0);
        }
    }
    return sf_f32_normalize_round_pack(sign, (int16_t)(exp - 1), sig);
}

sf_f32 sf_f32_add(sf_f32 a, sf_f32 b) {
    return s32(a) == s32(b) ? sf_f32_add_mags(a, b, s32(a)) : sf_f32_sub_mags(a, b, s32(a));
}
sf_f32 sf_f32_sub(sf_f32 a, sf_f32 b) {
    return s32(a) == s32(b) ? sf_f32_sub_mags(a, b, s32(a)) : sf_f32_add_mags(a, b, s32(a));
}

sf_f64 sf_f64_add_mags(sf_f64 a, sf_f64 b, bool sign) {
    int ea = e64(a), eb = e64(b);
    uint64_t fa = f64frac(a) << 9, fb = f64frac(b) << 9;
    int ed = ea - eb;
    int exp;
    uint64_t sig;
    if (ed > 0) {
        if (ea == 0x7FF) {
            if (fa) return sf_f64_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        else fb |= 0x2000000000000000ull;
        fb = sf_shift64_right_sticky(fb, ed);
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0x7FF) {
            if (fb) return sf_f64_propagate_nan(a, b);
            return pack64(sign, 0x7FF, 0);
        }
        if (ea == 0) ++ed;
        else fa |= 0x2000000000000000ull;
        fa = sf_shift64_right_sticky(fa, -ed);
        exp = eb;
    } else {
        if (ea == 0x7FF) {
            if (fa | fb) return sf_f64_propagate_nan(a, b);
            return a;
        }
        if (ea == 0) return pack64(sign, 0, 0) + ((fa + fb) >> 9);
        sig = 0x4000000000000000ull + fa + fb;
        return sf_f64_round_pack(sign, (int16_t)ea, sig);
    }
    uint64_t sum = 0x2000000000000000ull + fa + fb;
    sig = sum << 1;
    --exp;
    if ((int64_t)sig < 0) {
        sig = sum;
        ++exp;
    }
    return sf_f64_round_pack(sign, (int16_t)exp, sig);
}

sf_f64 sf_f64_sub_mags(sf_f64 a, sf_f64 b, bool sign) {
    int ea = e64(a), eb = e64(b);
    uint64_t fa = f64frac(a) << 10, fb = f64frac(b) << 10;
    int ed = ea - eb;
    int exp;
    uint64_t sig;
    if (ed > 0) {
        if (ea == 0x7FF) {
            if (fa) return sf_f64_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        else fb |= 0x4000000000000000ull;
        fb = sf_shift64_right_sticky(fb, ed);
        fa |= 0x4000000000000000ull;
        sig = fa - fb;
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0x7FF) {
            if (fb) return sf_f64_propagate_nan(a, b);
            return pack64(!sign, 0x7FF, 0);
        }
        if (ea == 0) ++ed;
        else fa |= 0x4000000000000000ull;
        fa = sf_shift64_right_sticky(fa, -ed);
        fb |= 0x4000000000000000ull;
        sig = fb - fa;
        exp = eb;
        sign = !sign;
    } else {
        if (ea == 0x7FF) {
            if (fa | fb) return sf_f64_propagate_nan(a, b);
            return invalid64();
        }
        if (ea == 0) ea = eb = 1;
        if (fb < fa) {
            sig = fa - fb;
            exp = ea;
        } else if (fa < fb) {
            sig = fb - fa;
            exp = eb;
            sign = !sign;
        } else {
            return pack64(sf_rounding_mode == SF_ROUND_DOWN, 0, 0);
        }
    }
    return sf_f64_normalize_round_pack(sign, (int16_t)(exp - 1), sig);
}

sf_f64 sf_f64_add(sf_f64 a, sf_f64 b) {
    return s64(a) == s64(b) ? sf_f64_add_mags(a, b, s64(a)) : sf_f64_sub_mags(a, b, s64(a));
}
sf_f64 sf_f64_sub(sf_f64 a, sf_f64 b) {
    return s64(a) == s64(b) ? sf_f64_sub_mags(a, b, s64(a)) : sf_f64_add_mags(a, b, s64(a));
}

sf_f128 sf_f128_add_mags(sf_f128 a, sf_f128 b, bool sign) {
    int ea = e128(a), eb = e128(b);
    uint64_t a0 = frac0(a), a1 = a.low, b0 = frac0(b), b1 = b.low, sig2 = 0;
    int ed = ea - eb;
    int exp;
    u128 sum;
    if (ed > 0) {
        if (ea == 0x7FFF) {
            if (frac128_nonzero(a)) return sf_f128_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        else b0 |= F128_INT_BIT;
        sf_shift128_extra_right_sticky(b0, b1, 0, ed, &b0, &b1, &sig2);
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0x7FFF) {
            if (frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
            return pack128(sign, 0x7FFF, 0, 0);
        }
        if (ea == 0) ++ed;
        else a0 |= F128_INT_BIT;
        sf_shift128_extra_right_sticky(a0, a1, 0, -ed, &a0, &a1, &sig2);
        exp = eb;
    } else {
        if (ea == 0x7FFF) {
            if (frac128_nonzero(a) || frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
            return a;
        }
        sum = w128(a0, a1) + w128(b0, b1);
        if (ea == 0) return pack128(sign, 0, hi64(sum), lo64(sum));
        sum += w128(2 * F128_INT_BIT, 0);
        exp = ea;
        goto shift_right1;
    }
    sum = w128(a0, a1) + w128(b0, b1) + w128(F128_INT_BIT, 0);
    --exp;
    if (hi64(sum) < 2 * F128_INT_BIT) return sf_f128_round_pack(sign, exp, hi64(sum), lo64(sum), sig2);
    ++exp;
shift_right1 : {
    uint64_t z0, z1, z2;
    sf_shift128_extra_right_sticky(hi64(sum), lo64(sum), sig2, 1, &z0, &z1, &z2);
    return sf_f128_round_pack(sign, exp, z0, z1, z2);
}
}

sf_f128 sf_f128_sub_mags(sf_f128 a, sf_f128 b, bool sign) {
    int ea = e128(a), eb = e128(b);
    u128 fa = w128(frac0(a), a.low) << 14, fb = w128(frac0(b), b.low) << 14;
    const u128 int_bit = w128(0x4000000000000000ull, 0);
    int ed = ea - eb;
    int exp;
    u128 sig;
    uint64_t z0, z1;
    if (ed > 0) {
        if (ea == 0x7FFF) {
            if (frac128_nonzero(a)) return sf_f128_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        else fb |= int_bit;
        sf_shift128_right_sticky(hi64(fb), lo64(fb), ed, &z0, &z1);
        fa |= int_bit;
        sig = fa - w128(z0, z1);
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0x7FFF) {
            if (frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
            return pack128(!sign, 0x7FFF, 0, 0);
        }
        if (ea == 0) ++ed;
        else fa |= int_bit;
        sf_shift128_right_sticky(hi64(fa), lo64(fa), -ed, &z0, &z1);
        fb |= int_bit;
        sig = fb - w128(z0, z1);
        exp = eb;
        sign = !sign;
    } else {
        if (ea == 0x7FFF) {
            if (frac128_nonzero(a) || frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
            return invalid128();
        }
        if (ea == 0) ea = eb = 1;
        if (fb < fa) {
            sig = fa - fb;
            exp = ea;
        } else if (fa < fb) {
            sig = fb - fa;
            exp = eb;
            sign = !sign;
        } else {
            return pack128(sf_rounding_mode == SF_ROUND_DOWN, 0, 0, 0);
        }
    }
    return sf_f128_normalize_round_pack(sign, exp - 15, hi64(sig), lo64(sig));
}

sf_f128 sf_f128_add(sf_f128 a, sf_f128 b) {
    return s128(a) == s128(b) ? sf_f128_add_mags(a, b, s128(a)) : sf_f128_sub_mags(a, b, s128(a));
}
sf_f128 sf_f128_sub(sf_f128 a, sf_f128 b) {
    return s128(a) == s128(b) ? sf_f128_sub_mags(a, b, s128(a)) : sf_f128_add_mags(a, b, s128(a));
}

// ====================================================== multiplication

sf_f32 sf_f32_mul(sf_f32 a, sf_f32 b) {
    int ea = e32(a), eb = e32(b);
    uint32_t fa = f32frac(a), fb = f32frac(b);
    bool sign = s32(a) != s32(b);
    if (ea == 0xFF) {
        if (fa || (eb == 0xFF && fb)) return sf_f32_propagate_nan(a, b);
        if ((eb | (int)fb) == 0) return invalid32();
        return pack32(sign, 0xFF, 0);
    }
    if (eb == 0xFF) {
        if (fb) return sf_f32_propagate_nan(a, b);
        if ((ea | (int)fa) == 0) return invalid32();
        return pack32(sign, 0xFF, 0);
    }
    if (ea == 0) {
        if (fa == 0) return pack32(sign, 0, 0);
        normalize_f32_subnormal(fa, &ea, &fa);
    }
    if (eb == 0) {
        if (fb == 0) return pack32(sign, 0, 0);
        normalize_f32_subnormal(fb, &eb, &fb);
    }
    int exp = ea + eb - 0x7F;
    uint64_t p = (uint64_t)((fa | 0x00800000) << 7) * ((fb | 0x00800000) << 8);
    uint32_t sig = (uint32_t)sf_shift64_right_sticky(p, 32);
    if (!(sig & 0x40000000)) {
        sig <<= 1;
        --exp;
    }
    return sf_f32_round_pack(sign, (int16_t)exp, sig);
}

sf_f64 sf_f64_mul(sf_f64 a, sf_f64 b) {
    int ea = e64(a), eb = e64(b);
    uint64_t fa = f64frac(a), fb = f64frac(b);
    bool sign = s64(a) != s64(b);
    if (ea == 0x7FF) {
        if (fa || (eb == 0x7FF && fb)) return sf_f64_propagate_nan(a, b);
        if ((eb | fb) == 0) return invalid64();
        return pack64(sign, 0x7FF, 0);
    }
    if (eb == 0x7FF) {
        if (fb) return sf_f64_propagate_nan(a, b);
        if ((ea | fa) == 0) return invalid64();
        return pack64(sign, 0x7FF, 0);
    }
    if (ea == 0) {
        if (fa == 0) return pack64(sign, 0, 0);
        normalize_f64_subnormal(fa, &ea, &fa);
    }
    if (eb == 0) {
        if (fb == 0) return pack64(sign, 0, 0);
        normalize_f64_subnormal(fb, &eb, &fb);
    }
    int exp = ea + eb - 0x3FF;
    u128 p = (u128)((fa | 0x0010000000000000ull) << 10) * ((fb | 0x0010000000000000ull) << 11);
    uint64_t sig = hi64(p) | (uint64_t)(lo64(p) != 0);
    if (!(sig & 0x4000000000000000ull)) {
        sig <<= 1;
        --exp;
    }
    return sf_f64_round_pack(sign, (int16_t)exp, sig);
}

sf_f128 sf_f128_mul(sf_f128 a, sf_f128 b) {
    int ea = e128(a), eb = e128(b);
    uint64_t a0 = frac0(a), a1 = a.low, b0 = frac0(b), b1 = b.low;
    bool sign = s128(a) != s128(b);
    if (ea == 0x7FFF) {
        if (frac128_nonzero(a) || (eb == 0x7FFF && frac128_nonzero(b))) return sf_f128_propagate_nan(a, b);
        if ((eb | b0 | b1) == 0) return invalid128();
        return pack128(sign, 0x7FFF, 0, 0);
    }
    if (eb == 0x7FFF) {
        if (frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
        if ((ea | a0 | a1) == 0) return invalid128();
        return pack128(sign, 0x7FFF, 0, 0);
    }
    if (ea == 0) {
        if ((a0 | a1) == 0) return pack128(sign, 0, 0, 0);
        normalize_f128_subnormal(a0, a1, &ea, &a0, &a1);
    }
    if (eb == 0) {
        if ((b0 | b1) == 0) return pack128(sign, 0, 0, 0);
        normalize_f128_subnormal(b0, b1, &eb, &b0, &b1);
    }
    int exp = ea + eb - 0x4000;
    a0 |= F128_INT_BIT;
    u128 bs = w128(b0 & 0x0000FFFFFFFFFFFFull, b1) << 16;
    uint64_t z0, z1, z2, z3;
    sf_mul128_wide(a0, a1, hi64(bs), lo64(bs), &z0, &z1, &z2, &z3);
    u128 upper = w128(z0, z1) + w128(a0, a1);  // b's integer bit
    z2 |= (uint64_t)(z3 != 0);
    z0 = hi64(upper);
    z1 = lo64(upper);
    if (z0 >= 2 * F128_INT_BIT) {
        sf_shift128_extra_right_sticky(z0, z1, z2, 1, &z0, &z1, &z2);
        ++exp;
    }
    return sf_f128_round_pack(sign, exp, z0, z1, z2);
}

// ============================================================ division

sf_f32 sf_f32_div(sf_f32 a, sf_f32 b) {
    int ea = e32(a), eb = e32(b);
    uint32_t fa = f32frac(a), fb = f32frac(b);
    bool sign = s32(a) != s32(b);
    if (ea == 0xFF) {
        if (fa) return sf_f32_propagate_nan(a, b);
        if (eb == 0xFF) {
            if (fb) return sf_f32_propagate_nan(a, b);
            return invalid32();
        }
        return pack32(sign, 0xFF, 0);
    }
    if (eb == 0xFF) {
        if (fb) return sf_f32_propagate_nan(a, b);
        return pack32(sign, 0, 0);
    }
    if (eb == 0) {
        if (fb == 0) {
            if ((ea | (int)fa) == 0) return invalid32();
            sf_raise(SF_FLAG_DIVBYZERO);
            return pack32(sign, 0xFF, 0);
        }
        normalize_f32_subnormal(fb, &eb, &fb);
    }
    if (ea == 0) {
        if (fa == 0) return pack32(sign, 0, 0);
        normalize_f32_subnormal(fa, &ea, &fa);
    }
    int exp = ea - eb + 0x7D;
    uint32_t sa = (fa | 0x00800000) << 7, sb = (fb | 0x00800000) << 8;
    if (sb <= sa + sa) {
        sa >>= 1;
        ++exp;
    }
    uint32_t q = (uint32_t)(((uint64_t)sa << 32) / sb);
    if ((q & 0x3F) == 0) q |= (uint32_t)((uint64_t)sb * q != (uint64_t)sa << 32);
    return sf_f32_round_pack(sign, (int16_t)exp, q);
}

sf_f64 sf_f64_div(sf_f64 a, sf_f64 b) {
    int ea = e64(a), eb = e64(b);
    uint64_t fa = f64frac(a), fb = f64frac(b);
    bool sign = s64(a) != s64(b);
    if (ea == 0x7FF) {
        if (fa) return sf_f64_propagate_nan(a, b);
        if (eb == 0x7FF) {
            if (fb) return sf_f64_propagate_nan(a, b);
            return invalid64();
        }
        return pack64(sign, 0x7FF, 0);
    }
    if (eb == 0x7FF) {
        if (fb) return sf_f64_propagate_nan(a, b);
        return pack64(sign, 0, 0);
    }
    if (eb == 0) {
        if (fb == 0) {
            if ((ea | fa) == 0) return invalid64();
            sf_raise(SF_FLAG_DIVBYZERO);
            return pack64(sign, 0x7FF, 0);
        }
        normalize_f64_subnormal(fb, &eb, &fb);
    }
    if (ea == 0) {
        if (fa == 0) return pack64(sign, 0, 0);
        normalize_f64_subnormal(fa, &ea, &fa);
    }
    int exp = ea - eb + 0x3FD;
    uint64_t sa = (fa | 0x0010000000000000ull) << 10, sb = (fb | 0x0010000000000000ull) << 11;
    if (sb <= sa + sa) {
        sa >>= 1;
        ++exp;
    }
    uint64_t q = sf_div128_estimate(sa, 0, sb);
    if ((q & 0x1FF) <= 2) {
        u128 rem = w128(sa, 0) - (u128)sb * q;
        while (neg128(rem)) {
            --q;
            rem += sb;
        }
        q |= (uint64_t)(lo64(rem) != 0);
    }
    return sf_f64_round_pack(sign, (int16_t)exp, q);
}

sf_f128 sf_f128_div(sf_f128 a, sf_f128 b) {
    int ea = e128(a), eb = e128(b);
    uint64_t a0 = frac0(a), a1 = a.low, b0 = frac0(b), b1 = b.low;
    bool sign = s128(a) != s128(b);
    if (ea == 0x7FFF) {
        if (frac128_nonzero(a)) return sf_f128_propagate_nan(a, b);
        if (eb == 0x7FFF) {
            if (frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
            return invalid128();
        }
        return pack128(sign, 0x7FFF, 0, 0);
    }
    if (eb == 0x7FFF) {
        if (frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
        return pack128(sign, 0, 0, 0);
    }
    if (eb == 0) {
        if ((b0 | b1) == 0) {
            if ((ea | a0 | a1) == 0) return invalid128();
            sf_raise(SF_FLAG_DIVBYZERO);
            return pack128(sign, 0x7FFF, 0, 0);
        }
        normalize_f128_subnormal(b0, b1, &eb, &b0, &b1);
    }
    if (ea == 0) {
        if ((a0 | a1) == 0) return pack128(sign, 0, 0, 0);
        normalize_f128_subnormal(a0, a1, &ea, &a0, &a1);
    }
    int exp = ea - eb + 0x3FFD;
    u128 sa = w128(a0 | F128_INT_BIT, a1) << 15;
    u128 sb = w128(b0 | F128_INT_BIT, b1) << 15;
    if (sb <= sa) {
        sa >>= 1;
        ++exp;
    }
    uint64_t bh = hi64(sb), bl = lo64(sb);
    uint64_t q0 = sf_div128_estimate(hi64(sa), lo64(sa), bh);
    uint64_t t0, t1, t2;
    sf_mul128_by64(bh, bl, q0, &t0, &t1, &t2);
    u192 rem = sub192(u192{hi64(sa), lo64(sa), 0}, u192{t0, t1, t2});
    while (neg192(rem)) {
        --q0;
        rem = add192(rem, u192{0, bh, bl});
    }
    uint64_t q1 = sf_div128_estimate(rem.w1, rem.w2, bh);
    if ((q1 & 0x3FFF) <= 4) {
        sf_mul128_by64(bh, bl, q1, &t0, &t1, &t2);
        u192 r2 = sub192(u192{rem.w1, rem.w2, 0}, u192{t0, t1, t2});
        while (neg192(r2)) {
            --q1;
            r2 = add192(r2, u192{0, bh, bl});
        }
        q1 |= (uint64_t)nonzero192(r2);
    }
    uint64_t z0, z1, z2;
    sf_shift128_extra_right_sticky(q0, q1, 0, 15, &z0, &z1, &z2);
    return sf_f128_round_pack(sign, exp, z0, z1, z2);
}

// =========================================================== remainder

sf_f32 sf_f32_rem(sf_f32 a, sf_f32 b) {
    int ea = e32(a), eb = e32(b);
    uint32_t fa = f32frac(a), fb = f32frac(b);
    bool sign = s32(a);
    if (ea == 0xFF) {
        if (fa || (eb == 0xFF && fb)) return sf_f32_propagate_nan(a, b);
        return invalid32();
    }
    if (eb == 0xFF) {
        if (fb) return sf_f32_propagate_nan(a, b);
        return a;
    }
    if (eb == 0) {
        if (fb == 0) return invalid32();
        normalize_f32_subnormal(fb, &eb, &fb);
    }
    if (ea == 0) {
        if (fa == 0) return a;
        normalize_f32_subnormal(fa, &ea, &fa);
    }
    int ed = ea - eb;
    if (ed < -1) return a;
    uint32_t sa = fa | 0x00800000, sb = fb | 0x00800000;
    uint32_t q;
    if (ed < 32) {
        sa <<= 8;
        sb <<= 8;
        if (ed < 0) sa >>= 1;
        q = sb <= sa;
        if (q) sa -= sb;
        if (ed > 0) {
            q = (uint32_t)((((uint64_t)sa << 32) / sb) >> (32 - ed));
            sb >>= 2;
            sa = ((sa >> 1) << (ed - 1)) - sb * q;
        } else {
            sa >>= 2;
            sb >>= 2;
        }
    } else {
        if (sb <= sa) sa -= sb;
        uint64_t a64 = (uint64_t)sa << 40, b64 = (uint64_t)sb << 40;
        uint64_t q64;
        ed -= 64;
        while (ed > 0) {
            q64 = sf_div128_estimate(a64, 0, b64);
            q64 = q64 > 2 ? q64 - 2 : 0;
            a64 = 0 - (((uint64_t)sb * q64) << 38);
            ed -= 62;
        }
        ed += 64;
        q64 = sf_div128_estimate(a64, 0, b64);
        q64 = q64 > 2 ? q64 - 2 : 0;
        q = (uint32_t)(q64 >> (64 - ed));
        sb <<= 6;
        sa = (uint32_t)(((a64 >> 33) << (ed - 1))) - sb * q;
    }
    uint32_t alt;
    do {
        alt = sa;
        ++q;
        sa -= sb;
    } while ((int32_t)sa >= 0);
    uint32_t mean = sa + alt;
    if ((int32_t)mean < 0 || (mean == 0 && (q & 1))) sa = alt;
    bool zsign = (int32_t)sa < 0;
    if (zsign) sa = 0u - sa;
    return sf_f32_normalize_round_pack(sign != zsign, (int16_t)eb, sa);
}

sf_f64 sf_f64_rem(sf_f64 a, sf_f64 b) {
    int ea = e64(a), eb = e64(b);
    uint64_t fa = f64frac(a), fb = f64frac(b);
    bool sign = s64(a);
    if (ea == 0x7FF) {
        if (fa || (eb == 0x7FF && fb)) return sf_f64_propagate_nan(a, b);
        return invalid64();
    }
    if (eb == 0x7FF) {
        if (fb) return sf_f64_propagate_nan(a, b);
        return a;
    }
    if (eb == 0) {
        if (fb == 0) return invalid64();
        normalize_f64_subnormal(fb, &eb, &fb);
    }
    if (ea == 0) {
        if (fa == 0) return a;
        normalize_f64_subnormal(fa, &ea, &fa);
    }
    int ed = ea - eb;
    if (ed < -1) return a;
    uint64_t sa = (fa | 0x0010000000000000ull) << 11, sb = (fb | 0x0010000000000000ull) << 11;
    if (ed < 0) sa >>= 1;
    uint64_t q = sb <= sa;
    if (q) sa -= sb;
    ed -= 64;
    while (ed > 0) {
        q = sf_div128_estimate(sa, 0, sb);
        q = q > 2 ? q - 2 : 0;
        sa = 0 - ((sb >> 2) * q);
        ed -= 62;
    }
    ed += 64;
    if (ed > 0) {
        q = sf_div128_estimate(sa, 0, sb);
        q = q > 2 ? q - 2 : 0;
        q >>= 64 - ed;
        sb >>= 2;
        sa = ((sa >> 1) << (ed - 1)) - sb * q;
    } else {
        sa >>= 2;
        sb >>= 2;
    }
    uint64_t alt;
    do {
        alt = sa;
        ++q;
        sa -= sb;
    } while ((int64_t)sa >= 0);
    uint64_t mean = sa + alt;
    if ((int64_t)mean < 0 || (mean == 0 && (q & 1))) sa = alt;
    bool zsign = (int64_t)sa < 0;
    if (zsign) sa = 0 - sa;
    return sf_f64_normalize_round_pack(sign != zsign, (int16_t)eb, sa);
}

sf_f128 sf_f128_rem(sf_f128 a, sf_f128 b) {
    int ea = e128(a), eb = e128(b);
    uint64_t a0 = frac0(a), a1 = a.low, b0 = frac0(b), b1 = b.low;
    bool sign = s128(a);
    if (ea == 0x7FFF) {
        if (frac128_nonzero(a) || (eb == 0x7FFF && frac128_nonzero(b))) return sf_f128_propagate_nan(a, b);
        return invalid128();
    }
    if (eb == 0x7FFF) {
        if (frac128_nonzero(b)) return sf_f128_propagate_nan(a, b);
        return a;
    }
    if (eb == 0) {
        if ((b0 | b1) == 0) return invalid128();
        normalize_f128_subnormal(b0, b1, &eb, &b0, &b1);
    }
    if (ea == 0) {
        if ((a0 | a1) == 0) return a;
        normalize_f128_subnormal(a0, a1, &ea, &a0, &a1);
    }
    int ed = ea - eb;
    if (ed < -1) return a;
    u128 sa = w128(a0 | F128_INT_BIT, a1) << (15 - (ed < 0));
    u128 sb = w128(b0 | F128_INT_BIT, b1) << 15;
    uint64_t q = sb <= sa;
    if (q) sa -= sb;
    ed -= 64;
    uint64_t t0, t1, t2;
    while (ed > 0) {
        q = sf_div128_estimate(hi64(sa), lo64(sa), hi64(sb));
        q = q > 4 ? q - 4 : 0;
        sf_mul128_by64(hi64(sb), lo64(sb), q, &t0, &t1, &t2);
        // top two words of the 192-bit product shifted left 61
        u128 term = (w128(t0, t1) << 61) | (t2 >> 3);
        sa = w128(hi64(sa << 61), 0) - term;
        ed -= 61;
    }
    if (ed > -64) {
        q = sf_div128_estimate(hi64(sa), lo64(sa), hi64(sb));
        q = q > 4 ? q - 4 : 0;
        q >>= -ed;
        sb >>= 12;
        ed += 52;
        if (ed < 0) {
            sa >>= -ed;  // the bits shifted out are zero
        } else {
            sa <<= ed;
        }
        sa -= sb * q;
    } else {
        sa >>= 12;
        sb >>= 12;
    }
    u128 alt;
    do {
        alt = sa;
        ++q;
        sa -= sb;
    } while (!neg128(sa));
    u128 mean = sa + alt;
    if (neg128(mean) || (mean == 0 && (q & 1))) sa = alt;
    bool zsign = neg128(sa);
    if (zsign) sa = 0 - sa;
    return sf_f128_normalize_round_pack(sign != zsign, eb - 4, hi64(sa), lo64(sa));
}

// ========================================================= square root

sf_f32 sf_f32_sqrt(sf_f32 a) {
    int ea = e32(a);
    uint32_t fa = f32frac(a);
    bool sign = s32(a);
    if (ea == 0xFF) {
        if (fa) return sf_f32_propagate_nan(a, 0);
        if (!sign) return a;
        return invalid32();
    }
    if (sign) {
        if ((ea | (int)fa) == 0) return a;
        return invalid32();
    }
    if (ea == 0) {
        if (fa == 0) return 0;
        normalize_f32_subnormal(fa, &ea, &fa);
    }
    int exp = ((ea - 0x7F) >> 1) + 0x7E;
    uint32_t sa = (fa | 0x00800000) << 8;
    uint32_t z = sf_sqrt32_estimate((int16_t)ea, sa) + 2;
    if ((z & 0x7F) <= 5) {
        if (z < 2) return sf_f32_round_pack(false, (int16_t)exp, 0x7FFFFFFF);
        sa >>= ea & 1;
        int64_t rem = (int64_t)(((uint64_t)sa << 32) - (uint64_t)z * z);
        while (rem < 0) {
            --z;
            rem += (int64_t)(((uint64_t)z << 1) | 1);
        }
        z |= (uint32_t)(rem != 0);
    }
    z = sf_shift32_right_sticky(z, 1);
    return sf_f32_round_pack(false, (int16_t)exp, z);
}

sf_f64 sf_f64_sqrt(sf_f64 a) {
    int ea = e64(a);
    uint64_t fa = f64frac(a);
    bool sign = s64(a);
    if (ea == 0x7FF) {
        if (fa) return sf_f64_propagate_nan(a, 0);
        if (!sign) return a;
        return invalid64();
    }
    if (sign) {
        if ((ea | fa) == 0) return a;
        return invalid64();
    }
    if (ea == 0) {
        if (fa == 0) return 0;
        normalize_f64_subnormal(fa, &ea, &fa);
    }
    int exp = ((ea - 0x3FF) >> 1) + 0x3FE;
    uint64_t sa = fa | 0x0010000000000000ull;
    uint64_t z32 = sf_sqrt32_estimate((int16_t)ea, (uint32_t)(sa >> 21));
    sa <<= 9 - (ea & 1);
    uint64_t z = sf_div128_estimate(sa, 0, z32 << 32) + (z32 << 30);
    if ((z & 0x1FF) <= 5) {
        u128 rem = w128(sa, 0) - (u128)z * z;
        while (neg128(rem)) {
            --z;
            rem += ((u128)z << 1) | 1;
        }
        z |= (uint64_t)(rem != 0);
    }
    return sf_f64_round_pack(false, (int16_t)exp, z);
}

sf_f128 sf_f128_sqrt(sf_f128 a) {
    int ea = e128(a);
    uint64_t a0 = frac0(a), a1 = a.low;
    bool sign = s128(a);
    if (ea == 0x7FFF) {
        if (a0 | a1) return sf_f128_propagate_nan(a, f128(0, 0));
        if (!sign) return a;
        return invalid128();
    }
    if (sign) {
        if ((ea | a0 | a1) == 0) return a;
        return invalid128();
    }
    if (ea == 0) {
        if ((a0 | a1) == 0) return f128(0, 0);
        normalize_f128_subnormal(a0, a1, &ea, &a0, &a1);
    }
    int exp = ((ea - 0x3FFF) >> 1) + 0x3FFE;
    a0 |= F128_INT_BIT;
    uint64_t z = sf_sqrt32_estimate((int16_t)ea, (uint32_t)(a0 >> 17));
    u128 av = w128(a0, a1) << (13 - (ea & 1));
    uint64_t z0 = sf_div128_estimate(hi64(av), lo64(av), z << 32) + (z << 30);
    uint64_t d = z0 << 1;
    u128 rem = av - (u128)z0 * z0;
    while (neg128(rem)) {
        --z0;
        d -= 2;
        rem += ((u128)z0 << 1) | 1;
    }
    uint64_t z1 = sf_div128_estimate(lo64(rem), 0, d);
    if ((z1 & 0x1FFF) <= 5) {
        if (z1 == 0) z1 = 1;
        u192 r = {lo64(rem), 0, 0};
        u128 dz = (u128)d * z1;
        u128 zz = (u128)z1 * z1;
        r = sub192(r, u192{hi64(dz), lo64(dz), 0});
        r = sub192(r, u192{0, hi64(zz), lo64(zz)});
        while (neg192(r)) {
            --z1;
            u128 t = ((u128)z1 << 1) | 1;
            r = add192(add192(r, u192{0, d, 0}), u192{0, hi64(t), lo64(t)});
        }
        z1 |= (uint64_t)nonzero192(r);
    }
    uint64_t s0, s1, s2;
    sf_shift128_extra_right_sticky(z0, z1, 0, 14, &s0, &s1, &s2);
    return sf_f128_round_pack(false, exp, s0, s1, s2);
}

// ========================================================= comparisons

namespace {

template <typename T>
struct Cmp;

template <>
struct Cmp<sf_f32> {
    static bool nan(sf_f32 a) { return (a & 0x7FFFFFFFu) > 0x7F800000u; }
    static bool snan(sf_f32 a) { return sf_f32_is_snan(a); }
    static bool eq(sf_f32 a, sf_f32 b) { return a == b || (uint32_t)((a | b) << 1) == 0; }
    static bool sign(sf_f32 a) { return a >> 31; }
    static bool both_zero(sf_f32 a, sf_f32 b) { return (uint32_t)((a | b) << 1) == 0; }
    static bool lt_bits(sf_f32 a, sf_f32 b) { return a < b; }
};
template <>
struct Cmp<sf_f64> {
    static bool nan(sf_f64 a) { return (a & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull; }
    static bool snan(sf_f64 a) { return sf_f64_is_snan(a); }
    static bool eq(sf_f64 a, sf_f64 b) { return a == b || (uint64_t)((a | b) << 1) == 0; }
    static bool sign(sf_f64 a) { return a >> 63; }
    static bool both_zero(sf_f64 a, sf_f64 b) { return (uint64_t)((a | b) << 1) == 0; }
    static bool lt_bits(sf_f64 a, sf_f64 b) { return a < b; }
};
template <>
struct Cmp<sf_f128> {
    static bool nan(sf_f128 a) { return sf_f128_is_nan(a); }
    static bool snan(sf_f128 a) { return sf_f128_is_snan(a); }
    static bool eq(sf_f128 a, sf_f128 b) {
        return a.low == b.low && (a.high == b.high || (a.low == 0 && (uint64_t)((a.high | b.high) << 1) == 0));
    }
    static bool sign(sf_f128 a) { return a.high >> 63; }
    static bool both_zero(sf_f128 a, sf_f128 b) { return ((uint64_t)((a.high | b.high) << 1) | a.low | b.low) == 0; }
    static bool lt_bits(sf_f128 a, sf_f128 b) { return w128(a.high, a.low) < w128(b.high, b.low); }
};

template <typename T>
bool cmp_le(T a, T b) {
    using C = Cmp<T>;
    bool sa = C::sign(a), sb = C::sign(b);
    if (sa != sb) return sa || C::both_zero(a, b);
    bool same = !C::lt_bits(a, b) && !C::lt_bits(b, a);
    return same || (sa ? C::lt_bits(b, a) : C::lt_bits(a, b));
}
template <typename T>
bool cmp_lt(T a, T b) {
    using C = Cmp<T>;
    bool sa = C::sign(a), sb = C::sign(b);
    if (sa != sb) return sa && !C::both_zero(a, b);
    return sa ? C::lt_bits(b, a) : C::lt_bits(a, b);
}
// signaling: any NaN raises invalid; quiet: only a signaling NaN does
template <typename T>
bool nan_check(T a, T b, bool signaling) {
    using C = Cmp<T>;
    if (!C::nan(a) && !C::nan(b)) return false;
    if (signaling || C::snan(a) || C::snan(b)) sf_raise(SF_FLAG_INVALID);
    return true;
}

}  // namespace

#define SF_COMPARISONS(P, T)                                                                    \
    bool sf_##P##_eq(T a, T b) { return nan_check(a, b, false) ? false : Cmp<T>::eq(a, b); }     \
    bool sf_##P##_eq_signaling(T a, T b) { return nan_check(a, b, true) ? false : Cmp<T>::eq(a, b); } \
    bool sf_##P##_le(T a, T b) { return nan_check(a, b, true) ? false : cmp_le(a, b); }          \
    bool sf_##P##_lt(T a, T b) { return nan_check(a, b, true) ? false : cmp_lt(a, b); }          \
    bool sf_##P##_le_quiet(T a, T b) { return nan_check(a, b, false) ? false : cmp_le(a, b); }   \
    bool sf_##P##_lt_quiet(T a, T b) { return nan_check(a, b, false) ? false : cmp_lt(a, b); }

SF_COMPARISONS(f32, sf_f32)
SF_COMPARISONS(f64, sf_f64)
SF_COMPARISONS(f128, sf_f128)

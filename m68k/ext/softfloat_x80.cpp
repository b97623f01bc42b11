// Software floating point: operations on the 80-bit extended format and the
// conversions into and out of it.
#include "softfloat_internal.h"

using namespace sf;

namespace {

inline int exp_of(sf_x80 a) { return a.sign_exp & 0x7FFF; }
inline bool sign_of(sf_x80 a) { return (a.sign_exp >> 15) != 0; }
inline bool frac_nonzero(uint64_t sig) { return (uint64_t)(sig << 1) != 0; }
inline sf_x80 x80_inf(bool sign) { return x80(sign, 0x7FFF, 0x8000000000000000ull); }
inline sf_x80 x80_zero(bool sign) { return x80(sign, 0, 0); }

sf_x80 quiet(sf_x80 a) {
    if (sf_x80_is_snan(a)) sf_raise(SF_FLAG_INVALID);
    a.significand |= 0xC000000000000000ull;
    return a;
}

sf_x80 invalid() {
    sf_raise(SF_FLAG_INVALID);
    return x80_default_nan();
}

// An operand with a nonzero exponent whose integer bit is clear: the
// estimating divisions need a normalised divisor, or their correction loops
// can run for billions of rounds.
inline bool unnormal(int exp, uint64_t sig) { return exp != 0 && exp != 0x7FFF && (sig >> 63) == 0; }
void normalize_unnormal(int* exp, uint64_t* sig) {
    int shift = sf_clz64(*sig);
    *sig <<= shift;
    *exp -= shift;
}

}  // namespace

// ------------------------------------------------------------ conversions

sf_x80 sf_i32_to_x80(int32_t a) {
    if (a == 0) return x80_zero(false);
    bool sign = a < 0;
    uint32_t abs = sign ? 0u - (uint32_t)a : (uint32_t)a;
    int shift = sf_clz32(abs) + 32;
    return x80(sign, 0x403E - shift, (uint64_t)abs << shift);
}

sf_x80 sf_i64_to_x80(int64_t a) {
    if (a == 0) return x80_zero(false);
    bool sign = a < 0;
    uint64_t abs = sign ? 0 - (uint64_t)a : (uint64_t)a;
    int shift = sf_clz64(abs);
    return x80(sign, 0x403E - shift, abs << shift);
}

sf_x80 sf_f32_to_x80(sf_f32 a) {
    bool sign = a >> 31;
    int exp = (a >> 23) & 0xFF;
    uint32_t frac = a & 0x7FFFFF;
    if (exp == 0xFF) {
        if (frac) return nan_f32_to_x80(a);
        return x80_inf(sign);
    }
    if (exp == 0) {
        if (frac == 0) return x80_zero(sign);
        normalize_f32_subnormal(frac, &exp, &frac);
    }
    return x80(sign, exp + 0x3F80, (uint64_t)(frac | 0x800000) << 40);
}

sf_x80 sf_f64_to_x80(sf_f64 a) {
    bool sign = a >> 63;
    int exp = (a >> 52) & 0x7FF;
    uint64_t frac = a & 0x000FFFFFFFFFFFFFull;
    if (exp == 0x7FF) {
        if (frac) return nan_f64_to_x80(a);
        return x80_inf(sign);
    }
    if (exp == 0) {
        if (frac == 0) return x80_zero(sign);
        normalize_f64_subnormal(frac, &exp, &frac);
    }
    return x80(sign, exp + 0x3C00, (frac | 0x0010000000000000ull) << 11);
}

sf_x80 sf_f128_to_x80(sf_f128 a) {
    bool sign = a.high >> 63;
    int exp = (a.high >> 48) & 0x7FFF;
    uint64_t frac0 = a.high & 0x0000FFFFFFFFFFFFull, frac1 = a.low;
    if (exp == 0x7FFF) {
        if (frac0 | frac1) return nan_f128_to_x80(a);
        return x80_inf(sign);
    }
    if (exp == 0) {
        if ((frac0 | frac1) == 0) return x80_zero(sign);
        normalize_f128_subnormal(frac0, frac1, &exp, &frac0, &frac1);
    } else {
        frac0 |= 0x0001000000000000ull;
    }
    u128 sig = w128(frac0, frac1) << 15;
    return sf_x80_round_pack(80, sign, exp, hi64(sig), lo64(sig));
}

int32_t sf_x80_to_i32(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    if (exp == 0x7FFF && frac_nonzero(a.significand)) sign = false;
    int shift = 0x4037 - exp;
    if (shift <= 0) shift = 1;
    return sf_round_pack_i32(sign, sf_shift64_right_sticky(a.significand, shift));
}

int64_t sf_x80_to_i64(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    uint64_t sig = a.significand, extra = 0;
    int shift = 0x403E - exp;
    if (shift < 0) {
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0x7FFF && sig != 0x8000000000000000ull)) return INT64_MAX;
        return INT64_MIN;
    }
    if (shift > 0) sf_shift64_extra_right_sticky(sig, 0, (int16_t)shift, &sig, &extra);
    return sf_round_pack_i64(sign, sig, extra);
}

int32_t sf_x80_to_i32_trunc(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    uint64_t sig = a.significand;
    if (exp > 0x401E) {
        sf_raise(SF_FLAG_INVALID);
        if (!sign || (exp == 0x7FFF && frac_nonzero(sig))) return INT32_MAX;
        return INT32_MIN;
    }
    if (exp < 0x3FFF) {
        if (exp || sig) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    int shift = 0x403E - exp;  // 32..63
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

int64_t sf_x80_to_i64_trunc(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    uint64_t sig = a.significand;
    if (exp >= 0x403E) {
        if (!(a.sign_exp == 0xC03E && !frac_nonzero(sig))) {
            sf_raise(SF_FLAG_INVALID);
            if (!sign || (exp == 0x7FFF && frac_nonzero(sig))) return INT64_MAX;
        }
        return INT64_MIN;
    }
    if (exp < 0x3FFF) {
        if (exp || sig) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    int shift = 0x403E - exp;  // 1..63
    uint64_t z = sig >> shift;
    if ((z << shift) != sig) sf_raise(SF_FLAG_INEXACT);
    return (int64_t)(sign ? 0 - z : z);
}

sf_f32 sf_x80_to_f32(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    if (exp == 0x7FFF) {
        if (frac_nonzero(a.significand)) return nan_x80_to_f32(a);
        return ((uint32_t)sign << 31) | 0x7F800000u;
    }
    uint32_t sig = (uint32_t)sf_shift64_right_sticky(a.significand, 33);
    int e = (exp || a.significand) ? exp - 0x3F81 : 0;
    return sf_f32_round_pack(sign, (int16_t)e, sig);
}

sf_f64 sf_x80_to_f64(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    if (exp == 0x7FFF) {
        if (frac_nonzero(a.significand)) return nan_x80_to_f64(a);
        return ((uint64_t)sign << 63) | 0x7FF0000000000000ull;
    }
    uint64_t sig = sf_shift64_right_sticky(a.significand, 1);
    int e = (exp || a.significand) ? exp - 0x3C01 : 0;
    return sf_f64_round_pack(sign, (int16_t)e, sig);
}

sf_f128 sf_x80_to_f128(sf_x80 a) {
    if (sf_x80_is_nan(a)) return nan_x80_to_f128(a);
    return f128(((uint64_t)a.sign_exp << 48) | ((a.significand << 1) >> 16), a.significand << 49);
}

// ---------------------------------------------------- round to integral

sf_x80 sf_x80_round_to_int(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    if (exp >= 0x403E) {
        if (exp == 0x7FFF && frac_nonzero(a.significand)) return quiet(a);
        return a;
    }
    if (exp < 0x3FFF) {
        if (exp == 0 && !frac_nonzero(a.significand)) return a;
        sf_raise(SF_FLAG_INEXACT);
        switch (sf_rounding_mode) {
        case SF_ROUND_NEAREST_EVEN:
            if (exp == 0x3FFE && frac_nonzero(a.significand)) return x80(sign, 0x3FFF, 0x8000000000000000ull);
            return x80_zero(sign);
        case SF_ROUND_DOWN: return sign ? x80(true, 0x3FFF, 0x8000000000000000ull) : x80_zero(false);
        case SF_ROUND_UP: return sign ? x80_zero(true) : x80(false, 0x3FFF, 0x8000000000000000ull);
        default: return x80_zero(sign);
        }
    }
    uint64_t last = 1ull << (0x403E - exp);
    uint64_t mask = last - 1;
    sf_x80 z = a;
    if (sf_rounding_mode == SF_ROUND_NEAREST_EVEN) {
        z.significand += last >> 1;
        if ((z.significand & mask) == 0) z.significand &= ~last;
    } else if (rounds_away(sign)) {
        z.significand += mask;
    }
    z.significand &= ~mask;
    if (z.significand == 0) {
        ++z.sign_exp;
        z.significand = 0x8000000000000000ull;
    }
    if (z.significand != a.significand) sf_raise(SF_FLAG_INEXACT);
    return z;
}

// ------------------------------------------------ addition, subtraction

sf_x80 sf_x80_add_mags(sf_x80 a, sf_x80 b, bool sign) {
    int ea = exp_of(a), eb = exp_of(b);
    uint64_t ma = a.significand, mb = b.significand;
    int ed = ea - eb;
    uint64_t sig0, sig1 = 0;
    int exp;
    if (ed > 0) {
        if (ea == 0x7FFF) {
            if (frac_nonzero(ma)) return sf_x80_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        sf_shift64_extra_right_sticky(mb, 0, (int16_t)(ed > 0x7FFF ? 0x7FFF : ed), &mb, &sig1);
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0x7FFF) {
            if (frac_nonzero(mb)) return sf_x80_propagate_nan(a, b);
            return x80_inf(sign);
        }
        if (ea == 0) ++ed;
        sf_shift64_extra_right_sticky(ma, 0, (int16_t)(-ed > 0x7FFF ? 0x7FFF : -ed), &ma, &sig1);
        exp = eb;
    } else {
        if (ea == 0x7FFF) {
            if (frac_nonzero(ma | mb)) return sf_x80_propagate_nan(a, b);
            return a;
        }
        sig0 = ma + mb;
        bool carry = sig0 < ma;
        if (ea == 0 && !carry) {
            int shift = sf_clz64(sig0);
            return sf_x80_round_pack(sf_x80_precision, sign, 1 - shift, shift >= 64 ? 0 : sig0 << shift, 0);
        }
        // two denormals whose integer bits are set carry like normals of exponent 1
        exp = ea == 0 ? 1 : ea;
        goto shift_right1;
    }
    sig0 = ma + mb;
    if (sig0 >> 63) return sf_x80_round_pack(sf_x80_precision, sign, exp, sig0, sig1);
shift_right1:
    sf_shift64_extra_right_sticky(sig0, sig1, 1, &sig0, &sig1);
    sig0 |= 0x8000000000000000ull;
    ++exp;
    return sf_x80_round_pack(sf_x80_precision, sign, exp, sig0, sig1);
}

sf_x80 sf_x80_sub_mags(sf_x80 a, sf_x80 b, bool sign) {
    int ea = exp_of(a), eb = exp_of(b);
    uint64_t ma = a.significand, mb = b.significand;
    int ed = ea - eb;
    uint64_t sig0, sig1 = 0;
    int exp;
    if (ed > 0) {
        if (ea == 0x7FFF) {
            if (frac_nonzero(ma)) return sf_x80_propagate_nan(a, b);
            return a;
        }
        if (eb == 0) --ed;
        sf_shift128_right_sticky(mb, 0, ed, &mb, &sig1);
        u128 d = w128(ma, 0) - w128(mb, sig1);
        sig0 = hi64(d);
        sig1 = lo64(d);
        exp = ea;
    } else if (ed < 0) {
        if (eb == 0x7FFF) {
            if (frac_nonzero(mb)) return sf_x80_propagate_nan(a, b);
            return x80_inf(!sign);
        }
        if (ea == 0) ++ed;
        sf_shift128_right_sticky(ma, 0, -ed, &ma, &sig1);
        u128 d = w128(mb, 0) - w128(ma, sig1);
        sig0 = hi64(d);
        sig1 = lo64(d);
        exp = eb;
        sign = !sign;
    } else {
        if (ea == 0x7FFF) {
            if (frac_nonzero(ma | mb)) return sf_x80_propagate_nan(a, b);
            return invalid();
        }
        if (ea == 0) ea = eb = 1;
        if (mb < ma) {
            sig0 = ma - mb;
            exp = ea;
        } else if (ma < mb) {
            sig0 = mb - ma;
            exp = eb;
            sign = !sign;
        } else {
            return x80_zero(sf_rounding_mode == SF_ROUND_DOWN);
        }
    }
    return sf_x80_normalize_round_pack(sf_x80_precision, sign, exp, sig0, sig1);
}

sf_x80 sf_x80_add(sf_x80 a, sf_x80 b) {
    bool sa = sign_of(a), sb = sign_of(b);
    return sa == sb ? sf_x80_add_mags(a, b, sa) : sf_x80_sub_mags(a, b, sa);
}

sf_x80 sf_x80_sub(sf_x80 a, sf_x80 b) {
    bool sa = sign_of(a), sb = sign_of(b);
    return sa == sb ? sf_x80_sub_mags(a, b, sa) : sf_x80_add_mags(a, b, sa);
}

// -------------------------------------------------------- multiplication

sf_x80 sf_x80_mul(sf_x80 a, sf_x80 b) {
    int ea = exp_of(a), eb = exp_of(b);
    uint64_t ma = a.significand, mb = b.significand;
    bool sign = sign_of(a) != sign_of(b);
    if (ea == 0x7FFF) {
        if (frac_nonzero(ma) || (eb == 0x7FFF && frac_nonzero(mb))) return sf_x80_propagate_nan(a, b);
        if (eb == 0 && mb == 0) return invalid();
        return x80_inf(sign);
    }
    if (eb == 0x7FFF) {
        if (frac_nonzero(mb)) return sf_x80_propagate_nan(a, b);
        if (ea == 0 && ma == 0) return invalid();
        return x80_inf(sign);
    }
    if ((ea == 0 && ma == 0) || (eb == 0 && mb == 0)) return x80_zero(sign);
    if (ea == 0) normalize_x80_subnormal(ma, &ea, &ma);
    if (eb == 0) normalize_x80_subnormal(mb, &eb, &mb);
    int exp = ea + eb - 0x3FFE;
    u128 p = (u128)ma * mb;
    if ((int64_t)hi64(p) > 0) {
        p <<= 1;
        --exp;
    }
    return sf_x80_round_pack(sf_x80_precision, sign, exp, hi64(p), lo64(p));
}

// -------------------------------------------------------------- division

sf_x80 sf_x80_div(sf_x80 a, sf_x80 b) {
    int ea = exp_of(a), eb = exp_of(b);
    uint64_t ma = a.significand, mb = b.significand;
    bool sign = sign_of(a) != sign_of(b);
    if (ea == 0x7FFF) {
        if (frac_nonzero(ma)) return sf_x80_propagate_nan(a, b);
        if (eb == 0x7FFF) {
            if (frac_nonzero(mb)) return sf_x80_propagate_nan(a, b);
            return invalid();
        }
        return x80_inf(sign);
    }
    if (eb == 0x7FFF) {
        if (frac_nonzero(mb)) return sf_x80_propagate_nan(a, b);
        return x80_zero(sign);
    }
    if (unnormal(eb, mb)) {
        // an all-zero significand is a zero whatever the exponent
        if (mb == 0) eb = 0;
        else normalize_unnormal(&eb, &mb);
    }
    if (eb == 0) {
        if (mb == 0) {
            if (ea == 0 && ma == 0) return invalid();
            sf_raise(SF_FLAG_DIVBYZERO);
            return x80_inf(sign);
        }
        normalize_x80_subnormal(mb, &eb, &mb);
    }
    if (ea == 0) {
        if (ma == 0) return x80_zero(sign);
        normalize_x80_subnormal(ma, &ea, &ma);
    }
    int exp = ea - eb + 0x3FFE;
    uint64_t rem1 = 0;
    if (mb <= ma) {
        rem1 = ma << 63;
        ma >>= 1;
        ++exp;
    }
    uint64_t q0 = sf_div128_estimate(ma, rem1, mb);
    u128 rem = w128(ma, rem1) - (u128)mb * q0;
    while (neg128(rem)) {
        --q0;
        rem += mb;
    }
    uint64_t q1 = sf_div128_estimate(lo64(rem), 0, mb);
    if ((uint64_t)(q1 << 1) <= 8) {
        u128 r2 = w128(lo64(rem), 0) - (u128)mb * q1;
        while (neg128(r2)) {
            --q1;
            r2 += mb;
        }
        q1 |= (uint64_t)(r2 != 0);
    }
    return sf_x80_round_pack(sf_x80_precision, sign, exp, q0, q1);
}

// ------------------------------------------------------------- remainder

sf_x80 sf_x80_rem(sf_x80 a, sf_x80 b) {
    int ea = exp_of(a), eb = exp_of(b);
    uint64_t ma = a.significand, mb = b.significand;
    if (ea == 0x7FFF) {
        if (frac_nonzero(ma) || (eb == 0x7FFF && frac_nonzero(mb))) return sf_x80_propagate_nan(a, b);
        return invalid();
    }
    if (eb == 0x7FFF) {
        if (frac_nonzero(mb)) return sf_x80_propagate_nan(a, b);
        return a;
    }
    if (eb == 0) {
        if (mb == 0) return invalid();
        normalize_x80_subnormal(mb, &eb, &mb);
    }
    if (ea == 0) {
        if (!frac_nonzero(ma)) return a;
        normalize_x80_subnormal(ma, &ea, &ma);
    }
    mb |= 0x8000000000000000ull;
    bool sign = sign_of(a);
    int ed = ea - eb;
    u128 arem = w128(ma, 0);
    if (ed < -1) return a;
    if (ed == -1) {
        arem >>= 1;
        ed = 0;
    }
    uint64_t q = mb <= hi64(arem);
    if (q) arem -= w128(mb, 0);
    ed -= 64;
    while (ed > 0) {
        q = sf_div128_estimate(hi64(arem), lo64(arem), mb);
        q = q > 2 ? q - 2 : 0;
        arem -= (u128)mb * q;
        arem <<= 62;
        ed -= 62;
    }
    ed += 64;
    u128 t;
    if (ed > 0) {
        q = sf_div128_estimate(hi64(arem), lo64(arem), mb);
        q = q > 2 ? q - 2 : 0;
        q >>= 64 - ed;
        arem -= (u128)mb * (q << (64 - ed));
        t = (u128)mb << (64 - ed);
        while (t <= arem) {
            ++q;
            arem -= t;
        }
    } else {
        t = w128(mb, 0);
    }
    u128 alt = t - arem;
    if (alt < arem || (alt == arem && (q & 1))) {
        arem = alt;
        sign = !sign;
    }
    return sf_x80_normalize_round_pack(80, sign, eb + ed, hi64(arem), lo64(arem));
}

// ----------------------------------------------------------- square root

sf_x80 sf_x80_sqrt(sf_x80 a) {
    int ea = exp_of(a);
    uint64_t ma = a.significand;
    bool sign = sign_of(a);
    if (ea == 0x7FFF) {
        if (frac_nonzero(ma)) return quiet(a);
        if (!sign) return a;
        return invalid();
    }
    if (sign) {
        if (ea == 0 && ma == 0) return a;
        return invalid();
    }
    if (unnormal(ea, ma)) {
        if (ma == 0) return x80_zero(false);
        normalize_unnormal(&ea, &ma);
    }
    if (ea == 0) {
        if (ma == 0) return x80_zero(false);
        normalize_x80_subnormal(ma, &ea, &ma);
    }
    int exp = ((ea - 0x3FFF) >> 1) + 0x3FFF;
    uint64_t z = sf_sqrt32_estimate((int16_t)ea, (uint32_t)(ma >> 32));
    u128 av = w128(ma, 0) >> (2 + (ea & 1));
    uint64_t z0 = sf_div128_estimate(hi64(av), lo64(av), z << 32) + (z << 30);
    uint64_t d = z0 << 1;
    u128 rem = av - (u128)z0 * z0;
    while (neg128(rem)) {
        --z0;
        d -= 2;
        rem += ((u128)z0 << 1) | 1;
    }
    uint64_t z1 = sf_div128_estimate(lo64(rem), 0, d);
    if ((z1 & 0x3FFFFFFFFFFFFFFFull) <= 5) {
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
    uint64_t sig0 = d | (z1 >> 63);
    uint64_t sig1 = z1 << 1;
    return sf_x80_round_pack(sf_x80_precision, false, exp, sig0, sig1);
}

// ----------------------------------------------------------- comparisons

namespace {

bool both_zero(sf_x80 a, sf_x80 b) {
    return ((a.sign_exp | b.sign_exp) & 0x7FFF) == 0 && (a.significand | b.significand) == 0;
}
// (sign_exp, significand) as one unsigned 80-bit number
bool bits_lt(sf_x80 a, sf_x80 b) {
    return a.sign_exp < b.sign_exp || (a.sign_exp == b.sign_exp && a.significand < b.significand);
}
bool bits_eq(sf_x80 a, sf_x80 b) { return a.sign_exp == b.sign_exp && a.significand == b.significand; }

bool eq_core(sf_x80 a, sf_x80 b) {
    return a.significand == b.significand &&
           (a.sign_exp == b.sign_exp || (a.significand == 0 && ((a.sign_exp | b.sign_exp) & 0x7FFF) == 0));
}
bool le_core(sf_x80 a, sf_x80 b) {
    bool sa = sign_of(a), sb = sign_of(b);
    if (sa != sb) return sa || both_zero(a, b);
    return sa ? (bits_lt(b, a) || bits_eq(a, b)) : (bits_lt(a, b) || bits_eq(a, b));
}
bool lt_core(sf_x80 a, sf_x80 b) {
    bool sa = sign_of(a), sb = sign_of(b);
    if (sa != sb) return sa && !both_zero(a, b);
    return sa ? bits_lt(b, a) : bits_lt(a, b);
}
bool any_nan(sf_x80 a, sf_x80 b) { return sf_x80_is_nan(a) || sf_x80_is_nan(b); }
void raise_if_snan(sf_x80 a, sf_x80 b) {
    if (sf_x80_is_snan(a) || sf_x80_is_snan(b)) sf_raise(SF_FLAG_INVALID);
}

}  // namespace

bool sf_x80_eq(sf_x80 a, sf_x80 b) {
    if (any_nan(a, b)) {
        raise_if_snan(a, b);
        return false;
    }
    return eq_core(a, b);
}

bool sf_x80_eq_signaling(sf_x80 a, sf_x80 b) {
    if (any_nan(a, b)) {
        sf_raise(SF_FLAG_INVALID);
        return false;
    }
    return eq_core(a, b);
}

bool sf_x80_le(sf_x80 a, sf_x80 b) {
    if (any_nan(a, b)) {
        sf_raise(SF_FLAG_INVALID);
        return false;
    }
    return le_core(a, b);
}

bool sf_x80_lt(sf_x80 a, sf_x80 b) {
    if (any_nan(a, b)) {
        sf_raise(SF_FLAG_INVALID);
        return false;
    }
    return lt_core(a, b);
}

bool sf_x80_le_quiet(sf_x80 a, sf_x80 b) {
    if (any_nan(a, b)) {
        raise_if_snan(a, b);
        return false;
    }
    return le_core(a, b);
}

bool sf_x80_lt_quiet(sf_x80 a, sf_x80 b) {
    if (any_nan(a, b)) {
        raise_if_snan(a, b);
        return false;
    }
    return lt_core(a, b);
}

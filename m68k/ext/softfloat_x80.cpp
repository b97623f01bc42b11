// Software floating point: operations on the 80-bit extended format and the
// conversions into and out of it.
#include "softfloat_internal.h"

using namespace sf;

namespace {

inline int exp_of(sf_x80 a) { return X80::exp(a); }
inline bool sign_of(sf_x80 a) { return X80::sign(a); }
// Shifting out bit 63 drops the explicit integer bit, so only the fraction is tested: an
// infinity's significand 0x8000000000000000 gives zero here, while a NaN gives a nonzero result.
inline bool frac_nonzero(uint64_t sig) { return (uint64_t)(sig << 1) != 0; }
inline sf_x80 x80_inf(bool sign) { return X80::inf(sign); }
inline sf_x80 x80_zero(bool sign) { return X80::zero(sign); }

// A signalling NaN raises the invalid flag before it is quieted; a quiet NaN passes through
// without a flag.
sf_x80 quiet(sf_x80 a) {
    if (sf_x80_is_snan(a)) sf_raise(SF_FLAG_INVALID);
    return X80::quiet(a);
}

sf_x80 invalid() { return invalid_nan<X80>(); }

template <typename I>
sf_x80 int_to_x80(I a) {
    // A zero input gives +0, and the clz shift below never sees a zero magnitude.
    if (a == 0) return x80_zero(false);
    bool sign;
    uint64_t abs = int_magnitude(a, &sign);
    int shift = sf_clz64(abs);
    // 0x403E is the bias 0x3FFF plus 63, so the leading one lands on bit 63. For a=1, shift is 63,
    // the exponent is 0x3FFF and the significand is 0x8000000000000000, which is 1.0.
    return x80(sign, 0x403E - shift, abs << shift);
}

// Into float32 or float64: rounds.
template <class To>
typename To::uint x80_narrow(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    if (exp == 0x7FFF) {
        if (frac_nonzero(a.significand)) return convert_nan<X80, To>(a);
        return To::inf(sign);
    }
    auto sig = (typename To::uint)shift_right_sticky(a.significand, 65 - To::bits);
    // A true zero keeps exponent 0. Every other value is rebiased from the extended bias to the
    // target's bias, including values whose exponent field is 0.
    int e = (exp || a.significand) ? exp - (0x3FFF - To::bias + 1) : 0;
    return round_pack<To>(sign, (int16_t)e, sig);
}

// An operand with a nonzero exponent whose integer bit is clear: the
// estimating divisions need a normalised divisor, or their correction loops
// can run for billions of rounds.
inline bool unnormal(int exp, uint64_t sig) { return exp != 0 && exp != 0x7FFF && (sig >> 63) == 0; }
// Callers handle an all-zero significand first, so the clz shift is below 64 and the integer bit
// ends up set.
void normalize_unnormal(int* exp, uint64_t* sig) {
    int shift = sf_clz64(*sig);
    *sig <<= shift;
    *exp -= shift;
}

}  // namespace

// ------------------------------------------------------------ conversions

sf_x80 sf_i32_to_x80(int32_t a) { return int_to_x80(a); }
sf_x80 sf_i64_to_x80(int64_t a) { return int_to_x80(a); }
sf_x80 sf_f32_to_x80(sf_f32 a) { return widen<F32, X80>(a); }
sf_x80 sf_f64_to_x80(sf_f64 a) { return widen<F64, X80>(a); }

sf_x80 sf_f128_to_x80(sf_f128 a) {
    u128 w = word(a);
    bool sign = F128::sign(w);
    int exp = F128::exp(w);
    u128 frac = F128::frac(w);
    if (exp == 0x7FFF) {
        if (frac) return convert_nan<F128, X80>(w);
        return x80_inf(sign);
    }
    if (exp == 0) {
        if (frac == 0) return x80_zero(sign);
        // Leaves frac with its leading one at the int_bit position and exp adjusted to match.
        normalize_subnormal<F128>(frac, &exp, &frac);
    } else {
        frac |= F128::int_bit;
    }
    // The shift moves the integer bit from bit 112 to bit 127, so hi64 is a full extended
    // significand and lo64 holds the bits below it for rounding at precision 80.
    u128 sig = frac << 15;
    return sf_x80_round_pack(80, sign, exp, hi64(sig), lo64(sig));
}

int32_t sf_x80_to_i32(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    // A NaN converts as if positive.
    if (exp == 0x7FFF && frac_nonzero(a.significand)) sign = false;
    // Scales the value by 2^7 for the rounding routine. For 1.0 (exp 0x3FFF) the shift is 56,
    // which leaves 0x80 from 0x8000000000000000.
    int shift = 0x4037 - exp;
    // A value too large for a positive shift still goes through a one-bit sticky shift, so the
    // packing step sees a magnitude that overflows.
    if (shift <= 0) shift = 1;
    return sf_round_pack_i32(sign, sf_shift64_right_sticky(a.significand, shift));
}

int64_t sf_x80_to_i64(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    uint64_t sig = a.significand, extra = 0;
    int shift = 0x403E - exp;
    // A negative shift means the magnitude is at least 2^64. An infinity's significand is exactly
    // 0x8000000000000000, so any other significand with exponent 0x7FFF counts as a NaN.
    if (shift < 0) return invalid_int<int64_t>(sign, exp == 0x7FFF && sig != 0x8000000000000000ull);
    // Splits the significand into integer bits in sig and the shifted-out fraction in extra for
    // rounding. At exponent 0x403E nothing moves.
    if (shift > 0) sf_shift64_extra_right_sticky(sig, 0, (int16_t)shift, &sig, &extra);
    return sf_round_pack_i64(sign, sig, extra);
}

int32_t sf_x80_to_i32_trunc(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    uint64_t sig = a.significand;
    // Exponent above 0x401E means the magnitude is at least 2^32.
    if (exp > 0x401E) return invalid_int<int32_t>(sign, exp == 0x7FFF && frac_nonzero(sig));
    // Magnitudes below 1 truncate to 0, and they are inexact unless the input is a zero.
    if (exp < 0x3FFF) {
        if (exp || sig) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    return trunc_pack_i32(sign, sig, 0x403E - exp);  // 32..63
}

int64_t sf_x80_to_i64_trunc(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    uint64_t sig = a.significand;
    // Exponent 0x403E or more means the magnitude is at least 2^63. The only value that fits is
    // sign_exp 0xC03E with an empty fraction.
    if (exp >= 0x403E) {
        // only -2^63 fits
        if (!(a.sign_exp == 0xC03E && !frac_nonzero(sig)))
            return invalid_int<int64_t>(sign, exp == 0x7FFF && frac_nonzero(sig));
        return INT64_MIN;
    }
    if (exp < 0x3FFF) {
        if (exp || sig) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    return trunc_pack_i64(sign, sig, 0x403E - exp);  // 1..63
}

sf_f32 sf_x80_to_f32(sf_x80 a) { return x80_narrow<F32>(a); }
sf_f64 sf_x80_to_f64(sf_x80 a) { return x80_narrow<F64>(a); }

sf_f128 sf_x80_to_f128(sf_x80 a) {
    if (sf_x80_is_nan(a)) return f128(convert_nan<X80, F128>(a));
    // The 63 fraction bits are split: after the integer bit is dropped, the top 48 go into the
    // high word under sign and exponent, and the low 15 go to the top of the low word.
    return f128(((uint64_t)a.sign_exp << 48) | ((a.significand << 1) >> 16), a.significand << 49);
}

// ---------------------------------------------------- round to integral

sf_x80 sf_x80_round_to_int(sf_x80 a) {
    int exp = exp_of(a);
    bool sign = sign_of(a);
    // At exponent 0x403E or above there are no fraction bits, so the value is already integral.
    if (exp >= 0x403E) {
        if (exp == 0x7FFF && frac_nonzero(a.significand)) return quiet(a);
        return a;
    }
    if (exp < 0x3FFF) {
        if (exp == 0 && !frac_nonzero(a.significand)) return a;
        sf_raise(SF_FLAG_INEXACT);
        // An exponent of 0x3FFE with a nonzero fraction marks a magnitude strictly above one half.
        if (tiny_rounds_to_one(sign, exp == 0x3FFE && frac_nonzero(a.significand)))
            return x80(sign, 0x3FFF, 0x8000000000000000ull);
        return x80_zero(sign);
    }
    // last is the weight of the units bit. At exp 0x3FFF it is bit 63, and at 0x4000 (values in
    // [2,4)) it is bit 62.
    uint64_t last = 1ull << (0x403E - exp);
    uint64_t mask = last - 1;
    sf_x80 z = a;
    if (sf_rounding_mode == SF_ROUND_NEAREST_EVEN) {
        // Adding half a unit rounds to nearest. If the bits below last are then all zero, the
        // input was an exact tie, and clearing last makes the result even.
        z.significand += last >> 1;
        if ((z.significand & mask) == 0) z.significand &= ~last;
    } else if (rounds_away(sign)) {
        // Adding mask carries any nonzero fraction into the units bit.
        z.significand += mask;
    }
    z.significand &= ~mask;
    // A carry out of bit 63 wraps the significand to zero. For 1.5 (exp 0x3FFF, sig
    // 0xC000000000000000), adding 0x4000000000000000 wraps, and the result becomes exponent
    // 0x4000, significand 0x8000000000000000, which is 2.0.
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
    if (std::max(ea, eb) == 0x7FFF) return mags_inf_nan<X80>(a, b, sign, ed, false);
    uint64_t sig0, sig1 = 0;
    int exp;
    if (ed > 0) {
        // A denormal's exponent field 0 behaves as exponent 1, so the alignment distance is one
        // less.
        if (eb == 0) --ed;
        // The shift is clamped so it fits int16_t. Any shift this large already leaves only the
        // sticky bit.
        sf_shift64_extra_right_sticky(mb, 0, (int16_t)(ed > 0x7FFF ? 0x7FFF : ed), &mb, &sig1);
        exp = ea;
    } else if (ed < 0) {
        if (ea == 0) ++ed;
        sf_shift64_extra_right_sticky(ma, 0, (int16_t)(-ed > 0x7FFF ? 0x7FFF : -ed), &ma, &sig1);
        exp = eb;
    } else {
        sig0 = ma + mb;
        bool carry = sig0 < ma;
        if (ea == 0 && !carry) {
            // With both operands denormal and no carry, the sum is renormalised by exponent
            // 1-shift before packing.
            int shift = sf_clz64(sig0);
            return sf_x80_round_pack(sf_x80_precision, sign, 1 - shift, shift >= 64 ? 0 : sig0 << shift, 0);
        }
        // two denormals whose integer bits are set carry like normals of exponent 1
        exp = ea == 0 ? 1 : ea;
        goto shift_right1;
    }
    sig0 = ma + mb;
    // If the top bit is set, no carry left bit 63, so the sum packs as it is.
    if (sig0 >> 63) return sf_x80_round_pack(sf_x80_precision, sign, exp, sig0, sig1);
shift_right1:
    // A carry wrapped out of 64 bits: shift right once, keeping the lost bit sticky, and restore
    // the carry as the integer bit.
    sf_shift64_extra_right_sticky(sig0, sig1, 1, &sig0, &sig1);
    sig0 |= 0x8000000000000000ull;
    ++exp;
    return sf_x80_round_pack(sf_x80_precision, sign, exp, sig0, sig1);
}

sf_x80 sf_x80_sub_mags(sf_x80 a, sf_x80 b, bool sign) {
    int ea = exp_of(a), eb = exp_of(b);
    uint64_t ma = a.significand, mb = b.significand;
    int ed = ea - eb;
    if (std::max(ea, eb) == 0x7FFF) return mags_inf_nan<X80>(a, b, sign, ed, true);
    uint64_t sig0, sig1 = 0;
    int exp;
    if (ed > 0) {
        if (eb == 0) --ed;
        sf_shift128_right_sticky(mb, 0, ed, &mb, &sig1);
        // The subtraction is 128-bit so the bits shifted out of mb still borrow from ma.
        u128 d = w128(ma, 0) - w128(mb, sig1);
        sig0 = hi64(d);
        sig1 = lo64(d);
        exp = ea;
    } else if (ed < 0) {
        if (ea == 0) ++ed;
        sf_shift128_right_sticky(ma, 0, -ed, &ma, &sig1);
        u128 d = w128(mb, 0) - w128(ma, sig1);
        sig0 = hi64(d);
        sig1 = lo64(d);
        exp = eb;
        // b has the larger magnitude, so the difference takes the opposite sign.
        sign = !sign;
    } else {
        // Two denormals are treated as exponent 1, as in addition.
        if (ea == 0) ea = eb = 1;
        if (mb < ma) {
            sig0 = ma - mb;
            exp = ea;
        } else if (ma < mb) {
            sig0 = mb - ma;
            exp = eb;
            sign = !sign;
        } else {
            // An exact cancellation gives +0, except in round-down mode where it gives -0.
            return x80_zero(sf_rounding_mode == SF_ROUND_DOWN);
        }
    }
    // Cancellation can clear leading bits, so the result is renormalised before rounding.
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

namespace sf {

template <>
sf_x80 mul_sig<X80>(bool sign, int ea, int eb, uint64_t ma, uint64_t mb) {
    // Assumes the product's leading one sits at bit 127. Two significands with bit 63 set give a
    // product in [2^126, 2^128).
    int exp = ea + eb - 0x3FFE;
    u128 p = (u128)ma * mb;
    // If bit 127 is clear, the product is shifted up one and the exponent lowered.
    if ((int64_t)hi64(p) > 0) {
        p <<= 1;
        --exp;
    }
    return sf_x80_round_pack(sf_x80_precision, sign, exp, hi64(p), lo64(p));
}

}  // namespace sf

sf_x80 sf_x80_mul(sf_x80 a, sf_x80 b) { return mul<X80>(a, b); }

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
            // 0/0 is invalid; any other x/0 raises divide-by-zero.
            if (ea == 0 && ma == 0) return invalid();
            sf_raise(SF_FLAG_DIVBYZERO);
            return x80_inf(sign);
        }
        normalize_subnormal<X80>(mb, &eb, &mb);
    }
    if (ea == 0) {
        if (ma == 0) return x80_zero(sign);
        normalize_subnormal<X80>(ma, &ea, &ma);
    }
    int exp = ea - eb + 0x3FFE;
    uint64_t rem1 = 0;
    // Halving ma makes the quotient of ma over mb smaller than one word. The bit shifted out is
    // kept in rem1, and the exponent makes up the halving.
    if (mb <= ma) {
        rem1 = ma << 63;
        ma >>= 1;
        ++exp;
    }
    uint64_t q0 = sf_div128_estimate(ma, rem1, mb);
    u128 rem = w128(ma, rem1) - (u128)mb * q0;
    // The estimate can be too high, so the quotient is stepped down until the partial remainder is
    // no longer negative.
    while (neg128(rem)) {
        --q0;
        rem += mb;
    }
    uint64_t q1 = sf_div128_estimate(lo64(rem), 0, mb);
    // Only when the low 63 bits of q1 are within 4 of zero could the estimate's error change
    // rounding. In that case the exact remainder decides the sticky bit.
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
        // An infinite dividend is invalid unless one of the operands is a NaN.
        if (frac_nonzero(ma) || (eb == 0x7FFF && frac_nonzero(mb))) return sf_x80_propagate_nan(a, b);
        return invalid();
    }
    if (eb == 0x7FFF) {
        if (frac_nonzero(mb)) return sf_x80_propagate_nan(a, b);
        return a;
    }
    if (eb == 0) {
        if (mb == 0) return invalid();
        normalize_subnormal<X80>(mb, &eb, &mb);
    }
    if (ea == 0) {
        if (!frac_nonzero(ma)) return a;
        normalize_subnormal<X80>(ma, &ea, &ma);
    }
    mb |= 0x8000000000000000ull;
    bool sign = sign_of(a);
    int ed = ea - eb;
    u128 arem = w128(ma, 0);
    // If a is below half of b, a is already the nearest remainder.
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
        // Lowering the estimate by 2 keeps it at or below the true quotient, so arem never goes
        // negative; each round then shifts 62 new bits in.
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
        // The final step takes only ed quotient bits; the loop below adds back any the lowered
        // estimate missed.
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
    // The remainder is the one nearer zero: either arem or the divisor minus arem with flipped
    // sign. A tie goes to the choice that makes the quotient even.
    u128 alt = t - arem;
    if (alt < arem || (alt == arem && (q & 1))) {
        arem = alt;
        sign = !sign;
    }
    // The remainder is exact, so it is packed at full 80-bit precision.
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
        // The square root of -0 is -0; any other negative input is invalid.
        if (ea == 0 && ma == 0) return a;
        return invalid();
    }
    if (unnormal(ea, ma)) {
        if (ma == 0) return x80_zero(false);
        normalize_unnormal(&ea, &ma);
    }
    if (ea == 0) {
        if (ma == 0) return x80_zero(false);
        normalize_subnormal<X80>(ma, &ea, &ma);
    }
    // The unbiased exponent is halved with an arithmetic shift that floors. For ea 0x4000 (values
    // in [2,4)) this gives 0x3FFF.
    int exp = ((ea - 0x3FFF) >> 1) + 0x3FFF;
    // An odd exponent drops one more bit, so the halved exponent still describes the root.
    u128 av = w128(ma, 0) >> (2 + (ea & 1));
    uint64_t z1;
    uint64_t d = sqrt_words((int16_t)ea, (uint32_t)(ma >> 32), av, 0x3FFFFFFFFFFFFFFFull, &z1) << 1;
    // The root is shifted left one bit across both words, with the top bit of z1 moving into sig0.
    uint64_t sig0 = d | (z1 >> 63);
    uint64_t sig1 = z1 << 1;
    return sf_x80_round_pack(sf_x80_precision, false, exp, sig0, sig1);
}

// ----------------------------------------------------------- comparisons

SF_COMPARISONS(x80, sf_x80, X80, )

// Software floating point: float32, float64 and 128-bit quadruple operations.
// Each operation is written once over the format description (F32, F64 and,
// where its logic is the same, F128 as one 128-bit word); only the steps that
// really differ with the width are written per format.
#include "softfloat_internal.h"

using namespace sf;

namespace {

// UInt<F> holds a whole encoding of F; for the quadruple it is u128.
template <class F>
using UInt = typename F::uint;

// ---- quadruple fields, for the steps kept in two-word form
inline int e128(sf_f128 a) { return (a.high >> 48) & 0x7FFF; }
// The top 48 fraction bits, without sign and exponent.
inline uint64_t frac0(sf_f128 a) { return a.high & 0x0000FFFFFFFFFFFFull; }
inline bool s128(sf_f128 a) { return a.high >> 63; }
// Adds instead of ORing, so an integer bit at bit 48 of f0 carries one into the exponent;
// sf_f128_add_mags relies on this when two subnormals sum past the fraction.
inline sf_f128 pack128(bool s, uint64_t e, uint64_t f0, uint64_t f1) {
    return f128(((uint64_t)s << 63) + (e << 48) + f0, f1);
}
// Place of the quadruple's integer bit in its high word.
constexpr uint64_t F128_INT_BIT = 0x0001000000000000ull;

// The significand in one 64-bit word, anything below folded into bit 0, and
// the place of its integer bit there.
template <class F>
uint64_t high_sig(UInt<F> sig) {
    // Formats of 64 bits or fewer shift their word to the top of a uint64_t; the quadruple keeps
    // its high word and folds any low-word 1 into bit 0.
    if constexpr (F::bits <= 64) return (uint64_t)sig << (64 - F::bits);
    else return hi64(sig) | (uint64_t)(lo64(sig) != 0);
}
// Where the integer bit lands in high_sig's result: 55 for float32 (64 − 32 + 23), 52 for float64
// and 48 for the quadruple.
template <class F>
constexpr int high_sig_top = F::bits <= 64 ? 64 - F::bits + F::frac_bits : F::frac_bits - 64;

// ====================================================== integers to floats

template <class F, typename I>
UInt<F> int_to(I a) {
    using U = UInt<F>;
    // Zero maps to +0, the all-zero pattern.
    if (a == 0) return 0;
    bool sign;
    uint64_t abs = int_magnitude(a, &sign);
    // leading one at the integer bit: exact
    int shift = sf_clz64(abs) - (63 - F::frac_bits);
    if (shift >= 0) return F::pack(sign, (U)(F::bias + F::frac_bits - 1 - shift), (U)abs << shift);
    if constexpr (F::frac_bits < 63) {
        // Otherwise the integer has more significant bits than the format holds and is shifted
        // into round_pack's layout with lost bits kept sticky. Float64 needs this only from 2^53
        // up.
        shift += F::round_bits;
        uint64_t sig = shift >= 0 ? abs << shift : shift_right_sticky(abs, -shift);
        return round_pack<F>(sign, (int16_t)(F::bias + F::bits - 3 - shift), (U)sig);
    } else {
        return 0;  // every integer fits
    }
}

// ====================================================== floats to integers

template <class F>
int32_t to_i32(UInt<F> a) {
    int exp = F::exp(a);
    UInt<F> frac = F::frac(a);
    bool sign = F::sign(a);
    // A NaN converts as positive, so its out-of-range magnitude gives INT32_MAX.
    if (exp == F::exp_max && frac) sign = false;
    if (exp) frac |= F::int_bit;
    // seven bits below the units
    int shift = F::bias + high_sig_top<F> - 7 - exp;
    uint64_t abs = high_sig<F>(frac);
    // shift <= 0 occurs only for magnitudes far past 2^31, which sf_round_pack_i32 reports as
    // invalid without any shift.
    if (shift > 0) abs = sf_shift64_right_sticky(abs, shift);
    return sf_round_pack_i32(sign, abs);
}

template <class F>
int64_t to_i64(UInt<F> a) {
    int exp = F::exp(a);
    UInt<F> frac = F::frac(a);
    bool sign = F::sign(a);
    // Shifting by this count moves the units bit to bit 0 of whole and the fraction bits into
    // extra.
    int shift = F::bias + 63 - exp;
    // A negative shift means |a| >= 2^64. Exponent bias + 63 still continues, and
    // sf_round_pack_i64 accepts only −2^63 there.
    if (shift < 0) return invalid_int<int64_t>(sign, exp == F::exp_max && frac);
    if (exp) frac |= F::int_bit;
    uint64_t whole, extra;
    // The integer bit is first placed at bit 63.
    sf_shift64_extra_right_sticky((uint64_t)frac << (63 - F::frac_bits), 0, (int16_t)shift, &whole, &extra);
    return sf_round_pack_i64(sign, whole, extra);
}

template <class F>
int32_t to_i32_trunc(UInt<F> a) {
    int exp = F::exp(a);
    UInt<F> frac = F::frac(a);
    bool sign = F::sign(a);
    if (exp > F::bias + 31) return invalid_int<int32_t>(sign, exp == F::exp_max && frac);
    // |a| < 1 truncates to zero, inexact unless a is ±0.
    if (exp < F::bias) {
        if (exp || frac) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    // The count brings the units bit to bit 0 of the high_sig word.
    return trunc_pack_i32(sign, high_sig<F>(frac | F::int_bit), F::bias + high_sig_top<F> - exp);
}

template <class F>
int64_t to_i64_trunc(UInt<F> a) {
    int exp = F::exp(a);
    UInt<F> frac = F::frac(a);
    bool sign = F::sign(a);
    // The whole encoding is compared with −2^63, so any fraction bit, a NaN or a positive sign is
    // invalid.
    if (exp >= F::bias + 63) {
        // only -2^63 fits
        if (a != F::pack(true, F::bias + 63, 0)) return invalid_int<int64_t>(sign, exp == F::exp_max && frac);
        return INT64_MIN;
    }
    if (exp < F::bias) {
        if (exp || frac) sf_raise(SF_FLAG_INEXACT);
        return 0;
    }
    // Integer bit at bit 63, shifted right by bias + 63 − exp.
    return trunc_pack_i64(sign, (uint64_t)(frac | F::int_bit) << (63 - F::frac_bits), F::bias + 63 - exp);
}

// ====================================================== between the formats

// Into a format with fewer fraction bits: rounds.
template <class From, class To>
UInt<To> narrow(UInt<From> a) {
    using U = UInt<To>;
    int exp = From::exp(a);
    UInt<From> frac = From::frac(a);
    bool sign = From::sign(a);
    // A NaN converts through convert_nan, and infinity stays infinity in the narrower format.
    if (exp == From::exp_max) {
        if (frac) return convert_nan<From, To>(a);
        return To::inf(sign);
    }
    // Moves the fraction just under bit (bits − 2), keeping lower bits sticky; from float64 to
    // float32 this is a right shift of 22.
    U sig = (U)shift_right_sticky(frac, From::frac_bits - (To::bits - 2));
    if (exp || sig) {
        // The integer bit goes at bit (bits − 2), and the exponent is rebiased one lower: the
        // layout add_mags also hands to round_pack.
        sig |= (U)1 << (To::bits - 2);
        exp -= From::bias - To::bias + 1;
    }
    return round_pack<To>(sign, (int16_t)exp, sig);
}

// ====================================================== round to integral

template <class F>
UInt<F> round_to_int(UInt<F> a) {
    using U = UInt<F>;
    int exp = F::exp(a);
    bool sign = F::sign(a);
    // With no fraction bits below the units, the value is already integral; only NaNs change.
    if (exp >= F::bias + F::frac_bits) {
        if (exp == F::exp_max && F::frac(a)) {
            if (F::is_snan(a)) sf_raise(SF_FLAG_INVALID);
            return F::quiet(a);
        }
        return a;
    }
    if (exp < F::bias) {
        // ±0 returns unchanged; shifting out the sign tests everything else.
        if ((U)(a << 1) == 0) return a;
        sf_raise(SF_FLAG_INEXACT);
        // exp == bias − 1 with a nonzero fraction means 0.5 < |a| < 1.
        bool one = tiny_rounds_to_one(sign, exp == F::bias - 1 && F::frac(a));
        return F::pack(sign, one ? F::bias : 0, 0);
    }
    // last is the encoding bit for the units place. Example: float32 2.5 (0x40200000) gives last
    // 0x400000 and mask 0x3FFFFF.
    U last = (U)1 << (F::bias + F::frac_bits - exp);
    U mask = last - 1;
    U z = a;
    if (sf_rounding_mode == SF_ROUND_NEAREST_EVEN) {
        // Half a unit is added to the encoding itself, so a carry can run into the exponent.
        // Example: 2.5 becomes 0x40400000 with zero low bits, a tie, and clearing last gives 2.0;
        // 3.5 carries to 0x40800000, which is 4.0.
        z += last >> 1;
        if ((z & mask) == 0) z &= ~last;
    } else if (rounds_away(sign)) {
        // Away from zero, any nonzero fraction bit carries into the units.
        z += mask;
    }
    z &= ~mask;
    // Inexact when any fraction bit was dropped.
    if (z != a) sf_raise(SF_FLAG_INEXACT);
    return z;
}

// ============================================= addition and subtraction

// The fraction of the operand with the smaller exponent e, aligned to the
// other one dist places higher (a subnormal's exponent counts one more).
template <typename U>
U align_smaller(U frac, int e, int dist, U int_bit) {
    // A subnormal has no integer bit and counts as exponent 1, so it sits one place closer.
    if (e == 0) --dist;
    else frac |= int_bit;
    return shift_right_sticky(frac, dist);
}

template <class F>
UInt<F> add_mags(UInt<F> a, UInt<F> b, bool sign) {
    using U = UInt<F>;
    // Fractions are shifted one less than round_bits, so the integer bit is at (bits − 3) and
    // leaves room for the sum's carry.
    constexpr int shift = F::round_bits - 1;
    constexpr U int_bit = (U)1 << (F::bits - 3);
    int ea = F::exp(a), eb = F::exp(b);
    U fa = F::frac(a) << shift, fb = F::frac(b) << shift;
    int ed = ea - eb;
    // Infinities and NaNs are handled by mags_inf_nan.
    if (std::max(ea, eb) == F::exp_max) return mags_inf_nan<F>(a, b, sign, ed, false);
    int exp;
    U sig;
    if (ed > 0) {
        fb = align_smaller(fb, eb, ed, int_bit);
        exp = ea;
    } else if (ed < 0) {
        fa = align_smaller(fa, ea, -ed, int_bit);
        exp = eb;
    } else {
        // Two subnormals add exactly; a carry past the fraction lands in the exponent field as the
        // smallest normal.
        if (ea == 0) return F::zero(sign) + ((fa + fb) >> shift);
        // The two integer bits sum to int_bit << 1, at bit (bits − 2), which is the same layout
        // the unequal case reaches after doubling.
        sig = (int_bit << 1) + fa + fb;
        return round_pack<F>(sign, (int16_t)ea, sig);
    }
    // the larger operand's integer bit, then the sum doubled to put it at bits - 2
    U sum = int_bit + fa + fb;
    sig = sum << 1;
    --exp;
    // If doubling reached the top bit, the sum had already carried, so it is kept undoubled and
    // the exponent restored.
    if (sig >> (F::bits - 1)) {
        sig = sum;
        ++exp;
    }
    return round_pack<F>(sign, (int16_t)exp, sig);
}
// The quadruple sum keeps its extra bits in a third word.
template <>
u128 add_mags<F128>(u128 a, u128 b, bool sign) {
    return word(sf_f128_add_mags(f128(a), f128(b), sign));
}

template <class F>
UInt<F> sub_mags(UInt<F> a, UInt<F> b, bool sign) {
    using U = UInt<F>;
    // Integer bit at (bits − 2); fractions shifted by round_bits.
    constexpr U int_bit = (U)1 << (F::bits - 2);
    int ea = F::exp(a), eb = F::exp(b);
    U fa = F::frac(a) << F::round_bits, fb = F::frac(b) << F::round_bits;
    int ed = ea - eb;
    if (std::max(ea, eb) == F::exp_max) return mags_inf_nan<F>(a, b, sign, ed, true);
    int exp;
    U sig;
    if (ed > 0) {
        fb = align_smaller(fb, eb, ed, int_bit);
        fa |= int_bit;
        sig = fa - fb;
        exp = ea;
    } else if (ed < 0) {
        fa = align_smaller(fa, ea, -ed, int_bit);
        fb |= int_bit;
        sig = fb - fa;
        exp = eb;
        sign = !sign;
    } else {
        // Two subnormals count as exponent 1, so the normalizer receives 0.
        if (ea == 0) ea = eb = 1;
        if (fb < fa) {
            sig = fa - fb;
            exp = ea;
        } else if (fa < fb) {
            sig = fb - fa;
            exp = eb;
            sign = !sign;
        } else {
            // Exact cancellation gives +0, or −0 when rounding down.
            return F::zero(sf_rounding_mode == SF_ROUND_DOWN);
        }
    }
    // The quadruple difference goes to the two-word normalizer, which finds the leading one
    // itself.
    if constexpr (std::is_same_v<F, F128>) {
        return word(sf_f128_normalize_round_pack(sign, exp - 15, hi64(sig), lo64(sig)));
    } else {
        return normalize_round_pack<F>(sign, (int16_t)(exp - 1), sig);
    }
}

template <class F>
UInt<F> add(UInt<F> a, UInt<F> b) {
    bool sa = F::sign(a);
    // Equal signs add magnitudes and unequal signs subtract; the result takes a's sign, which
    // sub_mags flips when |b| is larger.
    return sa == F::sign(b) ? add_mags<F>(a, b, sa) : sub_mags<F>(a, b, sa);
}
template <class F>
UInt<F> sub(UInt<F> a, UInt<F> b) {
    bool sa = F::sign(a);
    // Subtraction is addition with b's sign inverted, so the two branches swap.
    return sa == F::sign(b) ? sub_mags<F>(a, b, sa) : add_mags<F>(a, b, sa);
}

// =============================================================== division

// sa / sb for sb <= 2 sa < 2 sb: (sa << width) / sb with a sticky bit 0.
inline uint32_t div_sticky(uint32_t sa, uint32_t sb) {
    uint32_t q = (uint32_t)(((uint64_t)sa << 32) / sb);
    // Nonzero low six bits already mark the quotient as inexact; only when they are zero is the
    // exact product checked to set the sticky bit.
    if ((q & 0x3F) == 0) q |= (uint32_t)((uint64_t)sb * q != (uint64_t)sa << 32);
    return q;
}
inline uint64_t div_sticky(uint64_t sa, uint64_t sb) {
    uint64_t q = sf_div128_estimate(sa, 0, sb);
    // The estimate is corrected with an exact remainder only near a boundary where it could change
    // rounding.
    if ((q & 0x1FF) <= 2) {
        u128 rem = w128(sa, 0) - (u128)sb * q;
        while (neg128(rem)) {
            --q;
            rem += sb;
        }
        q |= (uint64_t)(lo64(rem) != 0);
    }
    return q;
}

template <class F>
UInt<F> div_sig(bool sign, int ea, int eb, UInt<F> fa, UInt<F> fb) {
    using U = UInt<F>;
    int exp = ea - eb + F::bias - 2;
    U sa = (fa | F::int_bit) << F::round_bits, sb = (fb | F::int_bit) << (F::round_bits + 1);
    // When a's significand is at least b's, sa is halved and the exponent raised. Either way sa/sb
    // lies in [1/4, 1/2), so the quotient's leading one lands at bit (bits − 2).
    if (sb <= sa + sa) {
        sa >>= 1;
        ++exp;
    }
    return round_pack<F>(sign, (int16_t)exp, div_sticky(sa, sb));
}
template <>
u128 div_sig<F128>(bool sign, int ea, int eb, u128 fa, u128 fb) {
    int exp = ea - eb + 0x3FFD;
    u128 sa = (fa | F128::int_bit) << 15;
    u128 sb = (fb | F128::int_bit) << 15;
    // Halving when sb <= sa keeps sa < sb, so the first quotient word fits in 64 bits.
    if (sb <= sa) {
        sa >>= 1;
        ++exp;
    }
    uint64_t bh = hi64(sb), bl = lo64(sb);
    // q0 is the high quotient word; the exact 192-bit remainder lowers it until the remainder is
    // nonnegative.
    uint64_t q0 = sf_div128_estimate(hi64(sa), lo64(sa), bh);
    uint64_t t0, t1, t2;
    sf_mul128_by64(bh, bl, q0, &t0, &t1, &t2);
    u192 rem = sub192(u192{hi64(sa), lo64(sa), 0}, u192{t0, t1, t2});
    while (neg192(rem)) {
        --q0;
        rem = add192(rem, u192{0, bh, bl});
    }
    // q1 comes from the remainder and is corrected exactly only when its low 14 bits are small.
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
    // Right 15 places with sticky bits, so the integer bit reaches bit 48 of z0.
    sf_shift128_extra_right_sticky(q0, q1, 0, 15, &z0, &z1, &z2);
    return word(sf_f128_round_pack(sign, exp, z0, z1, z2));
}

template <class F>
UInt<F> div(UInt<F> a, UInt<F> b) {
    int ea = F::exp(a), eb = F::exp(b);
    UInt<F> fa = F::frac(a), fb = F::frac(b);
    bool sign = F::sign(a) != F::sign(b);
    // Order of cases: a NaN in a, then ∞/∞ is invalid, then ∞/finite gives infinity.
    if (ea == F::exp_max) {
        if (fa) return propagate_nan<F>(a, b);
        if (eb == F::exp_max) {
            if (fb) return propagate_nan<F>(a, b);
            return invalid_nan<F>();
        }
        return F::inf(sign);
    }
    if (eb == F::exp_max) {
        if (fb) return propagate_nan<F>(a, b);
        // finite/∞ gives a signed zero.
        return F::zero(sign);
    }
    if (eb == 0) {
        if (fb == 0) {
            // 0/0 is invalid; any other x/0 raises divide-by-zero and gives infinity.
            if (ea == 0 && fa == 0) return invalid_nan<F>();
            sf_raise(SF_FLAG_DIVBYZERO);
            return F::inf(sign);
        }
        normalize_subnormal<F>(fb, &eb, &fb);
    }
    if (ea == 0) {
        // 0/x gives a signed zero.
        if (fa == 0) return F::zero(sign);
        normalize_subnormal<F>(fa, &ea, &fa);
    }
    return div_sig<F>(sign, ea, eb, fa, fb);
}

// ============================================================== remainder
// rem_quotient takes the significands with their integer bits and the
// exponent difference (at least -1); it leaves sa reduced below 2 sb, both
// scaled alike, and returns the low bits of the quotient.

uint32_t rem_quotient(int ed, uint32_t& sa, uint32_t& sb) {
    uint32_t q;
    // Small exponent differences need a single 64/32 division; larger ones go through the loop
    // below.
    if (ed < 32) {
        sa <<= 8;
        sb <<= 8;
        // At ed = −1, a's exponent is one lower, so sa is halved.
        if (ed < 0) sa >>= 1;
        q = sb <= sa;
        if (q) sa -= sb;
        if (ed > 0) {
            // The division yields the top ed bits of the quotient, and q·sb is then removed from
            // sa shifted by the same amount.
            q = (uint32_t)((((uint64_t)sa << 32) / sb) >> (32 - ed));
            sb >>= 2;
            sa = ((sa >> 1) << (ed - 1)) - sb * q;
        } else {
            sa >>= 2;
            sb >>= 2;
        }
    } else {
        if (sb <= sa) sa -= sb;
        // Widened so each estimate divides by a 64-bit divisor whose leading bits are set.
        uint64_t a64 = (uint64_t)sa << 40, b64 = (uint64_t)sb << 40;
        uint64_t q64;
        ed -= 64;
        while (ed > 0) {
            q64 = sf_div128_estimate(a64, 0, b64);
            q64 = q64 > 2 ? q64 - 2 : 0;
            // q is lowered by 2 so it does not overshoot, and the next partial remainder is formed
            // by wrapping subtraction from zero.
            a64 = 0 - (((uint64_t)sb * q64) << 38);
            // Each round removes 62 bits of the exponent difference.
            ed -= 62;
        }
        ed += 64;
        q64 = sf_div128_estimate(a64, 0, b64);
        q64 = q64 > 2 ? q64 - 2 : 0;
        // The last round keeps only the top ed bits of the quotient.
        q = (uint32_t)(q64 >> (64 - ed));
        sb <<= 6;
        sa = (uint32_t)(((a64 >> 33) << (ed - 1))) - sb * q;
    }
    return q;
}

uint64_t rem_quotient(int ed, uint64_t& sa, uint64_t& sb) {
    sa <<= 11;
    sb <<= 11;
    if (ed < 0) sa >>= 1;
    // One subtraction first brings sa below sb.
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
    return q;
}

uint64_t rem_quotient(int ed, u128& sa, u128& sb) {
    // The extra halving for ed = −1 is folded into a shift one place shorter.
    sa <<= 15 - (ed < 0);
    sb <<= 15;
    uint64_t q = sb <= sa;
    if (q) sa -= sb;
    ed -= 64;
    uint64_t t0, t1, t2;
    while (ed > 0) {
        q = sf_div128_estimate(hi64(sa), lo64(sa), hi64(sb));
        // Quadruple estimates are lowered by 4 before use.
        q = q > 4 ? q - 4 : 0;
        sf_mul128_by64(hi64(sb), lo64(sb), q, &t0, &t1, &t2);
        // top two words of the 192-bit product shifted left 61
        u128 term = (w128(t0, t1) << 61) | (t2 >> 3);
        sa = w128(hi64(sa << 61), 0) - term;
        // Each round removes 61 bits of the difference.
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
    return q;
}

template <class F>
UInt<F> rem(UInt<F> a, UInt<F> b) {
    using U = UInt<F>;
    int ea = F::exp(a), eb = F::exp(b);
    U fa = F::frac(a), fb = F::frac(b);
    bool sign = F::sign(a);
    if (ea == F::exp_max) {
        if (fa || (eb == F::exp_max && fb)) return propagate_nan<F>(a, b);
        return invalid_nan<F>();
    }
    if (eb == F::exp_max) {
        if (fb) return propagate_nan<F>(a, b);
        return a;
    }
    if (eb == 0) {
        if (fb == 0) return invalid_nan<F>();
        normalize_subnormal<F>(fb, &eb, &fb);
    }
    if (ea == 0) {
        if (fa == 0) return a;
        normalize_subnormal<F>(fa, &ea, &fa);
    }
    int ed = ea - eb;
    // With ed < −1, |a| < |b|/2, so a is already the remainder.
    if (ed < -1) return a;
    U sa = fa | F::int_bit, sb = fb | F::int_bit;
    U q = rem_quotient(ed, sa, sb);
    // step past the remainder, then keep the nearer of the last two
    constexpr int top = F::bits - 1;
    U alt;
    // Subtracts sb until sa turns negative (top bit set); alt keeps the last nonnegative value,
    // and q counts one past it.
    do {
        alt = sa;
        ++q;
        sa -= sb;
    } while (!(sa >> top));
    // mean = 2·alt − sb. A negative mean means alt is nearer; zero is a tie, resolved to alt when
    // alt's quotient, q − 1, is even.
    U mean = sa + alt;
    if ((mean >> top) || (mean == 0 && (q & 1))) sa = alt;
    bool zsign = sa >> top;
    // A negative remainder flips the result's sign, and its magnitude is normalized.
    if (zsign) sa = 0 - sa;
    if constexpr (std::is_same_v<F, F128>) {
        return word(sf_f128_normalize_round_pack(sign != zsign, eb - 4, hi64(sa), lo64(sa)));
    } else {
        // The remainder is on b's scale, so eb is its exponent.
        return normalize_round_pack<F>(sign != zsign, (int16_t)eb, sa);
    }
}

// ============================================================ square root
// sqrt_sig gets a positive finite nonzero operand with a normalised fraction.

template <class F>
UInt<F> sqrt_sig(int ea, int exp, UInt<F> fa);

template <>
uint32_t sqrt_sig<F32>(int ea, int exp, uint32_t fa) {
    // The integer bit moves to bit 31.
    uint32_t sa = (fa | 0x00800000) << 8;
    // Raised by 2 so the correction loop only needs to lower it.
    uint32_t z = sf_sqrt32_estimate((int16_t)ea, sa) + 2;
    // The exact remainder is computed only near a rounding boundary, when the low seven bits are
    // at most 5.
    if ((z & 0x7F) <= 5) {
        // z < 2 only if the + 2 wrapped, so the largest significand is used.
        if (z < 2) return sf_f32_round_pack(false, (int16_t)exp, 0x7FFFFFFF);
        // Halving for an odd exponent matches the estimate's scaling.
        sa >>= ea & 1;
        int64_t rem = (int64_t)(((uint64_t)sa << 32) - (uint64_t)z * z);
        while (rem < 0) {
            --z;
            rem += (int64_t)(((uint64_t)z << 1) | 1);
        }
        // Sets the sticky bit when the root is inexact.
        z |= (uint32_t)(rem != 0);
    }
    // Right one place, with sticky bits, into round_pack's layout.
    z = sf_shift32_right_sticky(z, 1);
    return sf_f32_round_pack(false, (int16_t)exp, z);
}

template <>
uint64_t sqrt_sig<F64>(int ea, int exp, uint64_t fa) {
    uint64_t sa = fa | 0x0010000000000000ull;
    // The estimate uses the top 32 significand bits, moving integer bit 52 to bit 31.
    uint64_t z32 = sf_sqrt32_estimate((int16_t)ea, (uint32_t)(sa >> 21));
    // Shifts 9 or 8 places depending on exponent parity.
    sa <<= 9 - (ea & 1);
    // One division refines the 32-bit estimate to 64 bits.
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

template <>
u128 sqrt_sig<F128>(int ea, int exp, u128 fa) {
    uint64_t a0 = hi64(fa) | F128_INT_BIT, a1 = lo64(fa);
    u128 av = w128(a0, a1) << (13 - (ea & 1));
    uint64_t z1;
    // sqrt_words checks its low word exactly when the 13 bits under 0x1FFF are small.
    uint64_t z0 = sqrt_words((int16_t)ea, (uint32_t)(a0 >> 17), av, 0x1FFF, &z1);
    uint64_t s0, s1, s2;
    // Right 14 places with sticky bits puts the integer bit at bit 48.
    sf_shift128_extra_right_sticky(z0, z1, 0, 14, &s0, &s1, &s2);
    return word(sf_f128_round_pack(false, exp, s0, s1, s2));
}

template <class F>
UInt<F> sqrt(UInt<F> a) {
    int ea = F::exp(a);
    UInt<F> fa = F::frac(a);
    bool sign = F::sign(a);
    if (ea == F::exp_max) {
        // A NaN propagates, +∞ returns itself, and −∞ is invalid.
        if (fa) return propagate_nan<F>(a, 0);
        if (!sign) return a;
        return invalid_nan<F>();
    }
    if (sign) {
        // −0 returns −0; every other negative operand is invalid.
        if (ea == 0 && fa == 0) return a;
        return invalid_nan<F>();
    }
    if (ea == 0) {
        if (fa == 0) return 0;
        normalize_subnormal<F>(fa, &ea, &fa);
    }
    // The exponent is halved with an arithmetic shift, which floors negative unbiased values;
    // parity is left to sqrt_sig through ea & 1.
    return sqrt_sig<F>(ea, ((ea - F::bias) >> 1) + F::bias - 1, fa);
}

}  // namespace

// ========================================================= multiplication

namespace sf {

template <class F>
typename F::value mul_sig(bool sign, int ea, int eb, typename F::uint fa, typename F::uint fb) {
    using U = typename F::uint;
    using Wide = std::conditional_t<F::bits == 32, uint64_t, u128>;
    int exp = ea + eb - F::bias;
    Wide p = (Wide)((fa | F::int_bit) << F::round_bits) * ((fb | F::int_bit) << (F::round_bits + 1));
    // The product's low half only contributes a sticky bit.
    U sig = (U)(p >> F::bits) | (U)((U)p != 0);
    // A significand product below 2 leaves bit (bits − 2) clear; one left shift and a lower
    // exponent restore the layout.
    if (!((sig >> (F::bits - 2)) & 1)) {
        sig <<= 1;
        --exp;
    }
    return round_pack<F>(sign, (int16_t)exp, sig);
}
template <>
u128 mul_sig<F128>(bool sign, int ea, int eb, u128 fa, u128 fb) {
    int exp = ea + eb - 0x4000;
    uint64_t a0 = hi64(fa) | F128_INT_BIT, a1 = lo64(fa);
    // b's fraction, without its integer bit, shifted up 16.
    u128 bs = w128(hi64(fb) & 0x0000FFFFFFFFFFFFull, lo64(fb)) << 16;
    uint64_t z0, z1, z2, z3;
    sf_mul128_wide(a0, a1, hi64(bs), lo64(bs), &z0, &z1, &z2, &z3);
    u128 upper = w128(z0, z1) + w128(a0, a1);  // b's integer bit
    // The lowest product word folds into the sticky word.
    z2 |= (uint64_t)(z3 != 0);
    z0 = hi64(upper);
    z1 = lo64(upper);
    // A product of 2 or more is shifted right once with sticky bits, and the exponent is raised.
    if (z0 >= 2 * F128_INT_BIT) {
        sf_shift128_extra_right_sticky(z0, z1, z2, 1, &z0, &z1, &z2);
        ++exp;
    }
    return word(sf_f128_round_pack(sign, exp, z0, z1, z2));
}

}  // namespace sf

// ===================================================== the public names

sf_f32 sf_i32_to_f32(int32_t a) { return int_to<F32>(a); }
sf_f64 sf_i32_to_f64(int32_t a) { return int_to<F64>(a); }
sf_f128 sf_i32_to_f128(int32_t a) { return f128(int_to<F128>(a)); }
sf_f32 sf_i64_to_f32(int64_t a) { return int_to<F32>(a); }
sf_f64 sf_i64_to_f64(int64_t a) { return int_to<F64>(a); }
sf_f128 sf_i64_to_f128(int64_t a) { return f128(int_to<F128>(a)); }

sf_f64 sf_f32_to_f64(sf_f32 a) { return widen<F32, F64>(a); }
sf_f128 sf_f32_to_f128(sf_f32 a) { return f128(widen<F32, F128>(a)); }
sf_f128 sf_f64_to_f128(sf_f64 a) { return f128(widen<F64, F128>(a)); }
sf_f32 sf_f64_to_f32(sf_f64 a) { return narrow<F64, F32>(a); }
sf_f32 sf_f128_to_f32(sf_f128 a) { return narrow<F128, F32>(word(a)); }
sf_f64 sf_f128_to_f64(sf_f128 a) { return narrow<F128, F64>(word(a)); }

sf_f32 sf_f32_add_mags(sf_f32 a, sf_f32 b, bool sign) { return add_mags<F32>(a, b, sign); }
sf_f64 sf_f64_add_mags(sf_f64 a, sf_f64 b, bool sign) { return add_mags<F64>(a, b, sign); }

// The operations the three formats share.
#define SF_WORD_OPS(P, T, F)                                                                      \
    int32_t sf_##P##_to_i32(T a) { return to_i32<F>(word(a)); }                                   \
    int32_t sf_##P##_to_i32_trunc(T a) { return to_i32_trunc<F>(word(a)); }                       \
    T sf_##P##_round_to_int(T a) { return from_word(round_to_int<F>(word(a))); }                  \
    T sf_##P##_add(T a, T b) { return from_word(add<F>(word(a), word(b))); }                      \
    T sf_##P##_sub(T a, T b) { return from_word(sub<F>(word(a), word(b))); }                      \
    T sf_##P##_sub_mags(T a, T b, bool sign) { return from_word(sub_mags<F>(word(a), word(b), sign)); } \
    T sf_##P##_mul(T a, T b) { return from_word(mul<F>(word(a), word(b))); }                      \
    T sf_##P##_div(T a, T b) { return from_word(div<F>(word(a), word(b))); }                      \
    T sf_##P##_rem(T a, T b) { return from_word(rem<F>(word(a), word(b))); }                      \
    T sf_##P##_sqrt(T a) { return from_word(sqrt<F>(word(a))); }                                  \
    SF_COMPARISONS(P, T, F, word)

// Each expansion defines the word-form operations of one format on top of the templates above.
SF_WORD_OPS(f32, sf_f32, F32)
SF_WORD_OPS(f64, sf_f64, F64)
SF_WORD_OPS(f128, sf_f128, F128)

int64_t sf_f32_to_i64(sf_f32 a) { return to_i64<F32>(a); }
int64_t sf_f64_to_i64(sf_f64 a) { return to_i64<F64>(a); }
int64_t sf_f32_to_i64_trunc(sf_f32 a) { return to_i64_trunc<F32>(a); }
int64_t sf_f64_to_i64_trunc(sf_f64 a) { return to_i64_trunc<F64>(a); }

// ================================== quadruple steps kept in two-word form

int64_t sf_f128_to_i64(sf_f128 a) {
    int exp = e128(a);
    uint64_t f0 = frac0(a), f1 = a.low;
    bool sign = s128(a);
    // 0x403E is bias + 63; above it the value cannot fit.
    if (exp > 0x403E) return invalid_int<int64_t>(sign, exp == 0x7FFF && (f0 | f1));
    if (exp) f0 |= F128_INT_BIT;
    // 0x402F is bias + 48, the integer bit's place, so this shift brings the units bit to bit 0 of
    // whole.
    int shift = 0x402F - exp;
    uint64_t whole, extra;
    if (shift <= 0) {
        u128 v = w128(f0, f1) << -shift;  // at most 15
        whole = hi64(v);
        extra = lo64(v);
    } else {
        // The fraction words shift right, and lost bits stay sticky in extra.
        sf_shift64_extra_right_sticky(f0, f1, (int16_t)shift, &whole, &extra);
    }
    return sf_round_pack_i64(sign, whole, extra);
}

int64_t sf_f128_to_i64_trunc(sf_f128 a) {
    int exp = e128(a);
    uint64_t f0 = frac0(a), f1 = a.low;
    bool sign = s128(a);
    if (exp >= 0x403E) {
        // The only value at this exponent that fits: sign set, exponent 0x403E and zero high
        // fraction, giving an integer part of 2^63 when f1 has nothing at bit 49 or above. Lower
        // f1 bits are fraction and make the result inexact.
        if (a.high == 0xC03E000000000000ull && f1 < 0x0002000000000000ull) {
            if (f1) sf_raise(SF_FLAG_INEXACT);
            return INT64_MIN;
        }
        return invalid_int<int64_t>(sign, exp == 0x7FFF && (f0 | f1));
    }
    // |a| < 1 truncates to zero.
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
        // Low-word bits below the units place make the result inexact.
        if ((uint64_t)(f1 << left) != 0) sf_raise(SF_FLAG_INEXACT);
    } else {
        int shift = 0x402F - exp;  // 0..48
        z = sig >> shift;
        // Inexact when the low word or any bit shifted out of the high word was nonzero.
        if (f1 != 0 || (z << shift) != sig) sf_raise(SF_FLAG_INEXACT);
    }
    // Negates in unsigned arithmetic.
    return (int64_t)(sign ? 0 - z : z);
}

sf_f128 sf_f128_add_mags(sf_f128 a, sf_f128 b, bool sign) {
    int ea = e128(a), eb = e128(b);
    uint64_t a0 = frac0(a), a1 = a.low, b0 = frac0(b), b1 = b.low, sig2 = 0;
    int ed = ea - eb;
    // Infinities and NaNs.
    if (std::max(ea, eb) == 0x7FFF) return f128(mags_inf_nan<F128>(word(a), word(b), sign, ed, false));
    int exp;
    u128 sum;
    if (ed > 0) {
        // A subnormal smaller operand has no integer bit and sits one place closer.
        if (eb == 0) --ed;
        else b0 |= F128_INT_BIT;
        // Alignment shift; bits pushed out collect in sig2.
        sf_shift128_extra_right_sticky(b0, b1, 0, ed, &b0, &b1, &sig2);
        exp = ea;
    } else if (ed < 0) {
        if (ea == 0) ++ed;
        else a0 |= F128_INT_BIT;
        sf_shift128_extra_right_sticky(a0, a1, 0, -ed, &a0, &a1, &sig2);
        exp = eb;
    } else {
        sum = w128(a0, a1) + w128(b0, b1);
        // Two subnormals sum exactly, and pack128's addition turns a carry into bit 48 into
        // exponent 1.
        if (ea == 0) return pack128(sign, 0, hi64(sum), lo64(sum));
        // Both integer bits together make bit 49, so this sum always takes the right shift below.
        sum += w128(2 * F128_INT_BIT, 0);
        exp = ea;
        goto shift_right1;
    }
    // Adds the larger operand's integer bit.
    sum = w128(a0, a1) + w128(b0, b1) + w128(F128_INT_BIT, 0);
    --exp;
    // Without a carry into bit 49 the sum rounds as it is, with exp one below the encoded
    // exponent, which is how sf_f128_round_pack takes it.
    if (hi64(sum) < 2 * F128_INT_BIT) return sf_f128_round_pack(sign, exp, hi64(sum), lo64(sum), sig2);
    // A carry into bit 49 is shifted right one place with sticky bits, and the larger exponent is
    // kept.
    ++exp;
shift_right1 : {
    uint64_t z0, z1, z2;
    sf_shift128_extra_right_sticky(hi64(sum), lo64(sum), sig2, 1, &z0, &z1, &z2);
    return sf_f128_round_pack(sign, exp, z0, z1, z2);
}
}

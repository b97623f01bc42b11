// Software floating point: global state, NaN rules, wide-integer helpers and
// the round-and-pack steps shared by every format.
#include "softfloat_internal.h"

using namespace sf;

uint8_t sf_exception_flags = 0;
uint8_t sf_rounding_mode = SF_ROUND_NEAREST_EVEN;
uint8_t sf_tininess_mode = 0;
int8_t sf_x80_precision = 80;

// sf_clz32 indexes this table by the top byte, after shifting the first set bit into that byte.
const uint8_t sf_clz8_table[256] = {
    8, 7, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Correction terms for sf_sqrt32_estimate, chosen by bits 30-27 of its operand when the exponent
// is odd.
const uint16_t sf_sqrt_odd_adjust[16] = {0x0004, 0x0022, 0x005D, 0x00B1, 0x011D, 0x019F, 0x0236, 0x02E0,
                                         0x039C, 0x0468, 0x0545, 0x0631, 0x072B, 0x0832, 0x0946, 0x0A67};
// The same kind of correction, used when the exponent is even.
const uint16_t sf_sqrt_even_adjust[16] = {0x0A2D, 0x08AF, 0x075A, 0x0629, 0x051A, 0x0429, 0x0356, 0x029E,
                                          0x0200, 0x0179, 0x0109, 0x00AF, 0x0068, 0x0034, 0x0012, 0x0002};

void sf_raise(uint8_t bits) { sf_exception_flags |= bits; }

// ---------------------------------------------------------------- NaN tests

bool sf_f32_is_nan(sf_f32 a) { return F32::is_nan(a); }
bool sf_f32_is_snan(sf_f32 a) { return F32::is_snan(a); }
bool sf_f64_is_nan(sf_f64 a) { return F64::is_nan(a); }
bool sf_f64_is_snan(sf_f64 a) { return F64::is_snan(a); }
bool sf_x80_is_nan(sf_x80 a) { return X80::is_nan(a); }
bool sf_x80_is_snan(sf_x80 a) { return X80::is_snan(a); }
// The quadruple is passed as one 128-bit word so the shared templates can handle it.
bool sf_f128_is_nan(sf_f128 a) { return F128::is_nan(word(a)); }
bool sf_f128_is_snan(sf_f128 a) { return F128::is_snan(word(a)); }

sf_f32 sf_f32_propagate_nan(sf_f32 a, sf_f32 b) { return propagate_nan<F32>(a, b); }
sf_f64 sf_f64_propagate_nan(sf_f64 a, sf_f64 b) { return propagate_nan<F64>(a, b); }
sf_x80 sf_x80_propagate_nan(sf_x80 a, sf_x80 b) { return propagate_nan<X80>(a, b); }
sf_f128 sf_f128_propagate_nan(sf_f128 a, sf_f128 b) { return f128(propagate_nan<F128>(word(a), word(b))); }

// ------------------------------------------------------------- bit helpers

int sf_clz32(uint32_t a) {
    // Two conditional shifts move the first set bit into the top byte and count 16 and 8 zeros;
    // the table entry for that byte completes the count.
    int n = 0;
    if (a < 0x10000) {
        n = 16;
        a <<= 16;
    }
    if (a < 0x1000000) {
        n += 8;
        a <<= 8;
    }
    return n + sf_clz8_table[a >> 24];
}

int sf_clz64(uint64_t a) {
    // Below 2^32 the high word is all zero, so 32 is added to the low word's count.
    if (a < 0x100000000ull) return 32 + sf_clz32((uint32_t)a);
    return sf_clz32((uint32_t)(a >> 32));
}

uint32_t sf_shift32_right_sticky(uint32_t a, int count) { return shift_right_sticky(a, count); }
uint64_t sf_shift64_right_sticky(uint64_t a, int count) { return shift_right_sticky(a, count); }

void sf_shift64_extra_right_sticky(uint64_t a0, uint64_t a1, int16_t count, uint64_t* z0, uint64_t* z1) {
    // A count of zero or less returns the pair unchanged. Otherwise a1 is an extra word: bits
    // shifted out of a0 go to the top of z1, and any 1 in a1 is folded into bit 0 of z1. Example:
    // a0 0x1F, a1 0, count 4 gives z0 1 and z1 0xF000000000000000. Count 64 is handled separately
    // because a 64-bit shift by 64 is undefined in C++.
    if (count <= 0) {
        *z0 = a0;
        *z1 = a1;
    } else if (count < 64) {
        *z0 = a0 >> count;
        *z1 = (a0 << (64 - count)) | (uint64_t)(a1 != 0);
    } else if (count == 64) {
        *z0 = 0;
        *z1 = a0 | (uint64_t)(a1 != 0);
    } else {
        *z0 = 0;
        *z1 = (a0 | a1) != 0;
    }
}

void sf_shift128_right_sticky(uint64_t a0, uint64_t a1, int count, uint64_t* z0, uint64_t* z1) {
    u128 z = shift_right_sticky(w128(a0, a1), count);
    *z0 = hi64(z);
    *z1 = lo64(z);
}

void sf_shift128_extra_right_sticky(uint64_t a0, uint64_t a1, uint64_t a2, int count, uint64_t* z0,
                                    uint64_t* z1, uint64_t* z2) {
    if (count <= 0) {
        *z0 = a0;
        *z1 = a1;
        *z2 = a2;
        return;
    }
    // Any positive count moves all of a2 out of the three words, so a2 starts the sticky
    // collection; at the end every lost 1 ends up in bit 0 of z2.
    uint64_t lost = a2;
    // Counts of exactly 64 and 128 get their own branches so no 64-bit shift by 64 happens.
    if (count < 64) {
        *z0 = a0 >> count;
        *z1 = (a0 << (64 - count)) | (a1 >> count);
        *z2 = a1 << (64 - count);
    } else if (count == 64) {
        *z0 = 0;
        *z1 = a0;
        *z2 = a1;
    } else if (count < 128) {
        *z0 = 0;
        *z1 = a0 >> (count - 64);
        *z2 = a0 << (128 - count);
        lost |= a1;
    } else if (count == 128) {
        *z0 = 0;
        *z1 = 0;
        *z2 = a0;
        lost |= a1;
    } else {
        *z0 = 0;
        *z1 = 0;
        *z2 = 0;
        lost |= a0 | a1;
    }
    *z2 |= (uint64_t)(lost != 0);
}

void sf_mul64_wide(uint64_t a, uint64_t b, uint64_t* z0, uint64_t* z1) {
    u128 p = (u128)a * b;
    *z0 = hi64(p);
    *z1 = lo64(p);
}

void sf_mul128_by64(uint64_t a0, uint64_t a1, uint64_t b, uint64_t* z0, uint64_t* z1, uint64_t* z2) {
    u128 lo = (u128)a1 * b;
    // a0·b is at most (2^64 − 1)^2, so adding the carry word hi64(lo) still fits in 128 bits.
    u128 hi = (u128)a0 * b + hi64(lo);
    *z0 = hi64(hi);
    *z1 = lo64(hi);
    *z2 = lo64(lo);
}

void sf_mul128_wide(uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1, uint64_t* z0, uint64_t* z1,
                    uint64_t* z2, uint64_t* z3) {
    u128 p11 = (u128)a1 * b1;
    u128 p01 = (u128)a0 * b1;
    u128 p10 = (u128)a1 * b0;
    u128 p00 = (u128)a0 * b0;
    // column sums, carried word by word
    u128 mid = (u128)hi64(p11) + lo64(p01) + lo64(p10);
    // Each term of mid is below 2^64, so their sum fits and hi64(mid) is the carry into the next
    // column; top gathers p00 and the carries into the two high words.
    u128 top = p00 + hi64(p01) + hi64(p10) + hi64(mid);
    *z3 = lo64(p11);
    *z2 = lo64(mid);
    *z1 = lo64(top);
    *z0 = hi64(top);
}

uint64_t sf_div128_estimate(uint64_t a0, uint64_t a1, uint64_t b) {
    // When b <= a0 the quotient needs more than 64 bits, so all ones is returned.
    if (b <= a0) return 0xFFFFFFFFFFFFFFFFull;
    // The quotient is built as two 32-bit halves, each from a division by the top 32 bits of b. It
    // can come out high, so callers check its low bits and correct it with an exact remainder.
    uint64_t b0 = b >> 32;
    uint64_t z = (b0 << 32 <= a0) ? 0xFFFFFFFF00000000ull : (a0 / b0) << 32;
    u128 rem = w128(a0, a1) - (u128)b * z;
    // A high half that is too large makes the remainder negative; each step lowers it by one unit
    // of 2^32 and adds b·2^32 back.
    while (neg128(rem)) {
        z -= 0x100000000ull;
        rem += (u128)b << 32;
    }
    // The middle 64 bits of the remainder feed the division for the low half.
    uint64_t r = (hi64(rem) << 32) | (lo64(rem) >> 32);
    z |= (b0 << 32 <= r) ? 0xFFFFFFFFull : r / b0;
    return z;
}

uint32_t sf_sqrt32_estimate(int16_t exp, uint32_t a) {
    // Bits 30-27 choose the correction entry.
    int index = (a >> 27) & 15;
    uint32_t z;
    if (exp & 1) {
        z = 0x4000 + (a >> 17) - sf_sqrt_odd_adjust[index];
        // a/z + z, in the manner of a Newton step for a square root, refines the table-corrected
        // start.
        z = ((a / z) << 14) + (z << 15);
        a >>= 1;
    } else {
        z = 0x8000 + (a >> 17) - sf_sqrt_even_adjust[index];
        z = a / z + z;
        // Sums of 0x20000 or more are clamped instead of being shifted past 32 bits.
        z = (z >= 0x20000) ? 0xFFFF8000u : (z << 15);
        if (z <= a) return (uint32_t)((int32_t)a >> 1);
    }
    // One more step of the same kind, in 64-bit arithmetic, gives the returned estimate.
    return (uint32_t)(((uint64_t)a << 31) / z) + (z >> 1);
}

namespace sf {

// Square root of the 128-bit av as two words. z0 comes from the 32-bit estimate refined by one
// division and then corrected exactly; z1 is the remainder divided by 2·z0.
uint64_t sqrt_words(int16_t exp, uint32_t head, u128 av, uint64_t check_mask, uint64_t* low) {
    uint64_t z = sf_sqrt32_estimate(exp, head);
    uint64_t z0 = sf_div128_estimate(hi64(av), lo64(av), z << 32) + (z << 30);
    // d tracks 2·z0 as z0 is lowered.
    uint64_t d = z0 << 1;
    u128 rem = av - (u128)z0 * z0;
    while (neg128(rem)) {
        --z0;
        d -= 2;
        // (z+1)^2 − z^2 = 2z + 1, so lowering z0 by one adds 2·z0 + 1 (using the new z0) to the
        // remainder.
        rem += ((u128)z0 << 1) | 1;
    }
    uint64_t z1 = sf_div128_estimate(lo64(rem), 0, d);
    // The low word is checked exactly only when its bits under check_mask are small enough that an
    // error could change rounding.
    if ((z1 & check_mask) <= 5) {
        if (z1 == 0) z1 = 1;
        // Builds r = rem·2^128 − d·z1·2^64 − z1^2, the remainder of (z0·2^64 + z1)^2 against av
        // scaled by 2^128.
        u192 r = {lo64(rem), 0, 0};
        u128 dz = (u128)d * z1;
        u128 zz = (u128)z1 * z1;
        r = sub192(r, u192{hi64(dz), lo64(dz), 0});
        r = sub192(r, u192{0, hi64(zz), lo64(zz)});
        while (neg192(r)) {
            --z1;
            u128 t = ((u128)z1 << 1) | 1;
            // Lowering z1 by one adds back d·2^64 + 2·z1 + 1.
            r = add192(add192(r, u192{0, d, 0}), u192{0, hi64(t), lo64(t)});
        }
        // A nonzero exact remainder sets the sticky bit.
        z1 |= (uint64_t)nonzero192(r);
    }
    *low = z1;
    return z0;
}

}  // namespace sf

// ------------------------------------------------------- round and pack

sf_f32 sf_f32_round_pack(bool sign, int16_t exp, uint32_t sig) { return round_pack<F32>(sign, exp, sig); }
sf_f64 sf_f64_round_pack(bool sign, int16_t exp, uint64_t sig) { return round_pack<F64>(sign, exp, sig); }

// sig0 holds the significand with its integer bit at bit 63, and sig1 holds everything below.
// precision 64 keeps 53 bits, 32 keeps 24, and any other value keeps all 64 with sig1 as the
// rounding bits.
sf_x80 sf_x80_round_pack(int8_t precision, bool sign, int32_t exp, uint64_t sig0, uint64_t sig1) {
    bool nearest = sf_rounding_mode == SF_ROUND_NEAREST_EVEN;
    if (precision == 64 || precision == 32) {
        // mask covers the dropped low bits (11 for 53 bits, 40 for 24 bits), and inc_half is half
        // a unit of the last kept bit.
        uint64_t inc_half = precision == 64 ? 0x400ull : 0x8000000000ull;
        uint64_t mask = precision == 64 ? 0x7FFull : 0xFFFFFFFFFFull;
        // At reduced precision sig1 lies wholly below the rounding point, so it only adds a sticky
        // bit.
        sig0 |= (uint64_t)(sig1 != 0);
        // Rounding away from zero adds mask, so any nonzero dropped bit carries into the kept
        // part; rounding toward zero adds nothing.
        uint64_t inc = nearest ? inc_half : (rounds_away(sign) ? mask : 0);
        uint64_t round_bits = sig0 & mask;
        // Unsigned wrap catches exp <= 0 and exp >= 0x7FFE in one test: exp 0 gives 0xFFFFFFFF,
        // and exp 0x7FFE gives 0x7FFD.
        if ((uint32_t)(exp - 1) >= 0x7FFD) {
            // At exponent 0x7FFE, overflow happens only if the increment carries out of sig0.
            if (exp > 0x7FFE || (exp == 0x7FFE && sig0 + inc < sig0)) {
                sf_raise(SF_FLAG_OVERFLOW | SF_FLAG_INEXACT);
                // When overflow_to_max holds, the result is the largest finite value, with all
                // kept bits set; otherwise it is infinity: exponent 0x7FFF with only the integer
                // bit set.
                if (overflow_to_max(sign)) return x80(sign, 0x7FFE, ~mask);
                return x80(sign, 0x7FFF, 0x8000000000000000ull);
            }
            if (exp <= 0) {
                // The result is tiny when tininess is taken before rounding, when the exponent is
                // already negative, or when rounding would not carry it into a normal value.
                bool tiny = sf_tininess_mode == 1 || exp < 0 || sig0 + inc >= sig0;
                sig0 = sf_shift64_right_sticky(sig0, 1 - exp);
                round_bits = sig0 & mask;
                // Underflow is raised only for a tiny result that is also inexact.
                if (tiny && round_bits) sf_raise(SF_FLAG_UNDERFLOW);
                if (round_bits) sf_raise(SF_FLAG_INEXACT);
                sig0 += inc;
                // If rounding carried into bit 63, the value became the smallest normal and takes
                // exponent 1.
                exp = (sig0 >> 63) ? 1 : 0;
                // An exact tie under nearest-even clears the lowest kept bit.
                if (nearest && round_bits == inc_half) sig0 &= ~(mask + 1);
                sig0 &= ~mask;
                return x80(sign, exp, sig0);
            }
        }
        if (round_bits) sf_raise(SF_FLAG_INEXACT);
        sig0 += inc;
        // The increment wrapped sig0 past 2^64, so the value is exactly the next power of two.
        if (sig0 < inc) {
            ++exp;
            sig0 = 0x8000000000000000ull;
        }
        if (nearest && round_bits == inc_half) sig0 &= ~(mask + 1);
        sig0 &= ~mask;
        // A result that rounded to zero gets exponent 0.
        if (sig0 == 0) exp = 0;
        return x80(sign, exp, sig0);
    }

    // At full precision the increment is decided from the sign, the rounding mode and the whole
    // sig1 word.
    bool inc = round_increment(sign, sig1);
    if ((uint32_t)(exp - 1) >= 0x7FFD) {
        if (exp > 0x7FFE || (exp == 0x7FFE && sig0 == 0xFFFFFFFFFFFFFFFFull && inc)) {
            sf_raise(SF_FLAG_OVERFLOW | SF_FLAG_INEXACT);
            if (overflow_to_max(sign)) return x80(sign, 0x7FFE, 0xFFFFFFFFFFFFFFFFull);
            return x80(sign, 0x7FFF, 0x8000000000000000ull);
        }
        if (exp <= 0) {
            // The result is not tiny only when rounding the all-ones significand up would carry it
            // into a normal value, and tininess is not taken before rounding.
            bool tiny = sf_tininess_mode == 1 || exp < 0 || !inc || sig0 < 0xFFFFFFFFFFFFFFFFull;
            // 1 - exp may exceed the 16-bit count; anything past 64 acts alike
            int count = 1 - exp > 0x7FFF ? 0x7FFF : 1 - exp;
            sf_shift64_extra_right_sticky(sig0, sig1, (int16_t)count, &sig0, &sig1);
            exp = 0;
            if (tiny && sig1) sf_raise(SF_FLAG_UNDERFLOW);
            if (sig1) sf_raise(SF_FLAG_INEXACT);
            if (round_increment(sign, sig1)) {
                ++sig0;
                // Under nearest-even, an increment with sig1 << 1 == 0 means sig1 was exactly
                // half, so the tie goes to even.
                if (nearest && (uint64_t)(sig1 << 1) == 0) sig0 &= ~1ull;
                exp = (sig0 >> 63) ? 1 : 0;
            }
            return x80(sign, exp, sig0);
        }
    }
    if (sig1) sf_raise(SF_FLAG_INEXACT);
    if (inc) {
        ++sig0;
        // Incrementing the all-ones significand wraps it to zero; the result is the integer bit
        // alone with the exponent one higher.
        if (sig0 == 0) {
            ++exp;
            sig0 = 0x8000000000000000ull;
        } else if (nearest && (uint64_t)(sig1 << 1) == 0) {
            sig0 &= ~1ull;
        }
    } else if (sig0 == 0) {
        exp = 0;
    }
    return x80(sign, exp, sig0);
}

// sig0 holds the integer bit at bit 48 and the top fraction bits, sig1 holds the rest, and sig2
// holds the round and sticky bits; exp is one below the encoded exponent of a normal result.
sf_f128 sf_f128_round_pack(bool sign, int32_t exp, uint64_t sig0, uint64_t sig1, uint64_t sig2) {
    bool nearest = sf_rounding_mode == SF_ROUND_NEAREST_EVEN;
    bool inc = round_increment(sign, sig2);
    // Unsigned wrap sends negative exponents into this branch along with those at or above 0x7FFD.
    if ((uint32_t)exp >= 0x7FFD) {
        if (exp > 0x7FFD ||
            (exp == 0x7FFD && sig0 == 0x0001FFFFFFFFFFFFull && sig1 == 0xFFFFFFFFFFFFFFFFull && inc)) {
            sf_raise(SF_FLAG_OVERFLOW | SF_FLAG_INEXACT);
            // The largest finite quadruple has exponent 0x7FFE and all fraction bits set.
            if (overflow_to_max(sign))
                return f128(((uint64_t)sign << 63) | 0x7FFEFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull);
            return f128(((uint64_t)sign << 63) | 0x7FFF000000000000ull, 0);
        }
        if (exp < 0) {
            bool tiny = sf_tininess_mode == 1 || exp < -1 || !inc ||
                        w128(sig0, sig1) < w128(0x0001FFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull);
            // Shifts the value into subnormal position and sets exp to 0; the increment is then
            // recomputed from the new round bits.
            sf_shift128_extra_right_sticky(sig0, sig1, sig2, -exp, &sig0, &sig1, &sig2);
            exp = 0;
            if (tiny && sig2) sf_raise(SF_FLAG_UNDERFLOW);
            inc = round_increment(sign, sig2);
        }
    }
    if (sig2) sf_raise(SF_FLAG_INEXACT);
    if (inc) {
        u128 v = w128(sig0, sig1) + 1;
        sig0 = hi64(v);
        sig1 = lo64(v);
        // An exact tie under nearest-even clears the lowest bit so the result is even.
        if (nearest && (uint64_t)(sig2 << 1) == 0) sig1 &= ~1ull;
    } else if ((sig0 | sig1) == 0) {
        exp = 0;
    }
    // sig0 is added, not ORed, so its integer bit at bit 48 carries one into the exponent field. A
    // normal result shows exp + 1, and a subnormal without the integer bit keeps exponent 0.
    // Example: sig0 0x0001FFFFFFFFFFFF with sig1 all ones, rounded up, gives fraction 0 and
    // exponent exp + 2.
    return f128(((uint64_t)sign << 63) + ((uint64_t)(uint32_t)exp << 48) + sig0, sig1);
}

sf_f32 sf_f32_normalize_round_pack(bool sign, int16_t exp, uint32_t sig) {
    return normalize_round_pack<F32>(sign, exp, sig);
}
sf_f64 sf_f64_normalize_round_pack(bool sign, int16_t exp, uint64_t sig) {
    return normalize_round_pack<F64>(sign, exp, sig);
}

sf_x80 sf_x80_normalize_round_pack(int8_t precision, bool sign, int32_t exp, uint64_t sig0, uint64_t sig1) {
    // A zero high word is replaced by the low word and the exponent lowered by 64, so one
    // leading-zero count on sig0 is enough.
    if (sig0 == 0) {
        sig0 = sig1;
        sig1 = 0;
        exp -= 64;
    }
    // Shifting by the leading-zero count puts the first 1 at bit 63, where sf_x80_round_pack takes
    // the integer bit.
    int shift = sf_clz64(sig0);
    u128 v = shl128(w128(sig0, sig1), shift);
    return sf_x80_round_pack(precision, sign, exp - shift, hi64(v), lo64(v));
}

sf_f128 sf_f128_normalize_round_pack(bool sign, int32_t exp, uint64_t sig0, uint64_t sig1) {
    if (sig0 == 0) {
        sig0 = sig1;
        sig1 = 0;
        exp -= 64;
    }
    // The target is bit 48 of sig0 (63 − 15), where sf_f128_round_pack takes the integer bit.
    int shift = sf_clz64(sig0) - 15;
    uint64_t sig2 = 0;
    if (shift >= 0) {
        u128 v = w128(sig0, sig1) << shift;
        sig0 = hi64(v);
        sig1 = lo64(v);
    } else {
        // A negative shift means the leading one sits above bit 48, so the value is shifted right
        // instead, with lost bits kept sticky in sig2.
        sf_shift128_extra_right_sticky(sig0, sig1, 0, -shift, &sig0, &sig1, &sig2);
    }
    return sf_f128_round_pack(sign, exp - shift, sig0, sig1, sig2);
}

// abs is a magnitude with seven fraction bits below the units.
int32_t sf_round_pack_i32(bool sign, uint64_t abs) {
    bool nearest = sf_rounding_mode == SF_ROUND_NEAREST_EVEN;
    // 0x40 is half a unit, and 0x7F carries any nonzero fraction. Example: 0x140 (2.5) becomes
    // 0x180 >> 7 = 3, a tie, cleared to 2; 0x1C0 (3.5) becomes 4.
    uint64_t inc = nearest ? 0x40 : (rounds_away(sign) ? 0x7F : 0);
    uint64_t round_bits = abs & 0x7F;
    abs = (abs + inc) >> 7;
    if (nearest && round_bits == 0x40) abs &= ~1ull;
    uint32_t z = (uint32_t)abs;
    // Negation in 32 bits; the sign test below catches values that do not fit.
    if (sign) z = 0u - z;
    // Out of range if the rounded magnitude needs more than 32 bits or its 32-bit form has the
    // wrong sign: +2^31 fails, and −2^31 passes.
    if ((abs >> 32) != 0 || (z != 0 && (bool)(z >> 31) != sign)) {
        sf_raise(SF_FLAG_INVALID);
        return sign ? INT32_MIN : INT32_MAX;
    }
    // Inexact is raised only for results that fit.
    if (round_bits) sf_raise(SF_FLAG_INEXACT);
    return (int32_t)z;
}

// abs0 is the integer part and abs1 the fraction as a 64-bit word.
int64_t sf_round_pack_i64(bool sign, uint64_t abs0, uint64_t abs1) {
    bool nearest = sf_rounding_mode == SF_ROUND_NEAREST_EVEN;
    if (round_increment(sign, abs1)) {
        ++abs0;
        // A carry out of abs0 means the magnitude reached 2^64.
        if (abs0 == 0) {
            sf_raise(SF_FLAG_INVALID);
            return sign ? INT64_MIN : INT64_MAX;
        }
        if (nearest && (uint64_t)(abs1 << 1) == 0) abs0 &= ~1ull;
    }
    uint64_t z = sign ? 0 - abs0 : abs0;
    // Same sign test as in the 32-bit case: +2^63 fails, and −2^63 passes.
    if (z != 0 && (bool)(z >> 63) != sign) {
        sf_raise(SF_FLAG_INVALID);
        return sign ? INT64_MIN : INT64_MAX;
    }
    if (abs1) sf_raise(SF_FLAG_INEXACT);
    return (int64_t)z;
}

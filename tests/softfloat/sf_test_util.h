// Shared pieces of the software floating-point tests: an edge-biased
// operand generator and small helpers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "ext/softfloat.h"

namespace sftest {

// xorshift64*: fixed seeds keep every run the same
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1Dull;
    }
    uint32_t below(uint32_t n) { return (uint32_t)(next() % n); }
};

// A fraction of `bits` bits with shapes that hit rounding edges: random,
// sparse, all ones, a run of ones, a tie pattern in the low part.
inline uint64_t gen_frac(Rng& r, int bits) {
    uint64_t mask = bits >= 64 ? ~0ull : ((1ull << bits) - 1);
    uint64_t v;
    switch (r.below(8)) {
    case 0: v = 0; break;
    case 1: v = mask; break;
    case 2: v = 1ull << r.below(bits); break;
    case 3: {  // a run of ones
        int lo = r.below(bits), len = 1 + r.below(bits - lo);
        v = (len >= 64 ? ~0ull : ((1ull << len) - 1)) << lo;
        break;
    }
    case 4: {  // random high part, then 1000...0 or 0111...1 below a cut
        int cut = r.below(bits);
        v = r.next() & ~((cut >= 63 ? ~0ull : (2ull << cut) - 1));
        if (r.below(2)) v |= 1ull << cut;
        else v |= (1ull << cut) - 1;
        break;
    }
    case 5: v = r.next() & r.next() & r.next(); break;  // sparse
    default: v = r.next(); break;
    }
    return v & mask;
}

// Exponent in [0, max] biased to zeros, subnormals, 1.0, the overflow edge.
inline uint32_t gen_exp(Rng& r, uint32_t max, uint32_t bias) {
    switch (r.below(10)) {
    case 0: return 0;
    case 1: return max;
    case 2: return 1 + r.below(3);
    case 3: return max - 1 - r.below(3);
    case 4: return bias - 2 + r.below(5);
    default: return r.below(max + 1);
    }
}

inline uint32_t gen_f32(Rng& r) {
    uint32_t e = gen_exp(r, 0xFF, 0x7F);
    return ((uint32_t)r.below(2) << 31) | (e << 23) | (uint32_t)gen_frac(r, 23);
}
inline uint64_t gen_f64(Rng& r) {
    uint64_t e = gen_exp(r, 0x7FF, 0x3FF);
    return ((uint64_t)r.below(2) << 63) | (e << 52) | gen_frac(r, 52);
}
// Canonical extended values only: the integer bit agrees with the exponent.
inline sf_x80 gen_x80(Rng& r) {
    uint32_t e = gen_exp(r, 0x7FFF, 0x3FFF);
    uint64_t f = gen_frac(r, 63);
    uint64_t sig = (e != 0) ? (f | 0x8000000000000000ull) : f;
    if (e == 0x7FFF && r.below(2)) sig = 0x8000000000000000ull;  // infinity
    return sf_x80{(uint16_t)(((uint32_t)r.below(2) << 15) | e), sig};
}
// A second operand close to the first, for cancellation and ties.
inline uint64_t near_bits(Rng& r, uint64_t a) {
    int64_t d = (int64_t)r.below(9) - 4;
    return a + (uint64_t)d;
}

inline int64_t gen_i64(Rng& r) {
    switch (r.below(8)) {
    case 0: return 0;
    case 1: return INT64_MIN;
    case 2: return INT64_MAX;
    case 3: return (int64_t)((1ull << r.below(64)) - r.below(3) + 1);
    case 4: return (int64_t)(0 - (1ull << r.below(64)) + r.below(3) - 1);
    default: {
        int bits = 1 + r.below(64);
        uint64_t v = bits == 64 ? r.next() : (r.next() & ((1ull << bits) - 1));
        return (int64_t)v;
    }
    }
}
inline int32_t gen_i32(Rng& r) {
    switch (r.below(6)) {
    case 0: return INT32_MIN;
    case 1: return INT32_MAX;
    default: return (int32_t)gen_i64(r) >> r.below(32);
    }
}

inline std::string hex_x80(sf_x80 a) {
    char b[48];
    snprintf(b, sizeof b, "%04x:%016llx", a.sign_exp, (unsigned long long)a.significand);
    return b;
}
inline std::string hex_f128(sf_f128 a) {
    char b[48];
    snprintf(b, sizeof b, "%016llx:%016llx", (unsigned long long)a.high, (unsigned long long)a.low);
    return b;
}
inline std::string hex64(uint64_t v) {
    char b[24];
    snprintf(b, sizeof b, "%016llx", (unsigned long long)v);
    return b;
}

// Clean library state for one case.
inline void sf_reset(uint8_t mode) {
    sf_rounding_mode = mode;
    sf_exception_flags = 0;
}

}  // namespace sftest

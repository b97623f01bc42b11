// The software floating point against the host's own arithmetic: float and
// double through SSE, the extended format through the x87 unit, in all four
// rounding modes, comparing result bits and the five exception flags.
//
// Comparison rules:
// - a NaN result is only checked to be a NaN: the host picks its NaNs by
//   other rules than ours (those have their own tables in sf_tables_test);
// - a float-to-integer conversion that raises invalid is checked for the
//   flag only: the host returns its "integer indefinite", we saturate;
// - operands are canonical: the x87 unit refuses unnormals and
//   pseudo-denormals, which we read bit by bit (see sf_tables_test).
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstring>
#include <functional>
#include <vector>

#include "sf_test_util.h"

#if defined(__x86_64__)

using namespace sftest;

namespace {

// per operation and rounding mode; fewer under the sanitizers, which run
// the same code many times slower
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCases = 3000;
#else
constexpr int kCases = 12000;
#endif
// The test relies on index i here naming the same rounding mode as the value i later given to
// sf_reset, so the order of this table must follow our mode numbering.
const int host_round[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD};

// x86 keeps the exception bits at the same places as sf_exception_flags.
static_assert(FE_INVALID == SF_FLAG_INVALID && FE_DIVBYZERO == SF_FLAG_DIVBYZERO &&
                  FE_OVERFLOW == SF_FLAG_OVERFLOW && FE_UNDERFLOW == SF_FLAG_UNDERFLOW &&
                  FE_INEXACT == SF_FLAG_INEXACT,
              "host flag layout");

// fetestexcept reports only which of these bits are raised; the static_assert above lets the
// result be compared directly with sf_exception_flags.
inline uint8_t host_flags() {
    return (uint8_t)(fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT));
}

// ---- values moved in and out of host types without arithmetic
inline float as_float(uint32_t v) { return std::bit_cast<float>(v); }
inline uint32_t bits_of(float f) { return std::bit_cast<uint32_t>(f); }
inline double as_double(uint64_t v) { return std::bit_cast<double>(v); }
inline uint64_t bits_of(double d) { return std::bit_cast<uint64_t>(d); }
// Builds the 80-bit register image by bytes: the significand goes in bytes 0 to 7 and sign and
// exponent in bytes 8 and 9, while the padding stays zero from the initialiser. No arithmetic
// touches the value, so no flag is raised and any bit pattern passes through unchanged.
inline long double as_ld(sf_x80 a) {
    long double x = 0;
    memcpy(&x, &a.significand, 8);
    memcpy((char*)&x + 8, &a.sign_exp, 2);
    return x;
}
// Inverse of as_ld; the padding bytes of the long double are ignored.
inline sf_x80 x80_of(long double x) {
    sf_x80 a;
    memcpy(&a.significand, &x, 8);
    memcpy(&a.sign_exp, (char*)&x + 8, 2);
    return a;
}

// ---- host instructions the compiler would not reliably pick itself
#define HOST_SSE(name, insn, T)                          \
    inline T name(T a) {                                 \
        T r;                                             \
        asm volatile(insn " %1, %0" : "=x"(r) : "x"(a)); \
        return r;                                        \
    }
// The "+t" constraint keeps the operand in st(0), where the instruction works in place, and the
// result is read back from there.
#define HOST_X87(name, insn)                   \
    inline long double name(long double a) {   \
        asm volatile(insn : "+t"(a));          \
        return a;                              \
    }
// The SSE forms round by MXCSR. Immediate 4 on roundss/roundsd takes the rounding mode from MXCSR
// and leaves the precision-suppress bit clear, so inexact is still reported like ours.
HOST_SSE(h_sqrtf, "sqrtss", float)
HOST_SSE(h_sqrt, "sqrtsd", double)
HOST_SSE(h_rintf, "roundss $4,", float)
HOST_SSE(h_rint, "roundsd $4,", double)
HOST_X87(h_sqrtl, "fsqrt")
HOST_X87(h_rintl, "frndint")
// IEEE remainder on the x87 unit (exact, so any format fits in its registers)
inline long double h_reml(long double x, long double y) {
    long double r;
    // fprem1 may reduce only partly; it then sets C2 (status bit 0x400), so the loop repeats until
    // C2 is clear. "0" places x in st(0) and "u" places y in st(1).
    asm volatile(
        "1: fprem1\n\t"
        "fnstsw %%ax\n\t"
        "testw $0x400, %%ax\n\t"
        "jnz 1b"
        : "=t"(r)
        : "0"(x), "u"(y)
        : "ax", "cc");
    return r;
}
// %k0 and %q0 select the 32- and 64-bit names of the output register. The plain cvt forms round by
// MXCSR and the cvtt forms always truncate, which matches the _trunc operations they are paired
// with.
#define HOST_CVT32(name, insn, T)                                  \
    inline int32_t name(T a) {                                     \
        int32_t r;                                                 \
        asm volatile(insn " %1, %k0" : "=r"(r) : "x"(a));          \
        return r;                                                  \
    }
#define HOST_CVT64(name, insn, T)                                  \
    inline int64_t name(T a) {                                     \
        int64_t r;                                                 \
        asm volatile(insn " %1, %q0" : "=r"(r) : "x"(a));          \
        return r;                                                  \
    }
// The h_<format>_<int>[t] names are pasted together by TO_INT_OPS below, so a new format needs
// helpers spelled the same way. The x87 fistp forms round by the control word, the fisttp forms
// truncate, and the "st" clobber declares that both pop st(0).
HOST_CVT32(h_f32_i32, "cvtss2si", float)
HOST_CVT32(h_f32_i32t, "cvttss2si", float)
HOST_CVT64(h_f32_i64, "cvtss2si", float)
HOST_CVT64(h_f32_i64t, "cvttss2si", float)
HOST_CVT32(h_f64_i32, "cvtsd2si", double)
HOST_CVT32(h_f64_i32t, "cvttsd2si", double)
HOST_CVT64(h_f64_i64, "cvtsd2si", double)
HOST_CVT64(h_f64_i64t, "cvttsd2si", double)
#define HOST_X87_INT(name, insn, I)                                \
    inline I name(long double a) {                                 \
        I r;                                                       \
        asm volatile(insn " %0" : "=m"(r) : "t"(a) : "st");        \
        return r;                                                  \
    }
HOST_X87_INT(h_x80_i32, "fistpl", int32_t)
HOST_X87_INT(h_x80_i64, "fistpll", int64_t)
HOST_X87_INT(h_x80_i32t, "fisttpl", int32_t)
HOST_X87_INT(h_x80_i64t, "fisttpll", int64_t)
// Comparison results: below, equal and unordered as the compare sets them.
struct HostCmp {
    // Each field is false whenever the operands are unordered.
    bool lt, le, eq;
};
// The compares set ZF, PF and CF all together for an unordered result, so below and equal must be
// masked by unord. For example, 1.0 against a NaN gives 1,1,1 and therefore all three fields
// false.
inline HostCmp cmp_result(uint8_t below, uint8_t equal, uint8_t unord) {
    return {below && !unord, (below || equal) && !unord, equal && !unord};
}
// The signaling compare (any NaN raises invalid) or the quiet one.
#define HOST_CMP(name, T, sig_insn, quiet_insn, operands, ca, cb)                                                \
    inline HostCmp name(T a, T b, bool signaling) {                                                              \
        uint8_t below, equal, unord;                                                                             \
        if (signaling)                                                                                           \
            asm volatile(sig_insn " " operands "\n\tsetb %0\n\tsete %1\n\tsetp %2"                              \
                         : "=q"(below), "=q"(equal), "=q"(unord) : ca(a), cb(b) : "cc");                         \
        else                                                                                                     \
            asm volatile(quiet_insn " " operands "\n\tsetb %0\n\tsete %1\n\tsetp %2"                            \
                         : "=q"(below), "=q"(equal), "=q"(unord) : ca(a), cb(b) : "cc");                         \
        return cmp_result(below, equal, unord);                                                                  \
    }
// Operands 0 to 2 are the outputs, so %3 is a and %4 is b. In AT&T order this compares a against
// b, and "below" means a < b. For x87, "t" and "u" put a in st(0) and b in st(1).
HOST_CMP(h_cmp_f32, float, "comiss", "ucomiss", "%4, %3", "x", "x")
HOST_CMP(h_cmp_f64, double, "comisd", "ucomisd", "%4, %3", "x", "x")
HOST_CMP(h_cmp_x80, long double, "fcomi", "fucomi", "%%st(1), %%st", "t", "u")

// ---- one value of any tested kind
enum class Kind { F32, F64, X80, I32, I64, Bool };
// One holder for every kind. F32 lives in the low 32 bits, I32 is sign-extended, and Bool is 0 or
// 1. The se field stays 0 except for X80, so the s.se == h.se test in run holds for the other
// kinds too.
struct Val {
    uint64_t v = 0;    // the pattern, or the significand of an extended value
    uint16_t se = 0;   // sign and exponent of an extended value
};
inline Val vx(sf_x80 a) { return Val{a.significand, a.sign_exp}; }
// sf_x80 takes sign_exp first, then significand.
inline sf_x80 xv(Val a) { return sf_x80{a.se, a.v}; }

// Integer and Bool kinds are never NaN, so their results fall through to the exact comparison in
// run.
bool is_nan(Kind k, Val a) {
    switch (k) {
    case Kind::F32: return sf_f32_is_nan((uint32_t)a.v);
    case Kind::F64: return sf_f64_is_nan(a.v);
    case Kind::X80: return sf_x80_is_nan(xv(a));
    default: return false;
    }
}
std::string show(Kind k, Val a) {
    if (k == Kind::X80) return hex_x80(xv(a));
    return hex64(a.v);
}
// I32 values are sign-extended to 64 bits, matching the vi32 form in which both sides return I32
// results.
Val gen(Kind k, Rng& r) {
    switch (k) {
    case Kind::F32: return Val{gen_f32(r)};
    case Kind::F64: return Val{gen_f64(r)};
    case Kind::X80: return vx(gen_x80(r));
    case Kind::I32: return Val{(uint64_t)(int64_t)gen_i32(r)};
    default: return Val{(uint64_t)gen_i64(r)};
    }
}
// Second operand: often a neighbour of the first (cancellation, ties).
Val gen_second(Kind k, Rng& r, Val a) {
    // Only when below(4) yields 0 is a neighbour of a built; otherwise b is drawn independently.
    if (r.below(4) != 0) return gen(k, r);
    Val b = a;
    if (k == Kind::X80) {
        b.v = near_bits(r, a.v);
        // Forces the explicit integer bit to agree with the exponent: set for a nonzero exponent,
        // clear for a zero one. The neighbour therefore stays canonical, never an unnormal or
        // pseudo-denormal.
        if (b.se & 0x7FFF) b.v |= 0x8000000000000000ull;
        else b.v &= 0x7FFFFFFFFFFFFFFFull;
        // Flipping the sign turns a near-equal pair into a cancelling add, or into a sub of
        // near-equal values.
        if (r.below(2)) b.se ^= 0x8000;
    } else if (k == Kind::F32) {
        // The cast keeps the pattern within 32 bits before the sign bit 31 is toggled.
        b.v = (uint32_t)near_bits(r, a.v) ^ (r.below(2) ? 0x80000000u : 0);
    } else {
        b.v = near_bits(r, a.v) ^ (r.below(2) ? 0x8000000000000000ull : 0);
    }
    return b;
}

// precision is stored into sf_x80_precision for our side; control holds the x87 precision-control
// field (bits 8 and 9) for the host.
struct PrecisionCase {
    int8_t precision;
    uint16_t control;  // x87 precision-control bits
};

// in is the kind of both operands and out the kind of the result. With arity 1, b is an empty Val
// that both functions ignore.
struct Op {
    const char* name;
    Kind in, out;
    int arity;
    std::function<Val(Val, Val)> sf;
    std::function<Val(Val, Val)> host;
};

// Each case runs the host first, in the mode under test, and reads its flags. It then restores
// round-to-nearest and runs our code from sf_reset(mode), so only the host call itself runs in a
// non-default mode.
void run(const Op& op, uint64_t seed) {
    Rng rng(seed);
    int failures = 0;
    for (int mode = 0; mode < 4; ++mode) {
        // failures is not reset per mode: after 10 failures the remaining modes run no cases,
        // which bounds the report.
        for (int i = 0; i < kCases && failures < 10; ++i) {
            Val a = gen(op.in, rng);
            // Operands are drawn before fesetround, so generation always happens under
            // round-to-nearest.
            Val b = op.arity == 2 ? gen_second(op.in, rng, a) : Val{};
            fesetround(host_round[mode]);
            feclearexcept(FE_ALL_EXCEPT);
            Val h = op.host(a, b);
            uint8_t hf = host_flags();
            fesetround(FE_TONEAREST);
            sf_reset((uint8_t)mode);
            Val s = op.sf(a, b);
            uint8_t sfl = sf_exception_flags;

            bool ok;
            if (op.out == Kind::I32 || op.out == Kind::I64) {
                // When the host raises invalid, only our invalid bit is checked: values and other
                // flags are skipped. Otherwise both the integer pattern and all five flags must
                // match.
                ok = (hf & SF_FLAG_INVALID) ? (sfl & SF_FLAG_INVALID) != 0 : (s.v == h.v && sfl == hf);
            } else if (is_nan(op.out, h)) {
                // For a NaN host result our result only needs to be some NaN, but the flags must
                // still match exactly.
                ok = is_nan(op.out, s) && sfl == hf;
            } else {
                // Exact comparison covers both fields, which for X80 includes sign and exponent.
                ok = s.v == h.v && s.se == h.se && sfl == hf;
            }
            if (!ok) {
                ++failures;
                ADD_FAILURE() << op.name << " mode " << mode << " a=" << show(op.in, a)
                              << (op.arity == 2 ? " b=" + show(op.in, b) : std::string()) << "\n  host "
                              << show(op.out, h) << " flags " << std::hex << (int)hf << "\n  ours "
                              << show(op.out, s) << " flags " << (int)sfl;
            }
        }
    }
    // Leaves the host in its default mode for whatever runs next.
    fesetround(FE_TONEAREST);
}

// ---- helpers building Ops
#define F32A(x) as_float((uint32_t)(x).v)
// Converts a Val to a host value by copying bits, as as_float and as_ld do, without arithmetic.
#define F64A(x) as_double((x).v)
#define X80A(x) as_ld(xv(x))

// vf to vb turn host results back into Val form, using the same layout that gen and our wrappers
// produce.
Val vf(float f) { return Val{bits_of(f)}; }
Val vd(double d) { return Val{bits_of(d)}; }
Val vl(long double x) { return vx(x80_of(x)); }
Val vi(int64_t i) { return Val{(uint64_t)i}; }
// Sign-extends, so a host result of -1 and ours both become all-ones in v.
Val vi32(int32_t i) { return Val{(uint64_t)(int64_t)i}; }
Val vb(bool b) { return Val{(uint64_t)b}; }

// An operand and a result in our form (Val) for each kind of value.
#define IN32(x) ((uint32_t)(x).v)
#define IN64(x) ((x).v)
#define INX(x) xv(x)
// Wraps the raw bit pattern that our f32 and f64 functions return.
Val vw(uint64_t v) { return Val{v}; }

// Each host lambda copies its operands into volatile locals, so the compiler cannot fold the
// operation at build time under round-to-nearest; it runs at run time in the mode under test and
// raises host flags. The rem entries compute through h_reml in long double and cast back to the
// format.
std::vector<Op> float_ops() {
    std::vector<Op> ops;
    // IN/OUT: our operand and result; H, HA, HV: the host type, operand and result
#define ARITH_OPS(P, K, IN, OUT, H, HA, HV, HSQRT, HRINT)                                                         \
    ops.push_back({#P "_add", K, K, 2, [](Val a, Val b) { return OUT(sf_##P##_add(IN(a), IN(b))); },                \
                   [](Val a, Val b) { volatile H x = HA(a), y = HA(b); return HV(x + y); }});                       \
    ops.push_back({#P "_sub", K, K, 2, [](Val a, Val b) { return OUT(sf_##P##_sub(IN(a), IN(b))); },                \
                   [](Val a, Val b) { volatile H x = HA(a), y = HA(b); return HV(x - y); }});                       \
    ops.push_back({#P "_mul", K, K, 2, [](Val a, Val b) { return OUT(sf_##P##_mul(IN(a), IN(b))); },                \
                   [](Val a, Val b) { volatile H x = HA(a), y = HA(b); return HV(x * y); }});                       \
    ops.push_back({#P "_div", K, K, 2, [](Val a, Val b) { return OUT(sf_##P##_div(IN(a), IN(b))); },                \
                   [](Val a, Val b) { volatile H x = HA(a), y = HA(b); return HV(x / y); }});                       \
    ops.push_back({#P "_rem", K, K, 2, [](Val a, Val b) { return OUT(sf_##P##_rem(IN(a), IN(b))); },                \
                   [](Val a, Val b) { return HV((H)h_reml(HA(a), HA(b))); }});                                      \
    ops.push_back({#P "_sqrt", K, K, 1, [](Val a, Val) { return OUT(sf_##P##_sqrt(IN(a))); },                       \
                   [](Val a, Val) { return HV(HSQRT(HA(a))); }});                                                   \
    ops.push_back({#P "_round_to_int", K, K, 1, [](Val a, Val) { return OUT(sf_##P##_round_to_int(IN(a))); },       \
                   [](Val a, Val) { return HV(HRINT(HA(a))); }});
    // Our f32 and f64 results are plain patterns and go through vw; the x80 results are split into
    // v and se by vx.
    ARITH_OPS(f32, Kind::F32, IN32, vw, float, F32A, vf, h_sqrtf, h_rintf)
    ARITH_OPS(f64, Kind::F64, IN64, vw, double, F64A, vd, h_sqrt, h_rint)
    ARITH_OPS(x80, Kind::X80, INX, vx, long double, X80A, vl, h_sqrtl, h_rintl)
    return ops;
}

// The volatile integer forces a run-time conversion under the mode under test. For example,
// 16777217 (2^24+1) has 25 significant bits, so i32_to_f32 must round: to nearest it becomes
// 16777216, with inexact raised.
std::vector<Op> conversion_ops() {
    std::vector<Op> ops;
    // integers to floats
    ops.push_back({"i32_to_f32", Kind::I32, Kind::F32, 1, [](Val a, Val) { return Val{sf_i32_to_f32((int32_t)a.v)}; },
                   [](Val a, Val) { volatile int32_t i = (int32_t)a.v; return vf((float)i); }});
    ops.push_back({"i32_to_f64", Kind::I32, Kind::F64, 1, [](Val a, Val) { return Val{sf_i32_to_f64((int32_t)a.v)}; },
                   [](Val a, Val) { volatile int32_t i = (int32_t)a.v; return vd((double)i); }});
    ops.push_back({"i64_to_f32", Kind::I64, Kind::F32, 1, [](Val a, Val) { return Val{sf_i64_to_f32((int64_t)a.v)}; },
                   [](Val a, Val) { volatile int64_t i = (int64_t)a.v; return vf((float)i); }});
    ops.push_back({"i64_to_f64", Kind::I64, Kind::F64, 1, [](Val a, Val) { return Val{sf_i64_to_f64((int64_t)a.v)}; },
                   [](Val a, Val) { volatile int64_t i = (int64_t)a.v; return vd((double)i); }});
    ops.push_back({"i32_to_x80", Kind::I32, Kind::X80, 1, [](Val a, Val) { return vx(sf_i32_to_x80((int32_t)a.v)); },
                   [](Val a, Val) { volatile int32_t i = (int32_t)a.v; return vl((long double)i); }});
    ops.push_back({"i64_to_x80", Kind::I64, Kind::X80, 1, [](Val a, Val) { return vx(sf_i64_to_x80((int64_t)a.v)); },
                   [](Val a, Val) { volatile int64_t i = (int64_t)a.v; return vl((long double)i); }});
    // floats to integers
#define TO_INT_OPS(P, K, IN, HA)                                                                                 \
    ops.push_back({#P "_to_i32", K, Kind::I32, 1, [](Val a, Val) { return vi32(sf_##P##_to_i32(IN(a))); },         \
                   [](Val a, Val) { return vi32(h_##P##_i32(HA(a))); }});                                           \
    ops.push_back({#P "_to_i32_trunc", K, Kind::I32, 1,                                                           \
                   [](Val a, Val) { return vi32(sf_##P##_to_i32_trunc(IN(a))); },                                   \
                   [](Val a, Val) { return vi32(h_##P##_i32t(HA(a))); }});                                          \
    ops.push_back({#P "_to_i64", K, Kind::I64, 1, [](Val a, Val) { return vi(sf_##P##_to_i64(IN(a))); },           \
                   [](Val a, Val) { return vi(h_##P##_i64(HA(a))); }});                                             \
    ops.push_back({#P "_to_i64_trunc", K, Kind::I64, 1,                                                           \
                   [](Val a, Val) { return vi(sf_##P##_to_i64_trunc(IN(a))); },                                     \
                   [](Val a, Val) { return vi(h_##P##_i64t(HA(a))); }});
    // Float-to-integer conversions, both rounding by the current mode and truncating, into 32 and
    // 64 bits, for each of the three formats.
    TO_INT_OPS(f32, Kind::F32, IN32, F32A)
    TO_INT_OPS(f64, Kind::F64, IN64, F64A)
    TO_INT_OPS(x80, Kind::X80, INX, X80A)
    // between float formats
    ops.push_back({"f32_to_f64", Kind::F32, Kind::F64, 1, [](Val a, Val) { return Val{sf_f32_to_f64(a.v)}; },
                   [](Val a, Val) { volatile float x = F32A(a); return vd((double)x); }});
    ops.push_back({"f64_to_f32", Kind::F64, Kind::F32, 1, [](Val a, Val) { return Val{sf_f64_to_f32(a.v)}; },
                   [](Val a, Val) { volatile double x = F64A(a); return vf((float)x); }});
    ops.push_back({"f32_to_x80", Kind::F32, Kind::X80, 1, [](Val a, Val) { return vx(sf_f32_to_x80(a.v)); },
                   [](Val a, Val) { volatile float x = F32A(a); return vl((long double)x); }});
    ops.push_back({"f64_to_x80", Kind::F64, Kind::X80, 1, [](Val a, Val) { return vx(sf_f64_to_x80(a.v)); },
                   [](Val a, Val) { volatile double x = F64A(a); return vl((long double)x); }});
    ops.push_back({"x80_to_f32", Kind::X80, Kind::F32, 1, [](Val a, Val) { return Val{sf_x80_to_f32(xv(a))}; },
                   [](Val a, Val) { volatile long double x = X80A(a); return vf((float)x); }});
    ops.push_back({"x80_to_f64", Kind::X80, Kind::F64, 1, [](Val a, Val) { return Val{sf_x80_to_f64(xv(a))}; },
                   [](Val a, Val) { volatile long double x = X80A(a); return vd((double)x); }});
    return ops;
}

// Comparisons, each as a Bool result.
std::vector<Op> comparison_ops() {
    // eq and its _quiet relatives use the quiet host compare, while eq_signaling, le and lt use
    // the signaling one. The host side therefore raises invalid for a quiet NaN exactly in the
    // second group.
    std::vector<Op> ops;
#define CMP_OPS(P, K, A, HC)                                                                                  \
    ops.push_back({#P "_eq", K, Kind::Bool, 2, [](Val a, Val b) { return vb(sf_##P##_eq(A(a), A(b))); },      \
                   [](Val a, Val b) { return vb(HC(a, b, false).eq); }});                                      \
    ops.push_back({#P "_eq_signaling", K, Kind::Bool, 2,                                                      \
                   [](Val a, Val b) { return vb(sf_##P##_eq_signaling(A(a), A(b))); },                        \
                   [](Val a, Val b) { return vb(HC(a, b, true).eq); }});                                       \
    ops.push_back({#P "_le", K, Kind::Bool, 2, [](Val a, Val b) { return vb(sf_##P##_le(A(a), A(b))); },      \
                   [](Val a, Val b) { return vb(HC(a, b, true).le); }});                                       \
    ops.push_back({#P "_lt", K, Kind::Bool, 2, [](Val a, Val b) { return vb(sf_##P##_lt(A(a), A(b))); },      \
                   [](Val a, Val b) { return vb(HC(a, b, true).lt); }});                                       \
    ops.push_back({#P "_le_quiet", K, Kind::Bool, 2,                                                          \
                   [](Val a, Val b) { return vb(sf_##P##_le_quiet(A(a), A(b))); },                            \
                   [](Val a, Val b) { return vb(HC(a, b, false).le); }});                                      \
    ops.push_back({#P "_lt_quiet", K, Kind::Bool, 2,                                                          \
                   [](Val a, Val b) { return vb(sf_##P##_lt_quiet(A(a), A(b))); },                            \
                   [](Val a, Val b) { return vb(HC(a, b, false).lt); }});
// These adapt Val operands to the host compare helpers that CMP_OPS is given.
#define HC32(a, b, s) h_cmp_f32(F32A(a), F32A(b), s)
#define HC64(a, b, s) h_cmp_f64(F64A(a), F64A(b), s)
#define HCX(a, b, s) h_cmp_x80(X80A(a), X80A(b), s)
    CMP_OPS(f32, Kind::F32, IN32, HC32)
    CMP_OPS(f64, Kind::F64, IN64, HC64)
    CMP_OPS(x80, Kind::X80, INX, HCX)
    return ops;
}

// Lets gtest print a parameter by its name or precision rather than as raw bytes.
void PrintTo(const Op& op, std::ostream* os) { *os << op.name; }
void PrintTo(const PrecisionCase& c, std::ostream* os) { *os << "precision " << (int)c.precision; }

class HostCompare : public ::testing::TestWithParam<Op> {};

// The seed is the hash of the operation's name, so each operation draws its own sequence.
// std::hash of a string is not fixed across standard libraries, but each failure message prints
// its operands, so a case can be reproduced without the seed.
TEST_P(HostCompare, MatchesHostInAllRoundingModes) { run(GetParam(), std::hash<std::string>{}(GetParam().name)); }

// Operation names double as test names, so they must stay unique and use only letters, digits and
// underscores.
std::string op_name(const ::testing::TestParamInfo<Op>& info) { return info.param.name; }

// The operation lists are built when the suites are registered, before any test runs.
INSTANTIATE_TEST_SUITE_P(Arithmetic, HostCompare, ::testing::ValuesIn(float_ops()), op_name);
INSTANTIATE_TEST_SUITE_P(Conversions, HostCompare, ::testing::ValuesIn(conversion_ops()), op_name);
INSTANTIATE_TEST_SUITE_P(Comparisons, HostCompare, ::testing::ValuesIn(comparison_ops()), op_name);

// Reduced rounding precision of extended results against the x87 unit set to
// 53- and 24-bit precision.  Only results in the normal range are compared:
// there the two agree bit for bit; below it the unit rounds a subnormal at
// its own position, while ours stays at the fixed significand bit.
class ReducedPrecision : public ::testing::TestWithParam<PrecisionCase> {};

// Reads the control word, replaces only the precision-control bits 8 and 9 with pc, and loads it
// back; the rounding bits set by fesetround are left alone.
inline void set_x87_precision(uint16_t pc) {
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    cw = (uint16_t)((cw & ~0x0300) | pc);
    asm volatile("fldcw %0" : : "m"(cw));
}

TEST_P(ReducedPrecision, ArithmeticMatchesX87PrecisionControl) {
    const PrecisionCase pc = GetParam();
    // Each precision gets its own fixed seed, so its sequence repeats from run to run.
    Rng rng(77 + pc.precision);
    int failures = 0;
    for (int mode = 0; mode < 4; ++mode) {
        for (int i = 0; i < kCases && failures < 10; ++i) {
            sf_x80 a = gen_x80(rng), b = gen_x80(rng);
            // which picks the operation for both sides: 0 to 3 are add, sub, mul and div, and 4 is
            // sqrt of a alone.
            int which = rng.below(5);
            fesetround(host_round[mode]);
            set_x87_precision(pc.control);
            feclearexcept(FE_ALL_EXCEPT);
            // volatile keeps the operation at run time, on the x87 unit, under the precision just
            // set.
            volatile long double x = as_ld(a), y = as_ld(b);
            long double r;
            switch (which) {
            case 0: r = x + y; break;
            case 1: r = x - y; break;
            case 2: r = x * y; break;
            case 3: r = x / y; break;
            default: r = h_sqrtl(x); break;
            }
            uint8_t hf = host_flags();
            // 0x0300 restores full 64-bit significand precision before anything else runs.
            set_x87_precision(0x0300);
            fesetround(FE_TONEAREST);
            sf_x80 h = x80_of(r);
            sf_reset((uint8_t)mode);
            // Our reduced precision is a global, so it is set only around our call and put back to
            // 80 right after.
            sf_x80_precision = pc.precision;
            sf_x80 s;
            switch (which) {
            case 0: s = sf_x80_add(a, b); break;
            case 1: s = sf_x80_sub(a, b); break;
            case 2: s = sf_x80_mul(a, b); break;
            case 3: s = sf_x80_div(a, b); break;
            default: s = sf_x80_sqrt(a); break;
            }
            sf_x80_precision = 80;
            // compare only where host and ours land in the normal range
            if ((h.sign_exp & 0x7FFF) == 0 || (s.sign_exp & 0x7FFF) == 0 || (hf & SF_FLAG_UNDERFLOW)) continue;
            bool ok = sf_x80_is_nan(h) ? sf_x80_is_nan(s) && hf == sf_exception_flags
                                       : (h.sign_exp == s.sign_exp && h.significand == s.significand &&
                                          hf == sf_exception_flags);
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "op " << which << " mode " << mode << " a=" << hex_x80(a) << " b=" << hex_x80(b)
                              << "\n  host " << hex_x80(h) << " flags " << std::hex << (int)hf << "\n  ours "
                              << hex_x80(s) << " flags " << (int)sf_exception_flags;
            }
        }
    }
}

// Precision 64 is paired with control 0x0200 (53-bit) and 32 with 0x0000 (24-bit), and the test
// names follow that pairing.
INSTANTIATE_TEST_SUITE_P(X87, ReducedPrecision,
                         ::testing::Values(PrecisionCase{64, 0x0200}, PrecisionCase{32, 0x0000}),
                         [](const ::testing::TestParamInfo<PrecisionCase>& i) {
                             return i.param.precision == 64 ? std::string("Double") : std::string("Single");
                         });

// Non-canonical extended encodings beside the x87 unit.  Where the unit
// accepts them (pseudo-denormals) the results agree; where it refuses them
// with invalid (unnormals, pseudo-infinities), we read the bits instead, as
// the operations direct: each such case is named here with both answers.
TEST(NonCanonicalVsX87, PseudoDenormalsAgree) {
    // Each pair is {sign_exp, significand}. The first two pairs use pseudo-denormals (exponent
    // field 0, integer bit set) on both sides, and the third adds one to the smallest normal. In
    // the first pair each operand reads as 2^-16382, so the sum is 2^-16381, with exponent field
    // 2.
    const sf_x80 cases[][2] = {{{0, 0x8000000000000000ull}, {0, 0x8000000000000000ull}},
                               {{0, 0x8000000000000001ull}, {0, 0x8000000000000001ull}},
                               {{0, 0x8000000000000000ull}, {0x0001, 0x8000000000000000ull}}};
    for (const auto& c : cases) {
        // The host is in round-to-nearest here, matching sf_reset(0).
        feclearexcept(FE_ALL_EXCEPT);
        volatile long double x = as_ld(c[0]), y = as_ld(c[1]);
        sf_x80 h = x80_of(x + y);
        uint8_t hf = host_flags();
        sf_reset(0);
        sf_x80 s = sf_x80_add(c[0], c[1]);
        EXPECT_EQ(s.sign_exp, h.sign_exp) << hex_x80(c[0]);
        EXPECT_EQ(s.significand, h.significand) << hex_x80(c[0]);
        EXPECT_EQ(sf_exception_flags, hf) << hex_x80(c[0]);
    }
}

TEST(NonCanonicalVsX87, UnnormalsAndPseudoInfinitiesDiffer) {
    // 1.0 is exponent 0x3FFF with the integer bit set.
    const sf_x80 one = {0x3FFF, 0x8000000000000000ull};
    // The exponent is one step higher than 1.0's but the significand is half, so reading the bits
    // literally also gives 1.0.
    const sf_x80 unnormal_one = {0x4000, 0x4000000000000000ull};
    // All-ones exponent with every significand bit clear, including the integer bit.
    const sf_x80 pseudo_inf = {0x7FFF, 0};
    // unnormal 1.0 + 1.0: the unit gives the default NaN and invalid; we add
    // the aligned bits and get 2.0
    feclearexcept(FE_ALL_EXCEPT);
    volatile long double x = as_ld(unnormal_one), y = as_ld(one);
    long double r = x + y;
    EXPECT_TRUE(sf_x80_is_nan(x80_of(r)));
    EXPECT_EQ(host_flags() & SF_FLAG_INVALID, SF_FLAG_INVALID);
    sf_reset(0);
    sf_x80 s = sf_x80_add(unnormal_one, one);
    // 2.0 is exponent 0x4000 with only the integer bit set, and the exact sum raises no flag.
    EXPECT_EQ(s.sign_exp, 0x4000);
    EXPECT_EQ(s.significand, 0x8000000000000000ull);
    EXPECT_EQ(sf_exception_flags, 0);
    // pseudo-infinity to single: the unit gives a NaN and invalid; for us an
    // all-ones exponent with a zero fraction is an infinity whatever the
    // integer bit
    feclearexcept(FE_ALL_EXCEPT);
    volatile long double p = as_ld(pseudo_inf);
    float f = (float)p;
    // 0x7F800000 is single-precision +infinity; the host must not produce it here.
    EXPECT_NE(bits_of(f), 0x7F800000u);
    EXPECT_EQ(host_flags() & SF_FLAG_INVALID, SF_FLAG_INVALID);
    sf_reset(0);
    EXPECT_EQ(sf_x80_to_f32(pseudo_inf), 0x7F800000u);
    EXPECT_EQ(sf_exception_flags, 0);
}

}  // namespace

#endif

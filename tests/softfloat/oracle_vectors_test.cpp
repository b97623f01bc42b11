// The software floating point against vectors from the exact-rational oracle
// (tools/sforacle): the 128-bit format, which the host cannot compute,
// tininess detected before rounding, which the host does not offer, and the
// narrower formats in the host's own modes, which holds the oracle itself
// against the hardware comparisons.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sf_test_util.h"

using namespace sftest;

namespace {

// std::stoull throws on a token that is not hex, and gtest reports that as a failure of the test.
uint64_t hex(const std::string& s) { return std::stoull(s, nullptr, 16); }
// Splits a 128-bit value at the colon into two hex halves, in the order sf_f128's members take
// them.
sf_f128 f128_of(const std::string& s) {
    size_t c = s.find(':');
    return sf_f128{hex(s.substr(0, c)), hex(s.substr(c + 1))};
}
// The token before the colon is the 16-bit sign and exponent, and the one after it is the 64-bit
// significand.
sf_x80 x80_of(const std::string& s) {
    size_t c = s.find(':');
    return sf_x80{(uint16_t)hex(s.substr(0, c)), hex(s.substr(c + 1))};
}

// text is compared with the vector's expected token as a string; nan serves the "N" expectation.
struct Out {
    std::string text;
    bool nan;
};
// Eight zero-padded hex digits. Since comparison is textual, every outN format must match the
// vector file's spelling exactly.
Out out32(sf_f32 v) {
    char b[16];
    snprintf(b, sizeof b, "%08x", v);
    return {b, sf_f32_is_nan(v)};
}
Out out64(sf_f64 v) { return {hex64(v), sf_f64_is_nan(v)}; }
Out outx(sf_x80 v) { return {hex_x80(v), sf_x80_is_nan(v)}; }
Out outq(sf_f128 v) { return {hex_f128(v), sf_f128_is_nan(v)}; }
// Prints a signed result as its 32-bit pattern, so -1 appears as ffffffff.
Out outi32(int32_t v) { return out32((uint32_t)v); }
Out outi64(int64_t v) { return {hex64((uint64_t)v), false}; }
Out outb(bool v) { return {v ? "1" : "0", false}; }

using Args = std::vector<std::string>;
using Handler = std::function<Out(const Args&)>;

// Maps each operation name in the vector file to a function that parses its argument tokens, calls
// our routine, and formats the result. Q, X and H parse the i-th argument as a 128-bit, extended
// or plain hex value.
std::map<std::string, Handler> handlers() {
    std::map<std::string, Handler> h;
#define Q(i) f128_of(a[i])
#define X(i) x80_of(a[i])
#define H(i) hex(a[i])
    h["f128_add"] = [](const Args& a) { return outq(sf_f128_add(Q(0), Q(1))); };
    h["f128_sub"] = [](const Args& a) { return outq(sf_f128_sub(Q(0), Q(1))); };
    h["f128_mul"] = [](const Args& a) { return outq(sf_f128_mul(Q(0), Q(1))); };
    h["f128_div"] = [](const Args& a) { return outq(sf_f128_div(Q(0), Q(1))); };
    h["f128_rem"] = [](const Args& a) { return outq(sf_f128_rem(Q(0), Q(1))); };
    h["f128_sqrt"] = [](const Args& a) { return outq(sf_f128_sqrt(Q(0))); };
    h["f128_round_to_int"] = [](const Args& a) { return outq(sf_f128_round_to_int(Q(0))); };
    h["f128_to_i32"] = [](const Args& a) { return outi32(sf_f128_to_i32(Q(0))); };
    h["f128_to_i32_trunc"] = [](const Args& a) { return outi32(sf_f128_to_i32_trunc(Q(0))); };
    h["f128_to_i64"] = [](const Args& a) { return outi64(sf_f128_to_i64(Q(0))); };
    h["f128_to_i64_trunc"] = [](const Args& a) { return outi64(sf_f128_to_i64_trunc(Q(0))); };
    h["f128_to_f32"] = [](const Args& a) { return out32(sf_f128_to_f32(Q(0))); };
    h["f128_to_f64"] = [](const Args& a) { return out64(sf_f128_to_f64(Q(0))); };
    h["f128_to_x80"] = [](const Args& a) { return outx(sf_f128_to_x80(Q(0))); };
    h["f32_to_f128"] = [](const Args& a) { return outq(sf_f32_to_f128((uint32_t)H(0))); };
    h["f64_to_f128"] = [](const Args& a) { return outq(sf_f64_to_f128(H(0))); };
    h["x80_to_f128"] = [](const Args& a) { return outq(sf_x80_to_f128(X(0))); };
    // The token is truncated to 32 bits and then reinterpreted, so "ffffffff" becomes -1.
    h["i32_to_f128"] = [](const Args& a) { return outq(sf_i32_to_f128((int32_t)(uint32_t)H(0))); };
    h["i64_to_f128"] = [](const Args& a) { return outq(sf_i64_to_f128((int64_t)H(0))); };
    h["f128_eq"] = [](const Args& a) { return outb(sf_f128_eq(Q(0), Q(1))); };
    h["f128_le"] = [](const Args& a) { return outb(sf_f128_le(Q(0), Q(1))); };
    h["f128_lt"] = [](const Args& a) { return outb(sf_f128_lt(Q(0), Q(1))); };
    h["f128_eq_signaling"] = [](const Args& a) { return outb(sf_f128_eq_signaling(Q(0), Q(1))); };
    h["f128_le_quiet"] = [](const Args& a) { return outb(sf_f128_le_quiet(Q(0), Q(1))); };
    h["f128_lt_quiet"] = [](const Args& a) { return outb(sf_f128_lt_quiet(Q(0), Q(1))); };
    h["f32_add"] = [](const Args& a) { return out32(sf_f32_add((uint32_t)H(0), (uint32_t)H(1))); };
    h["f32_rem"] = [](const Args& a) { return out32(sf_f32_rem((uint32_t)H(0), (uint32_t)H(1))); };
    h["f32_sqrt"] = [](const Args& a) { return out32(sf_f32_sqrt((uint32_t)H(0))); };
    h["f64_add"] = [](const Args& a) { return out64(sf_f64_add(H(0), H(1))); };
    h["f64_rem"] = [](const Args& a) { return out64(sf_f64_rem(H(0), H(1))); };
    h["f64_sqrt"] = [](const Args& a) { return out64(sf_f64_sqrt(H(0))); };
    h["x80_add"] = [](const Args& a) { return outx(sf_x80_add(X(0), X(1))); };
    h["x80_rem"] = [](const Args& a) { return outx(sf_x80_rem(X(0), X(1))); };
    h["x80_sqrt"] = [](const Args& a) { return outx(sf_x80_sqrt(X(0))); };
    h["f32_mul"] = [](const Args& a) { return out32(sf_f32_mul((uint32_t)H(0), (uint32_t)H(1))); };
    h["f32_div"] = [](const Args& a) { return out32(sf_f32_div((uint32_t)H(0), (uint32_t)H(1))); };
    h["f64_mul"] = [](const Args& a) { return out64(sf_f64_mul(H(0), H(1))); };
    h["f64_div"] = [](const Args& a) { return out64(sf_f64_div(H(0), H(1))); };
    h["x80_mul"] = [](const Args& a) { return outx(sf_x80_mul(X(0), X(1))); };
    h["x80_div"] = [](const Args& a) { return outx(sf_x80_div(X(0), X(1))); };
#undef Q
#undef X
#undef H
    return h;
}

// Each line holds an operation, a mode, its arguments, the expected result and the expected flags,
// all separated by whitespace.
TEST(OracleVectors, EveryVectorMatches) {
    std::ifstream in(SF_VECTORS_FILE);
    ASSERT_TRUE(in.good()) << "missing " << SF_VECTORS_FILE;
    const auto table = handlers();
    std::map<std::string, int> seen, failed;
    std::string line;
    int total = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream ss(line);
        std::vector<std::string> tok;
        for (std::string t; ss >> t;) tok.push_back(t);
        ASSERT_GE(tok.size(), 4u) << line;
        auto it = table.find(tok[0]);
        ASSERT_NE(it, table.end()) << "unknown operation in: " << line;
        // Bits 0 and 1 give the rounding mode for sf_reset and bit 2 selects sf_tininess_mode 1;
        // for example, mode 5 is rounding mode 1 with tininess mode 1.
        int mode = std::stoi(tok[1]);
        // The arguments are every token between the mode and the last two.
        Args args(tok.begin() + 2, tok.end() - 2);
        const std::string& want = tok[tok.size() - 2];
        int want_flags = (int)hex(tok.back());

        sf_reset((uint8_t)(mode & 3));
        sf_tininess_mode = (mode & 4) ? 1 : 0;
        Out got = it->second(args);
        int flags = sf_exception_flags;
        // Both globals are put back after each vector, so a tininess or rounding setting never
        // carries over to the next line.
        sf_tininess_mode = 0;
        sf_rounding_mode = 0;

        ++total;
        ++seen[tok[0]];
        // "N" accepts any NaN; the flags must always match exactly.
        bool ok = (want == "N" ? got.nan : got.text == want) && flags == want_flags;
        // At most five messages are printed per operation; the loop at the end reports the full
        // count.
        if (!ok && ++failed[tok[0]] <= 5)
            ADD_FAILURE() << line << "\n  got " << got.text << " flags " << std::hex << flags;
    }
    // Guards against a file that is empty or cut short yet still opens.
    EXPECT_GT(total, 10000);
    for (const auto& [name, count] : failed) ADD_FAILURE() << name << ": " << count << " of " << seen[name] << " failed";
}

}  // namespace

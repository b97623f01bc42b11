// Test support: flat memory, a clean CPU record and helpers that place an
// instruction at CODE and run one handler on it.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>
#include <string>

#include "cpu68k.h"
#include "ext/fpu.h"
#include "ext/pmmu.h"
#include "ext/softfloat.h"

namespace fputest {

// Holds the memory for every test, indexed by the low 24 bits of an address, which is why every
// accessor masks with 0xFFFFFF.
extern uint8_t ram[1 << 24];
extern bool dirty[1 << 12];  // 4 KB pages written since the last clear
// Writes must come through here so that their page gets flagged; a byte stored into ram directly
// would not be cleared by clear_ram.
inline void put8(uint32_t a, uint32_t v) {
    ram[a & 0xFFFFFF] = (uint8_t)v;
    dirty[(a & 0xFFFFFF) >> 12] = true;
}
// Zeroes only the flagged pages, so SetUp stays cheap when a test touched a few pages of the 16
// MB.
inline void clear_ram() {
    for (uint32_t p = 0; p < (1u << 12); ++p)
        if (dirty[p]) {
            std::memset(ram + (p << 12), 0, 1u << 12);
            dirty[p] = false;
        }
}
// Big-endian order: put32(a, 0x12345678) stores 0x12 at a and 0x78 at a + 3, and get32 reads them
// back the same way.
inline void put16(uint32_t a, uint32_t v) { put8(a, v >> 8); put8(a + 1, v); }
inline void put32(uint32_t a, uint32_t v) { put16(a, v >> 16); put16(a + 2, v); }
inline uint32_t get8(uint32_t a) { return ram[a & 0xFFFFFF]; }
inline uint32_t get16(uint32_t a) { return (get8(a) << 8) | get8(a + 1); }
inline uint32_t get32(uint32_t a) { return (get16(a) << 16) | get16(a + 2); }

// The address where place puts the opcode; handlers start with pc at CODE + 2.
constexpr uint32_t CODE = 0x1000;

// Builds an extended value from raw fields, for bit patterns a double cannot express.
inline sf_x80 x80(uint16_t se, uint64_t sig) {
    sf_x80 v;
    v.sign_exp = se;
    v.significand = sig;
    return v;
}
// xd widens a double through softfloat by its bit pattern, and dx narrows an extended value back
// to a double the same way.
inline sf_x80 xd(double d) { return sf_f64_to_x80(std::bit_cast<uint64_t>(d)); }
inline double dx(sf_x80 v) { return std::bit_cast<double>(sf_x80_to_f64(v)); }
// Compares bit for bit, so unlike == it tells +0 from -0 and matches a NaN to itself.
inline bool same(sf_x80 a, sf_x80 b) { return a.sign_exp == b.sign_exp && a.significand == b.significand; }
inline const sf_x80 POS_INF = x80(0x7FFF, 0x8000000000000000ull);
inline const sf_x80 NEG_INF = x80(0xFFFF, 0x8000000000000000ull);
inline const sf_x80 QNAN = x80(0x7FFF, 0xC000000000000000ull);
inline const sf_x80 NEG_QNAN = x80(0xFFFF, 0xC000000000000000ull);

// Regular-expression text that matches `s` literally.
inline std::string literal(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Each metacharacter gets a backslash. Newlines are dropped, which leaves the caller to
        // put the line end into the pattern.
        if (std::strchr("\\^$.|?*+()[]{}", c)) out += '\\';
        if (c != '\n') out += c;
    }
    return out;
}

class FpuTest : public ::testing::Test {
protected:
    // Each test starts fresh: dirty pages cleared, the whole CPU record zeroed, a 24-bit address
    // mask, rounding mode 0, and 1000 cycles for cycles_used to count down from.
    void SetUp() override {
        clear_ram();
        std::memset(&cpu68k, 0, sizeof cpu68k);
        cpu68k.address_mask = 0x00FFFFFF;
        sf_rounding_mode = 0;
        cpu68k_cycles_left = 1000;
    }
    // sf_rounding_mode is a global that handlers and tests change, so it is put back to 0 for
    // whatever runs next.
    void TearDown() override { sf_rounding_mode = 0; }

    // Places opcode and extension words at CODE and runs the handler with
    // pc past the opcode.
    void place(uint16_t opcode, std::vector<uint16_t> ext) {
        uint32_t a = CODE;
        put16(a, opcode);
        // Extension words follow at CODE + 2, CODE + 4 and on. Words left by an earlier, longer
        // placement stay in memory.
        for (uint16_t w : ext) put16(a += 2, w);
        cpu68k.ir = opcode;
        cpu68k.pc = CODE + 2;
    }
    void op0(uint16_t opcode, std::vector<uint16_t> ext) {
        place(opcode, ext);
        m68040_fpu_op0();
    }
    void op1(uint16_t opcode, std::vector<uint16_t> ext = {}) {
        place(opcode, ext);
        m68040_fpu_op1();
    }
    void pmmu(uint16_t opcode, std::vector<uint16_t> ext) {
        place(opcode, ext);
        pmmu68k_op();
    }
    // Counts every handler call since SetUp, not just the last one.
    int32_t cycles_used() const { return 1000 - cpu68k_cycles_left; }
    // Returns the condition-code nibble of FPSR, bits 27-24.
    uint32_t cc() const { return cpu68k.fpsr & 0x0F000000u; }
};

}  // namespace fputest

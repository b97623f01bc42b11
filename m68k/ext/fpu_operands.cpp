// Operand access of the floating-point unit: effective addresses, the seven
// data formats and the packed-decimal conversions.
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ext/fpu.h"
#include "m68k_ops.h"

using m68k::fetch16;
using m68k::fetch32;
using m68k::rd16;
using m68k::rd32;
using m68k::rd8;
using m68k::wr16;
using m68k::wr32;
using m68k::wr8;

// Flushes stderr after printing so the message is written out before the process exits with status
// 1.
void cpu68k_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
    std::exit(1);
}

namespace {

// Mode numbers 0-11 of the acceptance table; mode 7 registers 5-7 are 12.
enum ModeIndex { I_DN, I_AN, I_IND, I_INC, I_DEC, I_DSP, I_IDX, I_ABSW, I_ABSL, I_PCDSP, I_PCIDX, I_IMM, I_BAD };

// Bit i of an acceptance mask stands for ModeIndex i, so one AND with accepted[r] checks a mode
// against a routine.
constexpr uint16_t bit(ModeIndex i) { return (uint16_t)(1u << i); }
// The five address-register memory modes ((An), (An)+, -(An), displacement, indexed), shared by
// every read and write routine except the packed and extended ones, which list their own.
constexpr uint16_t MEM_RW = bit(I_IND) | bit(I_INC) | bit(I_DEC) | bit(I_DSP) | bit(I_IDX);

// Modes each routine accepts, indexed by fpu68k_routine.
constexpr uint16_t accepted[] = {
    /* READ_8    */ bit(I_DN) | MEM_RW | bit(I_ABSW) | bit(I_ABSL) | bit(I_IMM),
    /* READ_16   */ bit(I_DN) | MEM_RW | bit(I_ABSW) | bit(I_ABSL) | bit(I_IMM),
    /* READ_32   */ bit(I_DN) | MEM_RW | bit(I_ABSW) | bit(I_ABSL) | bit(I_PCDSP) | bit(I_IMM),
    /* READ_64   */ MEM_RW | bit(I_ABSL) | bit(I_PCDSP) | bit(I_IMM),
    /* READ_FPE  */ MEM_RW | bit(I_ABSL) | bit(I_PCDSP) | bit(I_PCIDX) | bit(I_IMM),
    /* READ_PACK */ bit(I_IND) | bit(I_INC) | bit(I_DEC) | bit(I_PCIDX),
    /* WRITE_8   */ bit(I_DN) | MEM_RW | bit(I_ABSL) | bit(I_PCDSP),
    /* WRITE_16  */ bit(I_DN) | MEM_RW | bit(I_ABSL) | bit(I_PCDSP),
    /* WRITE_32  */ bit(I_DN) | bit(I_AN) | MEM_RW | bit(I_ABSL) | bit(I_PCDSP),
    /* WRITE_64  */ MEM_RW | bit(I_ABSL) | bit(I_PCDSP),
    /* WRITE_FPE */ bit(I_IND) | bit(I_INC) | bit(I_DEC) | bit(I_DSP) | bit(I_ABSL),
    /* WRITE_PACK*/ bit(I_IND) | bit(I_INC) | bit(I_DEC),
};

// Modes 0-6 map to themselves; mode 7 registers 0-4 map in order to absolute word, absolute long,
// PC displacement, PC indexed and immediate (for example, mode 7 reg 3 gives I_PCIDX); registers
// 5-7 give I_BAD.
ModeIndex mode_index(unsigned mode, unsigned reg) {
    if (mode < 7) return (ModeIndex)mode;
    return reg <= 4 ? (ModeIndex)(I_ABSW + reg) : I_BAD;
}

// Reports the refused mode with the routine's own message and never returns. Only WRITE_8 and
// WRITE_16 with mode 1, and WRITE_64, also print the data. The last call catches a routine value
// outside the enum.
[[noreturn]] void refuse(fpu68k_routine r, unsigned mode, unsigned reg, uint64_t data) {
    int m = (int)mode, g = (int)reg;
    uint32_t pc = cpu68k.pc;
    switch (r) {
    case FPU_READ_8: cpu68k_fatal("M68kFPU: READ_EA_8: unhandled mode %d, reg %d at %08X\n", m, g, pc);
    case FPU_READ_16: cpu68k_fatal("M68kFPU: READ_EA_16: unhandled mode %d, reg %d at %08X\n", m, g, pc);
    case FPU_READ_32: cpu68k_fatal("M68kFPU: READ_EA_32: unhandled mode %d, reg %d at %08X\n", m, g, pc);
    case FPU_READ_64: cpu68k_fatal("M68kFPU: READ_EA_64: unhandled mode %d, reg %d at %08X\n", m, g, pc);
    case FPU_READ_FPE: cpu68k_fatal("M68kFPU: READ_EA_FPE: unhandled mode %d, reg %d, at %08X\n", m, g, pc);
    case FPU_READ_PACK: cpu68k_fatal("M68kFPU: READ_EA_PACK: unhandled mode %d, reg %d, at %08X\n", m, g, pc);
    case FPU_WRITE_8:
        if (mode == 1)
            cpu68k_fatal("M68kFPU: WRITE_EA_8: unhandled mode %d, reg %d, data %08X at %08X\n", m, g, (uint32_t)data, pc);
        cpu68k_fatal("M68kFPU: WRITE_EA_8: unhandled mode %d, reg %d at %08X\n", m, g, pc);
    case FPU_WRITE_16:
        if (mode == 1)
            cpu68k_fatal("M68kFPU: WRITE_EA_16: unhandled mode %d, reg %d, data %08X at %08X\n", m, g, (uint32_t)data,
                         pc);
        cpu68k_fatal("M68kFPU: WRITE_EA_16: unhandled mode %d, reg %d at %08X\n", m, g, pc);
    case FPU_WRITE_32: cpu68k_fatal("M68kFPU: WRITE_EA_32: unhandled mode %d, reg %d at %08X\n", m, g, pc);
    case FPU_WRITE_64:
        cpu68k_fatal("M68kFPU: WRITE_EA_64: unhandled mode %d, reg %d, data %08X%08X at %08X\n", m, g,
                     (uint32_t)(data >> 32), (uint32_t)data, pc);
    case FPU_WRITE_FPE: cpu68k_fatal("M68kFPU: WRITE_EA_FPE: unhandled mode %d, reg %d, at %08X\n", m, g, pc);
    case FPU_WRITE_PACK: cpu68k_fatal("M68kFPU: WRITE_EA_PACK: unhandled mode %d, reg %d, at %08X\n", m, g, pc);
    }
    cpu68k_fatal("M68kFPU: unhandled mode %d, reg %d at %08X\n", m, g, pc);
}

// For example, 0x80 becomes 0xFFFFFF80 and 0x7F stays 0x7F; sext16 does the same from bit 15.
uint32_t sext8(uint32_t v) { return (uint32_t)(int32_t)(int8_t)(uint8_t)v; }
uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

// Checks the mode and returns the operand's address; (An)+ and -(An) step An
// by `size` and an immediate is skipped. A byte on the stack moves A7 by 2,
// as every other stack access does, so the stack stays word-aligned.
uint32_t locate(fpu68k_routine r, unsigned mode, unsigned reg, unsigned size, uint64_t data = 0) {
    ModeIndex i = mode_index(mode, reg);
    if (i == I_BAD || !(accepted[r] & bit(i))) refuse(r, mode, reg, data);
    // For example, a byte pushed with -(A7) at A7 = 0x1000 leaves A7 at 0x0FFE, while -(A3) steps
    // by 1.
    uint32_t step = (size == 1 && reg == 7) ? 2 : size;
    uint32_t& an = cpu68k.a[reg];
    switch (i) {
    // A7 counts as An here, since the routine reads cpu68k.a[7].
    case I_IND: return an;
    case I_INC: {
        uint32_t a = an;
        an += step;
        return a;
    }
    // Predecrement returns the already-lowered address, so the operand sits just below the old An.
    case I_DEC: an -= step; return an;
    case I_DSP: {
        // The base is read into a local first because the evaluation order of the operands of + is
        // unspecified, and in the PC cases below fetch16 advances pc. The local keeps the base at
        // the extension word's address.
        uint32_t b = an;
        return b + sext16(fetch16());
    }
    case I_IDX: {
        uint32_t b = an;
        return b + m68k::brief_index(fetch16());
    }
    // Absolute word addresses are sign-extended, so 0x8000 means 0xFFFF8000.
    case I_ABSW: return sext16(fetch16());
    case I_ABSL: return fetch32();
    case I_PCDSP: {
        uint32_t b = cpu68k.pc;
        return b + sext16(fetch16());
    }
    case I_PCIDX: {
        uint32_t b = cpu68k.pc;
        return b + m68k::brief_index(fetch16());
    }
    case I_IMM: {
        uint32_t a = cpu68k.pc;
        // Skips the immediate data in the instruction stream. A byte immediate never gets here,
        // because READ_EA_8 takes mode 7 reg 4 itself.
        cpu68k.pc += size;
        return a;
    }
    default: refuse(r, mode, reg, data);
    }
}

unsigned ea_mode(unsigned ea) { return (ea >> 3) & 7; }
unsigned ea_reg(unsigned ea) { return ea & 7; }

// Big-endian: the long at `a` becomes bits 63-32.
uint64_t rd64(uint32_t a) {
    uint64_t hi = rd32(a);
    return (hi << 32) | rd32(a + 4);
}
void wr64(uint32_t a, uint64_t v) {
    wr32(a, (uint32_t)(v >> 32));
    wr32(a + 4, (uint32_t)v);
}

}  // namespace

uint32_t fpu68k_operand_address(fpu68k_routine routine, unsigned mode, unsigned reg) {
    ModeIndex i = mode_index(mode, reg);
    // Only the non-stepping memory modes may name the start of a register list. Register, stepping
    // and immediate modes are refused here, and I_BAD or a mode the routine rejects is refused
    // inside locate, so size 0 is never used to step.
    if (i == I_INC || i == I_DEC || i == I_IMM || i == I_DN || i == I_AN) refuse(routine, mode, reg, 0);
    return locate(routine, mode, reg, 0);
}

// ---------------------------------------------------------------- reads

uint32_t READ_EA_8(unsigned ea) {
    unsigned mode = ea_mode(ea), reg = ea_reg(ea);
    // Data-register reads take only the low byte or word, sign-extended like memory reads.
    if (mode == 0) return sext8(cpu68k.d[reg]);
    if (mode == 7 && reg == 4) return sext8(fetch16());  // a byte immediate fills a word
    return sext8(rd8(locate(FPU_READ_8, mode, reg, 1)));
}

uint32_t READ_EA_16(unsigned ea) {
    unsigned mode = ea_mode(ea), reg = ea_reg(ea);
    if (mode == 0) return sext16(cpu68k.d[reg]);
    return sext16(rd16(locate(FPU_READ_16, mode, reg, 2)));
}

uint32_t READ_EA_32(unsigned ea) {
    unsigned mode = ea_mode(ea), reg = ea_reg(ea);
    if (mode == 0) return cpu68k.d[reg];
    return rd32(locate(FPU_READ_32, mode, reg, 4));
}

uint64_t READ_EA_64(unsigned ea) {
    return rd64(locate(FPU_READ_64, ea_mode(ea), ea_reg(ea), 8));
}

sf_x80 READ_EA_FPE(unsigned mode, unsigned reg, uint32_t address) {
    // Mode 5 takes the caller's address as it stands, so no displacement word is fetched here.
    // Every other mode goes through locate with a 12-byte step.
    uint32_t a = (mode == 5) ? address : locate(FPU_READ_FPE, mode, reg, 12);
    sf_x80 v;
    v.sign_exp = (uint16_t)rd16(a);
    // Bytes 2-3 of the 12-byte format are padding, so the significand is read from offset 4.
    v.significand = rd64(a + 4);
    return v;
}

sf_x80 READ_EA_PACK(unsigned ea) {
    uint32_t a = locate(FPU_READ_PACK, ea_mode(ea), ea_reg(ea), 12);
    uint32_t w0 = rd32(a), w1 = rd32(a + 4), w2 = rd32(a + 8);
    return fpu68k_decode_packed(w0, w1, w2);
}

// ---------------------------------------------------------------- writes

void WRITE_EA_8(unsigned ea, uint32_t value) {
    unsigned mode = ea_mode(ea), reg = ea_reg(ea);
    value &= 0xFF;
    if (mode == 0) {
        cpu68k.d[reg] = value;
        return;
    }
    wr8(locate(FPU_WRITE_8, mode, reg, 1, value), value);
}

void WRITE_EA_16(unsigned ea, uint32_t value) {
    unsigned mode = ea_mode(ea), reg = ea_reg(ea);
    value &= 0xFFFF;
    if (mode == 0) {
        cpu68k.d[reg] = value;
        return;
    }
    wr16(locate(FPU_WRITE_16, mode, reg, 2, value), value);
}

void WRITE_EA_32(unsigned ea, uint32_t value) {
    unsigned mode = ea_mode(ea), reg = ea_reg(ea);
    if (mode == 0) {
        cpu68k.d[reg] = value;
        return;
    }
    // Address-register writes are only possible in the 32-bit form and bypass locate, so no
    // stepping or fetching happens for them.
    if (mode == 1) {
        cpu68k.a[reg] = value;
        return;
    }
    wr32(locate(FPU_WRITE_32, mode, reg, 4, value), value);
}

void WRITE_EA_64(unsigned ea, uint64_t value) {
    wr64(locate(FPU_WRITE_64, ea_mode(ea), ea_reg(ea), 8, value), value);
}

void WRITE_EA_FPE(unsigned mode, unsigned reg, sf_x80 value, uint32_t address) {
    uint32_t a = (mode == 5) ? address : locate(FPU_WRITE_FPE, mode, reg, 12);
    wr16(a, value.sign_exp);
    // Writes the padding word as zero, so the 12 bytes are exactly sign/exponent, 0, significand.
    wr16(a + 2, 0);
    wr64(a + 4, value.significand);
}

void WRITE_EA_PACK(unsigned ea, int k, sf_x80 value) {
    fpu68k_encode_packed(locate(FPU_WRITE_PACK, ea_mode(ea), ea_reg(ea), 12), k, value);
}

// ---------------------------------------------------------------- packed decimal
//
// First long: mantissa sign (31), exponent sign (30), three BCD exponent
// digits (27-16), integer digit (3-0); then sixteen BCD fraction digits.
// An exponent field of all ones (bits 30-16) marks an infinity (zero
// fraction) or a NaN (its significand in the second and third longs).
// The decimal text is built and converted with <charconv>, which never
// consults the process locale.

sf_x80 fpu68k_decode_packed(uint32_t w0, uint32_t w1, uint32_t w2) {
    bool sign = w0 & 0x80000000u;
    // All ones in bits 30-16 means infinity or NaN, whatever the decimal digits.
    if ((w0 & 0x7FFF0000u) == 0x7FFF0000u) {
        sf_x80 v;
        v.sign_exp = (uint16_t)((sign ? 0x8000 : 0) | 0x7FFF);
        uint64_t frac = ((uint64_t)w1 << 32) | w2;
        if (frac == 0) {
            v.significand = 0x8000000000000000ull;
        } else {
            v.significand = frac | 0x8000000000000000ull;
            // When the incoming fraction has nothing below bit 63 (for example w1 = 0x80000000, w2
            // = 0), the value would read as infinity. Setting bit 62 keeps it a NaN.
            if ((v.significand << 1) == 0) v.significand |= 0x4000000000000000ull;
        }
        return v;
    }
    // Builds the text "[-]d.dddddddddddddddd E[-]ddd": at most 24 characters. For example, w0 =
    // 0x00120003, w1 = 0x14159265 and w2 = 0x35897932 give "3.1415926535897932E012".
    char text[40];
    int n = 0;
    // OR-ing 0x30 turns nibbles 0-9 into the characters '0'-'9'.
    auto digit = [](uint32_t nibble) { return (char)((nibble & 15) | 0x30); };
    if (sign) text[n++] = '-';
    text[n++] = digit(w0);
    text[n++] = '.';
    for (int s = 28; s >= 0; s -= 4) text[n++] = digit(w1 >> s);
    for (int s = 28; s >= 0; s -= 4) text[n++] = digit(w2 >> s);
    text[n++] = 'E';
    if (w0 & 0x40000000u) text[n++] = '-';
    text[n++] = digit(w0 >> 24);
    text[n++] = digit(w0 >> 20);
    text[n++] = digit(w0 >> 16);

    double d = 0.0;
    auto res = std::from_chars(text, text + n, d, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // beyond double range: too small is zero, too large infinity
        d = (w0 & 0x40000000u) ? 0.0 : __builtin_huge_val();
        if (sign) d = -d;
    } else if (res.ec != std::errc()) {
        d = sign ? -0.0 : 0.0;  // no number at all (integer nibble above 9)
    }
    // The result goes through a double, so it carries at most double precision and range before
    // widening to extended.
    return sf_f64_to_x80(std::bit_cast<uint64_t>(d));
}

void fpu68k_encode_packed(uint32_t address, int k, sf_x80 value) {
    bool sign = value.sign_exp & 0x8000;
    uint32_t w0 = sign ? 0x80000000u : 0, w1 = 0, w2 = 0;
    // The value is narrowed to double first. An extended value beyond double range becomes
    // infinite and is written with the infinity/NaN pattern below.
    double d = std::bit_cast<double>(sf_x80_to_f64(value));
    if ((value.sign_exp & 0x7FFF) == 0x7FFF || __builtin_isinf(d)) {
        w0 |= 0x7FFF0000u;
        // A NaN keeps its whole 64-bit significand in the second and third longs. An infinity
        // leaves them zero.
        if (sf_x80_is_nan(value)) {
            w1 = (uint32_t)(value.significand >> 32);
            w2 = (uint32_t)value.significand;
        }
    } else {
        // d.dddddddddddddddde±x: seventeen significant digits
        char text[40];
        // Precision 16 after the point gives 17 significant digits, and the exponent has at least
        // two digits (for example "1.2345000000000000e+03"). One byte is kept back for the
        // terminator written next.
        auto res = std::to_chars(text, text + sizeof text - 1, d, std::chars_format::scientific, 16);
        *res.ptr = 0;
        const char* p = text;
        // The sign is already in w0 from the extended value, so a leading '-' (including on -0.0)
        // is skipped.
        if (*p == '-') ++p;
        int digits[17];
        digits[0] = *p++ - '0';
        ++p;  // '.'
        for (int i = 1; i < 17; ++i) digits[i] = *p++ - '0';
        ++p;  // 'e'
        bool eneg = *p == '-';
        ++p;
        int exp = 0;
        while (*p >= '0' && *p <= '9') exp = exp * 10 + (*p++ - '0');
        if (eneg) exp = -exp;

        // k-factor: 1 to 17 significant digits, or -13 to 0 digits right of
        // the decimal point (at least one digit); the rest is rounded off
        // half up, carrying into the digits before.
        int keep = 17;
        if (k >= 1 && k <= 17) {
            keep = k;
        } else if (k >= -13 && k <= 0) {
            // For example, 1234.5 has exp = 3. k = -2 keeps 3 + 1 + 2 = 6 digits, "123450", which
            // is two places right of the point. k = 0 keeps the integer digits only. Any k outside
            // both ranges keeps all 17.
            keep = exp + 1 - k;
            if (keep < 1) keep = 1;
            if (keep > 17) keep = 17;
        }
        if (keep < 17) {
            // Only the first dropped digit decides the rounding. For example, 9.99 with keep = 2
            // carries through both kept digits and leaves the up flag set.
            bool up = digits[keep] >= 5;
            for (int i = keep; i < 17; ++i) digits[i] = 0;
            for (int i = keep - 1; up && i >= 0; --i) {
                up = ++digits[i] == 10;
                if (up) digits[i] = 0;
            }
            // The carry ran off the top, so every kept digit is now 0. The leading digit becomes 1
            // and the exponent grows by one, for example 9.99E3 to 1.0E4.
            if (up) {  // 9.99... became 10.0...
                digits[0] = 1;
                ++exp;
            }
        }
        uint32_t aexp = (uint32_t)(exp < 0 ? -exp : exp);
        // Three BCD digits in bits 27-16 and the exponent's sign in bit 30. For example, exp = -12
        // gives bcd 0x012 and sets 0x40000000.
        uint32_t bcd = ((aexp / 100 % 10) << 8) | ((aexp / 10 % 10) << 4) | (aexp % 10);
        w0 |= (exp < 0 ? 0x40000000u : 0) | (bcd << 16) | (uint32_t)digits[0];
        // Digit 1 goes in the top nibble of w1 (shift 28) and digit 8 in the bottom nibble. Digits
        // 9-16 fill w2 the same way.
        for (int i = 1; i <= 8; ++i) w1 |= (uint32_t)digits[i] << (32 - 4 * i);
        for (int i = 9; i <= 16; ++i) w2 |= (uint32_t)digits[i] << (64 - 4 * i);
    }
    // The three longs are written in order from `address`, matching the layout that
    // fpu68k_decode_packed reads.
    wr32(address, w0);
    wr32(address + 4, w1);
    wr32(address + 8, w2);
}

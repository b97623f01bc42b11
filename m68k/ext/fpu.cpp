// Floating-point unit instructions: general operations, moves, FMOVEM,
// FScc, FBcc, FSAVE and FRESTORE.
#include "ext/fpu.h"

#include <bit>
#include <cmath>

#include "m68k_ops.h"

using m68k::charge;
using m68k::fetch16;
using m68k::fetch32;
using m68k::rd32;
using m68k::wr32;
using m68k::wr8;

namespace {

// Only the low 16 bits count: 0x1234FFFE becomes 0xFFFFFFFE, and 0x00007FFF stays 0x00007FFF.
uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

// Covers the fraction below the explicit integer bit (bit 63) of the extended significand, so
// tests with it ignore that bit.
constexpr uint64_t FRAC_MASK = 0x7FFFFFFFFFFFFFFFull;

unsigned exp_field(sf_x80 v) { return v.sign_exp & 0x7FFF; }
bool sign_of(sf_x80 v) { return v.sign_exp & 0x8000; }
// Needs an all-ones exponent and a zero fraction; the integer bit is ignored, so 0x7FFF with
// significand 0x8000000000000000 or 0 both count as infinite.
bool is_infinite(sf_x80 v) { return exp_field(v) == 0x7FFF && (v.significand & FRAC_MASK) == 0; }

sf_x80 make(uint16_t sign_exp, uint64_t significand) {
    sf_x80 v;
    v.sign_exp = sign_exp;
    v.significand = significand;
    return v;
}

// The double is moved by bit pattern, so from_double(1e8) converts the exact binary double nearest
// 1e8 to extended.
sf_x80 from_double(double d) { return sf_f64_to_x80(std::bit_cast<uint64_t>(d)); }
double to_double(sf_x80 v) { return std::bit_cast<double>(sf_x80_to_f64(v)); }

// Rounding of the single- and double-precision operation forms, in the
// current rounding mode.
sf_x80 round_single(sf_x80 v) { return sf_f32_to_x80(sf_x80_to_f32(v)); }
sf_x80 round_double(sf_x80 v) { return sf_f64_to_x80(sf_x80_to_f64(v)); }

// Round to an integer in the extended format, with the given mode.
sf_x80 round_int(sf_x80 v, uint8_t mode) {
    // The global mode is swapped for the call and put back, so FINTRZ truncates without disturbing
    // the mode loaded from FPCR.
    uint8_t saved = sf_rounding_mode;
    sf_rounding_mode = mode;
    sf_x80 r = sf_x80_round_to_int(v);
    sf_rounding_mode = saved;
    return r;
}

// x - y * trunc(x / y): the IEEE remainder moved by one y when its quotient
// was rounded away from zero. The sum is exact, so the mode does not matter.
sf_x80 fmod_x80(sf_x80 x, sf_x80 y) {
    // Example: x=7, y=2 gives the IEEE remainder 7-2*4=-1; the sign differs from x, so +2 is
    // added, giving 1 = 7-2*3. With x=-7, the remainder 1 gains -2 and becomes -1.
    sf_x80 r = sf_x80_rem(x, y);
    // A NaN result or an infinite x is returned as produced by the remainder, without the sign
    // correction.
    if (sf_x80_is_nan(r) || is_infinite(x)) return r;
    bool zero = exp_field(r) == 0 && r.significand == 0;
    if (zero) return make((uint16_t)(x.sign_exp & 0x8000), 0);  // zero takes x's sign
    if (sign_of(r) != sign_of(x)) {
        // The magnitude of y with x's sign, so the correction always moves r toward x's side.
        sf_x80 ay = make((uint16_t)((y.sign_exp & 0x7FFF) | (x.sign_exp & 0x8000)), y.significand);
        r = sf_x80_add(r, ay);
    }
    return r;
}

// The exponent of the value as a number; zero keeps its sign, an infinity
// is an operand error (the default NaN) and a NaN stays a NaN.
sf_x80 getexp(sf_x80 v) {
    // Example: 1.0 has exponent 0x3FFF and significand 0x8000000000000000, with no leading zeros,
    // so the result is 0. For 0.75, the exponent is 0x3FFE and the significand 0xC000000000000000,
    // so the result is -1.
    unsigned e = exp_field(v);
    if (e == 0x7FFF) {
        // The NaN keeps its sign and payload, and gets its top two significand bits set.
        if (sf_x80_is_nan(v)) return make((uint16_t)(v.sign_exp | 0x7FFF), v.significand | 0xC000000000000000ull);
        return make(0x7FFF, 0xFFFFFFFFFFFFFFFFull);
    }
    if (v.significand == 0) return make((uint16_t)(v.sign_exp & 0x8000), 0);
    // denormals and unnormals count from their leading one
    int exponent = (int)(e == 0 ? 1 : e) - 16383 - sf_clz64(v.significand);
    return sf_i32_to_x80(exponent);
}

// Clears FPCR, FPSR and FPIAR and fills every data register with the all-ones NaN pattern. It sets
// fpu_just_reset, which makes FSAVE write the short null frame until another FPU instruction runs.
void reset_unit() {
    cpu68k.fpcr = cpu68k.fpsr = cpu68k.fpiar = 0;
    for (sf_x80& r : cpu68k.fp) r = make(0x7FFF, 0xFFFFFFFFFFFFFFFFull);
    cpu68k.fpu_just_reset = 1;
}

// FCMP: infinities compare by sign; everything else by the difference.
void compare(sf_x80 dst, sf_x80 src) {
    // Infinite operands are decided by sign alone. With src=+inf, the result is Z when dst is also
    // +inf and N otherwise. With src=-inf, it is N|Z when dst is also -inf and nothing otherwise.
    // With src finite, it is N when dst is -inf.
    bool nan = sf_x80_is_nan(dst) || sf_x80_is_nan(src);
    if (!nan && (is_infinite(dst) || is_infinite(src))) {
        uint32_t cc = 0;
        if (is_infinite(src)) {
            if (sign_of(src)) cc = (is_infinite(dst) && sign_of(dst)) ? (uint32_t)(FPSR_CC_N | FPSR_CC_Z) : 0u;
            else cc = (is_infinite(dst) && !sign_of(dst)) ? FPSR_CC_Z : FPSR_CC_N;
        } else {
            cc = sign_of(dst) ? (uint32_t)FPSR_CC_N : 0u;
        }
        // Clearing 0x0F000000 drops only the old condition-code bits; the exception and quotient
        // bytes stay.
        cpu68k.fpsr = (cpu68k.fpsr & 0xF0FFFFFFu) | cc;
        return;
    }
    // Finite operands and NaNs are judged by dst-src, so equal values set Z and a NaN operand sets
    // the NaN bit.
    fpu68k_set_condition_codes(sf_x80_sub(dst, src));
}

// Saturate a 32-bit integer conversion to a narrower destination.
uint32_t saturate(int32_t v, int32_t lo, int32_t hi) { return (uint32_t)(v < lo ? lo : v > hi ? hi : v); }

// Sign-extends the 7-bit field to -64..63: 0x3F gives 63, 0x40 gives -64 and 0x7F gives -1.
int k_factor(uint32_t v) { return (int)(int8_t)(uint8_t)((v & 0x7F) << 1) >> 1; }

// Bits 10-12 of the command word pick the destination format, and bits 7-9 pick the source
// register. Only the extended format works out a d16(An) address here, passing 0 for other modes.
// Packed decimal takes its k-factor from the word (format 3) or from the data register in bits 4-6
// (format 7).
void fmove_to_memory(uint16_t w) {
    unsigned ea = cpu68k.ir & 0x3F, mode = (ea >> 3) & 7, reg = ea & 7;
    sf_x80 v = cpu68k.fp[(w >> 7) & 7];
    switch ((w >> 10) & 7) {
    case 0: WRITE_EA_32(ea, (uint32_t)sf_x80_to_i32(v)); break;
    case 1: WRITE_EA_32(ea, sf_x80_to_f32(v)); break;
    case 2: {
        uint32_t address = 0;
        if (mode == 5) {
            uint32_t base = cpu68k.a[reg];
            address = base + sext16(fetch16());
        }
        WRITE_EA_FPE(mode, reg, v, address);
        break;
    }
    case 3: WRITE_EA_PACK(ea, k_factor(w), v); break;
    // A value past the destination range is clamped, so 40000 stores 32767 as a word and -200
    // stores -128 as a byte.
    case 4: WRITE_EA_16(ea, saturate(sf_x80_to_i32(v), -32768, 32767)); break;
    case 5: WRITE_EA_64(ea, sf_x80_to_f64(v)); break;
    case 6: WRITE_EA_8(ea, saturate(sf_x80_to_i32(v), -128, 127)); break;
    case 7: WRITE_EA_PACK(ea, k_factor(cpu68k.d[(w >> 4) & 7]), v); break;
    }
    // Every destination format costs the same 12 cycles.
    charge(12);
}

// True for Dn, An, (An)+, -(An) and #imm. These are modes whose operand cannot be reached through
// one address fixed in advance, so they go through the EA helpers one register at a time.
bool steps(unsigned mode, unsigned reg) { return mode == 3 || mode == 4 || mode < 2 || (mode == 7 && reg == 4); }

// FPCR, FPSR, FPIAR (command word bits 12, 11, 10) lie at ascending
// addresses in that order, whatever the addressing mode, so a store through
// -(An) and a load through (An)+ give back what was saved.
void move_control(uint16_t w, bool to_memory) {
    unsigned ea = cpu68k.ir & 0x3F, mode = (ea >> 3) & 7, reg = ea & 7;
    uint32_t* regs[3];
    unsigned count = 0;
    if (w & 0x1000) regs[count++] = &cpu68k.fpcr;
    if (w & 0x0800) regs[count++] = &cpu68k.fpsr;
    if (w & 0x0400) regs[count++] = &cpu68k.fpiar;
    auto load = [](uint32_t* r, uint32_t v) {
        *r = v;
        // A load into FPCR also sets the emulated rounding mode from FPCR bits 4-5.
        if (r == &cpu68k.fpcr) sf_rounding_mode = (uint8_t)((v >> 4) & 3);
    };
    // With a fixed-address mode, the address (and any extension words) is resolved once, and the
    // registers then go to consecutive longwords. Resolving it per register would consume the
    // extension words again.
    if (count > 1 && !steps(mode, reg)) {
        uint32_t a = fpu68k_operand_address(to_memory ? FPU_WRITE_32 : FPU_READ_32, mode, reg);
        for (unsigned i = 0; i < count; ++i, a += 4) {
            if (to_memory) wr32(a, *regs[i]);
            else load(regs[i], rd32(a));
        }
    } else if (mode == 4) {
        // -(An) goes in reverse, so the last listed register lands highest. With all three
        // selected and A7=0x1000, FPIAR goes to 0xFFC, FPSR to 0xFF8 and FPCR to 0xFF4.
        for (unsigned i = count; i-- > 0;) {
            if (to_memory) WRITE_EA_32(ea, *regs[i]);
            else load(regs[i], READ_EA_32(ea));
        }
    } else {
        for (unsigned i = 0; i < count; ++i) {
            if (to_memory) WRITE_EA_32(ea, *regs[i]);
            else load(regs[i], READ_EA_32(ea));
        }
    }
    // The cost is a flat 10 cycles whatever the count or direction.
    charge(10);
}

// FMOVEM of data registers. The list's bit order depends on the list mode
// (mode 0: bit i is FPi; mode 2: bit i is FP(7-i)); in memory FP0 always
// takes the lowest address, so -(An) transfers FP7 first and every other
// mode FP0 first.
void fmovem(uint16_t w) {
    // A top field of 6 is a load; the dispatcher also sends 7 here, which is a store. Only list
    // mode 2, or mode 0 for stores, is handled; anything else stops the emulation.
    bool load = (w >> 13) == 6;
    unsigned list_mode = (w >> 11) & 3;
    if (!(list_mode == 2 || (!load && list_mode == 0)))
        cpu68k_fatal("040fpu0: FMOVEM: mode %d unimplemented at %08X\n", (int)list_mode, cpu68k.pc - 4);
    unsigned mode = (cpu68k.ir >> 3) & 7, reg = cpu68k.ir & 7;
    unsigned list = w & 0xFF;
    bool selected[8];
    // Example: list 0x01 selects FP7 in mode 2 but FP0 in mode 0, and 0x81 selects FP0 and FP7 in
    // either mode.
    for (unsigned r = 0; r < 8; ++r) selected[r] = list_mode == 2 ? (list >> (7 - r)) & 1 : (list >> r) & 1;

    uint32_t address = 0;
    bool have_address = false;
    // The d16(An) displacement is read once, before the loop, so each register steps from the same
    // base.
    if (mode == 5) {
        uint32_t base = cpu68k.a[reg];
        address = base + sext16(fetch16());
        have_address = true;
    }
    for (unsigned i = 0; i < 8; ++i) {
        unsigned r = mode == 4 ? 7 - i : i;
        if (!selected[r]) continue;
        unsigned m = mode;
        // For fixed-address modes, the first selected register resolves the address. Mode 5 then
        // makes the helper use that address directly, advancing 12 bytes, one extended value, per
        // register.
        if (!steps(mode, reg)) {
            if (!have_address) {
                address = fpu68k_operand_address(load ? FPU_READ_FPE : FPU_WRITE_FPE, mode, reg);
                have_address = true;
            }
            m = 5;  // the fixed address, stepped below
        }
        if (load) cpu68k.fp[r] = READ_EA_FPE(m, reg, address);
        else WRITE_EA_FPE(m, reg, cpu68k.fp[r], address);
        address += 12;
        charge(2);
    }
}

// The low six bits of the extension word select the condition. Only Dn, where just the low byte
// changes, and d16(An) are handled; other modes stop the emulation.
void fscc() {
    uint16_t w = (uint16_t)fetch16();
    uint32_t byte = test_condition(w & 0x3F) ? 0xFF : 0x00;
    unsigned mode = (cpu68k.ir >> 3) & 7, reg = cpu68k.ir & 7;
    if (mode == 0) {
        cpu68k.d[reg] = (cpu68k.d[reg] & 0xFFFFFF00u) | byte;
    } else if (mode == 5) {
        uint32_t base = cpu68k.a[reg];
        wr8(base + sext16(fetch16()), byte);
    } else {
        cpu68k_fatal("040fpu0: fscc: mode %d not implemented at %08X\n", (int)mode, cpu68k.pc - 4);
    }
    charge(7);
}

// The displacement is relative to the PC before the extension is fetched. For an FBcc at 0x1000,
// base is 0x1002, so a word displacement of 0x10 branches to 0x1012.
void fbcc(bool long_form) {
    uint32_t base = cpu68k.pc;
    uint32_t disp = long_form ? fetch32() : sext16(fetch16());
    if (test_condition(cpu68k.ir & 0x3F)) cpu68k.pc = base + disp;
    charge(7);
}

}  // namespace

void fpu68k_set_condition_codes(sf_x80 v) {
    uint32_t fpsr = cpu68k.fpsr & 0xF0FFFFFFu;
    if (sign_of(v)) fpsr |= FPSR_CC_N;
    bool frac_zero = (v.significand & FRAC_MASK) == 0;
    if (exp_field(v) == 0 && frac_zero) fpsr |= FPSR_CC_Z;
    else if (exp_field(v) == 0x7FFF && frac_zero) fpsr |= FPSR_CC_I;
    if (sf_x80_is_nan(v)) fpsr |= FPSR_CC_NAN;
    cpu68k.fpsr = fpsr;
}

// Conditions 16-31 give the same answers as 0-15, since only the low four bits choose. For
// example, case 2 is true only when none of NaN, zero or negative is set.
bool test_condition(unsigned c) {
    if (c > 31) cpu68k_fatal("M68kFPU: test_condition: unhandled condition %02X\n", c);
    bool n = cpu68k.fpsr & FPSR_CC_N, z = cpu68k.fpsr & FPSR_CC_Z, nan = cpu68k.fpsr & FPSR_CC_NAN;
    switch (c & 15) {
    case 0: return false;
    case 1: return z;
    case 2: return !(nan || z || n);
    case 3: return z || !(nan || n);
    case 4: return n && !(nan || z);
    case 5: return z || (n && !nan);
    case 6: return !(nan || z);
    case 7: return !nan;
    case 8: return nan;
    case 9: return nan || z;
    case 10: return nan || !(n || z);
    case 11: return nan || z || !n;
    case 12: return nan || (n && !z);
    case 13: return nan || z || n;
    case 14: return !z;
    default: return true;
    }
}

// Writes a 28-byte idle frame. Going downward, frame[6] goes to address and frame[0] to
// address-24, so both directions leave frame[0] at the lowest address.
void fpu68k_write_idle_frame(uint32_t address, bool upward) {
    static const uint32_t frame[7] = {0x1F180000u, 0, 0, 0, 0, 0, 0x70000000u};
    for (int i = 0; i < 7; ++i) {
        if (upward) wr32(address + 4 * i, frame[i]);
        else wr32(address - 4 * i, frame[6 - i]);
    }
}

void fpu68k_reset() { reset_unit(); }

// Offsets not listed give +0.
sf_x80 fpu68k_rom_constant(unsigned offset) {
    switch (offset) {
    case 0x00: return make(0x4000, 0xC90FDAA22168C235ull);  // pi
    case 0x0B: return make(0x3FFD, 0x9A209A84FBCFF798ull);  // log10(2)
    case 0x0C: return make(0x4000, 0xADF85458A2BB4A9Bull);  // e
    case 0x0D: return make(0x3FFF, 0xB8AA3B295C17F0BCull);  // log2(e)
    case 0x0E: return make(0x3FFD, 0xDE5BD8A937287195ull);  // log10(e)
    case 0x30: return make(0x3FFE, 0xB17217F7D1CF79ACull);  // ln(2)
    case 0x31: return make(0x4000, 0x935D8DDDAAA8AC17ull);  // ln(10)
    case 0x32: return sf_i32_to_x80(1);
    case 0x33: return sf_i32_to_x80(10);
    case 0x34: return sf_i32_to_x80(100);
    case 0x35: return sf_i32_to_x80(10000);
    case 0x36: return from_double(1e8);
    case 0x37: return from_double(1e16);
    case 0x38: return from_double(1e32);
    case 0x39: return from_double(1e64);
    case 0x3A: return from_double(1e128);
    case 0x3B: return from_double(1e256);
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F: {
        sf_x80 v = from_double(1e256);
        // Squares 1e256 once per step past 0x3B in extended precision, so 0x3C gives 1e512 and
        // 0x3F gives 1e4096, all beyond the double range.
        for (unsigned i = 0x3B; i < offset; ++i) v = sf_x80_mul(v, v);
        return v;
    }
    default: return make(0, 0);
    }
}

// Bit 14 picks a memory or data-register source, and bits 10-12 give its format or register.
// Format 7 with bit 14 set loads a ROM constant and returns early, skipping the opmode decoding
// below.
void fpgen_rm_reg(uint16_t w) {
    unsigned src_spec = (w >> 10) & 7, dst = (w >> 7) & 7;
    sf_x80 source;
    if (!(w & 0x4000)) {
        source = cpu68k.fp[src_spec];
    } else {
        unsigned ea = cpu68k.ir & 0x3F, mode = (ea >> 3) & 7, reg = ea & 7;
        switch (src_spec) {
        case 0: source = sf_i32_to_x80((int32_t)READ_EA_32(ea)); break;
        case 1: source = sf_f32_to_x80(READ_EA_32(ea)); break;
        case 2: {
            uint32_t address = 0;
            if (mode == 5) {
                uint32_t base = cpu68k.a[reg];
                address = base + sext16(fetch16());
            }
            source = READ_EA_FPE(mode, reg, address);
            break;
        }
        case 3: source = READ_EA_PACK(ea); break;
        case 4: source = sf_i32_to_x80((int32_t)READ_EA_16(ea)); break;
        case 5: source = sf_f64_to_x80(READ_EA_64(ea)); break;
        case 6: source = sf_i32_to_x80((int32_t)READ_EA_8(ea)); break;
        default:  // FMOVECR
            cpu68k.fp[dst] = fpu68k_rom_constant(w & 0x7F);
            fpu68k_set_condition_codes(cpu68k.fp[dst]);
            charge(4);
            return;
        }
    }

    // Bit 6 asks for single-precision rounding, bits 6 and 2 for double;
    // 0x41 and 0x45 are the square roots of those forms.
    unsigned op;
    int precision = 0;  // 1 single, 2 double
    unsigned low = w & 0x7F;
    // Example: opmode 0x62 has bit 6 without bit 2, giving op 0x22 (add) rounded to single. Opmode
    // 0x66 has both bits, so op is 0x66 & 0x3B = 0x22, rounded to double.
    if (low == 0x41 || low == 0x45) {
        op = 0x04;
        precision = low == 0x41 ? 1 : 2;
    } else if ((w & 0x44) == 0x44) {
        op = w & 0x3B;
        precision = 2;
    } else {
        op = w & 0x3F;
        precision = (w & 0x40) ? 1 : 0;
    }

    sf_x80& fpd = cpu68k.fp[dst];
    int cycles = 0;
    switch (op) {
    case 0x00: fpd = source; cycles = 4; break;  // FMOVE
    case 0x01: fpd = round_int(source, sf_rounding_mode); break;  // FINT
    case 0x03: fpd = round_int(source, SF_ROUND_TO_ZERO); break;  // FINTRZ
    case 0x04: fpd = sf_x80_sqrt(source); cycles = 109; break;
    case 0x0E: fpd = from_double(std::sin(to_double(source))); cycles = 400; break;
    // Clears the sign bit of the source, leaving exponent and significand as they are.
    case 0x18: fpd = make((uint16_t)(source.sign_exp & 0x7FFF), source.significand); cycles = 3; break;
    // Flips the sign bit, so a NaN or zero changes sign too.
    case 0x1A: fpd = make((uint16_t)(source.sign_exp ^ 0x8000), source.significand); cycles = 3; break;
    case 0x1D: fpd = from_double(std::cos(to_double(source))); cycles = 400; break;
    case 0x1E: fpd = getexp(source); cycles = 6; break;
    case 0x20: fpd = sf_x80_div(fpd, source); cycles = 43; break;
    case 0x21: fpd = fmod_x80(fpd, source); cycles = 43; break;
    case 0x22: fpd = sf_x80_add(fpd, source); cycles = 9; break;
    case 0x23: fpd = sf_x80_mul(fpd, source); cycles = 11; break;
    case 0x24: fpd = round_single(sf_x80_div(fpd, source)); cycles = 43; break;  // FSGLDIV
    case 0x25: fpd = sf_x80_rem(fpd, source); cycles = 43; break;  // FREM
    case 0x27: fpd = round_single(sf_x80_mul(fpd, source)); cycles = 11; break;  // FSGLMUL
    case 0x28: fpd = sf_x80_sub(fpd, source); cycles = 9; break;
    // The sine goes to the destination and the cosine to the register in opmode bits 0-2, both
    // computed through double.
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36: case 0x37: {
        double d = to_double(source);
        fpd = from_double(std::sin(d));
        cpu68k.fp[op & 7] = from_double(std::cos(d));
        cycles = 400;
        break;
    }
    // Returns before the precision rounding and the condition-code update from the destination,
    // leaving FPSR as compare set it.
    case 0x38:  // FCMP: compares only
        compare(fpd, source);
        charge(7);
        return;
    case 0x3A:  // FTST: tests only
        fpu68k_set_condition_codes(source);
        charge(7);
        return;
    default:
        cpu68k_fatal("fpgen_rm_reg: unimplemented opmode %02X at %08X\n", op, cpu68k.pc - 4);
    }
    // Rounding to the requested precision runs after the full-precision operation, so FSADD rounds
    // once to single.
    if (precision == 1) fpd = round_single(fpd);
    else if (precision == 2) fpd = round_double(fpd);
    // the condition codes describe the value stored
    fpu68k_set_condition_codes(fpd);
    charge(cycles);
}

// Clearing fpu_just_reset here makes any later FSAVE write the idle frame. Opcode bits 6-7 choose
// general, FScc, word FBcc or long FBcc. For the general form, command word bits 13-15 choose
// arithmetic (0 or 2), store (3), control load (4), control store (5) or FMOVEM (6 or 7).
void m68040_fpu_op0() {
    cpu68k.fpu_just_reset = 0;
    switch ((cpu68k.ir >> 6) & 3) {
    case 0: {
        uint16_t w = (uint16_t)fetch16();
        switch (w >> 13) {
        case 0:
        case 2: fpgen_rm_reg(w); break;
        case 1: cpu68k_fatal("M68kFPU: unimplemented subop %d at %08X\n", 1, cpu68k.pc - 4);
        case 3: fmove_to_memory(w); break;
        case 4: move_control(w, false); break;
        case 5: move_control(w, true); break;
        default: fmovem(w); break;
        }
        break;
    }
    case 1: fscc(); break;
    case 2: fbcc(false); break;
    default: fbcc(true); break;
    }
}

void m68040_fpu_op1() {
    unsigned op = (cpu68k.ir >> 6) & 3, mode = (cpu68k.ir >> 3) & 7, reg = cpu68k.ir & 7;
    uint32_t& an = cpu68k.a[reg];
    switch (op) {
    case 0:  // FSAVE
        if (mode == 4) {
            if (cpu68k.fpu_just_reset) {
                // Right after a reset, the saved frame is a single zero longword.
                an -= 4;
                wr32(an, 0);
            } else {
                uint32_t old = an;
                // A7 or An drops by the full 28 bytes, and the frame is written downward from the
                // top longword at old-4.
                an = old - 28;
                fpu68k_write_idle_frame(old - 4, false);
            }
        } else if (mode == 3) {
            if (cpu68k.fpu_just_reset) {
                wr32(an, 0);
                an += 4;
            } else {
                fpu68k_write_idle_frame(an, true);
                an += 28;
            }
        } else {
            cpu68k_fatal("M68kFPU: FSAVE unhandled mode %d reg %d at %x\n", (int)mode, (int)reg, cpu68k.pc);
        }
        break;
    case 1: {  // FRESTORE
        if (mode != 2 && mode != 3)
            cpu68k_fatal("M68kFPU: FRESTORE unhandled mode %d reg %d at %x\n", (int)mode, (int)reg, cpu68k.pc);
        // The header is read before An is advanced, so (An) and (An)+ both see it at the current
        // An.
        uint32_t head = rd32(an);
        if (mode == 3) an += 4;
        // A header of 0x01000000 or more keeps the unit's state. For (An)+, the size byte in bits
        // 16-23 is skipped only when it is one of the three listed sizes. A smaller header, such
        // as a null frame's zero, resets the unit.
        if (head >= 0x01000000u) {
            cpu68k.fpu_just_reset = 0;
            if (mode == 3) {
                uint32_t size = (head >> 16) & 0xFF;
                if (size == 0xB4 || size == 0x38 || size == 0x18) an += size;
            }
        } else {
            reset_unit();
        }
        break;
    }
    // Only FSAVE and FRESTORE are decoded here.
    default: cpu68k_fatal("m68040_fpu_op1: unimplemented op %d at %08X\n", (int)op, cpu68k.pc - 2);
    }
}

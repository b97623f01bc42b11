// Conformance against recorded single-instruction runs of a real 68000.
// Every vector file is one test: the operations in `required_ops` must match
// in full (apart from the named differences below); any other file only
// reports its counts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cpu68k.h"
#include "test_memory.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Operations whose every vector must pass. Extend as families are added.
const std::set<std::string> required_ops = {
    "Bcc", "BSR", "JMP", "JSR", "RTS", "RTE", "RTR", "NOP", "RESET", "TRAP", "TRAPV",
    "MOVEfromSR", "MOVEtoSR", "MOVEtoCCR", "MOVE.q",
    "NEGX.b", "NEGX.w", "NEGX.l", "CLR.b", "CLR.w", "CLR.l", "NEG.b", "NEG.w", "NEG.l", "NOT.b", "NOT.w", "NOT.l",
    "TST.b", "TST.w", "TST.l", "TAS", "NBCD", "EXT.w", "EXT.l", "SWAP", "MOVEM.w", "MOVEM.l", "LEA", "PEA", "LINK",
    "UNLINK", "CHK", "MOVEtoUSP", "MOVEfromUSP", "ORItoCCR", "ORItoSR", "ANDItoCCR", "ANDItoSR", "EORItoCCR",
    "EORItoSR", "BTST", "BCHG", "BCLR", "BSET", "MOVEP.w", "MOVEP.l", "ASL.b", "ASL.w", "ASL.l", "ASR.b", "ASR.w",
    "ASR.l", "LSL.b", "LSL.w", "LSL.l", "LSR.b", "LSR.w", "LSR.l", "ROL.b", "ROL.w", "ROL.l", "ROR.b", "ROR.w",
    "ROR.l", "ROXL.b", "ROXL.w", "ROXL.l", "ROXR.b", "ROXR.w", "ROXR.l", "Scc", "DBcc",
    "MOVE.b", "MOVE.w", "MOVE.l", "MOVEA.w", "MOVEA.l", "ADD.b", "ADD.w", "ADD.l", "SUB.b", "SUB.w", "SUB.l",
    "CMP.b", "CMP.w", "CMP.l", "ADDA.w", "ADDA.l", "SUBA.w", "SUBA.l", "CMPA.w", "CMPA.l", "ADDX.b", "ADDX.w",
    "ADDX.l", "SUBX.b", "SUBX.w", "SUBX.l", "AND.b", "AND.w", "AND.l", "OR.b", "OR.w", "OR.l", "EOR.b", "EOR.w",
    "EOR.l", "MULU", "MULS", "DIVU", "DIVS", "ABCD", "SBCD", "EXG",
};

// One recorded processor state. a holds only A0-A6; A7 is usp or ssp, chosen by the S bit.
// prefetch holds the opcode word and the word after it, and ram lists (address, byte) pairs.
struct State {
    uint32_t d[8], a[7], usp, ssp, sr, pc;
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint8_t>> ram;
};

struct Vector {
    std::string name;
    State initial, final;
    // The recorded cycle count, compared with what run returns.
    int length;
    bool reads_address_error_vector;  // the real run took an address error
};

uint32_t opcode_of(const Vector& v) { return v.initial.prefetch[0]; }

// Searches the initial bytes in order. An unlisted address reads 0, and a duplicated address gives
// its first entry.
uint32_t initial_byte(const Vector& v, uint32_t addr) {
    for (auto [a, byte] : v.initial.ram)
        if (a == addr) return byte;
    return 0;
}

// Assembles four single bytes big-endian, so initial_long(v, 24) reads bytes 24-27, the entry of
// vector 6.
uint32_t initial_long(const Vector& v, uint32_t addr) {
    uint32_t l = 0;
    for (uint32_t i = 0; i < 4; i++) l = (l << 8) | initial_byte(v, addr + i);
    return l;
}

// The byte operand of a one-operand instruction, read from the initial state.
uint32_t nbcd_operand(const Vector& v) {
    const State& s = v.initial;
    uint32_t o = opcode_of(v), r = o & 7, ext = s.prefetch[1];
    // A7 is the SSP when SR bit 13 (S) is set, else the USP.
    auto areg = [&](uint32_t n) { return n < 7 ? s.a[n] : ((s.sr & 0x2000) ? s.ssp : s.usp); };
    uint32_t addr;
    switch ((o >> 3) & 7) {
    case 0: return s.d[r] & 0xFF;
    case 2:
    case 3: addr = areg(r); break;
    // A byte predecrement takes 2 from A7, keeping the stack even, and 1 from the other registers.
    case 4: addr = areg(r) - (r == 7 ? 2 : 1); break;
    case 5: addr = areg(r) + (uint32_t)(int16_t)ext; break;
    // Index word: bits 15-12 pick D0-D7 or A0-A7, bit 11 clear takes the index as a sign-extended
    // word, and the low byte is a signed displacement. E.g. ext 0x2004 with D2 = 0x0001FFFF adds
    // −1 + 4.
    case 6: {
        uint32_t n = (ext >> 12) & 15;
        uint32_t x = n < 8 ? s.d[n] : areg(n - 8);
        if (!(ext & 0x800)) x = (uint32_t)(int16_t)x;
        addr = areg(r) + x + (uint32_t)(int8_t)ext;
        break;
    }
    default:
        // Mode 7 with register 0 is absolute word, sign-extended. Otherwise it is absolute long:
        // the high word from the extension word, the low word from the bytes at pc+4 and pc+5 in
        // recorded memory.
        addr = r == 0 ? (uint32_t)(int16_t)ext
                      : (ext << 16) | (initial_byte(v, s.pc + 4) << 8) | initial_byte(v, s.pc + 5);
    }
    // Only the low 24 bits address memory.
    return initial_byte(v, addr & 0xFFFFFF);
}

// The source operand (effective address in bits 5-0) of a two-operand
// instruction, read from the vector's initial state.
uint32_t source_operand(const Vector& v, int size) {
    const State& s = v.initial;
    uint32_t o = s.prefetch[0], r = o & 7, ext = s.prefetch[1];
    // Bytes pc to pc+3 come from the prefetch words, since memory there may be unlisted. For
    // addresses below pc the unsigned difference is huge, so only those four bytes take this path;
    // pc+3 gives prefetch[1]'s low byte.
    auto byte_at = [&](uint32_t a) -> uint32_t {
        a &= 0xFFFFFF;
        if (a - s.pc < 4) {
            uint32_t w = s.prefetch[(a - s.pc) >> 1];
            return ((a - s.pc) & 1) ? w & 0xFF : w >> 8;
        }
        for (auto [ra, b] : s.ram)
            if (ra == a) return b;
        return 0;
    };
    // Reads size bytes big-endian from a.
    auto read = [&](uint32_t a) {
        uint32_t x = 0;
        for (int i = 0; i < size; i++) x = (x << 8) | byte_at(a + i);
        return x;
    };
    auto areg = [&](uint32_t n) { return n < 7 ? s.a[n] : ((s.sr & 0x2000) ? s.ssp : s.usp); };
    auto index = [&](uint32_t e) {
        uint32_t n = (e >> 12) & 15;
        uint32_t x = n < 8 ? s.d[n] : areg(n - 8);
        if (!(e & 0x800)) x = (uint32_t)(int16_t)x;
        return x + (uint32_t)(int8_t)e;
    };
    // The long formed from the extension word and the word after it, used by absolute long and by
    // long immediates.
    uint32_t second = (ext << 16) | (byte_at(s.pc + 4) << 8) | byte_at(s.pc + 5);
    uint32_t mask = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF;
    switch ((o >> 3) & 7) {
    case 0: return s.d[r] & mask;
    case 1: return areg(r) & mask;
    case 2:
    case 3: return read(areg(r));
    // A byte on A7 steps 2; otherwise the step is the operand size.
    case 4: return read(areg(r) - (size == 1 && r == 7 ? 2 : size));
    case 5: return read(areg(r) + (uint32_t)(int16_t)ext);
    case 6: return read(areg(r) + index(ext));
    }
    switch (r) {
    case 0: return read((uint32_t)(int16_t)ext);
    case 1: return read(second);
    // PC-relative forms count from the extension word's address, pc + 2.
    case 2: return read(s.pc + 2 + (uint32_t)(int16_t)ext);
    case 3: return read(s.pc + 2 + index(ext));
    // An immediate long is the two words after the opcode; a byte or word is the low part of the
    // extension word.
    default: return size == 4 ? second : ext & mask;
    }
}

// Whether a word divide of the vector overflows (the divisor is not 0).
bool divide_overflows(const std::string& op, const Vector& v) {
    // The dividend register is opcode bits 11-9. The divisor must be non-zero, which every caller
    // checks first.
    uint32_t dividend = v.initial.d[(v.initial.prefetch[0] >> 9) & 7], divisor = source_operand(v, 2);
    // E.g. 0x00100000 / 0x10 = 0x10000, one above the 16-bit quotient range.
    if (op == "DIVU") return dividend / divisor > 0xFFFF;
    // Widening to 64 bits keeps 0x80000000 / −1 = 2147483648 from overflowing the division itself.
    int64_t q = (int64_t)(int32_t)dividend / (int16_t)divisor;
    return q < -32768 || q > 32767;
}

// ABCD and SBCD as the design computes them from the vector's initial state,
// beside what the processor recorded.
struct Bcd {
    uint32_t src, dst, result, recorded;
    bool carry, v;
    // Requires every digit of both operands to be 0-9; the < 0xA0 tests bound the high digits.
    bool decimal() const { return (src & 0x0F) < 10 && src < 0xA0 && (dst & 0x0F) < 10 && dst < 0xA0; }
};

Bcd bcd_of(const Vector& v, bool add) {
    const State& s = v.initial;
    uint32_t o = s.prefetch[0], rx = (o >> 9) & 7, ry = o & 7;
    Bcd b{};
    // Opcode bit 3 selects the -(Ay),-(Ax) memory form; otherwise the operands are Dy and Dx, with
    // the result in Dx's low byte.
    if (o & 8) {
        auto areg = [&](uint32_t n) { return n < 7 ? s.a[n] : ((s.sr & 0x2000) ? s.ssp : s.usp); };
        auto byte_at = [](const State& st, uint32_t a) -> uint32_t {
            for (auto [ra, byte] : st.ram)
                if (ra == (a & 0xFFFFFF)) return byte;
            return 0;
        };
        uint32_t sa = areg(ry) - (ry == 7 ? 2 : 1);
        // With one register on both sides, the destination is decremented again from the source
        // address: A1 = 0x2000 gives source 0x1FFF and destination 0x1FFE.
        uint32_t da = (rx == ry ? sa : areg(rx)) - (rx == 7 ? 2 : 1);
        b.src = byte_at(s, sa);
        b.dst = byte_at(s, da);
        b.recorded = byte_at(v.final, da);
    } else {
        b.src = s.d[ry] & 0xFF;
        b.dst = s.d[rx] & 0xFF;
        b.recorded = v.final.d[rx] & 0xFF;
    }
    uint32_t x = (s.sr >> 4) & 1, lo, r;
    if (add) {
        // The low digits' sum plus X gets +6 when it reaches 10, and a total of 0x9A or more is a
        // decimal carry, with 0xA0 taken off. 0x45 + 0x38: lo 13 → 19, t = 0x70 + 19 = 0x83, no
        // carry. 0x99 + 0x01: lo 16, t 0xA0, carry, result 0.
        lo = (b.src & 15) + (b.dst & 15) + x;
        uint32_t t = (b.src & 0xF0) + (b.dst & 0xF0) + (lo < 10 ? lo : lo + 6);
        b.carry = t >= 0x9A;
        r = b.carry ? t - 0xA0 : t;
    } else {
        // A negative low digit wraps as unsigned and so takes the −6 step; a total of 0x9A or more
        // is a borrow, with 0xA0 added back. 0x42 − 0x15 gives 0x27; 0x10 − 0x20 gives t =
        // 0xFFFFFFF0, a borrow, and result 0x90.
        lo = (b.dst & 15) - (b.src & 15) - x;
        uint32_t t = (lo < 10 ? lo : lo - 6) + (b.dst & 0xF0) - (b.src & 0xF0);
        b.carry = t >= 0x9A;
        r = b.carry ? t + 0xA0 : t;
    }
    b.result = r & 0xFF;
    // V is set when bit 7 of the result is set and bit 7 of lo is clear; 0x45 + 0x38 gives 0x83
    // with lo 19, so V is set.
    b.v = (~lo & r & 0x80) != 0;
    return b;
}

bool one_of(const std::string& op, std::initializer_list<const char*> ops) {
    for (const char* o : ops)
        if (op == o) return true;
    return false;
}

// Where the design departs from the real processor on purpose. A vector
// that matches a named difference is counted under its name and not compared
// on the aspect the difference names (the whole outcome, or only the cycles).
// Each difference is named with its reason and selects its vectors as
// narrowly as it can (by operation and form).
struct Difference {
    const char* name;
    const char* reason;
    bool whole_state;  // true: the outcome as a whole differs; false: cycles only
    // Tried on each vector in array order; only the first that applies is used.
    std::function<bool(const std::string& op, const Vector& v)> applies;
};

// Order matters because the first matching entry decides, so an address-error vector is never
// counted under any entry below it.
const Difference differences[] = {
    {"address error",
     "the interpreter models no address errors: odd word and long accesses and odd jump targets go to memory as they "
     "are",
     true, [](const std::string&, const Vector& v) { return v.reads_address_error_vector; }},
    {"TAS memory timing",
     "the timing table gives TAS on memory 14 cycles plus the effective-address time, 4 more than the processor takes",
     false, [](const std::string& op, const Vector& v) { return op == "TAS" && (opcode_of(v) & 0x38) != 0; }},
    {"CHK trap timing",
     "a CHK that traps costs the exception's 40 cycles whatever the operand; the processor adds the operand's time",
     false, [](const std::string& op, const Vector& v) {
         // A CHK that trapped ends with the PC at the handler address read from vector 6.
         return op == "CHK" && v.final.pc == initial_long(v, 6 * 4);
     }},
    {"bit change timing on a register",
     "BCHG, BCLR and BSET on a data register cost their published maximum; the processor is 2 cycles faster for bit "
     "numbers below 16",
     false, [](const std::string& op, const Vector& v) {
         uint32_t o = opcode_of(v);
         if ((op != "BCHG" && op != "BCLR" && op != "BSET") || (o & 0x38) != 0) return false;
         // With opcode bit 8 set, the bit number comes from a data register; otherwise it is the
         // immediate extension word. A register operand uses the number modulo 32.
         uint32_t bit = (o & 0x0100) ? v.initial.d[(o >> 9) & 7] : v.initial.prefetch[1];
         return (bit & 31) < 16;
     }},
    {"BTST Dn,#imm timing",
     "the timing table counts the immediate operand as 4 cycles (8 in all); the processor takes 10", false,
     [](const std::string& op, const Vector& v) { return op == "BTST" && (opcode_of(v) & 0xF1FF) == 0x013C; }},
    {"NBCD of a non-decimal operand",
     "the decimal correction is defined for decimal digits; for an operand with a digit above 9 the interpreter's "
     "single correction step gives other results and flags than the processor's adder (0xFF with X set even meets "
     "the rule for a zero result)",
     true, [](const std::string& op, const Vector& v) {
         // For other operations d stays 0, whose digits are both decimal, so the entry does not
         // apply.
         uint32_t d = op == "NBCD" ? nbcd_operand(v) : 0;
         return (d & 0x0F) > 9 || (d >> 4) > 9;
     }},
    {"NBCD overflow flag",
     "V is undefined after NBCD; the interpreter sets it only when its low-digit correction carries into bit 7, "
     "where the processor sets it from its internal adder",
     true, [](const std::string& op, const Vector& v) {
         if (op != "NBCD") return false;
         uint32_t d = nbcd_operand(v), x = (v.initial.sr >> 4) & 1;
         // t is the uncorrected 0x9A − operand − X in 8 bits, and the design's V comes only from t
         // = 0x7A, e.g. operand 0x20 with X clear. t = 0x9A (zero operand, X clear) is left to the
         // next entry.
         uint32_t t = (0x9A - d - x) & 0xFF;
         bool design_v = (t & 0x0F) == 0x0A && t == 0x7A;
         return t != 0x9A && design_v != ((v.final.sr & 2) != 0);
     }},
    {"NBCD of zero",
     "a zero operand with X clear writes nothing and sets N from the uncorrected 0x9A; the processor clears N", true,
     [](const std::string& op, const Vector& v) {
         return op == "NBCD" && nbcd_operand(v) == 0 && !(v.initial.sr & 0x10);
     }},
    {"ADDQ.W to An timing",
     "the timing table gives ADDQ.W #q,An 4 cycles (SUBQ.W 8); the processor takes 8", false,
     [](const std::string&, const Vector& v) { return (opcode_of(v) & 0xF1F8) == 0x5048; }},
    {"ADDQ.L and SUBQ.L to An timing",
     "the timing table holds Motorola's published 8 cycles; the processor takes 6", false,
     [](const std::string&, const Vector& v) { return (opcode_of(v) & 0xF0F8) == 0x5088; }},
    {"ANDI.L to Dn timing",
     "the timing table holds Motorola's published 14 cycles; the processor takes 16 like ORI.L and EORI.L", false,
     [](const std::string&, const Vector& v) { return (opcode_of(v) & 0xFFF8) == 0x0280; }},
    {"ASR beyond the operand width",
     "an arithmetic right shift by more than the operand width leaves C and X equal to the sign bit (every step "
     "shifts out a copy of it); the processor clears them",
     true, [](const std::string& op, const Vector& v) {
         uint32_t o = opcode_of(v);
         // Skips the memory form (size bits 11) and shifts counted by an immediate (bit 5 clear).
         // The width is 8, 16 or 32 by size, and the count register is taken modulo 64; e.g. ASR.B
         // D1,D0 with D1 = 9 and D0 bit 7 set applies.
         if (op.compare(0, 3, "ASR") != 0 || (o & 0xC0) == 0xC0 || !(o & 0x20)) return false;
         unsigned bits = 8u << ((o >> 6) & 3);
         uint32_t value = v.initial.d[o & 7];
         return (v.initial.d[(o >> 9) & 7] & 63) > bits && ((value >> (bits - 1)) & 1);
     }},
    {"long register-source timing",
     "the timing table gives ADD, SUB, ADDA, SUBA, AND and OR in long size with a data or address register source 6 "
     "cycles; the processor takes 8",
     false, [](const std::string& op, const Vector& v) {
         uint32_t o = v.initial.prefetch[0], line = o >> 12, opmode = (o >> 6) & 7;
         bool addsub = line == 0xD || line == 0x9;
         // Opmode 2 is long into a register, and opmode 7 is ADDA.L or SUBA.L. A source mode of 0
         // or 1 is a data or address register.
         return one_of(op, {"ADD.l", "SUB.l", "ADDA.l", "SUBA.l", "AND.l", "OR.l"}) &&
                (addsub || line == 0xC || line == 0x8) && (opmode == 2 || (addsub && opmode == 7)) &&
                ((o >> 3) & 7) <= 1;
     }},
    {"immediate to register timing",
     "the timing table adds 2 cycles for an immediate source of ADD, SUB, AND and OR in byte and word size and of "
     "ADDA.W and SUBA.W; the processor takes its published time",
     false, [](const std::string& op, const Vector& v) {
         uint32_t o = v.initial.prefetch[0], line = o >> 12, opmode = (o >> 6) & 7;
         bool addsub = line == 0xD || line == 0x9;
         // Source field 0x3C is an immediate. Opmode 0 or 1 is byte or word into a register;
         // opmode 3 is ADDA.W or SUBA.W.
         return one_of(op, {"ADD.b", "ADD.w", "SUB.b", "SUB.w", "AND.b", "AND.w", "OR.b", "OR.w", "ADDA.w", "SUBA.w"}) &&
                (addsub || line == 0xC || line == 0x8) && (o & 0x3F) == 0x3C &&
                (opmode <= 1 || (addsub && opmode == 3));
     }},
    {"divide overflow keeps C",
     "on a quotient overflow the design sets V and keeps every other flag as it was; the processor clears C", true,
     [](const std::string& op, const Vector& v) {
         // Only overflows with C set beforehand can show C kept. A zero divisor is excluded and
         // compared in full.
         return (op == "DIVU" || op == "DIVS") && (v.initial.sr & 1) && source_operand(v, 2) != 0 &&
                divide_overflows(op, v);
     }},
    {"divide timing",
     "DIVU and DIVS charge their published worst case (140 and 158 cycles plus the operand's time) whatever the "
     "operands; the processor's time depends on them",
     false, [](const std::string& op, const Vector& v) {
         // Covers every divide with a non-zero divisor; divides by zero trap and have their cycles
         // compared.
         return (op == "DIVU" || op == "DIVS") && source_operand(v, 2) != 0;
     }},
    {"MULS timing of a positive source",
     "MULS counts the bit changes of a positive source only up to its highest set bit, one change (2 cycles) fewer "
     "than the processor",
     false, [](const std::string& op, const Vector& v) {
         // The word source is read for any operation but used only when op is MULS.
         uint32_t s = source_operand(v, 2);
         return op == "MULS" && s != 0 && s < 0x8000;
     }},
    {"SBCD of a non-decimal operand",
     "the decimal adjustment is defined for decimal digits; with a digit above 9 the design's single correction step "
     "gives another result or borrow than the processor's adder",
     true, [](const std::string& op, const Vector& v) {
         if (op != "SBCD") return false;
         Bcd b = bcd_of(v, false);
         // A non-decimal SBCD that still gives the recorded result and borrow is compared
         // normally.
         return !b.decimal() && (b.result != b.recorded || b.carry != ((v.final.sr & 1) != 0));
     }},
    {"BCD overflow flag",
     "V is undefined after ABCD and SBCD; the design takes it from the low-digit sum and the result, the processor "
     "from its uncorrected binary result",
     true, [](const std::string& op, const Vector& v) {
         // Compares the design's V from bcd_of with the recorded V bit of SR.
         return (op == "ABCD" || op == "SBCD") && bcd_of(v, op == "ABCD").v != ((v.final.sr & 2) != 0);
     }},
};

// Returns an empty buffer when the file cannot be opened. A read error ends the loop, keeping what
// was read.
std::vector<uint8_t> gunzip(const fs::path& path) {
    std::vector<uint8_t> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return out;
}

State read_state(const json& j) {
    State s{};
    // Registers come from keys "d0"-"d7" and "a0"-"a6". at throws when a key is missing, and each
    // RAM value is cut to one byte.
    for (int i = 0; i < 8; i++) s.d[i] = j.at(std::string{'d', char('0' + i)}).get<uint32_t>();
    for (int i = 0; i < 7; i++) s.a[i] = j.at(std::string{'a', char('0' + i)}).get<uint32_t>();
    s.usp = j.at("usp").get<uint32_t>();
    s.ssp = j.at("ssp").get<uint32_t>();
    s.sr = j.at("sr").get<uint32_t>();
    s.pc = j.at("pc").get<uint32_t>();
    s.prefetch[0] = j.at("prefetch")[0].get<uint32_t>();
    s.prefetch[1] = j.at("prefetch")[1].get<uint32_t>();
    for (const json& r : j.at("ram")) s.ram.push_back({r[0].get<uint32_t>(), (uint8_t)r[1].get<uint32_t>()});
    return s;
}

std::vector<Vector> load(const fs::path& path) {
    std::vector<Vector> out;
    std::vector<uint8_t> text = gunzip(path);
    // Parsing with exceptions off turns bad text into a discarded value, which is not an array, so
    // a bad file yields no vectors and the test's empty check fails.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_array()) return out;
    out.reserve(doc.size());
    for (const json& t : doc) {
        Vector v;
        v.name = t.at("name").get<std::string>();
        v.initial = read_state(t.at("initial"));
        v.final = read_state(t.at("final"));
        v.length = t.at("length").get<int>();
        // An address error shows as the fetch of vector 3 (words at 0x0C and
        // 0x0E) followed by a jump to the address read there.
        bool hi_read = false, lo_read = false;
        uint32_t hi = 0, lo = 0;
        for (const json& tr : t.at("transactions")) {
            // Reads are transactions of six or more fields whose first is "r"; field 3 is compared
            // as the address and field 5 is taken as the value.
            if (tr.size() < 6 || tr[0] != "r") continue;
            if (tr[3] == 12) { hi_read = true; hi = tr[5].get<uint32_t>(); }
            if (tr[3] == 14) { lo_read = true; lo = tr[5].get<uint32_t>(); }
        }
        // Both words must have been read, and the final PC must equal the long they form, e.g.
        // words 0x0000 and 0x1234 with final PC 0x1234.
        v.reads_address_error_vector = hi_read && lo_read && v.final.pc == ((hi << 16) | lo);
        out.push_back(std::move(v));
    }
    return out;
}

void set_sr_fields(uint32_t sr) {
    cpu68k.t1 = sr & 0x8000;
    cpu68k.t0 = 0;
    // S (SR bit 13, 0x2000) becomes 4, the index of the supervisor pointer in sp_bank. T0 and M
    // are cleared.
    cpu68k.s = (sr >> 11) & 4;
    cpu68k.m = 0;
    cpu68k.int_mask = sr & 0x0700;
    cpu68k_set_ccr(sr);
}

// Runs one vector the way the game core steps an instruction; returns the
// cycles charged.
int run(const Vector& v) {
    const State& s = v.initial;
    // Resets the whole state, rebuilds the tables and selects model 1, so nothing carries over
    // from the previous vector.
    cpu68k = cpu68k_state{};
    cpu68k_init();
    cpu68k_set_model(1);
    for (int i = 0; i < 8; i++) cpu68k.d[i] = s.d[i];
    for (int i = 0; i < 7; i++) cpu68k.a[i] = s.a[i];
    set_sr_fields(s.sr);
    cpu68k.sp_bank[0] = s.usp;
    cpu68k.sp_bank[4] = s.ssp;
    // A7 gets the stack pointer of the mode in SR; the other pointer stays in its sp_bank slot.
    cpu68k.a[7] = cpu68k.s ? s.ssp : s.usp;
    for (auto [addr, byte] : s.ram) testmem::put8(addr, byte);
    // The prefetch words overwrite whatever ram lists at pc and pc + 2.
    testmem::put16(s.pc, s.prefetch[0]);
    testmem::put16(s.pc + 2, s.prefetch[1]);

    uint32_t pc = s.pc;
    uint32_t opcode = testmem::get16(pc);
    cpu68k.ppc = pc;
    // The handler is called directly, with the PC already past the opcode word and the opcode in
    // ir, as after a fetch.
    cpu68k.pc = pc + 2;
    cpu68k.ir = opcode;
    cpu68k_cycles_left = 1000000;
    cpu68k_op_table[opcode]();
    int32_t left = cpu68k_cycles_left;
    // The row-0 table charge is added to what the handler took from the 1,000,000 budget; a
    // handler taking 8 leaves 999992 and adds 8. A stopped CPU, or a budget outside
    // 900000-1001000, adds nothing, and a budget raised by up to 1000 gives a negative extra.
    int extra = (cpu68k.stopped == 0 && left >= 900000 && left <= 1001000) ? 1000000 - left : 0;
    return cpu68k_op_cycles[0][opcode] + extra;
}

// Compares registers, SR, PC and memory; returns a description of the first
// mismatch, or an empty string.
std::string compare(const Vector& v) {
    const State& f = v.final;
    char buf[160];
    for (int i = 0; i < 8; i++)
        if (cpu68k.d[i] != f.d[i]) {
            std::snprintf(buf, sizeof buf, "d%d %08x, expected %08x", i, cpu68k.d[i], f.d[i]);
            return buf;
        }
    for (int i = 0; i < 7; i++)
        if (cpu68k.a[i] != f.a[i]) {
            std::snprintf(buf, sizeof buf, "a%d %08x, expected %08x", i, cpu68k.a[i], f.a[i]);
            return buf;
        }
    uint32_t sr = cpu68k_get_sr();
    if (sr != f.sr) {
        std::snprintf(buf, sizeof buf, "sr %04x, expected %04x", sr, f.sr);
        return buf;
    }
    // Which slot holds which pointer depends on the current S. In supervisor state A7 is the SSP
    // and sp_bank[0] the USP; in user state A7 is the USP and sp_bank[4] the SSP.
    uint32_t usp = cpu68k.s ? cpu68k.sp_bank[0] : cpu68k.a[7];
    uint32_t ssp = cpu68k.s ? cpu68k.a[7] : cpu68k.sp_bank[4];
    if (usp != f.usp || ssp != f.ssp) {
        std::snprintf(buf, sizeof buf, "usp/ssp %08x/%08x, expected %08x/%08x", usp, ssp, f.usp, f.ssp);
        return buf;
    }
    if (cpu68k.pc != f.pc) {
        std::snprintf(buf, sizeof buf, "pc %08x, expected %08x", cpu68k.pc, f.pc);
        return buf;
    }
    // Memory is compared only at the addresses the final state lists.
    for (auto [addr, byte] : f.ram)
        if (testmem::get8(addr) != byte) {
            std::snprintf(buf, sizeof buf, "ram[%06x] %02x, expected %02x", addr, testmem::get8(addr), byte);
            return buf;
        }
    return {};
}

// Zeroes every byte the vector could have set: its listed initial and final bytes, the four bytes
// at pc, and each logged write, so the next vector starts from zeroed memory. Writes are logged
// only while logging is on, and the log is cleared so it does not keep growing.
void clean_memory(const Vector& v) {
    for (auto [addr, byte] : v.initial.ram) testmem::put8(addr, 0);
    for (auto [addr, byte] : v.final.ram) testmem::put8(addr, 0);
    testmem::put32(v.initial.pc, 0);
    for (const testmem::Access& a : testmem::log)
        if (a.kind == 'w')
            for (int i = 0; i < a.size; i++) testmem::put8(a.addr + i, 0);
    testmem::log.clear();
}

std::vector<std::string> vector_files() {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form turns a missing directory into an empty list rather than an exception.
    // Only names ending in .json.gz are kept, with that suffix removed, then sorted.
    for (const auto& e : fs::directory_iterator(ZB_M68K_VECTORS, ec)) {
        std::string n = e.path().filename().string();
        const std::string suffix = ".json.gz";
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(n.substr(0, n.size() - suffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Totals over every vector file run by this process, printed at its end.
struct Totals {
    int files = 0, vectors = 0, state_match = 0, state_fail = 0, cycle_match = 0, cycle_fail = 0;
    int named_whole = 0, named_cycles = 0;
} totals;

class PrintTotals : public ::testing::Environment {
public:
    // Runs once after all tests and prints nothing when no vector file was run.
    void TearDown() override {
        if (!totals.files) return;
        std::printf("Totals over %d vectors in %d files: state matched %d, state failures %d; cycles matched %d, cycle "
                    "failures %d; named differences %d of the whole outcome, %d of cycles only\n",
                    totals.vectors, totals.files, totals.state_match, totals.state_fail, totals.cycle_match,
                    totals.cycle_fail, totals.named_whole, totals.named_cycles);
    }
};
// Registered during static initialization so it is in place before any test runs; gtest owns the
// object from then on.
const auto* const print_totals = ::testing::AddGlobalTestEnvironment(new PrintTotals);

class Vectors : public ::testing::TestWithParam<std::string> {};
// With no vector files the parameter list is empty, and this keeps gtest from reporting the
// uninstantiated suite as an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Vectors);

TEST_P(Vectors, MatchTheRealProcessor) {
    const std::string op = GetParam();
    std::vector<Vector> vectors = load(fs::path(ZB_M68K_VECTORS) / (op + ".json.gz"));
    ASSERT_FALSE(vectors.empty()) << "no vectors read for " << op;
    const bool required = required_ops.count(op) != 0;

    testmem::clear();
    testmem::logging = true;
    int passed = 0, state_fail = 0, cycle_fail = 0;
    int named[std::size(differences)] = {};
    std::vector<std::string> failures;
    for (const Vector& v : vectors) {
        int cycles = run(v);
        // compare must run before clean_memory, which zeroes the memory it reads.
        std::string mismatch = compare(v);
        const Difference* diff = nullptr;
        size_t di = 0;
        for (; di < std::size(differences); di++)
            if (differences[di].applies(op, v)) {
                diff = &differences[di];
                break;
            }
        // Memory is cleaned before any of the continues below, so every outcome leaves zeroed
        // memory.
        clean_memory(v);
        totals.vectors++;
        if (diff && diff->whole_state) {
            named[di]++;
            totals.named_whole++;
            continue;
        }
        // A state mismatch counts as a failure even when a cycles-only difference applies.
        if (!mismatch.empty()) {
            state_fail++;
            totals.state_fail++;
            // Keeps at most three failing vectors as printed samples.
            if (failures.size() < 3) failures.push_back(v.name + ": " + mismatch);
            continue;
        }
        totals.state_match++;
        if (cycles != v.length) {
            // Whole-outcome differences were already skipped, so only a cycles-only difference can
            // excuse this mismatch.
            if (diff) {
                named[di]++;
                totals.named_cycles++;
                continue;
            }
            cycle_fail++;
            totals.cycle_fail++;
            if (failures.size() < 3)
                failures.push_back(v.name + ": cycles " + std::to_string(cycles) + ", expected " +
                                   std::to_string(v.length));
            continue;
        }
        passed++;
        totals.cycle_match++;
    }
    testmem::logging = false;
    totals.files++;

    std::string named_text;
    for (size_t i = 0; i < std::size(differences); i++)
        if (named[i]) named_text += std::string(", ") + differences[i].name + " " + std::to_string(named[i]);
    std::printf("%-12s %s passed %d of %zu (state failures %d, cycle failures %d%s)\n", op.c_str(),
                required ? "[required]" : "[reported]", passed, vectors.size(), state_fail, cycle_fail,
                named_text.c_str());
    for (const std::string& f : failures) std::printf("    %s\n", f.c_str());
    // Only required operations can fail the test; the others only print their counts.
    if (required) {
        EXPECT_EQ(state_fail, 0) << op;
        EXPECT_EQ(cycle_fail, 0) << op;
    }
}

INSTANTIATE_TEST_SUITE_P(Ops, Vectors, ::testing::ValuesIn(vector_files()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             // gtest test names allow only letters, digits and underscores, so
                             // "MOVE.b" becomes "MOVE_b".
                             std::string n = p.param;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

// The required operations must all have their vector files.
TEST(VectorFiles, RequiredOperationsArePresent) {
    std::vector<std::string> files = vector_files();
    // Each required operation is looked up among the file names with their .json.gz suffix
    // removed.
    for (const std::string& op : required_ops)
        EXPECT_NE(std::find(files.begin(), files.end(), op), files.end())
            << op << ".json.gz missing from " << ZB_M68K_VECTORS;
}

}  // namespace

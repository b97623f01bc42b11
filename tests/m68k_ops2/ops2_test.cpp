// Behaviour of MOVE/MOVEA, add/subtract/compare, logic, multiply/divide, BCD
// and EXG: one table of single-instruction cases per group. Every case runs
// one instruction at 0x1000 the way the game core steps it.
#include <functional>
#include <string>
#include <vector>

#include "cpu_fixture.h"

namespace {

using testmem::get16;
using testmem::get32;
using testmem::get8;
using testmem::put16;
using testmem::put32;
using testmem::put8;

// Condition-code bits as they sit in the low five bits of SR, so a case can spell its expected CCR
// as X | N and the like.
constexpr uint32_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;
// Every case's instruction is written to and stepped from here; PC expectations such as PC0 + 4
// count the opcode word plus its extension words.
constexpr uint32_t PC0 = 0x1000;

// One single-instruction case: opcode and extension words, the CCR set before the step, a setup
// run after that CCR, the checks run after the step and an optional cycle count.
struct Case {
    const char* name;
    // Written with put16 from PC0 upward, two bytes per word, opcode first.
    std::vector<uint32_t> code;
    uint32_t ccr_in;
    std::function<void()> setup;
    std::function<void()> check;
    int cycles = -1;  // 68000 cycles of the step, -1: not checked
};

class Ops2 : public CpuTest {
protected:
    // Keeps only X, N, Z, V and C, so the other SR bits never enter a comparison.
    static uint32_t ccr() { return cpu68k_get_sr() & 0x1F; }

    // Cases of a group share one test but run one after another in this order: the fixture's
    // SetUp, a fixed stack and exception vectors, the code, the CCR, then the case's own setup, so
    // setup can override anything written before it.
    void run_cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Tags every failure below with the case's name.
            SCOPED_TRACE(c.name);
            // Rerun for every case before anything else is written, so the lines below take
            // precedence over whatever it sets.
            SetUp();
            // With the stack at 0x8000 an exception frame lands just below it; the
            // illegal-instruction case reads the stacked PC at 0x8000 - 4.
            cpu68k.a[7] = 0x8000;
            put32(0x10, 0x5000);  // illegal instruction
            put32(0x14, 0x6000);  // zero divide
            // at advances two bytes per word, so a case with one extension word fills 0x1000 to
            // 0x1003.
            uint32_t at = PC0;
            for (uint32_t w : c.code) {
                put16(at, w);
                at += 2;
            }
            // Set before setup, so a case's setup may still change the flags or registers it
            // depends on.
            cpu68k_set_ccr(c.ccr_in);
            c.setup();
            // Logging covers only the step, so the puts of setup and the reads in check stay out
            // of the log that expect_log compares.
            testmem::logging = true;
            // step returns the cycles the instruction took; they are compared only when the case
            // gives a count.
            int cycles = step(PC0);
            testmem::logging = false;
            c.check();
            if (c.cycles >= 0) {
                EXPECT_EQ(cycles, c.cycles);
            }
        }
    }
};

// Namespace-scope references, so the captureless lambdas of every case can read and write the
// registers without capturing anything.
auto& D = cpu68k.d;
auto& A = cpu68k.a;

// Compares the accesses logged during the step with the wanted ones, in order: kind ('r' or 'w'),
// size in bytes, address and value.
void expect_log(const std::vector<testmem::Access>& want) {
    // The sizes are asserted first, so the loop never indexes past either list and a length
    // mismatch ends the comparison.
    ASSERT_EQ(testmem::log.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        // The index is streamed with each failure to name the access that differs.
        EXPECT_EQ(testmem::log[i].kind, want[i].kind) << i;
        EXPECT_EQ(testmem::log[i].size, want[i].size) << i;
        EXPECT_EQ(testmem::log[i].addr, want[i].addr) << i;
        EXPECT_EQ(testmem::log[i].value, want[i].value) << i;
    }
}

// In the indexed cases the extension word 0x1004 uses D1's low word, 0xFFFF, as -1, so the long is
// read at 0x3000 - 1 + 4 = 0x3003; with 0x1804 the whole 0x1FFFF is added, reaching 0x23003. The
// PC-relative case adds 0x10 to 0x1002, its extension word's address, and reads 0x1012. The
// illegal byte move must leave PC at the vector's 0x5000 with PC0, the faulting opcode's address,
// stacked.
TEST_F(Ops2, MoveAndMovea) {
    // MOVE.B D1,D0 with D0 0x12345678 and D1 0xFF changes only the low byte, giving 0x123456FF;
    // bit 7 sets N and X comes through from ccr_in. MOVE.W #0 clears N and C and sets Z. MOVE.B
    // #imm takes 0xFF from the word 0x12FF yet still advances PC by four. Cases with no trailing
    // count leave cycles at -1.
    run_cases({
        {"MOVE.B D1,D0 replaces the low byte", {0x1001}, X, [] { D[0] = 0x12345678; D[1] = 0xFF; },
         [] { EXPECT_EQ(D[0], 0x123456FFu); EXPECT_EQ(ccr(), X | N); }, 4},
        {"MOVE.W #0,D0 sets Z", {0x303C, 0x0000}, N | C, [] { D[0] = 0xFFFF1234; },
         [] { EXPECT_EQ(D[0], 0xFFFF0000u); EXPECT_EQ(ccr(), Z); EXPECT_EQ(cpu68k.pc, PC0 + 4); }, 8},
        {"MOVE.L #$80000000,D0 sets N", {0x203C, 0x8000, 0x0000}, Z | V | C, [] {},
         [] { EXPECT_EQ(D[0], 0x80000000u); EXPECT_EQ(ccr(), N); }, 12},
        {"MOVE.B #imm takes the low byte of its word", {0x103C, 0x12FF}, 0, [] { D[0] = 0; },
         [] { EXPECT_EQ(D[0], 0xFFu); EXPECT_EQ(cpu68k.pc, PC0 + 4); }},
        {"MOVE.L D0,-(A1) writes the low word first", {0x2300}, 0, [] { D[0] = 0x11223344; A[1] = 0x3000; },
         [] {
             // A1 drops by four, from 0x3000 to 0x2FFC, before the writes.
             EXPECT_EQ(A[1], 0x2FFCu);
             // The predecrement long is split into two words: low word 0x3344 to 0x2FFE first,
             // then high word 0x1122 to 0x2FFC, while the (A1) case below expects one 4-byte
             // write.
             expect_log({{'w', 2, 0x2FFE, 0x3344}, {'w', 2, 0x2FFC, 0x1122}});
         },
         12},
        {"MOVE.L D0,(A1) is one long write", {0x2280}, 0, [] { D[0] = 0x11223344; A[1] = 0x3000; },
         [] { expect_log({{'w', 4, 0x3000, 0x11223344}}); }},
        {"MOVE.B (A7)+,D0 keeps the stack even", {0x101F}, 0, [] { A[7] = 0x3000; put8(0x3000, 0x5A); },
         [] { EXPECT_EQ(D[0] & 0xFF, 0x5Au); EXPECT_EQ(A[7], 0x3002u); }, 8},
        {"MOVE.B (A6)+,D0 steps by one", {0x101E}, 0, [] { A[6] = 0x3000; }, [] { EXPECT_EQ(A[6], 0x3001u); }},
        {"MOVE.B D0,-(A7)", {0x1F00}, 0, [] { A[7] = 0x3000; D[0] = 0xAB; },
         [] { EXPECT_EQ(A[7], 0x2FFEu); EXPECT_EQ(get8(0x2FFE), 0xABu); }},
        {"MOVE.W (A0)+,(A0)+", {0x30D8}, 0, [] { A[0] = 0x3000; put16(0x3000, 0xBEEF); },
         [] { EXPECT_EQ(get16(0x3002), 0xBEEFu); EXPECT_EQ(A[0], 0x3004u); }},
        {"MOVE.W -(A0),-(A0)", {0x3120}, 0, [] { A[0] = 0x3004; put16(0x3002, 0x1234); },
         [] { EXPECT_EQ(get16(0x3000), 0x1234u); EXPECT_EQ(A[0], 0x3000u); }},
        {"MOVE.L A0,-(A0) stores the old A0", {0x2108}, 0, [] { A[0] = 0x3004; },
         [] { EXPECT_EQ(get32(0x3000), 0x3004u); EXPECT_EQ(A[0], 0x3000u); }},
        {"MOVE.W (d16,A0),(d16,A1): source read before the second displacement", {0x3368, 0x0010, 0x0020}, 0,
         [] { A[0] = 0x3000; A[1] = 0x4000; put16(0x3010, 0xCAFE); },
         [] {
             // Opcode plus two displacement words: 0x1000 + 6.
             EXPECT_EQ(cpu68k.pc, PC0 + 6);
             // Pins the bus order: source displacement fetched at 0x1002, source read at 0x3000 +
             // 0x10, and only then the destination displacement at 0x1004 and the write at 0x4000
             // + 0x20.
             expect_log({{'r', 2, 0x1002, 0x0010}, {'r', 2, 0x3010, 0xCAFE}, {'r', 2, 0x1004, 0x0020},
                         {'w', 2, 0x4020, 0xCAFE}});
         },
         20},
        {"MOVE.W (d16,PC),D0 is relative to the extension word", {0x303A, 0x0010}, 0, [] { put16(0x1012, 0x7777); },
         [] { EXPECT_EQ(D[0] & 0xFFFF, 0x7777u); }},
        {"MOVE.L (d8,A0,D1.W),D0 takes the index's low word", {0x2030, 0x1004}, 0,
         [] { A[0] = 0x3000; D[1] = 0x0001FFFF; put32(0x3003, 0xA1B2C3D4); },
         [] { EXPECT_EQ(D[0], 0xA1B2C3D4u); }},
        {"MOVE.L (d8,A0,D1.L),D0 takes the whole index", {0x2030, 0x1804}, 0,
         [] { A[0] = 0x3000; D[1] = 0x0001FFFF; put32(0x23003, 0x01020304); },
         [] { EXPECT_EQ(D[0], 0x01020304u); }},
        {"MOVE.L (A0),D0 masks the address, not A0", {0x2010}, 0,
         [] { A[0] = 0x01FF0000; put32(0xFF0000, 0x55667788); },
         [] {
             // The bus address is A0 with its top byte dropped: 0x01FF0000 reads from 0xFF0000.
             EXPECT_EQ(D[0], 0x55667788u);
             // A0 itself keeps all 32 bits; only the address put on the bus was masked.
             EXPECT_EQ(A[0], 0x01FF0000u);
             // The read is one 4-byte access at the masked address.
             expect_log({{'r', 4, 0xFF0000, 0x55667788}});
         }},
        {"MOVEA.W #$8000,A0 sign-extends and keeps the flags", {0x307C, 0x8000}, X | N | Z | V | C, [] {},
         [] { EXPECT_EQ(A[0], 0xFFFF8000u); EXPECT_EQ(ccr(), X | N | Z | V | C); }, 8},
        {"MOVEA.W (A0)+,A0: the read value wins over the increment", {0x3058}, 0,
         [] { A[0] = 0x3000; put16(0x3000, 0x8001); }, [] { EXPECT_EQ(A[0], 0xFFFF8001u); }},
        {"byte move between address registers is illegal", {0x1048}, 0, [] {},
         [] { EXPECT_EQ(cpu68k.pc, 0x5000u); EXPECT_EQ(get32(0x8000 - 4), PC0); }, 34},
    });
}

// ADD.B $80+$80 gives 0x100: the byte becomes 0 with a carry out, and two negative operands giving
// a non-negative result set V, so X, Z, V and C are all set while D0's upper bytes stay 0x123456.
// SUB.W #1 from 0 gives 0xFFFF with a borrow. ADDA.W #$8000 adds the sign-extended 0xFFFF8000,
// taking 0x1000 to 0xFFFF9000; SUBA.W with D1's low word 0xFFFF subtracts -1, giving 0x1001.
TEST_F(Ops2, AddSubtractCompare) {
    // CMPA.W A0,A0 with A0 0x00018000 compares A0 with its own low word sign-extended to
    // 0xFFFF8000, the larger unsigned value, so only C is set. ADDX and SUBX clear Z on a non-zero
    // result and never set it, so 0xFFFFFFFF + 0 + X gives 0 with Z as it came in. ADDA.L (A0)+,A0
    // reads 0x10, increments A0 to 0x3004, then adds: 0x3014.
    run_cases({
        {"ADD.B $80+$80", {0xD001}, 0, [] { D[0] = 0x12345680; D[1] = 0x80; },
         [] { EXPECT_EQ(D[0], 0x12345600u); EXPECT_EQ(ccr(), X | Z | V | C); }, 4},
        {"SUB.W #1,D0 borrows", {0x907C, 0x0001}, 0, [] { D[0] = 0xABCD0000; },
         [] { EXPECT_EQ(D[0], 0xABCDFFFFu); EXPECT_EQ(ccr(), X | N | C); EXPECT_EQ(cpu68k.pc, PC0 + 4); }, 10},
        {"ADD.L overflow into the sign", {0xD081}, 0, [] { D[0] = 0x7FFFFFFF; D[1] = 1; },
         [] { EXPECT_EQ(D[0], 0x80000000u); EXPECT_EQ(ccr(), N | V); }, 6},
        {"ADD.L carry out", {0xD081}, 0, [] { D[0] = 0xFFFFFFFF; D[1] = 2; },
         [] { EXPECT_EQ(D[0], 1u); EXPECT_EQ(ccr(), X | C); }},
        {"SUB.L borrow", {0x9081}, 0, [] { D[0] = 1; D[1] = 2; },
         [] { EXPECT_EQ(D[0], 0xFFFFFFFFu); EXPECT_EQ(ccr(), X | N | C); }},
        {"ADDA.W #$8000,A0 keeps the flags", {0xD0FC, 0x8000}, N | V, [] { A[0] = 0x1000; },
         [] { EXPECT_EQ(A[0], 0xFFFF9000u); EXPECT_EQ(ccr(), N | V); }, 14},
        {"SUBA.W D1,A0 subtracts -1", {0x90C1}, 0, [] { D[1] = 0x0001FFFF; A[0] = 0x1000; },
         [] { EXPECT_EQ(A[0], 0x1001u); }},
        {"CMPA.W #$8000,A0 compares sign-extended", {0xB0FC, 0x8000}, X, [] { A[0] = 0xFFFF8000; },
         [] { EXPECT_EQ(ccr(), X | Z); EXPECT_EQ(A[0], 0xFFFF8000u); }, 10},
        {"CMPA.W A0,A0 compares all 32 bits with the word", {0xB0C8}, 0, [] { A[0] = 0x00018000; },
         [] { EXPECT_EQ(ccr(), C); }},
        {"ADDX.L with X in, Z set stays set", {0xD181}, X | Z, [] { D[0] = 0xFFFFFFFF; D[1] = 0; },
         [] { EXPECT_EQ(D[0], 0u); EXPECT_EQ(ccr(), X | Z | C); }, 8},
        {"ADDX.L with X in, Z clear stays clear", {0xD181}, X, [] { D[0] = 0xFFFFFFFF; D[1] = 0; },
         [] { EXPECT_EQ(D[0], 0u); EXPECT_EQ(ccr(), X | C); }},
        {"ADDX.B non-zero result clears Z", {0xD101}, Z, [] { D[0] = 1; D[1] = 1; },
         [] { EXPECT_EQ(D[0] & 0xFF, 2u); EXPECT_EQ(ccr(), 0u); }},
        {"SUBX.W with X in", {0x9141}, X | Z, [] { D[0] = 0x5; D[1] = 0x5; },
         [] { EXPECT_EQ(D[0] & 0xFFFF, 0xFFFFu); EXPECT_EQ(ccr(), X | N | C); }},
        {"CMP.L overflow, X kept", {0xB081}, X, [] { D[0] = 0x80000000; D[1] = 1; },
         [] { EXPECT_EQ(ccr(), X | V); EXPECT_EQ(D[0], 0x80000000u); }, 6},
        {"CMP.W leaves X as it was", {0xB041}, 0, [] { D[0] = 0; D[1] = 1; },
         [] { EXPECT_EQ(ccr(), N | C); }},
        {"CMPM.B (A0)+,(A0)+", {0xB108}, 0, [] { A[0] = 0x3000; put8(0x3000, 5); put8(0x3001, 5); },
         [] {
             // Two byte reads through A0 advance it by one each, from 0x3000 to 0x3002.
             EXPECT_EQ(A[0], 0x3002u);
             EXPECT_EQ(ccr(), Z);
             // The read at 0x3000 is the source, the one at 0x3001 the destination; equal values
             // give Z alone.
             expect_log({{'r', 1, 0x3000, 5}, {'r', 1, 0x3001, 5}});
         },
         12},
        {"CMPM.B (A7)+,(A0)+", {0xB10F}, 0, [] { A[7] = 0x3000; A[0] = 0x4000; },
         [] { EXPECT_EQ(A[7], 0x3002u); EXPECT_EQ(A[0], 0x4001u); }},
        {"SUBX.B -(A7),-(A7)", {0x9F0F}, 0, [] { A[7] = 0x3000; put8(0x2FFE, 1); put8(0x2FFC, 5); },
         [] {
             // Each byte predecrement of A7 steps by two: 0x3000 to 0x2FFE for the source, then to
             // 0x2FFC for the destination.
             EXPECT_EQ(A[7], 0x2FFCu);
             // Destination minus source with X clear: 5 - 1 = 4.
             EXPECT_EQ(get8(0x2FFC), 4u);
             // Source read, destination read, then one write back to the destination's address.
             expect_log({{'r', 1, 0x2FFE, 1}, {'r', 1, 0x2FFC, 5}, {'w', 1, 0x2FFC, 4}});
         },
         18},
        {"ADDX.W -(A0),-(A0) on one register", {0xD148}, 0,
         [] { A[0] = 0x3004; put16(0x3002, 0x0001); put16(0x3000, 0x0002); },
         [] { EXPECT_EQ(A[0], 0x3000u); EXPECT_EQ(get16(0x3000), 3u); }},
        {"ADD.B (A7)+,D0 keeps the stack even", {0xD01F}, 0, [] { A[7] = 0x3000; },
         [] { EXPECT_EQ(A[7], 0x3002u); }},
        {"ADD.W (A7)+,D0", {0xD05F}, 0, [] { A[7] = 0x3000; }, [] { EXPECT_EQ(A[7], 0x3002u); }},
        {"ADD.B (A0)+,D0", {0xD018}, 0, [] { A[0] = 0x3000; }, [] { EXPECT_EQ(A[0], 0x3001u); }},
        {"SUB.B D0,(A0) reads then writes once", {0x9110}, 0, [] { A[0] = 0x3000; put8(0x3000, 0x10); D[0] = 1; },
         [] {
             // 0x10 - 1 = 0x0F, written back to the same byte.
             EXPECT_EQ(get8(0x3000), 0x0Fu);
             // The memory destination is read once and written once, with no other access.
             expect_log({{'r', 1, 0x3000, 0x10}, {'w', 1, 0x3000, 0x0F}});
         },
         12},
        {"ADDA.L (A0)+,A0 adds after the increment", {0xD1D8}, 0, [] { A[0] = 0x3000; put32(0x3000, 0x10); },
         [] { EXPECT_EQ(A[0], 0x3014u); }, 14},
        {"ADD.L D1,D0 costs 6", {0xD081}, 0, [] {}, [] {}, 6},
        {"ADD.L #imm,D0 costs 16", {0xD0BC, 0, 0}, 0, [] {}, [] {}, 16},
    });
}

TEST_F(Ops2, Logic) {
    // AND.W D0,(A0) gives 0x1234 & 0x0FF0 = 0x0230. The last two cases check cycle counts only, so
    // their setup and check lambdas do nothing.
    run_cases({
        {"OR.W D1,D0", {0x8041}, X, [] { D[0] = 0xFFFF0000; D[1] = 0x8000; },
         [] { EXPECT_EQ(D[0], 0xFFFF8000u); EXPECT_EQ(ccr(), X | N); }, 4},
        {"AND.L #0,D0", {0xC0BC, 0, 0}, N | V | C, [] { D[0] = 0xFFFFFFFF; },
         [] { EXPECT_EQ(D[0], 0u); EXPECT_EQ(ccr(), Z); EXPECT_EQ(cpu68k.pc, PC0 + 6); }, 16},
        {"AND.B #$0F,D0 with the word $AB0F", {0xC03C, 0xAB0F}, 0, [] { D[0] = 0x123456F5; },
         [] { EXPECT_EQ(D[0], 0x12345605u); EXPECT_EQ(cpu68k.pc, PC0 + 4); }, 10},
        {"EOR.B D0,D1", {0xB101}, 0, [] { D[0] = 0x78; D[1] = 0x12345678; },
         [] { EXPECT_EQ(D[1], 0x12345600u); EXPECT_EQ(D[0], 0x78u); EXPECT_EQ(ccr(), Z); }, 4},
        {"OR.B D0,(A7)+", {0x811F}, 0, [] { A[7] = 0x3000; D[0] = 0x81; },
         [] {
             // A byte step on A7 is two: 0x3000 to 0x3002.
             EXPECT_EQ(A[7], 0x3002u);
             EXPECT_EQ(ccr(), N);
             // Setup wrote nothing at 0x3000 and the read returns 0; 0 | 0x81 = 0x81, whose bit 7
             // sets N.
             expect_log({{'r', 1, 0x3000, 0}, {'w', 1, 0x3000, 0x81}});
         }},
        {"AND.W D0,(A0)", {0xC150}, 0, [] { A[0] = 0x3000; D[0] = 0x0FF0; put16(0x3000, 0x1234); },
         [] { expect_log({{'r', 2, 0x3000, 0x1234}, {'w', 2, 0x3000, 0x0230}}); }, 12},
        {"EOR.L D0,-(A1)", {0xB1A1}, 0, [] { A[1] = 0x2004; D[0] = 0x0000FFFF; put32(0x2000, 0xFFFF0000); },
         [] {
             // Predecrement by four: 0x2004 to 0x2000.
             EXPECT_EQ(A[1], 0x2000u);
             // 0xFFFF0000 ^ 0x0000FFFF = 0xFFFFFFFF, read and written as single long accesses.
             expect_log({{'r', 4, 0x2000, 0xFFFF0000}, {'w', 4, 0x2000, 0xFFFFFFFF}});
             // Bit 31 of the result sets N.
             EXPECT_EQ(ccr(), N);
         },
         22},
        {"OR.L D1,D0 costs 6", {0x8081}, 0, [] {}, [] {}, 6},
        {"OR.L D0,(A0) costs 20", {0x8190}, 0, [] { A[0] = 0x3000; }, [] {}, 20},
    });
}

// MULU.W 0xFFFF times D0's low word 0xFFFF gives 0xFFFE0001, whose bit 31 sets N while Z and C
// clear; D0's upper half 0x1234 is ignored. Its 74 cycles are 42 plus 2 for each of the source's
// 16 set bits, the rule MulsExtraCycles checks. MULS.W #-1 of 2 gives 0xFFFFFFFE. MULS of D0's low
// word 0x8000 by 0x8000 is -32768 times -32768, 0x40000000.
TEST_F(Ops2, MultiplyDivide) {
    // DIVU puts the quotient in the low word and the remainder in the high word: 10 / 3 gives
    // 0x00010003. A quotient too wide for 16 bits, as 0x10000 / 1, sets V and leaves D0 as it was.
    // DIVS of 0x8000 by 1 gives +32768 and overflows, while by -1 it gives -32768, which fits.
    // DIVS 7 / -3 gives 0xFFFE with remainder 1; -7 / 2 gives 0xFFFD with remainder 0xFFFF.
    run_cases({
        {"MULU.W #$FFFF", {0xC0FC, 0xFFFF}, Z | C, [] { D[0] = 0x1234FFFF; },
         [] { EXPECT_EQ(D[0], 0xFFFE0001u); EXPECT_EQ(ccr(), N); }, 74},
        {"MULU.W by zero", {0xC0C1}, 0, [] { D[0] = 0x1234; D[1] = 0; },
         [] { EXPECT_EQ(D[0], 0u); EXPECT_EQ(ccr(), Z); }, 38},
        {"MULS.W #-1", {0xC1FC, 0xFFFF}, X, [] { D[0] = 2; },
         [] { EXPECT_EQ(D[0], 0xFFFFFFFEu); EXPECT_EQ(ccr(), X | N); }, 44},
        {"MULS.W of two negatives", {0xC1C1}, 0, [] { D[0] = 0xFFFF8000; D[1] = 0x8000; },
         [] { EXPECT_EQ(D[0], 0x40000000u); EXPECT_EQ(ccr(), 0u); }},
        {"DIVU.W #0: zero divide, nothing changed", {0x80FC, 0x0000}, X | N | V | C, [] { D[0] = 1234; },
         [] {
             // The zero divide leaves the destination register untouched.
             EXPECT_EQ(D[0], 1234u);
             // Control goes to the handler address stored in the zero-divide vector at 0x14.
             EXPECT_EQ(cpu68k.pc, 0x6000u);
             // The stacked PC lies two bytes above the stacked SR and points past the extension
             // word, PC0 + 4, not at the opcode.
             EXPECT_EQ(get32(cpu68k.a[7] + 2), PC0 + 4);
             // The SR saved in the frame carries the flags set before the step.
             EXPECT_EQ(get16(cpu68k.a[7]) & 0x1F, X | N | V | C);
             // The live flags after the trap equal those before it.
             EXPECT_EQ(ccr(), X | N | V | C);
         },
         38},
        {"DIVU.W (A0)+,D1 by zero steps A0 first", {0x82D8}, 0, [] { A[0] = 0x3000; },
         [] { EXPECT_EQ(A[0], 0x3002u); EXPECT_EQ(cpu68k.pc, 0x6000u); }, 38},
        {"DIVU.W overflow keeps the register, N, Z and C", {0x80FC, 0x0001}, N | C, [] { D[0] = 0x00010000; },
         [] { EXPECT_EQ(D[0], 0x00010000u); EXPECT_EQ(ccr(), N | V | C); }, 144},
        {"DIVU.W #3 of 10", {0x80FC, 3}, X | N | Z | V | C, [] { D[0] = 10; },
         [] { EXPECT_EQ(D[0], 0x00010003u); EXPECT_EQ(ccr(), X); }},
        {"DIVU.W with bit 15 of the quotient", {0x80FC, 1}, 0, [] { D[0] = 0x8000; },
         [] { EXPECT_EQ(D[0], 0x8000u); EXPECT_EQ(ccr(), N); }},
        {"DIVS.W #-1 of $80000000 overflows", {0x81FC, 0xFFFF}, X | Z, [] { D[0] = 0x80000000; },
         [] { EXPECT_EQ(D[0], 0x80000000u); EXPECT_EQ(ccr(), X | Z | V); }, 162},
        {"DIVS.W #-1 of $80000000 keeps N and C", {0x81FC, 0xFFFF}, N | C, [] { D[0] = 0x80000000; },
         [] { EXPECT_EQ(D[0], 0x80000000u); EXPECT_EQ(ccr(), N | V | C); }},
        {"DIVS.W #2 of -7", {0x81FC, 2}, 0, [] { D[0] = 0xFFFFFFF9; },
         [] { EXPECT_EQ(D[0], 0xFFFFFFFDu); EXPECT_EQ(ccr(), N); }},
        {"DIVS.W #-1 of $8000 fits", {0x81FC, 0xFFFF}, V, [] { D[0] = 0x8000; },
         [] { EXPECT_EQ(D[0], 0x00008000u); EXPECT_EQ(ccr(), N); }},
        {"DIVS.W #1 of $8000 overflows", {0x81FC, 1}, Z, [] { D[0] = 0x8000; },
         [] { EXPECT_EQ(D[0], 0x8000u); EXPECT_EQ(ccr(), Z | V); }},
        {"DIVS.W #5 of 0", {0x81FC, 5}, N | V | C, [] { D[0] = 0; },
         [] { EXPECT_EQ(D[0], 0u); EXPECT_EQ(ccr(), Z); }},
        {"DIVS.W remainder takes the dividend's sign", {0x81FC, 0xFFFD}, 0, [] { D[0] = 7; },
         [] { EXPECT_EQ(D[0], 0x0001FFFEu); EXPECT_EQ(ccr(), N); }},
    });
}

// MULS charges 2 cycles per counted bit change of the source.
TEST_F(Ops2, MulsExtraCycles) {
    // Each source word with the cycles it adds above the immediate form's base of 42; 0x5555 adds
    // 30, fifteen counted changes, and 0x0000 adds nothing.
    const std::pair<uint32_t, int> table[] = {{0x5555, 30}, {0xAAAA, 30}, {0x8000, 2}, {0x7FFF, 2}, {0x0001, 2},
                                              {0x0F0F, 6},  {0xFFFF, 2},  {0x0000, 0}};
    // The same MULS.W #imm,D0 is rewritten at PC0 with each source in turn.
    for (auto [src, extra] : table) {
        code(PC0, {0xC1FC, src});
        // Reset each time, since the previous multiply overwrote D0.
        D[0] = 3;
        // The source is streamed in hex to name the failing row.
        EXPECT_EQ(step(PC0), 42 + extra) << std::hex << src;
    }
    // MULU: 2 per set bit.
    code(PC0, {0xC0FC, 0x0F0F});
    // 0x0F0F has eight set bits: 8 × 2 = 16 extra cycles.
    EXPECT_EQ(step(PC0), 42 + 16);
}

// EXG swaps whole 32-bit registers, data with data, address with address or data with address, and
// keeps the CCR: N and C survive EXG D0,A1. SBCD -(A1),-(A1) reads 0x01 at 0x3001, then 0x10 at
// 0x3000, and writes 0x09 there.
TEST_F(Ops2, BcdAndExchange) {
    // Builds a register-to-register ABCD or SBCD case from D0, D1, the CCR in and the wanted D0
    // and CCR; each such case must take 6 cycles.
    auto bcd = [](const char* name, uint32_t op, uint32_t d0, uint32_t d1, uint32_t ccr_in, uint32_t want,
                  uint32_t want_ccr) {
        // The lambdas capture by value because the Case outlives this call; D0 is the destination,
        // D1 the source.
        return Case{name, {op}, ccr_in, [=] { D[0] = d0; D[1] = d1; },
                    [=] { EXPECT_EQ(D[0], want); EXPECT_EQ(ccr(), want_ccr); }, 6};
    };
    // ABCD 0x45 + 0x38 gives 0x83 in the low byte while D0's upper bytes stay 0x123456. 99 + 01
    // and 99 + 00 + X both wrap to 00 with X and C set; as with ADDX, only a non-zero result
    // clears Z, so 00 leaves it as given. SBCD 00 - 01 and 00 - 00 - X both give 99 with a borrow,
    // and 0x99's bit 7 sets N. 45 - 45 gives 00 and leaves a clear Z clear.
    run_cases({
        bcd("ABCD 45+38", 0xC101, 0x12345645, 0x38, 0, 0x12345683, N | V),
        bcd("ABCD 99+01 carries, Z clear stays", 0xC101, 0x99, 0x01, 0, 0x00, X | C),
        bcd("ABCD 99+01 carries, Z set stays", 0xC101, 0x99, 0x01, Z, 0x00, X | Z | C),
        bcd("ABCD 99+00+X", 0xC101, 0x99, 0x00, X, 0x00, X | C),
        bcd("ABCD 09+01", 0xC101, 0x09, 0x01, 0, 0x10, 0),
        bcd("SBCD 10-01", 0x8101, 0x10, 0x01, 0, 0x09, 0),
        bcd("SBCD 00-01 borrows", 0x8101, 0x00, 0x01, 0, 0x99, X | N | C),
        bcd("SBCD 00-00-X", 0x8101, 0x00, 0x00, X, 0x99, X | N | C),
        bcd("SBCD 45-45 leaves Z clear", 0x8101, 0x45, 0x45, 0, 0x00, 0),
        {"ABCD -(A7),-(A7)", {0xCF0F}, 0, [] { A[7] = 0x3000; put8(0x2FFE, 0x12); put8(0x2FFC, 0x34); },
         [] {
             // Two byte predecrements of A7, two bytes each: 0x3000 to 0x2FFE, then to 0x2FFC.
             EXPECT_EQ(A[7], 0x2FFCu);
             // BCD 0x12 + 0x34 = 0x46, written back to the destination at 0x2FFC.
             expect_log({{'r', 1, 0x2FFE, 0x12}, {'r', 1, 0x2FFC, 0x34}, {'w', 1, 0x2FFC, 0x46}});
         },
         18},
        {"ABCD -(A7),-(A0)", {0xC10F}, 0, [] { A[7] = 0x3000; A[0] = 0x2000; },
         [] {
             // A7 steps by two for its byte, while A0 below steps by one.
             EXPECT_EQ(A[7], 0x2FFEu);
             EXPECT_EQ(A[0], 0x1FFFu);
             // Nothing was written at these addresses; both reads return 0 and 0 + 0 = 0 is
             // written.
             expect_log({{'r', 1, 0x2FFE, 0}, {'r', 1, 0x1FFF, 0}, {'w', 1, 0x1FFF, 0}});
         }},
        {"SBCD -(A1),-(A1) steps twice", {0x8309}, 0, [] { A[1] = 0x3002; put8(0x3001, 0x01); put8(0x3000, 0x10); },
         [] { EXPECT_EQ(A[1], 0x3000u); EXPECT_EQ(get8(0x3000), 0x09u); }},
        {"EXG D0,A1", {0xC189}, N | C, [] { D[0] = 0x11111111; A[1] = 0x22222222; },
         [] { EXPECT_EQ(D[0], 0x22222222u); EXPECT_EQ(A[1], 0x11111111u); EXPECT_EQ(ccr(), N | C); }, 6},
        {"EXG D1,D3", {0xC343}, 0, [] { D[1] = 1; D[3] = 3; }, [] { EXPECT_EQ(D[1], 3u); EXPECT_EQ(D[3], 1u); }},
        {"EXG A1,A0", {0xC348}, 0, [] { A[0] = 0x10; A[1] = 0x11; },
         [] { EXPECT_EQ(A[0], 0x11u); EXPECT_EQ(A[1], 0x10u); }},
    });
}

// The BCD result and flags for every pair of bytes and X: a decimal sum or
// difference for decimal digits, and always the same defined answer.
TEST_F(Ops2, BcdOfDecimalDigitsIsDecimal) {
    // Every combination of operation, a in 0, 7, ..., 98, b in 0, 3, ..., 99 and X in 0 or 1, each
    // stepped as one ABCD or SBCD D1,D0.
    for (int add = 0; add < 2; add++)
        for (uint32_t a = 0; a < 100; a += 7)
            for (uint32_t b = 0; b < 100; b += 3)
                for (uint32_t xin = 0; xin < 2; xin++) {
                    // Packs 0 to 99 as two decimal digits: 45 becomes (4 << 4) | 5 = 0x45.
                    auto bcd = [](uint32_t v) { return ((v / 10) << 4) | (v % 10); };
                    // Only the opcode is rewritten; registers and CCR are set anew below for each
                    // combination.
                    code(PC0, {add ? 0xC101u : 0x8101u});
                    D[0] = bcd(a);
                    D[1] = bcd(b);
                    cpu68k_set_ccr(xin ? X : 0);
                    step(PC0);
                    // The expected decimal result with X as carry or borrow in, as a plain integer
                    // that may fall outside 0 to 99.
                    int want = add ? (int)(a + b + xin) : (int)a - (int)b - (int)xin;
                    // A sum above 99 or a difference below 0 must set both X and C.
                    bool carry = add ? want > 99 : want < 0;
                    // Wraps into 0 to 99: 98 + 99 + 1 = 198 gives 98, and 0 - 3 - 1 = -4 gives 96.
                    want = (want + 100) % 100;
                    // ASSERT stops at the first wrong combination and prints its operands and X.
                    ASSERT_EQ(D[0], (uint32_t)bcd(want)) << a << (add ? "+" : "-") << b << " x" << xin;
                    ASSERT_EQ((ccr() & C) != 0, carry);
                    ASSERT_EQ((ccr() & X) != 0, carry);
                }
}

}  // namespace

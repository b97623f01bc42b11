// Disassembly texts and lengths: the assembler-encoded cases, then the forms
// an assembler cannot write (refusals per model, reserved encodings, odd
// extension words) from a hand-written table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ext/dasm.h"
#include "test_memory.h"

namespace {

struct Disassembly {
    std::string text;
    uint32_t length;
};

// A zero length means the model was refused; the text is then left empty, since the buffer was not
// written.
Disassembly raw(uint32_t pc, const std::vector<uint8_t>& bytes, unsigned model) {
    char out[200];
    uint32_t length = dasm_disassemble_raw(out, sizeof out, pc, bytes.data(), bytes.size(), model);
    return {length ? std::string(out) : std::string(), length};
}

// Packs each 16-bit word high byte first, the order the disassembler reads.
std::vector<uint8_t> words(std::initializer_list<uint32_t> list) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : list) {
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        bytes.push_back(static_cast<uint8_t>(w));
    }
    return bytes;
}

// Reads two hex digits per byte; a trailing odd digit is dropped.
std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Cases whose encodings came from GNU as at build time.
TEST(DasmAssembled, TextAndLengthMatchTheAssemblersEncoding) {
    // Each line: a hex bit mask of models, a hex address, the length, the bytes in hex, then the
    // expected text after one space. A line starting with "skip " skips the whole test.
    std::ifstream in(DASM_ASM_CASES);
    ASSERT_TRUE(in) << "missing " << DASM_ASM_CASES;
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.rfind("skip ", 0) == 0) GTEST_SKIP() << line.substr(5);
        std::istringstream fields(line);
        std::string models_hex, address_hex, hex;
        unsigned length = 0;
        fields >> models_hex >> address_hex >> length >> hex;
        // Taking the rest of the line after one separator keeps the inner spacing of the expected
        // text exactly.
        std::string expected = line.substr(static_cast<size_t>(fields.tellg()) + 1);
        unsigned models = std::stoul(models_hex, nullptr, 16);
        uint32_t address = std::stoul(address_hex, nullptr, 16);
        std::vector<uint8_t> bytes = from_hex(hex);
        ASSERT_EQ(bytes.size(), length) << line;
        for (unsigned model = 1; model <= 9; model++) {
            // Bit n of the mask selects model n; models outside 1–9 are never tried.
            if (!(models & (1u << model))) continue;
            Disassembly d = raw(address, bytes, model);
            EXPECT_EQ(d.text, expected) << "model " << model << " bytes " << hex;
            EXPECT_EQ(d.length, length) << "model " << model << ": " << expected;
            cases++;
        }
    }
    // Guards against an empty or entirely filtered case file passing silently.
    EXPECT_GT(cases, 0);
}

// One hand-written case, checked for every model from model_lo to model_hi inclusive.
struct HandCase {
    unsigned model_lo, model_hi;
    uint32_t address;
    std::vector<uint32_t> words;
    const char* text;
    uint32_t length;
};

// Refused forms print as "dc.w" with length 2 and fetch no extension words. The rest show cases
// where the text or length depends on the model or on odd extension words.
const HandCase hand_cases[] = {
    // Model gates: the refusal fetches nothing more.
    {1, 1, 0x1000, {0x4E7A, 0x0801}, "dc.w $4e7a; ILLEGAL", 2},
    {2, 9, 0x1000, {0x4E7A, 0x0801}, "movec VBR, D0; (1+)", 4},
    {2, 9, 0x1000, {0x4E7A, 0x0123}, "movec $123, D0; (?)", 4},
    {2, 9, 0x1000, {0x4E7B, 0x8802}, "movec A0, CAAR; (2,3)", 4},
    {1, 1, 0x1000, {0x4848}, "dc.w $4848; ILLEGAL", 2},
    {3, 4, 0x1000, {0x06C0}, "rtm     D0; (2+)", 2},
    {5, 9, 0x1000, {0x06C0}, "dc.w $06c0; ILLEGAL", 2},
    {1, 2, 0x1000, {0x06C0}, "dc.w $06c0; ILLEGAL", 2},
    {1, 1, 0x1000, {0x0C3A, 0x0001, 0x0010}, "dc.w $0c3a; ILLEGAL", 2},
    {2, 2, 0x1000, {0x0C3A, 0x0001, 0x0010}, "cmpi.b  #$1, ($10,PC); (2+); ($1014)", 6},
    {1, 2, 0x1000, {0x4A3C, 0x0012}, "dc.w $4a3c; ILLEGAL", 2},
    {1, 2, 0x1000, {0x60FF, 0x0000, 0x0010}, "dc.w $60ff; ILLEGAL", 2},
    {1, 2, 0x1000, {0xE9C0, 0x0000}, "dc.w $e9c0; ILLEGAL", 2},
    {1, 2, 0x1000, {0xF280, 0x0000}, "dc.w    $f280; opcode 1111", 2},
    {3, 4, 0x1000, {0xF200, 0x0422}, "dc.w    $f200; opcode 1111", 2},
    {5, 9, 0x1000, {0xF200, 0x0422}, "fadd.x   FP1, FP0", 4},
    {1, 6, 0x1000, {0xF620, 0x9000}, "dc.w    $f620; opcode 1111", 2},
    {1, 6, 0x1000, {0xF400}, "dc.w    $f400; opcode 1111", 2},
    {7, 9, 0x1000, {0xF400}, "cinv (illegal scope); (4)", 2},
    {7, 9, 0x1000, {0xF420}, "cpush (illegal scope); (4)", 2},
    {7, 9, 0x1000, {0xF4D8}, "cinva   3; (4)", 2},
    {3, 6, 0x1000, {0xF500}, "dc.w    $f500; opcode 1111", 2},
    {1, 9, 0x1000, {0x4AFC}, "dc.w $4afc; ILLEGAL", 2},
    {1, 9, 0x1000, {0x4AC8}, "dc.w $4ac8; ILLEGAL", 2},
    {1, 9, 0x1000, {0xF180}, "dc.w    $f180; opcode 1111", 2},
    {1, 9, 0x1000, {0xA123}, "dc.w    $a123; opcode 1010", 2},
    // Coprocessor forms other than the floating-point unit's.
    {3, 9, 0x1000, {0xFE00, 0x1234, 0x5678}, "7gen    #$12345678; (2-3)", 6},
    {3, 9, 0x1000, {0xF520}, "2save   -(A0); (2-3)", 2},
    {3, 9, 0x1000, {0xF750}, "3restore (A0); (2-3)", 2},
    {3, 9, 0x1000, {0xF680, 0xFFFE}, "3bf     $1000; (2-3)", 4},
    {3, 9, 0x1000, {0xF87B, 0x0012, 0x1234, 0x5678}, "4trapgt   #$12345678; (2-3)", 8},
    {3, 9, 0x1000, {0xF048, 0x0001, 0x0010}, "pdbbc D0, 1014", 6},
    // Floating-point sub-forms without a name.
    {5, 9, 0x1000, {0xF200, 0x0007}, "FPU (?).x   FP0, FP0", 4},
    {5, 9, 0x1000, {0xF210, 0x4007}, "FPU (?).l   (A0), FP0", 4},
    {5, 9, 0x1000, {0xF200, 0x2000}, "FPU (?) ", 4},
    {5, 9, 0x1000, {0xF200, 0x5C00}, "fmovecr   #$0, fp0", 4},
    // The MMU command word: narrow tests win over broad ones.
    {1, 9, 0x1000, {0xF010, 0x2800}, "pvalid VAL, (A0)", 4},
    {1, 9, 0x1000, {0xF010, 0x2C07}, "pvalid A7, (A0)", 4},
    {1, 9, 0x1000, {0xF010, 0xA000}, "pflushr (A0)", 4},
    {1, 9, 0x1000, {0xF000, 0x2400}, "pflusha", 4},
    {1, 9, 0x1000, {0xF010, 0x3851}, "pflush  11, 2, (A0)", 4},
    {1, 9, 0x1000, {0xF000, 0xC000}, "pmove [unknown form] D0", 4},
    {1, 9, 0x1000, {0xF040}, "MMU 001 group", 2},
    // Operand corners.
    {1, 9, 0x1000, {0x41F0, 0x0120, 0x0000}, "lea     (A0,D0.w), A0", 6},
    {1, 9, 0x1000, {0x41F0, 0x0122, 0x0000, 0x0000}, "lea     ([A0,D0.w]), A0", 8},
    {1, 9, 0x1000, {0x41F0, 0x01C4, 0x1234}, "lea     0, A0", 4},
    {1, 9, 0x1000, {0x41F0, 0x01C0}, "lea     0, A0", 4},
    {1, 9, 0x1000, {0x43F0, 0x1990}, "lea     (D1.l), A1", 4},
    {1, 9, 0x1000, {0x43F0, 0x1130, 0x1234, 0x5678}, "lea     ($12345678,A0,D1.w), A1", 8},
    {1, 9, 0x1000, {0x43F0, 0x1526, 0x0010, 0x0020}, "lea     ([$10,A0],D1.w*4,$20), A1", 8},
    {1, 9, 0x1000, {0x43F0, 0x1522, 0x0010, 0x0020}, "lea     ([$10,A0,D1.w*4],$20), A1", 8},
    {1, 9, 0x1000, {0x41F0, 0x1200}, "lea     (A0,D1.w*2), A0", 4},
    {1, 9, 0x1000, {0x41F0, 0x0080}, "lea     (-$80,A0,D0.w), A0", 4},
    {1, 9, 0x1000, {0x303F}, "dc.w $303f; ILLEGAL", 2},
    {1, 9, 0x1000, {0xF03F, 0x4000}, "pmove  INVALID 3f, tc", 4},
    {1, 9, 0x1000, {0x48A0, 0x8000}, "movem.w D0, -(A0)", 4},
    {1, 9, 0x1000, {0x4890, 0x8000}, "movem.w A7, (A0)", 4},
    {1, 9, 0x1000, {0x4890, 0x0000}, "movem.w , (A0)", 4},
    {1, 9, 0x1000, {0x4890, 0x0303}, "movem.w D0-D1/A0-A1, (A0)", 4},
    {1, 9, 0x1000, {0x4890, 0x0180}, "movem.w D7/A0, (A0)", 4},
    {1, 9, 0x1000, {0x5040}, "addq.w  #8, D0", 2},
    {1, 9, 0x1000, {0xE148}, "lsl.w   #8, D0", 2},
    {1, 9, 0x1000, {0x0200, 0x00FF}, "andi.b  #$ff, D0", 4},
    {1, 9, 0x1000, {0x0600, 0x00FF}, "addi.b  #-$1, D0", 4},
    {1, 9, 0x1000, {0x0600, 0x0080}, "addi.b  #-$80, D0", 4},
    {1, 9, 0x1000, {0x0680, 0x8000, 0x0000}, "addi.l  #-$80000000, D0", 6},
    {1, 9, 0x1000, {0x0280, 0x8000, 0x0000}, "andi.l  #$80000000, D0", 6},
    {1, 9, 0x1000, {0x60FE}, "bra     $1000", 2},
    {1, 9, 0x1000, {0x6000, 0x0010}, "bra     $1012", 4},
    {1, 9, 0x1000, {0x4E72, 0x8000}, "stop    #-$8000", 4},
    {1, 9, 0x1000, {0x7080}, "moveq   #-$80, D0", 2},
    {1, 9, 0x1000, {0x70FF}, "moveq   #-$1, D0", 2},
    {3, 9, 0x1000, {0x0EFC, 0x8001, 0x3002}, "cas2.l  D1:D2, D0:D0, (A0):(D3); (2+)", 6},
};

TEST(DasmHandTable, TextAndLengthPerModel) {
    for (const HandCase& c : hand_cases) {
        std::vector<uint8_t> bytes;
        for (uint32_t w : c.words) {
            bytes.push_back(static_cast<uint8_t>(w >> 8));
            bytes.push_back(static_cast<uint8_t>(w));
        }
        for (unsigned model = c.model_lo; model <= c.model_hi; model++) {
            Disassembly d = raw(c.address, bytes, model);
            // The first word is the opcode, shown on failure.
            EXPECT_EQ(d.text, c.text) << "model " << model << " opcode " << std::hex << c.words.begin()[0];
            EXPECT_EQ(d.length, c.length) << "model " << model << ": " << c.text;
        }
    }
}

// A coprocessor branch is the opcode and its displacement only: FNOP must
// not swallow the instruction after it.
TEST(DasmCoprocessor, BranchTakesOnlyItsDisplacement) {
    // dasm_disassemble reads through the test memory in dasm_test, which clear() empties before
    // the words are placed.
    dasm_test::clear();
    dasm_test::put16(0x2000, 0xF280);
    dasm_test::put16(0x2002, 0x0000);
    dasm_test::put16(0x2004, 0x4E71);
    char out[80];
    // The branch is 4 bytes, the opcode and a zero displacement, so its target is 0x2000 + 2 + 0 =
    // 0x2002, and the NOP at 0x2004 stays separate.
    EXPECT_EQ(dasm_disassemble(out, sizeof out, 0x2000, 6), 4u);
    EXPECT_STREQ(out, "1bf     $2002; (2-3)");
    EXPECT_EQ(dasm_disassemble(out, sizeof out, 0x2004, 6), 2u);
    EXPECT_STREQ(out, "nop");
}

// Models outside 1–9 are refused: the result is 0, the buffer is not touched, and the quick entry
// returns an empty string.
TEST(DasmFrame, RefusedModelLeavesBufferUntouched) {
    std::vector<uint8_t> nop = words({0x4E71});
    for (unsigned model : {0u, 10u, 11u, 1000u}) {
        char out[16] = "unchanged";
        EXPECT_EQ(dasm_disassemble_raw(out, sizeof out, 0, nop.data(), nop.size(), model), 0u);
        EXPECT_STREQ(out, "unchanged");
        EXPECT_STREQ(dasm_disassemble_quick(0, model), "");
    }
    char out[16];
    EXPECT_EQ(dasm_disassemble_raw(out, sizeof out, 0, nop.data(), nop.size(), 1), 2u);
    EXPECT_STREQ(out, "nop");
}

// Models 1 to 3 fetch through a 24-bit address; the length stays the
// instruction's own and the comment keeps the full address.
TEST(DasmFrame, TwentyFourBitFetchOnModelsOneToThree) {
    // Models 1–3 fetch from 0x01000010 cut to 24 bits, reading 0x10 and 0x12. The comment target
    // keeps the full address: 0x01000010 + 2 + 0x10 = 0x01000022.
    dasm_test::clear();
    dasm_test::put16(0x10, 0x303A);  // move.w (d16,PC), D0
    dasm_test::put16(0x12, 0x0010);
    for (unsigned model = 1; model <= 3; model++) {
        dasm_test::reads.clear();
        char out[80];
        EXPECT_EQ(dasm_disassemble(out, sizeof out, 0x01000010, model), 4u);
        EXPECT_STREQ(out, "move.w  ($10,PC), D0; ($1000022)");
        ASSERT_EQ(dasm_test::reads.size(), 2u);
        EXPECT_EQ(dasm_test::reads[0], 0x10u);
        EXPECT_EQ(dasm_test::reads[1], 0x12u);
    }
    // Models 4–9 make their first read at the full 32-bit address.
    for (unsigned model = 4; model <= 9; model++) {
        dasm_test::reads.clear();
        char out[80];
        dasm_disassemble(out, sizeof out, 0x01000010, model);
        ASSERT_FALSE(dasm_test::reads.empty());
        EXPECT_EQ(dasm_test::reads[0], 0x01000010u) << "model " << model;
    }
}

// Raw mode reads from the given bytes, so no address cut applies even on model 1 with a 32-bit pc.
TEST(DasmFrame, RawModeHasNoAddressCutAndFetchesInOrder) {
    std::vector<uint8_t> bytes = words({0x4E71});
    char out[40];
    EXPECT_EQ(dasm_disassemble_raw(out, sizeof out, 0x01000010, bytes.data(), bytes.size(), 1), 2u);
    EXPECT_STREQ(out, "nop");
    // ADDI: the immediate comes before the operand's displacement.
    bytes = words({0x0668, 0x0005, 0x0010});
    EXPECT_EQ(dasm_disassemble_raw(out, sizeof out, 0x400, bytes.data(), bytes.size(), 1), 6u);
    EXPECT_STREQ(out, "addi.w  #$5, ($10,A0)");
}

TEST(DasmFrame, QuickEntryReadsMemory) {
    dasm_test::clear();
    dasm_test::put16(0x100, 0x4E75);
    EXPECT_STREQ(dasm_disassemble_quick(0x100, 1), "rts");
}

// The caller's buffer size bounds the text; a short raw buffer reads as
// zeros past its end and the length is still the instruction's own.
TEST(DasmFrame, BuffersAreRespected) {
    // MOVE.L abs.L,D0 is 6 bytes. A 5-byte buffer gets "move" and a terminator, and out[5] stays
    // 'x'.
    std::vector<uint8_t> bytes = words({0x2039, 0x1234, 0x5678});
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(dasm_disassemble_raw(out, 5, 0, bytes.data(), bytes.size(), 1), 6u);
    EXPECT_STREQ(out, "move");
    EXPECT_EQ(out[5], 'x');
    // A size of 0 writes nothing: out[0] still holds the 'm' from the call before.
    EXPECT_EQ(dasm_disassemble_raw(out, 0, 0, bytes.data(), bytes.size(), 1), 6u);
    EXPECT_EQ(out[0], 'm');
    char full[40];
    // With only the opcode given, both extension words read as zero, so the address prints as $0.l
    // while the length stays 6.
    EXPECT_EQ(dasm_disassemble_raw(full, sizeof full, 0, bytes.data(), 2, 1), 6u);
    EXPECT_STREQ(full, "move.l  $0.l, D0");
    // With no bytes at all the opcode reads as 0, which is ORI.B #0,D0: 4 bytes.
    EXPECT_EQ(dasm_disassemble_raw(full, sizeof full, 0, nullptr, 0, 1), 4u);
    EXPECT_STREQ(full, "ori.b   #$0, D0");
}

}  // namespace

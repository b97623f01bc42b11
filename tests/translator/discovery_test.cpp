// Code discovery and the choice of what stays with the interpreter, on
// program images built in the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <initializer_list>
#include <vector>

#include "board.h"
#include "cpu68k.h"
#include "translator.h"

namespace {

constexpr uint32_t START = 0x000400;

struct Image {
    std::vector<uint8_t> rom = std::vector<uint8_t>(TR_ROM_END, 0);
    // Everything not written by a test is MOVEC, no 68000 instruction: decoding stops there.
    Image() {
        for (uint32_t a = 0; a < TR_ROM_END; a += 2) put16(a, 0x4E7A);
        put32(0, 0x00110000);
        put32(4, START);
    }
    void put16(uint32_t a, uint32_t v) {
        rom[a] = uint8_t(v >> 8);
        rom[a + 1] = uint8_t(v);
    }
    void put32(uint32_t a, uint32_t v) {
        put16(a, v >> 16);
        put16(a + 2, v & 0xFFFF);
    }
    void words(uint32_t a, std::initializer_list<uint32_t> ws) {
        for (uint32_t w : ws) {
            put16(a, w);
            a += 2;
        }
    }
};

class Discovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cpu_init_tables(); }
    Translation run(const Image& img, const TranslateOptions& opt = {}) {
        Translation t;
        std::string error;
        EXPECT_TRUE(translate_program(img.rom.data(), "t", opt, t, error)) << error;
        return t;
    }
};

TEST_F(Discovery, InstructionsThatReadXTouchStateOrTrapGoToTheInterpreter) {
    struct Case {
        const char* what;
        std::initializer_list<uint32_t> words;
        bool tail;
    };
    const Case cases[] = {
        {"ori #1,ccr", {0x003C, 0x0001}, false},
        {"andi #$fe,ccr", {0x023C, 0x00FE}, false},
        {"eori #1,ccr", {0x0A3C, 0x0001}, false},
        {"ori #$700,sr", {0x007C, 0x0700}, true},
        {"move d0,ccr", {0x44C0}, false},
        {"move d0,sr", {0x46C0}, true},
        {"move sr,d0", {0x40C0}, false},
        {"move a0,usp", {0x4E60}, false},
        {"move usp,a0", {0x4E68}, false},
        {"chk.w d1,d0", {0x4181}, false},
        {"trapv", {0x4E76}, true},
        {"trap #1", {0x4E41}, true},
        {"illegal", {0x4AFC}, false},
        {"line a", {0xA123}, false},
        {"line f", {0xF123}, false},
        {"divu.w d1,d0", {0x80C1}, false},
        {"divs.w d1,d0", {0x81C1}, false},
        {"addx.l d1,d0", {0xD181}, false},
        {"subx.w -(a1),-(a0)", {0x9149}, false},
        {"negx.b d0", {0x4000}, false},
        {"roxl.w #1,d0", {0xE350}, false},
        {"roxr.w (a0)", {0xE4D0}, false},
        {"abcd d1,d0", {0xC101}, false},
        {"sbcd d1,d0", {0x8101}, false},
        {"nbcd d0", {0x4800}, false},
        {"stop #$2000", {0x4E72, 0x2000}, true},
        {"reset", {0x4E70}, true},
        {"rte", {0x4E73}, true},
        {"rtr", {0x4E77}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img;
        img.words(START, {0x7001});  // moveq #1,d0 before it
        img.words(START + 2, c.words);
        img.words(START + 2 + 2 * uint32_t(c.words.size()), {0x4E75});
        const Translation t = run(img);
        ASSERT_TRUE(t.interpreted.count(START + 2));
        EXPECT_EQ(t.interpreted.at(START + 2), c.tail);
        EXPECT_FALSE(t.interpreted.count(START));
    }
}

TEST_F(Discovery, EntriesAreTargetsFallThroughsReturnsAndVectors) {
    Image img;
    img.put32(4 * 64, 0x000600);  // a user vector
    img.words(START, {0x6704,          // beq.s +4      -> 0x406 target, 0x402 fall-through
                      0x6100, 0x0100,  // bsr.w 0x504    (at 0x402, return 0x406)
                      0x4E75});        // rts            0x406
    img.words(0x000504, {0x4E75});
    img.words(0x000600, {0x4E71, 0x4E75});
    const Translation t = run(img);
    for (uint32_t e : {0x400u, 0x402u, 0x406u, 0x504u, 0x600u}) EXPECT_TRUE(t.entries.count(e)) << std::hex << e;
    EXPECT_FALSE(t.entries.count(0x602u));  // straight-line code inside a block
    EXPECT_EQ(t.page_count, 1u);
}

TEST_F(Discovery, ComputedJumpsAreNotFollowedAndDataIsNotCode) {
    Image img;
    img.words(START, {0x4EFB, 0x0002,  // jmp 2(pc,d0.w): index range unknown
                      0x6000, 0x6100}); // would-be targets, never decoded
    img.words(0x000500, {0x4E75});
    const Translation t = run(img);
    EXPECT_TRUE(t.insns.count(START));
    EXPECT_FALSE(t.insns.count(START + 4));
    EXPECT_EQ(t.insns.size(), 1u);
    // An invalid word stops decoding; the code before it is kept.
    Image bad;
    bad.words(START, {0x4E71, 0x4E7A, 0x0801});  // nop, movec (not a 68000 instruction)
    const Translation u = run(bad);
    EXPECT_TRUE(u.insns.count(START));
    EXPECT_FALSE(u.insns.count(START + 2));
}

TEST_F(Discovery, CodeRunningIntoTheNextPageMakesItsFirstInstructionAnEntry) {
    Image img;
    img.put32(4, 0x001FFC);
    img.words(0x001FFC, {0x4E71, 0x4E71, 0x4E71, 0x4E75});
    const Translation t = run(img);
    EXPECT_TRUE(t.entries.count(0x002000));
    EXPECT_EQ(t.page_count, 2u);
}

TEST_F(Discovery, EntryLogsAndManifestEntriesSeedDiscovery) {
    Image img;
    img.words(0x000800, {0x4E71, 0x4E75});
    img.words(0x000900, {0x4E75});
    const std::string log = ::testing::TempDir() + "/discovery_entries.log";
    FILE* f = std::fopen(log.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("000801 junk\n\t0x zz 000400\n", f);
    std::fclose(f);
    TranslateOptions opt;
    opt.entry_logs.push_back(log);
    opt.extra_entries.push_back(0x000900);
    const Translation t = run(img, opt);
    EXPECT_TRUE(t.entries.count(0x000800));
    EXPECT_TRUE(t.entries.count(0x000900));
    std::vector<uint32_t> read;
    ASSERT_TRUE(read_entry_log(log, read));
    EXPECT_EQ(read, (std::vector<uint32_t>{0x000800, 0x000400}));
    EXPECT_FALSE(read_entry_log(log + ".missing", read));
}

// Listed non-entries stay none, whether seeded or reached from seeded code;
// their code is still found and translated.
TEST_F(Discovery, NonEntriesAreNeverMadeEntries) {
    Image img;
    // 0x800: NOP; BRA.S 0x806 / 0x804: NOP / 0x806: RTS. 0x806 is a branch target.
    img.words(0x000800, {0x4E71, 0x6002, 0x4E71, 0x4E75});
    TranslateOptions opt;
    opt.extra_entries = {0x000800, 0x000804};
    opt.non_entries = {0x000804, 0x000806};
    const Translation t = run(img, opt);
    EXPECT_TRUE(t.entries.count(0x000800));
    EXPECT_FALSE(t.entries.count(0x000804));
    EXPECT_FALSE(t.entries.count(0x000806));
    EXPECT_TRUE(t.insns.count(0x000804)) << "the code at a non-entry is still found";
    EXPECT_TRUE(t.insns.count(0x000806));
    EXPECT_EQ(t.withheld, 2u);
    opt.non_entries.clear();
    const Translation u = run(img, opt);
    EXPECT_TRUE(u.entries.count(0x000804));
    EXPECT_TRUE(u.entries.count(0x000806));
    EXPECT_EQ(u.withheld, 0u);
}

// Every opcode word, with every kind of extension word after it, is decoded
// and generated without a fault, and the choice of interpreter and native
// forms is consistent.
TEST_F(Discovery, EveryOpcodeTranslatesWithoutFault) {
    Image img;
    std::map<std::string, std::string> files;
    for (uint32_t op = 0; op < 0x10000; op++) {
        img.words(START, {op, 0xFFFE, 0x8000, 0x0001, 0x7FFF, 0x4E75});
        Translation t;
        std::string error;
        ASSERT_TRUE(translate_program(img.rom.data(), "t", {}, t, error));
        if (!t.insns.count(START)) continue;
        const Insn& in = t.insns.at(START);
        EXPECT_GE(in.len, 2);
        EXPECT_LE(in.len, 10);
        if ((op & 0xF000) == 0xA000 || (op & 0xF000) == 0xF000) {
            EXPECT_EQ(in.kind, InsnKind::Interp) << std::hex << op;
        }
        if (op % 61 == 0) {  // generating every one would take long; a spread of them
            files.clear();
            generate_sources(img.rom.data(), t, "t", {}, files);
            EXPECT_TRUE(files.count("page_000000.cpp")) << std::hex << op;
        }
    }
}

}  // namespace

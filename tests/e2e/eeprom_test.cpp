// The program's play counter and high-score table in the EEPROM, kept
// across runs through the NV file.
#include <filesystem>
#include <fstream>

#include "e2e_common.h"

using namespace e2e;

namespace {

// Every test gets its own NV file path in the test temporary directory, named after the process
// id, and removes it before and after, so power_on never loads a file left by an earlier test or
// run.
class EepromTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TESTROM();
        nv = std::filesystem::path(::testing::TempDir()) / ("e2e-" + std::to_string(::getpid()) + ".nv");
        std::filesystem::remove(nv);
    }
    void TearDown() override { std::filesystem::remove(nv); }

    // One power-on: the set loaded, the NV file (if any) over the factory
    // image, reset, a few frames.
    void power_on() {
        // The set is loaded and reset, then the NV file is laid over the factory contents and the
        // core is reset again, so the program starts from those contents; a missing file leaves
        // the factory image in place.
        ASSERT_TRUE(load_and_reset());
        core_nv_load(nv.c_str());
        core_reset();
        run_frames(4);
        ASSERT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
    }

    std::vector<uint8_t> nv_bytes() {
        std::ifstream f(nv, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }

    std::filesystem::path nv;
};

TEST_F(EepromTest, PlayCounterRisesAcrossRunsThatShareTheFile) {
    for (uint32_t run = 1; run <= 3; run++) {
        power_on();
        EXPECT_EQ(mb16(MB_PLAY_COUNT), run);
        EXPECT_EQ(mb16(MB_EEPROM_STATUS), 0u);
        EXPECT_EQ(eeprom_words[EE_W_PLAYS], run);
        ASSERT_EQ(core_nv_save(nv.c_str()), 1);
        const std::vector<uint8_t> bytes = nv_bytes();
        ASSERT_EQ(bytes.size(), 128u);
        // The file holds 64 big-endian 16-bit words: in run 2, byte 2*EE_W_PLAYS is 0 and the byte
        // after it is 2.
        EXPECT_EQ((bytes[2 * EE_W_PLAYS] << 8) | bytes[2 * EE_W_PLAYS + 1], int(run));
        EXPECT_EQ((bytes[0] << 8) | bytes[1], EE_MAGIC);
    }
}

TEST_F(EepromTest, MissingFileStartsFromTheFactoryImage) {
    // No save is called here, so the second power-on still finds no file and counts only one play.
    power_on();  // writes nothing back
    power_on();
    EXPECT_EQ(mb16(MB_PLAY_COUNT), 1u);
    EXPECT_EQ(mb32(MB_HISCORE), 0x500u);
    EXPECT_EQ(mb16(MB_EEPROM_STATUS), 0u);
}

TEST_F(EepromTest, HighScoreSurvivesARestart) {
    power_on();
    run_frames(60);
    run_frame(IN_START, 0);
    run_frame();
    ASSERT_EQ(mb16(MB_STARTS), 1u);
    const uint32_t best = mb32(MB_HISCORE);
    EXPECT_GT(best, 0x500u) << "a minute of play beats the factory table";
    ASSERT_EQ(core_nv_save(nv.c_str()), 1);

    power_on();
    EXPECT_EQ(mb16(MB_PLAY_COUNT), 2u);
    EXPECT_EQ(mb32(MB_HISCORE), best);
    // The old best moved down one place.
    EXPECT_EQ(eeprom_words[EE_W_SCORES + 2], 0u);
    EXPECT_EQ(eeprom_words[EE_W_SCORES + 3], 0x500u);
    uint16_t sum = 0;
    // The check word is the 16-bit wrapping sum of words 0 to 62.
    for (int i = 0; i < 63; i++) sum = uint16_t(sum + eeprom_words[i]);
    EXPECT_EQ(eeprom_words[EE_W_CHECK], sum);
}

TEST_F(EepromTest, DamagedContentsAreRebuiltByTheProgram) {
    {
        std::ofstream f(nv, std::ios::binary);
        for (int i = 0; i < 128; i++) f.put(char(i * 37));
    }
    power_on();
    EXPECT_EQ(mb16(MB_EEPROM_STATUS), 1u);
    EXPECT_EQ(mb16(MB_PLAY_COUNT), 1u);
    EXPECT_EQ(mb32(MB_HISCORE), 0x500u);
    // The program rebuilt every word from the factory image, then counted this start in the play
    // word.
    for (int w = 0; w < 63; w++) {
        if (w == EE_W_PLAYS) continue;
        EXPECT_EQ(eeprom_words[w], eeprom_factory[w]) << "word " << w;
    }
}

}  // namespace

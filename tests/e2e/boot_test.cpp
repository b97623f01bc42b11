// The program boots from the set as a folder and as a zip, passes its own
// checks, counts frames and reads every cabinet input.
#include "e2e_common.h"

using namespace e2e;

namespace {

struct SetCase {
    const char* name;
    bool zip;
};

class Boot : public ::testing::TestWithParam<SetCase> {};

TEST_P(Boot, SignatureSaysPassAndTheFrameCounterAdvancesOnePerFrame) {
    REQUIRE_TESTROM();
    ASSERT_EQ(core_load_romset(GetParam().zip ? set_zip() : set_dir()), 1) << core_last_error();
    core_eeprom_factory_reset();
    core_reset();
    run_frames(8);
    ASSERT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS)) << "fail code " << std::hex << mb32(MB_FAIL_CODE);
    // Boot spills into the second frame and the main loop catches up; from
    // then on one pass per frame, committed before the frame ends.
    const uint32_t overruns = mb32(MB_OVERRUNS);
    for (int f = 8; f < 150; f++) {
        const uint32_t before = mb32(MB_FRAME);
        run_frame();
        ASSERT_EQ(mb32(MB_FRAME), before + 1) << "frame " << f;
        ASSERT_EQ(mb32(MB_GAME_FRAME), mb32(MB_FRAME) - 1) << "frame " << f;
    }
    EXPECT_EQ(mb32(MB_FRAME), uint32_t(core_frame_count));
    EXPECT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
    EXPECT_EQ(mb32(MB_FAIL_CODE), 0u);
    EXPECT_EQ(mb32(MB_OVERRUNS), overruns) << "only the frames right after boot may run late";
}

INSTANTIATE_TEST_SUITE_P(Sets, Boot, ::testing::Values(SetCase{"folder", false}, SetCase{"zip", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BootTest, FolderAndZipGiveTheSameMachine) {
    REQUIRE_TESTROM();
    uint32_t hash[2];
    for (int k = 0; k < 2; k++) {
        ASSERT_TRUE(load_and_reset(k ? set_zip() : set_dir()));
        run_frames(40);
        hash[k] = core_state_hash();
    }
    EXPECT_EQ(hash[0], hash[1]);
}

TEST(BootTest, ProgramWorksMostOfEachFrame) {
    // The program is the benchmark's workload: between two vertical blanks it
    // must be busy for most of the frame, and never miss one.
    REQUIRE_TESTROM();
    ASSERT_TRUE(load_and_reset());
    run_frames(60);
    ASSERT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
    // Step the CPU from the frame's end until it stops to wait.
    const int64_t start = core_cycles;
    int guard = 0;
    while (!cpu68k.stopped && guard++ < 1000000) cpu68k.pc = interp_step(cpu68k.pc & 0xFFFFFF, 1) & 0xFFFFFF;
    const int64_t busy = core_cycles - start + (CORE_CYCLES_PER_FRAME - CORE_VBLANK_START);
    EXPECT_GT(busy, CORE_CYCLES_PER_FRAME / 2);
    EXPECT_LT(busy, CORE_VBLANK_START - 20000);
}

TEST(BootTest, CoinsServiceAndTestSwitchReachTheProgram) {
    REQUIRE_TESTROM();
    ASSERT_TRUE(load_and_reset());
    run_frames(10);
    EXPECT_EQ(mb16(MB_INPUT0), 0xFFFFu);
    EXPECT_EQ(mb16(MB_INPUT1) & 0xF7FF, 0xF7FFu);  // bit 11 is the EEPROM's data line
    EXPECT_EQ(mb16(MB_CREDITS), 0u);

    run_frames(4, IN_COIN, 0);  // held: one credit
    run_frames(1);
    run_frames(1, 0, IN_COIN);  // player 2 coin
    run_frames(1);
    run_frames(2, 0, IN_SERVICE);
    run_frames(1);
    EXPECT_EQ(mb16(MB_CREDITS), 3u);

    run_frames(1, IN_TEST, 0);
    EXPECT_EQ(mb16(MB_INPUT0), 0xFDFFu) << "test switch is bit 9, active low";
    run_frames(4, IN_TEST, 0);
    run_frames(1);
    EXPECT_EQ(mb16(MB_TEST_FRAMES), 5u);

    run_frame(IN_UP | IN_A | IN_C, IN_DOWN | IN_B | IN_START);
    EXPECT_EQ(mb16(MB_INPUT0), 0xFFFFu & ~0x51u);
    EXPECT_EQ(mb16(MB_INPUT1) & 0xF7FF, 0xF7FFu & ~0xA2u);
}

TEST(BootTest, PlayerSpritesFollowTheJoysticks) {
    REQUIRE_TESTROM();
    ASSERT_TRUE(load_and_reset());
    run_frames(20);
    ASSERT_EQ(mb16(MB_PLAYER_X), uint32_t(PLAYER_START_X));
    ASSERT_EQ(mb16(MB_PLAYER_Y), uint32_t(PLAYER_START_Y));

    const int held = 25;
    run_frames(held, IN_RIGHT, IN_DOWN);
    const int x = PLAYER_START_X + held * PLAYER_SPEED;
    const int y = PLAYER_START_Y;
    EXPECT_EQ(mb16(MB_PLAYER_X), uint32_t(x));
    EXPECT_EQ(mb16(MB_PLAYER_Y), uint32_t(y));
    EXPECT_EQ(mb16(MB_PLAYER2_Y), uint32_t(PLAYER2_START_Y + held * PLAYER_SPEED));
    EXPECT_EQ(mb16(MB_PLAYER2_X), uint32_t(PLAYER2_START_X));
    // Drawn where the program says: border, marker top left, body.
    EXPECT_EQ(pixel(x, y), rgb_of(PLAYER_RGB1));
    EXPECT_EQ(pixel(x + 15, y + 15), rgb_of(PLAYER_RGB1));
    EXPECT_EQ(pixel(x + 1, y + 1), rgb_of(PLAYER_RGB3));
    EXPECT_EQ(pixel(x + 2, y + 2), rgb_of(PLAYER_RGB3));
    EXPECT_EQ(pixel(x + 8, y + 8), rgb_of(PLAYER_RGB2));
    EXPECT_EQ(pixel(x + 13, y + 1), rgb_of(PLAYER_RGB2));

    // Moving left flips the sprite: the marker goes to the right.
    run_frames(5, IN_LEFT | IN_UP, 0);
    const int x2 = x - 5 * PLAYER_SPEED, y2 = y - 5 * PLAYER_SPEED;
    ASSERT_EQ(mb16(MB_PLAYER_X), uint32_t(x2));
    ASSERT_EQ(mb16(MB_PLAYER_Y), uint32_t(y2));
    EXPECT_EQ(pixel(x2 + 13, y2 + 1), rgb_of(PLAYER_RGB3));
    EXPECT_EQ(pixel(x2 + 14, y2 + 2), rgb_of(PLAYER_RGB3));
    EXPECT_EQ(pixel(x2 + 1, y2 + 1), rgb_of(PLAYER_RGB2));

    // The screen edge holds the player.
    run_frames(100, IN_LEFT, 0);
    EXPECT_EQ(mb16(MB_PLAYER_X), 0u);
    EXPECT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
}

}  // namespace

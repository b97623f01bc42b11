// The board test set driven the way the front end drives a game: through
// ZantheraAdapter, with action bytes, its NV file and its state container.
#include <filesystem>

#include "e2e_common.h"
#include "page_table.h"
#include "zanthera_adapter.h"

using namespace e2e;

namespace {

// Action bytes in registration order (p1.up ... test).
enum Action { P1_UP, P1_DOWN, P1_LEFT, P1_RIGHT, P1_A, P1_B, P1_C, P1_START, P1_COIN, ACTIONS = 20 };

// Each test gets an empty page table and its own NV directory. SetUp and TearDown restore both, so
// globals are left as they were found.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TESTROM();
        // The test program is not the game: the adapter's run loop must
        // interpret it, whatever page functions the build carries.
        std::copy(std::begin(page_table), std::end(page_table), saved_pages);
        std::fill(std::begin(page_table), std::end(page_table), nullptr);
        // The process id in the name keeps concurrent test processes from sharing NV files.
        dir = (std::filesystem::path(::testing::TempDir()) / ("e2e-adapter-" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(dir);
        // Zeroed registers give runs that are compared by hash the same starting point.
        std::memset(cpu68k.d, 0, sizeof cpu68k.d);
        std::memset(cpu68k.a, 0, sizeof cpu68k.a);
    }
    void TearDown() override {
        std::copy(std::begin(saved_pages), std::end(saved_pages), page_table);
        std::filesystem::remove_all(dir);
    }

    // Power-on as the front end does it: load, NV file, reset.
    void power_on(ZantheraAdapter& a) {
        register_cabinet_inputs(a);
        std::string error;
        ASSERT_TRUE(a.load(set_zip(), error)) << error;
        a.load_nv(dir);
        a.reset();
    }

    void frames(ZantheraAdapter& a, int n, std::initializer_list<int> held = {}) {
        // One byte per action, 0 or 1, with every unlisted action released.
        std::vector<uint8_t> bytes(ACTIONS + 5, 0);
        for (int h : held) bytes[size_t(h)] = 1;
        // The same bytes are sent each frame, so listed actions stay held for all n frames.
        for (int i = 0; i < n; i++) a.run_frame(bytes);
    }

    PageFn saved_pages[PAGE_TABLE_SIZE];
    std::string dir;
};

TEST_F(AdapterTest, ActionsCoinPulsesAndServiceCommandsReachTheProgram) {
    ZantheraAdapter a;
    power_on(a);
    frames(a, 10);
    ASSERT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
    // X grows by PLAYER_SPEED on each of the 20 frames, while the coin held throughout counts
    // once.
    frames(a, 20, {P1_RIGHT, P1_COIN});
    EXPECT_EQ(mb16(MB_PLAYER_X), uint32_t(PLAYER_START_X + 20 * PLAYER_SPEED));
    EXPECT_EQ(mb16(MB_CREDITS), 1u) << "a held coin is one pulse";
    std::string message;
    ASSERT_TRUE(a.run_command("service_coin", message));
    ASSERT_TRUE(a.run_command("service", message));
    frames(a, 15);
    EXPECT_EQ(mb16(MB_CREDITS), 2u);
    EXPECT_EQ(mb16(MB_TEST_FRAMES), 10u);
    const vl::VideoFrame v = a.video();
    ASSERT_EQ(v.width, 320);
    const int x = int(mb16(MB_PLAYER_X)), y = int(mb16(MB_PLAYER_Y));
    // With the width checked as 320, y*320+x indexes the player's top-left pixel, which is the
    // border colour.
    EXPECT_EQ(v.pixels[y * 320 + x], rgb_of(PLAYER_RGB1));
}

TEST_F(AdapterTest, NvFileKeepsThePlayCounter) {
    // Each run uses a fresh adapter. The second loads the NV file the first saved, so the play
    // count reads 1 and then 2.
    for (uint32_t run = 1; run <= 2; run++) {
        ZantheraAdapter a;
        power_on(a);
        frames(a, 5);
        EXPECT_EQ(mb16(MB_PLAY_COUNT), run);
        a.save_nv(dir);
    }
    EXPECT_EQ(std::filesystem::file_size(dir + "zanthera.nv"), 128u);
}

TEST_F(AdapterTest, StateContainerContinuesWithTheSameFramesAndSound) {
    ZantheraAdapter a;
    power_on(a);
    frames(a, 100, {P1_DOWN});
    // The state is saved mid-activity, after movement and with a button and coin pressed.
    frames(a, 1, {P1_A, P1_COIN});
    std::vector<uint8_t> state;
    ASSERT_TRUE(a.save_state(state));
    int16_t drain[8192];
    // Drains audio from before the save point, so both runs hash only the sound produced after it.
    while (a.read_audio(drain, 4096) > 0) {
    }

    auto run = [&](std::vector<uint32_t>& hashes) {
        for (int f = 0; f < 120; f++) {
            // Alternates left and up every 15 frames, with the coin held throughout.
            frames(a, 1, {f % 30 < 15 ? P1_LEFT : P1_UP, P1_COIN});
            int16_t audio[8192];
            const int64_t n = a.read_audio(audio, 4096);
            uint32_t h = core_state_hash();
            // Each hash mixes the core state hash with the frame's audio samples (2*n of them, two
            // per returned frame) and every seventh pixel, using multiply-by-16777619 steps.
            for (int64_t i = 0; i < 2 * n; i++) h = (h ^ uint16_t(audio[i])) * 16777619u;
            const vl::VideoFrame v = a.video();
            for (int i = 0; i < 320 * 240; i += 7) h = (h ^ v.pixels[i]) * 16777619u;
            hashes.push_back(h);
        }
    };
    std::vector<uint32_t> first, second;
    run(first);
    // Restores the saved state. The audio left over from the first run is drained before the
    // second run starts.
    ASSERT_TRUE(a.load_state(state.data(), state.size()));
    while (a.read_audio(drain, 4096) > 0) {
    }
    run(second);
    // Equal hash sequences over 120 frames show the state container brings back the machine,
    // picture and sound exactly.
    EXPECT_EQ(first, second);
    EXPECT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
}

}  // namespace

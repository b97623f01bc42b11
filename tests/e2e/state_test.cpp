// Determinism of the whole machine: a state saved mid-run continues exactly
// in a fresh core, and both run loops give the same machine every frame.
#include "e2e_common.h"
#include "page_table.h"

using namespace e2e;

namespace {

// A scripted player: moves, fires, coins and starts now and then.
void scripted_frame(int f, int mode = 1) {
    uint16_t in0 = 0, in1 = 0;
    if ((f / 40) % 4 == 0) in0 |= IN_RIGHT;
    if ((f / 40) % 4 == 2) in0 |= IN_LEFT | IN_DOWN;
    if ((f / 25) % 3 == 1) in1 |= IN_UP | IN_RIGHT;
    if (f % 37 == 0) in0 |= IN_A;
    if (f % 53 == 0) in0 |= IN_B;
    if (f % 61 == 0) in1 |= IN_A;
    if (f % 150 == 75) in0 |= IN_COIN;
    if (f % 200 == 120) in0 |= IN_START;
    run_frame(in0, in1, mode);
}

uint32_t fnv(const void* p, size_t n, uint32_t h = 0x811C9DC5u) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
    return h;
}

struct FrameRecord {
    uint32_t state, picture, sound;
    size_t sound_frames;
    bool operator==(const FrameRecord&) const = default;
};

FrameRecord record() {
    int32_t buf[4096];
    const int n = core_audio_read(buf, 4096);
    return {core_state_hash(), fnv(core_framebuffer(), VIDEO_WIDTH * VIDEO_HEIGHT * 4),
            fnv(buf, size_t(n) * sizeof buf[0]), size_t(n)};
}

TEST(StateTest, SavedStateContinuesIdenticallyInAFreshCore) {
    REQUIRE_TESTROM();
    ASSERT_TRUE(load_and_reset());
    const int save_at = 150, after = 300;
    for (int f = 0; f < save_at; f++) scripted_frame(f);
    take_audio();
    uint8_t* raw = nullptr;
    const uint64_t size = core_save_state(&raw);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> saved(raw, raw + size);
    std::free(raw);

    std::vector<FrameRecord> expected;
    for (int f = save_at; f < save_at + after; f++) {
        scripted_frame(f);
        expected.push_back(record());
    }
    ASSERT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));

    // Another machine: reloaded, reset and run elsewhere before the load.
    ASSERT_TRUE(load_and_reset());
    run_frames(23, IN_LEFT | IN_A, IN_DOWN);
    ASSERT_EQ(core_load_state(saved.data(), saved.size()), 1);
    take_audio();
    for (int f = save_at; f < save_at + after; f++) {
        scripted_frame(f);
        const FrameRecord got = record();
        ASSERT_EQ(got.state, expected[size_t(f - save_at)].state) << "state after frame " << f;
        ASSERT_EQ(got.picture, expected[size_t(f - save_at)].picture) << "picture after frame " << f;
        ASSERT_EQ(got.sound_frames, expected[size_t(f - save_at)].sound_frames) << "sound after frame " << f;
        ASSERT_EQ(got.sound, expected[size_t(f - save_at)].sound) << "sound after frame " << f;
    }
}

TEST(StateTest, BothRunLoopsGiveTheSameMachineEveryFrame) {
    REQUIRE_TESTROM();
    // run_recompiled with no page functions interprets every instruction
    // through interp_step; the test program is not the game, so any page
    // functions present are set aside for the run.
    PageFn saved_pages[PAGE_TABLE_SIZE];
    std::copy(std::begin(page_table), std::end(page_table), saved_pages);
    std::fill(std::begin(page_table), std::end(page_table), nullptr);

    const int frames = 400;
    std::vector<FrameRecord> interpreted;
    ASSERT_TRUE(load_and_reset());
    for (int f = 0; f < frames; f++) {
        scripted_frame(f, 1);
        interpreted.push_back(record());
    }
    ASSERT_TRUE(load_and_reset());
    for (int f = 0; f < frames; f++) {
        scripted_frame(f, 0);
        const FrameRecord got = record();
        ASSERT_EQ(got.state, interpreted[size_t(f)].state) << "frame " << f;
        ASSERT_EQ(got.picture, interpreted[size_t(f)].picture) << "frame " << f;
        ASSERT_EQ(got.sound, interpreted[size_t(f)].sound) << "frame " << f;
    }
    EXPECT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
    std::copy(std::begin(saved_pages), std::end(saved_pages), page_table);
}

}  // namespace

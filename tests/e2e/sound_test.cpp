// The program's samples as they come out of the sound chip: silence before a
// key-on, the sample's pitch after it, a loop that keeps playing, and the
// chip's interrupt reaching the program.
#include <cmath>

#include "e2e_common.h"

using namespace e2e;

namespace {

double rms(const std::vector<int>& v) {
    if (v.empty()) return 0;
    double s = 0;
    for (int x : v) s += double(x) * x;
    return std::sqrt(s / double(v.size()));
}

int peak(const std::vector<int>& v) {
    int p = 0;
    for (int x : v) p = std::max(p, std::abs(x));
    return p;
}

// Pitch from the rising zero crossings of a steady tone.
double pitch(const std::vector<int>& v) {
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < v.size(); i++) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            if (first < 0) first = int(i);
            last = int(i);
            count++;
        }
    }
    if (count < 2) return 0;
    return double(count - 1) * 44100.0 / double(last - first);
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TESTROM();
        ASSERT_TRUE(load_and_reset());
    }
};

TEST_F(SoundTest, LoopingSampleKeepsPlayingOnTheLeft) {
    run_frames(LOOP_START_FRAME + 3);
    take_audio();
    for (int chunk = 0; chunk < 8; chunk++) {
        run_frames(30);
        const Audio a = take_audio();
        ASSERT_NEAR(double(a.left.size()), 30 * 44100 / 57.55, 2.0);
        EXPECT_GT(rms(a.left), 3000) << "chunk " << chunk;
        EXPECT_NEAR(pitch(a.left), SMP_LOOP_HZ, SMP_LOOP_HZ * 0.02) << "chunk " << chunk;
    }
}

TEST_F(SoundTest, NothingBeforeTheLoopStarts) {
    run_frames(LOOP_START_FRAME - 2);
    const Audio a = take_audio();
    EXPECT_EQ(peak(a.left), 0);
    EXPECT_EQ(peak(a.right), 0);
}

struct KeyCase {
    const char* name;
    uint16_t in0, in1;
    double hz;
    int voice;
};

class KeyOn : public SoundTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyOn, SilenceThenTheSamplesPitchOnTheRight) {
    const KeyCase& k = GetParam();
    run_frames(90);
    take_audio();
    run_frames(10);
    const Audio before = take_audio();
    EXPECT_LT(peak(before.right), 16) << "the fixed-frame sample has ended by now";
    const uint32_t keyons = mb32(MB_KEYONS);

    run_frame(k.in0, k.in1);
    EXPECT_EQ(mb32(MB_KEYONS), keyons + 1);
    run_frames(6);
    const Audio after = take_audio();
    EXPECT_GT(rms(after.right), 3000);
    EXPECT_NEAR(pitch(after.right), k.hz, k.hz * 0.02);
    // The loop on the left goes on undisturbed.
    EXPECT_NEAR(pitch(after.left), SMP_LOOP_HZ, SMP_LOOP_HZ * 0.02);

    // A one-shot ends: the chip's interrupt reaches the program's handler.
    const uint32_t irqs = mb32(MB_SOUND_IRQS);
    run_frames(40);
    EXPECT_GT(mb32(MB_SOUND_IRQS), irqs);
    EXPECT_NE(mb32(MB_SOUND_STATUS) & (1u << k.voice), 0u);
    take_audio();
    run_frames(5);
    EXPECT_LT(peak(take_audio().right), 16) << "silent again once the sample has ended";
}

INSTANTIATE_TEST_SUITE_P(Samples, KeyOn,
                         ::testing::Values(KeyCase{"adpcm_p1_a", IN_A, 0, SMP_BEEP_HZ, VOICE_BEEP},
                                           KeyCase{"pcm16_p1_b", IN_B, 0, SMP_TONE16_HZ, VOICE_TONE16},
                                           KeyCase{"pcm8_p2_a", 0, IN_A, SMP_TONE8_HZ, VOICE_TONE8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, FixedFrameSampleEndsWithAnInterruptOfItsOwn) {
    run_frames(TONE8_FRAME - 1);
    EXPECT_EQ(mb32(MB_SOUND_IRQS), 0u);
    take_audio();
    run_frames(4);
    EXPECT_NEAR(pitch(take_audio().right), SMP_TONE8_HZ, SMP_TONE8_HZ * 0.02);
    run_frames(30);
    EXPECT_EQ(mb32(MB_SOUND_STATUS), 1u << VOICE_TONE8);
    EXPECT_GE(mb32(MB_SOUND_IRQS), 1u);
    // It ended mid-frame: the handler ran for the sound chip alone.
    EXPECT_GE(mb32(MB_SOUND_ONLY), 1u);
    EXPECT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
}

}  // namespace

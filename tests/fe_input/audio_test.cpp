// Audio output on SDL's dummy driver: opening, the queue limit, volume.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_out.h"

using vl::AudioOut;

namespace {

class AudioTest : public ::testing::Test {
protected:
    // Closing in TearDown keeps a device opened by one test from carrying into the next. The other
    // tests show that a closed AudioOut has device_id 0.
    void TearDown() override { out.close(); }
    AudioOut out;
};

// Builds an interleaved two-channel block of frames * 2 samples, so each frame is 4 bytes once
// queued. For example, block(100) queues 400 bytes.
std::vector<int16_t> block(int frames, int16_t v = 1000) { return std::vector<int16_t>(frames * 2, v); }

}  // namespace

TEST(AudioSizes, BufferAndQueueLimit) {
    struct Case {
        int latency;
        int rate;
        int frames;
        uint32_t limit;
    };
    // Expected limits are (buffer frames + rate / 20) * 4 bytes. At 48000 Hz, latency 1 gives
    // (1024 + 2400) * 4 = 13696; at 44100 Hz it gives (1024 + 2205) * 4 = 12916. Latencies outside
    // 0..2, such as 7 and -1, are expected to size like latency 1.
    const Case cases[] = {
        {0, 48000, 512, (512 + 2400) * 4},   {1, 48000, 1024, 13696}, {2, 48000, 2048, (2048 + 2400) * 4},
        {1, 44100, 1024, 12916},             {7, 44100, 1024, 12916}, {-1, 48000, 1024, 13696},
    };
    for (const Case& c : cases) {
        AudioOut a;
        a.latency = c.latency;
        a.rate = c.rate;
        EXPECT_EQ(AudioOut::buffer_frames(c.latency), c.frames) << c.latency;
        EXPECT_EQ(a.queue_limit(), c.limit) << c.latency << " " << c.rate;
    }
}

TEST_F(AudioTest, OpensDefaultAndFallsBackFromAMissingDevice) {
    EXPECT_EQ(AudioOut::driver_name(), "dummy");
    EXPECT_FALSE(AudioOut::list_devices().empty());
    ASSERT_TRUE(out.open(44100));
    EXPECT_NE(out.device_id, 0u);
    EXPECT_EQ(out.rate, 44100);
    out.close();
    EXPECT_EQ(out.device_id, 0u);

    // A device name that matches nothing must still open, while the chosen name is kept in the
    // setting.
    out.device = "No Such Device 1234";
    out.latency = 2;
    ASSERT_TRUE(out.open(48000));
    EXPECT_NE(out.device_id, 0u);
    EXPECT_EQ(out.device, "No Such Device 1234");  // the setting stays as chosen
}

TEST_F(AudioTest, ClosedDeviceTakesNothing) {
    auto b = block(100);
    out.queue(b.data(), 100);
    out.clear();
    out.pause(true);
    EXPECT_TRUE(out.scratch.empty());
    EXPECT_EQ(out.device_id, 0u);
}

TEST_F(AudioTest, BlockPastTheLimitIsDropped) {
    out.latency = 1;
    ASSERT_TRUE(out.open(48000));
    out.pause(true);  // nothing drains while we look
    out.clear();
    auto big = block(5000);
    // The first block is accepted although its 20000 bytes exceed the 13696 limit, because the
    // queue holds 0 bytes before it; later blocks are judged by what is already queued.
    out.queue(big.data(), 5000);
    ASSERT_EQ(SDL_GetQueuedAudioSize(out.device_id), 20000u);
    auto small = block(100);
    out.queue(small.data(), 100);
    EXPECT_EQ(SDL_GetQueuedAudioSize(out.device_id), 20000u);  // dropped whole

    out.clear();
    EXPECT_EQ(SDL_GetQueuedAudioSize(out.device_id), 0u);
    // 3424 frames fill the queue to exactly 13696 bytes. One more block is still taken because
    // 13696 is not above the limit, but the next, at 14096 queued, is dropped, and zero frames add
    // nothing.
    auto at_limit = block(13696 / 4);
    out.queue(at_limit.data(), 13696 / 4);
    out.queue(small.data(), 100);  // exactly at the limit is still fine
    EXPECT_EQ(SDL_GetQueuedAudioSize(out.device_id), 13696u + 400u);
    out.queue(small.data(), 100);
    EXPECT_EQ(SDL_GetQueuedAudioSize(out.device_id), 13696u + 400u);
    out.queue(small.data(), 0);
    EXPECT_EQ(SDL_GetQueuedAudioSize(out.device_id), 13696u + 400u);
}

TEST_F(AudioTest, VolumeScaling) {
    ASSERT_TRUE(out.open(48000));
    out.pause(true);
    struct Case {
        int volume;
        bool mute;
        std::vector<int16_t> in;
        std::vector<int16_t> want;
    };
    // Samples scale by volume / 100 with truncation toward zero. At 99, 32767 becomes 32439 (from
    // 32439.33) and -32768 becomes -32440; at 50, -3 becomes -1 and 32767 becomes 16383. Negative
    // volume or mute gives silence.
    const Case cases[] = {
        {50, false, {-3, 3, -32768, 32767}, {-1, 1, -16384, 16383}},
        {100, false, {-3, 3, -32768, 32767}, {-3, 3, -32768, 32767}},
        {0, false, {-3, 3, -32768, 32767}, {0, 0, 0, 0}},
        {100, true, {-3, 3, -32768, 32767}, {0, 0, 0, 0}},
        {99, false, {32767, -32768, 1, -1}, {32439, -32440, 0, 0}},
        {1, false, {32767, -32768, 99, 100}, {327, -327, 0, 1}},
        {150, false, {32767, -32768, 5, -5}, {32767, -32768, 5, -5}},  // beyond 100 acts as 100
        {-20, false, {32767, -32768, 5, -5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        out.clear();
        out.volume = c.volume;
        out.mute = c.mute;
        out.queue(c.in.data(), static_cast<int>(c.in.size() / 2));
        // The scaled copy is read from scratch, which may hold more than this call's samples, so
        // only the leading ones are compared.
        ASSERT_GE(out.scratch.size(), c.want.size());
        EXPECT_EQ(std::vector<int16_t>(out.scratch.begin(), out.scratch.begin() + c.want.size()), c.want)
            << "volume " << c.volume << " mute " << c.mute;
        // Silence is still queued.
        EXPECT_EQ(SDL_GetQueuedAudioSize(out.device_id), c.in.size() * 2) << "volume " << c.volume;
    }
}

TEST(AudioWithoutSubsystem, ReportsNone) {
    // With the audio subsystem shut down, the static queries report "none" and an empty list, and
    // open fails.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_EQ(AudioOut::driver_name(), "none");
    EXPECT_TRUE(AudioOut::list_devices().empty());
    AudioOut a;
    EXPECT_FALSE(a.open(48000));
    EXPECT_EQ(a.device_id, 0u);
    // Restarting the subsystem keeps later tests in the same process able to open audio.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
}

// YMZ280B: voices of every format at their expected rate, loops, key on/off,
// status and interrupt output, output rate per frame and the output ring.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board.h"
#include "ymz280b.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kFrame = 278016;

enum Mode { kAdpcm = 1, kPcm8 = 2, kPcm16 = 3 };

// Test-side ADPCM encoder: for each target sample picks the nibble whose
// decoded result (same rules as the chip's decoder) comes closest.
std::vector<uint8_t> adpcm_encode(const std::vector<int>& in) {
    static const int diff[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
    static const int scale[8] = {230, 230, 230, 230, 307, 409, 512, 614};
    std::vector<uint8_t> out((in.size() + 1) / 2, 0);
    int signal = 0, step = 127;
    for (size_t i = 0; i < in.size(); i++) {
        int best = 0, best_err = 1 << 30, best_sig = 0;
        for (int n = 0; n < 16; n++) {
            int s = std::clamp(signal + step * diff[n] / 8, -32768, 32767);
            int err = std::abs(s - in[i]);
            if (err < best_err) best = n, best_err = err, best_sig = s;
        }
        signal = best_sig;
        step = std::clamp((step * scale[best & 7]) >> 8, 127, 24576);
        out[i / 2] |= uint8_t((i & 1) ? best : best << 4);  // first sample in the high nibble
    }
    return out;
}

std::vector<int> cosine(int n, double period, double amp) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[size_t(i)] = int(std::lround(amp * std::cos(2 * kPi * i / period)));
    return v;
}

int16_t left(int32_t f) { return int16_t(uint32_t(f) & 0xFFFF); }
int16_t right(int32_t f) { return int16_t(uint32_t(f) >> 16); }

class Ymz : public ::testing::Test {
protected:
    static std::vector<uint8_t>& rom() {
        static std::vector<uint8_t> r(4 << 20);
        return r;
    }

    void SetUp() override {
        std::fill(rom().begin(), rom().end(), 0);
        ymz_set_rom(rom().data(), rom().size());
        core_cycles = 0;
        core_vblank_pending = 0;
        core_irq_level = 0;
        ymz_reset();
        out.clear();
    }

    // Register writes go through the bus, as the game makes them.
    void reg(int r, int v) {
        bus_write16(0x300000, uint32_t(r));
        bus_write8(0x300003, uint32_t(v));
    }
    // which: 0 start, 1 loop start, 2 loop end, 3 end (byte addresses)
    void addr(int voice, int which, uint32_t a) {
        reg(0x20 + voice * 4 + which, (a >> 16) & 0xFF);
        reg(0x40 + voice * 4 + which, (a >> 8) & 0xFF);
        reg(0x60 + voice * 4 + which, a & 0xFF);
    }
    void voice(int v, uint32_t start, uint32_t end, int fnum, int level = 255, int pan = 8) {
        addr(v, 0, start);
        addr(v, 3, end);
        reg(0x00 + v * 4, fnum & 0xFF);
        reg(0x02 + v * 4, level);
        reg(0x03 + v * 4, pan);
        this->fnum[v] = fnum;
    }
    void key(int v, int mode, bool on, bool loop = false) {
        reg(0x01 + v * 4, (on ? 0x80 : 0) | (mode << 5) | (loop ? 0x10 : 0) | ((fnum[v] >> 8) & 1));
    }
    void enable(int bits = 0x80) { reg(0xFF, bits); }

    void drain() {
        int32_t buf[8192];
        int n;
        while ((n = core_audio_read(buf, 8192)) > 0) out.insert(out.end(), buf, buf + n);
    }
    // Runs whole frames the way the frame loop does, syncing every 2,048 cycles.
    void frames(int count, bool take = true) {
        for (int f = 0; f < count; f++) {
            for (int64_t c = 2048; c < kFrame; c += 2048) ymz_update(c);
            ymz_update(kFrame);
            ymz_rebase_time();
            if (take) drain();
        }
    }
    void put(uint32_t at, const std::vector<uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), rom().begin() + at);
    }

    std::vector<int32_t> out;
    int fnum[8] = {};
};

// ---- each format at its rate -------------------------------------------------

struct FormatCase {
    const char* name;
    int mode;
    int fnum;
    double source_rate;  // what the voice must play at
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class YmzFormat : public Ymz, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(YmzFormat, PlaysAtExpectedPitchAndLength) {
    const FormatCase& fc = GetParam();
    // A 441 Hz tone lasting 0.1 s at the voice's source rate.
    const double period = fc.source_rate / 441.0;
    const int n = int(std::lround(fc.source_rate / 10.0));
    const double amp = 12000;
    std::vector<int> wave = cosine(n, period, amp);
    std::vector<uint8_t> bytes;
    uint32_t len = 0;
    if (fc.mode == kAdpcm) {
        bytes = adpcm_encode(wave);
        len = uint32_t(bytes.size());
    } else if (fc.mode == kPcm8) {
        for (int s : wave) bytes.push_back(uint8_t(int8_t(s >> 8)));
        len = uint32_t(n);
    } else {
        for (int s : wave) {
            bytes.push_back(uint8_t(s & 0xFF));
            bytes.push_back(uint8_t((s >> 8) & 0xFF));
        }
        len = uint32_t(n * 2);
    }
    const uint32_t start = 0x123456;  // exercises all three address registers
    put(start, bytes);
    enable();
    voice(3, start, start + len, fc.fnum);
    key(3, fc.mode, true);
    frames(10);

    ASSERT_GT(out.size(), 7000u);
    // Length: the last frame still carrying the tone.
    int last = -1, peak = 0;
    for (size_t i = 0; i < out.size(); i++) {
        int a = std::abs(int(left(out[i])));
        peak = std::max(peak, a);
        if (a > 1500) last = int(i);
        EXPECT_EQ(left(out[i]), right(out[i])) << "centre pan at frame " << i;
    }
    EXPECT_NEAR(last, 4410, 44) << "0.1 s at 44,100 Hz";
    // Pitch: upward zero crossings.
    std::vector<int> ups;
    for (int i = 1; i <= last; i++)
        if (left(out[size_t(i - 1)]) < 0 && left(out[size_t(i)]) >= 0) ups.push_back(i);
    ASSERT_GE(ups.size(), 40u);
    double mean_period = double(ups.back() - ups.front()) / double(ups.size() - 1);
    EXPECT_NEAR(mean_period, 100.0, 0.5) << "441 Hz at 44,100 Hz";
    // Level 255 at centre pan gives about half the sample's amplitude.
    EXPECT_NEAR(peak, amp * 255 / 512, amp * 255 / 512 * 0.08);
    // Ended: status bit, voice stopped, silence afterwards.
    EXPECT_EQ(ymz_read(1), 1 << 3);
    EXPECT_EQ(ymz_voices[3].playing, 0);
    for (size_t i = 4500; i < out.size(); i++) ASSERT_EQ(out[i], 0) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, YmzFormat,
    ::testing::Values(FormatCase{"pcm8_22050", kPcm8, 0x07F, 22050.0},
                      FormatCase{"pcm16_66150", kPcm16, 0x17F, 66150.0},
                      FormatCase{"adpcm_ignores_fnum_bit8", kAdpcm, 0x17F, 22050.0},
                      FormatCase{"adpcm_44100", kAdpcm, 0x0FF, 44100.0}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

// ---- volume and pan ----------------------------------------------------------

TEST_F(Ymz, PanSplitsLevelBetweenChannels) {
    struct { int pan, l, r; } cases[] = {
        {8, 210, 210}, {0, 210, 0}, {1, 210, 0}, {4, 210, 90}, {7, 210, 180},
        {9, 180, 210}, {12, 90, 210}, {15, 0, 210},
    };
    for (auto c : cases) {
        reg(0x02, 210);
        reg(0x03, c.pan);
        EXPECT_EQ(ymz_voices[0].left_volume, c.l) << "pan " << c.pan;
        EXPECT_EQ(ymz_voices[0].right_volume, c.r) << "pan " << c.pan;
    }
    // Pan 0 silences the right channel of a playing voice.
    std::vector<uint8_t> bytes(2000, 0x40);
    put(0x100, bytes);
    enable();
    voice(0, 0x100, 0x100 + 2000, 0xFF, 255, 0);
    key(0, kPcm8, true);
    frames(1);
    int loud = 0;
    for (int32_t f : out) {
        EXPECT_EQ(right(f), 0);
        loud += left(f) > 4000;
    }
    EXPECT_GT(loud, 700);
}

// ---- loops and key-off -------------------------------------------------------

TEST_F(Ymz, Pcm8LoopRepeatsUntilKeyOff) {
    // Intro of 100 bytes, then a 64-byte square wave loop; end far beyond.
    std::vector<uint8_t> bytes(100, 0x20);
    for (int i = 0; i < 64; i++) bytes.push_back(i < 32 ? 0x40 : 0xC0);
    put(0x2000, bytes);
    enable();
    voice(1, 0x2000, 0x2000 + 1000, 0xFF);  // 44,100 Hz: one source byte per output frame
    addr(1, 1, 0x2000 + 100);
    addr(1, 2, 0x2000 + 164);
    key(1, kPcm8, true, true);
    frames(60);  // about one second
    ASSERT_GT(out.size(), 44000u);
    EXPECT_EQ(ymz_voices[1].playing, 1);
    EXPECT_EQ(ymz_status, 0);
    for (size_t i = 200; i + 64 < out.size(); i++) ASSERT_EQ(out[i], out[i + 64]) << "frame " << i;
    int hi = -99999, lo = 99999;
    for (size_t i = 300; i < 364; i++) hi = std::max(hi, int(left(out[i]))), lo = std::min(lo, int(left(out[i])));
    EXPECT_EQ(hi, 0x4000 * 255 / 512);
    EXPECT_EQ(lo, -0x4000 * 255 / 512);

    out.clear();
    key(1, kPcm8, false, true);
    EXPECT_EQ(ymz_voices[1].playing, 0);
    frames(2);
    for (size_t i = 4; i < out.size(); i++) ASSERT_EQ(out[i], 0) << "frame " << i;
    EXPECT_EQ(ymz_status, 0) << "key-off is not an end";
}

TEST_F(Ymz, AdpcmLoopRestoresDecoderState) {
    // 300 nibbles of a tone, looping over nibbles 100-299 (bytes 50-149).
    std::vector<uint8_t> bytes = adpcm_encode(cosine(300, 40, 9000));
    put(0x8000, bytes);
    enable();
    voice(2, 0x8000, 0x8000 + 4000, 0xFF);  // one nibble per output frame
    addr(2, 1, 0x8000 + 50);
    addr(2, 2, 0x8000 + 150);
    key(2, kAdpcm, true, true);
    frames(10);
    ASSERT_GT(out.size(), 7000u);
    EXPECT_EQ(ymz_voices[2].playing, 1);
    EXPECT_GE(ymz_voices[2].loop_count, 30);
    // Every pass of the loop decodes to the same samples.
    for (size_t i = 400; i + 200 < out.size(); i++) ASSERT_EQ(out[i], out[i + 200]) << "frame " << i;
    int peak = 0;
    for (size_t i = 400; i < 600; i++) peak = std::max(peak, int(left(out[i])));
    EXPECT_GT(peak, 3500);
}

TEST_F(Ymz, Pcm16LoopHoldsWhileKeyed) {
    // The loop end lies before the end address: the voice never ends.
    std::vector<uint8_t> bytes(4000, 0x10);
    put(0x400, bytes);
    enable();
    voice(0, 0x400, 0x400 + 4000, 0xFF);
    addr(0, 1, 0x400);
    addr(0, 2, 0x400 + 400);
    key(0, kPcm16, true, true);
    frames(3);
    EXPECT_EQ(ymz_voices[0].playing, 1) << "still looping";
    EXPECT_EQ(ymz_status, 0);
}

TEST_F(Ymz, KeyOnNeedsKeyOnEnable) {
    std::vector<uint8_t> bytes(3000, 0x30);
    put(0x1000, bytes);
    voice(0, 0x1000, 0x1000 + 3000, 0xFF);
    voice(1, 0x1000, 0x1000 + 3000, 0xFF);
    addr(1, 1, 0x1000);
    addr(1, 2, 0x1000 + 3000);
    key(0, kPcm8, true, false);
    key(1, kPcm8, true, true);
    EXPECT_EQ(ymz_voices[0].playing, 0);
    EXPECT_EQ(ymz_voices[1].playing, 0);
    EXPECT_EQ(ymz_voices[0].keyon, 1);
    frames(1);
    for (int32_t f : out) ASSERT_EQ(f, 0);
    enable(0x80);
    EXPECT_EQ(ymz_voices[0].playing, 0) << "no loop bit: stays silent";
    EXPECT_EQ(ymz_voices[1].playing, 1) << "loop bit: plays";
    // A second key-on of a voice already keyed on does not restart it.
    ymz_voices[1].position = 0x1000 * 2 + 600;
    key(1, kPcm8, true, true);
    EXPECT_EQ(ymz_voices[1].position, 0x1000 * 2 + 600);
    // Clearing key-on enable stops every voice.
    enable(0x00);
    EXPECT_EQ(ymz_voices[1].playing, 0);
}

TEST_F(Ymz, KeyWriteWithoutModeBitsStopsVoice) {
    std::vector<uint8_t> bytes(3000, 0x30);
    put(0x1000, bytes);
    enable();
    voice(0, 0x1000, 0x1000 + 3000, 0xFF);
    key(0, kPcm8, true);
    EXPECT_EQ(ymz_voices[0].playing, 1);
    reg(0x01, 0x80);  // key bit set, mode bits clear
    EXPECT_EQ(ymz_voices[0].playing, 0);
    EXPECT_EQ(ymz_voices[0].keyon, 0);
    EXPECT_EQ(ymz_voices[0].mode, kPcm8) << "mode kept";
}

// ---- end of sample: status, interrupt, fade --------------------------------

TEST_F(Ymz, StatusRisesWhenTheEndIsReachedAndClearsOnRead) {
    // 441 bytes at 44,100 Hz: 10 ms, about 160,000 CPU cycles.
    std::vector<uint8_t> bytes(441, 0x50);
    put(0x3000, bytes);
    enable();
    voice(5, 0x3000, 0x3000 + 441, 0xFF);
    key(5, kPcm8, true);
    int64_t c = 0;
    for (; c < 155000; c += 256) ymz_update(c);
    EXPECT_EQ(ymz_status, 0);
    EXPECT_EQ(ymz_voices[5].playing, 1);
    for (; c < 165000; c += 256) ymz_update(c);
    EXPECT_EQ(ymz_status, 1 << 5);
    EXPECT_EQ(ymz_voices[5].playing, 0);
    EXPECT_EQ(ymz_irq_line(), 0) << "interrupt not enabled";
    EXPECT_EQ(bus_read16(0x300000), 0x00FFu);
    EXPECT_EQ(bus_read8(0x300001), 0xFFu);
    EXPECT_EQ(bus_read8(0x300002), 0u) << "even byte of the port";
    EXPECT_EQ(bus_read8(0x300003), 1u << 5);
    EXPECT_EQ(bus_read16(0x300002), 0u) << "status cleared by the first read";
}

TEST_F(Ymz, InterruptFollowsEnableMaskAndStatus) {
    std::vector<uint8_t> bytes(100, 0x50);
    put(0x3000, bytes);
    enable(0x90);  // key-on and interrupt enable
    reg(0xFE, 0x01);  // only voice 0 is masked in
    voice(2, 0x3000, 0x3000 + 100, 0xFF);
    key(2, kPcm8, true);
    frames(1, false);
    EXPECT_EQ(ymz_status, 1 << 2);
    EXPECT_EQ(ymz_irq_line(), 0) << "voice 2 masked out";
    reg(0xFE, 0x04);
    EXPECT_EQ(ymz_irq_line(), 1) << "mask write recomputes the output";
    reg(0xFF, 0x80);
    EXPECT_EQ(ymz_irq_line(), 0) << "interrupt enable cleared";
    reg(0xFF, 0x90);
    EXPECT_EQ(ymz_irq_line(), 1);
    EXPECT_EQ(ymz_read(1), 1 << 2);
    EXPECT_EQ(ymz_irq_line(), 0) << "status read lowers the line";

    // Raised by generation itself when the voice ends.
    reg(0xFE, 0x01);
    voice(0, 0x3000, 0x3000 + 100, 0xFF);
    key(0, kPcm8, true);
    EXPECT_EQ(ymz_irq_line(), 0);
    EXPECT_EQ(core_irq_level, 0);
    core_deadline = 12345;
    frames(1, false);
    EXPECT_EQ(ymz_irq_line(), 1);
    EXPECT_EQ(core_irq_level, 1) << "the board's line follows the chip";
    EXPECT_EQ(core_deadline, 0) << "the scheduler looks at the line at once";
    EXPECT_EQ(bus_read16(0x300002), 1u);
    EXPECT_EQ(ymz_irq_line(), 0);
    EXPECT_EQ(core_irq_level, 0);
}

TEST_F(Ymz, BusAccessCatchesUpBeforeTheWrite) {
    // A key-on half way through a frame is heard from half way on.
    std::vector<uint8_t> bytes(5000, 0x40);
    put(0x1000, bytes);
    enable();
    voice(0, 0x1000, 0x1000 + 5000, 0xFF);
    core_cycles = kFrame / 2;
    key(0, kPcm8, true);
    EXPECT_EQ(ymz_last_cycle, kFrame / 2);
    core_cycles = 0;
    ymz_update(kFrame);
    drain();
    ASSERT_GE(out.size(), 766u);
    size_t first = 0;
    while (first < out.size() && out[first] == 0) first++;
    EXPECT_NEAR(double(first), 766.28 / 2, 1.5);
}

TEST_F(Ymz, EndMidBatchFadesTheLastSample) {
    // A constant 16,000 that ends 600 source samples in, inside one batch.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 600; i++) bytes.push_back(0x80), bytes.push_back(0x3E);  // 0x3E80
    put(0x6000, bytes);
    enable();
    voice(0, 0x6000, 0x6000 + 1200, 0xFF);
    key(0, kPcm16, true);
    ymz_update(kFrame);  // one batch of 1,532 samples
    drain();
    ASSERT_GE(out.size(), 766u);
    EXPECT_EQ(ymz_status, 1);
    int held = 0;
    size_t i = 1;  // frame 0 still rises from silence
    while (i < out.size() && left(out[i]) == left(out[10])) i++, held++;
    EXPECT_NEAR(held, 600, 3);
    EXPECT_EQ(left(out[10]), 16000 * 255 / 512);
    // Then each source sample (one output frame at this rate) falls by 15/16.
    int checked = 0;
    for (size_t k = i + 1; k + 1 < out.size() && left(out[k + 1]) > 300; k++, checked++) {
        double ratio = double(left(out[k + 1])) / double(left(out[k]));
        EXPECT_NEAR(ratio, 15.0 / 16.0, 0.01) << "frame " << k;
    }
    EXPECT_GT(checked, 10);
    // The next batch no longer hears the voice.
    out.clear();
    ymz_rebase_time();
    ymz_update(kFrame);
    drain();
    for (size_t k = 2; k < out.size(); k++) ASSERT_EQ(out[k], 0);
}

// ---- silence --------------------------------------------------------------

// Batches where no voice sounds take a shortcut; a voice kept playing at
// level 0 forces the mixed path while adding nothing, so both runs must give
// the same frames and voice state, including where the first sounding batch
// completes a frame left half done by silence and where the ring fills up.
struct SilenceCase {
    const char* name;
    int mode;
    int preroll;      // silent frames kept in the ring before the key-on
    int64_t key_at;   // cycle of the key-on within the next frame
    int fade_frames;  // frames run after that one
    bool heard;       // false: the ring was already full
};

class YmzSilence : public Ymz, public ::testing::WithParamInterface<SilenceCase> {
protected:
    struct Run {
        std::vector<int32_t> frames;
        YmzVoice voice;
        uint8_t status;
    };
    Run play(bool muted_voice) {
        const SilenceCase& c = GetParam();
        ymz_reset();
        core_cycles = 0;
        out.clear();
        enable();
        if (muted_voice) {
            voice(7, 0x40000, 0x48000, 0x1FF, 0);
            addr(7, 1, 0x40000);
            addr(7, 2, 0x48000);
            key(7, kPcm16, true, true);
        }
        frames(c.preroll, false);
        for (int64_t s = 2048; s < c.key_at; s += 2048) ymz_update(s);
        core_cycles = c.key_at;
        voice(0, 0x6000, 0x6000 + 900, 0x0BF);
        key(0, c.mode, true);
        core_cycles = 0;
        for (int64_t s = (c.key_at / 2048 + 1) * 2048; s < kFrame; s += 2048) ymz_update(s);
        ymz_update(kFrame);
        ymz_rebase_time();
        frames(c.fade_frames, false);
        drain();
        return Run{out, ymz_voices[0], ymz_status};
    }
};

TEST_P(YmzSilence, MatchesAMixOfMutedVoices) {
    std::vector<uint8_t> bytes(900);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 37 + (i >> 3));
    put(0x6000, bytes);
    std::vector<uint8_t> loud(0x8000, 0x7F);
    put(0x40000, loud);
    const Run shortcut = play(false);
    const Run mixed = play(true);
    ASSERT_EQ(shortcut.frames.size(), mixed.frames.size());
    for (size_t i = 0; i < mixed.frames.size(); i++) ASSERT_EQ(shortcut.frames[i], mixed.frames[i]) << "frame " << i;
    EXPECT_EQ(std::memcmp(&shortcut.voice, &mixed.voice, sizeof(YmzVoice)), 0);
    EXPECT_EQ(shortcut.status, mixed.status);
    // The voice has ended, and was heard where the ring had room.
    EXPECT_EQ(shortcut.status, 1);
    EXPECT_EQ(std::any_of(mixed.frames.begin(), mixed.frames.end(), [](int32_t f) { return f != 0; }),
              GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YmzSilence,
    ::testing::Values(SilenceCase{"pcm8_after_odd_samples", kPcm8, 1, 2048, 2, true},
                      SilenceCase{"pcm8_after_even_samples", kPcm8, 1, 4096, 2, true},
                      SilenceCase{"adpcm_mid_period", kAdpcm, 0, 5000, 4, true},
                      SilenceCase{"pcm16_at_frame_start", kPcm16, 0, 0, 1, true},
                      SilenceCase{"adpcm_filling_the_ring", kAdpcm, 57, 100000, 4, true},
                      SilenceCase{"pcm8_into_a_full_ring", kPcm8, 60, 30000, 2, false}),
    [](const ::testing::TestParamInfo<SilenceCase>& i) { return std::string(i.param.name); });

// ---- output rate and ring --------------------------------------------------

TEST_F(Ymz, EachFrameYields766Or767OutputFrames) {
    const int n = 2000;
    int count767 = 0;
    int64_t total = 0;
    for (int f = 0; f < n; f++) {
        frames(1, false);
        int got = ymz_ring_count;
        EXPECT_TRUE(got == 766 || got == 767) << "frame " << f << ": " << got;
        count767 += got == 767;
        total += got;
        int32_t buf[1024];
        ASSERT_EQ(core_audio_read(buf, 1024), got);
    }
    // 278,016 cycles x 88,200 Hz / 16 MHz = 1,532.5632 samples, halved.
    const int64_t samples = int64_t(n) * kFrame * 88200 / 16000000;
    EXPECT_EQ(total, samples / 2);
    EXPECT_NEAR(double(count767) / n, 0.2816, 0.01);
}

TEST_F(Ymz, FullRingTakesNoMoreUntilDrained) {
    // A tone of half a second, then silence; the ring keeps the oldest second.
    std::vector<uint8_t> bytes(22050, 0x40);
    put(0x10000, bytes);
    enable();
    voice(0, 0x10000, 0x10000 + 22050, 0xFF);
    key(0, kPcm8, true);
    frames(70, false);
    EXPECT_EQ(ymz_ring_count, YMZ_RING_FRAMES);
    frames(1, false);
    EXPECT_EQ(ymz_ring_count, YMZ_RING_FRAMES);

    std::vector<int32_t> buf(50000);
    EXPECT_EQ(core_audio_read(buf.data(), 8192), 8192);
    EXPECT_EQ(ymz_ring_count, YMZ_RING_FRAMES - 8192);
    EXPECT_EQ(left(buf[100]), 0x4000 * 255 / 512) << "oldest frames first";
    frames(1, false);
    int after = ymz_ring_count - (YMZ_RING_FRAMES - 8192);
    EXPECT_TRUE(after == 766 || after == 767);
    int rest = core_audio_read(buf.data(), 50000);
    EXPECT_EQ(rest, YMZ_RING_FRAMES - 8192 + after);
    EXPECT_EQ(left(buf[22050 - 8192 - 100]), 0x4000 * 255 / 512);
    EXPECT_EQ(buf[22050 - 8192 + 200], 0);
    EXPECT_EQ(ymz_ring_count, 0);
}

TEST_F(Ymz, AudioReadTakesWhatIsThere) {
    ymz_update(kFrame);
    ymz_rebase_time();
    int have = ymz_ring_count;
    ASSERT_GE(have, 700);
    int32_t buf[8192];
    EXPECT_EQ(core_audio_read(buf, 0), 0);
    EXPECT_EQ(core_audio_read(buf, -5), 0);
    EXPECT_EQ(core_audio_read(buf, 700), 700);
    EXPECT_EQ(core_audio_read(buf, 8192), have - 700);
    EXPECT_EQ(ymz_ring_count, 0);
    EXPECT_EQ(core_audio_read(buf, 8192), 0);
}

TEST_F(Ymz, UpdateIsLazyAndRebasedPerFrame) {
    ymz_update(10000);
    int64_t rem = ymz_rate_remainder;
    EXPECT_EQ(ymz_last_cycle, 10000);
    ymz_update(9000);  // earlier cycle: nothing
    EXPECT_EQ(ymz_last_cycle, 10000);
    EXPECT_EQ(ymz_rate_remainder, rem);
    ymz_rebase_time();
    EXPECT_EQ(ymz_last_cycle, 10000 - kFrame);
}

TEST_F(Ymz, ResetSilencesEverything) {
    std::vector<uint8_t> bytes(100, 0x50);
    put(0x3000, bytes);
    enable(0x90);
    reg(0xFE, 0xFF);
    voice(0, 0x3000, 0x3000 + 100, 0xFF);
    key(0, kPcm8, true);
    frames(1, false);
    ASSERT_EQ(ymz_irq_line(), 1);
    ymz_reset();
    EXPECT_EQ(ymz_irq_line(), 0);
    EXPECT_EQ(ymz_status, 0);
    EXPECT_EQ(ymz_ring_count, 0);
    EXPECT_EQ(ymz_keyon_enable, 0);
    for (const YmzVoice& v : ymz_voices) {
        EXPECT_EQ(v.playing, 0);
        EXPECT_EQ(v.output_position, 512);
    }
    frames(1);
    for (int32_t f : out) ASSERT_EQ(f, 0);
}

TEST_F(Ymz, NoSampleRomPlaysSilence) {
    ymz_set_rom(nullptr, 0);
    enable();
    voice(0, 0x1000, 0x2000, 0xFF);
    key(0, kPcm16, true);
    frames(2);
    for (int32_t f : out) ASSERT_EQ(f, 0);
}

TEST_F(Ymz, RandomRegisterWritesStayInsideTheRom) {
    uint32_t seed = 777;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 16);
    };
    for (size_t i = 0; i < rom().size(); i += 4093) rom()[i] = uint8_t(rnd());
    int32_t buf[1024];
    for (int f = 0; f < 40; f++) {
        for (int i = 0; i < 200; i++) {
            core_cycles = int64_t(i) * 1300;
            reg(rnd() & 0xFF, rnd() & 0xFF);
            if ((i & 15) == 0) bus_read8(0x300003);
        }
        core_cycles = 0;
        frames(1, false);
        while (core_audio_read(buf, 1024) > 0) {
        }
    }
    for (const YmzVoice& v : ymz_voices) {
        EXPECT_GE(v.output_position, 0);
        EXPECT_LE(v.output_position, 1023);
    }
}

TEST_F(Ymz, LongRunKeepsMemoryFlat) {
    std::vector<uint8_t> bytes = adpcm_encode(cosine(2000, 37, 8000));
    put(0x1000, bytes);
    enable(0x90);
    for (int v = 0; v < 8; v++) {
        voice(v, 0x1000, 0x1000 + 1000, 0x40 + v * 20, 200, v * 2);
        addr(v, 1, 0x1000 + 100);
        addr(v, 2, 0x1000 + 900);
        key(v, kAdpcm, true, v & 1);
    }
    int32_t buf[1024];
    frames(5, false);
    core_audio_read(buf, 1024);
    struct mallinfo2 before = mallinfo2();
    for (int f = 0; f < 600; f++) {
        frames(1, false);
        core_audio_read(buf, 1024);
    }
    struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.uordblks, before.uordblks);
    EXPECT_EQ(after.hblkhd, before.hblkhd);
}

}  // namespace

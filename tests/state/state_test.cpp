// The machine-state stream: its exact layout, save/load round trips, and
// that short, long, foreign or out-of-range states are refused with the
// machine left exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "state.h"
#include "video.h"
#include "ymz280b.h"

namespace {

// Takes the buffer that core_save_state allocates and fills, copies its n bytes into a vector and
// releases it with std::free, so every test compares states as plain byte vectors.
std::vector<uint8_t> save() {
    uint8_t* p = nullptr;
    const uint64_t n = core_save_state(&p);
    std::vector<uint8_t> v(p, p + n);
    std::free(p);
    return v;
}

// Reads `width` bytes at `at` as a little-endian integer, building it from the highest byte down.
// Widths under 8 are sign-extended: bytes EF BE give 0xBEEF, bit 15 is set, so the result is
// 0xFFFF...BEEF = -16657. That is why the expectations compare 2-byte fields against int16_t
// casts.
int64_t le(const std::vector<uint8_t>& v, size_t at, int width) {
    uint64_t x = 0;
    for (int i = width - 1; i >= 0; i--) x = (x << 8) | v[at + size_t(i)];
    if (width < 8 && (x >> (8 * width - 1)) & 1) x |= ~uint64_t(0) << (8 * width);  // sign-extend
    return int64_t(x);
}

// Writes the low `width` bytes of `value` little-endian and drops the rest; for example -1 at
// width 4 becomes FF FF FF FF.
void put_le(std::vector<uint8_t>& v, size_t at, int width, int64_t value) {
    for (int i = 0; i < width; i++) v[at + size_t(i)] = uint8_t(uint64_t(value) >> (8 * i));
}

// A machine with something in every part of the state, all of it in range.
void busy_machine() {
    cpu_init_tables();
    core_reset();
    // Each array gets a fill pattern that is easy to tell apart from a reset machine, so the
    // layout test can check single elements at computed offsets.
    for (size_t i = 0; i < sizeof core_work_ram; i++) core_work_ram[i] = uint8_t(i * 7 + 3);
    for (int i = 0; i < 32768; i++) video_sprite_ram[i] = uint16_t(i * 31 + 1);
    for (int i = 0; i < 16384; i++) video_tilemap_ram[1][i] = uint16_t(i ^ 0xA5A5);
    for (int i = 0; i < 64; i++) video_regs[i] = uint16_t(0x100 + i);
    video_tilemap_regs[1][2] = 0x8013;
    for (int i = 0; i < 2048; i++) video_palette[i] = uint16_t(i * 3);
    core_extra_ram[511] = 0xBEEF;
    for (int i = 0; i < 64; i++) eeprom_words[i] = uint16_t(0xF000 + i);
    for (int i = 0; i < VIDEO_WIDTH * VIDEO_HEIGHT; i++) video_sprite_buffer[i] = uint16_t(i);
    core_cycles = 1000;
    core_deadline = 2048;
    core_frame_count = 77;
    core_vblank_end = 30400;
    core_next_sound_sync = 2048;
    eeprom_state = EEPROM_READ;
    eeprom_address = 17;
    eeprom_dout = 0x8000FFFFu;
    // Voice 3 is the only voice given non-reset values; the layout and range tests find it at
    // 202092 + 3 * 76.
    YmzVoice& v = ymz_voices[3];
    v.playing = v.keyon = 1;
    v.mode = 1;
    v.fnum = 0x1FF;
    v.level = 200;
    v.pan = 8;
    v.start = 0x100;
    v.end = 0x2000;
    v.position = 0x180;
    v.signal = -1234;
    v.step = 300;
    v.left_volume = v.right_volume = 200;
    // output_step 256 lies inside the accepted 1..512, and output_position 700 inside 0..1023 (see
    // the boundary cases in kFields).
    v.output_step = 256;
    v.output_position = 700;
    v.last_sample = -5;
    v.current_sample = 9;
    // This stays at or below core_cycles (1000). A loaded ymz_last_cycle of 1000 is accepted and
    // 1001 is refused.
    ymz_last_cycle = 900;
    ymz_rate_remainder = 12345;
    ymz_decim_phase = 1;
    ymz_acc_left = -4000;
    ymz_acc_right = 4000;
    for (int i = 0; i < 8; i++) cpu68k.d[i] = 0x11111111u * uint32_t(i);
    cpu68k.a[7] = 0x10FF00;
    cpu68k.pc = 0x1234;
    cpu68k.sp_bank[0] = 0x10E000;
    cpu68k.int_mask = 0x300;
    cpu68k.c = 0x100;
    core_irq_level = 1;
}

class StateStreamTest : public ::testing::Test {
protected:
    // Every test starts from the same fully populated, in-range machine.
    void SetUp() override { busy_machine(); }
};

// The layout is checked field by field. The stream starts with 4 fixed bytes, then 65,536 bytes of
// work RAM at offset 4, sprite RAM at 65540, both tilemaps at 131076, video regs at 196612,
// tilemap regs at 196740, the palette at 196752, extra RAM at 200848, EEPROM words at 201872, core
// scalars from 202000, eight 76-byte voices from 202092, chip scalars up to 202735, the sprite
// buffer up to 356335, CPU registers, CPU flag words at 356523, and the IRQ level at 356579.
TEST_F(StateStreamTest, LayoutIsFixedAndLittleEndian) {
    const std::vector<uint8_t> s = save();
    ASSERT_EQ(s.size(), 356583u);
    EXPECT_EQ(s[0], 0x31);
    EXPECT_EQ(s[1], 0x53);
    EXPECT_EQ(s[2], 0x53);
    EXPECT_EQ(s[3], 0x5A);
    EXPECT_EQ(s[4 + 5], core_work_ram[5]);
    EXPECT_EQ(le(s, 65540 + 2 * 9, 2), int16_t(video_sprite_ram[9]));
    EXPECT_EQ(le(s, 131076 + 32768 + 2 * 4, 2), int16_t(video_tilemap_ram[1][4]));
    EXPECT_EQ(le(s, 196612 + 2, 2), video_regs[1]);
    EXPECT_EQ(le(s, 196740 + 10, 2), int16_t(video_tilemap_regs[1][2]));
    EXPECT_EQ(le(s, 196752 + 2 * 100, 2), video_palette[100]);
    // Word 511 of extra RAM sits at byte 1022; 0xBEEF has its top bit set, so le returns it
    // negative.
    EXPECT_EQ(le(s, 200848 + 1022, 2), int16_t(0xBEEF));
    EXPECT_EQ(le(s, 201872 + 2 * 63, 2), int16_t(eeprom_words[63]));
    EXPECT_EQ(le(s, 202000, 8), 1000);
    EXPECT_EQ(le(s, 202016, 8), 77);
    EXPECT_EQ(le(s, 202036, 8), 30400);
    EXPECT_EQ(le(s, 202052, 4), EEPROM_READ);
    EXPECT_EQ(le(s, 202084, 4), 17);
    EXPECT_EQ(uint32_t(le(s, 202088, 4)), 0x8000FFFFu);
    const size_t v3 = 202092 + 3 * 76;
    EXPECT_EQ(s[v3 + 4], 1);
    EXPECT_EQ(le(s, v3 + 6, 2), 0x1FF);
    EXPECT_EQ(s[v3 + 8], 200);
    EXPECT_EQ(le(s, v3 + 28, 4), 0x180);
    EXPECT_EQ(le(s, v3 + 32, 4), -1234);
    EXPECT_EQ(le(s, v3 + 64, 4), 700);
    EXPECT_EQ(le(s, v3 + 68, 2), -5);
    EXPECT_EQ(le(s, v3 + 72, 4), 0);
    EXPECT_EQ(le(s, 202707, 8), 900);
    EXPECT_EQ(le(s, 202723, 4), 1);
    EXPECT_EQ(le(s, 202731, 4), 4000);
    // The sprite buffer was filled with its own index, so element 1000 holds 1000.
    EXPECT_EQ(le(s, 202735 + 2 * 1000, 2), 1000);
    EXPECT_EQ(uint32_t(le(s, 356335 + 4 * 3, 4)), 0x33333333u);
    EXPECT_EQ(le(s, 356335 + 4 * 33, 4), 0x1234);    // pc
    EXPECT_EQ(le(s, 356335 + 4 * 34, 4), 0x10E000);  // sp_bank[0]
    EXPECT_EQ(le(s, 356523 + 4 * 8, 4), 0x100);      // c
    EXPECT_EQ(le(s, 356523 + 4 * 9, 4), 0x300);      // int_mask
    EXPECT_EQ(le(s, 356579, 4), 1);
}

TEST_F(StateStreamTest, LoadThenSaveGivesTheSameBytes) {
    const std::vector<uint8_t> a = save();
    // The reset and the cleared sprite buffer make the live state differ from `a`, so matching
    // bytes afterwards can only come from the load.
    core_reset();
    std::memset(video_sprite_buffer, 0, sizeof video_sprite_buffer);
    ASSERT_NE(save(), a);
    ASSERT_EQ(core_load_state(a.data(), a.size()), 1);
    EXPECT_EQ(save(), a);
    EXPECT_EQ(ymz_voices[3].output_position, 700);
    EXPECT_EQ(cpu68k.a[7], 0x10FF00u);
}

// The sprite pass clears only the rows it drew last time, so a loaded
// buffer (pixels on every row) must be cleared whole by the next pass.
TEST_F(StateStreamTest, NextSpritePassClearsALoadedSpriteBuffer) {
    const std::vector<uint8_t> a = save();
    sprites_clear();
    ASSERT_EQ(core_load_state(a.data(), a.size()), 1);
    // The load put the index pattern back, with pixels on every row up to the last element.
    ASSERT_EQ(video_sprite_buffer[VIDEO_WIDTH * VIDEO_HEIGHT - 1], uint16_t(VIDEO_WIDTH * VIDEO_HEIGHT - 1));
    // With sprite RAM zeroed the pass draws nothing, so any nonzero pixel left afterwards is one
    // the clear missed.
    std::memset(video_sprite_ram, 0, sizeof video_sprite_ram);
    sprites_draw();
    for (int i = 0; i < VIDEO_WIDTH * VIDEO_HEIGHT; i++) ASSERT_EQ(video_sprite_buffer[i], 0) << i;
}

// Saving into the caller's buffer gives the same stream, and never writes
// past a buffer that is too short.
TEST_F(StateStreamTest, SavingIntoABufferMatchesTheAllocatingSave) {
    const std::vector<uint8_t> a = save();
    ASSERT_EQ(core_state_size(), a.size());
    struct Case { uint64_t cap; uint64_t result; };
    // Capacities at or above the stream size return the full size; one byte short, 3 and 0 all
    // return 0.
    const Case cases[] = {{a.size() + 5, a.size()}, {a.size(), a.size()}, {a.size() - 1, 0}, {3, 0}, {0, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> buf(a.size() + 8, 0xEE);
        EXPECT_EQ(core_save_state_to(buf.data(), c.cap), c.result) << c.cap;
        // Bytes from the capacity onward must keep the 0xEE guard value; the buffer is 8 bytes
        // longer than the stream, so even the size + 5 case has guards to check.
        for (size_t i = c.cap; i < buf.size(); i++) ASSERT_EQ(buf[i], 0xEE) << c.cap << " at " << i;
        if (c.result) {
            EXPECT_TRUE(std::equal(a.begin(), a.end(), buf.begin())) << c.cap;
        }
    }
    // A null buffer is refused even with enough capacity.
    EXPECT_EQ(core_save_state_to(nullptr, a.size()), 0u);
}

TEST_F(StateStreamTest, AudioRingIsEmptyAfterALoad) {
    const std::vector<uint8_t> a = save();
    // Running the chip 20,000 cycles ahead queues output frames, so an empty ring afterwards shows
    // the load emptied it.
    ymz_update(core_cycles + 20000);
    ASSERT_GT(ymz_ring_count, 0);
    ASSERT_EQ(core_load_state(a.data(), a.size()), 1);
    int32_t frame;
    EXPECT_EQ(core_audio_read(&frame, 1), 0);
}

TEST_F(StateStreamTest, WrongSizesAreRefusedAndRolledBack) {
    std::vector<uint8_t> a = save();
    // The live machine is changed after `a` is taken, so `before` differs from `a` and a rollback
    // is visible.
    busy_machine();
    core_cycles = 5000;
    ymz_last_cycle = 4000;
    eeprom_words[0] = 0x4242;
    const std::vector<uint8_t> before = save();
    std::vector<uint8_t> shorter(a.begin(), a.end() - 1);
    EXPECT_EQ(core_load_state(shorter.data(), shorter.size()), 0);
    EXPECT_EQ(save(), before);
    a.push_back(0);
    EXPECT_EQ(core_load_state(a.data(), a.size()), 0);
    EXPECT_EQ(save(), before);
    // The refused loads add nothing to the ring, which is still empty here.
    EXPECT_EQ(ymz_ring_count, 0);
}

TEST_F(StateStreamTest, ForeignDataLeavesEvenTheAudioRingAlone) {
    ymz_update(core_cycles + 20000);
    const int32_t queued = ymz_ring_count;
    ASSERT_GT(queued, 0);
    const std::vector<uint8_t> before = save();
    std::vector<uint8_t> a = before;
    // A 3-byte prefix, a changed fixed header byte and a null pointer are all refused; unlike a
    // successful load, none of them empties the queued audio.
    EXPECT_EQ(core_load_state(a.data(), 3), 0);
    a[3] = 0x5B;
    EXPECT_EQ(core_load_state(a.data(), a.size()), 0);
    EXPECT_EQ(core_load_state(nullptr, 0), 0);
    EXPECT_EQ(ymz_ring_count, queued);
    EXPECT_EQ(save(), before);
}

// One field of a saved state set to a value; ok says whether the machine can
// hold it.
struct FieldCase {
    const char* name;
    // Byte offset of the field in the saved stream, and below it the number of bytes put_le writes
    // there.
    size_t offset;
    int width;
    int64_t value;
    bool ok;
};

// Start of voice 3 and of the CPU flag words, whose word at +32 is c and at +36 is int_mask, as in
// the layout test.
constexpr size_t V3 = 202092 + 3 * 76;
constexpr size_t FLAGS = 356523;

// Accepted and refused values sit in pairs at each limit: EEPROM address 0..63, frame count up to
// 2^40, output_step 1..512, output_position 0..1023, IRQ level 0..7, and vblank_end -1 accepted
// while -2 is refused.
const FieldCase kFields[] = {
    {"eeprom_address_63", 202084, 4, 63, true},
    {"eeprom_address_64", 202084, 4, 64, false},
    {"eeprom_address_negative", 202084, 4, -1, false},
    {"eeprom_state_6", 202052, 4, 6, false},
    {"eeprom_cs_2", 202056, 4, 2, false},
    {"eeprom_shift_256", 202072, 4, 256, false},
    {"eeprom_write_mode_3", 202080, 4, 3, false},
    {"cycles_most_negative", 202000, 8, INT64_MIN, false},
    {"cycles_negative", 202000, 8, -1, false},
    {"cycles_far_past_frame", 202000, 8, 5 * CORE_CYCLES_PER_FRAME, false},
    {"deadline_negative", 202008, 8, -5, false},
    {"deadline_past_frame", 202008, 8, CORE_CYCLES_PER_FRAME + 1, false},
    {"frame_count_negative", 202016, 8, -1, false},
    {"frame_count_at_limit", 202016, 8, int64_t(1) << 40, true},
    {"frame_count_past_limit", 202016, 8, (int64_t(1) << 40) + 1, false},
    {"frame_count_most_positive", 202016, 8, INT64_MAX, false},
    {"vblank_pending_2", 202024, 4, 2, false},
    {"vblank_end_none", 202036, 8, -1, true},
    {"vblank_end_minus_2", 202036, 8, -2, false},
    {"vblank_end_huge", 202036, 8, INT64_MAX, false},
    {"sound_sync_negative", 202044, 8, -2048, false},
    {"voice_playing_2", V3 + 0, 1, 2, false},
    {"voice_mode_4", V3 + 4, 1, 4, false},
    {"voice_fnum_512", V3 + 6, 2, 0x200, false},
    {"voice_pan_16", V3 + 9, 1, 16, false},
    {"voice_start_negative", V3 + 12, 4, -1, false},
    {"voice_end_huge", V3 + 16, 4, 0x7FFFFFFF, false},
    {"voice_position_past_buffers", V3 + 28, 4, 0x7FFFFFF0, false},
    {"voice_position_negative", V3 + 28, 4, -4, false},
    {"voice_signal_overflow", V3 + 32, 4, 40000, false},
    {"voice_step_overflow", V3 + 36, 4, 24577, false},
    {"voice_loop_step_negative", V3 + 44, 4, -1, false},
    {"voice_loop_count_negative", V3 + 48, 4, -1, false},
    {"voice_left_volume_256", V3 + 52, 4, 256, false},
    {"voice_output_step_0", V3 + 60, 4, 0, false},
    {"voice_output_step_512", V3 + 60, 4, 512, true},
    {"voice_output_step_513", V3 + 60, 4, 513, false},
    {"voice_output_position_1023", V3 + 64, 4, 1023, true},
    {"voice_output_position_1024", V3 + 64, 4, 1024, false},
    {"voice_output_position_negative", V3 + 64, 4, -1, false},
    {"ymz_irq_out_2", 202702, 1, 2, false},
    {"ymz_keyon_enable_2", 202705, 1, 2, false},
    {"ymz_last_cycle_at_cycles", 202707, 8, 1000, true},
    {"ymz_last_cycle_past_cycles", 202707, 8, 1001, false},
    {"ymz_last_cycle_most_negative", 202707, 8, INT64_MIN, false},
    {"ymz_rate_remainder_one_second", 202715, 8, CORE_CPU_CLOCK_HZ, false},
    {"ymz_decim_phase_2", 202723, 4, 2, false},
    {"ymz_decim_phase_negative", 202723, 4, -1, false},
    {"ymz_acc_left_overflowing", 202727, 4, INT32_MAX, false},
    {"cpu_t1_bad", FLAGS + 0, 4, 0x4000, false},
    {"cpu_s_supervisor", FLAGS + 8, 4, 4, true},
    {"cpu_s_bank_out_of_range", FLAGS + 8, 4, 12, false},
    {"cpu_m_bank_out_of_range", FLAGS + 12, 4, 3, false},
    {"cpu_int_mask_past_7", FLAGS + 36, 4, 0x800, false},
    {"cpu_int_level_odd_bits", FLAGS + 40, 4, 0x701, false},
    {"cpu_stopped_4", FLAGS + 44, 4, 4, false},
    {"irq_level_7", 356579, 4, 7, true},
    {"irq_level_8", 356579, 4, 8, false},
    {"irq_level_negative", 356579, 4, -1, false},
};

class StateFieldRange : public ::testing::TestWithParam<FieldCase> {
protected:
    void SetUp() override { busy_machine(); }
};

TEST_P(StateFieldRange, OutOfRangeFieldsAreRefusedAndRolledBack) {
    const FieldCase& c = GetParam();
    std::vector<uint8_t> state = save();
    put_le(state, c.offset, c.width, c.value);
    // The machine differs from the state being loaded, so a rollback shows.
    core_cycles = 3000;
    ymz_last_cycle = 2500;
    core_work_ram[100] ^= 0xFF;
    eeprom_address = 5;
    // `before` is the changed machine, so after a refused load the next save must match it and not
    // the patched stream.
    const std::vector<uint8_t> before = save();
    const int r = core_load_state(state.data(), state.size());
    EXPECT_EQ(r, c.ok ? 1 : 0);
    // An accepted load must reproduce the patched stream byte for byte, including the field that
    // was changed.
    if (c.ok)
        EXPECT_EQ(save(), state);
    else
        EXPECT_EQ(save(), before);
}

INSTANTIATE_TEST_SUITE_P(Fields, StateFieldRange, ::testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<FieldCase>& i) { return std::string(i.param.name); });

TEST(StateStreamIo, ReadingPastTheEndFailsAndStopsEveryTransfer) {
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    StateStream s{bytes, 0, sizeof bytes, 1, 0, 0};
    uint32_t a = 0;
    int64_t b = 7;
    uint16_t c = 0;
    // The 4 bytes 01 02 03 04 read little-endian give 0x04030201.
    state_io_u32(s, a);
    EXPECT_EQ(a, 0x04030201u);
    // Only 2 bytes remain for an 8-byte read, so the stream fails and `b` keeps 7.
    state_io_i64(s, b);
    EXPECT_TRUE(s.failed);
    EXPECT_EQ(b, 7);
    // Once failed, the stream transfers nothing more, even though 2 bytes remain.
    state_io_u16(s, c);
    EXPECT_EQ(c, 0);
}

TEST(StateStreamIo, WritingGrowsTheBuffer) {
    StateStream s{};
    std::vector<uint16_t> words(700000, 0x1234);
    // 700,000 words write 1,400,000 bytes little-endian (34 12 each) into storage the stream
    // allocates; its capacity ends at 2,097,152 (2^21), and the test frees it with std::free.
    state_io_u16_array(s, words.data(), words.size());
    ASSERT_FALSE(s.failed);
    EXPECT_EQ(s.pos, 1400000u);
    EXPECT_EQ(s.size, 2097152u);
    EXPECT_EQ(s.data[0], 0x34);
    EXPECT_EQ(s.data[1399999], 0x12);
    std::free(s.data);
}

}  // namespace

// Counters the machine increments: a state may carry any count the running
// machine can reach, and the next increment must not overflow it.
TEST_F(StateStreamTest, CountersAtTheirLimitKeepCountingWithoutOverflow) {
    // The static ROM holds the voice's 4-byte loop (0x100 to 0x104), so 4,000 cycles of updates
    // run the loop many times past INT32_MAX.
    static uint8_t rom[4096];
    ymz_set_rom(rom, sizeof rom);
    YmzVoice& v = ymz_voices[3];
    v.looping = 1;
    v.loop_start = 0x100;
    v.loop_end = 0x104;
    v.loop_count = INT32_MAX;
    eeprom_bit_count = INT32_MAX;  // a read clocked for ever
    std::vector<uint8_t> state = save();
    ASSERT_EQ(core_load_state(state.data(), state.size()), 1);
    ymz_update(core_cycles + 4000);
    // The loop count stays at its limit instead of wrapping negative.
    EXPECT_EQ(ymz_voices[3].loop_count, INT32_MAX);
    // 32 pairs of calls, identical except for the last argument going 0 then 1, while the EEPROM
    // is in the read state.
    for (int i = 0; i < 32; i++) {
        eeprom_set_lines(0, 1, 0);
        eeprom_set_lines(0, 1, 1);
    }
    EXPECT_EQ(eeprom_bit_count, INT32_MAX);
    EXPECT_EQ(eeprom_state, EEPROM_READ);
    EXPECT_EQ(eeprom_read_do(), 1);  // the word is out, 1s follow
}

// Within a command or a data word the count never reaches 8 or 16.
TEST_F(StateStreamTest, EepromBitCountBeyondItsWordIsRefused) {
    // Each case saves a machine with the given EEPROM state and bit count, then loads it back.
    struct Case {
        int32_t state, count;
        bool ok;
    };
    // A command accepts counts 0..7 and a write-data word 0..15; a read accepts any count up to
    // INT32_MAX; DONE accepts 16; and -1 is refused in IDLE.
    const Case cases[] = {
        {EEPROM_COMMAND, 7, true},     {EEPROM_COMMAND, 8, false},    {EEPROM_COMMAND, INT32_MAX, false},
        {EEPROM_WRITE_DATA, 15, true}, {EEPROM_WRITE_DATA, 16, false}, {EEPROM_WRITE_DATA, -1, false},
        {EEPROM_READ, INT32_MAX, true}, {EEPROM_DONE, 16, true},       {EEPROM_IDLE, -1, false},
    };
    for (const Case& c : cases) {
        busy_machine();
        eeprom_state = c.state;
        eeprom_bit_count = c.count;
        std::vector<uint8_t> state = save();
        // Resetting the live values before the load means an accepted load has to supply the state
        // and count itself.
        eeprom_state = EEPROM_IDLE;
        eeprom_bit_count = 0;
        EXPECT_EQ(core_load_state(state.data(), state.size()), c.ok ? 1 : 0) << c.state << " " << c.count;
    }
}

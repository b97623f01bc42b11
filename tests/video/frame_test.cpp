// Whole frames on the board: the game's program writes the video and sound
// chips through the bus, the scheduler draws sprites at vertical blank, the
// frame end renders (unless NO_RENDER) and fills the audio ring.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "video.h"
#include "ymz280b.h"

namespace {

// Initial program counter taken from the reset vector at bytes 4 to 7; the branch-to-self loop is
// placed here so the CPU spins while the tests drive the chips from outside.
constexpr uint32_t kStart = 0x400;

// Stores the low 16 bits of v big-endian, high byte first, straight into program ROM rather than
// through the bus.
void poke16(uint32_t a, uint32_t v) {
    core_program_rom[a] = uint8_t(v >> 8);
    core_program_rom[a + 1] = uint8_t(v);
}

class Frames : public ::testing::Test {
protected:
    // Function-local statics are allocated on first use and outlive every test, so the chip
    // pointers set in SetUp stay valid, and LongRunKeepsMemoryFlat sees no allocation from them
    // inside its measured loop.
    static std::vector<uint8_t>& sgfx() {
        static std::vector<uint8_t> g(VIDEO_SPRITE_GFX_SIZE);
        return g;
    }
    static std::vector<uint8_t>& tgfx() {
        static std::vector<uint8_t> g(VIDEO_TILE_GFX_SIZE);
        return g;
    }
    static std::vector<uint8_t>& samples() {
        static std::vector<uint8_t> s(4 << 20);
        return s;
    }

    // NO_RENDER is cleared first so a test that stopped before unsetting it cannot skip rendering
    // in the next one.
    void SetUp() override {
        unsetenv("NO_RENDER");
        // The program: a branch to itself with interrupts masked.
        std::memset(core_program_rom, 0, sizeof core_program_rom);
        // Bytes 0 to 3 give the initial stack pointer 0x00110000 and bytes 4 to 7 the initial
        // program counter kStart.
        poke16(0, 0x0011);
        poke16(2, 0x0000);  // stack at 0x110000
        poke16(4, 0x0000);
        poke16(6, kStart);
        // 0x60FE is BRA.S with displacement -2, which lands back on itself.
        poke16(kStart, 0x60FE);
        cpu_init_tables();
        // The check needs cpu_init_tables to have filled the table first; an empty or illegal slot
        // means the loop could not run.
        if (cpu68k_op_table[0x60FE] == nullptr || cpu68k_op_table[0x60FE] == op68k_illegal)
            GTEST_SKIP() << "the interpreter cannot branch yet";

        std::fill(sgfx().begin(), sgfx().end(), 0);
        std::fill(tgfx().begin(), tgfx().end(), 0);
        std::fill(samples().begin(), samples().end(), 0);
        video_sprite_gfx = sgfx().data();
        video_tile_gfx[0] = video_tile_gfx[1] = tgfx().data();
        ymz_set_rom(samples().data(), samples().size());
        sprites_clear();
        // The chips are pointed at freshly zeroed buffers and the sprite state cleared before the
        // reset, so the reset starts from blank graphics and silent samples.
        core_reset();
        // Drains whatever the reset left in the audio ring, so each test counts only samples from
        // its own frames.
        while (core_audio_read(buf, 2048) > 0) {
        }
    }

    // What the game does: word writes through the bus.
    static void sprite(int i, int x, int y, int colour, int code) {
        // Each sprite entry is 16 bytes from 0x400000: x, y, colour in the high byte, code, two
        // zoom words of 256 (no zoom), and size 0x0101, one 16-pixel unit each way, so the sprite
        // is 16 by 16.
        const uint32_t a = 0x400000 + uint32_t(i) * 16;
        bus_write16(a + 0, uint32_t(x));
        bus_write16(a + 2, uint32_t(y));
        bus_write16(a + 4, uint32_t(colour << 8));
        bus_write16(a + 6, uint32_t(code));
        bus_write16(a + 8, 256);
        bus_write16(a + 10, 256);
        bus_write16(a + 12, 0x0101);
    }
    static void sound_reg(int r, int v) {
        // The register number goes to 0x300001 before the value goes to 0x300003; swapping the two
        // writes would send the value to the wrong register.
        bus_write8(0x300001, uint32_t(r));
        bus_write8(0x300003, uint32_t(v));
    }

    int32_t buf[2048];
};

TEST_F(Frames, SpritesDrawnAtVblankShowAfterTheFrame) {
    // Code 0x100 addresses graphics byte 0x100 * 256, and 256 bytes fill one 16 by 16 sprite, here
    // entirely with pen 6.
    for (int i = 0; i < 256; i++) sgfx()[0x100 * 256 + i] = 6;
    // Palette words start at 0x708000, one per index: colour 5, pen 6 is index 5 * 16 + 6 = 86,
    // and 0x7FFF sets all three five-bit channels to 31, giving 0xFFFFFF.
    bus_write16(0x708000 + (5 * 16 + 6) * 2, 0x7FFF);   // sprite colour 5, pen 6: white
    bus_write16(0x708000 + 0x3F0 * 2, 0x001F);          // background: blue
    bus_write16(0x900004, 0x10);                        // both layers off
    bus_write16(0xA00004, 0x10);
    sprite(0, 100, 50, 5, 0x100);
    core_run_frame(0);
    const uint32_t* fb = core_framebuffer();
    // The sprite covers x 100 to 115 and y 50 to 65, so (115,65) is its last pixel and (99,50)
    // just left of it shows the background.
    EXPECT_EQ(fb[50 * 320 + 100], 0x00FFFFFFu);
    EXPECT_EQ(fb[65 * 320 + 115], 0x00FFFFFFu);
    EXPECT_EQ(fb[50 * 320 + 99], 0x000000FFu);

    // Moving the sprite between frames changes nothing until the next
    // vertical blank: a redraw shows the buffered sprites.
    sprite(0, 200, 50, 5, 0x100);
    // A render alone redraws from the sprites drawn at the last vertical blank, so the sprite
    // still appears at x 100.
    core_render();
    EXPECT_EQ(fb[50 * 320 + 100], 0x00FFFFFFu);
    EXPECT_EQ(fb[50 * 320 + 200], 0x000000FFu);
    core_run_frame(0);
    EXPECT_EQ(fb[50 * 320 + 100], 0x000000FFu);
    EXPECT_EQ(fb[50 * 320 + 200], 0x00FFFFFFu);
}

TEST_F(Frames, NoRenderSkipsTheFrameEndRender) {
    bus_write16(0x708000 + 0x3F0 * 2, 0x03E0);
    std::memset(video_framebuffer, 0xAB, sizeof video_framebuffer);
    setenv("NO_RENDER", "1", 1);
    core_run_frame(0);
    EXPECT_EQ(core_framebuffer()[0], 0xABABABABu);
    unsetenv("NO_RENDER");
    core_run_frame(0);
    // Background word 0x03E0 holds 31 in bits 5 to 9, which the renderer outputs as red, 0xFF0000.
    EXPECT_EQ(core_framebuffer()[0], 0x00FF0000u);
}

TEST_F(Frames, EveryFrameFillsTheAudioRing) {
    // The first 30000 bytes from 0x1000 hold 0x40, more than the 3000 samples the voice plays.
    for (int i = 0; i < 30000; i++) samples()[0x1000 + i] = 0x40;
    sound_reg(0xFF, 0x80);
    sound_reg(0x20, 0x00);
    sound_reg(0x40, 0x10);
    sound_reg(0x60, 0x00);  // start 0x1000
    sound_reg(0x23, 0x00);
    sound_reg(0x43, 0x1B);
    sound_reg(0x63, 0xB8);  // end 0x1BB8: 3,000 samples
    sound_reg(0x00, 0xFF);
    sound_reg(0x02, 0xFF);
    sound_reg(0x03, 0x08);
    sound_reg(0x01, 0xC0);  // PCM8, key on
    int loud = 0;
    for (int f = 0; f < 10; f++) {
        core_run_frame(0);
        int n = core_audio_read(buf, 2048);
        // The number of samples in a frame may differ by one from one frame to the next.
        EXPECT_TRUE(n == 766 || n == 767) << "frame " << f << ": " << n;
        // The low 16 bits are read as a signed sample; 0x4000 * 255 / 512 is 8160.
        for (int i = 0; i < n; i++) loud += int16_t(buf[i] & 0xFFFF) == 0x4000 * 255 / 512;
    }
    // 3000 samples fit within the roughly 7660 output samples of ten frames, so about that many
    // read at full level and the rest are silent.
    EXPECT_NEAR(loud, 2999, 3);
    EXPECT_EQ(ymz_status, 1) << "the voice reached its end";
}

TEST_F(Frames, LongRunKeepsMemoryFlat) {
    // Sprite graphics from code 0x100 get pens 1 to 15, never 0, so every drawn pixel is opaque.
    for (int i = 0; i < 256 * 16; i++) sgfx()[0x100 * 256 + i] = uint8_t(1 + i % 15);
    for (int i = 0; i < 64 * 16; i++) tgfx()[i] = uint8_t(i % 16);
    for (int i = 0; i < 200; i++) sprite(i, i * 7 % 320, i * 3 % 240, i & 0x3F, 0x100);
    bus_write16(0x900000, 0x8000);
    bus_write16(0x900002, 0x8000);
    bus_write16(0xA00002, 0xA000);
    for (int i = 0; i < 30000; i++) samples()[0x1000 + i] = uint8_t(i);
    sound_reg(0xFF, 0x80);
    sound_reg(0x40, 0x10);
    sound_reg(0x41, 0x10);
    sound_reg(0x42, 0x10);
    sound_reg(0x43, 0x80);
    sound_reg(0x22, 0x00);
    sound_reg(0x62, 0x40);
    sound_reg(0x00, 0x7F);
    sound_reg(0x02, 0xC0);
    sound_reg(0x01, 0xD0);  // PCM8, looping, key on
    // One frame runs and its audio is read before the first measurement, so any allocation made on
    // first use falls outside the compared span.
    core_run_frame(0);
    core_audio_read(buf, 2048);
    // uordblks counts bytes in use from the heap and hblkhd bytes in separately mapped blocks;
    // both must be unchanged after 300 frames.
    struct mallinfo2 before = mallinfo2();
    for (int f = 0; f < 300; f++) {
        bus_write16(0x800000, uint32_t(f));
        core_run_frame(0);
        core_audio_read(buf, 2048);
    }
    struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.uordblks, before.uordblks);
    EXPECT_EQ(after.hblkhd, before.hblkhd);
    // The voice was keyed on looping, so it is still playing at the end.
    EXPECT_EQ(ymz_voices[0].playing, 1);
}

}  // namespace

// Video: sprite rasterisation (sizes, flips, zoom, clipping, budget), tilemap
// layers (scroll, mirroring, line table, tile sizes), the priority mix and the
// palette conversion, checked on framebuffer pixels.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "board.h"
#include "core.h"
#include "video.h"

namespace {

// Palette index expected on every pixel that no sprite or layer covers. PaletteConversion writes
// its test words to this entry and reads them back from the first and last screen pixels.
constexpr int kBg = 0x3F0;
using Pos = std::pair<int, int>;

// Sprite pens follow a pattern of the source pixel, so a probe can tell which
// source pixel landed on the screen.
int spen(int sx, int sy) { return 1 + (sx + 3 * sy) % 15; }

// Fixture that resets every video memory before each test. Its helpers write sprite list entries,
// sprite and tile graphics, tilemap cells and layer registers, then read pixels back as palette
// indexes. Because the palette holds the identity mapping, a probe names the palette entry that
// reached the screen.
class Video : public ::testing::Test {
public:
    // Function-local static, so one buffer serves all tests. SetUp zeroes it and points
    // video_sprite_gfx at it again, since some tests set that pointer to null.
    static std::vector<uint8_t>& sgfx() {
        static std::vector<uint8_t> g(VIDEO_SPRITE_GFX_SIZE);
        return g;
    }
    // One tile graphics buffer per layer k (0 or 1), kept across tests the same way as the sprite
    // buffer.
    static std::vector<uint8_t>& tgfx(int k) {
        static std::vector<uint8_t> g[2] = {std::vector<uint8_t>(VIDEO_TILE_GFX_SIZE),
                                            std::vector<uint8_t>(VIDEO_TILE_GFX_SIZE)};
        return g[k];
    }

    // Several tests call SetUp again inside their case loops, so each case starts from the same
    // zeroed memories and identity palette.
    void SetUp() override {
        std::fill(sgfx().begin(), sgfx().end(), 0);
        for (int k = 0; k < 2; k++) {
            std::fill(tgfx(k).begin(), tgfx(k).end(), 0);
            video_tile_gfx[k] = tgfx(k).data();
            // The layer cases that give codes above 65,535 expect them to wrap to this count.
            video_tile_count[k] = 65536;
        }
        video_sprite_gfx = sgfx().data();
        std::memset(video_sprite_ram, 0, sizeof video_sprite_ram);
        std::memset(video_tilemap_ram, 0, sizeof video_tilemap_ram);
        std::memset(video_regs, 0, sizeof video_regs);
        std::memset(video_tilemap_regs, 0, sizeof video_tilemap_regs);
        // Palette entry i holds the word i: every index has its own colour.
        for (int i = 0; i < 2048; i++) video_palette[i] = uint16_t(i);
        // Layers off unless a test turns them on.
        video_tilemap_regs[0][2] = 0x10;
        // Bit 0x10 of the third layer word turns the layer off. The disabled_layer case and the
        // 0x13 write in TransparentPenShowsTheLayerBelow rely on it; the low bits carry the layer
        // rank.
        video_tilemap_regs[1][2] = 0x10;
        sprites_clear();
    }

    // Palette index shown at a screen pixel (inverts the identity palette).
    static int idx(int x, int y) {
        // Undoes the conversion for an identity palette. Word bits 10-14, 5-9 and 0-4 become
        // green, red and blue, each 5 bits widened to 8, so the top 5 bits of each byte recover
        // them. Example: index 0x403 gives 0x000818, and green 1, red 0, blue 3 rebuild 0x403. Bit
        // 15 is lost.
        uint32_t p = video_framebuffer[y * VIDEO_WIDTH + x];
        int r = int(p >> 19) & 31, g = int(p >> 11) & 31, b = int(p >> 3) & 31;
        return (g << 10) | (r << 5) | b;
    }
    // Every screen position showing the given index, so a test can check that a colour appears
    // exactly where expected and nowhere else.
    static std::set<Pos> find(int index) {
        std::set<Pos> s;
        for (int y = 0; y < VIDEO_HEIGHT; y++)
            for (int x = 0; x < VIDEO_WIDTH; x++)
                if (idx(x, y) == index) s.insert({x, y});
        return s;
    }
    // sprites_draw builds video_sprite_buffer from the sprite list, and video_render mixes that
    // buffer with the layers. CoreRenderRedrawsFromCurrentState shows the second step reading what
    // the first left.
    static void render() {
        sprites_draw();
        video_render(video_framebuffer);
    }

    // ---- sprites
    static void sprite(int i, int x, int y, int attr, int code, int zx, int zy, int wu, int hu, int bank = 0) {
        // Each bank holds 0x2000 words of 8-word entries. The words are x, y, attribute, code,
        // horizontal and vertical zoom (256 draws 1:1), and the size in 16-pixel units, width in
        // the high byte. In these tests the attribute carries colour in bits 8-13, priority in
        // bits 4-5, and flips in 0x08 (x) and 0x04 (y). Word 7 is left untouched.
        uint16_t* e = video_sprite_ram + bank * 0x2000 + i * 8;
        e[0] = uint16_t(x);
        e[1] = uint16_t(y);
        e[2] = uint16_t(attr);
        e[3] = uint16_t(code);
        e[4] = uint16_t(zx);
        e[5] = uint16_t(zy);
        e[6] = uint16_t((wu << 8) | hu);
    }
    // Sprite graphics are one byte per pixel. Code c starts at byte c * 256, rows are w bytes
    // long, and the address is masked to 24 bits as GraphicsAddressWrapsAt24Bits expects. A sprite
    // wider than 16 therefore runs on into the space of the following codes.
    static void sprite_pattern(int code, int w, int h) {
        for (int sy = 0; sy < h; sy++)
            for (int sx = 0; sx < w; sx++) sgfx()[(code * 256 + sy * w + sx) & 0xFFFFFF] = uint8_t(spen(sx, sy));
    }
    static void sprite_fill(int code, int w, int h, int pen) {
        for (int i = 0; i < w * h; i++) sgfx()[(code * 256 + i) & 0xFFFFFF] = uint8_t(pen);
    }

    // ---- tilemaps
    static void tile_pixel(int k, int code, int x, int y, int pen) { tgfx(k)[code * 64 + y * 8 + x] = uint8_t(pen); }
    // Tiles are 8x8 with one byte per pixel, 64 bytes per code.
    static void tile_fill(int k, int code, int pen) {
        for (int i = 0; i < 64; i++) tgfx(k)[code * 64 + i] = uint8_t(pen);
    }
    // The 8x8 map starts at word 0x2000 and holds 64x64 cells of two words each. The first word
    // holds priority in bits 14-15, colour in bits 8-13 and code bits 16-17 in its low bits; the
    // second holds the low 16 code bits.
    static void map8(int k, int cx, int cy, int code, int colour, int prio) {
        uint16_t* e = video_tilemap_ram[k] + 0x2000 + (cy * 64 + cx) * 2;
        e[0] = uint16_t((prio << 14) | (colour << 8) | ((code >> 16) & 3));
        e[1] = uint16_t(code & 0xFFFF);
    }
    // The 16x16 map starts at word 0 and holds 32x32 cells. Only 16 code bits are stored.
    static void map16(int k, int cx, int cy, int code, int colour, int prio) {
        uint16_t* e = video_tilemap_ram[k] + (cy * 32 + cx) * 2;
        e[0] = uint16_t((prio << 14) | (colour << 8));
        e[1] = uint16_t(code);
    }
    static void fill_map8(int k, int code, int colour, int prio) {
        for (int cy = 0; cy < 64; cy++)
            for (int cx = 0; cx < 64; cx++) map8(k, cx, cy, code, colour, prio);
    }
    // In the cases below, bit 15 of both scroll words gives a plain map and clearing it mirrors
    // columns or rows. Bit 14 turns on the line table for x (word 0) or rows (word 1), and bit 13
    // of word 1 selects 16x16 tiles. The low bits scroll.
    static void layer(int k, int w0, int w1, int w2 = 0) {
        video_tilemap_regs[k][0] = uint16_t(w0);
        video_tilemap_regs[k][1] = uint16_t(w1);
        video_tilemap_regs[k][2] = uint16_t(w2);
    }
    // The line table starts at word 0x800 with two words per line: an x scroll and a map row. The
    // layer cases index it with screen row + 17.
    static uint16_t* line_entry(int k, int line) { return video_tilemap_ram[k] + 0x800 + line * 2; }
};

// ---- palette ------------------------------------------------------------------

TEST_F(Video, PaletteConversion) {
    // Each 5-bit component v widens as (v << 3) | (v >> 2). For example 16 becomes 0x84 and 1
    // becomes 0x08. Bit 15 of the word is ignored, so 0x8000 is black and 0xFFFF is white.
    struct { uint16_t word; uint32_t rgb; } cases[] = {
        {0x7FFF, 0x00FFFFFF}, {0x0421, 0x00080808}, {0x8000, 0x00000000}, {0xFFFF, 0x00FFFFFF},
        {0x001F, 0x000000FF}, {0x03E0, 0x00FF0000}, {0x7C00, 0x0000FF00}, {0x0010, 0x00000084},
        {0x0200, 0x00840000}, {0x0001, 0x00000008},
    };
    for (auto c : cases) {
        // With nothing shown the whole screen is background, so both corner pixels and the cached
        // video_palette_rgb entry must hold the converted word.
        video_palette[kBg] = c.word;
        render();
        EXPECT_EQ(video_framebuffer[0], c.rgb) << std::hex << c.word;
        EXPECT_EQ(video_framebuffer[VIDEO_WIDTH * VIDEO_HEIGHT - 1], c.rgb) << std::hex << c.word;
        EXPECT_EQ(video_palette_rgb[kBg], c.rgb);
    }
}

// Renders convert only the palette entries that changed since the last one:
// a write between two renders must show, and so must writing the old word
// back. Cases: the background, a tile colour (the layers' half, also drawn
// where the first layer is opaque) and a sprite colour.
TEST_F(Video, PaletteWritesBetweenRendersShow) {
    // The tile entry is 1024 + 3: layer 0 tile 0, pen 3, colour 0 in the layers' half. The sprite
    // entry is colour 2, pen 4. The last case changes the sprite colour while the layer is also
    // on.
    struct {
        bool layer_on;
        int entry, x, y;
    } cases[] = {
        {false, kBg, 0, 0},
        {true, 1024 + 3, 200, 100},
        {false, 2 * 16 + 4, 10, 20},
        {true, 2 * 16 + 4, 10, 20},
    };
    for (auto c : cases) {
        SetUp();
        sprite_fill(1, 16, 16, 4);
        tile_fill(0, 0, 3);
        sprite(0, 10, 20, 0x0230, 1, 256, 256, 1, 1);  // priority 3: over the tiles
        if (c.layer_on) layer(0, 0x8000, 0x8000, 0);
        // The entry must already show before the write, so the later change of colour can come
        // only from the palette word.
        render();
        ASSERT_EQ(idx(c.x, c.y), c.entry) << c.entry;
        const uint16_t old = video_palette[c.entry];
        video_palette[c.entry] = 0x7FFF;
        render();
        EXPECT_EQ(video_framebuffer[c.y * VIDEO_WIDTH + c.x], 0x00FFFFFFu) << c.entry;
        // A pixel of another entry keeps its colour.
        const bool on_sprite = c.entry == 2 * 16 + 4;
        // Checks a pixel of the other entry. The sprite pixel is checked unless the changed entry
        // is the sprite's own, in which case (200,100) is checked: the tile when the layer is on,
        // otherwise background.
        EXPECT_EQ(on_sprite ? idx(200, 100) : idx(10, 20), on_sprite ? (c.layer_on ? 1024 + 3 : kBg) : 2 * 16 + 4)
            << c.entry;
        // The same after a conversion of the whole palette made outside a render.
        video_palette[c.entry] = old;
        // Restores the old word and converts outside a render. The next render must still show the
        // restored colour rather than a cached white.
        video_palette_convert();
        render();
        EXPECT_EQ(idx(c.x, c.y), c.entry) << c.entry;
    }
}

// Tile 0 is opaque, but SetUp left both layers off, so every pixel must stay background.
TEST_F(Video, NothingShownGivesTheBackgroundEverywhere) {
    tile_fill(0, 0, 3);  // would cover everything if the layers were on
    render();
    EXPECT_EQ(find(kBg).size(), size_t(VIDEO_WIDTH * VIDEO_HEIGHT));
    EXPECT_EQ(core_framebuffer(), video_framebuffer);
}

// Wiping the framebuffer after sprites_draw shows that core_render rebuilds the picture by itself
// from the current memories.
TEST_F(Video, CoreRenderRedrawsFromCurrentState) {
    sprite_fill(1, 16, 16, 4);
    sprite(0, 10, 20, 0x0200, 1, 256, 256, 1, 1);
    sprites_draw();
    std::memset(video_framebuffer, 0, sizeof video_framebuffer);
    core_render();
    EXPECT_EQ(idx(10, 20), 2 * 16 + 4);
    EXPECT_EQ(idx(9, 20), kBg);
}

// With null graphics pointers, neither an enabled sprite nor two enabled layers may put any pixel
// on screen.
TEST_F(Video, WithoutGraphicsNothingIsDrawn) {
    video_sprite_gfx = nullptr;
    video_tile_gfx[0] = video_tile_gfx[1] = nullptr;
    sprite(0, 10, 20, 0x0200, 1, 256, 256, 4, 4);
    layer(0, 0x8000, 0x8000);
    layer(1, 0x8000, 0xA000);
    render();
    EXPECT_EQ(find(kBg).size(), size_t(VIDEO_WIDTH * VIDEO_HEIGHT));
}

// ---- sprite placement -----------------------------------------------------------

struct Probe {
    // Screen position and the source pixel expected there.
    int x, y, sx, sy;  // sx < 0: no sprite pixel there
};
struct SpriteCase {
    const char* name;
    int x, y, attr, zx, zy, wu, hu;
    // Copied into video_regs[0], [1] and [5]. Bit 15 of the first two mirrors the screen in x and
    // y. In the cases with reg5 set, x and y count 1/64 pixels, so 10 * 64 + 63 still lands on
    // pixel 10.
    int reg0, reg1, reg5;
    std::vector<Probe> probes;
};
// Lets gtest print a parameter by its name.
void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

class SpritePlacement : public Video, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(SpritePlacement, SourcePixelsLandWhereExpected) {
    const SpriteCase& c = GetParam();
    const int code = 0x100, colour = 5;
    sprite_pattern(code, c.wu * 16, c.hu * 16);
    sprite(0, c.x, c.y, c.attr | (colour << 8), code, c.zx, c.zy, c.wu, c.hu);
    video_regs[0] = uint16_t(c.reg0);
    video_regs[1] = uint16_t(c.reg1);
    video_regs[5] = uint16_t(c.reg5);
    render();
    for (const Probe& p : c.probes) {
        // Sprite colours use the lower palette half, colour * 16 + pen. Colour 5 with pen p is 80
        // + p.
        int want = p.sx < 0 ? kBg : colour * 16 + spen(p.sx, p.sy);
        EXPECT_EQ(idx(p.x, p.y), want) << "screen (" << p.x << "," << p.y << ") expected source (" << p.sx << ","
                                        << p.sy << ")";
    }
}

// x is taken modulo 1024, and 0xFFF8 acts as -8. So clip_left shows source columns 8-15 at screen
// 0-7. Screen flip places x at 320 - 16 - x: 10 becomes 294, and -8 becomes 312. At zoom 128 a
// 32x32 sprite draws 16x16, with screen offset n showing source pixel 2n + 1. At zoom 512 source
// pixel n lands at offset 2n and the probed odd offsets stay background.
INSTANTIATE_TEST_SUITE_P(
    Sprites, SpritePlacement,
    ::testing::Values(
        SpriteCase{"plain_16x16", 10, 20, 0, 256, 256, 1, 1, 0, 0, 0,
                   {{10, 20, 0, 0}, {25, 35, 15, 15}, {17, 23, 7, 3}, {26, 20, -1, 0}, {9, 20, -1, 0}, {10, 36, -1, 0}}},
        SpriteCase{"size_32x48", 100, 50, 0, 256, 256, 2, 3, 0, 0, 0,
                   {{100, 50, 0, 0}, {131, 97, 31, 47}, {115, 70, 15, 20}, {132, 50, -1, 0}, {100, 98, -1, 0}}},
        SpriteCase{"size_48x16", 100, 50, 0, 256, 256, 3, 1, 0, 0, 0,
                   {{100, 50, 0, 0}, {147, 65, 47, 15}, {148, 50, -1, 0}, {100, 66, -1, 0}}},
        SpriteCase{"size_496x480_clipped", 0, 0, 0, 256, 256, 31, 30, 0, 0, 0,
                   {{0, 0, 0, 0}, {319, 239, 319, 239}, {160, 7, 160, 7}}},
        SpriteCase{"flip_x", 10, 20, 0x08, 256, 256, 1, 1, 0, 0, 0,
                   {{10, 20, 15, 0}, {25, 20, 0, 0}, {12, 25, 13, 5}, {26, 20, -1, 0}}},
        SpriteCase{"flip_y", 10, 20, 0x04, 256, 256, 1, 1, 0, 0, 0,
                   {{10, 20, 0, 15}, {10, 35, 0, 0}, {14, 30, 4, 5}}},
        SpriteCase{"flip_xy", 10, 20, 0x0C, 256, 256, 2, 1, 0, 0, 0,
                   {{10, 20, 31, 15}, {41, 35, 0, 0}}},
        SpriteCase{"clip_left", 0xFFF8, 20, 0, 256, 256, 1, 1, 0, 0, 0,
                   {{0, 20, 8, 0}, {7, 20, 15, 0}, {8, 20, -1, 0}, {3, 35, 11, 15}}},
        SpriteCase{"clip_left_screen_flip_x", 0xFFF8, 20, 0, 256, 256, 1, 1, 0x8000, 0, 0,
                   {{312, 20, 15, 0}, {319, 20, 8, 0}, {311, 20, -1, 0}, {0, 20, -1, 0}}},
        SpriteCase{"screen_flip_x", 10, 20, 0, 256, 256, 1, 1, 0x8000, 0, 0,
                   {{294, 20, 15, 0}, {309, 20, 0, 0}, {10, 20, -1, 0}}},
        SpriteCase{"screen_flip_x_and_sprite_flip_x", 10, 20, 0x08, 256, 256, 1, 1, 0x8000, 0, 0,
                   {{294, 20, 0, 0}, {309, 20, 15, 0}}},
        SpriteCase{"clip_right", 310, 20, 0, 256, 256, 1, 1, 0, 0, 0, {{310, 20, 0, 0}, {319, 20, 9, 0}}},
        SpriteCase{"clip_top", 10, 0xFFFB, 0, 256, 256, 1, 1, 0, 0, 0,
                   {{10, 0, 0, 5}, {10, 10, 0, 15}, {10, 11, -1, 0}}},
        SpriteCase{"clip_bottom", 10, 230, 0, 256, 256, 1, 1, 0, 0, 0, {{10, 230, 0, 0}, {10, 239, 0, 9}}},
        SpriteCase{"screen_flip_y", 10, 20, 0, 256, 256, 1, 1, 0, 0x8000, 0,
                   {{10, 204, 0, 15}, {10, 219, 0, 0}, {10, 20, -1, 0}}},
        SpriteCase{"off_screen_right", 320, 20, 0, 256, 256, 1, 1, 0, 0, 0, {{319, 20, -1, 0}}},
        SpriteCase{"x_wraps_at_10_bits", 1024 + 10, 20, 0, 256, 256, 1, 1, 0, 0, 0, {{10, 20, 0, 0}}},
        SpriteCase{"zoom_half_32x32", 40, 60, 0, 128, 128, 2, 2, 0, 0, 0,
                   {{40, 60, 1, 1}, {47, 67, 15, 15}, {55, 75, 31, 31}, {56, 60, -1, 0}, {40, 76, -1, 0}}},
        SpriteCase{"zoom_double_16x16", 40, 60, 0, 512, 512, 1, 1, 0, 0, 0,
                   {{40, 60, 0, 0}, {41, 60, -1, 0}, {40, 61, -1, 0}, {42, 62, 1, 1}, {70, 70, 15, 5},
                    {71, 70, -1, 0}}},
        SpriteCase{"zoom_x_only", 40, 60, 0, 512, 256, 1, 1, 0, 0, 0,
                   {{40, 60, 0, 0}, {41, 60, -1, 0}, {42, 61, 1, 1}, {70, 75, 15, 15}, {70, 76, -1, 0}}},
        SpriteCase{"zoom_half_flip_x_keeps_far_edge", 40, 60, 0x08, 128, 128, 2, 2, 0, 0, 0,
                   {{56, 60, 30, 1}, {71, 60, 0, 1}, {55, 60, -1, 0}, {72, 60, -1, 0}}},
        SpriteCase{"zoom_tiny_moves_half_pixel", 40, 60, 0, 16, 16, 1, 1, 0, 0, 0,
                   {{39, 59, 15, 15}, {40, 60, -1, 0}}},
        SpriteCase{"zoom_clip_left", 0xFFF8, 60, 0, 128, 256, 2, 1, 0, 0, 0,
                   {{0, 60, 17, 0}, {7, 60, 31, 0}, {8, 60, -1, 0}}},
        SpriteCase{"subpixel_positions", 10 * 64 + 63, 20 * 64, 0, 256, 256, 1, 1, 0, 0, 0x1000,
                   {{10, 20, 0, 0}, {25, 35, 15, 15}, {9, 20, -1, 0}}},
        SpriteCase{"subpixel_negative", 0xFE00, 20 * 64, 0, 256, 256, 1, 1, 0, 0, 0x2000,
                   {{0, 20, 8, 0}, {8, 20, -1, 0}}},
        SpriteCase{"subpixel_zoom_flip_x", 40 * 64, 60 * 64, 0x08, 128, 128, 2, 2, 0, 0, 0x3000,
                   {{55, 60, 30, 1}, {70, 60, 0, 1}, {71, 60, -1, 0}, {54, 60, -1, 0}}}),
    [](const ::testing::TestParamInfo<SpriteCase>& i) { return std::string(i.param.name); });

// ---- sprite list ------------------------------------------------------------------

TEST_F(Video, SpriteBufferHoldsPenColourAndPriority) {
    // Each buffer pixel packs pen, colour << 8 and priority << 14. Pen 9, colour 0x2A and priority
    // 3 give 0xEA09. Pixel 16 lies just right of the 16-wide sprite.
    sprite_fill(1, 16, 16, 9);
    sprite(0, 0, 0, (0x2A << 8) | (3 << 4), 1, 256, 256, 1, 1);
    sprites_draw();
    EXPECT_EQ(video_sprite_buffer[0], 9 | (0x2A << 8) | (3 << 14));
    EXPECT_EQ(video_sprite_buffer[16], 0);
    // A new draw starts from an empty buffer.
    video_sprite_ram[6] = 0;
    sprites_draw();
    EXPECT_EQ(video_sprite_buffer[0], 0);
}

// Entry 1 covers entry 0. At its pen-0 hole, tile position (4,3) or screen (14,23), entry 0's pen
// 7 shows through.
TEST_F(Video, LaterEntriesOverwriteAndPenZeroIsTransparent) {
    sprite_fill(1, 16, 16, 7);
    sprite_fill(2, 16, 16, 8);
    sgfx()[2 * 256 + 3 * 16 + 4] = 0;  // a hole at (4, 3) of the second sprite
    sprite(0, 10, 20, 1 << 8, 1, 256, 256, 1, 1);
    sprite(1, 10, 20, 2 << 8, 2, 256, 256, 1, 1);
    render();
    EXPECT_EQ(idx(10, 20), 2 * 16 + 8);
    EXPECT_EQ(idx(14, 23), 1 * 16 + 7);
}

// video_regs[4] picks the bank. Bank 3's entry at x 50 is drawn and bank 0's entry at x 10 is not.
TEST_F(Video, ListBankSelectsTheList) {
    sprite_fill(1, 16, 16, 7);
    sprite(0, 10, 20, 1 << 8, 1, 256, 256, 1, 1, 0);
    sprite(0, 50, 20, 2 << 8, 1, 256, 256, 1, 1, 3);
    video_regs[4] = 3;
    render();
    EXPECT_EQ(idx(10, 20), kBg);
    EXPECT_EQ(idx(50, 20), 2 * 16 + 7);
}

// Code 0xFFFF starts at byte 0xFFFF00. With 32-byte rows, row 8 begins at 0x1000000, which wraps
// to 0. So screen row 28 shows pen 9 from byte 0, and row 20 shows pen 3.
TEST_F(Video, GraphicsAddressWrapsAt24Bits) {
    // Code 0xFFFF, 32 wide: row 8 starts at 0x1000000, which wraps to 0.
    sgfx()[0] = 9;
    sgfx()[0xFFFF00] = 3;
    sprite(0, 10, 20, 0, 0xFFFF, 256, 256, 2, 2);
    render();
    EXPECT_EQ(idx(10, 20), 3);
    EXPECT_EQ(idx(10, 28), 9);
}

struct BudgetCase {
    const char* name;
    int zero_entries;  // size-0 entries before the 16x16 ones
    int last_drawn;    // index among the 16x16 entries
};
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }
class SpriteBudget : public Video, public ::testing::WithParamInterface<BudgetCase> {};

// Colours j & 0x3F tell which entry was drawn last. The cases bound the budget: 846 entries of 288
// cost 243,648 and 847 do not fit. Two 32-cost entries plus 846 cost 243,712, while three plus 846
// cost 243,744, too many, so the budget lies between 243,712 and 243,743.
TEST_P(SpriteBudget, ListIsCutWhereThePixelBudgetRunsOut) {
    // Each 16x16 entry costs 32 + 256; a size-0 entry costs 32 and draws nothing.
    const BudgetCase& c = GetParam();
    sprite_fill(1, 16, 16, 5);
    int i = 0;
    // Width 0 with height 1: these cost only the entry charge and must leave (100,100) as
    // background.
    for (; i < c.zero_entries; i++) sprite(i, 100, 100, 0x3F << 8, 1, 256, 256, 0, 1);
    for (int j = 0; i < 1024; i++, j++) sprite(i, 10, 20, (j & 0x3F) << 8, 1, 256, 256, 1, 1);
    render();
    EXPECT_EQ(idx(10, 20), (c.last_drawn & 0x3F) * 16 + 5);
    EXPECT_EQ(idx(100, 100), kBg);
}

INSTANTIATE_TEST_SUITE_P(Sprites, SpriteBudget,
                         ::testing::Values(BudgetCase{"only_16x16", 0, 845}, BudgetCase{"two_empty_first", 2, 845},
                                           BudgetCase{"three_empty_first", 3, 844}),
                         [](const ::testing::TestParamInfo<BudgetCase>& i) { return std::string(i.param.name); });

// 31 x 31 units is 496 x 496, which exceeds the budget. Entry 1, though small, must not be drawn
// after it either.
TEST_F(Video, OversizedFirstEntryStopsTheWholeList) {
    sprite_fill(1, 496, 496, 5);
    sprite(0, 0, 0, 1 << 8, 1, 256, 256, 31, 31);  // 246,016 pixels
    sprite(1, 100, 100, 2 << 8, 1, 256, 256, 1, 1);
    render();
    EXPECT_EQ(idx(0, 0), kBg);
    EXPECT_EQ(idx(100, 100), kBg);
    // 496 x 480 fits (238,080 + 32).
    sprite(0, 0, 0, 1 << 8, 1, 256, 256, 31, 30);
    render();
    EXPECT_EQ(idx(0, 0), 1 * 16 + 5);
}

// ---- tilemap layers ---------------------------------------------------------------

// Marker tile 1: pixel (0,0) pen 5 and pixel (7,7) pen 6, the rest transparent.
constexpr int kMarkColour = 3;
// Layer colours use the upper palette half, 1024 + colour * 16 + pen.
constexpr int kMarkA = 1024 + kMarkColour * 16 + 5;
constexpr int kMarkB = 1024 + kMarkColour * 16 + 6;

struct LayerCase {
    const char* name;
    int k;
    int w0, w1, w2;
    int vr0, vr1;
    // vr0 and vr1 go to video_regs[0] and [1]. In video_offsets they move the layer by +3 in x and
    // +2 in y.
    std::function<void()> setup;  // places the marker, fills the line table
    std::set<Pos> a, b;           // where pens 5 and 6 of the marker must appear
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }
class LayerPlacement : public Video, public ::testing::WithParamInterface<LayerCase> {};

// The marker goes into tile 1 of both layers' graphics, so a case places it only through its map
// cell. The final count check proves no other pixel left the background.
TEST_P(LayerPlacement, MarkerTileLandsWhereExpected) {
    const LayerCase& c = GetParam();
    for (int k = 0; k < 2; k++) {
        tile_pixel(k, 1, 0, 0, 5);
        tile_pixel(k, 1, 7, 7, 6);
    }
    layer(c.k, c.w0, c.w1, c.w2);
    video_regs[0] = uint16_t(c.vr0);
    video_regs[1] = uint16_t(c.vr1);
    c.setup();
    render();
    EXPECT_EQ(find(kMarkA), c.a);
    EXPECT_EQ(find(kMarkB), c.b);
    EXPECT_EQ(find(kBg).size(), size_t(VIDEO_WIDTH * VIDEO_HEIGHT) - c.a.size() - c.b.size());
}

// A priority-0 cell with colour kMarkColour and tile code 1.
void mark8(int k, int cx, int cy) {
    uint16_t* e = video_tilemap_ram[k] + 0x2000 + (cy * 64 + cx) * 2;
    e[0] = uint16_t(kMarkColour << 8);
    e[1] = 1;
}

// With no scroll, cell (2,3) puts its pixel (0,0) at (26,6), so layer 0 shows map x = screen x -
// 10 and map y = screen y + 18. Layer 1 sits one pixel further left. Scroll adds to the map
// position: cell (2,5) with scroll 5 and 7 lands at 16 + 10 - 5 = 21 and 40 - 18 - 7 = 15. The map
// is 512 wide, so scroll 500 puts cell 0 at 22.
INSTANTIATE_TEST_SUITE_P(
    Layers, LayerPlacement,
    ::testing::Values(
        LayerCase{"layer0_8x8", 0, 0x8000, 0x8000, 0, 0, 0, [] { mark8(0, 2, 3); }, {{26, 6}}, {{33, 13}}},
        LayerCase{"layer1_8x8", 1, 0x8000, 0x8000, 0, 0, 0, [] { mark8(1, 2, 3); }, {{25, 6}}, {{32, 13}}},
        LayerCase{"scroll", 0, 0x8005, 0x8007, 0, 0, 0, [] { mark8(0, 2, 5); }, {{21, 15}}, {{28, 22}}},
        LayerCase{"video_offsets", 0, 0x8000, 0x8000, 0, 3, 2, [] { mark8(0, 2, 3); }, {{29, 8}}, {{36, 15}}},
        LayerCase{"mirrored_columns", 0, 0x0000, 0x8000, 0, 0, 0, [] { mark8(0, 60, 3); }, {{19, 6}}, {{12, 13}}},
        LayerCase{"mirrored_rows", 0, 0x8000, 0x0000, 0, 0, 0, [] { mark8(0, 2, 60); }, {{26, 47}}, {{33, 40}}},
        LayerCase{"map_wraps", 0, 0x8000 + 500, 0x8000, 0, 0, 0, [] { mark8(0, 0, 3); }, {{22, 6}}, {{29, 13}}},
        LayerCase{"line_x_scroll", 0, 0xC000, 0x8000, 0, 0, 0,
                  [] {
                      mark8(0, 2, 3);
                      // This line's x scroll of 4 moves the marker from 26 to 22. On row 13 the
                      // value 0x1FE acts as -2, moving 33 to 35.
                      Video::line_entry(0, 23)[0] = 4;      // screen row 6
                      Video::line_entry(0, 30)[0] = 0x1FE;  // screen row 13: -2
                      Video::line_entry(0, 24)[0] = 100;    // row 7: nothing of the marker there
                  },
                  {{22, 6}},
                  {{35, 13}}},
        LayerCase{"line_x_scroll_off_ignores_table", 0, 0x8000, 0x8000, 0, 0, 0,
                  [] {
                      mark8(0, 2, 3);
                      Video::line_entry(0, 23)[0] = 4;
                  },
                  {{26, 6}},
                  {{33, 13}}},
        LayerCase{"line_row_table", 0, 0x8000, 0xC000, 0, 0, 0,
                  [] {
                      mark8(0, 2, 3);
                      // Map row 24 is the top pixel row of cell 3, so pen 5 appears at x 26. Row
                      // 31 is its bottom row and gives pen 6 at x 33.
                      Video::line_entry(0, 117)[1] = 24;           // screen row 100 shows map row 24
                      Video::line_entry(0, 118)[1] = 0x200 | 31;   // row 101: map row 31 (bit 9 ignored)
                  },
                  {{26, 100}},
                  {{33, 101}}},
        LayerCase{"code_above_65535_wraps", 0, 0x8000, 0x8000, 0, 0, 0,
                  [] {
                      Video::map8(0, 2, 3, 0x20001, kMarkColour, 0);
                  },
                  {{26, 6}},
                  {{33, 13}}},
        LayerCase{"disabled_layer", 0, 0x8000, 0x8000, 0x10, 0, 0, [] { mark8(0, 2, 3); }, {}, {}}),
    [](const ::testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

// Quarter q of a 16x16 tile uses 8x8 code (code * 4 + q) & 0xFFFF, so code 0xFFFF uses
// 0xFFFC-0xFFFF. Cell (2,3) starts at map (32,48). It appears at x 50 on layer 0 and 49 on layer
// 1, and at y 30.
TEST_F(Video, SixteenBySixteenTilesUseFourEightByEightTiles) {
    struct { int k, code, x0; } cases[] = {{0, 10, 50}, {1, 10, 49}, {0, 0xFFFF, 50}};
    for (auto c : cases) {
        SetUp();
        // The four quarters: code x 4 + 0 (top left), 1, 2, 3 (bottom right), each modulo 65,536.
        for (int q = 0; q < 4; q++) tile_pixel(c.k, (c.code * 4 + q) & 0xFFFF, 0, 0, q + 1);
        tile_pixel(c.k, (c.code * 4 + 3) & 0xFFFF, 7, 7, 9);
        map16(c.k, 2, 3, c.code, 4, 0);
        layer(c.k, 0x8000, 0xA000);
        render();
        const int base = 1024 + 4 * 16;
        EXPECT_EQ(find(base + 1), (std::set<Pos>{{c.x0, 30}})) << c.k << " " << c.code;
        EXPECT_EQ(find(base + 2), (std::set<Pos>{{c.x0 + 8, 30}}));
        EXPECT_EQ(find(base + 3), (std::set<Pos>{{c.x0, 38}}));
        EXPECT_EQ(find(base + 4), (std::set<Pos>{{c.x0 + 8, 38}}));
        EXPECT_EQ(find(base + 9), (std::set<Pos>{{c.x0 + 15, 45}}));
    }
}

// ---- priorities -------------------------------------------------------------------

struct MixCase {
    // Tile priority from the map cell and layer rank from the third layer word, for each layer. A
    // winner of 1 means layer 1 shows.
    int tprio0, lp0, tprio1, lp1;
    int winner;
};

// The cases follow one rule. Higher tile priority wins whatever the ranks: tile 1 against 0 beats
// rank 3. On equal tile priority the higher rank wins, and a full tie goes to layer 1.
TEST_F(Video, LayerPriorityByTileAndLayerRank) {
    const MixCase cases[] = {
        {0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {0, 0, 0, 1, 1}, {1, 0, 0, 3, 0},
        {1, 0, 1, 0, 1}, {2, 3, 3, 0, 1}, {3, 0, 2, 3, 0}, {2, 2, 2, 2, 1},
    };
    tile_fill(0, 2, 7);
    tile_fill(1, 3, 8);
    for (const MixCase& c : cases) {
        fill_map8(0, 2, 1, c.tprio0);
        fill_map8(1, 3, 2, c.tprio1);
        layer(0, 0x8000, 0x8000, c.lp0);
        layer(1, 0x8000, 0x8000, c.lp1);
        render();
        const int want = c.winner ? 1024 + 2 * 16 + 8 : 1024 + 1 * 16 + 7;
        EXPECT_EQ(idx(100, 100), want) << "tile " << c.tprio0 << "/" << c.tprio1 << " layer " << c.lp0 << "/" << c.lp1;
        // Both layers are opaque over the whole map, so the winner must fill the screen.
        EXPECT_EQ(find(want).size(), size_t(VIDEO_WIDTH * VIDEO_HEIGHT));
    }
}

TEST_F(Video, TransparentPenShowsTheLayerBelow) {
    tile_fill(0, 2, 7);
    tile_fill(1, 3, 8);
    tile_pixel(1, 3, 0, 0, 0);
    fill_map8(0, 2, 1, 0);
    fill_map8(1, 3, 2, 3);
    layer(0, 0x8000, 0x8000, 0);
    layer(1, 0x8000, 0x8000, 3);
    render();
    // Layer 1 wins everywhere but at its transparent pixels: tile pixel
    // (0,0), which layer 1 shows at screen (25 + 8n, 6 + 8m).
    EXPECT_EQ(idx(25, 6), 1024 + 16 + 7);
    EXPECT_EQ(idx(33, 14), 1024 + 16 + 7);
    EXPECT_EQ(idx(26, 6), 1024 + 32 + 8);
    EXPECT_EQ(idx(25, 7), 1024 + 32 + 8);
    // Layer 1 off: layer 0 shows.
    layer(1, 0x8000, 0x8000, 0x13);
    render();
    EXPECT_EQ(idx(26, 6), 1024 + 16 + 7);
}

TEST_F(Video, SpritesAgainstTilePriority) {
    // The sprite shows only when its priority is above the tile's. Equal priorities keep the tile,
    // as at 2/2 and 3/3. Where the tile pen is 0, even priority 0 shows the sprite.
    struct { int sprite_prio, tile_prio; bool tile; bool shown; } cases[] = {
        {2, 2, true, false}, {2, 1, true, true}, {0, 0, true, false}, {1, 0, true, true},
        {3, 2, true, true},  {3, 3, true, false}, {0, 0, false, true}, {2, 0, false, true},
    };
    for (auto c : cases) {
        SetUp();
        tile_fill(0, 2, c.tile ? 7 : 0);
        sprite_fill(1, 16, 16, 4);
        fill_map8(0, 2, 1, c.tile_prio);
        layer(0, 0x8000, 0x8000, 3);  // layer rank does not matter against sprites
        sprite(0, 100, 100, (9 << 8) | (c.sprite_prio << 4), 1, 256, 256, 1, 1);
        render();
        const int under = c.tile ? 1024 + 16 + 7 : kBg;
        EXPECT_EQ(idx(100, 100), c.shown ? 9 * 16 + 4 : under)
            << "sprite " << c.sprite_prio << " tile " << c.tile_prio << (c.tile ? "" : " (no tile)");
        // The pixel just left of the sprite must be whatever lies beneath.
        EXPECT_EQ(idx(99, 100), under);
    }
}

// Both layers have rank 0, so tile priorities decide. The sprite, at priority 1, beats layer 0's
// priority-0 tiles but not layer 1's priority-3 opaque half.
TEST_F(Video, SpriteAboveOneLayerBelowTheOther) {
    // Layer 0 tile priority 0, layer 1 (transparent on the left half of each
    // tile) priority 3; a priority-1 sprite shows over layer 0 only.
    tile_fill(0, 2, 7);
    for (int y = 0; y < 8; y++)
        for (int x = 4; x < 8; x++) tile_pixel(1, 3, x, y, 8);
    fill_map8(0, 2, 1, 0);
    fill_map8(1, 3, 2, 3);
    layer(0, 0x8000, 0x8000, 0);
    layer(1, 0x8000, 0x8000, 0);
    sprite_fill(1, 16, 16, 4);
    sprite(0, 96, 96, (9 << 8) | (1 << 4), 1, 256, 256, 1, 1);
    render();
    // Layer 1 shows map column c - 9 at screen column c: tile pixel x = (c - 9) & 7.
    EXPECT_EQ(idx(98, 100), 9 * 16 + 4);       // x 0: layer 1 transparent
    EXPECT_EQ(idx(102, 100), 1024 + 32 + 8);   // x 4: layer 1 on top
}

// ---- whatever the game writes ------------------------------------------------------

TEST_F(Video, RandomMemoriesStayInsideTheBuffers) {
    uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return uint16_t(seed >> 8);
    };
    // Up to 64 random codes get a pen of 0-15 at their first byte.
    for (int i = 0; i < 64; i++) sgfx()[size_t(rnd()) * 256 % sgfx().size()] = uint8_t(rnd() & 15);
    for (int round = 0; round < 12; round++) {
        for (uint16_t& w : video_sprite_ram) w = rnd();
        // Keep sizes small often enough that entries get drawn.
        if (round & 1)
            for (int i = 0; i < 32768; i += 8) video_sprite_ram[i + 6] &= 0x0303;
        for (auto& chip : video_tilemap_ram)
            for (uint16_t& w : chip) w = rnd();
        for (uint16_t& w : video_regs) w = rnd();
        for (auto& chip : video_tilemap_regs)
            for (uint16_t& w : chip) w = rnd();
        render();
        for (int i = 0; i < VIDEO_WIDTH * VIDEO_HEIGHT; i++) ASSERT_EQ(video_framebuffer[i] >> 24, 0u);
    }
}

// ---- no allocation per frame --------------------------------------------------------

TEST_F(Video, LongRunKeepsMemoryFlat) {
    tile_fill(0, 2, 7);
    tile_fill(1, 3, 8);
    fill_map8(0, 2, 1, 1);
    fill_map8(1, 3, 2, 2);
    layer(0, 0xC000, 0xA000, 1);
    layer(1, 0x8000, 0xC000, 2);
    sprite_fill(1, 64, 64, 5);
    // Sprite i sits at (3i, i) with priority bits i & 0x30, colour i & 0x3F, and zooms 200 + i and
    // 300 - i.
    for (int i = 0; i < 200; i++) sprite(i, i * 3, i, (i & 0x30) | ((i & 0x3F) << 8), 1, 200 + i, 300 - i, 4, 4);
    render();
    struct mallinfo2 before = mallinfo2();
    for (int f = 0; f < 300; f++) {
        // Changing video_regs[0] each frame gives a different picture. Since f stays below 0x8000,
        // the screen flip bit is never set.
        video_regs[0] = uint16_t(f);
        render();
    }
    struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.uordblks, before.uordblks);
    EXPECT_EQ(after.hblkhd, before.hblkhd);
}

}  // namespace

// What the program draws, checked pixel by pixel at chosen frames: the text
// layer, the scrolling background with its line table, sprites with flip
// and zoom, the priorities between them, and the palette fade.
#include "e2e_common.h"

using namespace e2e;

namespace {

struct Rect {
    int x, y, w, h;
};

// Every pixel of r must have the colour c.
::testing::AssertionResult filled(const Rect& r, uint32_t c) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++)
            if (pixel(x, y) != c)
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << pixel(x, y)
                                                     << ", expected " << c;
    return ::testing::AssertionSuccess();
}

uint16_t fade(uint16_t rgb, uint32_t level) {
    uint16_t out = 0;
    for (int shift = 0; shift < 15; shift += 5) out |= uint16_t((((rgb >> shift) & 31) * level / (FADE_FRAMES - 1)) << shift);
    return out;
}

struct SceneCase {
    const char* name;
    int frames;  // run from reset
};

class Scene : public ::testing::TestWithParam<SceneCase> {
protected:
    void SetUp() override {
        REQUIRE_TESTROM();
        ASSERT_TRUE(load_and_reset());
        run_frames(GetParam().frames);
        ASSERT_EQ(mb32(MB_SIGNATURE), uint32_t(SIG_PASS));
        g = mb32(MB_GAME_FRAME);
        ASSERT_GT(g, 0u);
    }
    uint32_t g = 0;
};

TEST_P(Scene, TextLayerAndTileFont) {
    // Four block cells on row 2.
    EXPECT_TRUE(filled({BLOCK_COL * 8, BLOCK_ROW * 8, 32, 8}, rgb_of(TEXT_RGB)));
    // "Z" of the title at cell (2, 1): its top row is five pixels wide.
    EXPECT_TRUE(filled({2 * 8 + 1, 8, 5, 1}, rgb_of(TEXT_RGB)));
    EXPECT_NE(pixel(2 * 8, 8), rgb_of(TEXT_RGB));
    EXPECT_NE(pixel(2 * 8 + 1, 9), rgb_of(TEXT_RGB));
    EXPECT_EQ(pixel(2 * 8 + 5, 9), rgb_of(TEXT_RGB));
}

TEST_P(Scene, BackgroundScrollsWithItsLineTable) {
    const uint32_t scroll = mb16(MB_BG_SCROLL);
    EXPECT_EQ(scroll, g & 0x1FF);
    const uint32_t level = std::min<uint32_t>(g, FADE_FRAMES - 1);
    const uint32_t pen_rgb[2] = {rgb_of(fade(BG_PEN1_RGB, level)), rgb_of(fade(BG_PEN2_RGB, level))};
    // Stripes one 16x16 tile wide; line r reads line-table entry r - 1.
    for (int y = 112; y < 152; y++) {
        const int wave = (((y - 1) & 0x1FF) & 8) ? WAVE_SHIFT : 0;
        for (int x = 160; x < 320; x++) {
            const int u = (x + int(scroll) + wave) & 0x1FF;
            ASSERT_EQ(pixel(x, y), pen_rgb[(u >> 4) & 1]) << "at (" << x << "," << y << ") frame " << g;
        }
    }
}

TEST_P(Scene, BackdropShowsThroughTheEmptyRows) {
    EXPECT_TRUE(filled({296, BG_HOLE_ROW * 16, 24, 240 - BG_HOLE_ROW * 16}, rgb_of(uint16_t(g & 31))));
}

TEST_P(Scene, SpritesFlipAndZoom) {
    const Rect q[4] = {{0, 0, 16, 16}, {16, 0, 16, 16}, {0, 16, 16, 16}, {16, 16, 16, 16}};
    const uint32_t quad[4] = {rgb_of(QUAD_RGB1), rgb_of(QUAD_RGB2), rgb_of(QUAD_RGB3), rgb_of(QUAD_RGB4)};
    // Unzoomed: the four quadrants in place.
    for (int k = 0; k < 4; k++)
        EXPECT_TRUE(filled({QUAD_PLAIN_X + q[k].x, QUAD_PLAIN_Y + q[k].y, 16, 16}, quad[k])) << "quadrant " << k;
    // Zoom 1/2 with flip X: 16x16 pixels, far edge kept, left and right swapped.
    const int zx = QUAD_ZOOM_X + 16, zy = QUAD_ZOOM_Y;
    EXPECT_TRUE(filled({zx, zy, 8, 8}, quad[1]));
    EXPECT_TRUE(filled({zx + 8, zy, 8, 8}, quad[0]));
    EXPECT_TRUE(filled({zx, zy + 8, 8, 8}, quad[3]));
    EXPECT_TRUE(filled({zx + 8, zy + 8, 8, 8}, quad[2]));
    for (int y = zy; y < zy + 16; y++) {
        EXPECT_NE(pixel(zx - 1, y), quad[1]);
        EXPECT_NE(pixel(zx + 16, y), quad[0]);
    }
    // The pulsing sprite: zoom z covers 32 x z / 256 pixels.
    const uint32_t z = mb16(MB_ZOOM);
    EXPECT_EQ(z, 128 + ((g * 2) & 127));
    const int last = int(31 * z) >> 8;  // where the last source pixel lands
    EXPECT_EQ(pixel(PULSE_X, PULSE_Y), quad[0]);
    EXPECT_EQ(pixel(PULSE_X + last, PULSE_Y), quad[1]);
    EXPECT_EQ(pixel(PULSE_X + last, PULSE_Y + last), quad[3]);
}

TEST_P(Scene, PrioritiesBetweenSpritesAndTiles) {
    const uint32_t window = rgb_of(WINDOW_RGB);
    // Window tiles of priority 1: a priority-1 sprite is hidden under them...
    EXPECT_TRUE(filled({WINDOW_COL * 8, QUAD_WIN_Y, QUAD_HIGH_X - WINDOW_COL * 8, 32}, window));
    // ...a priority-2 sprite (flipped vertically) shows over them.
    EXPECT_TRUE(filled({QUAD_HIGH_X, QUAD_WIN_Y, 16, 16}, rgb_of(QUAD_RGB3)));
    EXPECT_TRUE(filled({QUAD_HIGH_X + 16, QUAD_WIN_Y, 16, 16}, rgb_of(QUAD_RGB4)));
    EXPECT_TRUE(filled({QUAD_HIGH_X, QUAD_WIN_Y + 16, 16, 16}, rgb_of(QUAD_RGB1)));
    EXPECT_TRUE(filled({QUAD_HIGH_X + 32, QUAD_WIN_Y, WINDOW_COL * 8 + 96 - QUAD_HIGH_X - 32, 32}, window));
    // Text of priority 3 covers even a priority-3 sprite; where the text
    // layer is empty the sprite is over the background.
    EXPECT_TRUE(filled({QUAD_TEXT_X, QUAD_TEXT_Y, 16, 8}, rgb_of(QUAD_RGB1)));
    EXPECT_TRUE(filled({QUAD_TEXT_X + 16, QUAD_TEXT_Y, 16, 8}, rgb_of(QUAD_RGB2)));
    EXPECT_TRUE(filled({QUAD_TEXT_X, BLOCK_ROW * 8, 32, 8}, rgb_of(TEXT_RGB)));
    EXPECT_TRUE(filled({QUAD_TEXT_X, QUAD_TEXT_Y + 16, 16, 16}, rgb_of(QUAD_RGB3)));
}

INSTANTIATE_TEST_SUITE_P(Frames, Scene,
                         ::testing::Values(SceneCase{"fading", 14}, SceneCase{"faded_in", 90},
                                           SceneCase{"later", 530}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoTest, PaletteFadesInOverTheFirstFrames) {
    REQUIRE_TESTROM();
    ASSERT_TRUE(load_and_reset());
    run_frames(3);
    uint32_t brightness = 0;
    for (int f = 3; f < FADE_FRAMES + 8; f++) {
        run_frame();
        const uint32_t g = mb32(MB_GAME_FRAME);
        const uint32_t level = std::min<uint32_t>(g, FADE_FRAMES - 1);
        ASSERT_EQ(video_palette[1025], fade(BG_PEN1_RGB, level)) << "frame " << g;
        ASSERT_EQ(video_palette[1026], fade(BG_PEN2_RGB, level)) << "frame " << g;
        // A background pixel gets brighter frame by frame, then stays.
        const uint32_t c = pixel(300, 120);
        ASSERT_TRUE(c == rgb_of(fade(BG_PEN1_RGB, level)) || c == rgb_of(fade(BG_PEN2_RGB, level))) << "frame " << g;
        const uint32_t b = rgb_of(fade(BG_PEN1_RGB, level)) & 0xFF;
        ASSERT_GE(b, brightness);
        brightness = b;
    }
    EXPECT_EQ(video_palette[1025], BG_PEN1_RGB);
    EXPECT_EQ(video_palette[1026], BG_PEN2_RGB);
}

}  // namespace

// Drawing checked by reading pixels back from SDL's software renderer: the
// properties of what is drawn (where, which colour, what stays untouched),
// never golden images or widths of particular glyphs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "gadgets.h"
#include "gfx.h"
#include "menu.h"
#include "platform.h"
#include "screen_renderer.h"
#include "theme.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Channel extractors for the 0xRRGGBB values that px returns. For example, R(0xC86432) is 0xC8 =
// 200. Alpha never reaches these because px masks it off.
int R(uint32_t argb) { return (argb >> 16) & 0xFF; }
int G(uint32_t argb) { return (argb >> 8) & 0xFF; }
int B(uint32_t argb) { return argb & 0xFF; }

// A software renderer drawing into a surface of the given size.
class Canvas : public ::testing::Test {
protected:
    // The surface owns the pixels and the software renderer draws into it. Both are null until
    // open runs. close destroys the renderer before freeing the surface it draws into.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Re-initialised against the new renderer on every open, so a test may resize the canvas
    // halfway through.
    vl::Gfx gfx;
    // Expected colours in the menu, button and gadget tests are read from this theme's fields
    // rather than written as constants, so they hold whatever the first built-in theme contains.
    vl::Theme theme = vl::builtin_themes()[0];

    // Closes any previous canvas first. A fatal ASSERT here returns only from this helper, not
    // from the calling test.
    void open(int w, int h) {
        close();
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ASSERT_TRUE(gfx.init(renderer));
        // Empties the glyph-atlas cache after each init. TextMeasures relies on this when it
        // checks which atlas keys its own draws created.
        gfx.atlases.clear();
        // Re-reads the output size. MetricsFollowTheOutput expects out_w, out_h and scale to
        // follow each reopened surface.
        gfx.update_metrics();
        // A black start matters because lit and ink_box count any non-black pixel as drawn.
        clear(0, 0, 0);
    }
    void close() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        renderer = nullptr;
        surface = nullptr;
    }
    void SetUp() override { open(1100, 720); }
    void TearDown() override { close(); }

    // Points drawing back at the surface before clearing. The draw colour stays set to the clear
    // colour afterwards.
    void clear(int r, int g, int b) {
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, r, g, b, 255);
        SDL_RenderClear(renderer);
    }
    // Reads a single pixel and drops alpha, so results compare directly with 0xRRGGBB constants. A
    // failed read records a non-fatal failure and returns 0, which is black.
    uint32_t px(int x, int y) {
        uint32_t v = 0;
        SDL_Rect rc{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &rc, SDL_PIXELFORMAT_ARGB8888, &v, 4), 0);
        return v & 0xFFFFFF;
    }
    // True for any non-black pixel. Dim antialiased ink counts too.
    bool lit(int x, int y) { return px(x, y) != 0; }
    // Bounding box of every pixel that differs from black; false when none.
    bool ink_box(int& x0, int& y0, int& x1, int& y1) {
        // Reads the whole surface in one call instead of one px call per pixel. x0/y0 start past
        // the far edge and x1/y1 at -1, so the first lit pixel sets all four. When nothing is lit,
        // x1 stays -1, and that gives the false result.
        const int w = surface->w, h = surface->h;
        std::vector<uint32_t> all(size_t(w) * h);
        // A pitch of w * 4 bytes matches the vector's rows of w packed pixels, so pixel (x, y)
        // sits at index y * w + x.
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), w * 4);
        x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (all[size_t(y) * w + x] & 0xFFFFFF) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        return x1 >= 0;
    }
};

// ---- Gfx ---------------------------------------------------------------------

TEST_F(Canvas, MetricsFollowTheOutput) {
    // At 1100 x 720 the scale is 1, and doubling both sides gives 2. At 400 x 300 it reads 0.5,
    // not either plain ratio (0.36 by width, 0.42 by height).
    EXPECT_EQ(gfx.out_w, 1100);
    EXPECT_EQ(gfx.out_h, 720);
    EXPECT_DOUBLE_EQ(gfx.scale, 1.0);
    open(2200, 1440);
    EXPECT_DOUBLE_EQ(gfx.scale, 2.0);
    open(400, 300);
    EXPECT_DOUBLE_EQ(gfx.scale, 0.5);
    // Both font slots must be loaded after init, since every text test uses fonts 0 and 1.
    EXPECT_FALSE(gfx.fonts[0].empty());
    EXPECT_FALSE(gfx.fonts[1].empty());
}

TEST_F(Canvas, RectanglesAndOutlines) {
    // A 20 x 20 fill from (10, 10) covers 10..29 on both axes, so (30, 30) is the first pixel
    // outside.
    gfx.fill_rect(vl::make_color(255, 0, 0), 10, 10, 20, 20);
    EXPECT_EQ(px(10, 10), 0xFF0000u);
    EXPECT_EQ(px(29, 29), 0xFF0000u);
    EXPECT_EQ(px(30, 30), 0u);
    // A translucent outline: even corners (no band drawn twice), interior untouched.
    gfx.stroke_rect(vl::make_color(255, 255, 255, 128), 100, 100, 50, 40, 3);
    const uint32_t edge = px(120, 100);
    EXPECT_NE(edge, 0u);
    EXPECT_EQ(px(100, 100), edge);
    EXPECT_EQ(px(149, 139), edge);
    EXPECT_EQ(px(100, 120), edge);
    EXPECT_EQ(px(147, 120), edge);
    EXPECT_EQ(px(120, 120), 0u);
    EXPECT_EQ(px(103, 103), 0u);
}

TEST_F(Canvas, RoundedRectangles) {
    const vl::Color c = vl::make_color(0, 255, 0);
    // The 0.6 radius gives a square corner, so even the very corner pixel is filled.
    gfx.fill_round_rect(c, 10, 10, 40, 20, 0.6);  // too small a radius: plain corners
    EXPECT_EQ(px(10, 10), 0x00FF00u);
    // The requested radius of 50 is capped at half the 1.5 height, which is 0.75.
    gfx.fill_round_rect(c, 100, 10, 40, 1.5, 50);  // r = 0.75: plain
    EXPECT_EQ(px(100, 10), 0x00FF00u);
    // The radius of 500 is capped at half the height, 20, so the ends are semicircles centred at
    // (220, 30) and (260, 30). (201, 11) lies 26.9 from the left centre and (278, 48) lies 25.5
    // from the right one, both outside 20. (202, 30) lies 18 away, inside.
    gfx.fill_round_rect(c, 200, 10, 80, 40, 500);  // a pill
    EXPECT_EQ(px(240, 30), 0x00FF00u);
    EXPECT_EQ(px(201, 11), 0u);
    EXPECT_EQ(px(278, 48), 0u);
    EXPECT_EQ(px(202, 30), 0x00FF00u);  // the middle of the rounded end
    EXPECT_EQ(px(240, 11), 0x00FF00u);  // the straight top edge
}

TEST_F(Canvas, GradientsAndCircles) {
    // The vertical gradient runs red at the top to blue at the bottom over 100 rows, so the middle
    // row is about half red. The horizontal one does the same across x 200..299.
    gfx.gradient_v(vl::make_color(255, 0, 0), vl::make_color(0, 0, 255), 0, 0, 100, 100);
    EXPECT_GT(R(px(50, 1)), 240);
    EXPECT_GT(B(px(50, 98)), 240);
    EXPECT_NEAR(R(px(50, 50)), 128, 8);
    gfx.gradient_h(vl::make_color(255, 0, 0), vl::make_color(0, 0, 255), 200, 0, 100, 100);
    EXPECT_GT(R(px(201, 50)), 240);
    EXPECT_GT(B(px(298, 50)), 240);

    // The circle has radius 40 around (500, 300). (535, 300) is 35 away and inside. (545, 300) is
    // 45 away and (531, 331) is 43.8 away on the diagonal, both outside.
    gfx.fill_circle(vl::make_color(255, 255, 0), 500, 300, 40);
    EXPECT_EQ(px(500, 300), 0xFFFF00u);
    EXPECT_EQ(px(535, 300), 0xFFFF00u);
    EXPECT_EQ(px(500, 265), 0xFFFF00u);
    EXPECT_EQ(px(545, 300), 0u);
    EXPECT_EQ(px(531, 331), 0u);  // beyond the rim on the diagonal
}

TEST_F(Canvas, GlowIsASoftHaloAroundTheRectangle) {
    // Samples climb straight up from inside the 200 x 40 rectangle at x = 300. Brightness must
    // fall at each step outward: 20 px inside, then 5, 8 and 11 px above the top edge. The last
    // sample gets no light at all.
    gfx.glow(vl::make_color(255, 255, 255), 200, 200, 200, 40, 1.0);
    const int inner = R(px(300, 220));
    const int ring = R(px(300, 195));  // inside two layers only
    const int outer = R(px(300, 192));  // in the outermost layer only
    EXPECT_GT(inner, ring);
    EXPECT_GT(ring, outer);
    EXPECT_GT(outer, 0);
    EXPECT_EQ(px(300, 189), 0u);
    // Intensity 0 draws nothing.
    clear(0, 0, 0);
    // At intensity 0, a whole-surface scan replaces point samples so that stray ink anywhere would
    // show.
    gfx.glow(vl::make_color(255, 255, 255), 200, 200, 200, 40, 0.0);
    int x0, y0, x1, y1;
    EXPECT_FALSE(ink_box(x0, y0, x1, y1));
}

TEST_F(Canvas, TextMeasures) {
    for (int font : {0, 1}) {
        // Spacing goes only between characters. The empty string measures 0 even with spacing 7,
        // "A" ignores its 7, and "AB" adds exactly one gap of 3.
        EXPECT_EQ(gfx.text_width(font, "", 20, 7), 0.0);
        const vl::GlyphAtlas& a = gfx.atlas(font, 20);
        // Glyph tables start at the space character, so 'A' is found at index 'A' - 32.
        const double adv_a = a.chars['A' - 32].xadvance;
        const double adv_b = a.chars['B' - 32].xadvance;
        EXPECT_GT(adv_a, 0);
        EXPECT_DOUBLE_EQ(gfx.text_width(font, "A", 20, 7), adv_a);
        EXPECT_DOUBLE_EQ(gfx.text_width(font, "AB", 20, 3), adv_a + adv_b + 3);
        // Two UTF-8 bytes are two question marks.
        EXPECT_DOUBLE_EQ(gfx.text_width(font, "\xC3\xA9", 20), gfx.text_width(font, "??", 20));
        EXPECT_DOUBLE_EQ(gfx.text_width(font, "a\tb", 20), gfx.text_width(font, "a?b", 20));
        // Sizes round to the atlas size.
        EXPECT_DOUBLE_EQ(gfx.text_width(font, "Hello", 19.6), gfx.text_width(font, "Hello", 20));
        EXPECT_GT(a.ascent, 0);
        EXPECT_LE(a.ascent, 20);
        ASSERT_NE(a.texture, nullptr);
    }
    // Size 4.4 is served by the atlas keyed 6, not 4, and 23.5 by the one keyed 24. The cache was
    // emptied in open, so these keys come only from these draws.
    gfx.draw_text(1, "x", vl::make_color(255, 255, 255), 0, 4.4, 10, 10);
    EXPECT_TRUE(gfx.atlases.count({1, 6}));
    EXPECT_FALSE(gfx.atlases.count({1, 4}));
    gfx.draw_text(1, "x", vl::make_color(255, 255, 255), 0, 23.5, 10, 10);
    EXPECT_TRUE(gfx.atlases.count({1, 24}));
    int tw, th;
    // The size-100 atlas of font 0 is a 1024 x 2048 texture.
    SDL_QueryTexture(gfx.atlas(0, 100).texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, 1024);
    EXPECT_EQ(th, 2048);
}

TEST_F(Canvas, TextLandsWhereItIsAligned) {
    const vl::Color white = vl::make_color(255, 255, 255);
    // Alignment 0, 1 and 2 put x = 500 at the left edge, the centre and the right edge of the
    // text, following the formula for `left` below.
    struct Case { int font, align; } cases[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (const auto& c : cases) {
        clear(0, 0, 0);
        const double W = gfx.draw_text(c.font, "Wide Text 42", white, c.align, 30, 500, 300);
        EXPECT_DOUBLE_EQ(W, gfx.text_width(c.font, "Wide Text 42", 30));
        const double left = c.align == 2 ? 500 - W : c.align == 1 ? 500 - W / 2 : 500;
        int x0, y0, x1, y1;
        ASSERT_TRUE(ink_box(x0, y0, x1, y1));
        // Tolerances of 4 and 6 px leave room for glyph side bearings, since ink rarely starts
        // exactly at the pen position.
        EXPECT_NEAR(x0, left, 4) << c.font << "/" << c.align;
        EXPECT_NEAR(x1, left + W, 6) << c.font << "/" << c.align;
        // The y argument is the top of the text box: ink stays between one row above it and the
        // size plus 2 below.
        EXPECT_GE(y0, 300 - 1);
        EXPECT_LE(y1, 300 + 30 + 2);
    }
    // Colour and alpha come from the colour word.
    clear(0, 0, 0);
    // Antialiased edges blend with black, so the loop only needs one pixel of exact opaque red. It
    // stops at the first one found.
    gfx.draw_text(0, "MMMM", vl::make_color(255, 0, 0, 255), 0, 40, 100, 100);
    int x0, y0, x1, y1;
    ASSERT_TRUE(ink_box(x0, y0, x1, y1));
    bool red = false;
    for (int y = y0; y <= y1 && !red; ++y)
        for (int x = x0; x <= x1; ++x)
            if (px(x, y) == 0xFF0000u) { red = true; break; }
    EXPECT_TRUE(red);
}

TEST_F(Canvas, TextFitShrinksThenShortens) {
    const vl::Color white = vl::make_color(255, 255, 255);
    const std::string text = "The quick brown fox";
    // draw_text_fit returns the width it drew. Text that fits at 24 is drawn at 24. When the limit
    // sits just above the width at 20, it is drawn at 20.
    const double w24 = gfx.text_width(1, text, 24), w20 = gfx.text_width(1, text, 20);
    EXPECT_DOUBLE_EQ(gfx.draw_text_fit(1, text, white, 0, 24, 10, 10, w24), w24);
    EXPECT_DOUBLE_EQ(gfx.draw_text_fit(1, text, white, 0, 24, 10, 10, w20 + 0.01), w20);
    // Drawn 2 pixels lower at 20 than at 24: compare the ink tops.
    clear(0, 0, 0);
    // The text shrunk from 24 to 20 and started at y = 98 lands with the same ink top as a plain
    // size-20 draw at y = 100. That is half of the 4-pixel size drop.
    gfx.draw_text(1, text, white, 0, 20, 10, 100);
    int ax0, ay0, ax1, ay1;
    ASSERT_TRUE(ink_box(ax0, ay0, ax1, ay1));
    clear(0, 0, 0);
    gfx.draw_text_fit(1, text, white, 0, 24, 10, 98, w20 + 0.01);
    int bx0, by0, bx1, by1;
    ASSERT_TRUE(ink_box(bx0, by0, bx1, by1));
    EXPECT_EQ(ay0, by0);
    // Too narrow for size 8: shortened with "...", within the width.
    const double narrow = gfx.text_width(1, "The q...", 8);
    const double got = gfx.draw_text_fit(1, text, white, 0, 24, 10, 10, narrow);
    EXPECT_LE(got, narrow);
    EXPECT_DOUBLE_EQ(got, narrow);
    // A text of one byte gets "..." even when that does not fit.
    EXPECT_DOUBLE_EQ(gfx.draw_text_fit(1, "W", white, 0, 24, 10, 10, 0.5),
                     gfx.text_width(1, "W...", 8));
    // A non-whole size ends on the first size not above 8.
    EXPECT_DOUBLE_EQ(gfx.draw_text_fit(1, "W", white, 0, 8.5, 10, 10, 0.5),
                     gfx.text_width(1, "W...", 7.5));
}

TEST_F(Canvas, WrapTextWithTheRealFont) {
    // Runs of spaces collapse to one, an empty line between two newlines stays as "", and a
    // trailing newline adds no empty line.
    EXPECT_EQ(gfx.wrap_text(1, "a  b\n\nc", 20, 1000), (std::vector<std::string>{"a b", "", "c"}));
    EXPECT_EQ(gfx.wrap_text(1, "abc\n", 20, 1000), (std::vector<std::string>{"abc"}));
    // Only lines holding a space are checked against the 100 limit, because a single word wider
    // than the limit stays alone on its line.
    const auto lines = gfx.wrap_text(1, "one two three four five six seven eight", 20, 100);
    ASSERT_GT(lines.size(), 2u);
    for (const auto& l : lines)
        if (l.find(' ') != std::string::npos) {
            EXPECT_LE(gfx.text_width(1, l, 20), 100);
        }
}

TEST_F(Canvas, ButtonHints) {
    const double z = 40;
    // A controller badge: a red circle for "B".
    double adv = gfx.draw_button_hint("B", "Back", theme, true, 100, 100, z);
    const double r = 0.62 * z;
    uint32_t c = px(int(100 + 0.3 * r), int(100 + r));
    EXPECT_GT(R(c), 200);
    EXPECT_LT(G(c), 100);
    EXPECT_NEAR(adv, gfx.text_width(1, "Back", z) + 1.25 * z + 0.35 * z + z, 1e-9);
    // No controller: a key cap in the theme's text colour.
    clear(0, 0, 0);
    adv = gfx.draw_button_hint("B", "Back", theme, false, 100, 100, z);
    // The key cap shows the theme's text colour at 229/255, about 90%. Its width is the larger of
    // 0.7z plus the glyph width at 0.8z, or 1.25z (50 px at z = 40).
    c = px(102, int(100 + 0.625 * z));
    EXPECT_NEAR(R(c), vl::color_r(theme.text) * 229 / 255, 2);
    EXPECT_NEAR(B(c), vl::color_b(theme.text) * 229 / 255, 2);
    const double W = std::max(0.7 * z + gfx.text_width(1, "B", 0.8 * z), 1.25 * z);
    EXPECT_NEAR(adv, gfx.text_width(1, "Back", z) + W + 0.35 * z + z, 1e-9);
    // A longer glyph from a controller is a key cap too.
    clear(0, 0, 0);
    // Even with a controller, a glyph name longer than one letter is drawn as a key cap rather
    // than a coloured badge.
    gfx.draw_button_hint("Enter", "Select", theme, true, 100, 100, z);
    c = px(102, int(100 + 0.625 * z));
    EXPECT_NEAR(G(c), vl::color_g(theme.text) * 229 / 255, 2);
}

// ---- screen renderer -------------------------------------------------------------

struct Picture {
    // Pixels are packed 0xRRGGBB with no row padding, so the pitch is w * 4 bytes. frame() points
    // into px rather than copying it, so the Picture must stay alive while the frame is in use.
    // The fixed 4:3 aspect drives every layout below.
    int w, h;
    std::vector<uint32_t> px;
    Picture(int w_, int h_, uint32_t fill) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    vl::VideoFrame frame() const {
        vl::VideoFrame f;
        f.pixels = px.data();
        f.width = w;
        f.height = h;
        f.pitch = w * 4;
        f.aspect = 4.0 / 3.0;
        return f;
    }
};

// The background (10, 20, 30) is exactly kBorder, 0x0A141E. Any pixel the screen renderer leaves
// untouched reads as kBorder.
class Screen : public Canvas {
protected:
    vl::ScreenRenderer sr;
    void SetUp() override {
        Canvas::SetUp();
        sr.set_renderer(renderer);
        clear(10, 20, 30);
    }
    static constexpr uint32_t kBorder = 0x0A141E;
};

TEST_F(Screen, NothingIsDrawnBeforeTheFirstPicture) {
    // Before any upload, layout returns the whole output, and draw leaves the background alone.
    EXPECT_EQ(sr.layout(1100, 720), (vl::ScreenRect{0, 0, 1100, 720}));
    sr.draw({0, 0, 1100, 720}, 1.0);
    EXPECT_EQ(px(550, 360), kBorder);
}

TEST_F(Screen, PlainPictureFillsItsRectangleOnly) {
    Picture pic(64, 48, 0x336699);
    pic.at(0, 0) = 0xFF0000;
    // Without integer scaling, the 4:3 picture fills the full height. 720 * 4 / 3 gives 960 wide,
    // centred at x = (1100 - 960) / 2 = 70.
    sr.display.integer_scaling = false;
    sr.upload_frame(pic.frame(), 0);
    const vl::ScreenRect r = sr.layout(1100, 720);
    EXPECT_EQ(r, (vl::ScreenRect{70, 0, 960, 720}));
    sr.draw(r, 1.0);
    EXPECT_EQ(px(550, 360), 0x336699u);
    EXPECT_EQ(px(r.x + 2, r.y + 2), 0xFF0000u);  // top-left stays top-left
    EXPECT_EQ(px(r.x - 1, 360), kBorder);
    EXPECT_EQ(px(r.x + r.w, 360), kBorder);
    EXPECT_EQ(px(r.x + r.w - 1, 360), 0x336699u);

    // Turned a quarter counter-clockwise: the top-left pixel lands bottom-left.
    clear(10, 20, 30);
    // Rotating by 270 swaps the texture to 48 x 64 and the aspect to 3:4. 720 * 3 / 4 gives 540
    // wide, centred at x = 280.
    sr.upload_frame(pic.frame(), 270);
    EXPECT_EQ(sr.tex_w, 48);
    EXPECT_EQ(sr.tex_h, 64);
    const vl::ScreenRect t = sr.layout(1100, 720);
    EXPECT_EQ(t, (vl::ScreenRect{280, 0, 540, 720}));
    sr.draw(t, 1.0);
    EXPECT_EQ(px(t.x + 2, t.y + t.h - 3), 0xFF0000u);
    EXPECT_EQ(px(t.x + 2, t.y + 2), 0x336699u);
    EXPECT_EQ(px(t.x - 1, 100), kBorder);
}

TEST_F(Screen, OpacityAndBrightness) {
    Picture pic(32, 24, 0xC8C8C8);
    sr.upload_frame(pic.frame(), 0);
    // Opacity 0.5 blends with the background: red (200 + 10) / 2 = 105, blue (200 + 30) / 2 = 115.
    sr.draw({100, 100, 64, 48}, 0.5);
    const uint32_t half = px(130, 120);
    EXPECT_NEAR(R(half), (200 + 10) / 2, 2);
    EXPECT_NEAR(B(half), (200 + 30) / 2, 2);
    EXPECT_EQ(px(99, 120), kBorder);

    // Brightness is set before the frame is uploaded again. Half of 200 is 100, which is 0x64 on
    // every channel.
    sr.display.brightness = 0.5;
    sr.upload_frame(pic.frame(), 0);
    sr.draw({300, 100, 64, 48}, 1.0);
    EXPECT_EQ(px(330, 120), 0x646464u);
}

TEST_F(Screen, SharpFilterKeepsCrispBlocks) {
    // An 8 x 8 checkerboard drawn at 64 x 64 gives 8 output pixels per source pixel. The samples
    // below hit the centre of each block.
    Picture pic(8, 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pic.at(x, y) = ((x + y) & 1) ? 0xFFFFFF : 0x000000;
    sr.display.filter = "sharp";
    sr.upload_frame(pic.frame(), 0);
    sr.draw({0, 0, 64, 64}, 1.0);
    // The drawn size of 64 gives factor 8, held to 6, so the texture is 8 * 6 = 48. At 80 the
    // factor of 10 is also held to 6, so nothing changes. At 16 the factor is 2, giving 16.
    EXPECT_EQ(sr.sharp_w, 48);  // k = 8, held to 6
    EXPECT_EQ(sr.sharp_h, 48);
    for (int by = 0; by < 8; ++by)
        for (int bx = 0; bx < 8; ++bx) {
            const uint32_t c = px(bx * 8 + 4, by * 8 + 4);
            EXPECT_EQ(c, ((bx + by) & 1) ? 0xFFFFFFu : 0u) << bx << "," << by;
        }
    sr.draw({0, 0, 80, 80}, 1.0);  // same factor: the texture is kept
    EXPECT_EQ(sr.sharp_w, 48);
    sr.draw({0, 0, 16, 16}, 1.0);
    EXPECT_EQ(sr.sharp_w, 16);  // k = 2
}

// Every CRT effect starts switched off, so each test turns on only the one it measures.
class Crt : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        sr.display.crt = true;
        sr.display.scanlines = 0;
        sr.display.mask = "none";
        sr.display.curvature = 0;
        sr.display.glow = 0;
    }
};

TEST_F(Crt, ScanlinesFollowThePicturesLines) {
    Picture pic(64, 48, 0xFFFFFF);
    sr.display.scanlines = 0.45;
    sr.upload_frame(pic.frame(), 0);
    // A 64 x 48 picture drawn 256 x 192 gives four rows per picture line. Stepping y by 7, which
    // is 3 mod 4, visits all four rows of the brightness profile.
    sr.draw({100, 100, 256, 192}, 1.0);  // four output rows per game line
    const int profile[4] = {157, 238, 238, 157};
    for (int y = 0; y < 192; y += 7) {
        const uint32_t c = px(200, 100 + y);
        EXPECT_NEAR(R(c), profile[y % 4], 4) << "row " << y;
        EXPECT_EQ(px(260, 100 + y), c);  // constant along the line
    }
    // The scanline pass stays inside its rectangle on both sides.
    EXPECT_EQ(px(99, 150), kBorder);
    EXPECT_EQ(px(100 + 256, 150), kBorder);

    // Turned a quarter, the lines run vertically.
    clear(10, 20, 30);
    // Rotated by 90, the 48 x 64 texture drawn 192 x 256 still has four pixels per line, now
    // counted along x.
    sr.upload_frame(pic.frame(), 90);
    sr.draw({100, 100, 192, 256}, 1.0);
    for (int x = 0; x < 192; x += 5) {
        const uint32_t c = px(100 + x, 200);
        EXPECT_NEAR(R(c), profile[x % 4], 4) << "column " << x;
        EXPECT_EQ(px(100 + x, 260), c);
    }
}

TEST_F(Crt, ApertureMaskAndLift) {
    Picture pic(64, 48, 0xFFFFFF);
    // Each pixel keeps one channel at 255, and the other two read 174, which is 165 plus the lift
    // of 9. The full channel moves red, green, blue every column, so x % 3 picks it.
    sr.display.mask = "aperture";
    sr.display.mask_strength = 0.35;
    sr.upload_frame(pic.frame(), 0);
    // Whole mesh cells (4 x 4 pixels), so the composition is copied 1:1.
    sr.draw({100, 100, 128, 96}, 1.0);
    // 165 on the dark channels, lifted by 0.35 * 28 = 9.
    for (int x = 0; x < 6; ++x) {
        const uint32_t c = px(100 + x, 150);
        const int ch[3] = {R(c), G(c), B(c)};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(ch[k], k == x % 3 ? 255 : 174) << x << " ch " << k;
    }
    // The mask texture matches the drawn 128 x 96 rectangle one to one.
    EXPECT_EQ(sr.mask_w, 128);
    EXPECT_EQ(sr.mask_h, 96);
}

TEST_F(Crt, CurvatureDrawsTheCornersInwardAndDarker) {
    Picture pic(64, 48, 0xFFFFFF);
    // With full curvature, the corner pixels of the 320 x 240 rectangle show the background. The
    // middle of the left edge is drawn but dimmer, and the centre (260, 220) stays near full
    // white.
    sr.display.curvature = 1.0;
    sr.upload_frame(pic.frame(), 0);
    sr.draw({100, 100, 320, 240}, 1.0);
    EXPECT_GE(R(px(260, 220)), 250);
    EXPECT_EQ(px(101, 101), kBorder);  // the corner is pulled in
    EXPECT_EQ(px(418, 338), kBorder);
    EXPECT_NE(px(101, 220), kBorder);  // the middle of an edge stays
    EXPECT_LT(R(px(101, 220)), 200);   // darkened by the vignette
    EXPECT_LT(R(px(125, 120)), 220);
}

TEST_F(Crt, OpacityGlowAndPlainFallback) {
    // The left half (x < 32) is white and the right half black. Output x 230 is 130 of 256 px in,
    // which is source x 32.5, in the black half.
    Picture pic(64, 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) pic.at(x, y) = 0xFFFFFF;
    sr.upload_frame(pic.frame(), 0);
    sr.draw({100, 100, 256, 192}, 1.0);
    EXPECT_EQ(R(px(100 + 130, 200)), 0);
    sr.display.glow = 1.0;
    sr.draw({100, 100, 256, 192}, 1.0);
    EXPECT_GT(R(px(100 + 130, 200)), 0);  // the glow bleeds into the dark half
    // The glow texture is 16 x 12, a quarter of the 64 x 48 picture on each side.
    ASSERT_NE(sr.glow_tex, nullptr);
    int gw, gh;
    SDL_QueryTexture(sr.glow_tex, nullptr, nullptr, &gw, &gh);
    EXPECT_EQ(gw, 16);
    EXPECT_EQ(gh, 12);

    // With glow off, opacity 0.5 gives (255 + 10) / 2 = 132 red at x = 150, in the white half.
    sr.display.glow = 0;
    clear(10, 20, 30);
    sr.draw({100, 100, 256, 192}, 0.5);
    EXPECT_NEAR(R(px(150, 200)), (255 + 10) / 2, 2);
}

TEST_F(Crt, HostileSettingsDegradeGracefully) {
    // The settings hold NaN, negative, out-of-range and unknown values. The checks ask only for
    // bounded results: lookup-table entries at most 255, a layout within four times the output,
    // and a mask no larger than kCrtMaxPixels.
    Picture pic(64, 48, 0x808080);
    sr.display.glow = 5.0;
    sr.display.gamma = -1.0;
    sr.display.brightness = kNaN;
    sr.display.scanlines = kNaN;
    sr.display.mask = "shadow";
    sr.display.mask_strength = 40;
    sr.display.curvature = -3;
    sr.display.integer_scaling = false;
    sr.display.zoom = 1e9;
    sr.upload_frame(pic.frame(), 0);
    for (int i = 0; i < 256; ++i) ASSERT_LE(sr.lut[i], 255);
    const vl::ScreenRect r = sr.layout(1100, 720);
    EXPECT_LE(r.w, 4 * 1100);
    EXPECT_LE(r.h, 4 * 720);
    sr.draw(r, 1.0);
    EXPECT_LE(int64_t(sr.mask_w) * sr.mask_h, vl::kCrtMaxPixels);
    // Back at zoom 1, the mask width must equal the new rectangle's width, and nothing may be
    // drawn left of the picture.
    sr.display.zoom = 1.0;
    clear(10, 20, 30);
    const vl::ScreenRect r1 = sr.layout(1100, 720);
    sr.draw(r1, 1.0);
    EXPECT_EQ(sr.mask_w, r1.w);
    EXPECT_EQ(px(r1.x - 1, 360), kBorder);
}

class Wallpaper : public Screen {
protected:
    std::string dir;
    void SetUp() override {
        Screen::SetUp();
        // The directory name includes the process id so concurrent runs don't share files.
        // TearDown removes it before the screen is torn down.
        dir = (std::filesystem::temp_directory_path() / ("vl-wall-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        Screen::TearDown();
    }
};

TEST_F(Wallpaper, DecodedOnceAndCachedByPath) {
    std::vector<uint32_t> img(40 * 30, 0x00FF8000);
    const std::string path = dir + "/w.png";
    // The last argument equals the width, 40, for this tightly packed buffer.
    ASSERT_TRUE(vl::save_png(path, img.data(), 40, 30, 40));
    sr.display.wallpaper = path;
    SDL_Texture* t = sr.wallpaper_texture(renderer);
    ASSERT_NE(t, nullptr);
    int w, h;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // Copying with null rectangles stretches the texture over the whole output, so any sampled
    // pixel shows the wallpaper colour.
    SDL_RenderCopy(renderer, t, nullptr, nullptr);
    EXPECT_EQ(px(500, 300), 0xFF8000u);
    // The file is gone, yet the same texture comes back, so the cache is keyed by the path string
    // and nothing is decoded again.
    std::filesystem::remove(path);
    EXPECT_EQ(sr.wallpaper_texture(renderer), t);  // not read again
    sr.display.wallpaper = "";
    EXPECT_EQ(sr.wallpaper_texture(renderer), nullptr);
}

TEST_F(Wallpaper, BadFilesGiveNullOncePerPath) {
    const std::string junk = dir + "/junk.png";
    // A file that is not an image yields null and a non-empty error, and wallpaper_key records its
    // path. A missing file also gives null.
    std::ofstream(junk) << "definitely not an image";
    sr.display.wallpaper = junk;
    EXPECT_EQ(sr.wallpaper_texture(renderer), nullptr);
    EXPECT_FALSE(sr.wallpaper_error.empty());
    EXPECT_EQ(sr.wallpaper_key, junk);
    sr.display.wallpaper = dir + "/missing.png";
    EXPECT_EQ(sr.wallpaper_texture(renderer), nullptr);
}

TEST_F(Wallpaper, OversizedImageIsRefusedBeforeDecoding) {
    // A PNG whose header declares 12,000 x 12,000 pixels: tiny file, huge picture.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Appends v as four big-endian bytes, the byte order PNG uses for header integers.
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) png.push_back(uint8_t(v >> s));
    };
    be32(12000);
    be32(12000);
    png.insert(png.end(), {8, 6, 0, 0, 0});
    be32(0);  // CRC, not checked
    const std::string path = dir + "/huge.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    sr.display.wallpaper = path;
    // The refusal names the size in its message, which is checked by searching for "too large".
    EXPECT_EQ(sr.wallpaper_texture(renderer), nullptr);
    EXPECT_NE(sr.wallpaper_error.find("too large"), std::string::npos) << sr.wallpaper_error;
}

// ---- menu drawing ------------------------------------------------------------------

class MenuDraw : public Canvas {
protected:
    vl::Menu menu;
    // The backing state read and written by the toggle items' lambdas.
    bool flag = true;
    // The column: with s = 1 the list starts at T = 40 + 32 + 18 = 90.
    static constexpr double X = 50, Y = 40, W = 500;
    static constexpr double T = 90;

    // Item indices: 0 is the header FIRST, 1 info, 2 toggle, 3 the header SECOND, 4 a button. The
    // hit and selection tests below use these indices.
    std::unique_ptr<vl::MenuPage> mixed_page() {
        auto p = std::make_unique<vl::MenuPage>();
        p->title = "TITLE";
        p->items.push_back(vl::MenuItem::header("FIRST"));
        p->items.push_back(vl::MenuItem::info("Info", [] { return std::string("v1"); }, "some help"));
        p->items.push_back(vl::MenuItem::toggle("Toggle", "", [this] { return flag; },
                                                [this](bool v) { flag = v; }));
        p->items.push_back(vl::MenuItem::header("SECOND"));
        p->items.push_back(vl::MenuItem::button("Button", "", [] {}, true));
        return p;
    }
    // A shared call with a default height of 600 and time 0.
    void draw(double h = 600) { menu.draw(gfx, theme, X, Y, W, h, 0.0); }
};

TEST_F(MenuDraw, RowsAndHitRectangles) {
    menu.push(mixed_page());
    // Setting transition to 1.0 skips the slide after push, so rows sit at their final x.
    menu.transition = 1.0;
    draw();
    ASSERT_EQ(menu.hits.size(), 3u);
    const int idx[3] = {1, 2, 4};
    // Headers are not hit rows. The first header takes 30 px and the second 38 px, so rows 1, 2
    // and 4 start at T + 30, T + 70 and T + 148. Each hit is 40 tall and reaches 10 px past both
    // sides of the column.
    const double ys[3] = {T + 30, T + 70, T + 110 + 38};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.hits[i].index, idx[i]);
        EXPECT_DOUBLE_EQ(menu.hits[i].x, X - 10);
        EXPECT_DOUBLE_EQ(menu.hits[i].y, ys[i]);
        EXPECT_DOUBLE_EQ(menu.hits[i].w, W + 20);
        EXPECT_DOUBLE_EQ(menu.hits[i].h, 40);
    }
    // Selection starts on the first selectable item, skipping header 0.
    EXPECT_EQ(menu.top()->selected, 1);
    EXPECT_DOUBLE_EQ(menu.top()->highlight_y, T + 30);
    // The pointer now hits the drawn rows.
    menu.mouse(X + 100, T + 70 + 20, false, 0);
    EXPECT_EQ(menu.top()->selected, 2);
}

TEST_F(MenuDraw, HighlightAndToggleColours) {
    menu.push(mixed_page());
    menu.transition = 1.0;
    menu.top()->selected = 4;  // the button; the toggle (on) is not selected
    // highlight_y moves toward the selected row a step per draw, so forty draws let it settle on
    // row 4.
    for (int i = 0; i < 40; ++i) draw();
    const double rb = T + 110 + 38;
    EXPECT_NEAR(menu.top()->highlight_y, rb, 0.01);
    // The highlight bar is accent-coloured in the middle of the row.
    clear(0, 0, 0);
    draw();
    uint32_t c = px(int(X + W / 2), int(rb + 20));
    EXPECT_NEAR(R(c), vl::color_r(theme.accent), 20);
    EXPECT_NEAR(G(c), vl::color_g(theme.accent), 20);
    // The accent2 bar at its left end.
    c = px(int(X - 8), int(rb + 20));
    EXPECT_NEAR(R(c), vl::color_r(theme.accent2), 12);
    // Toggle on, not selected: accent pill, knob at its right end in highlight_text.
    const double q = X + W - 6, ry = T + 70;
    c = px(int(q - 11), int(ry + 20));
    EXPECT_NEAR(R(c), vl::color_r(theme.highlight_text), 12);
    c = px(int(q - 46 + 11), int(ry + 20));
    EXPECT_NEAR(R(c), vl::color_r(theme.accent), 12);
    // Off: the knob moves to the left end in the text colour.
    flag = false;
    clear(0, 0, 0);
    draw();
    c = px(int(q - 46 + 11), int(ry + 20));
    EXPECT_NEAR(G(c), vl::color_g(theme.text), 12);
}

TEST_F(MenuDraw, ChoiceArrowsAndDimmedRows) {
    std::string v1 = "b", v2 = "b";
    auto p = std::make_unique<vl::MenuPage>();
    p->title = "T";
    const std::vector<vl::Choice> opts = {{"a", "Alpha"}, {"b", "Beta"}};
    p->items.push_back(vl::MenuItem::choice("One", "", opts, [&] { return v1; },
                                            [&](const std::string& v) { v1 = v; }));
    p->items.push_back(vl::MenuItem::choice("Two", "", opts, [&] { return v2; },
                                            [&](const std::string& v) { v2 = v; }));
    p->items.push_back(vl::MenuItem::button("Enabled", "", {}));
    auto off = vl::MenuItem::button("Disabled", "", {});
    off.enabled = [] { return false; };
    p->items.push_back(off);
    menu.push(std::move(p));
    menu.transition = 1.0;
    draw();
    // Scans the half-open rectangle and returns the brightest red, reporting the dimmest red
    // through min_r.
    auto region_max_r = [&](double x0, double y0, double x1, double y1, int& min_r) {
        int best = 0;
        min_r = 255;
        for (int y = int(y0); y < int(y1); ++y)
            for (int x = int(x0); x < int(x1); ++x) {
                const int r = R(px(x, y));
                best = std::max(best, r);
                min_r = std::min(min_r, r);
            }
        return best;
    };
    const double q = X + W - 6;
    int lo;
    // Selected row (over the accent bar): a dark ">" at the right end.
    region_max_r(q - 12, T + 8, q, T + 32, lo);
    EXPECT_LT(lo, 100);
    // Unselected row: its value ends 18 pixels earlier, no arrow.
    EXPECT_EQ(region_max_r(q - 12, T + 48, q + 4, T + 72, lo), 0);
    EXPECT_GT(region_max_r(q - 80, T + 48, q - 18, T + 72, lo), 100);  // "Beta"
    // A disabled label is much dimmer than an enabled one.
    const int enabled = region_max_r(X + 8, T + 88, X + 100, T + 112, lo);
    const int disabled = region_max_r(X + 8, T + 128, X + 100, T + 152, lo);
    EXPECT_GT(enabled, 200);
    EXPECT_GT(disabled, 0);
    EXPECT_LT(disabled, 0.6 * enabled);
}

TEST_F(MenuDraw, SlideAfterPushAndPop) {
    // A push starts from transition 0 with rows offset 40 px to the right. A pop offsets them 40
    // px to the left, and tick(1.0) ends the slide.
    menu.push(mixed_page());  // transition 0, from the right
    draw();
    ASSERT_FALSE(menu.hits.empty());
    EXPECT_DOUBLE_EQ(menu.hits[0].x, X + 40 - 10);
    menu.push(mixed_page());
    menu.pop();  // from the left
    draw();
    EXPECT_DOUBLE_EQ(menu.hits[0].x, X - 40 - 10);
    menu.tick(1.0);
    draw();
    EXPECT_DOUBLE_EQ(menu.hits[0].x, X - 10);
}

TEST_F(MenuDraw, ScrollEasesTowardTheSelectedRow) {
    auto p = std::make_unique<vl::MenuPage>();
    p->title = "LONG";
    for (int i = 0; i < 30; ++i) p->items.push_back(vl::MenuItem::button(vl::format("Row %d", i), "", {}));
    menu.push(std::move(p));
    menu.transition = 1.0;
    // T - Y is 50, so h = 514 leaves a 400 px list. Thirty 40 px rows make 1200 px, and the
    // furthest scroll is 1200 - 400 = 800. One draw covers 0.35 of the remaining distance, which
    // is 280.
    const double h = 400 + 64 + T - Y;  // a list area 400 high
    menu.top()->selected = 29;
    draw(h);
    EXPECT_NEAR(menu.top()->scroll, 0.35 * 800, 1e-9);  // one step toward 800
    for (int i = 0; i < 80; ++i) draw(h);
    EXPECT_NEAR(menu.top()->scroll, 800, 0.01);
    // Only the rows inside the list area (and one partly above) are hit rectangles.
    for (const auto& r : menu.hits) {
        EXPECT_GE(r.y + 40, T);
        EXPECT_LE(r.y, T + 400);
    }
    EXPECT_EQ(menu.hits.back().index, 29);
    // Back to the top: the scroll returns to 0.
    menu.top()->selected = 0;
    for (int i = 0; i < 80; ++i) draw(h);
    EXPECT_NEAR(menu.top()->scroll, 0, 0.01);
    EXPECT_EQ(menu.hits.front().index, 0);
}

TEST_F(MenuDraw, ValuesEndAtAPanelBesideTheList) {
    std::string choice = "b";
    double level = 0.5;
    auto p = std::make_unique<vl::MenuPage>();
    p->title = "T";
    p->items.push_back(vl::MenuItem::button("Sel", "", {}));
    p->items.push_back(vl::MenuItem::button("Gap", "", {}));
    auto value = vl::MenuItem::button("A", "", {});
    value.value_text = [] { return std::string("2026-12-13 02:58:36"); };
    p->items.push_back(value);
    auto sub = vl::MenuItem::button("B", "", {}, true);
    sub.value_text = [] { return std::string("some value"); };
    p->items.push_back(sub);
    p->items.push_back(vl::MenuItem::toggle("C", "", [this] { return flag; }, [this](bool v) { flag = v; }));
    p->items.push_back(vl::MenuItem::choice("D", "", {{"a", "Alpha"}, {"b", "Beta"}}, [&] { return choice; },
                                            [&](const std::string& v) { choice = v; }));
    p->items.push_back(vl::MenuItem::slider("E", "", [&] { return level; }, [&](double v) { level = v; }, nullptr,
                                            0.0, 1.0, 0.1));
    p->items.push_back(vl::MenuItem::info("F", [] { return std::string("a rather long information text"); }));
    menu.push(std::move(p));
    menu.transition = 1.0;
    const int w = surface->w, h = surface->h;
    // Renders one frame with the given value edge and returns every pixel, so whole frames can be
    // compared for equality.
    auto frame = [&](double edge) {
        clear(0, 0, 0);
        menu.draw(gfx, theme, X, Y, W, 600, 0.0, edge);
        std::vector<uint32_t> all(size_t(w) * h);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), w * 4);
        return all;
    };
    // An edge at or beyond the column's end changes nothing at all.
    const auto plain = frame(std::numeric_limits<double>::infinity());
    EXPECT_EQ(frame(X + W), plain);
    EXPECT_EQ(frame(X + W + 300), plain);

    // An edge inside the column: the values are laid out as in a column
    // that ends there. Rows 2 to 7 lie below the highlight; the labels are
    // single letters left of x = X + 40.
    const double edge = X + 0.62 * W, q = edge - 6;
    const double room = 0.38 * 0.62 * W - 30;  // for the text of a button or information row
    const auto cut = frame(edge);
    const struct {
        int row;
        double end;      // where the row's values end, right of them nothing
        double leftmost;  // where they may begin at the earliest
    } rows[] = {
        {2, q, q - room},
        {3, q, q - 24 - room},  // after the sub-page marker
        {4, q, q - 46 - 10 - 40},
        {5, q - 18, q - 18 - (0.58 * 0.62 * W - 30 - 36)},  // a choice that is not selected
        {6, q, q - 0.3 * 0.62 * W - 70 - 8},  // the slider's track and knob
        {7, q, q - room},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        int right = -1, left = w;
        // No headers on this page, so row r spans T + 40r to T + 40r + 40. Scanning from X + 40
        // skips the one-letter labels.
        for (int y = int(T) + 40 * r.row; y < int(T) + 40 * r.row + 40; ++y)
            for (int x = int(X + 40); x < w; ++x)
                if (cut[size_t(y) * w + x] & 0xFFFFFF) {
                    right = std::max(right, x);
                    left = std::min(left, x);
                }
        EXPECT_LE(right, r.end);
        EXPECT_GE(right, r.end - 6);
        EXPECT_GE(left, r.leftmost - 1);
    }
}

TEST_F(MenuDraw, HiddenSelectionAndEmptyPages) {
    auto p = mixed_page();
    // The toggle at index 2 is hidden and selected. highlight_y falls back to T, and only the info
    // row and the button remain as hits.
    p->items[2].visible = [] { return false; };
    menu.push(std::move(p));
    menu.transition = 1.0;
    menu.top()->selected = 2;  // hidden
    draw();
    EXPECT_DOUBLE_EQ(menu.top()->highlight_y, T);
    EXPECT_EQ(menu.hits.size(), 2u);

    // An empty page, or a menu with no page at all, draws with no hits and does not fail.
    menu.replace(std::make_unique<vl::MenuPage>(), false);
    draw();
    EXPECT_TRUE(menu.hits.empty());
    vl::Menu none;
    none.draw(gfx, theme, X, Y, W, 600, 0.0);
    EXPECT_TRUE(none.hits.empty());
}

// ---- gadgets -----------------------------------------------------------------------

class FakeAdapter : public vl::GameAdapter {
public:
    // Only has_text changes between the cases. gadget_text always succeeds with the text "12345".
    bool has = false;
    vl::GameInfo info() override { return {}; }
    vl::GameCapabilities capabilities() override { return {}; }
    vl::RomRequirement rom_requirement() override { return {}; }
    const std::vector<vl::InputAction>& input_actions() override { return actions; }
    bool load(const std::string&, std::string&) override { return false; }
    void reset() override {}
    void run_frame(const std::vector<uint8_t>&) override {}
    vl::VideoFrame video() override { return {}; }
    int64_t read_audio(int16_t*, int) override { return 0; }
    bool save_state(std::vector<uint8_t>&) override { return false; }
    bool load_state(const uint8_t*, size_t) override { return false; }
    std::string state_key() override { return ""; }
    bool redraw() override { return false; }
    void load_nv(const std::string&) override {}
    void save_nv(const std::string&) override {}
    bool gadget_text(const vl::Gadget&, vl::GadgetText& out) override {
        out.text = "12345";
        out.has_text = has;
        return true;
    }
    std::vector<vl::ServiceCommand> service_commands() override { return {}; }
    bool run_command(const std::string&, std::string&) override { return false; }
    void about_rows(std::vector<std::pair<std::string, std::string>>&) override {}
    std::vector<vl::InputAction> actions;
};

class GadgetDraw : public Canvas {
protected:
    vl::Gadgets gadgets;
    FakeAdapter adapter;
    vl::GadgetStats stats;
    void SetUp() override {
        Canvas::SetUp();
        vl::GameCapabilities caps;
        caps.gadgets = {{"score", "SCORE"}};
        // The capabilities add one game gadget, "score", next to the built-in ones, with an empty
        // json configuration.
        gadgets.reset(caps, nlohmann::json());
        stats.adapter = &adapter;
        stats.fps = 60;
    }
    bool any_ink() {
        int a, b, c, d;
        return ink_box(a, b, c, d);
    }
};

TEST_F(GadgetDraw, MasterSwitchAndArrangeSelection) {
    gadgets.find("fps")->on = true;
    gadgets.enabled = false;
    // With the master switch off and -1 meaning no panel is being arranged, nothing is drawn even
    // though fps is on.
    gadgets.draw(gfx, theme, stats, -1);
    EXPECT_FALSE(any_ink());
    // Arranging: the selected panel shows though off, with its outline.
    gadgets.draw(gfx, theme, stats, 3);  // "playtime", off
    int x0, y0, x1, y1;
    ASSERT_TRUE(ink_box(x0, y0, x1, y1));
    // The panel sits at 2% of the width, 22 px, and its outline starts 2 px further left, at 20.
    EXPECT_EQ(x0, int(1100 * 0.02) - 2);
    EXPECT_NEAR(R(px(20, 216 + 10)), vl::color_r(theme.accent2), 2);  // the outline
    // The fps panel at 6% of the height is on and drawn while arranging. The frametime panel at
    // 17% is off and stays dark.
    EXPECT_TRUE(lit(int(1100 * 0.02) + 100, int(720 * 0.06) + 30));  // fps, on, drawn too
    EXPECT_FALSE(lit(int(1100 * 0.02) + 100, int(720 * 0.17) + 30));  // frametime, off
}

TEST_F(GadgetDraw, GamePanelWithoutValueHidesWhilePlaying) {
    // Index 4 is the score panel. Without a value it is hidden in play but drawn while being
    // arranged. With a value, or with no adapter at all, it is drawn in play.
    vl::Gadget* g = gadgets.find("score");
    g->on = true;
    adapter.has = false;
    gadgets.draw(gfx, theme, stats, -1);
    EXPECT_FALSE(any_ink());
    gadgets.draw(gfx, theme, stats, 4);
    EXPECT_TRUE(lit(int(1100 * 0.8) + 100, int(720 * 0.06) + 5));
    clear(0, 0, 0);
    adapter.has = true;
    gadgets.draw(gfx, theme, stats, -1);
    EXPECT_TRUE(lit(int(1100 * 0.8) + 100, int(720 * 0.06) + 5));
    clear(0, 0, 0);
    stats.adapter = nullptr;  // no adapter: an empty value, panel still shown
    gadgets.draw(gfx, theme, stats, -1);
    EXPECT_TRUE(lit(int(1100 * 0.8) + 100, int(720 * 0.06) + 5));
}

TEST_F(GadgetDraw, InputPanelSizeStickAndButtons) {
    vl::Gadget* g = gadgets.find("input");
    g->on = true;
    // At scale 1.5 the panel's ink fills exactly 300 x 177 px from (110, 72).
    g->scale = 1.5;
    g->x = 0.1;
    g->y = 0.1;
    using K = vl::InputKind;
    adapter.actions = {
        {"p1.up", "Up", 0, int32_t(K::Up), ""}, {"p1.right", "Right", 0, int32_t(K::Right), ""},
        {"p1.b1", "Shot", 0, int32_t(K::Button), "A"}, {"p1.b2", "Bomb", 0, int32_t(K::Button), "B"},
        {"p1.b3", "Special", 0, int32_t(K::Button), "C"},
    };
    // The held flags follow the action order: up and right are held, so the knob leans up-right.
    // Bomb ("B") is held, while Shot ("A") and Special are not.
    const std::vector<uint8_t> held = {1, 1, 0, 1, 0};
    stats.actions = &adapter.actions;
    stats.game_input = &held;
    gadgets.draw(gfx, theme, stats, -1);
    const int X = 110, Y = 72;  // 1100 * 0.1, 720 * 0.1
    int x0, y0, x1, y1;
    ASSERT_TRUE(ink_box(x0, y0, x1, y1));
    EXPECT_EQ(x0, X);
    EXPECT_EQ(y0, Y);
    EXPECT_EQ(x1, X + 300 - 1);
    EXPECT_EQ(y1, Y + 177 - 1);
    // Knob up and right of the well's centre (39 px radius well).
    const double cx = X + 66, cy = Y + 108, Rw = 39;
    uint32_t c = px(int(cx + 0.55 * Rw), int(cy - 0.55 * Rw));
    EXPECT_NEAR(R(c), vl::color_r(theme.accent), 2);
    EXPECT_NEAR(G(c), vl::color_g(theme.accent), 2);
    c = px(int(cx - 0.8 * Rw), int(cy + 0.1 * Rw));  // well, not knob
    EXPECT_NE(R(c), vl::color_r(theme.accent));
    // Button B (pressed) in accent2, A not: sample each circle off its glyph.
    const double bx = X + 138 + 45 * 1 + 18, ax = X + 138 + 18;
    c = px(int(bx - 10), int(cy + 10));
    EXPECT_NEAR(R(c), vl::color_r(theme.accent2), 2);
    c = px(int(ax - 10), int(cy + 10));
    EXPECT_NE(R(c), vl::color_r(theme.accent2));
}

}  // namespace

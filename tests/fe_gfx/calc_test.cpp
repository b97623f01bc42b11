// The arithmetic of the drawing layer, the screen renderer and the gadgets:
// no renderer is involved, so these run under the sanitizers too.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gadgets.h"
#include "gfx.h"
#include "screen_renderer.h"
#include "settings.h"

namespace {

// A quiet NaN and an infinity are fed to the calculations below as hostile inputs: sizes, zoom,
// display numbers and play times that must still come out finite and within their ranges.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps the low byte of an ARGB word; the scanline test also checks that the green and red bytes
// equal it, so this one byte stands for the grey level.
uint32_t grey_of(uint32_t argb) { return argb & 0xFF; }

// ---- interface scale, atlas sizes, word wrap --------------------------------

TEST(GfxCalc, InterfaceScaleFollowsTheReferenceLayoutWithAFloor) {
    // The expected scales agree with the smaller of w / 1100 and h / 720, floored at 0.5: 1280x400
    // gives min(1.16, 0.556) = 0.556, 400x300 gives min(0.364, 0.417) and is raised to 0.5, and an
    // empty window also takes the floor.
    struct Case { int w, h; double scale; } cases[] = {
        {1100, 720, 1.0}, {2200, 1440, 2.0}, {1280, 400, 400.0 / 720}, {400, 300, 0.5},
        {1280, 800, 800.0 / 720}, {0, 0, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(vl::interface_scale(c.w, c.h), c.scale, 1e-9) << c.w << "x" << c.h;
}

// Sizes round to the nearest pixel (23.5 to 24, 23.49 to 23), and anything below 6, negative or
// NaN becomes 6. Above 192 the size is capped and the stretch makes up the rest (384 is 192
// stretched by 2). An infinite size ends at a stretch of 16, and 191.6 rounds up without any
// stretch.
TEST(GfxCalc, AtlasPixelSizeRoundsRaisesAndCaps) {
    struct Case { double size; int px; double stretch; } cases[] = {
        {4.4, 6, 1.0}, {23.5, 24, 1.0}, {23.49, 23, 1.0}, {-3, 6, 1.0}, {kNaN, 6, 1.0},
        {191.6, 192, 1.0}, {384.0, 192, 2.0}, {kInf, 192, 16.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vl::atlas_pixel_size(c.size), c.px) << c.size;
        EXPECT_DOUBLE_EQ(vl::atlas_stretch(c.size), c.stretch) << c.size;
    }
}

// The rows pin the edges where the atlas doubles: sizes up to 86 fit in 1024, 87 to 122 need 2048,
// 123 needs 4096, and the largest size, 192, needs 8192.
TEST(GfxCalc, AtlasHeightIsThePowerOfTwoThatHoldsTheGlyphs) {
    struct Case { int px, h; } cases[] = {{6, 1024}, {86, 1024}, {87, 2048}, {122, 2048}, {123, 4096},
                                          {192, 8192}};
    for (const auto& c : cases) EXPECT_EQ(vl::atlas_height(c.px), c.h) << c.px;
}

// Every byte 10 pixels wide: widths that do not depend on a font.
double mono(const std::string& s) { return 10.0 * s.size(); }

// With ten pixels per byte, "one two" is 70 wide and still fits a limit of 70, so the limit is
// inclusive. Runs of spaces collapse, and leading and trailing blanks go. A trailing newline adds
// no empty line, while leading newlines each give an empty one. A word wider than the limit stands
// alone rather than being cut.
TEST(GfxCalc, WrapLines) {
    using V = std::vector<std::string>;
    struct Case { std::string text; double max; V lines; } cases[] = {
        {"a  b\n\nc", 1000, V{"a b", "", "c"}},
        {"abc\n", 1000, V{"abc"}},
        {"", 1000, V{}},
        {"   ", 1000, V{}},
        {"  lead and trail  ", 1000, V{"lead and trail"}},
        {"one two three", 70, V{"one two", "three"}},
        {"one two three", 30, V{"one", "two", "three"}},
        {"tiny enormousword x", 60, V{"tiny", "enormousword", "x"}},
        {"enormousword", 10, V{"enormousword"}},
        {"\n\nx", 100, V{"", "", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vl::wrap_lines(c.text, c.max, mono), c.lines) << "text: " << c.text;
}

// Only bytes from space to tilde keep their own glyph; control bytes, DEL and every byte above 127
// fall back to the question mark, so multi-byte text shows one mark per byte.
TEST(GfxCalc, GlyphCodeMapsEveryByteOutsidePrintableAsciiToQuestionMark) {
    EXPECT_EQ(vl::glyph_code('A'), 'A');
    EXPECT_EQ(vl::glyph_code(' '), ' ');
    EXPECT_EQ(vl::glyph_code('~'), '~');
    for (int c : {0, 9, 10, 31, 127, 0xC3, 0xA9, 0xFF}) EXPECT_EQ(vl::glyph_code(c), '?') << c;
}

// ---- screen renderer: orientation, upload, table ----------------------------

TEST(ScreenCalc, EffectiveRotation) {
    // "tate" keeps a native 90 or 270 but turns an unturned game to 270, "yoko" always gives 0,
    // and "auto" or an unknown name keeps the native rotation.
    struct Case { const char* orientation; int native, result; } cases[] = {
        {"tate", 0, 270}, {"tate", 90, 90}, {"tate", 270, 270}, {"yoko", 270, 0}, {"yoko", 90, 0},
        {"auto", 270, 270}, {"auto", 0, 0}, {"sideways", 180, 180},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vl::effective_rotation(c.orientation, c.native), c.result)
            << c.orientation << " " << c.native;
}

// A frame whose every pixel is distinct: (row << 12) | column.
struct TestFrame {
    int w, h;
    std::vector<uint32_t> px;
    // Cells in the padding keep a filler value outside the (row << 12) | column pattern, so an
    // upload that read past a row's width would show up as a wrong pixel. For example, row 2,
    // column 5 holds 0x2005.
    TestFrame(int w_, int h_, int pad = 0) : w(w_), h(h_), px(size_t(w_ + pad) * h_, 0xDEADBEEF) {
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) px[size_t(i) * (w + pad) + j] = uint32_t(i) << 12 | uint32_t(j);
        // The pitch is in bytes: four per pixel, including the pad, so 320 pixels plus 7 gives
        // 1308.
        pitch = (w + pad) * 4;
    }
    int pitch;
    // The returned frame points into px, so the TestFrame must outlive every use of it.
    vl::VideoFrame frame() const {
        vl::VideoFrame f;
        f.pixels = px.data();
        f.width = w;
        f.height = h;
        f.pitch = pitch;
        f.aspect = 4.0 / 3.0;
        return f;
    }
};

// Each case traces one source pixel. At 90 the source's top-left lands at the top-right of a
// 240-wide texture; at 180, (10, 20) lands at (239 - 10, 319 - 20) = (229, 299).
TEST(ScreenCalc, UploadTurnsThePicture) {
    // Where the source pixel (row, column) lands for each rotation.
    struct Case { int rotation, tex_w, tex_h; int src_r, src_c, dst_r, dst_c; } cases[] = {
        {0, 320, 240, 0, 0, 0, 0},      {0, 320, 240, 239, 319, 239, 319},
        {90, 240, 320, 0, 0, 0, 239},   {90, 240, 320, 239, 0, 0, 0},
        {180, 320, 240, 0, 0, 239, 319}, {180, 320, 240, 10, 20, 229, 299},
        {270, 240, 320, 0, 0, 319, 0},  {270, 240, 320, 0, 319, 0, 0},
        {270, 240, 320, 239, 319, 0, 239},
    };
    // The padded pitch checks that the upload steps rows by the pitch and not by the width.
    const TestFrame tf(320, 240, 7);  // a pitch longer than a row
    for (const auto& c : cases) {
        vl::ScreenRenderer sr;
        sr.convert_frame(tf.frame(), c.rotation);  // "auto": the native rotation
        ASSERT_EQ(sr.rotation, c.rotation);
        EXPECT_EQ(sr.rotated, c.rotation == 90 || c.rotation == 270);
        // The count of source lines stays 240, the frame's own height, whatever the rotation.
        EXPECT_EQ(sr.src_lines, 240);
        ASSERT_EQ(sr.tex_w, c.tex_w);
        ASSERT_EQ(sr.tex_h, c.tex_h);
        ASSERT_EQ(sr.pixels.size(), size_t(c.tex_w) * c.tex_h);
        // The expected pixel is the source value with its alpha forced to 0xFF, since the upload
        // makes every pixel opaque.
        EXPECT_EQ(sr.pixels[size_t(c.dst_r) * sr.tex_w + c.dst_c],
                  0xFF000000u | uint32_t(c.src_r) << 12 | uint32_t(c.src_c))
            << "rotation " << c.rotation << " source " << c.src_r << "," << c.src_c;
    }
}

// A 16x12 frame keeps each payload below 2^24, so a bitmap of that many flags can mark each one. A
// repeated payload means one source pixel was written twice while another was lost.
TEST(ScreenCalc, UploadIsAPermutationWithOpaqueAlpha) {
    const TestFrame tf(16, 12);
    for (int rot : {0, 90, 180, 270}) {
        vl::ScreenRenderer sr;
        sr.convert_frame(tf.frame(), rot);
        std::vector<bool> seen(size_t(1) << 24);
        for (uint32_t p : sr.pixels) {
            ASSERT_EQ(p >> 24, 0xFFu);
            const uint32_t v = p & 0xFFFFFF;
            ASSERT_LT(v >> 12, 12u);
            ASSERT_LT(v & 0xFFF, 16u);
            ASSERT_FALSE(seen[v]) << "pixel written twice at rotation " << rot;
            seen[v] = true;
        }
    }
}

// convert_frame reports true only when the texture's width or height differs from the previous
// upload. The frame's own shape and the rotation do not count by themselves.
TEST(ScreenCalc, ResizeIsReportedOnlyWhenTheTextureSizeChanges) {
    vl::ScreenRenderer sr;
    const TestFrame a(320, 240), b(240, 320);
    EXPECT_TRUE(sr.convert_frame(a.frame(), 0));
    EXPECT_FALSE(sr.convert_frame(a.frame(), 0));
    EXPECT_FALSE(sr.convert_frame(b.frame(), 90));  // 240x320 turned is 320x240 too
    // The same 320x240 frame turned by 90 gives a 240x320 texture, which is a real change.
    EXPECT_TRUE(sr.convert_frame(a.frame(), 90));
}

// The expected entries agree with each factor alone: brightness 1.2 takes 200 to 240 and clamps
// 255. Gamma 2 acts as a square root: (64 / 255)^0.5 * 255 is about 127.8, which becomes 128.
// Brightness 0.5 takes 255 to 127.5, which becomes 128.
TEST(ScreenCalc, BrightnessAndGammaTable) {
    uint8_t lut[256];
    vl::build_lut(lut, 1.0, 1.0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lut[i], i);
    vl::build_lut(lut, 1.2, 1.0);
    EXPECT_EQ(lut[255], 255);
    EXPECT_EQ(lut[200], 240);
    EXPECT_EQ(lut[0], 0);
    vl::build_lut(lut, 1.0, 2.0);
    EXPECT_EQ(lut[64], 128);
    vl::build_lut(lut, 0.5, 1.0);
    EXPECT_EQ(lut[255], 128);
}

// The first pixel carries a non-opaque alpha byte (0x12) to show that the upload replaces it and
// passes the colour channels through when brightness and gamma are neutral.
TEST(ScreenCalc, UploadMapsChannelsThroughTheTableOnlyWhenNeeded) {
    std::vector<uint32_t> px = {0x12C84000u, 0x00FFFFFFu};
    vl::VideoFrame f;
    f.pixels = px.data();
    f.width = 2;
    f.height = 1;
    f.pitch = 8;
    vl::ScreenRenderer sr;
    sr.convert_frame(f, 0);
    EXPECT_EQ(sr.pixels[0], 0xFFC84000u);  // unchanged except the alpha
    EXPECT_EQ(sr.pixels[1], 0xFFFFFFFFu);
    sr.display.brightness = 1.2;
    sr.convert_frame(f, 0);
    EXPECT_EQ(sr.pixels[0], 0xFFF04D00u);  // 200 -> 240, 64 -> 77.3 -> 77, 0 -> 0
    // The table records the brightness it was built for, which is one of the keys that decide
    // whether it can be reused.
    EXPECT_EQ(sr.lut_brightness, 1.2);
    // A cleared valid flag rebuilds with the same keys.
    sr.lut[200] = 0;
    sr.lut_valid = false;
    sr.convert_frame(f, 0);
    EXPECT_EQ(sr.pixels[0], 0xFFF04D00u);
}

TEST(ScreenCalc, HostileDisplayNumbersAreHeldToSaneRanges) {
    struct Case { const char* what; vl::DisplaySettings d; } cases[] = {
        {"NaN everywhere", [] { vl::DisplaySettings d; d.scanlines = d.curvature = d.mask_strength = d.glow = d.brightness = d.gamma = d.zoom = kNaN; return d; }()},
        {"huge", [] { vl::DisplaySettings d; d.scanlines = d.curvature = d.mask_strength = d.glow = d.brightness = d.gamma = d.zoom = 1e300; return d; }()},
        {"negative", [] { vl::DisplaySettings d; d.scanlines = d.curvature = d.mask_strength = d.glow = d.brightness = d.gamma = d.zoom = -5; return d; }()},
        {"infinite", [] { vl::DisplaySettings d; d.scanlines = d.curvature = d.mask_strength = d.glow = d.brightness = d.gamma = d.zoom = -kInf; return d; }()},
    };
    for (const auto& c : cases) {
        const vl::DisplayNumbers n = vl::sane_display_numbers(c.d);
        // The cases require scanlines, curvature, mask strength and glow within 0 to 1, brightness
        // within 0 to 4, and gamma and zoom above 0 and at most 10 and 4.
        for (double v : {n.scanlines, n.curvature, n.mask_strength, n.glow}) {
            EXPECT_GE(v, 0.0) << c.what;
            EXPECT_LE(v, 1.0) << c.what;
        }
        EXPECT_GE(n.brightness, 0.0) << c.what;
        EXPECT_LE(n.brightness, 4.0) << c.what;
        EXPECT_GT(n.gamma, 0.0) << c.what;
        EXPECT_LE(n.gamma, 10.0) << c.what;
        EXPECT_GT(n.zoom, 0.0) << c.what;
        EXPECT_LE(n.zoom, 4.0) << c.what;
        // The glow's alpha modulation stays within a byte.
        EXPECT_LE(n.glow * 140.0, 255.0) << c.what;

        // An upload with such settings gives a table of real bytes.
        vl::ScreenRenderer sr;
        // The raw hostile settings go to the renderer unclamped; its upload must still leave a
        // valid table that never decreases from one entry to the next.
        sr.display = c.d;
        const TestFrame tf(4, 4);
        sr.convert_frame(tf.frame(), 0);
        EXPECT_TRUE(sr.lut_valid);
        for (int i = 1; i < 256; ++i) EXPECT_GE(sr.lut[i], sr.lut[i - 1]) << c.what;
    }
    // NaN takes the defaults.
    vl::DisplaySettings d;
    // Curvature and glow stay at their defaults here; only the fields given NaN are checked to
    // fall back to 0.45, 0.35 and 1.0.
    d.scanlines = d.mask_strength = d.brightness = d.gamma = d.zoom = kNaN;
    const vl::DisplayNumbers n = vl::sane_display_numbers(d);
    EXPECT_EQ(n.scanlines, 0.45);
    EXPECT_EQ(n.mask_strength, 0.35);
    EXPECT_EQ(n.brightness, 1.0);
    EXPECT_EQ(n.gamma, 1.0);
    EXPECT_EQ(n.zoom, 1.0);
    // In-range values pass unchanged.
    vl::DisplaySettings ok;
    ok.glow = 0.3;
    ok.gamma = 1.6;
    ok.zoom = 0.5;
    const vl::DisplayNumbers m = vl::sane_display_numbers(ok);
    EXPECT_EQ(m.glow, 0.3);
    EXPECT_EQ(m.gamma, 1.6);
    EXPECT_EQ(m.zoom, 0.5);
    EXPECT_EQ(m.scanlines, 0.45);
}

// With NaN for both brightness and gamma the upload behaves as if both were 1: only the alpha byte
// changes.
TEST(ScreenCalc, NaNGammaUploadsThePictureUnchanged) {
    vl::ScreenRenderer sr;
    sr.display.gamma = kNaN;
    sr.display.brightness = kNaN;
    std::vector<uint32_t> px = {0x00804020u};
    vl::VideoFrame f;
    f.pixels = px.data();
    f.width = 1;
    f.height = 1;
    f.pitch = 4;
    sr.convert_frame(f, 0);
    EXPECT_EQ(sr.pixels[0], 0xFF804020u);
}

// ---- layout ------------------------------------------------------------------

struct LayoutCase {
    const char* what;
    int tex_w, tex_h;
    bool rotated;
    const char* aspect;
    bool integer;
    double zoom;
    int ow, oh;
    vl::ScreenRect r;
};

// Traced: a turned 240x320 texture in 1280x800 scales by the whole factor 2 to 480x640 and is
// centred at (400, 80). Fitted at 3:4 it becomes 600x800 at x = 340. Unturned at 4:3, 800 * 4/3 =
// 1066.67 and (1280 - 1066.67) / 2 = 106.67, both cut to whole pixels. When no whole factor fits
// (200x100, 200x150) the picture is fitted instead. "stretch" fills the output whatever the zoom.
// An unknown name acts as "original". A zoom of 1e12 is held to 4 (2400x3200 centred at -560,
// -1200), and a NaN zoom acts as 1.
TEST(ScreenCalc, Layout) {
    const LayoutCase cases[] = {
        {"turned, integer", 240, 320, true, "original", true, 1.0, 1280, 800, {400, 80, 480, 640}},
        {"turned, fitted", 240, 320, true, "original", false, 1.0, 1280, 800, {340, 0, 600, 800}},
        {"turned, zoom 0.5", 240, 320, true, "original", false, 0.5, 1280, 800, {490, 200, 300, 400}},
        {"unturned, integer", 320, 240, false, "original", true, 1.0, 1280, 800, {160, 40, 960, 720}},
        {"unturned, wide fit", 320, 240, false, "original", false, 1.0, 1280, 800, {106, 0, 1066, 800}},
        {"tall output", 320, 240, false, "original", false, 1.0, 800, 1280, {0, 340, 800, 600}},
        {"stretch, integer", 240, 320, true, "stretch", true, 1.0, 1280, 800, {0, 0, 1280, 800}},
        {"stretch, zoom", 240, 320, true, "stretch", false, 0.5, 1280, 800, {0, 0, 1280, 800}},
        {"square, integer", 240, 320, true, "square", true, 1.0, 1280, 800, {400, 80, 480, 640}},
        {"square, too small", 240, 320, true, "square", true, 1.0, 200, 150, {43, 0, 112, 150}},
        {"square, no integer", 240, 320, true, "square", false, 1.0, 1280, 800, {340, 0, 600, 800}},
        {"integer, small output", 320, 240, false, "original", true, 1.0, 200, 100, {33, 0, 133, 100}},
        {"other name", 240, 320, true, "wide", false, 1.0, 1280, 800, {340, 0, 600, 800}},
        {"zoom beyond range", 240, 320, true, "original", false, 1e12, 1280, 800, {-560, -1200, 2400, 3200}},
        {"zoom NaN", 240, 320, true, "original", false, kNaN, 1280, 800, {340, 0, 600, 800}},
        {"no picture", 0, 0, false, "original", true, 1.0, 1280, 800, {0, 0, 1280, 800}},
    };
    for (const auto& c : cases) {
        vl::ScreenRenderer sr;
        sr.tex_w = c.tex_w;
        sr.tex_h = c.tex_h;
        sr.rotated = c.rotated;
        sr.display.aspect_mode = c.aspect;
        sr.display.integer_scaling = c.integer;
        sr.display.zoom = c.zoom;
        // The layout is computed again only to print the rectangle it gave when the comparison
        // fails.
        EXPECT_EQ(sr.layout(c.ow, c.oh), c.r)
            << c.what << ": got " << sr.layout(c.ow, c.oh).x << "," << sr.layout(c.ow, c.oh).y << " "
            << sr.layout(c.ow, c.oh).w << "x" << sr.layout(c.ow, c.oh).h;
    }
}

// A zero output gives an empty rectangle. A NaN or negative frame aspect still gives the 4:3 fit
// that matches the 320x240 texture's own shape.
TEST(ScreenCalc, LayoutOfADegenerateOutputOrAspectStaysFinite) {
    vl::ScreenRenderer sr;
    sr.tex_w = 320;
    sr.tex_h = 240;
    EXPECT_EQ(sr.layout(0, 0), (vl::ScreenRect{0, 0, 0, 0}));
    sr.frame_aspect = kNaN;
    sr.display.integer_scaling = false;
    EXPECT_EQ(sr.layout(1280, 800), (vl::ScreenRect{106, 0, 1066, 800}));
    sr.frame_aspect = -2;
    EXPECT_EQ(sr.layout(1280, 800), (vl::ScreenRect{106, 0, 1066, 800}));
}

// ---- CRT data -------------------------------------------------------------------

TEST(ScreenCalc, ScanlineProfile) {
    // Each source line gets four opaque grey texels. At strength 0.45 they follow 157, 238, 238,
    // 157, and 240 lines give 960 texels. At full strength the edges darken to 37 and the middles
    // reach 217, and zero lines give nothing.
    const auto t = vl::scanline_texels(240, 0.45);
    ASSERT_EQ(t.size(), 960u);
    const uint32_t profile[4] = {157, 238, 238, 157};
    for (size_t i = 0; i < t.size(); ++i) {
        ASSERT_EQ(t[i] >> 24, 0xFFu);
        ASSERT_EQ(grey_of(t[i]), profile[i % 4]) << i;
        ASSERT_EQ((t[i] >> 8) & 0xFF, grey_of(t[i]));
        ASSERT_EQ((t[i] >> 16) & 0xFF, grey_of(t[i]));
    }
    const auto full = vl::scanline_texels(1, 1.0);
    EXPECT_EQ(grey_of(full[0]), 37u);  // 0.1464 * 255
    EXPECT_EQ(grey_of(full[1]), 217u);
    EXPECT_TRUE(vl::scanline_texels(0, 0.45).empty());
}

// Channel 0 is red (bits 16 to 23), 1 is green and 2 is blue.
uint32_t channel(uint32_t argb, int c) { return (argb >> (16 - 8 * c)) & 0xFF; }

// Column x lights channel x % 3 at full 255. The other two channels sit at 165, which matches 255
// * (1 - 0.35) = 165.75 cut down.
TEST(ScreenCalc, ApertureMaskLightsColumnsRedGreenBlue) {
    const auto m = vl::mask_texels(7, 5, "aperture", 0.35);
    ASSERT_EQ(m.size(), 35u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const uint32_t p = m[y * 7 + x];
            EXPECT_EQ(p >> 24, 0xFFu);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(channel(p, c), c == x % 3 ? 255u : 165u) << x << "," << y << " ch " << c;
        }
}

// Rows whose bit 1 is set shift the colour pattern by two columns. Odd rows are scaled by 58986 /
// 65536, about 0.9, so 255 becomes 229 and 165 becomes 148.
TEST(ScreenCalc, ShadowMaskShiftsAndDims) {
    const auto m = vl::mask_texels(6, 8, "shadow", 0.35);
    for (int y = 0; y < 8; ++y) {
        const int shift = (y & 2) ? 2 : 0;
        const uint32_t lit = (y & 1) ? 255u * 58986 / 65536 : 255u;
        const uint32_t dark = (y & 1) ? 165u * 58986 / 65536 : 165u;
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(channel(m[y * 6 + x], c), c == (x + shift) % 3 ? lit : dark)
                    << x << "," << y << " ch " << c;
    }
    EXPECT_EQ(255u * 58986 / 65536, 229u);
}

// An unknown mask name keeps the row shift but not the odd-row dimming, and a zero width gives no
// texels.
TEST(ScreenCalc, UnknownMaskNameShiftsWithoutDimming) {
    const auto m = vl::mask_texels(6, 4, "slot", 0.35);
    for (int y = 0; y < 4; ++y) {
        const int shift = (y & 2) ? 2 : 0;
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(channel(m[y * 6 + x], c), c == (x + shift) % 3 ? 255u : 165u);
    }
    EXPECT_TRUE(vl::mask_texels(0, 10, "aperture", 0.35).empty());
}

// The expected factors agree with the smaller of the two size ratios rounded up and kept between 1
// and 6. For example, 500x667 over 240x320 gives min(2.083, 2.084), which becomes 3; 300x400 gives
// 1.25, which becomes 2; 5000 square is held to 6; and an empty texture gives 1.
TEST(ScreenCalc, SharpFactor) {
    struct Case { int dw, dh, tw, th, k; } cases[] = {
        {480, 640, 240, 320, 2}, {500, 667, 240, 320, 3}, {240, 320, 240, 320, 1},
        {300, 400, 240, 320, 2}, {100, 100, 240, 320, 1}, {5000, 5000, 240, 320, 6},
        {10, 10, 0, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vl::sharp_factor(c.dw, c.dh, c.tw, c.th), c.k) << c.dw << "x" << c.dh;
}

// The mesh is a 33 by 25 grid of vertices (825). Its 32 by 24 cells each make two triangles of
// three indices (4608), and rows are 33 apart, hence the first cell's 0, 1, 34 and 0, 34, 33. An
// alpha of 0.5 gives 127, and u and v run from 0 to 1 across the grid.
TEST(ScreenCalc, FlatMeshCopiesTheRectangle) {
    std::vector<vl::MeshVertex> v;
    std::vector<int> idx;
    vl::crt_mesh({100, 50, 320, 240}, 0.0, 0.5, v, idx);
    ASSERT_EQ(v.size(), 825u);
    ASSERT_EQ(idx.size(), 4608u);
    EXPECT_EQ(std::vector<int>(idx.begin(), idx.begin() + 6), (std::vector<int>{0, 1, 34, 0, 34, 33}));
    for (int r = 0; r < 25; ++r)
        for (int q = 0; q < 33; ++q) {
            const auto& m = v[r * 33 + q];
            EXPECT_NEAR(m.x, 100 + 320.0 * q / 32, 1e-3);
            EXPECT_NEAR(m.y, 50 + 240.0 * r / 24, 1e-3);
            EXPECT_EQ(m.r, 255);
            EXPECT_EQ(m.a, 127);
            EXPECT_FLOAT_EQ(m.u, q / 32.0f);
            EXPECT_FLOAT_EQ(m.v, r / 24.0f);
        }
    for (int i : idx) ASSERT_LT(i, 825);
}

// With curvature 1, the vertex one column right of the centre (nx = 1/16) sits 1.12 times further
// from x = 320 than on a flat mesh. The edge midpoints stay put, while the corners move inward and
// darken to 165; v[824] is the bottom-right corner.
TEST(ScreenCalc, CurvedMeshBulgesTheMiddleAndDarkensTheCorners) {
    std::vector<vl::MeshVertex> v;
    std::vector<int> idx;
    const vl::ScreenRect dst{0, 0, 640, 480};
    vl::crt_mesh(dst, 1.0, 1.0, v, idx);
    // Next to the centre the offset is enlarged by about 1.12.
    const auto& near_centre = v[12 * 33 + 17];  // nx = 1/16, ny = 0
    EXPECT_NEAR((near_centre.x - 320) / (640 * (1.0 / 16) / 2), 1.12, 0.001);
    // The middles of the edges stay on the rectangle.
    EXPECT_NEAR(v[12 * 33 + 32].x, 640, 1e-3);
    EXPECT_NEAR(v[0 * 33 + 16].y, 0, 1e-3);
    // Corners are drawn inward and darkened to 165.
    EXPECT_GT(v[0].x, 0.0f);
    EXPECT_GT(v[0].y, 0.0f);
    EXPECT_EQ(v[0].r, 165);
    EXPECT_EQ(v[824].r, 165);
    EXPECT_EQ(v[12 * 33 + 16].r, 255);
}

// ---- gadgets --------------------------------------------------------------------

TEST(GadgetCalc, ValueTexts) {
    // Below an hour the text is mm:ss with fractions dropped (59.9 gives 00:59); from an hour on
    // it is h:mm:ss. Negative, NaN and huge times show 00:00.
    struct Case { double t; const char* text; } play[] = {
        {0, "00:00"}, {59.9, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "1:00:00"},
        {36000, "10:00:00"}, {-5, "00:00"}, {kNaN, "00:00"}, {1e300, "00:00"},
    };
    for (const auto& c : play) EXPECT_EQ(vl::gadget_play_time_text(c.t), c.text) << c.t;
    // The frame rate rounds to one decimal, and the frame time rounds to two decimals followed by
    // " ms".
    EXPECT_EQ(vl::gadget_fps_text(59.96), "60.0");
    EXPECT_EQ(vl::gadget_frame_time_text(3.14159), "3.14 ms");
}

vl::GameCapabilities two_game_gadgets() {
    vl::GameCapabilities caps;
    caps.gadgets = {{"score", "SCORE"}, {"stage", "STAGE"}};
    return caps;
}

// reset lays out the four built-in panels on the left at x = 0.02, then the game's panels at x =
// 0.8, all off at scale 1. find returns a pointer into items, or nullptr for an unknown id.
TEST(GadgetCalc, ResetBuildsTheBuiltInsThenTheGamesPanels) {
    vl::Gadgets g;
    g.enabled = false;
    g.reset(two_game_gadgets(), nlohmann::json());
    ASSERT_EQ(g.items.size(), 6u);
    const char* ids[] = {"input", "fps", "frametime", "playtime", "score", "stage"};
    const double ys[] = {0.55, 0.06, 0.17, 0.30, 0.06, 0.17};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g.items[i].id, ids[i]);
        EXPECT_FALSE(g.items[i].on);
        EXPECT_NEAR(g.items[i].y, ys[i], 1e-12);
        EXPECT_EQ(g.items[i].x, i < 4 ? 0.02 : 0.8);
        EXPECT_EQ(g.items[i].scale, 1.0);
        EXPECT_EQ(g.items[i].from_game, i >= 4);
    }
    EXPECT_EQ(g.items[2].label, "FRAME TIME");
    EXPECT_EQ(g.items[5].label, "STAGE");
    EXPECT_FALSE(g.enabled);  // reset leaves the master switch alone
    EXPECT_EQ(g.find("stage"), &g.items[5]);
    EXPECT_EQ(g.find("nope"), nullptr);

    // The profile's layout applies at once.
    g.reset(two_game_gadgets(),
            nlohmann::json::parse(R"({"gadgets":{"enabled":true,"items":{"fps":{"on":true,"x":0.5}}}})"));
    // An object "gadgets" in the profile can switch the master flag on and place single panels
    // during reset.
    EXPECT_TRUE(g.enabled);
    EXPECT_TRUE(g.find("fps")->on);
    EXPECT_EQ(g.find("fps")->x, 0.5);
    // The settings store hands over its game profile.
    vl::Settings settings;
    settings.profile = nlohmann::json::parse(R"({"gadgets":{"items":{"stage":{"on":true,"y":0.9}}}})");
    g.reset(two_game_gadgets(), settings);
    EXPECT_TRUE(g.find("stage")->on);
    EXPECT_EQ(g.find("stage")->y, 0.9);
    // fps is off again, so each reset starts from the defaults instead of keeping the previous
    // layout.
    EXPECT_FALSE(g.find("fps")->on);
    // A profile without an object "gadgets" changes nothing.
    g.reset(two_game_gadgets(), nlohmann::json::parse(R"({"gadgets":[1,2]})"));
    EXPECT_FALSE(g.find("fps")->on);
}

// The expectations show x held at most 0.98 and y at least 0, and scale kept within 0.5 to 2.5.
// Ids that are not panels ("ghost") add nothing, and values of the wrong JSON kind, including a
// non-object entry, leave the current ones.
TEST(GadgetCalc, LoadClampsAndIgnoresWhatItDoesNotKnow) {
    vl::Gadgets g;
    g.reset(two_game_gadgets(), nlohmann::json());
    g.load(nlohmann::json::parse(R"({
        "enabled": false,
        "items": {
            "fps": {"on": true, "x": 1.5, "y": -3, "scale": 9},
            "playtime": {"scale": 0.1},
            "score": {"on": true, "x": 0.25, "y": 0.5, "scale": 1.5},
            "ghost": {"on": true, "x": 0.3},
            "frametime": {"on": "yes", "x": "left", "scale": null},
            "input": 7
        }})"));
    EXPECT_FALSE(g.enabled);
    const vl::Gadget* fps = g.find("fps");
    EXPECT_TRUE(fps->on);
    EXPECT_EQ(fps->x, 0.98);
    EXPECT_EQ(fps->y, 0.0);
    EXPECT_EQ(fps->scale, 2.5);
    EXPECT_EQ(g.find("playtime")->scale, 0.5);
    EXPECT_EQ(g.find("score")->x, 0.25);
    EXPECT_EQ(g.find("score")->scale, 1.5);
    // Wrong kinds keep the current values.
    const vl::Gadget* ft = g.find("frametime");
    EXPECT_FALSE(ft->on);
    EXPECT_EQ(ft->x, 0.02);
    EXPECT_EQ(ft->scale, 1.0);
    EXPECT_EQ(g.items.size(), 6u);

    // A clamp applies to the current value when the key is absent.
    g.find("stage")->x = 3.0;
    // Loading only "on" for stage still clamps its stored x of 3.0 to 0.98.
    g.load(nlohmann::json::parse(R"({"items":{"stage":{"on":true}}})"));
    EXPECT_EQ(g.find("stage")->x, 0.98);

    // Values that are not objects are ignored.
    for (const char* bad : {"[]", "3", "\"x\"", "null", R"({"items": [1]})", R"({"enabled": 1})"}) {
        vl::Gadgets h;
        h.reset(two_game_gadgets(), nlohmann::json());
        const nlohmann::json before = h.to_json();
        h.load(nlohmann::json::parse(bad));
        EXPECT_EQ(h.to_json(), before) << bad;
    }
}

// Saving then loading into a freshly reset set of panels must give back the same JSON, including
// the custom scale, placement and master switch.
TEST(GadgetCalc, ToJsonRoundTrips) {
    vl::Gadgets a;
    a.reset(two_game_gadgets(), nlohmann::json());
    a.enabled = false;
    a.find("score")->on = true;
    a.find("score")->x = 0.4;
    a.find("input")->scale = 2.0;
    const nlohmann::json j = a.to_json();
    EXPECT_EQ(j["enabled"], false);
    ASSERT_EQ(j["items"].size(), 6u);
    EXPECT_EQ(j["items"]["score"]["x"], 0.4);
    EXPECT_EQ(j["items"]["input"]["scale"], 2.0);

    vl::Gadgets b;
    b.reset(two_game_gadgets(), nlohmann::json());
    b.load(j);
    EXPECT_EQ(b.to_json(), j);
}

// Each action carries a port, a kind and a short label. The diagram's buttons come from the listed
// actions, while the second player's Shot (port 1) is held yet the first button stays unpressed.
TEST(GadgetCalc, InputDiagram) {
    using K = vl::InputKind;
    auto act = [](const char* label, int port, K kind, const char* shortl) {
        return vl::InputAction{std::string("a.") + label, label, port, static_cast<int32_t>(kind), shortl};
    };
    const std::vector<vl::InputAction> actions = {
        act("Up", 0, K::Up, ""),       act("Down", 0, K::Down, ""),  act("Left", 0, K::Left, ""),
        act("Right", 0, K::Right, ""), act("Shot", 0, K::Button, "A"), act("Bomb", 0, K::Button, "B"),
        act("Special", 0, K::Button, ""), act("P2 Shot", 1, K::Button, "A"), act("Start", 0, K::Start, "S"),
        act("", 0, K::Button, ""),
    };
    // The held bytes pair with the actions by index: Up, Right, Bomb, P2 Shot, Start and the
    // unnamed button are held.
    std::vector<uint8_t> held = {1, 0, 0, 1, 0, 1, 0, 1, 1, 1};
    vl::InputDiagram d = vl::input_diagram(actions, held);
    ASSERT_EQ(d.buttons.size(), 3u);
    EXPECT_EQ(d.buttons[0].text, "A");
    EXPECT_FALSE(d.buttons[0].pressed);
    EXPECT_EQ(d.buttons[1].text, "B");
    EXPECT_TRUE(d.buttons[1].pressed);
    EXPECT_EQ(d.buttons[2].text, "S");  // first byte of the label
    EXPECT_TRUE(d.up);
    EXPECT_TRUE(d.right);
    EXPECT_FALSE(d.down);
    EXPECT_FALSE(d.left);

    // Fewer bytes than actions: the walk stops at the shorter list.
    held.resize(3);
    d = vl::input_diagram(actions, held);
    EXPECT_TRUE(d.buttons.empty());
    EXPECT_TRUE(d.up);
}

}  // namespace

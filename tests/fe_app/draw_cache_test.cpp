// The drawing caches of the screen composition and the CRT effect change
// nothing that is drawn: a frame composed with the caches (made in earlier
// frames, with the backdrop's pattern elsewhere and another picture) has the
// same pixels as the same frame drawn from scratch, on SDL's software
// renderer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "fake_adapter.h"
#include "frontend.h"

namespace {

using Mode = vl::Frontend::Mode;

struct Look {
    const char* name;
    const char* theme;
    const char* border;
    bool crt;
    double curvature;
    Mode mode;
    const char* filter = "nearest";
};

void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }

void consumer_tv(vl::DisplaySettings& d, double curvature) {
    d.crt = true;
    d.scanlines = 0.5;
    d.curvature = curvature;
    d.mask = "shadow";
    d.mask_strength = 0.35;
    d.glow = 0.35;
}

class DrawCache : public apptest::AppFixture<fake::FakeAdapter>, public ::testing::WithParamInterface<Look> {
protected:
    int W = 0, H = 0;

    void SetUp() override {
        root = apptest::make_app_root("zb_drawcache");
        apptest::use_dummy_sdl();
        game_file = root / "fake.zip";
        apptest::write_text(game_file, "OK");
        const char* profile = "{\"id\":\"fakegame\",\"theme\":\"azure\"}";
        ASSERT_EQ(apptest::start_app<fake::FakeAdapter>(fe, game, profile, {game_file.string()},
                                                         [](fake::FakeAdapter& g) { g.textured = true; }),
                  0)
            << SDL_GetError();
        started = true;
        SDL_SetWindowSize(fe->window, 880, 560);
        SDL_GetRendererOutputSize(fe->renderer, &W, &H);
        fe->input.wait_for_release = false;
    }

    void caches(bool on) {
        fe->draw_caches = on;
        fe->screen.caches = on;
    }

    std::vector<uint32_t> read() {
        std::vector<uint32_t> px(static_cast<size_t>(W) * H);
        EXPECT_EQ(SDL_RenderReadPixels(fe->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), W * 4), 0)
            << SDL_GetError();
        return px;
    }

    // One pass as the main loop makes it: a tick, then the screen.
    void pass(double clock) {
        fe->run_tick();
        fe->ui_clock = clock;
        fe->draw_frame();
    }
};

TEST_P(DrawCache, CachedFrameHasTheSamePixelsAsOneDrawnFromScratch) {
    const Look& look = GetParam();
    ASSERT_GT(W, 0);
    fe->theme_id = look.theme;
    fe->screen.display.border = look.border;
    fe->screen.display.filter = look.filter;
    if (look.crt) consumer_tv(fe->screen.display, look.curvature);
    if (look.mode != Mode::MainMenu) fe->start_game();
    for (int i = 0; i < 3; ++i) pass(0.5 + 0.1 * i);  // a picture to show
    if (look.mode == Mode::Paused) fe->open_pause_menu();
    ASSERT_EQ(fe->mode, look.mode);
    ASSERT_GT(fe->screen.tex_w, 0);

    // The caches are made in earlier frames: the pause transition settles,
    // the picture and the pattern move on.
    caches(true);
    for (int i = 0; i < 12; ++i) pass(1.0 + 0.37 * i);
    fe->ui_clock = 9.73;
    fe->draw_frame();
    const std::vector<uint32_t> cached = read();

    caches(false);
    fe->draw_frame();
    const std::vector<uint32_t> fresh = read();

    ASSERT_EQ(cached.size(), fresh.size());
    size_t diff = 0, first = 0;
    for (size_t i = 0; i < cached.size(); ++i)
        if (cached[i] != fresh[i] && diff++ == 0) first = i;
    EXPECT_EQ(diff, 0u) << look.name << ": first at (" << first % W << ", " << first / W << ") "
                        << std::hex << cached[first] << " instead of " << fresh[first];

    // And back to the caches: what the reference frame drew does not stick.
    caches(true);
    fe->ui_clock = 11.1;
    fe->draw_frame();
    const std::vector<uint32_t> again = read();
    caches(false);
    fe->draw_frame();
    EXPECT_EQ(again, read()) << look.name;
}

const Look kLooks[] = {
    {"menu_stars", "azure", "theme", false, 0, Mode::MainMenu},
    {"menu_grid_crt", "arcade_gold", "theme", true, 0.6, Mode::MainMenu},
    {"menu_stripes", "crimson", "theme", false, 0, Mode::MainMenu},
    {"play_stars_crt", "azure", "theme", true, 0.6, Mode::Playing},
    {"play_grid_flat_crt", "mono", "theme", true, 0.0, Mode::Playing},
    {"play_black", "azure", "black", false, 0, Mode::Playing},
    {"pause_stars_crt", "azure", "theme", true, 0.6, Mode::Paused},
    {"pause_grid_plain", "arcade_gold", "theme", false, 0, Mode::Paused},
    {"pause_flat_crt_black", "azure", "black", true, 0.0, Mode::Paused},
    {"pause_stripes", "crimson", "theme", true, 0.6, Mode::Paused},
    {"play_sharp_crt", "azure", "theme", true, 0.6, Mode::Playing, "sharp"},
    {"pause_sharp_crt", "mono", "theme", true, 0.6, Mode::Paused, "sharp"},
    {"pause_linear", "azure", "theme", false, 0, Mode::Paused, "linear"},
};

INSTANTIATE_TEST_SUITE_P(Looks, DrawCache, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& i) { return std::string(i.param.name); });

}  // namespace

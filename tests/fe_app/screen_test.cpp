// Whole screens composed by the application and read back from SDL's
// software renderer: a paused picture follows the display settings at once,
// and the slot pages keep the rows' values clear of the thumbnail panel.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
using vl::UiEvent;

class Screens : public apptest::AppFixture<fake::FakeAdapter> {
protected:
    int W = 0, H = 0;

    // The application on a textured stand-in game whose monitor is turned
    // by `rotation`, in a window of w x h.
    void start(int w, int h, int rotation) {
        root = apptest::make_app_root("zb_screens");
        apptest::use_dummy_sdl();
        game_file = root / "fake.zip";
        apptest::write_text(game_file, "OK");
        const char* profile = "{\"id\":\"fakegame\",\"theme\":\"azure\"}";
        ASSERT_EQ(apptest::start_app<fake::FakeAdapter>(fe, game, profile, {game_file.string()},
                                                         [rotation](fake::FakeAdapter& g) {
                                                             g.textured = true;
                                                             g.rotation = rotation;
                                                         }),
                  0)
            << SDL_GetError();
        started = true;
        fe->input.wait_for_release = false;
        resize(w, h);
    }
    void resize(int w, int h) {
        SDL_SetWindowSize(fe->window, w, h);
        SDL_GetRendererOutputSize(fe->renderer, &W, &H);
        ASSERT_EQ(W, w);
        ASSERT_EQ(H, h);
    }
    void caches(bool on) {
        fe->draw_caches = on;
        fe->screen.caches = on;
    }
    std::vector<uint32_t> compose(double clock) {
        fe->ui_clock = clock;
        fe->draw_frame();
        std::vector<uint32_t> px(static_cast<size_t>(W) * H);
        EXPECT_EQ(SDL_RenderReadPixels(fe->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), W * 4), 0)
            << SDL_GetError();
        return px;
    }
    vl::MenuPage& top() { return *fe->menu.top(); }
    int index_of(const std::string& label) {
        for (size_t i = 0; i < top().items.size(); ++i)
            if (top().items[i].label == label) return static_cast<int>(i);
        return -1;
    }
};

// ---- the paused picture ------------------------------------------------------------

struct Look {
    const char* name;
    bool crt;
    double curvature;
    const char* filter;
};

void PrintTo(const Look& look, std::ostream* os) { *os << look.name; }

class PausedPicture : public Screens, public ::testing::WithParamInterface<Look> {};

TEST_P(PausedPicture, FollowsBrightnessGammaAndOrientationWithoutAFrame) {
    const Look& look = GetParam();
    start(880, 560, 270);
    vl::DisplaySettings& d = fe->screen.display;
    d.filter = look.filter;
    if (look.crt) {
        d.crt = true;
        d.scanlines = 0.5;
        d.curvature = look.curvature;
        d.mask = "shadow";
        d.glow = 0.35;
    }
    fe->start_game();
    for (int i = 0; i < 3; ++i) fe->step_frame(true, false);
    fe->open_pause_menu();
    ASSERT_EQ(fe->mode, Mode::Paused);
    // Settled, with every cache made: the still pause screen, the CRT
    // composition and the sharp copy.
    caches(true);
    for (int i = 0; i < 12; ++i) compose(1.0 + 0.37 * i);
    fe->menu.push(fe->page_display());
    fe->begin_loop();

    const struct {
        const char* item;
        UiEvent::Kind step;
    } changes[] = {
        {"Brightness", UiEvent::Right},   // 1.0 to 1.05
        {"Gamma", UiEvent::Right},        // 1.0 to 1.05
        {"Orientation", UiEvent::Left},   // "auto" to "yoko": from turned to unturned
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.item);
        const std::vector<uint32_t> before = compose(5.0);
        const vl::DisplaySettings was = d;
        const int frames = game->frames_run;
        const uint32_t counter = game->counter;

        const int i = index_of(c.item);
        ASSERT_GE(i, 0);
        top().selected = i;
        fe->handle_ui_event({c.step});
        ASSERT_FALSE(d == was) << "the setting did not change";
        fe->loop_pass();  // paused: no tick, and the picture is converted again
        EXPECT_EQ(game->frames_run, frames);
        EXPECT_EQ(game->counter, counter);

        // Converted exactly as a new frame with these settings would be.
        vl::ScreenRenderer ref;
        ref.display = d;
        ref.convert_frame(game->video(), 270);
        EXPECT_EQ(fe->screen.tex_w, ref.tex_w);
        EXPECT_EQ(fe->screen.rotation, ref.rotation);
        EXPECT_TRUE(fe->screen.pixels == ref.pixels);

        // The composed screen shows it at once ...
        const std::vector<uint32_t> after = compose(5.0);
        const vl::ScreenRect P = fe->attract_preview_rect();
        size_t changed = 0;
        for (int y = P.y; y < P.y + P.h; ++y)
            for (int x = P.x; x < P.x + P.w; ++x)
                changed += before[static_cast<size_t>(y) * W + x] != after[static_cast<size_t>(y) * W + x];
        EXPECT_GT(changed, static_cast<size_t>(P.w) * P.h / 2);
        // ... and no cache holds anything of the old picture: the right half
        // (the picture's side; the menu's highlight still glides on the
        // left) is the same as drawn from scratch.
        caches(false);
        const std::vector<uint32_t> fresh = compose(5.0);
        caches(true);
        size_t stale = 0;
        for (int y = 0; y < H; ++y)
            for (int x = W / 2; x < W; ++x)
                stale += after[static_cast<size_t>(y) * W + x] != fresh[static_cast<size_t>(y) * W + x];
        EXPECT_EQ(stale, 0u);
    }
    EXPECT_EQ(fe->screen.rotation, 0);
}

const Look kLooks[] = {
    {"plain", false, 0.0, "nearest"},
    {"crt_curved_sharp", true, 0.6, "sharp"},
    {"crt_flat_linear", true, 0.0, "linear"},
};

INSTANTIATE_TEST_SUITE_P(Looks, PausedPicture, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& i) { return std::string(i.param.name); });

TEST_F(Screens, PausedPictureThatTheGameCannotRedrawStaysWithoutAFrame) {
    start(880, 560, 270);
    fe->start_game();
    fe->step_frame(true, false);
    fe->open_pause_menu();
    game->can_redraw = false;
    const std::vector<uint32_t> pixels = fe->screen.pixels;
    const int frames = game->frames_run;
    fe->screen.display.gamma = 1.4;
    fe->follow_picture_settings();
    EXPECT_EQ(game->frames_run, frames);  // a paused game never moves on
    EXPECT_TRUE(fe->screen.pixels == pixels);
}

// ---- the slot pages --------------------------------------------------------------

TEST_F(Screens, SlotValuesEndAtTheThumbnailPanel) {
    start(1280, 800, 270);
    ASSERT_TRUE(fe->feature_save_states);
    fe->start_game();
    for (int i = 0; i < 3; ++i) fe->step_frame(true, false);
    for (const char* slot : {"quick", "1", "3"}) fe->save_to_slot(slot);
    fe->quit_to_main_menu();
    ASSERT_EQ(fe->mode, Mode::MainMenu);

    const std::array<int, 2> sizes[] = {{1280, 800}, {640, 400}};
    for (const auto& size : sizes) {
        resize(size[0], size[1]);
        for (const bool save : {false, true}) {
            SCOPED_TRACE(std::to_string(W) + (save ? " save page" : " load page"));
            fe->menu.push(fe->page_slots(save));
            fe->menu.transition = 1.0;
            // The hook only notes its panel, so that no thumbnail hides a value.
            std::array<double, 4> hook{-1, -1, -1, -1};
            top().draw_hook = [&hook](vl::Gfx&, const vl::Theme&, double x, double y, double w, double h) {
                hook = {x, y, w, h};
            };
            // The value pixels: the screen with the values, less the screen without.
            auto value_pixels = [&] {
                compose(3.0);
                const std::vector<uint32_t> with = compose(3.0);
                std::vector<std::function<std::string()>> kept;
                for (auto& it : top().items) {
                    kept.push_back(it.value_text);
                    it.value_text = [] { return std::string(); };
                }
                const std::vector<uint32_t> without = compose(3.0);
                for (size_t k = 0; k < kept.size(); ++k) top().items[k].value_text = kept[k];
                std::vector<bool> ink(with.size());
                for (size_t k = 0; k < with.size(); ++k) ink[k] = with[k] != without[k];
                return ink;
            };
            const std::vector<bool> ink = value_pixels();
            const double s = fe->gfx.scale;
            const double x = 0.06 * W, w = 0.86 * W;
            ASSERT_DOUBLE_EQ(hook[0], x + 0.62 * w);
            const double edge = hook[0] - 6 * s;

            int rows = 0;
            for (const vl::HitRect& r : fe->menu.hits) {
                const vl::MenuItem& it = top().items[static_cast<size_t>(r.index)];
                if (!it.value_text || it.value_text().empty()) continue;
                ++rows;
                int right = -1, count = 0;
                for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(H, static_cast<int>(r.y + r.h)); ++y)
                    for (int px = 0; px < W; ++px)
                        if (ink[static_cast<size_t>(y) * W + px]) {
                            ++count;
                            right = std::max(right, px);
                        }
                SCOPED_TRACE(it.label);
                EXPECT_GT(count, 20);  // still drawn ...
                EXPECT_LE(right, edge + 1);  // ... right-aligned to the panel's edge
                EXPECT_GE(right, edge - 4 * s - 2);
            }
            EXPECT_GE(rows, 3);
            // Nothing of a value under the panel (nor anywhere right of it).
            size_t under = 0;
            for (int y = 0; y < H; ++y)
                for (int px = static_cast<int>(hook[0]); px < W; ++px) under += ink[static_cast<size_t>(y) * W + px];
            EXPECT_EQ(under, 0u);

            // Without a hook the values end at the column's own edge, as always.
            top().draw_hook = nullptr;
            const std::vector<bool> plain = value_pixels();
            int right = -1;
            for (int y = 0; y < H; ++y)
                for (int px = 0; px < W; ++px)
                    if (plain[static_cast<size_t>(y) * W + px]) right = std::max(right, px);
            EXPECT_LE(right, x + w - 6 * s + 1);
            EXPECT_GE(right, x + w - 10 * s - 2);
            fe->menu.pop();
        }
    }
}

}  // namespace

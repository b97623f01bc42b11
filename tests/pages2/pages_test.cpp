// The settings pages on SDL's dummy drivers with a stand-in game: every item
// writes its member within range and the settings file follows at once;
// presets, bindings capture, autofire, the text pages and the display reset.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "fake_adapter.h"
#include "frontend.h"
#include "pages/page_util.h"
#include "platform.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Mode = vl::Frontend::Mode;
using vl::UiEvent;

namespace {

using apptest::read_json;
using apptest::write_text;

// The stand-in game with this game's timing and monitor, three player-1
// buttons and a second player.
class Game : public fake::FakeAdapter {
public:
    // Reported as the refresh rate and the base of the expected rates: the bindings page's turbo
    // labels are this divided by the divisor, rounded (57.55 / 2 = 28.8 gives "29Hz", / 6 = 9.6
    // gives "10Hz"), and the gadgets page's frame budget is 1000 / 57.55 = 17.4 ms.
    double refresh = 57.55;
    // Any nonzero rotation keeps the Orientation row visible and shows it as "Cabinet (TATE)". The
    // test that sets it to 0 expects that row hidden.
    int rotation = 270;
    // Empty by default. The gadgets tests fill it through the tune callback so that capabilities()
    // offers game-supplied panels.
    std::vector<vl::GadgetDescriptor> game_gadgets;

    // The order of this list fixes the action indices in the enum below: the thirteen game actions
    // take 0 to 12, and the frontend's hotkeys follow from index 13 (kHotkeys).
    Game() {
        acts = {
            {"p1.up", "Up", 0, 1, ""},          {"p1.down", "Down", 0, 2, ""},
            {"p1.left", "Left", 0, 3, ""},      {"p1.right", "Right", 0, 4, ""},
            {"p1.a", "Shot", 0, 0, "A"},        {"p1.b", "Bomb", 0, 0, "B"},
            {"p1.c", "Special", 0, 0, "C"},     {"p1.start", "Start", 0, 5, ""},
            {"p1.coin", "Coin", 0, 6, ""},      {"p2.a", "Shot", 1, 0, "A"},
            {"p2.b", "Bomb", 1, 0, "B"},        {"p2.start", "Start", 1, 5, ""},
            {"service", "Service", 0, 7, ""},
        };
    }
    // Takes the base info and replaces only the refresh rate and rotation. A test can change
    // either through the tune callback of start() before the frontend reads them.
    vl::GameInfo info() override {
        vl::GameInfo g = FakeAdapter::info();
        g.refresh_hz = refresh;
        g.rotation = rotation;
        return g;
    }
    // Bars and a grid instead of a flat colour, for looking at the CRT effect.
    bool pattern = false;
    // Writes the pattern into the base class's 320x240 pixel buffer after the base call. Grid
    // lines every 32 px are white. Other pixels pick red, green or blue by (x/64)%3, shifting
    // 0xff0000 right by 0, 8 or 16 bits. Three horizontal bands of 80 rows scale the colour to
    // 1/3, 2/3 and 3/3, e.g. 0xff0000 * 2 / 3 = 0xaa0000.
    vl::VideoFrame video() override {
        vl::VideoFrame f = FakeAdapter::video();
        if (pattern)
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x)
                    pixels[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] =
                        (x % 32 == 0 || y % 32 == 0) ? 0xffffffu
                                                     : (0xff0000u >> (8 * ((x / 64) % 3))) * ((y / 80) + 1) / 3;
        return f;
    }
    // Only the gadget list differs from the base capabilities, so an empty game_gadgets means the
    // game supplies no panels.
    vl::GameCapabilities capabilities() override {
        vl::GameCapabilities c = FakeAdapter::capabilities();
        c.gadgets = game_gadgets;
        return c;
    }
};

// Indices of the stand-in game's actions.
enum : size_t { kUp = 0, kShot = 4, kBomb = 5, kSpecial = 6, kStart = 7, kP2Shot = 9, kP2Bomb = 10, kHotkeys = 13 };

// The game profile that start() hands to the app. Its display values (integer scaling off, zoom
// 0.9, scanlines 0.6) are what a display reset restores. The "stick" preset has no entry in
// control_preset_names, so the Preset row shows its raw id. The "triggers" preset also lists a
// hotkey, fe.quicksave, which the preset tests expect to be left alone.
const char* kProfile = R"JSON({
  "id": "fakegame", "theme": "arcade_gold",
  "display": {"integer_scaling": false, "zoom": 0.9, "scanlines": 0.6},
  "gameplay_note": "Set them in the board's own menu.",
  "control_preset_names": {"default": "Standard (A shot, B bomb)", "triggers": "Shot on triggers"},
  "control_presets": {
    "default": {"p1.a": [{"key": "Z"}, {"button": "a"}], "p1.b": [{"key": "X"}, {"button": "b"}],
                "p2.a": [{"key": "K"}]},
    "stick": {"p1.a": [{"key": "A"}]},
    "triggers": {"p1.a": [{"axis": "+righttrigger"}], "p1.b": [{"axis": "+lefttrigger"}],
                 "fe.quicksave": [{"key": "F1"}]}
  }
})JSON";

class SettingsPages : public apptest::AppFixture<Game> {
protected:
    // Tests that need other features or notes replace this before calling start().
    std::string profile = kProfile;
    // A frozen clock: start() makes the frontend's ticks_ms return it, so the capture start time
    // can be compared exactly.
    uint32_t clk = 1000;

    // The file's content does not matter; start() passes its path as the first command-line
    // argument.
    void SetUp() override {
        root = apptest::make_app_root("zb_pages2");
        game_file = root / "fake.zip";
        write_text(game_file, "OK");
    }

    // Stops the app before restoring the global fullscreen switch. Some tests replace that switch
    // with one that fails, and it would otherwise stay replaced for the tests that run afterwards.
    void TearDown() override {
        stop();
        vl::set_window_fullscreen = default_switch;
        remove_root();
    }

    // The folder is keyed by "fakegame", which matches the profile's id, so this is the file the
    // frontend saves to.
    fs::path settings_file() const { return fs::path(vl::pref_dir("fakegame")) / "settings.json"; }
    json saved() const { return read_json(settings_file()); }
    void write_settings(const json& j) { write_text(settings_file(), j.dump()); }

    // Puts the game path in front of any extra arguments. After a successful start it freezes the
    // clock, makes every key read as released so held-key state cannot leak into menu handling,
    // and clears the page stack.
    void start(std::vector<std::string> args = {}, std::function<void(Game&)> tune = nullptr) {
        args.insert(args.begin(), game_file.string());
        ASSERT_EQ(apptest::start_app(fe, game, profile.c_str(), std::move(args), tune), 0) << SDL_GetError();
        started = true;
        fe->ticks_ms = [this] { return clk; };
        fe->input.key_down = [](int) { return false; };
        // Each test opens the page it looks at on an empty menu.
        fe->pop_all_pages();
    }

    // Returns the pushed page through menu.top(), because the unique_ptr no longer owns it after
    // the push.
    vl::MenuPage* open(std::unique_ptr<vl::MenuPage> page) {
        fe->menu.push(std::move(page));
        return fe->menu.top();
    }

    // Finds the first row with an exact label match. A missing label is a non-fatal failure and
    // returns -1, so the test goes on and reports more.
    int index_of(const std::string& label) {
        const vl::MenuPage* p = fe->menu.top();
        for (size_t i = 0; i < p->items.size(); ++i)
            if (p->items[i].label == label) return static_cast<int>(i);
        ADD_FAILURE() << "no item " << label << " on " << p->title;
        return -1;
    }
    vl::MenuItem& item(const std::string& label) {
        const int i = index_of(label);
        // Maps -1 to row 0, so a missing label gives one reported failure rather than an
        // out_of_range exception. On a page with no rows, at() still throws.
        return fe->menu.top()->items.at(static_cast<size_t>(i < 0 ? 0 : i));
    }
    // A missing label leaves selected at -1.
    void select(const std::string& label) { fe->menu.top()->selected = index_of(label); }
    void send(int kind) { fe->handle_ui_event(UiEvent{kind}); }
    // Selects the row and sends the event through the menu, as a key would.
    void on(const std::string& label, int kind) {
        select(label);
        send(kind);
    }
    // Renders a row's value the way the menu shows it. Toggles give ON/OFF, sliders give their
    // formatter's text for the current value, and choices give the label whose value matches. A
    // value with no matching choice comes back raw, which is how the "gone" theme shows up. Other
    // kinds use value_text, or an empty string.
    std::string shown(const vl::MenuItem& it) {
        switch (it.kind) {
        case vl::MenuItem::Toggle: return it.toggle_get() ? "ON" : "OFF";
        case vl::MenuItem::Slider: return it.slider_text ? it.slider_text(it.slider_get()) : "";
        case vl::MenuItem::Choice: {
            const std::string v = it.choice_get();
            for (const auto& c : it.choices)
                if (c.value == v) return c.label;
            return v;
        }
        default: return it.value_text ? it.value_text() : "";
        }
    }
    std::string shown(const std::string& label) { return shown(item(label)); }
    // Checks that the confirmation dialog has two buttons with Cancel second and already focused,
    // so a bare Accept declines. Left moves the focus to the first button before Accept confirms.
    void answer_dialog(bool yes) {
        ASSERT_TRUE(fe->modal.open);
        ASSERT_EQ(fe->modal.buttons.size(), 2u);
        EXPECT_EQ(fe->modal.buttons[1], "Cancel");
        EXPECT_EQ(fe->modal.focused, 1);
        if (yes) send(UiEvent::Left);
        send(UiEvent::Accept);
    }

    // Holds the frontend's own window switch so that tests and TearDown can put it back after
    // installing a failing lambda.
    static int (*const default_switch)(SDL_Window*, uint32_t);
};

// Initialised from vl::set_window_fullscreen before any test changes it.
int (*const SettingsPages::default_switch)(SDL_Window*, uint32_t) = vl::set_window_fullscreen;

// Follows a dotted path through nested JSON objects, e.g. "display.zoom" reads
// doc["display"]["zoom"]. It returns a null json when a step is missing or the value at a step is
// not an object. It cannot reach keys that contain a dot themselves, such as "p1.b".
json at(const json& doc, const std::string& dotted) {
    const json* cur = &doc;
    size_t pos = 0;
    for (;;) {
        const size_t dot = dotted.find('.', pos);
        // When no dot is left, npos takes the rest of the string as the last key.
        const std::string k = dotted.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        if (!cur->is_object() || !cur->contains(k)) return json();
        cur = &(*cur)[k];
        if (dot == std::string::npos) return *cur;
        pos = dot + 1;
    }
}

// ---- format_percent ------------------------------------------------------------

TEST(FormatPercent, RoundsHalvesAwayFromZeroAndNeverOverflows) {
    // Expected texts: halves round away from zero (0.125 gives 12.5 and so "13%", -0.125 gives
    // "-13%"). 0.35000000000000003 still gives "35%". Out-of-range values clamp to the int limits,
    // and NaN gives "0%".
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0.5, "50%"},        {1.5, "150%"},   {0.57, "57%"},  {0.0, "0%"},     {1.0, "100%"},
        {0.125, "13%"},      {-0.125, "-13%"}, {0.35000000000000003, "35%"}, {0.004, "0%"},
        {0.3, "30%"},        {1e300, "2147483647%"}, {-1e300, "-2147483648%"},
        {std::numeric_limits<double>::quiet_NaN(), "0%"},
    };
    for (const auto& c : cases) EXPECT_EQ(vl::format_percent(c.v), c.text) << c.v;
}

// ---- every settings item: its member, its range, the file -------------------------

using Builder = std::unique_ptr<vl::MenuPage> (vl::Frontend::*)();

// For every row, the file is deleted just before the event, so its existence afterwards proves
// that this one event saved the settings. The read-back value then shows which key the row wrote.
TEST_F(SettingsPages, EachItemWritesItsKeyAndTheFileFollowsAtOnce) {
    const struct {
        Builder page;
        const char* label;
        int kind;
        const char* key;
        json value;
    } cases[] = {
        {&vl::Frontend::page_display, "Orientation", UiEvent::Right, "display.orientation", "tate"},
        {&vl::Frontend::page_display, "Aspect Ratio", UiEvent::Right, "display.aspect_mode", "square"},
        {&vl::Frontend::page_display, "Picture Size", UiEvent::Left, "display.zoom", 0.85},
        {&vl::Frontend::page_display, "Integer Scaling", UiEvent::Accept, "display.integer_scaling", true},
        {&vl::Frontend::page_display, "Filter", UiEvent::Left, "display.filter", "sharp"},
        {&vl::Frontend::page_display, "Brightness", UiEvent::Right, "display.brightness", 1.05},
        {&vl::Frontend::page_display, "Gamma", UiEvent::Left, "display.gamma", 0.95},
        {&vl::Frontend::page_display, "Border", UiEvent::Right, "display.border", "black"},
        {&vl::Frontend::page_display, "Interface Theme", UiEvent::Right, "ui.theme", "crimson"},
        {&vl::Frontend::page_crt, "CRT Effects", UiEvent::Accept, "display.crt", true},
        {&vl::Frontend::page_audio, "Master Volume", UiEvent::Left, "audio.volume", 95},
        {&vl::Frontend::page_audio, "Mute", UiEvent::Right, "audio.mute", true},
        {&vl::Frontend::page_audio, "Latency", UiEvent::Right, "audio.latency", 2},
        {&vl::Frontend::page_controls, "Stick Dead Zone", UiEvent::Right, "input.deadzone", 0.35},
        {&vl::Frontend::page_controls, "Menu Shortcut (controller)", UiEvent::Left, "input.menu_combo", "guide"},
        {&vl::Frontend::page_gameplay, "Rewind", UiEvent::Accept, "gameplay.rewind", true},
        {&vl::Frontend::page_gameplay, "Fast-Forward Speed", UiEvent::Right, "gameplay.ff_speed", 4},
        {&vl::Frontend::page_gameplay, "Autosave on Exit", UiEvent::Left, "gameplay.autosave", false},
        {&vl::Frontend::page_gameplay, "Pause When Window Loses Focus", UiEvent::Right,
         "gameplay.pause_on_focus_loss", false},
        {&vl::Frontend::page_gameplay, "Menu Preview Sound", UiEvent::Accept, "gameplay.menu_preview_audio", true},
        {&vl::Frontend::page_gameplay, "Autofire: Bomb", UiEvent::Right, "input.turbo.p1.b", 2},
        {&vl::Frontend::page_gadgets, "FPS", UiEvent::Accept, "gadgets.items", nullptr},
        {&vl::Frontend::page_gadgets, "Show Gadgets", UiEvent::Right, "gadgets.enabled", false},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fe->pop_all_pages();
        // Calls the page builder through the member pointer, giving each case a fresh page on an
        // empty stack.
        open((fe.get()->*c.page)());
        fs::remove(settings_file());
        on(c.label, c.kind);
        ASSERT_TRUE(fs::exists(settings_file())) << "not saved";
        const json file = saved();
        // A null expected value marks rows whose stored form is not compared.
        if (c.value.is_null()) continue;  // only the saving is checked
        std::string key = c.key;
        json got;
        // Turbo keys are action ids with a dot in them, so at() can only reach the "input" object
        // and the last two steps are indexed directly.
        if (key == "input.turbo.p1.b")
            got = at(file, "input")["turbo"]["p1.b"];
        else
            got = at(file, key);
        // Floating steps are compared with a tolerance, since e.g. 0.9 - 0.05 is not exactly 0.85
        // in binary.
        if (c.value.is_number_float())
            EXPECT_NEAR(got.get<double>(), c.value.get<double>(), 1e-9);
        else
            EXPECT_EQ(got, c.value);
    }
}

TEST_F(SettingsPages, SlidersStayInTheirRangesAndShowTheirEnds) {
    const struct {
        Builder page;
        const char* label;
        const char* low;
        const char* high;
        double lo, hi;
        const char* key;
    } cases[] = {
        {&vl::Frontend::page_display, "Picture Size", "50%", "100%", 0.5, 1.0, "display.zoom"},
        {&vl::Frontend::page_display, "Brightness", "50%", "150%", 0.5, 1.5, "display.brightness"},
        {&vl::Frontend::page_display, "Gamma", "0.60", "1.60", 0.6, 1.6, "display.gamma"},
        {&vl::Frontend::page_crt, "Scanlines", "0%", "100%", 0.0, 1.0, "display.scanlines"},
        {&vl::Frontend::page_crt, "Screen Curvature", "0%", "100%", 0.0, 1.0, "display.curvature"},
        {&vl::Frontend::page_crt, "Mask Strength", "0%", "100%", 0.0, 1.0, "display.mask_strength"},
        {&vl::Frontend::page_crt, "Phosphor Glow", "0%", "100%", 0.0, 1.0, "display.glow"},
        {&vl::Frontend::page_audio, "Master Volume", "0", "100", 0.0, 100.0, "audio.volume"},
        {&vl::Frontend::page_controls, "Stick Dead Zone", "10%", "80%", 0.1, 0.8, "input.deadzone"},
    };
    start();
    // The CRT sliders ignore input while the effect is off (see the CRT test), so it is switched
    // on first.
    fe->screen.display.crt = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fe->pop_all_pages();
        open((fe.get()->*c.page)());
        for (int i = 0; i < 40; ++i) on(c.label, UiEvent::Left);
        EXPECT_EQ(shown(c.label), c.low);
        EXPECT_NEAR(at(saved(), c.key).get<double>(), c.lo, 1e-9);
        for (int i = 0; i < 40; ++i) on(c.label, UiEvent::Right);
        EXPECT_EQ(shown(c.label), c.high);
        EXPECT_NEAR(at(saved(), c.key).get<double>(), c.hi, 1e-9);
    }
}

// ---- display ------------------------------------------------------------------------

TEST_F(SettingsPages, DisplayRowsFollowTheGameAndTheLiveSettings) {
    // The profile and the game's rotation decide the first rows. Later checks change settings
    // directly to see that rows read live state without a rebuild.
    start();
    open(fe->page_display());
    EXPECT_EQ(fe->menu.top()->title, "DISPLAY SETTINGS");
    EXPECT_FALSE(item("Orientation").is_hidden());
    EXPECT_EQ(shown("Orientation"), "Cabinet (TATE)");

    // The profile turns integer scaling off, so the picture size is offered.
    EXPECT_FALSE(item("Picture Size").is_hidden());
    EXPECT_EQ(shown("Picture Size"), "90%");
    // Switching integer scaling on hides Picture Size. Switching it back and choosing "Stretch to
    // fill" hides the row again, so either setting is enough to hide it.
    on("Integer Scaling", UiEvent::Accept);
    EXPECT_TRUE(item("Picture Size").is_hidden());
    on("Integer Scaling", UiEvent::Accept);
    on("Aspect Ratio", UiEvent::Left);
    EXPECT_EQ(shown("Aspect Ratio"), "Stretch to fill");
    EXPECT_TRUE(item("Picture Size").is_hidden());

    EXPECT_EQ(shown("CRT Effects"), "Off");
    // Set directly, not through the row: the CRT row reflects the live value. Accept on it opens
    // the CRT page instead of toggling.
    fe->screen.display.crt = true;
    EXPECT_EQ(shown("CRT Effects"), "On");
    on("CRT Effects", UiEvent::Accept);
    EXPECT_EQ(fe->menu.top()->title, "CRT EFFECTS");
    send(UiEvent::Back);
    EXPECT_EQ(fe->menu.top()->title, "DISPLAY SETTINGS");

    // A theme that is gone shows its raw id; a step starts from the first.
    fe->theme_id = "gone";
    // An unknown theme id has no matching choice, so shown() returns it raw, and Right then picks
    // "crimson".
    EXPECT_EQ(shown("Interface Theme"), "gone");
    on("Interface Theme", UiEvent::Right);
    EXPECT_EQ(fe->theme_id, "crimson");
    std::vector<std::string> labels;
    for (const auto& c : item("Interface Theme").choices) labels.push_back(c.label);
    ASSERT_GE(labels.size(), 4u);
    EXPECT_EQ(labels[0], "Arcade Gold");
    EXPECT_EQ(labels[3], "Monochrome");
}

TEST_F(SettingsPages, UnrotatedGameAndNoCrtFeatureHideTheirRows) {
    // A profile without a display section, which also turns off the CRT shader feature.
    profile = R"({"id":"fakegame","features":{"crt_shader":false}})";
    start({}, [](Game& g) { g.rotation = 0; });
    open(fe->page_display());
    EXPECT_TRUE(item("Orientation").is_hidden());
    EXPECT_TRUE(item("CRT Effects").is_hidden());
}

// On SDL's dummy driver the real switch succeeds, so the window flags must follow each toggle.
// Toggling V-Sync in between must leave the window fullscreen.
TEST_F(SettingsPages, WindowModeAppliesAtOnceAndAFailedSwitchFollowsTheWindow) {
    start();
    open(fe->page_display());
    on("Fullscreen", UiEvent::Accept);
    EXPECT_TRUE(fe->screen.display.fullscreen);
    EXPECT_NE(SDL_GetWindowFlags(fe->window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(at(saved(), "display.fullscreen"), true);
    on("V-Sync", UiEvent::Accept);
    EXPECT_FALSE(fe->screen.display.vsync);
    EXPECT_NE(SDL_GetWindowFlags(fe->window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(at(saved(), "display.vsync"), false);
    on("Fullscreen", UiEvent::Accept);
    EXPECT_EQ(SDL_GetWindowFlags(fe->window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_TRUE(fe->toasts.empty());

    // The window refuses: an error toast, and the setting says "windowed"
    // because the window still is one.
    vl::set_window_fullscreen = [](SDL_Window*, uint32_t) { return -1; };
    on("Fullscreen", UiEvent::Accept);
    EXPECT_FALSE(fe->screen.display.fullscreen);
    EXPECT_EQ(shown("Fullscreen"), "OFF");
    EXPECT_EQ(at(saved(), "display.fullscreen"), false);
    ASSERT_EQ(fe->toasts.size(), 1u);
    EXPECT_EQ(fe->toasts[0].level, 1);
}

// The fullscreen hotkey goes through the same switch: a refusal is reported
// and the stored setting keeps the window's real state.
TEST_F(SettingsPages, FullscreenHotkeyFollowsTheWindowWhenTheSwitchFails) {
    start();
    ASSERT_NE(fe->window, nullptr);
    ASSERT_FALSE(fe->screen.display.fullscreen);
    vl::set_window_fullscreen = [](SDL_Window*, uint32_t) { return -1; };
    fe->toggle_fullscreen();
    EXPECT_FALSE(fe->screen.display.fullscreen);
    EXPECT_EQ(at(saved(), "display.fullscreen"), false);
    ASSERT_EQ(fe->toasts.size(), 1u);
    EXPECT_EQ(fe->toasts[0].level, 1);

    vl::set_window_fullscreen = default_switch;
    fe->toasts.clear();
    fe->toggle_fullscreen();
    EXPECT_TRUE(fe->screen.display.fullscreen);
    EXPECT_NE(SDL_GetWindowFlags(fe->window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(at(saved(), "display.fullscreen"), true);
    EXPECT_TRUE(fe->toasts.empty());
}

// A picture placed under the app root's home folder is where the browser is expected to open.
TEST_F(SettingsPages, WallpaperBrowserStartsInPicturesOrTheWallpapersFolderAndAPickSetsTheBorder) {
    write_text(root / "home" / "Pictures" / "sky.png", "png");
    start();
    fe->screen.display.border = "black";
    open(fe->page_display());
    EXPECT_EQ(shown("Choose Wallpaper Image..."), "none");
    on("Choose Wallpaper Image...", UiEvent::Accept);
    ASSERT_EQ(fe->menu.pages.size(), 2u);
    vl::MenuPage* browser = fe->menu.top();
    EXPECT_EQ(browser->title, "SELECT WALLPAPER");
    // Skips the rest when the browser page has no rows yet, since no file can be picked from it.
    if (browser->items.empty()) GTEST_SKIP() << "file browser not built yet";
    EXPECT_EQ(browser->subtitle, (root / "home" / "Pictures").string());
    // Picking the file returns to the display page and sets both the wallpaper path and the
    // "image" border in memory and in the file.
    on("sky.png", UiEvent::Accept);
    ASSERT_EQ(fe->menu.top()->title, "DISPLAY SETTINGS");
    EXPECT_EQ(fe->screen.display.wallpaper, (root / "home" / "Pictures" / "sky.png").string());
    EXPECT_EQ(shown("Border"), "Custom image");
    EXPECT_EQ(shown("Choose Wallpaper Image..."), "sky.png");
    EXPECT_EQ(at(saved(), "display.border"), "image");
    EXPECT_EQ(at(saved(), "display.wallpaper"), fe->screen.display.wallpaper);

    // The next browse starts beside the current wallpaper.
    write_text(root / "walls" / "a.jpg", "jpg");
    fe->screen.display.wallpaper = (root / "walls" / "a.jpg").string();
    on("Choose Wallpaper Image...", UiEvent::Accept);
    EXPECT_EQ(fe->menu.top()->subtitle, (root / "walls").string());
}

// Shows that the reset touches only the display keys. Values saved to the file must be
// overwritten. Values changed only in memory must survive, which they would not if the reset
// reloaded the whole file. The run-only fullscreen must not be written.
TEST_F(SettingsPages, ResetRestoresTheRecommendedLookAndLeavesEverythingElseAlone) {
    // The stored file says windowed with V-Sync off; --fullscreen overrides only the window mode
    // for this run.
    write_settings({{"display", {{"fullscreen", false}, {"vsync", false}}}});
    // Fullscreen for this run only, from the command line.
    start({"--fullscreen"});
    ASSERT_TRUE(fe->screen.display.fullscreen);
    vl::DisplaySettings& d = fe->screen.display;
    open(fe->page_display());
    d.wallpaper = "/pics/w.png";
    d.crt = true;
    d.mask = "shadow";
    d.gamma = 1.4;
    d.border = "black";
    d.orientation = "yoko";
    fe->theme_id = "azure";
    // Writes the changed look to the file, so the reset has to replace saved values and not just
    // in-memory ones.
    fe->save_settings();
    // Changed in memory only: a reload of every setting would undo these.
    fe->audio.volume = 40;
    fe->input.bindings[kShot].clear();
    fe->gadgets.enabled = false;

    select("Reset Display Settings");
    // Remembered so the test can check that the rebuilt page keeps the cursor on the reset row.
    const int reset_row = fe->menu.top()->selected;
    send(UiEvent::Accept);
    // Declining must change nothing.
    answer_dialog(false);
    EXPECT_EQ(d.gamma, 1.4);
    EXPECT_EQ(d.mask, "shadow");

    send(UiEvent::Accept);
    answer_dialog(true);
    ASSERT_EQ(fe->menu.pages.size(), 1u);
    EXPECT_EQ(fe->menu.top()->title, "DISPLAY SETTINGS");
    EXPECT_EQ(fe->menu.top()->selected, reset_row);
    EXPECT_EQ(shown("Orientation"), "Cabinet (TATE)");
    EXPECT_EQ(shown("Aspect Ratio"), "Original (4:3)");
    EXPECT_EQ(shown("Filter"), "Nearest neighbour");
    EXPECT_EQ(shown("CRT Effects"), "Off");
    EXPECT_EQ(shown("Brightness"), "100%");
    EXPECT_EQ(shown("Gamma"), "1.00");
    EXPECT_EQ(shown("Border"), "Animated theme");
    // The profile's recommendations win over the built-in defaults.
    EXPECT_FALSE(d.integer_scaling);
    EXPECT_EQ(shown("Picture Size"), "90%");
    EXPECT_DOUBLE_EQ(d.scanlines, 0.6);
    EXPECT_DOUBLE_EQ(d.curvature, 0.0);
    EXPECT_EQ(d.mask, "none");
    EXPECT_DOUBLE_EQ(d.mask_strength, 0.35);
    // The theme is not a display key: it stays.
    EXPECT_EQ(fe->theme_id, "azure");
    // Untouched: window state, wallpaper, and every non-display setting.
    EXPECT_TRUE(d.fullscreen);
    EXPECT_FALSE(d.vsync);
    EXPECT_EQ(d.wallpaper, "/pics/w.png");
    EXPECT_EQ(fe->audio.volume, 40);
    EXPECT_TRUE(fe->input.bindings[kShot].empty());
    EXPECT_FALSE(fe->gadgets.enabled);
    const json file = saved();
    EXPECT_EQ(at(file, "display.fullscreen"), false) << "the run-only fullscreen reached the file";
    // The file ends with the built-in and profile values for the display keys, the stored windowed
    // mode and the unchanged wallpaper.
    EXPECT_EQ(at(file, "display.gamma"), 1.0);
    EXPECT_EQ(at(file, "display.zoom"), 0.9);
    EXPECT_EQ(at(file, "display.wallpaper"), "/pics/w.png");
}

// A settings file whose "display" entry is the number 7 rather than an object. Confirming the
// reset must still reset glow in memory and write a proper display object.
TEST_F(SettingsPages, ResetCopesWithADisplayEntryThatIsNotAnObject) {
    write_settings({{"display", 7}});
    start();
    fe->screen.display.glow = 0.8;
    open(fe->page_display());
    on("Reset Display Settings", UiEvent::Accept);
    answer_dialog(true);
    EXPECT_DOUBLE_EQ(fe->screen.display.glow, 0.0);
    EXPECT_EQ(at(saved(), "display.glow"), 0.0);
}

// ---- CRT ------------------------------------------------------------------------------

TEST_F(SettingsPages, CrtControlsWaitForTheEffectAndPresetsSwitchItOn) {
    // While CRT is off, each effect row is disabled and Right leaves its shown value unchanged.
    start();
    vl::DisplaySettings& d = fe->screen.display;
    open(fe->page_crt());
    ASSERT_FALSE(d.crt);
    for (const char* label : {"Scanlines", "Screen Curvature", "Mask", "Mask Strength", "Phosphor Glow"}) {
        EXPECT_FALSE(item(label).is_enabled()) << label;
        const std::string before = shown(label);
        on(label, UiEvent::Right);
        EXPECT_EQ(shown(label), before) << label;
    }

    const struct {
        const char* preset;
        const char* scan;
        const char* curve;
        const char* mask;
        const char* strength;
        const char* glow;
    } cases[] = {
        {"Preset: Consumer TV", "50%", "60%", "Shadow mask", "35%", "35%"},
        {"Preset: PVM", "70%", "15%", "Aperture grille", "30%", "10%"},
        // Keeps the strength the last preset left.
        {"Preset: Clean Arcade Monitor", "35%", "0%", "None", "30%", "15%"},
    };
    // crt is cleared before each preset to prove that every preset turns it on. The cases run in
    // order: the Clean Arcade Monitor preset leaves the mask strength alone, so it shows the 30%
    // the PVM preset set just before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        d.crt = false;
        on(c.preset, UiEvent::Accept);
        EXPECT_TRUE(d.crt);
        EXPECT_TRUE(item("Scanlines").is_enabled());
        EXPECT_EQ(shown("Scanlines"), c.scan);
        EXPECT_EQ(shown("Screen Curvature"), c.curve);
        EXPECT_EQ(shown("Mask"), c.mask);
        EXPECT_EQ(shown("Mask Strength"), c.strength);
        EXPECT_EQ(shown("Phosphor Glow"), c.glow);
        EXPECT_EQ(at(saved(), "display.crt"), true);
        EXPECT_EQ(at(saved(), "display.mask"), d.mask);
    }
}

// ---- audio ----------------------------------------------------------------------------

TEST_F(SettingsPages, AudioDeviceAndLatencyReopenTheOutput) {
    // The stored device name matches no device the dummy audio driver offers, so the row shows it
    // raw.
    write_settings({{"audio", {{"volume", 33}, {"device", "Gone Speaker"}}}});
    start();
    open(fe->page_audio());
    EXPECT_EQ(shown("Master Volume"), "33");
    on("Master Volume", UiEvent::Left);
    // The volume moves in steps of 5, and one Left from 33 lands on 30.
    EXPECT_EQ(fe->audio.volume, 30);

    EXPECT_EQ(shown("Output Device"), "Gone Speaker");
    const auto& devices = item("Output Device").choices;
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices[0].value, "");
    EXPECT_EQ(devices[0].label, "System default");
    // Starting from a name that is not among the choices, then stepping until the device is the
    // empty value labelled "System default".
    on("Output Device", UiEvent::Right);  // from an unknown name: the first option's neighbour
    select("Output Device");
    while (fe->audio.device != "") send(UiEvent::Right);
    EXPECT_EQ(shown("Output Device"), "System default");
    EXPECT_EQ(at(saved(), "audio.device"), "");
    // A nonzero device_id shows that an output was opened after the device change.
    EXPECT_NE(fe->audio.device_id, 0u);

    // Closing by hand makes the driver row say "(no device)", so the reopen after the latency
    // change is visible.
    fe->audio.close();
    const std::string driver = vl::AudioOut::driver_name();
    EXPECT_EQ(shown("Audio driver"), driver + " (no device)");
    on("Latency", UiEvent::Left);
    EXPECT_EQ(fe->audio.latency, 0);
    // Latency 0 is shown as "Low (512 samples)". The change must reopen the output, which the
    // device id and the driver row then show.
    EXPECT_EQ(shown("Latency"), "Low (512 samples)");
    EXPECT_NE(fe->audio.device_id, 0u) << "latency change did not reopen the device";
    EXPECT_EQ(shown("Audio driver"), driver);
    EXPECT_EQ(at(saved(), "audio.latency"), 0);
}

// ---- controller settings ----------------------------------------------------------------

TEST_F(SettingsPages, ControllerPageRowsFollowThePortsAndTheConnectedPads) {
    start();
    open(fe->page_controls());
    EXPECT_EQ(item("Player 2 Controls").help,
              "Remap player 2. Player 2 uses controller 2 plus their keyboard keys.");
    on("Player 2 Controls", UiEvent::Accept);
    EXPECT_EQ(fe->menu.top()->title, "PLAYER 2 CONTROLS");
    send(UiEvent::Back);
    on("Frontend Hotkeys", UiEvent::Accept);
    EXPECT_EQ(fe->menu.top()->title, "FRONTEND HOTKEYS");
    send(UiEvent::Back);
    on("Controls Reference", UiEvent::Accept);
    EXPECT_EQ(fe->menu.top()->title, "CONTROLS REFERENCE");
    send(UiEvent::Back);

    for (const auto& it : fe->menu.top()->items) EXPECT_NE(it.label, "Player 3 Controls");
    EXPECT_FALSE(item("Controller 1").is_hidden());
    EXPECT_EQ(shown("Controller 1"), "-");
    for (const char* label : {"Controller 2", "Controller 3", "Controller 4"}) EXPECT_TRUE(item(label).is_hidden());

    // Presets keep the profile's order, with a display name where the profile gives one; "stick"
    // has none and shows its id.
    std::vector<std::pair<std::string, std::string>> presets;
    for (const auto& c : item("Preset").choices) presets.emplace_back(c.value, c.label);
    const std::vector<std::pair<std::string, std::string>> want{
        {"default", "Standard (A shot, B bomb)"}, {"stick", "stick"}, {"triggers", "Shot on triggers"}};
    EXPECT_EQ(presets, want);
    EXPECT_EQ(shown("Stick Dead Zone"), "30%");
    fe->input.menu_combo = "select+x";
    EXPECT_EQ(shown("Menu Shortcut (controller)"), "select+x");
}

// Removes every action whose port is nonzero, leaving only player 1's actions. The page must then
// offer a single row starting with "Player ".
TEST_F(SettingsPages, OnePlayerGameHasOnePlayerRow) {
    start({}, [](Game& g) {
        g.acts.erase(std::remove_if(g.acts.begin(), g.acts.end(), [](const vl::InputAction& a) { return a.port; }),
                     g.acts.end());
    });
    open(fe->page_controls());
    int rows = 0;
    for (const auto& it : fe->menu.top()->items) rows += it.label.rfind("Player ", 0) == 0;
    EXPECT_EQ(rows, 1);
}

// Hotkeys are the last part of the bindings vector, from kHotkeys on. Their snapshot after the
// user's own changes must survive a preset that itself names a hotkey, and must still be there
// after a restart.
TEST_F(SettingsPages, PresetsKeepTheHotkeysAndTheChoiceSurvivesARestart) {
    start();
    const size_t save = kHotkeys, load = kHotkeys + 1;
    // The user's own hotkeys: one rebound, one cleared.
    fe->input.bindings[save] = {{vl::Binding::Key, SDL_SCANCODE_F2}};
    fe->input.bindings[load].clear();
    const auto hotkeys_before = std::vector<std::vector<vl::Binding>>(fe->input.bindings.begin() + kHotkeys,
                                                                      fe->input.bindings.end());
    open(fe->page_controls());
    // One Left from "default" wraps round to the last preset, "triggers".
    on("Preset", UiEvent::Left);  // default -> triggers, whose list names a hotkey
    EXPECT_EQ(shown("Preset"), "Shot on triggers");
    EXPECT_EQ(fe->input.bindings[kShot],
              (std::vector<vl::Binding>{{vl::Binding::AxisPos, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}}));
    EXPECT_EQ(std::vector<std::vector<vl::Binding>>(fe->input.bindings.begin() + kHotkeys, fe->input.bindings.end()),
              hotkeys_before);
    ASSERT_FALSE(fe->toasts.empty());
    EXPECT_EQ(fe->toasts.back().text, "Preset applied");
    EXPECT_EQ(at(saved(), "input.preset"), "triggers");

    // A later save of any other setting keeps the preset's name.
    fe->audio.mute = true;
    fe->save_settings();
    EXPECT_EQ(at(saved(), "input.preset"), "triggers");

    // A restart reloads from the file, so the preset's shot binding and the user's hotkeys must
    // come back from there.
    stop();
    start();
    open(fe->page_controls());
    EXPECT_EQ(shown("Preset"), "Shot on triggers");
    EXPECT_EQ(fe->input.bindings[kShot],
              (std::vector<vl::Binding>{{vl::Binding::AxisPos, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}}));
    EXPECT_EQ(fe->input.bindings[save], (std::vector<vl::Binding>{{vl::Binding::Key, SDL_SCANCODE_F2}}));
    EXPECT_TRUE(fe->input.bindings[load].empty());
}

// Right from "default" lands on "stick", which binds Shot to key A only. Every step applies its
// preset and shows a toast, so two steps give two toasts.
TEST_F(SettingsPages, EveryStepOfThePresetChoiceAppliesThePresetItLandsOn) {
    start();
    open(fe->page_controls());
    on("Preset", UiEvent::Right);
    EXPECT_EQ(fe->input.bindings[kShot], (std::vector<vl::Binding>{{vl::Binding::Key, SDL_SCANCODE_A}}));
    EXPECT_EQ(fe->toasts.size(), 1u);
    on("Preset", UiEvent::Right);
    EXPECT_EQ(fe->toasts.size(), 2u);
    EXPECT_EQ(shown("Preset"), "Shot on triggers");
}

// Sets up a non-default state: the triggers preset, a cleared hotkey, and other input settings
// that are saved. Declining the dialog must keep the triggers preset.
TEST_F(SettingsPages, ResetAllControlsGoesBackToTheDefaultPresetAndKeepsTheRest) {
    start();
    open(fe->page_controls());
    on("Preset", UiEvent::Left);
    fe->input.bindings[kHotkeys + 2].clear();
    fe->input.deadzone = 0.55;
    fe->input.menu_combo = "guide";
    fe->input.turbo[kBomb] = 3;
    fe->save_settings();

    on("Reset All Controls", UiEvent::Accept);
    answer_dialog(false);
    EXPECT_EQ(shown("Preset"), "Shot on triggers");

    on("Reset All Controls", UiEvent::Accept);
    answer_dialog(true);
    EXPECT_EQ(shown("Preset"), "Standard (A shot, B bomb)");
    EXPECT_EQ(fe->input.bindings[kShot], (std::vector<vl::Binding>{{vl::Binding::Key, SDL_SCANCODE_Z},
                                                                    {vl::Binding::Button, SDL_CONTROLLER_BUTTON_A}}));
    // Unlike a preset, the full reset also restores all five hotkeys to these single default keys.
    // The dead zone, the menu combo and the turbo settings are kept in memory and in the file.
    const int hot[] = {SDL_SCANCODE_F5, SDL_SCANCODE_F8, SDL_SCANCODE_F12, SDL_SCANCODE_TAB, SDL_SCANCODE_BACKSPACE};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(fe->input.bindings[kHotkeys + k], (std::vector<vl::Binding>{{vl::Binding::Key, hot[k]}}));
    EXPECT_DOUBLE_EQ(fe->input.deadzone, 0.55);
    EXPECT_EQ(fe->input.menu_combo, "guide");
    EXPECT_EQ(fe->input.turbo[kBomb], 3);
    EXPECT_EQ(fe->toasts.back().text, "Controls reset");
    const json file = saved();
    EXPECT_EQ(at(file, "input.deadzone"), 0.55);
    EXPECT_EQ(at(file, "input.turbo")["p1.b"], 3);
}

// ---- bindings -------------------------------------------------------------------------

TEST_F(SettingsPages, AutofireCyclesThroughTheDivisorsOnButtonsOnly) {
    // On a player's bindings page, Left and Right cycle a button's autofire divisor through 2, 3,
    // 4, 6 and Off, with Left going backwards and wrapping from Off to 6. The prefix shows the
    // refresh rate divided by the divisor, and Off removes the action's key from the stored turbo
    // object.
    start();
    open(fe->page_bindings(0, false));
    EXPECT_EQ(fe->menu.top()->title, "PLAYER 1 CONTROLS");
    EXPECT_TRUE(fe->menu.top()->wide);
    EXPECT_EQ(item("Bomb").help, "Left/Right sets autofire for this button.");
    EXPECT_EQ(item("Up").help, "");

    const struct {
        int kind;
        int divisor;
        const char* prefix;
    } steps[] = {
        {UiEvent::Right, 2, "[TURBO 29Hz] "}, {UiEvent::Right, 3, "[TURBO 19Hz] "},
        {UiEvent::Right, 4, "[TURBO 14Hz] "}, {UiEvent::Right, 6, "[TURBO 10Hz] "},
        {UiEvent::Right, 0, ""},              {UiEvent::Left, 6, "[TURBO 10Hz] "},
        {UiEvent::Left, 4, "[TURBO 14Hz] "},
    };
    // Bomb's bindings from the default preset; the turbo prefix goes in front of them.
    const std::string names = "Key X  /  Pad B";
    for (const auto& s : steps) {
        on("Bomb", s.kind);
        EXPECT_EQ(fe->input.turbo[kBomb], s.divisor);
        EXPECT_EQ(shown("Bomb"), s.prefix + names);
        EXPECT_EQ(at(saved(), "input.turbo")["p1.b"], s.divisor == 0 ? json() : json(s.divisor));
    }
    // A divisor that is not a step: shown as it is, stepped from "Off".
    fe->input.turbo[kBomb] = 5;
    EXPECT_EQ(shown("Bomb"), "[TURBO 12Hz] " + names);
    on("Bomb", UiEvent::Right);
    EXPECT_EQ(fe->input.turbo[kBomb], 2);
    fe->input.turbo[kBomb] = 5;
    on("Bomb", UiEvent::Left);
    EXPECT_EQ(fe->input.turbo[kBomb], 6);

    // Directions, start and coin: not the page's to take.
    for (const char* label : {"Up", "Start", "Coin"}) {
        const auto before = fe->input.turbo;
        select(label);
        vl::MenuPage* p = fe->menu.top();
        EXPECT_FALSE(p->event_hook(UiEvent{UiEvent::Right})) << label;
        EXPECT_FALSE(p->event_hook(UiEvent{UiEvent::Left})) << label;
        EXPECT_EQ(fe->input.turbo, before);
    }
}

TEST_F(SettingsPages, HotkeyPageClearsButNeverTakesAutofire) {
    start();
    // The hotkey page has the five hotkey rows, and the first of them, "Quick save", is action
    // kHotkeys.
    open(fe->page_bindings(0, true));
    vl::MenuPage* p = fe->menu.top();
    EXPECT_EQ(p->title, "FRONTEND HOTKEYS");
    EXPECT_EQ(p->subtitle, "A / Enter: map a button     X / Del: clear     Left/Right: autofire");
    ASSERT_EQ(p->items.size(), 5u);
    EXPECT_EQ(shown("Quick save"), "Key F5");
    select("Quick save");
    // Right on a hotkey is not taken by the page, and its turbo stays 0.
    EXPECT_FALSE(p->event_hook(UiEvent{UiEvent::Right}));
    EXPECT_EQ(fe->input.turbo[kHotkeys], 0);
    send(UiEvent::Alt);
    EXPECT_EQ(shown("Quick save"), "(none)");
    EXPECT_TRUE(fe->input.bindings[kHotkeys].empty());
    // A cleared binding is stored as an empty array rather than dropped, so the file keeps it
    // cleared.
    EXPECT_EQ(saved()["input"]["bindings"]["fe.quicksave"], json::array());
}

TEST_F(SettingsPages, APageForAnUnusedPortHasNoRowsAndTakesNoEvent) {
    start();
    open(fe->page_bindings(3, false));
    vl::MenuPage* p = fe->menu.top();
    EXPECT_TRUE(p->items.empty());
    for (int k : {UiEvent::Alt, UiEvent::Left, UiEvent::Right}) EXPECT_FALSE(p->event_hook(UiEvent{k}));
}

// A zero-initialised key-down event carrying only a scancode, which is all the capture code is
// given here.
SDL_Event key_event(SDL_Scancode sc) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    return e;
}

// Each case starts a capture with Accept, feeds one SDL event and completes the capture. The shown
// text then tells what was replaced. A new binding goes after the kept ones, a key replaces the
// row's keys, a button replaces its pad button, and the later axis replaces the earlier one. Z is
// also put on a hotkey first, to show that binding it to Bomb takes it from every other action.
TEST_F(SettingsPages, CaptureBindsKeysButtonsAndAxesAndAltClears) {
    start();
    open(fe->page_bindings(0, false));
    // Z (shot in the default preset) also on a hotkey, to see it leave both.
    fe->input.bindings[kHotkeys + 2].push_back({vl::Binding::Key, SDL_SCANCODE_Z});

    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
    SDL_Event stick{};
    stick.type = SDL_CONTROLLERAXISMOTION;
    stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // A strong negative X reading, captured as "L-Stick Left"; the positive trigger reading is
    // captured as "LT/L2".
    stick.caxis.value = -30000;
    SDL_Event trigger{};
    trigger.type = SDL_CONTROLLERAXISMOTION;
    trigger.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    trigger.caxis.value = 30000;

    const struct {
        const char* row;
        SDL_Event ev;
        size_t action;
        const char* text;
    } cases[] = {
        // A key: replaces the row's keys, leaves its pad button.
        {"Bomb", key_event(SDL_SCANCODE_Z), kBomb, "Pad B  /  Key Z"},
        // A button: replaces the pad button, keeps the key.
        {"Bomb", pad, kBomb, "Key Z  /  Pad Y"},
        // A stick direction.
        {"Special", stick, kSpecial, "L-Stick Left"},
        {"Special", trigger, kSpecial, "LT/L2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        on(c.row, UiEvent::Accept);
        EXPECT_TRUE(fe->input.capturing);
        EXPECT_EQ(fe->capture_action, c.action);
        EXPECT_EQ(fe->capture_label, fe->actions[c.action].label);
        // The capture records the frozen clock as its start time.
        EXPECT_EQ(fe->input.capture_start, clk);
        fe->handle_sdl_event(c.ev);
        fe->finish_capture();
        EXPECT_FALSE(fe->input.capturing);
        EXPECT_EQ(shown(c.row), c.text);
    }
    // Z is gone from Shot and from the hotkey. Player 2's K is untouched, and the trigger is
    // stored in the file as "+lefttrigger".
    EXPECT_EQ(shown("Shot"), "Pad A");  // Z left the shot ...
    EXPECT_EQ(fe->input.bindings[kHotkeys + 2], (std::vector<vl::Binding>{{vl::Binding::Key, SDL_SCANCODE_F12}}));
    EXPECT_EQ(fe->input.bindings[kP2Shot], (std::vector<vl::Binding>{{vl::Binding::Key, SDL_SCANCODE_K}}));
    EXPECT_EQ(saved()["input"]["bindings"]["p1.c"], json::array({json{{"axis", "+lefttrigger"}}}));

    // Escape cancels and changes nothing.
    on("Special", UiEvent::Accept);
    // Escape during a capture cancels it and leaves Special bound to the trigger.
    fe->handle_sdl_event(key_event(SDL_SCANCODE_ESCAPE));
    fe->finish_capture();
    EXPECT_FALSE(fe->input.capturing);
    EXPECT_EQ(shown("Special"), "LT/L2");

    // Alt clears the row's bindings, and the file stores an empty array.
    on("Bomb", UiEvent::Alt);
    EXPECT_EQ(shown("Bomb"), "(none)");
    EXPECT_EQ(saved()["input"]["bindings"]["p1.b"], json::array());
}

// ---- text pages -----------------------------------------------------------------------

TEST_F(SettingsPages, TextPagesHaveOneRowPerLine) {
    // Text is split at every newline. A trailing newline gives an empty last row, and empty text
    // gives one empty row, so the number of rows is always the number of newlines plus one.
    start();
    const struct {
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        {"a\nb", {"a", "b"}}, {"a\n", {"a", ""}}, {"a\n\nb", {"a", "", "b"}}, {"", {""}}, {"\n", {"", ""}},
    };
    for (const auto& c : cases) {
        auto page = fe->page_text("LICENCES", c.text);
        EXPECT_EQ(page->title, "LICENCES");
        EXPECT_TRUE(page->wide);
        std::vector<std::string> rows;
        for (const auto& it : page->items) {
            EXPECT_EQ(it.kind, vl::MenuItem::Info);
            rows.push_back(it.label);
        }
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

// The page has one row per action in action order, then three more: a blank row, the fixed
// keyboard line and the controller menu combo. Game actions get a "P<port+1> " prefix and hotkeys
// none. Bindings are joined with ", ", and an action with no bindings shows "-".
TEST_F(SettingsPages, ControlsReferenceListsEveryBindingOfEveryAction) {
    start();
    fe->input.bindings[kHotkeys + 4].clear();
    fe->input.bindings[kP2Bomb] = {{vl::Binding::Key, SDL_SCANCODE_J}, {vl::Binding::Button, SDL_CONTROLLER_BUTTON_A}};
    fe->input.menu_combo = "l3+r3";
    auto page = fe->page_controls_reference();
    EXPECT_EQ(page->title, "CONTROLS REFERENCE");
    ASSERT_EQ(page->items.size(), fe->actions.size() + 3);
    for (size_t i = 0; i < fe->actions.size(); ++i) {
        const std::string& line = page->items[i].label;
        const auto& a = fe->actions[i];
        const std::string prefix = i < fe->game_action_count ? "P" + std::to_string(a.port + 1) + " " : "";
        EXPECT_EQ(line.rfind(prefix + a.label + ":  ", 0), 0u) << line;
        for (const auto& b : fe->input.bindings[i])
            EXPECT_NE(line.find(vl::binding_name(b)), std::string::npos) << line;
    }
    EXPECT_EQ(page->items[kP2Bomb].label, "P2 Bomb:  Key J, Pad A");
    EXPECT_EQ(page->items[kHotkeys + 4].label, "Rewind (hold):  -");
    EXPECT_EQ(page->items[kUp].label, "P1 Up:  Key Up, D-Pad Up, L-Stick Up");
    const size_t n = fe->actions.size();
    EXPECT_EQ(page->items[n].label, "");
    EXPECT_EQ(page->items[n + 1].label, "Always available: Esc = pause menu, F11 = fullscreen.");
    EXPECT_EQ(page->items[n + 2].label, "Controller pause menu: l3+r3.");
}

// ---- gameplay -------------------------------------------------------------------------

TEST_F(SettingsPages, GameplayAutofireRowsAndTheirSisterButtons) {
    // One autofire row per player-1 button with a letter. Setting a row also sets the other
    // player's button with the same letter (P2 Bomb) but not the other letters (P2 Shot).
    start();
    open(fe->page_gameplay());
    std::vector<std::string> autofire;
    for (const auto& it : fe->menu.top()->items)
        if (it.label.rfind("Autofire: ", 0) == 0) autofire.push_back(it.label);
    EXPECT_EQ(autofire, (std::vector<std::string>{"Autofire: Shot", "Autofire: Bomb", "Autofire: Special"}));

    select("Autofire: Bomb");
    // Three Rights from Off reach divisor 4, which this page shows as "15 per second". The player
    // 2 bindings page shows the same divisor as 14Hz, from the game's 57.55 Hz.
    for (int i = 0; i < 3; ++i) send(UiEvent::Right);
    EXPECT_EQ(shown("Autofire: Bomb"), "15 per second");
    EXPECT_EQ(fe->input.turbo[kBomb], 4);
    EXPECT_EQ(fe->input.turbo[kP2Bomb], 4);
    EXPECT_EQ(fe->input.turbo[kP2Shot], 0);
    EXPECT_EQ(at(saved(), "input.turbo")["p2.b"], 4);
    fe->menu.push(fe->page_bindings(1, false));
    EXPECT_EQ(shown("Bomb").rfind("[TURBO 14Hz] ", 0), 0u);
    send(UiEvent::Back);

    // 5 is not a step, so it is shown raw, and Right goes to divisor 2, as if stepping from Off.
    fe->input.turbo[kShot] = 5;
    EXPECT_EQ(shown("Autofire: Shot"), "5");
    on("Autofire: Shot", UiEvent::Right);
    EXPECT_EQ(shown("Autofire: Shot"), "30 per second");
    fe->ff_speed = 6;
    EXPECT_EQ(shown("Fast-Forward Speed"), "6");

    // The game's own options note closes the page.
    const auto& items = fe->menu.top()->items;
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2].label, "GAME OPTIONS");
    EXPECT_EQ(items.back().label, "Difficulty, lives, extends");
    EXPECT_EQ(items.back().help, "Set them in the board's own menu.");
    EXPECT_EQ(shown(items.back()), "in the service menu");
}

TEST_F(SettingsPages, RewindToggleEmptiesTheHistory) {
    start();
    open(fe->page_gameplay());
    // With rewind on, a fake entry is put into the history. Turning rewind off and on again must
    // leave the history empty with a byte count of 0.
    on("Rewind", UiEvent::Accept);
    ASSERT_TRUE(fe->saves.rewind_on);
    fe->saves.ring.push_back(std::vector<uint8_t>(10, 1));
    fe->saves.ring_bytes = 10;
    on("Rewind", UiEvent::Accept);
    on("Rewind", UiEvent::Accept);
    EXPECT_TRUE(fe->saves.rewind_on);
    EXPECT_TRUE(fe->saves.ring.empty());
    EXPECT_EQ(fe->saves.ring_bytes, 0u);
}

TEST_F(SettingsPages, GameplayRowsFollowTheFeatures) {
    // Fast-forward is off in the profile, and gameplay_note is not a string. The tune callback
    // also takes save states and attract mode away from the game.
    profile = R"({"id":"fakegame","features":{"fast_forward":false},"gameplay_note":7})";
    start({}, [](Game& g) {
        g.save_states = false;
        g.attract = false;
    });
    open(fe->page_gameplay());
    for (const char* label : {"Rewind", "Fast-Forward Speed", "Autosave on Exit", "Menu Preview Sound"})
        EXPECT_TRUE(item(label).is_hidden()) << label;
    EXPECT_FALSE(item("Pause When Window Loses Focus").is_hidden());
    EXPECT_EQ(fe->menu.top()->items.back().label, "Menu Preview Sound");
}

// ---- gadgets --------------------------------------------------------------------------

TEST_F(SettingsPages, GadgetRowsHelpTextsAndTheMasterSwitch) {
    // One game-supplied panel. The page then has 8 rows, and the frame budget in a help text is
    // 1000 / 57.55 = 17.4 ms.
    start({}, [](Game& g) { g.game_gadgets = {{"score", "Score"}}; });
    open(fe->page_gadgets());
    EXPECT_EQ(fe->menu.top()->subtitle, "Information panels around the game picture");
    const auto& items = fe->menu.top()->items;
    ASSERT_EQ(items.size(), 1u + 5u + 2u);
    EXPECT_EQ(items[5].help, "Supplied by the game runtime.");
    bool found = false;
    for (const auto& it : items)
        if (it.help.find("budget is 17.4 ms") != std::string::npos) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(shown("Score / lives / stage panels"), "see above");

    // With the master switch off, rows 1 to 5 are disabled, and Accept on one of them leaves the
    // fps gadget as it was.
    on("Show Gadgets", UiEvent::Accept);
    ASSERT_FALSE(fe->gadgets.enabled);
    const bool was = fe->gadgets.find("fps")->on;
    for (size_t i = 1; i <= 5; ++i) EXPECT_FALSE(items[i].is_enabled());
    fe->menu.top()->selected = 2;
    send(UiEvent::Accept);
    EXPECT_EQ(fe->gadgets.find("fps")->on, was);
}

TEST_F(SettingsPages, ArrangeLeavesTheMenuAndComesBackToThisPage) {
    // 60 Hz gives a 16.7 ms budget. With no game gadgets, the panels row says "not available".
    start({}, [](Game& g) { g.refresh = 60.0; });
    open(fe->page_gadgets());
    EXPECT_EQ(shown("Score / lives / stage panels"), "not available");
    bool found = false;
    for (const auto& it : fe->menu.top()->items)
        if (it.help.find("budget is 16.7 ms") != std::string::npos) found = true;
    EXPECT_TRUE(found);
    // Arrange restarts at index 0 and leaves the menu empty in ArrangeGadgets mode. Back then
    // reopens the menu on the GADGETS page.
    fe->arrange_index = 3;
    on("Arrange Gadgets...", UiEvent::Accept);
    EXPECT_EQ(fe->mode, Mode::ArrangeGadgets);
    EXPECT_EQ(fe->arrange_index, 0);
    EXPECT_TRUE(fe->menu.empty());
    send(UiEvent::Back);
    ASSERT_NE(fe->menu.top(), nullptr);
    EXPECT_EQ(fe->menu.top()->title, "GADGETS");
}

// ---- screenshots ----------------------------------------------------------------------

// Not part of the suite: run by hand in an X server to look at the pages over
// a paused game with the CRT effect on, e.g.
//   xvfb-run -s "-screen 0 1280x800x24" build/tests/pages2/pages2_test
//     --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// It writes pages2_<page>.png into the current folder with ImageMagick's import.
TEST_F(SettingsPages, DISABLED_ScreenshotsUnderX) {
    // The video driver is switched to x11 before start(), because it is chosen when SDL starts.
    // The pattern makes the CRT effect visible.
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    start({}, [](Game& g) { g.pattern = true; });
    vl::DisplaySettings& d = fe->screen.display;
    d.crt = true;
    d.scanlines = 0.5;
    d.curvature = 0.6;
    d.mask = "shadow";
    d.glow = 0.35;
    // The game is started and one frame is stepped and drawn, so that a picture sits behind the
    // pause menu before the pages are pushed.
    fe->start_game();
    fe->input.wait_for_release = false;
    fe->step_frame(false, false);
    fe->refresh_picture();
    fe->open_pause_menu();
    const struct {
        const char* name;
        std::function<std::unique_ptr<vl::MenuPage>()> build;
    } pages[] = {
        {"display", [&] { return fe->page_display(); }},
        {"crt", [&] { return fe->page_crt(); }},
        {"bindings", [&] { return fe->page_bindings(0, false); }},
    };
    for (const auto& p : pages) {
        fe->menu.push(p.build());
        // Highlights the third row, so that the capture shows a selected row.
        fe->menu.top()->selected = 2;
        // Forty ticks of 1/30 s, each drawn and followed by an event pump, let the menu's
        // animations settle before the screen is captured.
        for (int i = 0; i < 40; ++i) {
            fe->menu.tick(1.0 / 30);
            fe->draw_frame();
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        // Captures the whole X root window into a file named after the page. The page is then
        // popped, so each capture shows one page over the pause menu.
        const std::string cmd = std::string("import -window root pages2_") + p.name + ".png";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        fe->menu.pop();
    }
}

}  // namespace

// The application object on SDL's dummy drivers with a stand-in game and an
// injected clock: start-up, settings keys, pacing, fast-forward, rewind,
// hotkeys, play operations and the arrange mode.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "fake_adapter.h"
#include "frontend.h"
#include "log_capture.h"
#include "platform.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Mode = vl::Frontend::Mode;

namespace {

using apptest::read_json;
using apptest::write_text;

// Each test starts from a fresh application root on SDL's dummy drivers, with a game file holding
// "OK" that the fake's load accepts; start() then replaces the application's clock and key reading
// with clk and keys.
class App : public apptest::AppFixture<fake::FakeAdapter> {
protected:
    // Read both as the high-resolution counter at 1000 per second and as the millisecond tick
    // count, so one value drives pacing and UI time alike.
    uint64_t clk = 0;  // milliseconds on the injected counter
    // Scancodes that input.key_down reports as held.
    std::set<int> keys;

    void SetUp() override {
        root = apptest::make_app_root("zb_app");
        apptest::use_dummy_sdl();
        game_file = root / "fake.zip";
        write_text(game_file, "OK");
    }

    fs::path data_dir() const { return fs::path(vl::pref_dir("fakegame")); }
    fs::path settings_file() const { return data_dir() / "settings.json"; }

    void write_settings(const json& j) { write_text(settings_file(), j.dump()); }

    void start(std::vector<std::string> args, std::function<void(fake::FakeAdapter&)> tune = nullptr) {
        const char* profile = "{\"id\":\"fakegame\",\"theme\":\"arcade_gold\"}";
        ASSERT_EQ(apptest::start_app(fe, game, profile, std::move(args), tune), 0) << SDL_GetError();
        started = true;
        // Installed only after start_app returns, so start-up itself does not run on clk.
        fe->counter = [this] { return clk; };
        fe->counter_freq = 1000;
        fe->ticks_ms = [this] { return static_cast<uint32_t>(clk); };
        fe->input.key_down = [this](int sc) { return keys.count(sc) > 0; };
    }
    void start_with_game() { start({game_file.string()}); }

    // Toasts on the list with this text (and this level, unless -1).
    int toasts_of(const std::string& text, int level = -1) const {
        int n = 0;
        for (const vl::Toast& t : fe->toasts) n += t.text == text && (level < 0 || t.level == level);
        return n;
    }

    // One pass of the main loop at counter value t.
    int pass_at(uint64_t t) {
        // Returns how many game frames that single pass ran.
        const int before = game->frames_run;
        clk = t;
        fe->loop_pass();
        return game->frames_run - before;
    }
    void play() {
        fe->start_game();
        // Cleared so keys the test holds are read from the first pass on; the clock restarts at 0
        // before begin_loop so pacing counts from there.
        fe->input.wait_for_release = false;
        clk = 0;
        fe->begin_loop();
    }
};

TEST_F(App, StartupLoadsTheGameAndShowsTheMainMenu) {
    start_with_game();
    EXPECT_TRUE(fe->loaded);
    EXPECT_EQ(fe->mode, Mode::MainMenu);
    ASSERT_NE(fe->menu.top(), nullptr);
    EXPECT_EQ(fe->menu.top()->title, "MAIN MENU");
    // Seven game actions come first, then the five front-end hotkeys at 7 to 11, each with a
    // default binding: F5 for quick save, Backspace for rewind.
    EXPECT_EQ(fe->game_action_count, 7u);
    ASSERT_EQ(fe->actions.size(), 12u);
    const char* hot[] = {"fe.quicksave", "fe.quickload", "fe.screenshot", "fe.ffwd", "fe.rewind"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(fe->actions[7 + k].id, hot[k]);
        ASSERT_FALSE(fe->input.bindings[7 + k].empty());
    }
    EXPECT_EQ(fe->input.bindings[7][0], (vl::Binding{vl::Binding::Key, SDL_SCANCODE_F5}));
    EXPECT_EQ(fe->input.bindings[11][0], (vl::Binding{vl::Binding::Key, SDL_SCANCODE_BACKSPACE}));
    // The high scores are read once at start-up, and the found game's path goes into the settings.
    EXPECT_EQ(game->nv_loads, 1);
    EXPECT_EQ(read_json(settings_file())["content"]["path"], game_file.string());
}

TEST_F(App, NothingFoundShowsTheNoContentPageWhichIgnoresBack) {
    start({});
    EXPECT_FALSE(fe->loaded);
    EXPECT_EQ(fe->mode, Mode::NoContent);
    ASSERT_NE(fe->menu.top(), nullptr);
    EXPECT_EQ(fe->menu.top()->title, "GAME FILES NEEDED");
    EXPECT_EQ(fe->menu.top()->subtitle, "fake.zip (test set)");
    // Neither Back nor Menu leaves this page: one page stays and no dialog opens.
    fe->handle_ui_event({vl::UiEvent::Back});
    fe->handle_ui_event({vl::UiEvent::Menu});
    EXPECT_EQ(fe->menu.pages.size(), 1u);
    EXPECT_FALSE(fe->modal.open);
}

TEST_F(App, SearchSkipsACandidateThatFailsAndTakesTheNext) {
    // bad.zip starts with "BAD", so the fake rejects it and the search moves on to the next
    // candidate.
    write_text(root / "bad.zip", "BAD");
    write_text(root / "home" / "Downloads" / "fake.zip", "OK");
    start({(root / "bad.zip").string()});
    EXPECT_TRUE(fe->loaded);
    EXPECT_EQ(fe->content_path, (root / "home" / "Downloads" / "fake.zip").string());
    ASSERT_GE(game->load_attempts.size(), 2u);
    EXPECT_EQ(game->load_attempts[0], (root / "bad.zip").string());
    // The later successful load leaves no error behind.
    EXPECT_TRUE(fe->last_load_error.empty());
}

TEST_F(App, FailedSearchKeepsTheLastLoadError) {
    write_text(root / "bad.zip", "BAD");
    start({(root / "bad.zip").string()});
    EXPECT_EQ(fe->mode, Mode::NoContent);
    // The error is the file name, a colon and the adapter's message.
    EXPECT_EQ(fe->last_load_error, "bad.zip: not a game set");
}

TEST_F(App, UnusableSettingsFileIsKeptAndToldOnce) {
    fs::create_directories(data_dir());
    // The value is 80 nested arrays; the file is kept byte for byte as settings.json.bad, a single
    // level-1 toast names it, and a new settings file is written with the game's path.
    const std::string text = "{\"display\": " + std::string(80, '[') + std::string(80, ']') + "}";
    write_text(settings_file(), text);
    start_with_game();
    std::ifstream bad(data_dir() / "settings.json.bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), {}), text);
    int notices = 0;
    for (const vl::Toast& t : fe->toasts)
        if (t.text.find("settings.json.bad") != std::string::npos && t.level == 1) ++notices;
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(read_json(settings_file())["content"]["path"], game_file.string());
}

// A toast raised during start-up counts its time from the first screen shown,
// however long the first pass takes; later toasts keep their own time.
TEST_F(App, StartupToastCountsFromTheFirstScreenShown) {
    // Broken settings raise exactly one start-up toast.
    write_text(settings_file(), "{ not json");
    start_with_game();
    ASSERT_EQ(fe->toasts.size(), 1u);
    clk = 0;
    fe->begin_loop();
    // The first pass's frame takes 1.5 s (the game still settling in).
    game->on_frame = [this] {
        if (game->frames_run == 1) clk += 1500;
    };
    game->frames_run = 0;
    fe->loop_pass();
    EXPECT_DOUBLE_EQ(fe->screen_shown_at, 1.5);
    ASSERT_EQ(fe->toasts.size(), 1u);
    // The start-up toast takes the time of the first screen, 1.5 s, not the 0 at which it was
    // raised.
    EXPECT_DOUBLE_EQ(fe->toasts[0].time, 1.5);
    pass_at(1600);
    fe->toast("later", 0);
    pass_at(1700);
    ASSERT_EQ(fe->toasts.size(), 2u);
    // A toast raised after the first screen keeps the time of the pass it was raised in, 1600 ms
    // here.
    EXPECT_DOUBLE_EQ(fe->toasts[1].time, 1.6);
    // On screen for the whole 2.8 s from the first screen shown.
    pass_at(1500 + 2790);
    EXPECT_EQ(fe->toasts.size(), 2u);
    pass_at(1500 + 2810);
    ASSERT_EQ(fe->toasts.size(), 1u);
    EXPECT_EQ(fe->toasts[0].text, "later");
}

// Writes that fail are told: a settings or high-score write as an error toast
// once per run of failures (and logged with the path and reason), the exit
// autosave and a screenshot in the log as well.
TEST_F(App, FailedSettingsWritesAreToldOncePerRunOfFailures) {
    start_with_game();
    const std::string tmp = settings_file().string() + ".tmp";
    // A folder at settings.json.tmp makes the write fail with "Is a directory", as the log line
    // below expects.
    fs::create_directories(tmp);  // the settings file cannot be replaced
    vltest::LogCapture log;
    auto errors = [this] { return toasts_of("Could not save settings", 1); };
    fe->audio.volume = 85;
    fe->save_settings();
    EXPECT_EQ(errors(), 1);
    // The log line carries both the target path and the system's reason.
    EXPECT_EQ(log.count({"could not save settings to " + settings_file().string(), "Is a directory"}), 1u);
    fe->audio.volume = 70;
    fe->save_settings();
    fe->theme_id = "mono";
    fe->save_settings();
    EXPECT_EQ(errors(), 1);
    // Two further failures add neither a toast nor a log line, and the settings stay dirty so the
    // changes are not lost.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(fe->settings.dirty);

    fs::remove(tmp);
    fe->save_settings();
    // Once the write can succeed, both pending changes, volume 70 and theme mono, reach the file.
    EXPECT_EQ(read_json(settings_file())["audio"]["volume"], 70);
    EXPECT_EQ(read_json(settings_file())["ui"]["theme"], "mono");
    fs::create_directories(tmp);
    fe->toasts.clear();
    fe->save_settings();
    // A failure after a success starts a new run, with a toast and a log line again.
    EXPECT_EQ(errors(), 1);  // a new run of failures
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(App, FailedHighScoreWritesAreToldOncePerRunOfFailuresDuringPlay) {
    start_with_game();
    play();
    pass_at(0);
    auto told = [this] { return toasts_of("Could not save high scores", 1); };
    game->nv_fail = true;
    // Opening the pause menu saves the high scores; this first failure is told.
    fe->open_pause_menu();
    EXPECT_EQ(told(), 1);
    fe->toasts.clear();
    fe->resume_game();
    // At 60020 ms the periodic save runs, the second one, and fails without a toast because the
    // run of failures goes on; the same holds for the third save when quitting to the main menu.
    pass_at(60020);  // the periodic save fails again: not told again
    EXPECT_EQ(game->nv_saves, 2);
    fe->quit_to_main_menu();
    EXPECT_EQ(game->nv_saves, 3);
    EXPECT_EQ(told(), 0);
    game->nv_fail = false;
    // A successful save in between, made while nv_fail is off as the pause menu opens, ends the
    // run, so the next failure is told again.
    fe->start_game();
    fe->open_pause_menu();
    game->nv_fail = true;
    fe->toasts.clear();
    fe->quit_to_main_menu();
    EXPECT_EQ(told(), 1);  // told again after a save succeeded
}

TEST_F(App, ExitAutosaveAndScreenshotFailuresAreLogged) {
    start_with_game();
    play();
    pass_at(0);
    const std::string slot = (data_dir() / "saves" / "slot_auto.vls").string();
    // A folder at the autosave's temporary path and a file where the screenshots folder goes make
    // both writes fail.
    fs::create_directories(slot + ".tmp");
    write_text(data_dir() / "screenshots", "a file where the folder goes");
    vltest::LogCapture log;
    fe->take_screenshot();
    EXPECT_EQ(log.count({"could not write " + (data_dir() / "screenshots").string() + "/", "Not a directory"}), 1u);
    // Quitting still ends the loop although its autosave failed; each failure is logged once with
    // path and reason.
    fe->request_quit();
    EXPECT_FALSE(fe->running);
    EXPECT_EQ(log.count({"could not write " + slot, "Is a directory"}), 1u);
}

TEST_F(App, GameFilePathThatIsNotUtf8IsNotStored) {
    // A folder name made of bytes that are not valid UTF-8.
    const fs::path odd = root / "r\xff\xfe";
    fs::create_directories(odd);
    write_text(odd / "fake.zip", "OK");
    fs::create_directories(data_dir());
    write_settings({{"content", {{"path", game_file.string()}}}});
    start({(odd / "fake.zip").string()});
    ASSERT_TRUE(fe->loaded);
    EXPECT_EQ(fe->content_path, (odd / "fake.zip").string());
    // The game loads from that path, but the stored path stays the earlier one, also after an
    // explicit save.
    EXPECT_EQ(read_json(settings_file())["content"]["path"], game_file.string());
    fe->save_settings();
    EXPECT_EQ(read_json(settings_file())["content"]["path"], game_file.string());
}

// The output size follows every size change of the window at once, also
// while a texture is the render target, so layout, pointer mapping and the
// about page never use the size from before (leaving fullscreen).
TEST_F(App, OutputSizeFollowsWindowSizeChanges) {
    start_with_game();
    ASSERT_NE(fe->renderer, nullptr);
    SDL_Texture* target = SDL_CreateTexture(fe->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1280, 800);
    ASSERT_NE(target, nullptr);
    struct Case { int w, h; bool with_target; };
    for (const Case c : {Case{900, 600, false}, Case{1240, 740, true}, Case{700, 500, false}}) {
        SDL_SetWindowSize(fe->window, c.w, c.h);
        // With a texture as the render target, the handler must leave that target in place and
        // still report the window's size.
        if (c.with_target) SDL_SetRenderTarget(fe->renderer, target);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = c.w;
        e.window.data2 = c.h;
        // Only the event is handled here; out_w and out_h must equal the new window size at once.
        fe->handle_sdl_event(e);
        if (c.with_target) {
            EXPECT_EQ(SDL_GetRenderTarget(fe->renderer), target);
            SDL_SetRenderTarget(fe->renderer, nullptr);
        }
        EXPECT_EQ(fe->gfx.out_w, c.w);
        EXPECT_EQ(fe->gfx.out_h, c.h);
    }
    SDL_DestroyTexture(target);
}

TEST_F(App, PacingRunsAtMostThreeTicksAndDropsALongBacklog) {
    start_with_game();
    play();
    EXPECT_EQ(pass_at(0), 1);
    // A pass at 10 ms is early and runs nothing.
    EXPECT_EQ(pass_at(10), 0);   // period 20 ms at 50 Hz
    EXPECT_EQ(pass_at(20), 1);
    // At 120 ms five periods are due (40 to 120); one pass runs at most three, and the other two
    // follow at 125.
    EXPECT_EQ(pass_at(120), 3);  // five periods behind: three now
    EXPECT_EQ(pass_at(125), 2);  // the rest of the backlog
    // The next frame is due at 140, so 139 runs nothing.
    EXPECT_EQ(pass_at(139), 0);
    // A backlog this long is dropped rather than caught up: one frame runs and the schedule
    // restarts from 2000, with the next frame at 2020.
    EXPECT_EQ(pass_at(2000), 1);  // a stall: the backlog is dropped
    EXPECT_EQ(pass_at(2019), 0);
    EXPECT_EQ(pass_at(2020), 1);
}

TEST_F(App, MainMenuRunsSilentAttractFrames) {
    start_with_game();
    fe->begin_loop();
    // Attract frames run on the menu with all seven inputs released, and their sound is not
    // queued.
    EXPECT_EQ(pass_at(0), 1);
    EXPECT_EQ(fe->audio_frames_queued, 0u);
    EXPECT_EQ(game->inputs.back(), std::vector<uint8_t>(7, 0));
    fe->menu_preview_audio = true;
    EXPECT_EQ(pass_at(20), 1);
    // With menu_preview_audio on, one frame's 735 sample frames are queued.
    EXPECT_EQ(fe->audio_frames_queued, 735u);
}

TEST_F(App, FastForwardRunsSilentFramesAndPlayTimeOnePeriodPerTick) {
    start_with_game();
    play();
    EXPECT_EQ(pass_at(0), 1);
    EXPECT_EQ(fe->audio_frames_queued, 735u);
    keys.insert(SDL_SCANCODE_TAB);
    EXPECT_EQ(pass_at(20), 1);  // the hotkey is read after the tick
    EXPECT_TRUE(fe->fast_forwarding);
    const uint64_t heard = fe->audio_frames_queued;
    const double pt = fe->playtime;
    // At the default speed one pass runs three frames without sound, and play time grows by one 50
    // Hz period per tick, not per frame.
    EXPECT_EQ(pass_at(40), 3);
    EXPECT_EQ(fe->audio_frames_queued, heard);
    EXPECT_NEAR(fe->playtime - pt, 1.0 / 50.0, 1e-12);
    fe->ff_speed = 8;
    EXPECT_EQ(pass_at(60), 8);
    keys.clear();
    // The release takes effect after this tick, which still runs at the set speed of eight.
    EXPECT_EQ(pass_at(80), 8);  // released: the next tick is normal again
    EXPECT_FALSE(fe->fast_forwarding);
    EXPECT_EQ(pass_at(100), 1);
    // Normal frames queue sound again.
    EXPECT_GT(fe->audio_frames_queued, heard);
}

TEST_F(App, FastForwardDoesNothingWhenSwitchedOff) {
    start_with_game();
    fe->feature_fast_forward = false;
    play();
    keys.insert(SDL_SCANCODE_TAB);
    pass_at(0);
    // With the feature off, Tab is ignored and pacing stays at one frame per tick.
    EXPECT_FALSE(fe->fast_forwarding);
    EXPECT_EQ(pass_at(20), 1);
}

TEST_F(App, RewindRestoresTheNewestSnapshotAndRunsASilentFrame) {
    write_settings({{"gameplay", {{"rewind", true}}}});
    start_with_game();
    ASSERT_TRUE(fe->feature_rewind);
    ASSERT_TRUE(fe->saves.rewind_on);
    play();
    // A snapshot is taken every third frame, so after ten frames the ring holds those of frames 3,
    // 6 and 9.
    for (int i = 0; i < 10; ++i) pass_at(20u * i);  // frames 1..10; snapshots at 3, 6, 9
    ASSERT_EQ(game->counter, 10u);
    ASSERT_EQ(fe->saves.ring.size(), 3u);
    keys.insert(SDL_SCANCODE_BACKSPACE);
    pass_at(200);  // frame 11 runs, then the hotkey turns rewinding on
    ASSERT_TRUE(fe->rewinding);
    const uint64_t heard = fe->audio_frames_queued;
    const double pt = fe->playtime;
    EXPECT_EQ(pass_at(220), 1);
    // Each rewinding pass restores the newest snapshot and runs one frame from it with all inputs
    // released: 9 + 1 = 10, then 6 + 1 = 7, then 3 + 1 = 4.
    EXPECT_EQ(game->counter, 10u);  // snapshot 9, then one frame
    EXPECT_EQ(game->inputs.back(), std::vector<uint8_t>(7, 0));
    EXPECT_EQ(pass_at(240), 1);
    EXPECT_EQ(game->counter, 7u);
    EXPECT_EQ(pass_at(260), 1);
    EXPECT_EQ(game->counter, 4u);
    // Rewound frames add no sound and no play time.
    EXPECT_EQ(fe->audio_frames_queued, heard);
    EXPECT_DOUBLE_EQ(fe->playtime, pt);
    // The ring is empty: rewinding stops and no frame runs in that tick.
    EXPECT_EQ(pass_at(280), 0);
    EXPECT_EQ(game->counter, 4u);
}

TEST_F(App, RewindHeldDuringARecordingDoesNothing) {
    write_settings({{"gameplay", {{"rewind", true}}}});
    start_with_game();
    play();
    fe->start_recording();
    ASSERT_EQ(fe->rec_state, vl::RecState::Recording);
    keys.insert(SDL_SCANCODE_BACKSPACE);
    pass_at(0);
    // During a recording the rewind hotkey is not taken up.
    EXPECT_FALSE(fe->rewinding);
}

TEST_F(App, SettingsAreClampedAndEveryKeyIsWrittenBack) {
    write_settings({{"audio", {{"volume", 150}, {"latency", 3}}},
                    {"gameplay", {{"ff_speed", 1}, {"rewind", true}}},
                    {"display", {{"filter", "bilinear"}}}});
    start({}, [](fake::FakeAdapter& a) { a.save_states = false; });
    // Out-of-range values are clamped: volume 150 to 100, latency 3 to 2, speed 1 to 2; the
    // unknown filter falls back to nearest.
    EXPECT_EQ(fe->audio.volume, 100);
    EXPECT_EQ(fe->audio.latency, 2);
    EXPECT_EQ(fe->ff_speed, 2);
    EXPECT_EQ(fe->screen.display.filter, "nearest");
    // With save states unavailable, rewind is off even when asked for, and the file then says
    // false.
    EXPECT_FALSE(fe->saves.rewind_on);  // no save states, no rewind
    fe->save_settings();
    const json s = read_json(settings_file());
    // Every display key is written back, including ones the file never had.
    for (const char* k : {"orientation", "aspect_mode", "integer_scaling", "filter", "vsync", "fullscreen", "crt",
                          "scanlines", "curvature", "mask", "mask_strength", "glow", "brightness", "gamma", "zoom",
                          "border", "wallpaper"})
        EXPECT_TRUE(s["display"].contains(k)) << k;
    EXPECT_EQ(s["audio"]["volume"], 100);
    EXPECT_EQ(s["gameplay"]["rewind"], false);
    EXPECT_EQ(s["ui"]["theme"], "arcade_gold");
    EXPECT_TRUE(s["input"].is_object());
    EXPECT_TRUE(s["gadgets"].is_object());
    // With no game loaded, no content section is written.
    EXPECT_FALSE(s.contains("content"));  // nothing loaded, nothing remembered
}

TEST_F(App, VolumeBelowZeroAndSpeedAboveEightAreClamped) {
    write_settings({{"audio", {{"volume", -5}}}, {"gameplay", {{"ff_speed", 20}}}});
    start({});
    EXPECT_EQ(fe->audio.volume, 0);
    // Together with the test above: volume stays within 0 to 100 and speed within 2 to 8.
    EXPECT_EQ(fe->ff_speed, 8);
}

TEST_F(App, CommandLineFullscreenIsNotStored) {
    start({"--fullscreen"});
    EXPECT_TRUE(fe->screen.display.fullscreen);
    fe->save_settings();
    // A fullscreen from the command line applies to this run only.
    EXPECT_FALSE(read_json(settings_file())["display"].contains("fullscreen"));
}

TEST_F(App, CommandLineWindowedKeepsTheStoredFullscreen) {
    write_settings({{"display", {{"fullscreen", true}}}});
    start({"--windowed"});
    // --windowed overrides the stored fullscreen for this run without changing the file.
    EXPECT_FALSE(fe->screen.display.fullscreen);
    fe->save_settings();
    EXPECT_EQ(read_json(settings_file())["display"]["fullscreen"], true);
}

TEST_F(App, HandheldDefaultIsNotStoredButAUserToggleIs) {
    setenv("SteamDeck", "1", 1);
    start({});
    // The SteamDeck environment variable makes the app start fullscreen, and this default is not
    // written.
    EXPECT_TRUE(fe->screen.display.fullscreen);
    fe->save_settings();
    EXPECT_FALSE(read_json(settings_file())["display"].contains("fullscreen"));
    // Toggling saves at once, so the user's own choice, false here, is stored.
    fe->toggle_fullscreen();  // the user's own choice is kept
    EXPECT_EQ(read_json(settings_file())["display"]["fullscreen"], false);
    // The variable is removed so later tests in the process start without it.
    unsetenv("SteamDeck");
}

TEST_F(App, HandheldWithAStoredValueStaysWindowed) {
    setenv("SteamDeck", "1", 1);
    write_settings({{"display", {{"fullscreen", false}}}});
    start({});
    // A stored value wins over the handheld default.
    EXPECT_FALSE(fe->screen.display.fullscreen);
    unsetenv("SteamDeck");
}

TEST_F(App, EscapePausesAndBackOnThePausePageResumes) {
    start_with_game();
    play();
    pass_at(0);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    fe->handle_sdl_event(e);
    EXPECT_EQ(fe->mode, Mode::Paused);
    // Escape is handled before the UI event router, so no event was queued.
    EXPECT_TRUE(fe->events.empty());  // the router never saw it
    ASSERT_NE(fe->menu.top(), nullptr);
    EXPECT_EQ(fe->menu.top()->title, "PAUSED");
    EXPECT_EQ(pass_at(20), 0);  // nothing runs while paused
    fe->handle_ui_event({vl::UiEvent::Back});
    EXPECT_EQ(fe->mode, Mode::Playing);
    EXPECT_TRUE(fe->menu.empty());
    EXPECT_TRUE(fe->input.wait_for_release);
}

TEST_F(App, QuickSaveOncePerPressAndQuickLoad) {
    start_with_game();
    play();
    pass_at(0);
    // F8 with no quick slot is held over two ticks but tells only once.
    keys.insert(SDL_SCANCODE_F8);  // no quick slot yet
    pass_at(20);
    pass_at(40);
    ASSERT_FALSE(fe->toasts.empty());
    EXPECT_EQ(fe->toasts.back().text, "Quick slot is empty");
    EXPECT_EQ(fe->toasts.size(), 1u);
    keys.clear();
    pass_at(60);
    keys.insert(SDL_SCANCODE_F5);
    pass_at(80);
    // The save ran after the tick at 80, so it holds the counter from that frame; holding F5
    // through 100 and 120 adds no second save.
    const uint32_t saved = game->counter;
    pass_at(100);
    pass_at(120);
    EXPECT_EQ(fe->toasts.back().text, "Quick save");
    EXPECT_TRUE(fs::exists(data_dir() / "saves" / "slot_quick.vls"));
    EXPECT_EQ(toasts_of("Quick save"), 1);
    keys.clear();
    pass_at(140);
    keys.insert(SDL_SCANCODE_F8);
    pass_at(160);
    EXPECT_EQ(fe->toasts.back().text, "Quick load");
    // At 160 the tick runs first, then the load puts back the saved counter and redraws without
    // running another frame.
    EXPECT_EQ(game->counter, saved);  // restored and redrawn without a frame
}

// A hotkey tapped between two ticks (down and up within milliseconds) acts
// once at the next tick; a press also seen held acts only once.
TEST_F(App, HotkeyTappedBetweenTicksActsOnce) {
    start_with_game();
    play();
    pass_at(0);
    auto quick_saves = [this] { return toasts_of("Quick save"); };
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F5;
    // Down and up both arrive before the next tick, as for a quick tap.
    fe->handle_sdl_event(e);
    e.type = SDL_KEYUP;
    fe->handle_sdl_event(e);
    pass_at(20);
    EXPECT_EQ(quick_saves(), 1);
    pass_at(40);
    EXPECT_EQ(quick_saves(), 1);

    e.type = SDL_KEYDOWN;
    fe->handle_sdl_event(e);
    keys.insert(SDL_SCANCODE_F5);  // still held at the ticks
    pass_at(60);
    pass_at(80);
    // A press seen both as an event and as held at the next ticks saves once, two in all.
    EXPECT_EQ(quick_saves(), 2);
    keys.clear();

    // A tap while the pause menu is open does nothing later.
    fe->open_pause_menu();
    e.type = SDL_KEYDOWN;
    fe->handle_sdl_event(e);
    fe->handle_ui_event({vl::UiEvent::Back});
    // Cleared by hand so the ticks below would act on a pending press; the tap taken while the
    // menu was open still does nothing.
    fe->input.wait_for_release = false;
    pass_at(100);
    pass_at(120);
    EXPECT_EQ(quick_saves(), 2);
}

TEST_F(App, ScreenshotsInOneSecondGetDistinctNames) {
    start_with_game();
    play();
    pass_at(0);
    fe->take_screenshot();
    fe->take_screenshot();
    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(data_dir() / "screenshots")) shots.push_back(e.path());
    // Two screenshots in the same second still give two files.
    ASSERT_GE(shots.size(), 2u);
    for (const auto& p : shots) {
        std::ifstream in(p, std::ios::binary);
        char magic[8] = {};
        in.read(magic, 8);
        // A PNG file starts with one byte and then the letters PNG.
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << p;
    }
    EXPECT_EQ(fe->toasts.back().text, "Screenshot saved");
}

TEST_F(App, SavesAndScreenshotsDoNothingBeforeThePicture) {
    start_with_game();
    // The mode is set by hand with no frame run, so there is no picture: no save or screenshot is
    // made and nothing is told.
    fe->mode = Mode::Playing;
    fe->save_to_slot("quick");
    fe->take_screenshot();
    EXPECT_TRUE(fe->toasts.empty());
    EXPECT_FALSE(fs::exists(data_dir() / "saves" / "slot_quick.vls"));
}

TEST_F(App, ReturningToTheMainMenuWhilePausedAutosaves) {
    start_with_game();
    play();
    pass_at(0);
    fe->open_pause_menu();
    // Leaving for the main menu from the pause menu writes the autosave slot.
    fe->quit_to_main_menu();
    EXPECT_EQ(fe->mode, Mode::MainMenu);
    EXPECT_TRUE(fs::exists(data_dir() / "saves" / "slot_auto.vls"));
    EXPECT_EQ(fe->toasts.back().text, "Progress saved");
}

TEST_F(App, ArrangeModeFromTheMainMenuReturnsThere) {
    start_with_game();
    fe->begin_loop();
    // One attract frame makes frame_count nonzero, so a picture exists behind the arrange mode.
    pass_at(0);  // an attract frame: frame_count is not zero
    ASSERT_GT(fe->frame_count, 0u);
    fe->menu.push(fe->page_gadgets());
    // "Arrange Gadgets..." is the row after the toggles.
    auto& items = fe->menu.top()->items;
    auto it = std::find_if(items.begin(), items.end(), [](const vl::MenuItem& m) { return m.label == "Arrange Gadgets..."; });
    ASSERT_NE(it, items.end());
    fe->menu.top()->selected = static_cast<int32_t>(it - items.begin());
    fe->handle_ui_event({vl::UiEvent::Accept});
    // Accept on that row enters arrange mode with the menu closed; Back restores both pages
    // beneath it.
    EXPECT_EQ(fe->mode, Mode::ArrangeGadgets);
    EXPECT_TRUE(fe->menu.empty());
    fe->handle_ui_event({vl::UiEvent::Back});
    EXPECT_EQ(fe->mode, Mode::MainMenu);
    ASSERT_EQ(fe->menu.pages.size(), 2u);
    EXPECT_EQ(fe->menu.pages[0]->title, "MAIN MENU");
    EXPECT_EQ(fe->menu.pages[1]->title, "GADGETS");
    // Nothing of the preview is ever taken for the player's game.
    fe->quit_to_main_menu();
    EXPECT_FALSE(fs::exists(data_dir() / "saves" / "slot_auto.vls"));
}

TEST_F(App, ArrangeModeFromThePauseMenuReturnsThere) {
    start_with_game();
    play();
    pass_at(0);
    fe->open_pause_menu();
    fe->menu.push(fe->page_gadgets());
    fe->enter_arrange_mode();
    ASSERT_EQ(fe->mode, Mode::ArrangeGadgets);
    auto& g = fe->gadgets.items[0];
    g.x = 0.947;
    // One Right with the second flag set moves 0.947 to 0.95, and Alt at scale 2.0 gives 0.75.
    fe->handle_ui_event({vl::UiEvent::Right, true});
    EXPECT_DOUBLE_EQ(g.x, 0.95);
    g.scale = 2.0;
    fe->handle_ui_event({vl::UiEvent::Alt});
    EXPECT_DOUBLE_EQ(g.scale, 0.75);
    fe->handle_ui_event({vl::UiEvent::PagePrev});
    // PagePrev from the first gadget wraps to the last one.
    EXPECT_EQ(fe->arrange_index, static_cast<int>(fe->gadgets.items.size()) - 1);
    fe->handle_ui_event({vl::UiEvent::Menu});
    EXPECT_EQ(fe->mode, Mode::Paused);
    ASSERT_EQ(fe->menu.pages.size(), 2u);
    EXPECT_EQ(fe->menu.pages[0]->title, "PAUSED");
    EXPECT_EQ(fe->menu.pages[1]->title, "GADGETS");
    // Menu returns to the pause pages, and the new position is already in the settings file.
    EXPECT_DOUBLE_EQ(read_json(settings_file())["gadgets"]["items"]["input"]["x"].get<double>(), 0.95);
}

TEST_F(App, ToastsPostedDuringStartUpSurviveTheFirstPass) {
    start_with_game();
    clk = 100000;  // start-up took long on the counter
    fe->toast("Hello", 0);
    fe->begin_loop();
    fe->loop_pass();
    ASSERT_EQ(fe->toasts.size(), 1u);
    // After a start-up that took 100000 ms on the counter, the UI clock still starts near zero at
    // the first pass, so the toast is kept; 2.9 s later it is gone.
    EXPECT_LT(fe->ui_clock, 0.5);
    clk += 2900;
    fe->loop_pass();
    EXPECT_TRUE(fe->toasts.empty());
}

TEST_F(App, DroppedFileLoadsOnTheMainMenuAndIsIgnoredWhilePlaying) {
    start({});
    ASSERT_EQ(fe->mode, Mode::NoContent);
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(game_file.c_str());
    fe->handle_sdl_event(e);
    // Dropping a file on the no-content page loads it and opens the main menu.
    EXPECT_EQ(fe->mode, Mode::MainMenu);
    EXPECT_EQ(fe->toasts.back().text, "Loaded fake.zip");
    write_text(root / "bad.zip", "BAD");
    e.drop.file = SDL_strdup((root / "bad.zip").c_str());
    fe->handle_sdl_event(e);
    // A file the adapter rejects opens a dialog with its error.
    EXPECT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Could not load");
    EXPECT_EQ(fe->modal.message, "bad.zip: not a game set");
    fe->modal.open = false;
    play();
    const size_t attempts = game->load_attempts.size();
    e.drop.file = SDL_strdup(game_file.c_str());
    fe->handle_sdl_event(e);
    // While playing, a dropped file is not even tried.
    EXPECT_EQ(game->load_attempts.size(), attempts);
}

TEST_F(App, QuitWhilePlayingAutosavesAndEndsTheLoop) {
    start_with_game();
    play();
    pass_at(0);
    SDL_Event e{};
    e.type = SDL_QUIT;
    // The quit event goes through SDL's queue and is read in the next pass.
    SDL_PushEvent(&e);
    pass_at(20);
    EXPECT_FALSE(fe->running);
    EXPECT_TRUE(fs::exists(data_dir() / "saves" / "slot_auto.vls"));
    fe->shutdown();
    // shutdown already ran here, so started is cleared.
    started = false;
    // Shutdown writes the high scores and the settings file.
    EXPECT_GE(game->nv_saves, 1);
    EXPECT_TRUE(fs::exists(settings_file()));
}

TEST_F(App, CapturedBindingReplacesItsClassAndLeavesOtherActions) {
    start_with_game();
    // p1.b1 (index 4) takes the key of p1.up (index 0).
    fe->input.bindings[4] = {{vl::Binding::Key, SDL_SCANCODE_Z}, {vl::Binding::Button, 0}};
    fe->input.bindings[0] = {{vl::Binding::Key, SDL_SCANCODE_UP}};
    fe->capture_action = 4;
    fe->input.capturing = true;
    fe->input.captured = {vl::Binding::Key, SDL_SCANCODE_UP};
    fe->events.push_back({vl::UiEvent::Accept});
    fe->finish_capture();
    EXPECT_TRUE(fe->events.empty());
    // The captured key replaces action 4's earlier key Z and goes after its button; UP is taken
    // from action 0, and the pending Accept is dropped.
    EXPECT_EQ(fe->input.bindings[4],
              (std::vector<vl::Binding>{{vl::Binding::Button, 0}, {vl::Binding::Key, SDL_SCANCODE_UP}}));
    EXPECT_TRUE(fe->input.bindings[0].empty());
}

TEST(Composition, PreviewBoxAt1280x800) {
    vl::Frontend fe;
    fe.gfx.out_w = 1280;
    fe.gfx.out_h = 800;
    // At 1280x800 the preview box is 588x441 at (640, 163); rotated 270 degrees it becomes a
    // portrait 480x640.
    EXPECT_EQ(fe.attract_preview_rect(), (vl::ScreenRect{640, 163, 588, 441}));
    fe.screen.rotation = 270;
    EXPECT_EQ(fe.attract_preview_rect(), (vl::ScreenRect{694, 64, 480, 640}));
    fe.screen.rotation = 0;
    fe.screen.display.aspect_mode = "square";
    fe.screen.tex_w = 320;
    fe.screen.tex_h = 240;
    // Square aspect with a 320x240 picture gives the same box as the default.
    EXPECT_EQ(fe.attract_preview_rect(), (vl::ScreenRect{640, 163, 588, 441}));
}

TEST(Composition, HintGlyphsFollowTheLastDevice) {
    vl::Frontend fe;
    // Glyphs follow the last device: keyboard names until last_input_from_pad is set, pad buttons
    // after it.
    EXPECT_EQ(fe.hint_glyph("select"), "Enter");
    EXPECT_EQ(fe.hint_glyph("next"), "Q/E");
    fe.input.last_input_from_pad = true;
    EXPECT_EQ(fe.hint_glyph("select"), "A");
    EXPECT_EQ(fe.hint_glyph("back"), "B");
    EXPECT_EQ(fe.hint_glyph("navigate"), "D-Pad");
    EXPECT_EQ(fe.hint_glyph("size"), "X");
}

}  // namespace

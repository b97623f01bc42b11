// Start-up, shutdown and the settings keys of the application object.
#include <SDL2/SDL.h>

#include <algorithm>
#include <exception>

#include "frontend.h"
#include "pages/page_util.h"
#include "platform.h"

namespace vl {

namespace {

// A hotkey the front end adds after the game's own actions: its settings id, the label shown to
// the user and the scancode it gets when nothing else binds it.
struct HotkeyDef {
    const char* id;
    const char* label;
    int scancode;
};

// The order here fixes each hotkey's index: init appends them after the game's actions, so hotkey
// k is action game_action_count + k. The kKeys table in load_settings repeats these scancodes in
// the same order, and the two must stay in step.
constexpr HotkeyDef kHotkeys[Frontend::kHotkeyCount] = {
    {"fe.quicksave", "Quick save", SDL_SCANCODE_F5},
    {"fe.quickload", "Quick load", SDL_SCANCODE_F8},
    {"fe.screenshot", "Screenshot", SDL_SCANCODE_F12},
    {"fe.ffwd", "Fast-forward (hold)", SDL_SCANCODE_TAB},
    {"fe.rewind", "Rewind (hold)", SDL_SCANCODE_BACKSPACE},
};

// Shows SDL's last error in a modal box with no parent window. The box is titled with the game's
// title, or "Vantorel" when the title is empty. It returns 1 so init can pass it straight back as
// its failure code.
int fatal(const GameInfo& info) {
    const std::string title = info.title.empty() ? std::string("Vantorel") : info.title;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), SDL_GetError(), nullptr);
    return 1;
}

}  // namespace

// Returns 1 when init fails, and then neither the main loop nor shutdown runs. Otherwise the loop
// runs until it returns, then shutdown runs, and the result is 0.
int run(std::unique_ptr<GameAdapter> adapter, const AppConfig& config, int argc, char** argv) {
    // SIGTERM and SIGINT ask the program to quit like closing the window,
    // from the very start (SDL keeps a handler that is already there).
    install_quit_signals();
    auto fe = std::make_unique<Frontend>();
    fe->adapter = std::move(adapter);
    fe->config = config;
    if (fe->init(argc, argv) != 0) return 1;
    fe->main_loop();
    fe->shutdown();
    return 0;
}

// These capabilities hold only when there is no adapter; init replaces them with the adapter's
// own.
Frontend::Frontend() {
    caps.pause_menu = true;
    caps.service_menu = true;
    caps.save_states = false;
    caps.dip_switches = false;
    caps.attract_preview = false;
    caps.fast_forward = true;
}

Frontend::~Frontend() = default;

// A counter hook, when one is set, replaces SDL's performance counter, so timing can be driven
// from outside.
uint64_t Frontend::now_counter() const { return counter ? counter() : SDL_GetPerformanceCounter(); }

// Never returns 0: a set counter_freq wins, and a zero frequency from SDL becomes 1000. A caller
// dividing by it therefore never divides by zero.
uint64_t Frontend::counter_frequency() const {
    if (counter_freq) return counter_freq;
    const uint64_t f = SDL_GetPerformanceFrequency();
    return f ? f : 1000;
}

uint32_t Frontend::now_ms() const { return ticks_ms ? ticks_ms() : SDL_GetTicks(); }

// Returns 0 on success, or 1 from fatal when SDL, the window or the renderer fails. The order
// matters: the actions must exist before load_settings indexes bindings by game_action_count, and
// the feature switches must be set before it reads them.
int Frontend::init(int argc, char** argv) {
    // 1. What the game is and needs.
    if (adapter) {
        info = adapter->info();
        caps = adapter->capabilities();
        rom = adapter->rom_requirement();
    }

    // 2-3. SDL.
    SDL_SetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0");
    SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) != 0) return fatal(info);

    // 4-7. Folders, profile, settings file, themes, save states.
    data_dir = pref_dir(info.id);
    settings.load_profile(info.id, config.profile_json ? config.profile_json : "{}");
    settings.load_user(path_join(data_dir, "settings.json"));
    themes.clear();
    load_themes(themes, path_join(base_dir(), "themes"));
    saves.init(data_dir, info);

    // 8. Feature switches.
    feature_save_states = caps.save_states && settings.feature("save_states", true);
    feature_rewind = feature_save_states && settings.feature("rewind", true);
    feature_gadgets = settings.feature("gadgets", true);
    feature_crt_shader = settings.feature("crt_shader", true);
    feature_attract_preview = caps.attract_preview && settings.feature("attract_preview", true);
    feature_fast_forward = caps.fast_forward && settings.feature("fast_forward", true);

    // 9-11. Actions: the game's, then the front end's hotkeys.
    actions.clear();
    // Game actions come first and game_action_count marks where they end; every hotkey is appended
    // as a Button.
    if (adapter) actions = adapter->input_actions();
    game_action_count = actions.size();
    for (const auto& h : kHotkeys)
        actions.push_back(InputAction{h.id, h.label, 0, static_cast<int32_t>(InputKind::Button), ""});
    input.attach(actions);
    input.open_controllers();
    // held covers every action, game_input only the game's actions, and hotkey_prev one entry per
    // hotkey.
    held.assign(actions.size(), 0);
    game_input.assign(game_action_count, 0);
    hotkey_prev.assign(kHotkeyCount, 0);
    rec_env.data_dir = data_dir;
    rec_env.game_id = info.id;
    rec_env.refresh_hz = info.refresh_hz;
    rec_env.action_ids = game_action_ids(actions, game_action_count);

    // 12. Settings.
    load_settings();

    // 13-14. Command line and the handheld fullscreen default. What they
    // decide holds for this run only.
    const CommandLine cmd = parse_command_line(argc, argv);
    const Json* stored = Settings::find(settings.user, "display.fullscreen");
    const bool user_has_value = stored && stored->is_boolean();
    const bool handheld = is_steam_deck() || is_gamescope();
    const bool want = decide_fullscreen(screen.display.fullscreen, user_has_value, cmd, handheld);
    if (want != screen.display.fullscreen) {
        fullscreen_override = want;
        if (user_has_value) fullscreen_stored = stored->get<bool>();
        screen.display.fullscreen = want;
    }

    // 15-17. Window.
    int ww = 1280, wh = 800;
    SDL_Rect usable{};
    const bool have_bounds = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    initial_window_size(have_bounds, usable.w, usable.h, ww, wh);
    const std::string title = info.title + " - Vantorel";
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (screen.display.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
    if (!window) return fatal(info);
    SDL_SetWindowMinimumSize(window, 640, 400);

    // 18-19. Renderer, with fallbacks.
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (screen.display.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    renderer = SDL_CreateRenderer(window, -1, rflags);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return fatal(info);
    SDL_RendererInfo rinfo{};
    // When render targets are missing, or the renderer info can't be read, the CRT shader feature
    // is switched off and the "sharp" filter falls back to "nearest".
    if (SDL_GetRendererInfo(renderer, &rinfo) != 0 || !(rinfo.flags & SDL_RENDERER_TARGETTEXTURE)) {
        feature_crt_shader = false;
        if (screen.display.filter == "sharp") screen.display.filter = "nearest";
    }

    // 20. Drawing, picture and sound.
    gfx.init(renderer);
    screen.set_renderer(renderer);
    audio.open(info.sample_rate);

    // 21. Content.
    if (find_content(cmd.game_file)) {
        show_main_menu();
    } else {
        mode = Mode::NoContent;
        menu.push(page_nocontent());
    }
    // The settings file was unusable and moved aside (logged by the store).
    if (!settings.load_notice.empty()) toast(settings.load_notice, 1);

    // 22.
    stats_start = now_counter();
    return 0;
}

// Game NV data is saved only when a game is loaded. Textures are freed before the renderer, the
// renderer before the window, and SDL_Quit comes last.
void Frontend::shutdown() {
    // Nobody sees a toast now: a failure is only logged.
    if (loaded) save_game_nv(false);
    save_settings();
    saves.free_textures();
    input.close_controllers();
    audio.close();
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
}

// Settings keys --------------------------------------------------------------------

void Frontend::load_settings() {
    // Each key falls back to the value already held, so a missing key keeps the current value.
    // This lets the method run again on a reload of the settings.
    DisplaySettings& d = screen.display;
    d.orientation = settings.get_string("display.orientation", d.orientation);
    d.aspect_mode = settings.get_string("display.aspect_mode", d.aspect_mode);
    d.integer_scaling = settings.get_bool("display.integer_scaling", d.integer_scaling);
    d.filter = settings.get_string("display.filter", d.filter);
    d.vsync = settings.get_bool("display.vsync", d.vsync);
    d.fullscreen = settings.get_bool("display.fullscreen", d.fullscreen);
    d.crt = feature_crt_shader ? settings.get_bool("display.crt", d.crt) : false;
    d.scanlines = settings.get_double("display.scanlines", d.scanlines);
    d.curvature = settings.get_double("display.curvature", d.curvature);
    d.mask = settings.get_string("display.mask", d.mask);
    d.mask_strength = settings.get_double("display.mask_strength", d.mask_strength);
    d.glow = settings.get_double("display.glow", d.glow);
    d.brightness = settings.get_double("display.brightness", d.brightness);
    d.gamma = settings.get_double("display.gamma", d.gamma);
    d.zoom = settings.get_double("display.zoom", d.zoom);
    d.border = settings.get_string("display.border", d.border);
    d.wallpaper = settings.get_string("display.wallpaper", d.wallpaper);
    // Any filter name other than these three becomes "nearest". For example, a stored "sharp"
    // survives here, but init may still downgrade it later for lack of render targets.
    if (d.filter != "nearest" && d.filter != "linear" && d.filter != "sharp") d.filter = "nearest";
    // A run-only fullscreen state outlives reloads of the settings.
    if (fullscreen_override) {
        // The stored value is read again on each reload, so save_settings writes back what the
        // file holds now rather than what it held at start-up.
        const Json* v = Settings::find(settings.user, "display.fullscreen");
        if (v && v->is_boolean())
            fullscreen_stored = v->get<bool>();
        else
            fullscreen_stored.reset();
        d.fullscreen = *fullscreen_override;
    }

    // Out-of-range values are clamped: volume to 0-100, latency to 0-2, and ff_speed below to 2-8.
    // For example, an ff_speed of 10 becomes 8.
    audio.volume = std::clamp(settings.get_int("audio.volume", 100), 0, 100);
    audio.mute = settings.get_bool("audio.mute", false);
    audio.latency = std::clamp(settings.get_int("audio.latency", 1), 0, 2);
    audio.device = settings.get_string("audio.device", "");

    // The ui.theme key wins; without it, the profile's "theme" key applies, and "arcade_gold" when
    // that is missing too.
    const std::string profile_theme = settings.get_string("theme", "arcade_gold");
    theme_id = settings.get_string("ui.theme", profile_theme);

    autosave = settings.get_bool("gameplay.autosave", true);
    pause_on_focus_loss = settings.get_bool("gameplay.pause_on_focus_loss", true);
    menu_preview_audio = settings.get_bool("gameplay.menu_preview_audio", false);
    ff_speed = std::clamp(settings.get_int("gameplay.ff_speed", 3), 2, 8);
    saves.rewind_on = feature_rewind ? settings.get_bool("gameplay.rewind", false) : false;

    content_path = settings.get_string("content.path", "");

    // Layering order: the preset first, then default keys for hotkeys it left unbound, then the
    // user's saved "input" on top. The size check keeps the indexing within bindings.
    input.apply_preset(settings.profile, settings.get_string("input.preset", "default"));
    if (input.bindings.size() >= game_action_count + kHotkeyCount) {
        static constexpr int kKeys[kHotkeyCount] = {SDL_SCANCODE_F5, SDL_SCANCODE_F8, SDL_SCANCODE_F12,
                                                    SDL_SCANCODE_TAB, SDL_SCANCODE_BACKSPACE};
        for (size_t k = 0; k < kHotkeyCount; ++k) {
            auto& list = input.bindings[game_action_count + k];
            if (list.empty()) list.push_back(Binding{Binding::Key, kKeys[k]});
        }
    }
    if (settings.user.is_object()) {
        const auto it = settings.user.find("input");
        if (it != settings.user.end()) input.load(*it);
    }

    // Gadgets are reset from the capabilities and profile, then the user's saved gadgets override
    // them.
    gadgets.reset(caps, settings.profile);
    if (settings.user.is_object()) {
        const auto it = settings.user.find("gadgets");
        if (it != settings.user.end()) gadgets.load(*it);
    }
}

// Writes every key, marks the store dirty whether or not any value changed, and then saves the
// file.
void Frontend::save_settings() {
    const DisplaySettings& d = screen.display;
    settings.set("display.orientation", d.orientation);
    settings.set("display.aspect_mode", d.aspect_mode);
    settings.set("display.integer_scaling", d.integer_scaling);
    settings.set("display.filter", d.filter);
    settings.set("display.vsync", d.vsync);
    // A fullscreen state forced for this run stays out of the file until the
    // user changes it; then the user's choice is kept like any other.
    if (fullscreen_override && d.fullscreen == *fullscreen_override) {
        if (fullscreen_stored) {
            settings.set("display.fullscreen", *fullscreen_stored);
        } else if (Json* disp = settings.user.is_object() && settings.user.contains("display")
                                    ? &settings.user["display"]
                                    : nullptr;
                   disp && disp->is_object()) {
            disp->erase("fullscreen");
        }
    } else {
        fullscreen_override.reset();
        fullscreen_stored.reset();
        settings.set("display.fullscreen", d.fullscreen);
    }
    settings.set("display.crt", d.crt);
    settings.set("display.scanlines", d.scanlines);
    settings.set("display.curvature", d.curvature);
    settings.set("display.mask", d.mask);
    settings.set("display.mask_strength", d.mask_strength);
    settings.set("display.glow", d.glow);
    settings.set("display.brightness", d.brightness);
    settings.set("display.gamma", d.gamma);
    settings.set("display.zoom", d.zoom);
    settings.set("display.border", d.border);
    settings.set("display.wallpaper", d.wallpaper);
    settings.set("audio.volume", audio.volume);
    settings.set("audio.mute", audio.mute);
    settings.set("audio.latency", audio.latency);
    settings.set("audio.device", audio.device);
    settings.set("ui.theme", theme_id);
    settings.set("gameplay.autosave", autosave);
    settings.set("gameplay.pause_on_focus_loss", pause_on_focus_loss);
    settings.set("gameplay.menu_preview_audio", menu_preview_audio);
    settings.set("gameplay.ff_speed", ff_speed);
    settings.set("gameplay.rewind", saves.rewind_on);
    // The preset last chosen rides along with the bindings it produced.
    Json input_json = input.to_json();
    if (const Json* preset = Settings::find(settings.user, "input.preset"); preset && preset->is_string())
        input_json["preset"] = *preset;
    settings.set("input", input_json);
    settings.set("gadgets", gadgets.to_json());
    // A path that is not UTF-8 would come back altered and not be found.
    if (!content_path.empty() && is_json_text(content_path)) settings.set("content.path", content_path);
    settings.dirty = true;
    save_user_settings();
}

// When the window refuses the switch the setting follows the window, so it
// never claims a state the screen is not in.
void Frontend::apply_window_mode() {
    // A failed switch reads the real state back from the window's flags and tells the user with a
    // toast.
    DisplaySettings& d = screen.display;
    if (window) {
        const bool want = d.fullscreen;
        if (set_window_fullscreen(window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            d.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
            toast(want ? "Could not switch to fullscreen" : "Could not switch to a window", 1);
        }
    }
    // Vsync is applied to the existing renderer, and lut_valid is cleared so the screen rebuilds
    // it for the new mode.
    if (renderer) SDL_RenderSetVSync(renderer, d.vsync ? 1 : 0);
    screen.lut_valid = false;
    // The window has a new size now or soon: lay out for the one it has.
    gfx.update_metrics();
}

// Saving straight away means the new state is written to the file. It normally ends a run-only
// override, unless the window refused the switch and stayed in the override's state.
void Frontend::toggle_fullscreen() {
    screen.display.fullscreen = !screen.display.fullscreen;
    apply_window_mode();
    save_settings();
}

}  // namespace vl

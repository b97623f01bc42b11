// The main loop: events, pacing at the game's refresh rate, frame stepping,
// statistics, the periodic EEPROM save and drawing.
#include <SDL2/SDL.h>

#include <algorithm>
#include <csignal>

#include "frontend.h"
#include "platform.h"

namespace vl {

namespace {

// The only state the handler writes. It is polled once per loop pass through take_quit_signal.
volatile sig_atomic_t g_quit_signal = 0;

void on_quit_signal(int) { g_quit_signal = 1; }

// Window coordinates to the drawing context's output pixels.
void to_output(const Frontend& fe, int x, int y, double& ox, double& oy) {
    // Starting at 1 and clamping keeps the divisors non-zero when there is no window or it reports
    // a tiny size.
    int ww = 1, wh = 1;
    if (fe.window) SDL_GetWindowSize(fe.window, &ww, &wh);
    if (ww < 2) ww = 1;
    if (wh < 2) wh = 1;
    // Multiplies in 64 bits before dividing. With x=640 in a 1280-wide window and out_w 2560, ox
    // is 1280.
    ox = static_cast<double>(static_cast<int64_t>(x) * fe.gfx.out_w / ww);
    oy = static_cast<double>(static_cast<int64_t>(y) * fe.gfx.out_h / wh);
}

bool same_class(const Binding& a, const Binding& b) {
    // AxisNeg is folded into AxisPos, so a newly captured axis replaces either direction already
    // bound, while keys and buttons each form their own class.
    auto cls = [](int32_t k) { return k == Binding::AxisNeg ? int32_t(Binding::AxisPos) : k; };
    return cls(a.kind) == cls(b.kind);
}

}  // namespace

void install_quit_signals() {
    struct sigaction sa {};
    // SIGTERM and SIGINT only set the flag, so quitting goes through request_quit on the next
    // pass.
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

bool take_quit_signal() {
    if (!g_quit_signal) return false;
    // Clearing the flag turns one signal into one quit request.
    g_quit_signal = 0;
    return true;
}

void Frontend::main_loop() {
    // Resets the timers and the pacer before the first pass.
    begin_loop();
    while (running) loop_pass();
}

void Frontend::begin_loop() {
    const uint64_t now = now_counter();
    // The first pass measures from here, so nothing posted during start-up
    // has aged by the time it is first drawn.
    loop_prev = now;
    last_nv = now_ms();
    // The pacer's first tick is due immediately.
    pacer.start(static_cast<double>(counter_frequency()), info.refresh_hz, static_cast<double>(now));
    events.clear();
}

void Frontend::loop_pass() {
    const double freq = static_cast<double>(counter_frequency());

    // 1. Timing.
    const uint64_t t = now_counter();
    // The seconds since the previous pass drive ui_clock, against which toasts are aged.
    const double dt = static_cast<double>(t - loop_prev) / freq;
    ui_clock += dt;
    menu.tick(dt);
    loop_prev = t;

    // 2. Events.
    events.clear();
    if (take_quit_signal()) request_quit();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle_sdl_event(ev);

    // 3. Binding capture.
    if (input.capturing) finish_capture();

    // 4-5. Held directions and the controller's menu combination.
    if (mode != Mode::Playing) input.nav_repeat(events);
    if (input.menu_combo_pressed() && mode == Mode::Playing) open_pause_menu();

    // 6. Navigation.
    {
        // Iterates a copy, so handlers that change events do not invalidate the loop.
        const std::vector<UiEvent> pass_events = events;
        for (const auto& e : pass_events) handle_ui_event(e);
    }

    // 7. Cursor.
    if (cursor_visible && now_ms() - last_mouse_ticks > kCursorHideMs &&
        (mode == Mode::Playing || screen.display.fullscreen)) {
        SDL_ShowCursor(SDL_DISABLE);
        cursor_visible = false;
    }

    // 8. Pacing.
    const double now = static_cast<double>(now_counter());
    // Planned against a fresh counter read taken after event handling. The tick loop stops early
    // once running turns false.
    const int ticks = pacer.plan(now);
    for (int i = 0; i < ticks && running; ++i) run_tick();
    follow_picture_settings();

    // 9. Statistics.
    const uint64_t c = now_counter();
    // Averages are refreshed about twice a second. For example, 30 frames in 0.5 s gives 60 fps,
    // and frame_ms is the mean run_frame time gathered by step_frame.
    if (c - stats_start > counter_frequency() / 2) {
        const double secs = static_cast<double>(c - stats_start) / freq;
        fps = secs > 0 ? stats_frames / secs : 0.0;
        frame_ms = stats_frames ? stats_ms / stats_frames : 0.0;
        stats_frames = 0;
        stats_ms = 0.0;
        stats_start = c;
    }

    // 10. Non-volatile memory now and then.
    const uint32_t ms = now_ms();
    // Unsigned subtraction stays correct across a wrap of the millisecond counter. last_nv
    // advances even when no game is loaded.
    if (ms - last_nv > kNvSaveEveryMs) {
        if (loaded) save_game_nv(true);
        last_nv = ms;
    }

    // 11. Draw.
    if (renderer) {
        draw_frame();
        if (screen_shown_at < 0) {
            // Toasts raised while the window and the game were being set up
            // count their time from this first screen shown, so none is
            // gone before it could be read.
            screen_shown_at = ui_clock + static_cast<double>(now_counter() - t) / freq;
            for (Toast& posted : toasts) posted.time = screen_shown_at;
        }
    }

    // 12. Idle without vsync.
    if (pacer.idle(now) && !screen.display.vsync && !counter) SDL_Delay(1);
}

void Frontend::handle_sdl_event(const SDL_Event& ev) {
    // Cleared only when Escape or Pause opens the pause menu, so that press never reaches the
    // input router.
    bool to_router = true;
    switch (ev.type) {
    case SDL_QUIT:
        request_quit();
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mode == Mode::Playing && pause_on_focus_loss)
            open_pause_menu();
        // Leaving fullscreen may end in another size than the one asked for:
        // what is laid out and reported must follow every change.
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED ||
            ev.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESTORED ||
            ev.window.event == SDL_WINDOWEVENT_MAXIMIZED)
            gfx.update_metrics();
        break;
    case SDL_KEYDOWN:
        // Key repeats are skipped, so holding a key latches a hotkey only once.
        if (ev.key.repeat) break;
        // Every fresh key press is latched as a hotkey before F11 or Escape is handled.
        latch_hotkeys(Binding{Binding::Key, static_cast<int32_t>(ev.key.keysym.scancode)});
        if (ev.key.keysym.scancode == SDL_SCANCODE_F11) {
            toggle_fullscreen();
        } else if ((ev.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                    ev.key.keysym.scancode == SDL_SCANCODE_PAUSE) &&
                   mode == Mode::Playing) {
            open_pause_menu();
            to_router = false;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        latch_hotkeys(Binding{Binding::Button, static_cast<int32_t>(ev.cbutton.button)});
        break;
    case SDL_MOUSEMOTION:
        last_mouse_ticks = now_ms();
        if (!cursor_visible) {
            SDL_ShowCursor(SDL_ENABLE);
            cursor_visible = true;
        }
        input.last_input_from_pad = false;
        if (mode != Mode::Playing && !modal.open) {
            double x = 0, y = 0;
            to_output(*this, ev.motion.x, ev.motion.y, x, y);
            menu.mouse(x, y, false, 0.0);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (modal.open) {
            // With a dialog open, a left click accepts and any other button backs out, wherever it
            // lands.
            events.push_back(UiEvent{ev.button.button == SDL_BUTTON_LEFT ? UiEvent::Accept : UiEvent::Back,
                                     false, false});
        } else if (mode != Mode::Playing) {
            if (ev.button.button == SDL_BUTTON_LEFT) {
                double x = 0, y = 0;
                to_output(*this, ev.button.x, ev.button.y, x, y);
                menu.mouse(x, y, true, 0.0);
            } else if (ev.button.button == SDL_BUTTON_RIGHT) {
                events.push_back(UiEvent{UiEvent::Back, false, false});
            }
        }
        break;
    case SDL_MOUSEWHEEL:
        if (!modal.open && mode != Mode::Playing) menu.mouse(0, 0, false, static_cast<double>(ev.wheel.y));
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // Render targets lost their contents: the drawing caches start over.
        still_valid = false;
        screen.crt_valid = false;
        screen.warp_current = false;
        screen.sharp_current = false;
        break;
    case SDL_DROPFILE:
        if (ev.drop.file) {
            const std::string path = ev.drop.file;
            // SDL hands ownership of the dropped path to the application, so it is copied and then
            // freed here.
            SDL_free(ev.drop.file);
            // Drops are acted on only from NoContent or MainMenu. Elsewhere they are ignored but
            // still forwarded.
            if (mode == Mode::NoContent || mode == Mode::MainMenu) {
                if (load_content(path)) {
                    toast("Loaded " + file_name(path), 0);
                    show_main_menu();
                } else {
                    show_message("Could not load", last_load_error);
                }
            }
            // The router must not see a freed path.
            SDL_Event copy = ev;
            copy.drop.file = nullptr;
            input.handle_event(copy, events);
            return;
        }
        break;
    default:
        break;
    }
    if (to_router) input.handle_event(ev, events);
}

void Frontend::finish_capture() {
    Binding b;
    if (!input.poll_capture(b)) return;
    // A None binding or an out-of-range action ends the capture unchanged.
    if (b.kind != Binding::None && capture_action < input.bindings.size() && capture_action < actions.size()) {
        auto& own = input.bindings[capture_action];
        own.erase(std::remove_if(own.begin(), own.end(), [&](const Binding& x) { return same_class(x, b); }),
                  own.end());
        const int32_t port = actions[capture_action].port;
        for (size_t i = 0; i < input.bindings.size() && i < actions.size(); ++i) {
            if (i == capture_action || actions[i].port != port) continue;
            auto& other = input.bindings[i];
            // The new binding is removed from every other action on the same port, so one input is
            // not shared within a port.
            other.erase(std::remove(other.begin(), other.end(), b), other.end());
        }
        own.push_back(b);
        save_settings();
    }
    // Events from the captured press are discarded, so it does not also navigate the menu.
    events.clear();
}

void Frontend::run_tick() {
    // Presses latched for play do not carry over into a menu.
    if (mode != Mode::Playing) hotkey_latch.assign(kHotkeyCount, 0);
    switch (mode) {
    case Mode::MainMenu:
        if (loaded && feature_attract_preview) step_frame(false, menu_preview_audio);
        break;
    case Mode::Playing:
        if (rewinding) {
            // Each rewind tick steps back once and runs a silent frame with no input. Rewinding
            // stops when there is no adapter or rewind_step fails. Input is still sampled before
            // process_hotkeys.
            if (adapter && saves.rewind_step(*adapter))
                step_frame(false, false);
            else
                rewinding = false;
            held.resize(actions.size(), 0);
            input.sample(held, frame_count);
            process_hotkeys();
        } else {
            step_frame(true, !fast_forwarding);
            // Fast forward runs ff_speed frames per tick and only the first is audible, so
            // ff_speed 4 gives one audible frame and three silent ones. It stops early if a frame
            // leaves Playing.
            for (int n = 1; n < ff_speed && fast_forwarding && mode == Mode::Playing; ++n) step_frame(true, false);
            // Adds one refresh period per tick, whatever the fast-forward speed, using 60 Hz when
            // the rate is unknown.
            playtime += 1.0 / (info.refresh_hz > 0 ? info.refresh_hz : 60.0);
            if (adapter) saves.rewind_capture(*adapter, frame_count);
            process_hotkeys();
        }
        break;
    default:
        break;
    }
}

void Frontend::step_frame(bool use_input, bool audible) {
    if (!adapter) return;
    // 1. Inputs.
    if (use_input) {
        held.resize(actions.size(), 0);
        input.sample(held, frame_count);
        // Only the first game_action_count held entries reach the game, and missing ones are
        // padded with 0.
        game_input.assign(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(game_action_count, held.size())));
        game_input.resize(game_action_count, 0);
        for (const auto& t : recorder.frame(*adapter, rec_env, game_input)) toast(t.text, t.error ? 1 : 0);
    } else {
        game_input.assign(game_action_count, 0);
    }

    // 2. The frame, timed.
    const uint64_t a = now_counter();
    adapter->run_frame(game_input);
    const uint64_t b = now_counter();
    // Converts counter ticks to milliseconds for the frame_ms average.
    stats_ms += static_cast<double>(b - a) * 1000.0 / static_cast<double>(counter_frequency());
    stats_frames += 1;

    // 3. Picture.
    screen.upload_frame(adapter->video(), info.rotation);

    // 4. Sound, drained completely.
    static int16_t block[kAudioBlockFrames * 2];
    for (;;) {
        const int64_t n = adapter->read_audio(block, kAudioBlockFrames);
        if (n <= 0) break;
        // Silent frames still drain all of the adapter's audio, just without queueing it.
        if (!audible) continue;
        // Clamps a larger reported count to the block size.
        const int frames = static_cast<int>(std::min<int64_t>(n, kAudioBlockFrames));
        audio.queue(block, frames);
        audio_frames_queued += static_cast<uint64_t>(frames);
    }

    // 5.
    frame_count += 1;
}

}  // namespace vl

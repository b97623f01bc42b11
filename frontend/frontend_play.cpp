// Play operations: content, modes, slots, screenshots, hotkeys, navigation
// routing, the arrange mode, recordings, toasts and the dialog.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "frontend.h"
#include "platform.h"

namespace vl {

// Content ------------------------------------------------------------------------------

bool Frontend::load_content(const std::string& path) {
    // Needs an adapter; on failure the adapter's error text is kept in last_load_error with the
    // file name in front, and the loaded flag and content_path are left as they were.
    if (!adapter) return false;
    std::string error;
    const bool ok = adapter->load(path, error);
    if (ok) {
        loaded = true;
        content_path = path;
        last_load_error.clear();
        // On success the non-volatile data is read from data_dir before the machine is reset.
        adapter->load_nv(data_dir);
        adapter->reset();
        // The file is written as UTF-8: a path that is not would come back
        // altered and not be found, so the previous one is kept.
        if (is_json_text(path)) {
            // Written to the user settings at once; save_user_settings toasts only when the
            // settings store's save_failing flag was not already set.
            settings.set("content.path", path);
            save_user_settings();
        } else {
            SDL_Log("game file path is not valid UTF-8 - not remembered, keeping the previous one");
        }
    } else {
        last_load_error = file_name(path) + ": " + error;
    }
    return ok;
}

// Candidates are tried in the order content_candidates returns them, and the first one that loads
// wins. Paths that are neither a file nor a directory are skipped without touching
// last_load_error. A candidate that exists but fails overwrites it, so when every candidate fails,
// the error left is that of the last existing one.
bool Frontend::find_content(const std::string& arg) {
    const auto candidates =
        content_candidates(arg, content_path, rom.file_names, settings.profile, content_env_from_system());
    for (const auto& c : candidates) {
        if (!file_exists(c) && !dir_exists(c)) continue;
        if (load_content(c)) return true;
    }
    return false;
}

// Modes ----------------------------------------------------------------------------------

void Frontend::pop_all_pages() {
    while (!menu.empty()) menu.pop();
}

// Used both on startup paths and when leaving a game: a loaded machine is reset and the rewind
// history and queued audio are dropped, so the menu, and the attract preview when frames_running
// allows it, start from a reset machine.
void Frontend::show_main_menu() {
    mode = Mode::MainMenu;
    pop_all_pages();
    menu.push(page_main());
    if (loaded && adapter) adapter->reset();
    saves.rewind_clear();
    audio.clear();
}

void Frontend::start_game() {
    if (!loaded || !adapter) return;
    // A running recording is ended and kept before the reset. rec_state is then cleared in every
    // case, which also ends a playback.
    if (rec_state == RecState::Recording) stop_recording(true);
    rec_state = RecState::None;
    adapter->reset();
    frame_count = 0;
    playtime = 0.0;
    saves.rewind_clear();
    audio.clear();
    pop_all_pages();
    // Each switch into Playing in this file sets wait_for_release: here, resume_game, load_slot
    // and play_recording.
    input.wait_for_release = true;
    mode = Mode::Playing;
}

void Frontend::open_pause_menu() {
    // Only a playing game can pause, and only when the game's capabilities allow a pause menu.
    if (mode != Mode::Playing || !caps.pause_menu) return;
    mode = Mode::Paused;
    // Rewind and fast-forward are dropped here; process_hotkeys sets them again from the held
    // keys.
    rewinding = false;
    fast_forwarding = false;
    audio.clear();
    // Non-volatile data is written on every pause, with a toast only on a new failure.
    save_game_nv(true);
    pop_all_pages();
    menu.push(page_quick());
}

void Frontend::resume_game() {
    pop_all_pages();
    input.wait_for_release = true;
    mode = Mode::Playing;
}

void Frontend::quit_to_main_menu() {
    if (rec_state == RecState::Recording) stop_recording(true);
    rec_state = RecState::None;
    // The mode is tested before show_main_menu changes it, so an auto save happens only when
    // leaving a playing or paused game.
    if (autosave && feature_save_states && (mode == Mode::Playing || mode == Mode::Paused)) save_to_slot("auto");
    save_game_nv(true);
    show_main_menu();
}

void Frontend::request_quit() {
    if (rec_state == RecState::Recording) stop_recording(true);
    // Unlike quit_to_main_menu this also requires loaded content, and it leaves rec_state as it
    // is.
    if (loaded && autosave && feature_save_states && (mode == Mode::Playing || mode == Mode::Paused))
        save_to_slot("auto");
    running = false;
}

// Files that must not fail unseen --------------------------------------------------------

void Frontend::save_user_settings() {
    // save_failing is read before the save, so a run of failed saves gives one toast rather than
    // one per attempt.
    const bool told = settings.save_failing;
    if (!settings.save_user() && !told) toast("Could not save settings", 1);
}

void Frontend::save_game_nv(bool tell) {
    if (!adapter) return;
    adapter->save_nv(data_dir);
    const bool failed = adapter->nv_save_failed();
    // nv_save_failing keeps the last outcome, even for a quiet call (tell false). A failure toasts
    // only when the previous call succeeded and tell is set. A quiet failure followed by a told
    // one therefore stays silent.
    if (failed && !nv_save_failing && tell) toast("Could not save high scores", 1);
    nv_save_failing = failed;
}

// Slots and screenshots --------------------------------------------------------------------

void Frontend::save_to_slot(const std::string& slot) {
    // A slot needs a picture, because the current screen pixels and the play time are stored with
    // it.
    if (!feature_save_states || !picture_present() || !adapter) return;
    std::string error;
    if (saves.save(*adapter, slot, screen.pixels, screen.tex_w, screen.tex_h, playtime, error)) {
        if (slot == "quick")
            toast("Quick save", 0);
        else if (slot == "auto")
            toast("Progress saved", 0);
        else
            toast("Saved to slot " + slot, 0);
    } else {
        // The error text comes from saves.save and is shown as an error toast.
        toast(error, 1);
    }
}

bool Frontend::redraw_picture() {
    // Redraws the current frame without emulating; false when there is no adapter or it cannot
    // redraw.
    if (!adapter || !adapter->redraw()) return false;
    screen.upload_frame(adapter->video(), info.rotation);
    return true;
}

void Frontend::refresh_picture() {
    // Falls back to emulating a frame when no redraw is possible.
    if (!redraw_picture()) step_frame(false, false);
}

bool Frontend::frames_running() const {
    // Frames run while playing, or in the main menu when content is loaded and the attract preview
    // is on.
    return mode == Mode::Playing || (mode == Mode::MainMenu && loaded && feature_attract_preview);
}

void Frontend::follow_picture_settings() {
    // Acts only on a still picture that exists and is out of date for the current rotation.
    if (frames_running() || !picture_present() || !screen.picture_outdated(info.rotation)) return;
    // A new upload is a new picture to every drawing cache. Emulating a
    // frame instead would move a paused game on, so there is no fallback.
    redraw_picture();
}

void Frontend::load_slot(const std::string& slot) {
    // Unlike save_to_slot this needs no picture, so a slot can be loaded from the main menu before
    // any frame exists.
    if (!feature_save_states || !adapter) return;
    double stored = 0.0;
    std::string error;
    if (!saves.load(*adapter, slot, &stored, error)) {
        toast(error, 1);
        return;
    }
    // The stored play time replaces the current one. The rewind history and queued audio belonged
    // to the replaced timeline, so they are dropped.
    playtime = stored;
    saves.rewind_clear();
    audio.clear();
    refresh_picture();
    input.wait_for_release = true;
    // A recording cannot span a loaded state: it is stopped and kept. A playback is simply ended.
    if (rec_state == RecState::Recording) {
        stop_recording(true);
        toast("Recording stopped (a state was loaded)", 0);
    } else if (rec_state == RecState::Playback) {
        rec_state = RecState::None;
    }
    if (slot == "quick")
        toast("Quick load", 0);
    else if (slot == "auto")
        toast("Continuing", 0);
    else
        toast("Loaded slot " + slot, 0);
    // Any mode switches to Playing; loading "auto" from the main menu, for example, toasts
    // "Continuing" and starts the game.
    if (mode != Mode::Playing) {
        pop_all_pages();
        input.wait_for_release = true;
        mode = Mode::Playing;
    }
}

void Frontend::take_screenshot() {
    if (!picture_present()) return;
    // Shots go to a "screenshots" folder under data_dir, created when needed.
    const std::string dir = path_join(data_dir, "screenshots");
    ensure_dir(dir);
    // Two shots within one second get distinct names instead of overwriting.
    const std::string path = screenshot_path(dir, info.id, now_stamp());
    std::string why;
    if (save_png(path, screen.pixels.data(), screen.tex_w, screen.tex_h, screen.tex_w, &why)) {
        toast("Screenshot saved", 0);
    } else {
        // The reason from save_png goes only to the log; the player sees a short error toast.
        SDL_Log("could not write %s: %s", path.c_str(), why.c_str());
        toast("Could not save screenshot", 1);
    }
}

// Hotkeys ------------------------------------------------------------------------------------

void Frontend::process_hotkeys() {
    // held and actions hold the game actions first, then kHotkeyCount hotkeys, so hotkey k is at
    // game_action_count + k. Nothing is done until the tables are that long.
    if (held.size() < actions.size() || actions.size() < game_action_count + kHotkeyCount) return;
    if (hotkey_prev.size() < kHotkeyCount) hotkey_prev.assign(kHotkeyCount, 0);
    if (hotkey_latch.size() < kHotkeyCount) hotkey_latch.assign(kHotkeyCount, 0);
    bool pressed[kHotkeyCount];
    bool edge[kHotkeyCount];
    for (size_t k = 0; k < kHotkeyCount; ++k) {
        pressed[k] = held[game_action_count + k] != 0;
        // A press seen as an event counts even when the key was let go again
        // before this tick; the same press still held counts only once.
        edge[k] = (pressed[k] && !hotkey_prev[k]) || hotkey_latch[k];
        hotkey_prev[k] = pressed[k] ? 1 : 0;
        hotkey_latch[k] = 0;
    }
    // Hotkey order: 0 quick save, 1 quick load, 2 screenshot, 3 fast-forward, 4 rewind.
    if (edge[0]) save_to_slot("quick");
    if (edge[1]) {
        // Checked first so an empty quick slot gets its own toast instead of the load error.
        if (file_exists(saves.slot_path("quick")))
            load_slot("quick");
        else
            toast("Quick slot is empty", 1);
    }
    if (edge[2]) take_screenshot();
    fast_forwarding = pressed[3] && feature_fast_forward;
    // Rewind holds only outside recording and playback, and only when the rewind history is
    // enabled.
    rewinding = pressed[4] && rec_state == RecState::None && saves.rewind_on;
}

void Frontend::latch_hotkeys(const Binding& pressed) {
    // Latches only while playing and once the bindings cover every hotkey. The latch is consumed
    // and cleared by the next process_hotkeys.
    if (mode != Mode::Playing || input.bindings.size() < game_action_count + kHotkeyCount) return;
    if (hotkey_latch.size() < kHotkeyCount) hotkey_latch.assign(kHotkeyCount, 0);
    // Quick save, quick load and screenshot act on a press; fast-forward and
    // rewind act while held and need no latch.
    for (size_t k = 0; k < 3; ++k) {
        const auto& list = input.bindings[game_action_count + k];
        if (std::find(list.begin(), list.end(), pressed) != list.end()) hotkey_latch[k] = 1;
    }
}

// Navigation ----------------------------------------------------------------------------------

void Frontend::enter_arrange_mode() {
    // arrange_return is not overwritten when already arranging, so the mode to go back to is never
    // ArrangeGadgets itself.
    if (mode != Mode::ArrangeGadgets) arrange_return = mode;
    arrange_index = 0;
    mode = Mode::ArrangeGadgets;
    pop_all_pages();
}

void Frontend::leave_arrange_mode() {
    save_settings();
    // Back where the arrange mode was entered from: the pause menu only
    // when a game was paused, so the attract preview's machine state is
    // never taken for the player's game.
    if (arrange_return == Mode::Paused && loaded && picture_present()) {
        mode = Mode::Paused;
        pop_all_pages();
        menu.push(page_quick());
    } else if (arrange_return == Mode::NoContent || !loaded) {
        mode = loaded ? Mode::MainMenu : Mode::NoContent;
        if (loaded) {
            show_main_menu();
        } else {
            pop_all_pages();
            menu.push(page_nocontent());
        }
    } else {
        show_main_menu();
    }
    // Whichever branch ran, the gadgets page ends on top.
    menu.push(page_gadgets());
}

void Frontend::handle_ui_event(const UiEvent& event) {
    // An open dialog takes every event; a playing game takes none here.
    if (modal.open) {
        modal.handle(event);
        return;
    }
    if (mode == Mode::Playing) return;
    if (mode == Mode::ArrangeGadgets) {
        auto& items = gadgets.items;
        const int count = static_cast<int>(items.size());
        // With no panels to arrange, the mode falls straight to the pause menu.
        if (count == 0) {
            mode = Mode::Paused;
            menu.push(page_quick());
            return;
        }
        if (arrange_index < 0) arrange_index = 0;
        // The modulo keeps a stale index inside the list, and the negative case was reset to 0
        // just above.
        Gadget& g = items[static_cast<size_t>(arrange_index % count)];
        // Key repeat moves by kArrangeRepeatStep instead of kArrangeStep.
        const double step = event.repeat ? kArrangeRepeatStep : kArrangeStep;
        switch (event.kind) {
        case UiEvent::Up: g.y = arrange_move(g.y, -step); break;
        case UiEvent::Down: g.y = arrange_move(g.y, step); break;
        case UiEvent::Left: g.x = arrange_move(g.x, -step); break;
        case UiEvent::Right: g.x = arrange_move(g.x, step); break;
        case UiEvent::Accept: g.on = !g.on; break;
        // Wraps backward: with 5 panels, index 0 becomes (0 + 5 - 1) % 5 = 4, the last one.
        case UiEvent::PagePrev: arrange_index = (arrange_index % count + count - 1) % count; break;
        case UiEvent::PageNext: arrange_index = (arrange_index % count + 1) % count; break;
        case UiEvent::Alt: g.scale = next_gadget_scale(g.scale); break;
        case UiEvent::Back:
        case UiEvent::Menu: leave_arrange_mode(); break;
        default: break;
        }
        return;
    }
    const Mode before = mode;
    bool resume = false;
    menu.handle(event, resume);
    // A page may have switched to the arrange mode itself.
    if (mode == Mode::ArrangeGadgets && before != Mode::ArrangeGadgets) arrange_return = before;
    // A resume request is honoured only if the page left the mode at Paused.
    if (resume && mode == Mode::Paused) resume_game();
}

// Recordings ------------------------------------------------------------------------------------

void Frontend::start_recording() {
    // Needs save states and loaded content. The recorder's messages become toasts, with errors at
    // level 1. A started recording drops the rewind history.
    if (!feature_save_states || !loaded || !adapter) return;
    const auto r = recorder.start(*adapter, rec_env, playtime);
    for (const auto& t : r.toasts) toast(t.text, t.error ? 1 : 0);
    if (r.started) saves.rewind_clear();
}

bool Frontend::stop_recording(bool keep) {
    if (!adapter) return false;
    // keep is passed through to the recorder; the result says whether a recording file was
    // written.
    const auto r = recorder.stop(*adapter, rec_env, keep);
    for (const auto& t : r.toasts) toast(t.text, t.error ? 1 : 0);
    return r.written;
}

bool Frontend::play_recording(const std::string& path) {
    if (!adapter) return false;
    const auto r = recorder.play(*adapter, rec_env, path);
    for (const auto& t : r.toasts) toast(t.text, t.error ? 1 : 0);
    // A failed playback is shown as a dialog with the recorder's message, not only as toasts.
    if (!r.started) {
        show_message("Recording", r.message);
        return false;
    }
    playtime = r.playtime;
    saves.rewind_clear();
    audio.clear();
    // Only a redraw is tried here; unlike refresh_picture, no frame is emulated when the adapter
    // cannot redraw.
    if (adapter->redraw()) screen.upload_frame(adapter->video(), info.rotation);
    pop_all_pages();
    input.wait_for_release = true;
    mode = Mode::Playing;
    toast(kPlaybackStartedText, 0);
    return true;
}

// Toasts and the dialog ---------------------------------------------------------------------------

void Frontend::toast(const std::string& text, int level) { push_toast(toasts, text, ui_clock, level); }

void Frontend::show_message(const std::string& title, const std::string& message) {
    modal.show_message(title, message);
}

void Frontend::confirm(const std::string& title, const std::string& message, std::function<void()> on_yes,
                       const std::string& yes_label) {
    // on_yes is moved into the dialog.
    modal.confirm(title, message, std::move(on_yes), yes_label);
}

}  // namespace vl

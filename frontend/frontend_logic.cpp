/*
 * Holds the window-free decisions of the frontend as free functions and two small structs, each
 * working only on its arguments or its own fields. parse_command_line produces the CommandLine
 * that decide_fullscreen reads, and content_env_from_system produces the ContentEnv that
 * content_candidates expands into an ordered path list. FramePacer::start must run before plan,
 * and idle compares against the due value that the last plan left. The toast helpers keep a
 * bounded vector, ModalDialog holds one dialog whose callback each show_message or confirm
 * replaces, and the bit helpers pack recorded inputs into fixed-stride frame records and read them
 * back.
 */
#include "frontend_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform.h"

namespace vl {

// Command line ----------------------------------------------------------------

CommandLine parse_command_line(int argc, char** argv) {
    CommandLine cmd;
    for (int i = 1; i < argc; ++i) {
        // A null argv or a null entry is skipped, so a malformed vector still yields the defaults.
        if (!argv || !argv[i]) continue;
        const std::string arg = argv[i];
        if (arg == "--windowed") {
            cmd.fullscreen = false;
            cmd.windowed_asked = true;
        } else if (arg == "--fullscreen") {
            cmd.fullscreen = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // unknown switches are ignored
        } else if (!arg.empty()) {
            // Each bare argument overwrites the last, so "a.rom b.rom" leaves b.rom.
            cmd.game_file = arg;
        }
    }
    return cmd;
}

bool decide_fullscreen(bool loaded_value, bool user_has_value, const CommandLine& cmd,
                       bool handheld) {
    bool on = cmd.fullscreen.value_or(loaded_value);
    // The forced start applies only when no switch was given at all, because !cmd.fullscreen tests
    // that the optional is empty, not that its value is false.
    if (!cmd.windowed_asked && handheld && !user_has_value && !cmd.fullscreen) on = true;
    return on;
}

void initial_window_size(bool have_bounds, int usable_w, int usable_h, int& w, int& h) {
    if (have_bounds) {
        // Leaves a margin inside the usable area, capped at 1280x800. A 1920x1080 area gives
        // 1280x800, and a 1000x700 area gives 960x640.
        w = std::min(usable_w, 1320) - 40;
        h = std::min(usable_h, 860) - 60;
    } else {
        w = 1280;
        h = 800;
    }
}

// Content search ----------------------------------------------------------------

ContentEnv content_env_from_system() {
    ContentEnv env;
    env.program_dir = base_dir();
    env.home = home_dir();
    if (const char* a = std::getenv("APPIMAGE")) env.appimage = std::string(a);
    return env;
}

std::vector<std::string> content_candidates(const std::string& arg, const std::string& remembered,
                                            const std::vector<std::string>& file_names,
                                            const nlohmann::json& profile, const ContentEnv& env) {
    std::vector<std::string> out;
    // The argument is tried first, then the remembered path, and only then the folder search.
    if (!arg.empty()) out.push_back(arg);
    if (!remembered.empty()) out.push_back(remembered);

    std::vector<std::string> folders;
    folders.push_back(env.program_dir);
    folders.push_back(path_join(env.program_dir, "roms"));
    if (env.appimage) folders.push_back(parent_dir(*env.appimage));
    for (const char* sub : {"Downloads", "roms", "Emulation/roms/arcade", "Emulation/roms", "Documents"})
        folders.push_back(path_join(env.home, sub));
    if (profile.is_object()) {
        const auto c = profile.find("content");
        if (c != profile.end() && c->is_object()) {
            const auto sp = c->find("search_paths");
            if (sp != c->end() && sp->is_array()) {
                for (const auto& e : *sp) {
                    if (!e.is_string()) continue;
                    const std::string& p = e.get_ref<const std::string&>();
                    // A leading "~/" becomes the home folder, and other entries are used as given.
                    // A missing or non-array content.search_paths adds nothing.
                    if (p.rfind("~/", 0) == 0)
                        folders.push_back(path_join(env.home, p.substr(2)));
                    else
                        folders.push_back(p);
                }
            }
        }
    }

    for (const auto& folder : folders) {
        for (const auto& name : file_names) {
            // The stem is cut at the first dot, so "game.v2.zip" is also looked for as
            // folder/game/game.v2.zip.
            const std::string stem = name.substr(0, name.find('.'));
            // For each folder and name, the flat path comes before the stem subfolder. Duplicates
            // are not removed.
            out.push_back(path_join(folder, name));
            out.push_back(path_join(path_join(folder, stem), name));
        }
    }
    return out;
}

// Frame pacing --------------------------------------------------------------------

void FramePacer::start(double counter_freq, double refresh_hz, double now) {
    // A zero, negative, NaN or infinite rate falls back to 60 Hz. For example, a 1e9 counter at 60
    // Hz gives a period of about 16,666,667 counts.
    if (!(refresh_hz > 0.0) || !std::isfinite(refresh_hz)) refresh_hz = 60.0;
    period = counter_freq / refresh_hz;
    // A non-positive period would keep next_tick from ever advancing.
    if (!(period > 0.0)) period = 1.0;
    next_tick = now;
    due = now;
}

int FramePacer::plan(double now) {
    // Past six periods behind, the backlog is dropped by restarting the schedule at now instead of
    // being run.
    if (now - next_tick > kDropAfterPeriods * period) next_tick = now;
    due = next_tick;
    int ticks = 0;
    // At most three ticks run per pass. A lag of two periods gives three ticks (at next_tick, +1
    // and +2 periods), no lag gives one, and now before next_tick gives none.
    while (now >= next_tick && ticks < kMaxTicksPerPass) {
        ++ticks;
        next_tick += period;
    }
    return ticks;
}

// Toasts and the modal dialog -----------------------------------------------------------

void push_toast(std::vector<Toast>& toasts, std::string text, double now, int level) {
    // Any nonzero level is stored as 1. Past four toasts, the oldest are removed from the front.
    toasts.push_back(Toast{std::move(text), now, static_cast<uint8_t>(level ? 1 : 0)});
    while (toasts.size() > kMaxToasts) toasts.erase(toasts.begin());
}

void expire_toasts(std::vector<Toast>& toasts, double now) {
    // Age is counted from t.time, which the main loop may restamp. A toast exactly 2.8 s old is
    // kept.
    toasts.erase(std::remove_if(toasts.begin(), toasts.end(),
                                [now](const Toast& t) { return now - t.time > kToastSeconds; }),
                 toasts.end());
}

void ModalDialog::show_message(std::string title_text, std::string message_text) {
    open = true;
    title = std::move(title_text);
    message = std::move(message_text);
    // Replaces any open dialog. With no callback, Accept only closes it.
    buttons = {"OK"};
    focused = 0;
    on_choice = nullptr;
}

void ModalDialog::confirm(const std::string& title_text, const std::string& message_text,
                          std::function<void()> on_yes, const std::string& yes_label) {
    open = true;
    title = title_text;
    message = message_text;
    buttons = {yes_label, "Cancel"};
    // Focus starts on Cancel, index 1, so a single Accept does not confirm.
    focused = 1;
    // Only choice 0, the yes button, runs on_yes.
    on_choice = [yes = std::move(on_yes)](int choice) {
        if (choice == 0 && yes) yes();
    };
}

void ModalDialog::handle(const UiEvent& event) {
    if (!open) return;
    const int n = static_cast<int>(buttons.size());
    switch (event.kind) {
    case UiEvent::Up:
    case UiEvent::Down:
    case UiEvent::Right:
        // Up, Down and Right all step forward with wrap-around, so with two buttons focus
        // alternates 0, 1, 0.
        if (n > 0) focused = (focused + 1) % n;
        break;
    case UiEvent::Left:
        // Adding n keeps the operand non-negative. From 0 with n=2, focus goes to 1.
        if (n > 0) focused = (focused + n - 1) % n;
        break;
    case UiEvent::Accept: {
        open = false;
        auto cb = on_choice;
        const int choice = focused;
        if (cb) cb(choice);
        break;
    }
    case UiEvent::Back:
    case UiEvent::Menu: {
        open = false;
        auto cb = on_choice;
        // Back and Menu pick the last button, which is Cancel in a confirm. A one-button message
        // closes without calling on_choice.
        if (cb && n >= 2) cb(n - 1);
        break;
    }
    default:
        break;
    }
}

// Gadget arrange mode ------------------------------------------------------------------

double arrange_move(double value, double delta) {
    // Keeps the result within 0 to 0.95. For example, 0.94 plus the repeat step of 0.012 clamps to
    // 0.95.
    return std::clamp(value + delta, 0.0, kArrangeMax);
}

double next_gadget_scale(double scale) {
    // Cycles 1.0, 1.25, 1.5, 2.0, then 0.75. A value of 0.75 or any unlisted value returns to 1.0.
    // The 0.01 tolerance absorbs rounding in stored values.
    if (std::fabs(scale - 2.0) <= 0.01) return 0.75;
    if (std::fabs(scale - 1.5) <= 0.01) return 2.0;
    if (std::fabs(scale - 1.25) <= 0.01) return 1.5;
    if (std::fabs(scale - 1.0) <= 0.01) return 1.25;
    return 1.0;
}

// Screenshots ----------------------------------------------------------------------------

std::string screenshot_path(const std::string& dir, const std::string& game_id,
                            const std::string& stamp) {
    const std::string base = game_id + "-" + stamp;
    std::string path = path_join(dir, base + ".png");
    // Tries -2 through -99999. If all of those exist, the last tried path is returned anyway.
    for (int n = 2; file_exists(path) && n < 100000; ++n)
        path = path_join(dir, base + "-" + std::to_string(n) + ".png");
    return path;
}

// Recordings -----------------------------------------------------------------------------

void pack_input_bits(std::vector<uint8_t>& bits, size_t stride, const std::vector<uint8_t>& input) {
    const size_t at = bits.size();
    // Each record is exactly stride bytes, zeroed first, and inputs beyond stride*8 are dropped.
    // With stride 2 and input {1,0,1}, the record is 0x05, 0x00.
    bits.resize(at + stride, 0);
    for (size_t i = 0; i < input.size() && i / 8 < stride; ++i)
        if (input[i]) bits[at + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
}

void unpack_input_bits(const std::vector<uint8_t>& bits, size_t stride, size_t frame,
                       std::vector<uint8_t>& input) {
    const size_t at = stride * frame;
    for (size_t i = 0; i < input.size(); ++i) {
        const size_t byte = at + i / 8;
        // Bits past the record width or past the end of bits read as 0, so a truncated recording
        // replays as released inputs. Frame 3 with stride 2 reads bytes 6 and 7.
        input[i] = (i / 8 < stride && byte < bits.size()) ? ((bits[byte] >> (i % 8)) & 1u) : 0;
    }
}

}  // namespace vl

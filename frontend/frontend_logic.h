// The application's decisions that need neither a window nor a game: the
// command line, the content search list, frame pacing, toasts, the modal
// dialog and the gadget arrange steps. vl::Frontend applies them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "input.h"

namespace vl {

// Command line -------------------------------------------------------------

struct CommandLine {
    std::string game_file;              // the last argument not starting with "-"
    std::optional<bool> fullscreen;     // the last of "--windowed" / "--fullscreen"
    bool windowed_asked = false;        // "--windowed" appeared anywhere
};

CommandLine parse_command_line(int argc, char** argv);

// Whether the window starts fullscreen: the switches win; without
// "--windowed" a handheld (or gamescope) without a stored user value starts
// fullscreen; otherwise the loaded setting.
bool decide_fullscreen(bool loaded_value, bool user_has_value, const CommandLine& cmd,
                       bool handheld);

// Window size from the usable bounds of the first display, when known.
void initial_window_size(bool have_bounds, int usable_w, int usable_h, int& w, int& h);

// Content search -------------------------------------------------------------

struct ContentEnv {
    std::string program_dir;            // the executable's folder
    std::string home;                   // $HOME, or "."
    std::optional<std::string> appimage;  // $APPIMAGE when set
};

ContentEnv content_env_from_system();

// Every candidate path, in the order they are tried.
std::vector<std::string> content_candidates(const std::string& arg, const std::string& remembered,
                                            const std::vector<std::string>& file_names,
                                            const nlohmann::json& profile, const ContentEnv& env);

// Frame pacing -----------------------------------------------------------------

// Paces emulation ticks to the game's refresh rate on a monotonic counter.
struct FramePacer {
    static constexpr int kMaxTicksPerPass = 3;
    static constexpr double kDropAfterPeriods = 6.0;

    double period = 1.0;     // counter ticks per frame
    double next_tick = 0.0;  // counter value at which the next tick is due
    double due = 0.0;        // next_tick at the start of the last plan

    void start(double counter_freq, double refresh_hz, double now);
    // How many ticks to run at counter value now (0 to 3); advances next_tick.
    int plan(double now);
    // True when no tick was due in the last plan (the loop may sleep).
    bool idle(double now) const { return now < due; }
};

// Toasts and the modal dialog -----------------------------------------------------

struct Toast {
    std::string text;
    double time = 0.0;  // ui clock when posted
    uint8_t level = 0;  // 0 information, 1 error
};

constexpr size_t kMaxToasts = 4;
constexpr double kToastSeconds = 2.8;

void push_toast(std::vector<Toast>& toasts, std::string text, double now, int level);
// Removes every toast older than kToastSeconds.
void expire_toasts(std::vector<Toast>& toasts, double now);

struct ModalDialog {
    bool open = false;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    int32_t focused = 0;
    std::function<void(int)> on_choice;

    void show_message(std::string title_text, std::string message_text);
    void confirm(const std::string& title_text, const std::string& message_text,
                 std::function<void()> on_yes, const std::string& yes_label);
    // Takes one navigation event while open; the choice callback runs last,
    // from a copy, so it may open another dialog.
    void handle(const UiEvent& event);
};

// Gadget arrange mode -------------------------------------------------------------

constexpr double kArrangeStep = 0.006;
constexpr double kArrangeRepeatStep = 0.012;
constexpr double kArrangeMax = 0.95;

double arrange_move(double value, double delta);
double next_gadget_scale(double scale);

// Screenshots ---------------------------------------------------------------------

// "<dir>/<id>-<stamp>.png", or with "-2", "-3" ... before ".png" when a file
// of that name exists already.
std::string screenshot_path(const std::string& dir, const std::string& game_id,
                            const std::string& stamp);

// Recordings ----------------------------------------------------------------------

// Appends one frame record of the game bytes (bit i%8 of byte i/8).
void pack_input_bits(std::vector<uint8_t>& bits, size_t stride, const std::vector<uint8_t>& input);
// Reads the frame record `frame` into input (one byte per game action).
void unpack_input_bits(const std::vector<uint8_t>& bits, size_t stride, size_t frame,
                       std::vector<uint8_t>& input);

}  // namespace vl

// Input router: keyboard and up to four game controllers to the cabinet's
// actions (one byte per action per frame) and to menu navigation events.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game_adapter.h"

// Kept out of this header so that code using only the event and binding
// records does not need SDL's headers.
typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace vl {

struct UiEvent {
    enum Kind : int32_t {
        Up = 1, Down = 2, Left = 3, Right = 4, Accept = 5, Back = 6,
        PagePrev = 7, PageNext = 8, Menu = 9, Alt = 10,
    };
    int32_t kind = 0;
    bool repeat = false;    // repeats a held key or direction
    bool from_pad = false;  // comes from a controller
};

struct Binding {
    enum Kind : int32_t { None = 0, Key = 1, Button = 2, AxisPos = 3, AxisNeg = 4 };
    int32_t kind = None;
    int32_t code = 0;  // scancode, controller button or controller axis
    bool operator==(const Binding&) const = default;
};

nlohmann::json binding_to_json(const Binding& b);
Binding binding_from_json(const nlohmann::json& j);
std::string binding_name(const Binding& b);
std::string ui_event_hint(int32_t kind);

class Input {
public:
    static constexpr int kMaxControllers = 4;
    static constexpr uint32_t kRepeatDelayMs = 380;
    static constexpr uint32_t kRepeatEveryMs = 90;
    static constexpr uint32_t kCaptureTimeoutMs = 6001;
    static constexpr int kCaptureAxisMin = 26001;

    const std::vector<InputAction>* actions = nullptr;
    std::vector<std::vector<Binding>> bindings;  // per action; never holds kind none
    std::vector<int32_t> turbo;                  // per action; < 2 off
    double deadzone = 0.3;
    std::string menu_combo = "back+start";
    bool last_input_from_pad = false;
    SDL_GameController* controllers[kMaxControllers] = {};
    bool capturing = false;
    Binding captured;
    uint32_t capture_start = 0;
    bool capture_cancelled = false;  // Escape pressed: the capture ends at the next poll
    bool wait_for_release = false;
    bool combo_prev = false;
    int32_t nav_dir = 0;
    uint32_t nav_next = 0;
    bool nav_held = false;

    // Keyboard seam: when set, answers "is this scancode down" in place of
    // SDL's keyboard state (tests set it).
    std::function<bool(int scancode)> key_down;

    void attach(const std::vector<InputAction>& action_list);
    void open_controllers();
    void close_controllers();  // call before SDL_Quit
    int controller_count() const;
    std::string controller_name(int slot) const;
    void rumble(uint32_t ms);

    static std::vector<std::string> preset_names(const nlohmann::json& profile);
    void apply_preset(const nlohmann::json& profile, const std::string& name);
    void load(const nlohmann::json& input);
    nlohmann::json to_json() const;

    bool is_pressed(const Binding& b, int port) const;
    bool any_held() const;
    void sample(std::vector<uint8_t>& out, uint64_t frame);
    bool menu_combo_pressed();

    void begin_capture();
    void begin_capture(uint32_t now_ms);
    bool poll_capture(Binding& out);
    bool poll_capture(Binding& out, uint32_t now_ms);

    int nav_direction() const;
    void nav_repeat(std::vector<UiEvent>& events);
    void nav_repeat(std::vector<UiEvent>& events, uint32_t now_ms);
    void handle_event(const SDL_Event& ev, std::vector<UiEvent>& events);

private:
    bool key_is_down(int scancode) const;
    bool combo_held_on(SDL_GameController* gc) const;
    void read_binding_array(const nlohmann::json& arr, std::vector<Binding>& dst) const;
};

}  // namespace vl

/*
 * Turns keyboard and game controller state into per-frame held flags for the game's input actions,
 * and SDL events into menu navigation events. attach() keeps the address of the action list and
 * sizes the per-action binding lists and turbo rates to it, so it must precede apply_preset, load
 * and sample, and the list must stay alive and unchanged in size meanwhile. Bindings come from a
 * profile preset, then from saved settings through load, and to_json writes them back; a running
 * binding capture, and the wait for release after it, hold sampling at zero.
 */
#include "input.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace vl {

using json = nlohmann::json;

// ---- bindings as JSON and as text ----

json binding_to_json(const Binding& b) {
    // Keys are stored by SDL's scancode name, buttons and axes by SDL's controller string names,
    // an axis prefixed with + or - for its direction; null marks a binding that cannot be written,
    // and to_json drops it.
    switch (b.kind) {
    case Binding::Key: {
        const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(b.code));
        if (!n || !*n) return nullptr;  // a key SDL has no name for cannot be stored
        return json{{"key", n}};
    }
    case Binding::Button: {
        const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b.code));
        if (!n) return nullptr;
        return json{{"button", n}};
    }
    case Binding::AxisPos:
    case Binding::AxisNeg: {
        const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(b.code));
        if (!n) return nullptr;
        return json{{"axis", std::string(b.kind == Binding::AxisPos ? "+" : "-") + n}};
    }
    default:
        return nullptr;
    }
}

// Members are tried in the order key, button, axis, and the first string member found decides
// alone: an unknown "key" name fails even beside a valid "button". Failures return the default
// Binding, which read_binding_array drops when its kind is None.
Binding binding_from_json(const json& j) {
    Binding b;
    if (!j.is_object()) return b;
    // A member of the wrong kind counts as absent.
    auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    std::string s;
    if (text("key", s)) {
        if (s.empty()) return b;
        SDL_Scancode sc = SDL_GetScancodeFromName(s.c_str());
        if (sc == SDL_SCANCODE_UNKNOWN) return b;
        return Binding{Binding::Key, static_cast<int32_t>(sc)};
    }
    if (text("button", s)) {
        if (s.empty()) return b;
        SDL_GameControllerButton btn = SDL_GameControllerGetButtonFromString(s.c_str());
        if (btn == SDL_CONTROLLER_BUTTON_INVALID) return b;
        return Binding{Binding::Button, static_cast<int32_t>(btn)};
    }
    if (text("axis", s)) {
        // The first character is the direction and the rest the SDL axis name; any first character
        // but '-' means positive, so "+leftx" is the left stick pushed right.
        if (s.size() < 2) return b;
        SDL_GameControllerAxis ax = SDL_GameControllerGetAxisFromString(s.c_str() + 1);
        if (ax == SDL_CONTROLLER_AXIS_INVALID) return b;
        return Binding{s[0] == '-' ? Binding::AxisNeg : Binding::AxisPos, static_cast<int32_t>(ax)};
    }
    return b;
}

std::string binding_name(const Binding& b) {
    switch (b.kind) {
    case Binding::Key: {
        const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(b.code));
        return std::string("Key ") + (n ? n : "");
    }
    case Binding::Button: {
        // Codes 0 to 14 follow SDL's button order; 16 to 19 show as Paddle 1 to 4, and any other
        // code, 15 included, falls back to SDL's own name.
        static const char* const names[] = {
            "Pad A", "Pad B", "Pad X", "Pad Y", "View/Select", "Guide", "Menu/Start", "L3", "R3",
            "LB/L1", "RB/R1", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right",
        };
        if (b.code >= 0 && b.code <= 14) return names[b.code];
        if (b.code >= 16 && b.code <= 19) return "Paddle " + std::to_string(b.code - 15);
        const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b.code));
        return n ? n : "?";
    }
    case Binding::AxisPos:
    case Binding::AxisNeg: {
        const bool pos = b.kind == Binding::AxisPos;
        // Codes follow SDL's axis order, left x and y, right x and y, then the triggers; positive
        // y is down, and a trigger has one name whatever the direction.
        switch (b.code) {
        case 0: return pos ? "L-Stick Right" : "L-Stick Left";
        case 1: return pos ? "L-Stick Down" : "L-Stick Up";
        case 2: return pos ? "R-Stick Right" : "R-Stick Left";
        case 3: return pos ? "R-Stick Down" : "R-Stick Up";
        case 4: return "LT/L2";
        case 5: return "RT/R2";
        default: return "Axis";
        }
    }
    default:
        return "-";
    }
}

std::string ui_event_hint(int32_t kind) {
    if (kind == UiEvent::Accept) return "Accept";
    if (kind == UiEvent::Back) return "Back";
    return "";
}

// Built-in bindings by role for port-0 actions a preset does not list.
static std::vector<Binding> role_bindings(int32_t kind) {
    // Only port-0 actions fall back to these; kinds other than the four directions, Start and Coin
    // get no bindings.
    switch (static_cast<InputKind>(kind)) {
    case InputKind::Up:
        return {{Binding::Key, SDL_SCANCODE_UP}, {Binding::Button, SDL_CONTROLLER_BUTTON_DPAD_UP},
                {Binding::AxisNeg, SDL_CONTROLLER_AXIS_LEFTY}};
    case InputKind::Down:
        return {{Binding::Key, SDL_SCANCODE_DOWN}, {Binding::Button, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                {Binding::AxisPos, SDL_CONTROLLER_AXIS_LEFTY}};
    case InputKind::Left:
        return {{Binding::Key, SDL_SCANCODE_LEFT}, {Binding::Button, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                {Binding::AxisNeg, SDL_CONTROLLER_AXIS_LEFTX}};
    case InputKind::Right:
        return {{Binding::Key, SDL_SCANCODE_RIGHT}, {Binding::Button, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                {Binding::AxisPos, SDL_CONTROLLER_AXIS_LEFTX}};
    case InputKind::Start:
        return {{Binding::Key, SDL_SCANCODE_1}, {Binding::Button, SDL_CONTROLLER_BUTTON_START}};
    case InputKind::Coin:
        return {{Binding::Key, SDL_SCANCODE_5}, {Binding::Button, SDL_CONTROLLER_BUTTON_BACK}};
    default:
        return {};
    }
}

// ---- controllers ----

void Input::attach(const std::vector<InputAction>& action_list) {
    actions = &action_list;
    bindings.assign(action_list.size(), {});
    turbo.assign(action_list.size(), 0);
    open_controllers();
}

void Input::close_controllers() {
    for (auto& c : controllers) {
        if (c) SDL_GameControllerClose(c);
        c = nullptr;
    }
}

// Controllers are packed into slots from 0 in joystick order, skipping joysticks SDL cannot map;
// slots are the ports is_pressed reads, so a device coming or going can shift later ports.
void Input::open_controllers() {
    close_controllers();
    int filled = 0;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n && filled < kMaxControllers; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* gc = SDL_GameControllerOpen(i);
        if (gc) controllers[filled++] = gc;
    }
    if (filled > 0) last_input_from_pad = true;
}

int Input::controller_count() const {
    int n = 0;
    for (auto* c : controllers)
        if (c) ++n;
    return n;
}

std::string Input::controller_name(int slot) const {
    if (slot < 0 || slot >= kMaxControllers || !controllers[slot]) return "-";
    const char* n = SDL_GameControllerName(controllers[slot]);
    return n ? n : "Controller";
}

void Input::rumble(uint32_t ms) {
    if (controllers[0]) SDL_GameControllerRumble(controllers[0], 16384, 16384, ms);
}

// ---- presets and settings ----

std::vector<std::string> Input::preset_names(const json& profile) {
    // Names come in the JSON object's key order, which nlohmann::json keeps sorted; a profile
    // without presets still offers "default".
    std::vector<std::string> names;
    if (profile.is_object()) {
        auto it = profile.find("control_presets");
        if (it != profile.end() && it->is_object())
            for (auto p = it->begin(); p != it->end(); ++p) names.push_back(p.key());
    }
    if (names.empty()) names.push_back("default");
    return names;
}

void Input::read_binding_array(const json& arr, std::vector<Binding>& dst) const {
    for (const auto& e : arr) {
        Binding b = binding_from_json(e);
        if (b.kind != Binding::None) dst.push_back(b);
    }
}

// A missing name falls back to "default". An action the preset lists as an array gets exactly
// those bindings, none for an empty array; unlisted actions get role defaults on port 0 and
// nothing elsewhere.
void Input::apply_preset(const json& profile, const std::string& name) {
    if (!actions) return;
    for (auto& l : bindings) l.clear();
    const json* preset = nullptr;
    if (profile.is_object()) {
        auto cp = profile.find("control_presets");
        if (cp != profile.end() && cp->is_object()) {
            auto p = cp->find(name);
            if (p == cp->end()) p = cp->find("default");
            if (p != cp->end()) preset = &*p;
        }
    }
    for (size_t i = 0; i < actions->size(); ++i) {
        const InputAction& a = (*actions)[i];
        if (preset && preset->is_object()) {
            auto m = preset->find(a.id);
            if (m != preset->end() && m->is_array()) {
                read_binding_array(*m, bindings[i]);
                continue;
            }
        }
        if (a.port == 0) bindings[i] = role_bindings(a.kind);
    }
}

// Missing or mistyped fields keep current values; the deadzone is then clamped to 0.05..0.9, so a
// stored 2 becomes 0.9.
void Input::load(const json& in) {
    if (!in.is_object() || !actions) return;
    auto dz = in.find("deadzone");
    double d = deadzone;
    if (dz != in.end() && dz->is_number()) d = dz->get<double>();
    if (!(d >= 0.05)) d = 0.05;  // also catches NaN
    if (d > 0.9) d = 0.9;
    deadzone = d;
    auto mc = in.find("menu_combo");
    if (mc != in.end() && mc->is_string()) menu_combo = mc->get<std::string>();
    auto bs = in.find("bindings");
    if (bs != in.end() && bs->is_object()) {
        // Only actions with an array here replace their preset bindings; the rest keep what
        // apply_preset gave them.
        for (size_t i = 0; i < actions->size(); ++i) {
            auto m = bs->find((*actions)[i].id);
            if (m == bs->end() || !m->is_array()) continue;
            bindings[i].clear();
            read_binding_array(*m, bindings[i]);
        }
    }
    auto tb = in.find("turbo");
    if (tb != in.end() && tb->is_object()) {
        // With a turbo object present every rate is reset: a missing, non-numeric or out-of-range
        // entry gives 0, and 3.7 gives 3. Without the object, rates stay as they were.
        for (size_t i = 0; i < actions->size(); ++i) {
            auto m = tb->find((*actions)[i].id);
            int32_t r = 0;
            if (m != tb->end() && m->is_number()) {
                double v = m->get<double>();
                if (v >= 0 && v <= 1000) r = static_cast<int32_t>(v);
            }
            turbo[i] = r;
        }
    }
}

json Input::to_json() const {
    json out = json::object();
    out["deadzone"] = deadzone;
    out["menu_combo"] = menu_combo;
    json bs = json::object();
    json tb = json::object();
    if (actions) {
        for (size_t i = 0; i < actions->size(); ++i) {
            // Every action gets an array, empty ones included, so that load replaces the preset's
            // bindings for an action emptied by the user instead of keeping them; turbo lists only
            // nonzero rates, and load reads absence as 0.
            json arr = json::array();
            for (const Binding& b : bindings[i]) {
                json e = binding_to_json(b);
                if (!e.is_null()) arr.push_back(std::move(e));
            }
            bs[(*actions)[i].id] = std::move(arr);
            if (turbo[i] != 0) tb[(*actions)[i].id] = turbo[i];
        }
    }
    out["bindings"] = std::move(bs);
    out["turbo"] = std::move(tb);
    return out;
}

// ---- state ----

bool Input::key_is_down(int scancode) const {
    // When set, the key_down hook answers instead of SDL's keyboard state.
    if (key_down) return key_down(scancode);
    int n = 0;
    const Uint8* keys = SDL_GetKeyboardState(&n);
    return keys && scancode >= 0 && scancode < n && keys[scancode];
}

bool Input::is_pressed(const Binding& b, int port) const {
    if (b.kind == Binding::Key) return key_is_down(b.code);
    if (b.kind < Binding::Button || b.kind > Binding::AxisNeg) return false;
    // The port is taken modulo kMaxControllers and wrapped to stay non-negative, so port -1 reads
    // the last slot.
    SDL_GameController* gc = controllers[((port % kMaxControllers) + kMaxControllers) % kMaxControllers];
    if (!gc) return false;
    if (b.kind == Binding::Button)
        return SDL_GameControllerGetButton(gc, static_cast<SDL_GameControllerButton>(b.code)) != 0;
    const int v = SDL_GameControllerGetAxis(gc, static_cast<SDL_GameControllerAxis>(b.code));
    const bool trigger = b.code == SDL_CONTROLLER_AXIS_TRIGGERLEFT || b.code == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // Triggers, reported by SDL from 0 to 32767, count as pressed past a fixed 8000; sticks use
    // the deadzone, e.g. 0.25 gives 8191 either way.
    const int t = trigger ? 8000 : static_cast<int>(deadzone * 32767.0);
    return b.kind == Binding::AxisPos ? v > t : v < -t;
}

bool Input::any_held() const {
    if (!actions) return false;
    for (size_t i = 0; i < bindings.size() && i < actions->size(); ++i)
        for (const Binding& b : bindings[i])
            if (is_pressed(b, (*actions)[i].port)) return true;
    return false;
}

void Input::sample(std::vector<uint8_t>& out, uint64_t frame) {
    const size_t n = actions ? actions->size() : 0;
    out.assign(n, 0);
    if (capturing) return;
    // After a capture nothing is reported until every bound input is released, so the input just
    // bound does not also act in the game.
    if (wait_for_release) {
        if (any_held()) return;
        wait_for_release = false;
    }
    for (size_t i = 0; i < n && i < bindings.size(); ++i) {
        const int port = (*actions)[i].port;
        bool held = false;
        for (const Binding& b : bindings[i])
            if (is_pressed(b, port)) {
                held = true;
                break;
            }
        const int32_t r = i < turbo.size() ? turbo[i] : 0;
        // With rate r of 2 or more the action is held for the first r/2 frames of each r-frame
        // cycle: r = 4 gives on, on, off, off, r = 5 two frames on and three off; rates 0 and 1
        // pass the held state through.
        if (held && r >= 2) held = (frame % static_cast<uint64_t>(r)) < static_cast<uint64_t>(r / 2);
        out[i] = held ? 1 : 0;
    }
    // Opposite directions of one player cancel each other.
    auto cancel = [&](InputKind a, InputKind b) {
        for (size_t i = 0; i < n; ++i) {
            if ((*actions)[i].kind != static_cast<int32_t>(a)) continue;
            for (size_t j = 0; j < n; ++j) {
                if ((*actions)[j].kind != static_cast<int32_t>(b) || (*actions)[j].port != (*actions)[i].port)
                    continue;
                // Both flags are cleared, so up and down held together on one port report neither.
                if (out[i] && out[j]) out[i] = out[j] = 0;
            }
        }
    };
    cancel(InputKind::Down, InputKind::Up);
    cancel(InputKind::Right, InputKind::Left);
}

bool Input::combo_held_on(SDL_GameController* gc) const {
    auto down = [gc](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(gc, b) != 0; };
    if (menu_combo == "back+start") return down(SDL_CONTROLLER_BUTTON_BACK) && down(SDL_CONTROLLER_BUTTON_START);
    if (menu_combo == "l3+r3") return down(SDL_CONTROLLER_BUTTON_LEFTSTICK) && down(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    if (menu_combo == "lb+rb+start")
        return down(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) && down(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) &&
               down(SDL_CONTROLLER_BUTTON_START);
    if (menu_combo == "guide") return down(SDL_CONTROLLER_BUTTON_GUIDE);
    return false;
}

// Fires once on the frame the combo becomes held on any controller and not again until released
// everywhere; an unrecognised combo name never fires. It must run every frame for combo_prev to
// see releases.
bool Input::menu_combo_pressed() {
    bool held = false;
    for (auto* gc : controllers)
        if (gc && combo_held_on(gc)) held = true;
    const bool fired = held && !combo_prev;
    combo_prev = held;
    return fired;
}

// ---- binding capture ----

void Input::begin_capture() { begin_capture(SDL_GetTicks()); }

void Input::begin_capture(uint32_t now_ms) {
    capturing = true;
    captured = Binding{};
    capture_start = now_ms;
    capture_cancelled = false;
}

bool Input::poll_capture(Binding& out) { return poll_capture(out, SDL_GetTicks()); }

bool Input::poll_capture(Binding& out, uint32_t now_ms) {
    // With no capture running it returns true and leaves out untouched. Otherwise it waits until
    // an input is captured, the capture is cancelled or kCaptureTimeoutMs passes; the unsigned
    // difference survives tick wrap-around, and timeout or cancel yields the default Binding.
    if (!capturing) return true;
    if (captured.kind == Binding::None && !capture_cancelled &&
        static_cast<uint32_t>(now_ms - capture_start) < kCaptureTimeoutMs)
        return false;
    out = captured;
    capturing = false;
    capture_cancelled = false;
    wait_for_release = true;
    return true;
}

// ---- menu navigation ----

int Input::nav_direction() const {
    // The first controller with any direction wins, stick before d-pad; vertical needs more than
    // 20000 and more than the horizontal deflection, so x = -25000 with y = -22000 reads as Left.
    for (auto* gc : controllers) {
        if (!gc) continue;
        const int x = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX);
        const int y = SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY);
        if (y < -20000 && std::abs(x) < std::abs(y)) return UiEvent::Up;
        if (y > 20000 && std::abs(x) < y) return UiEvent::Down;
        if (x < -20000) return UiEvent::Left;
        if (x > 20000) return UiEvent::Right;
        if (SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_UP)) return UiEvent::Up;
        if (SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) return UiEvent::Down;
        if (SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) return UiEvent::Left;
        if (SDL_GameControllerGetButton(gc, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) return UiEvent::Right;
    }
    return 0;
}

void Input::nav_repeat(std::vector<UiEvent>& events) { nav_repeat(events, SDL_GetTicks()); }

void Input::nav_repeat(std::vector<UiEvent>& events, uint32_t now_ms) {
    if (capturing) return;
    const int d = nav_direction();
    // Releasing forgets the direction so the next press emits at once. A new or changed direction
    // emits one event and schedules the first repeat kRepeatDelayMs later; holding then emits
    // repeat-flagged events every kRepeatEveryMs.
    if (d == 0) {
        if (nav_held) nav_dir = 0;
        nav_held = false;
        return;
    }
    if (d == nav_dir && nav_held) {
        if (now_ms < nav_next) return;
        nav_next = now_ms + kRepeatEveryMs;
        events.push_back(UiEvent{d, true, true});
        return;
    }
    nav_dir = d;
    nav_held = true;
    nav_next = now_ms + kRepeatDelayMs;
    events.push_back(UiEvent{d, false, true});
    last_input_from_pad = true;
}

void Input::handle_event(const SDL_Event& ev, std::vector<UiEvent>& events) {
    switch (ev.type) {
    case SDL_KEYDOWN: {
        const int sc = ev.key.keysym.scancode;
        // During capture each key but Escape overwrites the captured binding until poll_capture
        // collects it, so the last key wins, and no menu events are made.
        if (capturing) {
            if (sc == SDL_SCANCODE_ESCAPE) {
                capture_start = 0;
                // Ends the capture at the next poll whatever the clock reads
                // (a start time of 0 alone would wait out the first 6 s of a run).
                capture_cancelled = true;
            } else {
                captured = Binding{Binding::Key, sc};
            }
            return;
        }
        last_input_from_pad = false;
        const bool rep = ev.key.repeat != 0;
        int kind = 0;
        bool repeats = false;      // key repeats produce events
        bool repeat_flag = false;  // ... and those events say so
        // Arrow keys emit on key repeat and flag it, page keys emit on repeat without the flag,
        // other mapped keys ignore repeats, and unmapped keys emit nothing.
        switch (sc) {
        case SDL_SCANCODE_UP: kind = UiEvent::Up; repeats = repeat_flag = true; break;
        case SDL_SCANCODE_DOWN: kind = UiEvent::Down; repeats = repeat_flag = true; break;
        case SDL_SCANCODE_LEFT: kind = UiEvent::Left; repeats = repeat_flag = true; break;
        case SDL_SCANCODE_RIGHT: kind = UiEvent::Right; repeats = repeat_flag = true; break;
        case SDL_SCANCODE_Z:
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_KP_ENTER: kind = UiEvent::Accept; break;
        case SDL_SCANCODE_X:
        case SDL_SCANCODE_BACKSPACE: kind = UiEvent::Back; break;
        case SDL_SCANCODE_ESCAPE: kind = UiEvent::Menu; break;
        case SDL_SCANCODE_C:
        case SDL_SCANCODE_DELETE: kind = UiEvent::Alt; break;
        case SDL_SCANCODE_Q:
        case SDL_SCANCODE_PAGEUP: kind = UiEvent::PagePrev; repeats = true; break;
        case SDL_SCANCODE_E:
        case SDL_SCANCODE_PAGEDOWN: kind = UiEvent::PageNext; repeats = true; break;
        default: return;
        }
        if (rep && !repeats) return;
        events.push_back(UiEvent{kind, rep && repeat_flag, false});
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
        const int btn = ev.cbutton.button;
        if (capturing) {
            if (btn != SDL_CONTROLLER_BUTTON_GUIDE) {
                captured = Binding{Binding::Button, btn};
            }
            return;
        }
        last_input_from_pad = true;
        int kind = 0;
        // D-pad buttons make no event here; nav_direction polls them with the stick.
        switch (btn) {
        case SDL_CONTROLLER_BUTTON_A: kind = UiEvent::Accept; break;
        case SDL_CONTROLLER_BUTTON_B: kind = UiEvent::Back; break;
        case SDL_CONTROLLER_BUTTON_X: kind = UiEvent::Alt; break;
        case SDL_CONTROLLER_BUTTON_START: kind = UiEvent::Menu; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: kind = UiEvent::PagePrev; break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: kind = UiEvent::PageNext; break;
        default: return;
        }
        events.push_back(UiEvent{kind, false, true});
        return;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // Axis motion is used only while capturing: past kCaptureAxisMin, triggers always bind as
        // positive and sticks by the value's sign.
        if (!capturing) return;
        const int v = ev.caxis.value;
        if (std::abs(v) < kCaptureAxisMin) return;
        const int ax = ev.caxis.axis;
        const bool trigger = ax == SDL_CONTROLLER_AXIS_TRIGGERLEFT || ax == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        captured = Binding{(trigger || v > 0) ? Binding::AxisPos : Binding::AxisNeg, ax};
        return;
    }
    // Any connect or disconnect reopens every controller, repacking the slots.
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        open_controllers();
        return;
    default:
        return;
    }
}

}  // namespace vl

// Shared pieces of the input router tests.
#pragma once
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "input.h"

using nlohmann::json;
using vl::Binding;
using vl::Input;
using vl::InputAction;
using vl::UiEvent;

namespace input_test {

// Role codes passed as the fourth field of InputAction. In the preset tests, a port-0 action with
// a role gets built-in bindings when the preset leaves it out; kUp, for example, gives the Up key,
// D-pad up and left stick up.
constexpr int32_t kUp = 1, kDown = 2, kLeft = 3, kRight = 4, kStart = 5, kCoin = 6;

// The third field is the port: 0 for the p1 actions and fe.quicksave, 1 for the p2 actions.
inline std::vector<InputAction> test_actions() {
    return {
        {"p1.up", "Up", 0, kUp, ""},       {"p1.down", "Down", 0, kDown, ""},
        {"p1.left", "Left", 0, kLeft, ""}, {"p1.right", "Right", 0, kRight, ""},
        {"p1.a", "A", 0, 0, "A"},          {"p1.start", "Start", 0, kStart, ""},
        {"p1.coin", "Coin", 0, kCoin, ""}, {"p2.up", "Up", 1, kUp, ""},
        {"p2.down", "Down", 1, kDown, ""}, {"p2.a", "A", 1, 0, "A"},
        {"fe.quicksave", "Quick save", 0, 0, ""},
    };
}
// Indices into test_actions(), in the same order. Bindings, turbo and the bytes from sample() are
// indexed by them, so both lists must change together.
enum { P1Up, P1Down, P1Left, P1Right, P1A, P1Start, P1Coin, P2Up, P2Down, P2A, FeSave, NumActions };

inline Binding key(int sc) { return {Binding::Key, sc}; }
inline Binding button(int b) { return {Binding::Button, b}; }
inline Binding axis_pos(int a) { return {Binding::AxisPos, a}; }
inline Binding axis_neg(int a) { return {Binding::AxisNeg, a}; }

// repeat marks an auto-repeated key press, which navigation handles differently from a first
// press.
inline SDL_Event key_event(int sc, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sc);
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = SDL_PRESSED;
    return e;
}
inline SDL_Event button_event(int b) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.state = SDL_PRESSED;
    return e;
}
inline SDL_Event axis_event(int a, int v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = static_cast<Sint16>(v);
    return e;
}

// One SDL virtual joystick of the game-controller type.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        actions = test_actions();
        // Held keys come from the keys set instead of the keyboard, so a test "holds" keys by
        // filling that set before sample().
        in.key_down = [this](int sc) { return keys.count(sc) > 0; };
        in.attach(actions);
    }
    // Controllers are closed here so that derived fixtures can detach their virtual pads
    // afterwards.
    void TearDown() override { in.close_controllers(); }

    // Returns one byte per action, 1 when pressed; frame drives the turbo on/off pattern.
    std::vector<uint8_t> sample(uint64_t frame = 0) {
        std::vector<uint8_t> out;
        in.sample(out, frame);
        return out;
    }

    std::vector<InputAction> actions;
    std::set<int> keys;
    Input in;
};

}  // namespace input_test

using namespace input_test;

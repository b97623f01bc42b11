// Input router: bindings and their JSON form, presets, sampling, controllers
// (SDL virtual game controllers), navigation events and binding capture.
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

namespace {

constexpr int32_t kUp = 1, kDown = 2, kLeft = 3, kRight = 4, kStart = 5, kCoin = 6;

std::vector<InputAction> test_actions() {
    return {
        {"p1.up", "Up", 0, kUp, ""},       {"p1.down", "Down", 0, kDown, ""},
        {"p1.left", "Left", 0, kLeft, ""}, {"p1.right", "Right", 0, kRight, ""},
        {"p1.a", "A", 0, 0, "A"},          {"p1.start", "Start", 0, kStart, ""},
        {"p1.coin", "Coin", 0, kCoin, ""}, {"p2.up", "Up", 1, kUp, ""},
        {"p2.down", "Down", 1, kDown, ""}, {"p2.a", "A", 1, 0, "A"},
        {"fe.quicksave", "Quick save", 0, 0, ""},
    };
}
enum { P1Up, P1Down, P1Left, P1Right, P1A, P1Start, P1Coin, P2Up, P2Down, P2A, FeSave, NumActions };

Binding key(int sc) { return {Binding::Key, sc}; }
Binding button(int b) { return {Binding::Button, b}; }
Binding axis_pos(int a) { return {Binding::AxisPos, a}; }
Binding axis_neg(int a) { return {Binding::AxisNeg, a}; }

SDL_Event key_event(int sc, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sc);
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = SDL_PRESSED;
    return e;
}
SDL_Event button_event(int b) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.state = SDL_PRESSED;
    return e;
}
SDL_Event axis_event(int a, int v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = static_cast<Sint16>(v);
    return e;
}

// One SDL virtual joystick of the game-controller type.
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) js_ = SDL_JoystickOpen(index_);
        id_ = js_ ? SDL_JoystickInstanceID(js_) : -1;
    }
    ~VirtualPad() {
        if (js_) SDL_JoystickClose(js_);
        // Device indices shift as pads go; find ours by instance id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    bool ok() const { return js_ != nullptr; }
    void button(int b, bool down) {
        SDL_JoystickSetVirtualButton(js_, b, down ? 1 : 0);
        SDL_GameControllerUpdate();
    }
    void axis(int a, int v) {
        SDL_JoystickSetVirtualAxis(js_, a, static_cast<Sint16>(v));
        SDL_GameControllerUpdate();
    }
    // Sets an axis so that the controller reports exactly `want` (triggers
    // are rescaled by SDL from the joystick's full range).
    bool axis_exact(SDL_GameController* gc, int a, int want) {
        const int guess = a >= 4 ? static_cast<int>(static_cast<long>(want) * 65535 / 32767 - 32768) : want;
        for (int raw = guess - 4; raw <= guess + 4; ++raw) {
            if (raw < -32768 || raw > 32767) continue;
            axis(a, raw);
            if (SDL_GameControllerGetAxis(gc, static_cast<SDL_GameControllerAxis>(a)) == want) return true;
        }
        return false;
    }

private:
    int index_ = -1;
    SDL_Joystick* js_ = nullptr;
    SDL_JoystickID id_ = -1;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        actions = test_actions();
        in.key_down = [this](int sc) { return keys.count(sc) > 0; };
        in.attach(actions);
    }
    void TearDown() override { in.close_controllers(); }

    std::vector<uint8_t> sample(uint64_t frame = 0) {
        std::vector<uint8_t> out;
        in.sample(out, frame);
        return out;
    }

    std::vector<InputAction> actions;
    std::set<int> keys;
    Input in;
};

}  // namespace

// ---- JSON form and names ----

TEST(BindingJson, ReadsEveryForm) {
    struct Case {
        const char* text;
        Binding want;
    };
    const Case cases[] = {
        {R"({"key": "Left Ctrl"})", key(SDL_SCANCODE_LCTRL)},
        {R"({"button": "dpup"})", button(11)},
        {R"({"axis": "+righttrigger"})", axis_pos(5)},
        {R"({"axis": "-lefty"})", axis_neg(1)},
        {R"({"axis": "xleftx"})", axis_pos(0)},
        {R"({"axis": "+"})", {}},
        {R"({"axis": ""})", {}},
        {R"({"axis": "-nosuchaxis"})", {}},
        {R"({"key": "NoSuchKey"})", {}},
        {R"({"key": ""})", {}},
        {R"({"button": "nosuchbutton"})", {}},
        {R"({"key": "Z", "button": "a"})", key(SDL_SCANCODE_Z)},
        {R"({"key": 5, "button": "a"})", button(0)},
        {R"({"axis": ["+leftx"]})", {}},
        {R"({"other": "Z"})", {}},
        {R"(null)", {}},
        {R"("Z")", {}},
        {R"([{"key": "Z"}])", {}},
    };
    for (const Case& c : cases) {
        Binding b = vl::binding_from_json(json::parse(c.text));
        EXPECT_EQ(b.kind, c.want.kind) << c.text;
        EXPECT_EQ(b.code, c.want.code) << c.text;
    }
}

TEST(BindingJson, WritesWhatItReads) {
    const Binding all[] = {key(SDL_SCANCODE_LCTRL), key(SDL_SCANCODE_F5), button(0),  button(11),
                           button(19),              axis_pos(0),          axis_neg(1), axis_pos(5)};
    for (const Binding& b : all) {
        json j = vl::binding_to_json(b);
        ASSERT_TRUE(j.is_object()) << j.dump();
        EXPECT_EQ(vl::binding_from_json(j), b) << j.dump();
    }
    EXPECT_EQ(vl::binding_to_json(key(SDL_SCANCODE_LCTRL)), json::parse(R"({"key": "Left Ctrl"})"));
    EXPECT_EQ(vl::binding_to_json(axis_neg(1)), json::parse(R"({"axis": "-lefty"})"));
    EXPECT_TRUE(vl::binding_to_json(Binding{}).is_null());
    EXPECT_TRUE(vl::binding_to_json(button(99)).is_null());
}

TEST(BindingName, DisplayTexts) {
    struct Case {
        Binding b;
        std::string want;
    };
    const Case cases[] = {
        {Binding{}, "-"},
        {key(SDL_SCANCODE_LCTRL), "Key Left Ctrl"},
        {button(0), "Pad A"},
        {button(3), "Pad Y"},
        {button(4), "View/Select"},
        {button(5), "Guide"},
        {button(6), "Menu/Start"},
        {button(7), "L3"},
        {button(10), "RB/R1"},
        {button(14), "D-Pad Right"},
        {button(15), SDL_GameControllerGetStringForButton(SDL_CONTROLLER_BUTTON_MISC1)},
        {button(16), "Paddle 1"},
        {button(19), "Paddle 4"},
        {button(99), "?"},
        {axis_pos(0), "L-Stick Right"},
        {axis_neg(0), "L-Stick Left"},
        {axis_neg(1), "L-Stick Up"},
        {axis_pos(1), "L-Stick Down"},
        {axis_neg(2), "R-Stick Left"},
        {axis_neg(3), "R-Stick Up"},
        {axis_neg(4), "LT/L2"},
        {axis_pos(5), "RT/R2"},
        {axis_pos(6), "Axis"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vl::binding_name(c.b), c.want) << c.b.kind << "/" << c.b.code;
    EXPECT_EQ(vl::ui_event_hint(UiEvent::Accept), "Accept");
    EXPECT_EQ(vl::ui_event_hint(UiEvent::Back), "Back");
    EXPECT_EQ(vl::ui_event_hint(UiEvent::Alt), "");
}

// ---- presets and settings ----

TEST_F(InputTest, PresetListsOnlyWhatItNamesAndRolesFillPortZero) {
    json profile = json::parse(R"({"control_presets": {
        "default": {"p1.a": [], "p2.a": [{"key": "K"}, {"key": "bogus"}, {"button": "b"}],
                    "p1.down": [{"key": "S"}], "fe.quicksave": "not an array"},
        "other": {"p1.a": [{"button": "x"}]}}})");
    in.apply_preset(profile, "default");
    EXPECT_TRUE(in.bindings[P1A].empty());
    EXPECT_EQ(in.bindings[P2A], (std::vector<Binding>{key(SDL_SCANCODE_K), button(1)}));
    EXPECT_EQ(in.bindings[P1Down], (std::vector<Binding>{key(SDL_SCANCODE_S)}));
    EXPECT_EQ(in.bindings[P1Up], (std::vector<Binding>{key(82), button(11), axis_neg(1)}));
    EXPECT_EQ(in.bindings[P1Right], (std::vector<Binding>{key(79), button(14), axis_pos(0)}));
    EXPECT_EQ(in.bindings[P1Start], (std::vector<Binding>{key(30), button(6)}));
    EXPECT_EQ(in.bindings[P1Coin], (std::vector<Binding>{key(34), button(4)}));
    EXPECT_TRUE(in.bindings[P2Up].empty());     // port 1 gets no role bindings
    EXPECT_TRUE(in.bindings[FeSave].empty());  // a button has none

    in.apply_preset(profile, "no such preset");  // falls back to "default"
    EXPECT_TRUE(in.bindings[P1A].empty());
    in.apply_preset(profile, "other");
    EXPECT_EQ(in.bindings[P1A], (std::vector<Binding>{button(2)}));
    EXPECT_EQ(in.bindings[P1Down], (std::vector<Binding>{key(81), button(12), axis_pos(1)}));

    in.turbo[P1A] = 4;
    in.deadzone = 0.5;
    in.apply_preset(json::parse(R"({"control_presets": 3})"), "default");
    EXPECT_EQ(in.bindings[P1Left], (std::vector<Binding>{key(80), button(13), axis_neg(0)}));
    EXPECT_TRUE(in.bindings[P1A].empty());
    EXPECT_EQ(in.turbo[P1A], 4);
    EXPECT_EQ(in.deadzone, 0.5);
}

TEST(InputPresets, Names) {
    EXPECT_EQ(Input::preset_names(json::parse(R"({"control_presets": {"stick": {}, "default": {}, "Triggers": {}}})")),
              (std::vector<std::string>{"Triggers", "default", "stick"}));
    EXPECT_EQ(Input::preset_names(json::parse(R"({"control_presets": {}})")), std::vector<std::string>{"default"});
    EXPECT_EQ(Input::preset_names(json::parse(R"({"control_presets": []})")), std::vector<std::string>{"default"});
    EXPECT_EQ(Input::preset_names(json()), std::vector<std::string>{"default"});
}

TEST_F(InputTest, LoadClampsDeadZoneAndReplacesNamedBindingsAndTurbo) {
    struct Case {
        const char* text;
        double want;
    };
    for (Case c : {Case{R"({"deadzone": 0.01})", 0.05}, Case{R"({"deadzone": 0.95})", 0.9},
                   Case{R"({"deadzone": 0.42})", 0.42}, Case{R"({"deadzone": "big"})", 0.3},
                   Case{R"({})", 0.3}}) {
        in.deadzone = 0.3;
        in.load(json::parse(c.text));
        EXPECT_DOUBLE_EQ(in.deadzone, c.want) << c.text;
    }
    in.apply_preset(json(), "default");
    in.turbo[P2A] = 3;
    in.load(json::parse(R"({"menu_combo": "l3+r3",
        "bindings": {"p1.up": [{"key": "W"}], "p1.down": 7, "p1.a": []},
        "turbo": {"p1.a": 2}})"));
    EXPECT_EQ(in.menu_combo, "l3+r3");
    EXPECT_EQ(in.bindings[P1Up], (std::vector<Binding>{key(SDL_SCANCODE_W)}));
    EXPECT_EQ(in.bindings[P1Down].size(), 3u);  // not an array: kept
    EXPECT_TRUE(in.bindings[P1A].empty());
    EXPECT_EQ(in.turbo[P1A], 2);
    EXPECT_EQ(in.turbo[P2A], 0);  // a "turbo" object resets every other rate

    in.load(json::parse(R"({"menu_combo": 5})"));
    EXPECT_EQ(in.menu_combo, "l3+r3");
    in.load(json::parse(R"([1, 2])"));  // not an object: nothing
    EXPECT_EQ(in.turbo[P1A], 2);
}

TEST_F(InputTest, SettingsRoundTrip) {
    in.apply_preset(json(), "default");
    in.bindings[P1A] = {key(SDL_SCANCODE_LCTRL), button(0), axis_pos(5)};
    in.turbo[P1A] = 4;
    in.deadzone = 0.25;
    in.menu_combo = "guide";
    json j = in.to_json();
    EXPECT_TRUE(j["deadzone"].is_number_float());
    EXPECT_EQ(j["turbo"], json::parse(R"({"p1.a": 4})"));
    EXPECT_EQ(j["bindings"]["p2.up"], json::array());
    EXPECT_EQ(j["bindings"].size(), actions.size());

    Input other;
    other.attach(actions);
    other.load(j);
    EXPECT_EQ(other.bindings, in.bindings);
    EXPECT_EQ(other.turbo, in.turbo);
    EXPECT_DOUBLE_EQ(other.deadzone, 0.25);
    EXPECT_EQ(other.menu_combo, "guide");
    other.close_controllers();
}

// ---- sampling ----

TEST_F(InputTest, OppositeDirectionsCancelPerPlayer) {
    in.apply_preset(json(), "default");
    in.bindings[P2Up] = {key(SDL_SCANCODE_W)};
    in.bindings[P2Down] = {key(SDL_SCANCODE_S)};
    struct Case {
        std::set<int> held;
        std::vector<int> on;  // actions reported
    };
    const Case cases[] = {
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, {}},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, {}},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_S}, {P1Up, P2Down}},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, {P1Up, P1Left}},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT}, {P1Right}},
        {{SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_DOWN}, {P1Down}},
    };
    for (const Case& c : cases) {
        keys = c.held;
        std::vector<uint8_t> want(NumActions, 0);
        for (int a : c.on) want[a] = 1;
        EXPECT_EQ(sample(), want);
    }
}

TEST_F(InputTest, TurboSequences) {
    struct Case {
        int rate;
        std::vector<uint8_t> want;  // frames 0, 1, 2, ...
    };
    const Case cases[] = {
        {4, {1, 1, 0, 0, 1, 1, 0, 0}},
        {3, {1, 0, 0, 1, 0, 0}},
        {2, {1, 0, 1, 0}},
        {6, {1, 1, 1, 0, 0, 0, 1}},
        {1, {1, 1, 1, 1}},
        {0, {1, 1, 1}},
        {-5, {1, 1}},
    };
    in.bindings[P1A] = {key(SDL_SCANCODE_Z)};
    keys = {SDL_SCANCODE_Z};
    for (const Case& c : cases) {
        in.turbo[P1A] = c.rate;
        for (size_t f = 0; f < c.want.size(); ++f)
            EXPECT_EQ(sample(f)[P1A], c.want[f]) << "rate " << c.rate << " frame " << f;
    }
    EXPECT_EQ(sample(UINT64_MAX - 1)[P1A], 1);  // large frame numbers keep working
    keys.clear();
    in.turbo[P1A] = 4;
    EXPECT_EQ(sample(0)[P1A], 0);
}

TEST_F(InputTest, WaitForReleaseAndCaptureSilenceTheGame) {
    in.bindings[P1A] = {key(SDL_SCANCODE_Z)};
    in.bindings[P2A] = {key(SDL_SCANCODE_K)};
    keys = {SDL_SCANCODE_Z};
    in.wait_for_release = true;
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
    EXPECT_TRUE(in.wait_for_release);
    keys = {SDL_SCANCODE_F1};  // unbound keys do not count
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
    EXPECT_FALSE(in.wait_for_release);
    keys = {SDL_SCANCODE_K};
    EXPECT_EQ(sample()[P2A], 1);

    in.begin_capture(100);
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
}

// ---- controllers ----

class PadTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        pad = std::make_unique<VirtualPad>();
        ASSERT_TRUE(pad->ok()) << SDL_GetError();
        in.open_controllers();
        ASSERT_EQ(in.controller_count(), 1);
    }
    void TearDown() override {
        InputTest::TearDown();
        pad2.reset();
        pad.reset();
    }
    std::unique_ptr<VirtualPad> pad, pad2;
};

TEST_F(PadTest, DeadZoneAndTriggerEdges) {
    in.bindings[P1Down] = {axis_pos(1)};
    in.bindings[P1Up] = {axis_neg(1)};
    in.bindings[P1A] = {axis_pos(4)};
    struct Case {
        double deadzone;
        int axis;
        int value;
        int action;
        bool pressed;
    };
    const Case cases[] = {
        {0.3, 1, 9830, P1Down, false},  {0.3, 1, 9831, P1Down, true},   {0.3, 1, -9830, P1Up, false},
        {0.3, 1, -9831, P1Up, true},    {0.3, 1, 32767, P1Up, false},   {0.05, 1, 1639, P1Down, true},
        {0.05, 1, 1638, P1Down, false}, {0.3, 4, 8000, P1A, false},     {0.3, 4, 8001, P1A, true},
        {0.9, 4, 8001, P1A, true},      {0.05, 4, 8000, P1A, false},
    };
    for (const Case& c : cases) {
        in.deadzone = c.deadzone;
        pad->axis(1, 0);
        pad->axis(4, -32768);
        ASSERT_TRUE(pad->axis_exact(in.controllers[0], c.axis, c.value)) << c.value;
        EXPECT_EQ(sample()[c.action], c.pressed ? 1 : 0)
            << "deadzone " << c.deadzone << " axis " << c.axis << " value " << c.value;
    }
}

TEST_F(PadTest, PortsReadTheirOwnControllerKeysAreShared) {
    pad2 = std::make_unique<VirtualPad>();
    in.open_controllers();
    ASSERT_EQ(in.controller_count(), 2);
    in.bindings[P1A] = {button(0), key(SDL_SCANCODE_Z)};
    in.bindings[P2A] = {button(0), key(SDL_SCANCODE_Z)};
    pad2->button(0, true);
    auto s = sample();
    EXPECT_EQ(s[P1A], 0);
    EXPECT_EQ(s[P2A], 1);
    pad2->button(0, false);
    keys = {SDL_SCANCODE_Z};
    s = sample();
    EXPECT_EQ(s[P1A], 1);
    EXPECT_EQ(s[P2A], 1);
}

TEST_F(PadTest, MenuCombinationFiresOncePerPressOnOneController) {
    pad2 = std::make_unique<VirtualPad>();
    in.open_controllers();
    ASSERT_EQ(in.controller_count(), 2);
    in.menu_combo = "lb+rb+start";
    pad->button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad->button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    pad2->button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_FALSE(in.menu_combo_pressed());  // split over two controllers
    EXPECT_FALSE(in.menu_combo_pressed());
    pad->button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(in.menu_combo_pressed());
    EXPECT_FALSE(in.menu_combo_pressed());  // still held
    pad->button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_FALSE(in.menu_combo_pressed());
    pad->button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(in.menu_combo_pressed());

    struct Case {
        const char* combo;
        std::vector<int> buttons;
        bool fires;
    };
    const Case cases[] = {
        {"back+start", {4, 6}, true},  {"back+start", {6}, false}, {"l3+r3", {7, 8}, true},
        {"guide", {5}, true},          {"start", {6}, false},      {"", {}, false},
    };
    for (const Case& c : cases) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            pad->button(b, false);
            pad2->button(b, false);
        }
        in.menu_combo = c.combo;
        EXPECT_FALSE(in.menu_combo_pressed());
        for (int b : c.buttons) pad->button(b, true);
        EXPECT_EQ(in.menu_combo_pressed(), c.fires) << c.combo;
    }
}

TEST_F(PadTest, ControllersComeAndGo) {
    std::vector<UiEvent> ev;
    EXPECT_EQ(in.controller_name(0), "Virtual Controller");
    EXPECT_EQ(in.controller_name(1), "-");
    EXPECT_EQ(in.controller_name(4), "-");
    EXPECT_EQ(in.controller_name(-1), "-");
    in.rumble(100);  // a pad without motors simply does not rumble

    pad2 = std::make_unique<VirtualPad>();
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    in.handle_event(added, ev);
    EXPECT_EQ(in.controller_count(), 2);

    in.close_controllers();  // let go of the pad before it disappears
    pad.reset();
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    in.capturing = true;  // handled while capturing too
    in.handle_event(removed, ev);
    EXPECT_EQ(in.controller_count(), 1);
    EXPECT_TRUE(ev.empty());

    // The remaining pad moved to slot 0 and drives player 1.
    in.capturing = false;
    in.bindings[P1A] = {button(0)};
    pad2->button(0, true);
    EXPECT_EQ(sample()[P1A], 1);

    in.close_controllers();
    pad2.reset();
    in.handle_event(removed, ev);
    EXPECT_EQ(in.controller_count(), 0);
    in.rumble(100);
    EXPECT_EQ(in.nav_direction(), 0);
    EXPECT_FALSE(in.menu_combo_pressed());
    EXPECT_FALSE(in.is_pressed(button(0), 0));
}

TEST_F(PadTest, NavigationDirectionFromStickAndDpad) {
    struct Case {
        int x, y;
        int dpad;  // button or -1
        int want;
    };
    const Case cases[] = {
        {0, -20001, -1, UiEvent::Up},       {0, -20000, -1, 0},
        {0, 20001, -1, UiEvent::Down},      {-25000, 0, -1, UiEvent::Left},
        {20001, 0, -1, UiEvent::Right},     {-25000, -25000, -1, UiEvent::Left},  // |x| = |y|: sideways
        {-21000, -25000, -1, UiEvent::Up},  {25000, 22000, -1, UiEvent::Right},
        {0, 0, 11, UiEvent::Up},            {0, 0, 12, UiEvent::Down},
        {0, 0, 13, UiEvent::Left},          {0, 0, 14, UiEvent::Right},
        {0, 30000, 11, UiEvent::Down},  // the stick wins
    };
    for (const Case& c : cases) {
        for (int b = 11; b <= 14; ++b) pad->button(b, false);
        pad->axis(0, c.x);
        pad->axis(1, c.y);
        if (c.dpad >= 0) pad->button(c.dpad, true);
        EXPECT_EQ(in.nav_direction(), c.want) << c.x << "," << c.y << " dpad " << c.dpad;
    }
}

TEST_F(PadTest, HeldDirectionRepeats) {
    std::vector<UiEvent> ev;
    auto step = [&](uint32_t now) {
        ev.clear();
        in.nav_repeat(ev, now);
        return ev;
    };
    pad->axis(1, -30000);
    // Up at once, then after 380 ms, then every 90 ms.
    struct Tick {
        uint32_t now;
        int kind;  // 0: no event
        bool repeat;
    };
    const Tick up[] = {{0, UiEvent::Up, false}, {379, 0, false},  {380, UiEvent::Up, true},
                       {469, 0, false},         {470, UiEvent::Up, true}, {560, UiEvent::Up, true}};
    for (const Tick& t : up) {
        auto e = step(t.now);
        if (!t.kind) {
            EXPECT_TRUE(e.empty()) << t.now;
            continue;
        }
        ASSERT_EQ(e.size(), 1u) << t.now;
        EXPECT_EQ(e[0].kind, t.kind);
        EXPECT_EQ(e[0].repeat, t.repeat);
        EXPECT_TRUE(e[0].from_pad);
    }
    // Another direction: at once, and the long delay again.
    pad->axis(1, 0);
    pad->axis(0, 30000);
    in.last_input_from_pad = false;
    auto e = step(600);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, UiEvent::Right);
    EXPECT_FALSE(e[0].repeat);
    EXPECT_TRUE(in.last_input_from_pad);
    EXPECT_TRUE(step(979).empty());
    EXPECT_EQ(step(980).size(), 1u);
    // Released, then held again: a fresh first event.
    pad->axis(0, 0);
    EXPECT_TRUE(step(1000).empty());
    EXPECT_FALSE(in.nav_held);
    EXPECT_EQ(in.nav_dir, 0);
    pad->axis(0, 30000);
    e = step(1010);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_FALSE(e[0].repeat);
    // Nothing while a binding is being captured.
    in.begin_capture(1010);
    EXPECT_TRUE(step(5000).empty());
}

// ---- events ----

TEST_F(InputTest, NavigationKeys) {
    struct Case {
        int sc;
        bool repeat;
        int kind;  // 0: no event
        bool repeat_flag;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, false, UiEvent::Up, false},
        {SDL_SCANCODE_DOWN, true, UiEvent::Down, true},
        {SDL_SCANCODE_LEFT, true, UiEvent::Left, true},
        {SDL_SCANCODE_RIGHT, false, UiEvent::Right, false},
        {SDL_SCANCODE_Z, false, UiEvent::Accept, false},
        {SDL_SCANCODE_RETURN, false, UiEvent::Accept, false},
        {SDL_SCANCODE_RETURN, true, 0, false},
        {SDL_SCANCODE_SPACE, false, UiEvent::Accept, false},
        {SDL_SCANCODE_KP_ENTER, false, UiEvent::Accept, false},
        {SDL_SCANCODE_X, false, UiEvent::Back, false},
        {SDL_SCANCODE_BACKSPACE, true, 0, false},
        {SDL_SCANCODE_ESCAPE, false, UiEvent::Menu, false},
        {SDL_SCANCODE_ESCAPE, true, 0, false},
        {SDL_SCANCODE_C, false, UiEvent::Alt, false},
        {SDL_SCANCODE_DELETE, false, UiEvent::Alt, false},
        {SDL_SCANCODE_Q, true, UiEvent::PagePrev, false},
        {SDL_SCANCODE_PAGEUP, false, UiEvent::PagePrev, false},
        {SDL_SCANCODE_E, true, UiEvent::PageNext, false},
        {SDL_SCANCODE_PAGEDOWN, false, UiEvent::PageNext, false},
        {SDL_SCANCODE_F1, false, 0, false},
        {SDL_SCANCODE_A, false, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<UiEvent> ev;
        in.last_input_from_pad = true;
        in.handle_event(key_event(c.sc, c.repeat), ev);
        EXPECT_FALSE(in.last_input_from_pad);
        if (!c.kind) {
            EXPECT_TRUE(ev.empty()) << "scancode " << c.sc;
            continue;
        }
        ASSERT_EQ(ev.size(), 1u) << "scancode " << c.sc;
        EXPECT_EQ(ev[0].kind, c.kind) << "scancode " << c.sc;
        EXPECT_EQ(ev[0].repeat, c.repeat_flag) << "scancode " << c.sc;
        EXPECT_FALSE(ev[0].from_pad);
    }
}

TEST_F(InputTest, NavigationButtons) {
    struct Case {
        int button;
        int kind;
    };
    const Case cases[] = {{0, UiEvent::Accept},   {1, UiEvent::Back},      {2, UiEvent::Alt},
                          {6, UiEvent::Menu},     {9, UiEvent::PagePrev},  {10, UiEvent::PageNext},
                          {3, 0},                 {4, 0},                  {5, 0},
                          {11, 0},                {14, 0}};
    for (const Case& c : cases) {
        std::vector<UiEvent> ev;
        in.last_input_from_pad = false;
        in.handle_event(button_event(c.button), ev);
        EXPECT_TRUE(in.last_input_from_pad);
        if (!c.kind) {
            EXPECT_TRUE(ev.empty()) << c.button;
            continue;
        }
        ASSERT_EQ(ev.size(), 1u) << c.button;
        EXPECT_EQ(ev[0].kind, c.kind);
        EXPECT_FALSE(ev[0].repeat);
        EXPECT_TRUE(ev[0].from_pad);
    }
    std::vector<UiEvent> ev;
    in.handle_event(axis_event(1, -32768), ev);  // axes only matter to a capture
    EXPECT_TRUE(ev.empty());
}

// ---- capture ----

TEST_F(InputTest, CaptureKeyButtonAndAxis) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        Binding want;
    };
    const Case cases[] = {
        {"key", {key_event(SDL_SCANCODE_LCTRL)}, key(SDL_SCANCODE_LCTRL)},
        {"button", {button_event(0)}, button(0)},
        {"guide ignored", {button_event(5), button_event(3)}, button(3)},
        {"stick up", {axis_event(1, -30000)}, axis_neg(1)},
        {"stick right", {axis_event(0, 26001)}, axis_pos(0)},
        {"edge of the threshold", {axis_event(0, -26001)}, axis_neg(0)},
        {"small motion ignored", {axis_event(0, 26000), axis_event(2, -26000), key_event(SDL_SCANCODE_K)},
         key(SDL_SCANCODE_K)},
        {"trigger", {axis_event(4, 27000)}, axis_pos(4)},
        {"later input wins", {key_event(SDL_SCANCODE_K), button_event(2)}, button(2)},
        {"key after escape wins", {key_event(SDL_SCANCODE_ESCAPE), key_event(SDL_SCANCODE_J)}, key(SDL_SCANCODE_J)},
        {"escape after a key keeps the key", {key_event(SDL_SCANCODE_J), key_event(SDL_SCANCODE_ESCAPE)},
         key(SDL_SCANCODE_J)},
    };
    for (const Case& c : cases) {
        in.begin_capture(1000);
        std::vector<UiEvent> ev;
        for (const SDL_Event& e : c.events) in.handle_event(e, ev);
        EXPECT_TRUE(ev.empty()) << c.name;  // no navigation while capturing
        Binding got{Binding::Key, -1};
        ASSERT_TRUE(in.poll_capture(got, 1001)) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_FALSE(in.capturing);
        EXPECT_TRUE(in.wait_for_release);
        in.wait_for_release = false;
    }
}

TEST_F(InputTest, CaptureTimesOutAndEscapeEndsIt) {
    Binding got = button(7);
    EXPECT_TRUE(in.poll_capture(got, 0));  // not capturing: output untouched
    EXPECT_EQ(got, button(7));

    in.begin_capture(1000);
    std::vector<UiEvent> ev;
    in.handle_event(button_event(5), ev);  // guide: ignored
    EXPECT_FALSE(in.poll_capture(got, 1000));
    EXPECT_FALSE(in.poll_capture(got, 7000));
    EXPECT_TRUE(in.capturing);
    EXPECT_TRUE(in.poll_capture(got, 7001));
    EXPECT_EQ(got, Binding{});
    EXPECT_TRUE(in.wait_for_release);

    // The millisecond counter wrapping around does not end it early.
    in.begin_capture(0xFFFFFF00u);
    EXPECT_FALSE(in.poll_capture(got, 0x100u));
    EXPECT_TRUE(in.poll_capture(got, 0xFFFFFF00u + 6001u));

    // Escape ends it at the next poll, even early in the run.
    in.begin_capture(50);
    in.handle_event(key_event(SDL_SCANCODE_ESCAPE), ev);
    EXPECT_EQ(in.capture_start, 0u);
    got = button(7);
    EXPECT_TRUE(in.poll_capture(got, 60));
    EXPECT_EQ(got, Binding{});
    EXPECT_TRUE(ev.empty());
}

TEST_F(PadTest, CapturedButtonIsNotSeenByTheGameUntilReleased) {
    in.bindings[P1A] = {button(0)};
    in.bindings[P1Start] = {key(SDL_SCANCODE_1)};
    in.begin_capture(0);
    pad->button(0, true);
    std::vector<UiEvent> ev;
    in.handle_event(button_event(0), ev);
    Binding got;
    ASSERT_TRUE(in.poll_capture(got, 10));
    EXPECT_EQ(got, button(0));
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
    pad->button(0, false);
    keys = {SDL_SCANCODE_1};  // another bound control still held
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
    EXPECT_TRUE(in.wait_for_release);
    keys.clear();
    sample();
    EXPECT_FALSE(in.wait_for_release);
    pad->button(0, true);
    EXPECT_EQ(sample()[P1A], 1);
}

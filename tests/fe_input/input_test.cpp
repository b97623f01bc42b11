// Input router: sampling, controllers (SDL virtual game controllers),
// navigation events and binding capture.
#include "input_common.h"

#include <memory>

namespace {

// Owns one SDL virtual joystick of controller type with every controller axis and button. Tests
// set its buttons and axes so that Input reads real controller state.
class VirtualPad {
public:
    VirtualPad() {
        // Attaching can fail; js_ then stays null, and ok() reports it.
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
        // Flushing drops any queued events, such as the device add and remove, so they cannot
        // reach a later test's event handling.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    bool ok() const { return js_ != nullptr; }
    void button(int b, bool down) {
        SDL_JoystickSetVirtualButton(js_, b, down ? 1 : 0);
        // Updating at once makes the new state visible to controller reads without pumping the
        // event loop.
        SDL_GameControllerUpdate();
    }
    void axis(int a, int v) {
        SDL_JoystickSetVirtualAxis(js_, a, static_cast<Sint16>(v));
        SDL_GameControllerUpdate();
    }
    // Sets an axis so that the controller reports exactly `want` (triggers
    // are rescaled by SDL from the joystick's full range).
    bool axis_exact(SDL_GameController* gc, int a, int want) {
        // Stick axes map one to one. For triggers (axes 4 and 5), SDL rescales the raw range, so
        // the raw value is estimated as want * 65535 / 32767 - 32768; want 8000 gives 16000 -
        // 32768 = -16768. The loop then tries raw values within 4 of that until the controller
        // reads exactly want.
        const int guess = a >= 4 ? static_cast<int>(static_cast<long>(want) * 65535 / 32767 - 32768) : want;
        for (int raw = guess - 4; raw <= guess + 4; ++raw) {
            if (raw < -32768 || raw > 32767) continue;
            axis(a, raw);
            if (SDL_GameControllerGetAxis(gc, static_cast<SDL_GameControllerAxis>(a)) == want) return true;
        }
        return false;
    }

private:
    // index_ is the device index at attach time, js_ the open handle, and id_ the instance id used
    // to find the device again on detach.
    int index_ = -1;
    SDL_Joystick* js_ = nullptr;
    SDL_JoystickID id_ = -1;
};


}  // namespace

// ---- sampling ----

TEST_F(InputTest, OppositeDirectionsCancelPerPlayer) {
    // Port 1 gets no role bindings, so player 2's up and down are bound to W and S by hand.
    in.apply_preset(json(), "default");
    in.bindings[P2Up] = {key(SDL_SCANCODE_W)};
    in.bindings[P2Down] = {key(SDL_SCANCODE_S)};
    struct Case {
        std::set<int> held;
        std::vector<int> on;  // actions reported
    };
    // Opposite directions of one player both read as released, but only for that player: W+S
    // cancel player 2 while Down still reaches player 1. A third direction held alongside a
    // cancelled pair is still reported.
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
    // With rate r above 1, the button is on for the first r / 2 frames (integer division) of every
    // r. Rate 3 gives on, off, off, and rate 6 gives three on, three off; rates of 1 or below hold
    // it on.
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
    // Turbo never presses a control that is not held.
    EXPECT_EQ(sample(0)[P1A], 0);
}

TEST_F(InputTest, WaitForReleaseAndCaptureSilenceTheGame) {
    in.bindings[P1A] = {key(SDL_SCANCODE_Z)};
    in.bindings[P2A] = {key(SDL_SCANCODE_K)};
    keys = {SDL_SCANCODE_Z};
    in.wait_for_release = true;
    // While wait_for_release is set, the game sees nothing. The flag clears only on a sample where
    // no bound control is held.
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
    EXPECT_TRUE(in.wait_for_release);
    keys = {SDL_SCANCODE_F1};  // unbound keys do not count
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
    EXPECT_FALSE(in.wait_for_release);
    keys = {SDL_SCANCODE_K};
    EXPECT_EQ(sample()[P2A], 1);

    // Starting a capture also silences the game.
    in.begin_capture(100);
    EXPECT_EQ(sample(), std::vector<uint8_t>(NumActions, 0));
}

// ---- controllers ----

class PadTest : public InputTest {
protected:
    // The pad is created before controllers are opened, so each test starts with exactly one open
    // controller, in slot 0.
    void SetUp() override {
        InputTest::SetUp();
        pad = std::make_unique<VirtualPad>();
        ASSERT_TRUE(pad->ok()) << SDL_GetError();
        in.open_controllers();
        ASSERT_EQ(in.controller_count(), 1);
    }
    void TearDown() override {
        // The base TearDown closes controllers first, so Input lets go of the pads before they are
        // detached.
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
    // Stick axes press past deadzone * 32767. At 0.3 that is 9830.1, so 9831 presses and 9830 does
    // not; at 0.05 it is 1638.35, so 1639 is the first pressing value. Full down never presses up.
    // Triggers press above 8000 whatever the dead zone.
    const Case cases[] = {
        {0.3, 1, 9830, P1Down, false},  {0.3, 1, 9831, P1Down, true},   {0.3, 1, -9830, P1Up, false},
        {0.3, 1, -9831, P1Up, true},    {0.3, 1, 32767, P1Up, false},   {0.05, 1, 1639, P1Down, true},
        {0.05, 1, 1638, P1Down, false}, {0.3, 4, 8000, P1A, false},     {0.3, 4, 8001, P1A, true},
        {0.9, 4, 8001, P1A, true},      {0.05, 4, 8000, P1A, false},
    };
    for (const Case& c : cases) {
        in.deadzone = c.deadzone;
        // Each case starts with the stick centred and the trigger at its raw minimum, so no
        // earlier value leaks in.
        pad->axis(1, 0);
        pad->axis(4, -32768);
        ASSERT_TRUE(pad->axis_exact(in.controllers[0], c.axis, c.value)) << c.value;
        EXPECT_EQ(sample()[c.action], c.pressed ? 1 : 0)
            << "deadzone " << c.deadzone << " axis " << c.axis << " value " << c.value;
    }
}

// pad2 sits in slot 1, so its button 0 presses only P2A, while the shared Z key presses both
// ports' A.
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
    // In SDL's numbering, back is 4, guide 5, start 6, l3 7 and r3 8. A lone "start" is expected
    // not to fire while a lone "guide" does, and an empty combo never fires.
    const Case cases[] = {
        {"back+start", {4, 6}, true},  {"back+start", {6}, false}, {"l3+r3", {7, 8}, true},
        {"guide", {5}, true},          {"start", {6}, false},      {"", {}, false},
    };
    for (const Case& c : cases) {
        // All buttons are released and one poll is made before each press, which clears the
        // fire-once state left by the previous case.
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
    // Names are reported only for open slots; any other index, negative ones included, gives "-".
    EXPECT_EQ(in.controller_name(0), "Virtual Controller");
    EXPECT_EQ(in.controller_name(1), "-");
    EXPECT_EQ(in.controller_name(4), "-");
    EXPECT_EQ(in.controller_name(-1), "-");
    in.rumble(100);  // a pad without motors simply does not rumble

    pad2 = std::make_unique<VirtualPad>();
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    // A device-added event makes Input open the new pad without a call to open_controllers.
    in.handle_event(added, ev);
    EXPECT_EQ(in.controller_count(), 2);

    in.close_controllers();  // let go of the pad before it disappears
    pad.reset();
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    in.capturing = true;  // handled while capturing too
    // Removal is processed even during a capture and emits no UI events.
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
    // With no controller left, rumble, navigation, the menu combo and button queries all report
    // nothing.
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
    // The stick counts beyond 20000 either way. The larger of |x| and |y| picks the axis, and a
    // tie goes sideways. A stick past the threshold overrides the D-pad, whose buttons 11 to 14
    // are up, down, left and right.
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
    // Clears the list and returns the events that one nav_repeat call produces at time now, in
    // milliseconds.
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
    // Repeats are timed from the previous event: 380 ms until the first repeat, then 90 ms apart,
    // giving events at 0, 380, 470 and 560.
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
    // Cleared so the test can see the pad event set the flag again.
    in.last_input_from_pad = false;
    // A new direction fires at once with repeat unset and restarts the 380 ms delay, so 979 stays
    // silent and 980 fires.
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
    // Direction keys pass the key repeat through as the event's repeat flag. Accept, Back and Menu
    // ignore auto-repeats, and the page keys fire on repeats with the flag unset. Keys with no
    // meaning, such as F1 or A, produce nothing.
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
        // Set to true so each case checks that a key press switches the input source back to
        // keyboard.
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
    // Button 0 is Accept, 1 Back, 2 Alt, 6 Menu, and 9 and 10 page. The remaining buttons, the
    // D-pad 11 to 14 included, give no events here; the D-pad is read through nav_direction.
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
    // Guide (5) is never captured. An axis must go beyond 26000 either way, so 26000 is ignored
    // and 26001 is taken. Within one capture a later input replaces an earlier one, but an Escape
    // after a key leaves the key in place.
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
        // Seeded with a value no capture produces, so a poll that writes nothing would show.
        Binding got{Binding::Key, -1};
        ASSERT_TRUE(in.poll_capture(got, 1001)) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_FALSE(in.capturing);
        // A finished capture arms wait_for_release so the captured input does not also reach the
        // game.
        EXPECT_TRUE(in.wait_for_release);
        // Reset by hand because no sample() runs here to clear it.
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
    // Captures end after 6000 ms. 7000 is exactly 6000 after the start and still running, while
    // 7001 ends it with an empty binding.
    EXPECT_FALSE(in.poll_capture(got, 1000));
    EXPECT_FALSE(in.poll_capture(got, 7000));
    EXPECT_TRUE(in.capturing);
    EXPECT_TRUE(in.poll_capture(got, 7001));
    EXPECT_EQ(got, Binding{});
    EXPECT_TRUE(in.wait_for_release);

    // The millisecond counter wrapping around does not end it early.
    in.begin_capture(0xFFFFFF00u);
    // Elapsed time is an unsigned difference: 0x100 - 0xFFFFFF00 wraps to 0x200 (512 ms), so the
    // capture runs until 6001 ms after its start.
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
    // The button is both held on the pad and sent as an event: the event completes the capture,
    // and the held state is what sample() would otherwise report.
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
    // The flag clears only once neither the captured button nor key 1 is held.
    EXPECT_FALSE(in.wait_for_release);
    pad->button(0, true);
    EXPECT_EQ(sample()[P1A], 1);
}

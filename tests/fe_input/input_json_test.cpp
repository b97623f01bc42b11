// Input router: bindings and their JSON form, presets and the user's
// "input" settings (untrusted text). Needs no SDL subsystem.
#include "input_common.h"

// ---- JSON form and names ----

TEST(BindingJson, ReadsEveryForm) {
    struct Case {
        const char* text;
        Binding want;
    };
    // Key names are SDL scancode names and button names are SDL controller names (dpup is 11). An
    // axis string's first character is its sign: '-' gives AxisNeg and anything else, even 'x',
    // gives AxisPos. An empty or unknown axis name gives None. A string "key" wins over "button",
    // while a non-string "key" falls through to "button". Non-objects give None.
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
    // Each of these must come back unchanged from binding_to_json followed by binding_from_json.
    const Binding all[] = {key(SDL_SCANCODE_LCTRL), key(SDL_SCANCODE_F5), button(0),  button(11),
                           button(19),              axis_pos(0),          axis_neg(1), axis_pos(5)};
    for (const Binding& b : all) {
        json j = vl::binding_to_json(b);
        ASSERT_TRUE(j.is_object()) << j.dump();
        EXPECT_EQ(vl::binding_from_json(j), b) << j.dump();
    }
    EXPECT_EQ(vl::binding_to_json(key(SDL_SCANCODE_LCTRL)), json::parse(R"({"key": "Left Ctrl"})"));
    EXPECT_EQ(vl::binding_to_json(axis_neg(1)), json::parse(R"({"axis": "-lefty"})"));
    // Values with no name are written as null rather than as an object: None, button 99, scancode
    // 0 or 100000, and a negative axis.
    EXPECT_TRUE(vl::binding_to_json(Binding{}).is_null());
    EXPECT_TRUE(vl::binding_to_json(button(99)).is_null());
    EXPECT_TRUE(vl::binding_to_json(key(0)).is_null());
    EXPECT_TRUE(vl::binding_to_json(key(100000)).is_null());
    EXPECT_TRUE(vl::binding_to_json(axis_pos(-3)).is_null());
}

TEST(BindingName, DisplayTexts) {
    struct Case {
        Binding b;
        std::string want;
    };
    // Unbound shows "-", an unknown button shows "?" and an axis past the six named ones shows
    // "Axis". Stick axes are named by the direction that side points, so negative axis 1 is
    // "L-Stick Up" and positive is "L-Stick Down".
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
    // Alt has no hint text.
    EXPECT_EQ(vl::ui_event_hint(UiEvent::Alt), "");
}

// ---- presets and settings ----

TEST_F(InputTest, PresetListsOnlyWhatItNamesAndRolesFillPortZero) {
    // In "default", p1.a is listed empty, p2.a holds an unreadable entry, p1.down is listed, and
    // fe.quicksave is not an array. "other" names only p1.a.
    json profile = json::parse(R"({"control_presets": {
        "default": {"p1.a": [], "p2.a": [{"key": "K"}, {"key": "bogus"}, {"button": "b"}],
                    "p1.down": [{"key": "S"}], "fe.quicksave": "not an array"},
        "other": {"p1.a": [{"button": "x"}]}}})");
    in.apply_preset(profile, "default");
    // An empty list in the preset stays empty, and no built-in bindings are added to it.
    EXPECT_TRUE(in.bindings[P1A].empty());
    // The "bogus" entry is dropped and the rest kept in order; "b" is controller button 1.
    EXPECT_EQ(in.bindings[P2A], (std::vector<Binding>{key(SDL_SCANCODE_K), button(1)}));
    EXPECT_EQ(in.bindings[P1Down], (std::vector<Binding>{key(SDL_SCANCODE_S)}));
    // Actions the preset leaves out take role defaults. Scancodes 82 and 79 are SDL's Up and Right
    // arrows, paired with D-pad 11 or 14 and the left stick; Start gets scancode 30 with button 6,
    // and Coin gets 34 with button 4.
    EXPECT_EQ(in.bindings[P1Up], (std::vector<Binding>{key(82), button(11), axis_neg(1)}));
    EXPECT_EQ(in.bindings[P1Right], (std::vector<Binding>{key(79), button(14), axis_pos(0)}));
    EXPECT_EQ(in.bindings[P1Start], (std::vector<Binding>{key(30), button(6)}));
    EXPECT_EQ(in.bindings[P1Coin], (std::vector<Binding>{key(34), button(4)}));
    EXPECT_TRUE(in.bindings[P2Up].empty());     // port 1 gets no role bindings
    EXPECT_TRUE(in.bindings[FeSave].empty());  // a button has none

    in.apply_preset(profile, "no such preset");  // falls back to "default"
    EXPECT_TRUE(in.bindings[P1A].empty());
    // A preset replaces all earlier bindings: p1.down returns to its role default (scancode 81,
    // with D-pad 12 and stick down) because "other" does not list it.
    in.apply_preset(profile, "other");
    EXPECT_EQ(in.bindings[P1A], (std::vector<Binding>{button(2)}));
    EXPECT_EQ(in.bindings[P1Down], (std::vector<Binding>{key(81), button(12), axis_pos(1)}));

    in.turbo[P1A] = 4;
    in.deadzone = 0.5;
    // With control_presets not an object, every action falls back to role defaults, so roleless
    // P1A empties. Turbo and dead zone set just before are left alone.
    in.apply_preset(json::parse(R"({"control_presets": 3})"), "default");
    EXPECT_EQ(in.bindings[P1Left], (std::vector<Binding>{key(80), button(13), axis_neg(0)}));
    EXPECT_TRUE(in.bindings[P1A].empty());
    EXPECT_EQ(in.turbo[P1A], 4);
    EXPECT_EQ(in.deadzone, 0.5);
}

TEST(InputPresets, Names) {
    // Names come back in byte order, so "Triggers" precedes lowercase names. With no presets, or a
    // non-object, the list is just "default".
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
    // The dead zone is clamped into 0.05..0.9. A non-number or missing value leaves the previous
    // 0.3 in place.
    for (Case c : {Case{R"({"deadzone": 0.01})", 0.05}, Case{R"({"deadzone": 0.95})", 0.9},
                   Case{R"({"deadzone": 0.42})", 0.42}, Case{R"({"deadzone": "big"})", 0.3},
                   Case{R"({})", 0.3}}) {
        in.deadzone = 0.3;
        in.load(json::parse(c.text));
        EXPECT_DOUBLE_EQ(in.deadzone, c.want) << c.text;
    }
    // Role defaults are filled first so the checks below can tell replaced lists from kept ones.
    in.apply_preset(json(), "default");
    in.turbo[P2A] = 3;
    in.load(json::parse(R"({"menu_combo": "l3+r3",
        "bindings": {"p1.up": [{"key": "W"}], "p1.down": 7, "p1.a": []},
        "turbo": {"p1.a": 2}})"));
    EXPECT_EQ(in.menu_combo, "l3+r3");
    EXPECT_EQ(in.bindings[P1Up], (std::vector<Binding>{key(SDL_SCANCODE_W)}));
    // A non-array value is ignored, so P1Down keeps its three role bindings, while the empty array
    // for p1.a clears it.
    EXPECT_EQ(in.bindings[P1Down].size(), 3u);  // not an array: kept
    EXPECT_TRUE(in.bindings[P1A].empty());
    EXPECT_EQ(in.turbo[P1A], 2);
    EXPECT_EQ(in.turbo[P2A], 0);  // a "turbo" object resets every other rate

    // A non-string menu_combo is ignored.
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
    // Only non-zero turbo rates are written, while every action appears under bindings, unbound
    // ones as empty arrays.
    EXPECT_EQ(j["turbo"], json::parse(R"({"p1.a": 4})"));
    EXPECT_EQ(j["bindings"]["p2.up"], json::array());
    EXPECT_EQ(j["bindings"].size(), actions.size());

    // A second Input attached to the same actions must read back identical state. Its controllers
    // are closed by hand because the fixture does not own it.
    Input other;
    other.attach(actions);
    other.load(j);
    EXPECT_EQ(other.bindings, in.bindings);
    EXPECT_EQ(other.turbo, in.turbo);
    EXPECT_DOUBLE_EQ(other.deadzone, 0.25);
    EXPECT_EQ(other.menu_combo, "guide");
    other.close_controllers();
}

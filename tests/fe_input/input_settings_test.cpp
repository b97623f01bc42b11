// The input router together with the settings store: presets from the game
// profile, the user's "input" object, and writing it back.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "input.h"
#include "settings.h"

using vl::Binding;
using vl::Input;
using vl::InputAction;

namespace {

// The shape of the game's own profile: three presets, SDL's published names.
const char* kProfile = R"({
  "game_id": "zanthera",
  "control_presets": {
    "default": {
      "p1.up": [{"key": "Up"}, {"button": "dpup"}, {"axis": "-lefty"}],
      "p1.a": [{"key": "Z"}, {"button": "a"}],
      "p2.up": [{"key": "W"}, {"button": "dpup"}, {"axis": "-lefty"}],
      "service": [{"key": "9"}],
      "test": [{"key": "F2"}, {"button": "rightstick"}]
    },
    "triggers": {
      "p1.a": [{"key": "Z"}, {"axis": "+righttrigger"}, {"button": "a"}],
      "p1.b": [{"key": "X"}, {"axis": "+lefttrigger"}, {"button": "b"}],
      "p1.c": [{"key": "C"}, {"button": "rightshoulder"}]
    },
    "stick": {
      "p1.a": [{"key": "Left Ctrl"}, {"button": "x"}],
      "p1.b": [{"key": "Left Alt"}, {"button": "y"}],
      "p1.c": [{"key": "Space"}, {"button": "rightshoulder"}],
      "p2.up": [{"key": "R"}, {"button": "dpup"}, {"axis": "-lefty"}]
    }
  }
})";

std::vector<InputAction> actions() {
    return {{"p1.up", "Up", 0, 1, ""},    {"p1.a", "A", 0, 0, "A"},       {"p1.b", "B", 0, 0, "B"},
            {"p1.c", "C", 0, 0, "C"},     {"p2.up", "Up", 1, 1, ""},      {"service", "Service", 0, 7, ""},
            {"test", "Test", 0, 8, ""},   {"fe.quicksave", "Quick save", 0, 0, ""}};
}

}  // namespace

// Each entry of each preset must parse to a binding, so a misspelt SDL name shows up as None here.
TEST(InputSettings, EveryPresetEntryNamesAnSdlInput) {
    vl::Settings s;
    s.load_profile_from(kProfile, {});
    for (auto& [name, preset] : s.profile["control_presets"].items())
        for (auto& [id, list] : preset.items())
            for (auto& entry : list)
                EXPECT_NE(vl::binding_from_json(entry).kind, Binding::None) << name << " " << id << " " << entry.dump();
}

TEST(InputSettings, PresetThenUserSettingsThenSavedBack) {
    // The process id keeps parallel runs from sharing one file.
    const std::string path = ::testing::TempDir() + "fe_input_settings_" + std::to_string(getpid()) + ".json";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(R"({"input": {"preset": "stick", "deadzone": 0.5, "menu_combo": "l3+r3",
                       "bindings": {"p1.b": [{"button": "leftshoulder"}]}, "turbo": {"p1.a": 3}}})",
                   f);
        std::fclose(f);
    }
    auto list = actions();
    vl::Settings s;
    s.load_profile_from(kProfile, {});
    s.load_user(path);
    EXPECT_EQ(Input::preset_names(s.profile), (std::vector<std::string>{"default", "stick", "triggers"}));

    Input in;
    in.attach(list);
    // The user's stored "input.preset" selects "stick". There p1.a comes out as Left Ctrl and
    // button 2, which is SDL's number for "x".
    in.apply_preset(s.profile, s.get_string("input.preset", "default"));
    EXPECT_EQ(in.bindings[1], (std::vector<Binding>{{Binding::Key, SDL_SCANCODE_LCTRL}, {Binding::Button, 2}}));
    EXPECT_EQ(in.bindings[4].front(), (Binding{Binding::Key, SDL_SCANCODE_R}));
    EXPECT_EQ(in.bindings[0].size(), 3u);  // not in "stick": built in by role
    EXPECT_TRUE(in.bindings[6].empty());   // "test" is not in "stick" and a Test action has no role keys

    const vl::Json* user_input = vl::Settings::find(s.user, "input");
    ASSERT_NE(user_input, nullptr);
    // The user object is applied over the preset: p1.b becomes the left shoulder, p1.a gets turbo
    // 3, and the dead zone becomes 0.5.
    in.load(*user_input);
    EXPECT_EQ(in.bindings[2], (std::vector<Binding>{{Binding::Button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}}));
    EXPECT_EQ(in.turbo[1], 3);
    EXPECT_DOUBLE_EQ(in.deadzone, 0.5);

    // Written back and read again, the bindings come out the same, and the
    // stored preset name is left alone.
    vl::Json out = in.to_json();
    // The preset name is copied from the settings into the written object, so the choice of
    // "stick" is stored alongside the bindings.
    out["preset"] = s.get_string("input.preset", "default");
    s.set("input", out);
    s.save_user();
    // After save_user there are no unsaved changes left.
    EXPECT_FALSE(s.dirty);

    vl::Settings again;
    again.load_profile_from(kProfile, {});
    again.load_user(path);
    Input in2;
    in2.attach(list);
    // Applying "default" instead of "stick" still matches, because the saved bindings name every
    // action and load replaces each named list.
    in2.apply_preset(again.profile, "default");
    in2.load(*vl::Settings::find(again.user, "input"));
    EXPECT_EQ(in2.bindings, in.bindings);
    EXPECT_EQ(in2.turbo, in.turbo);
    EXPECT_EQ(in2.menu_combo, "l3+r3");
    EXPECT_EQ(again.get_string("input.preset", ""), "stick");
    in.close_controllers();
    in2.close_controllers();
    // Removes the temporary settings file.
    std::remove(path.c_str());
}

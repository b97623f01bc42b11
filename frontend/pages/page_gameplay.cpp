// Gameplay: autofire of player one's buttons, rewind, fast-forward speed,
// leaving and pausing, the menu preview's sound, and the game's own options.
#include "frontend.h"
#include "page_util.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_gameplay() {
    auto page = std::make_unique<MenuPage>();
    page->title = "GAMEPLAY SETTINGS";
    auto& items = page->items;
    const int32_t button = static_cast<int32_t>(InputKind::Button);

    items.push_back(MenuItem::header("ASSISTS"));
    // Each value is a divisor that matches its label as 60 / value presses per second, e.g. "4"
    // gives 15; "0" turns autofire off.
    const std::vector<Choice> rates{
        {"0", "Off"}, {"2", "30 per second"}, {"3", "20 per second"}, {"4", "15 per second"}, {"6", "10 per second"}};
    for (size_t i = 0; i < game_action_count && i < actions.size(); ++i) {
        // Only player one's buttons get a row; the other players' buttons are set through them
        // below.
        if (actions[i].kind != button || actions[i].port != 0) continue;
        items.push_back(MenuItem::choice(
            "Autofire: " + actions[i].label, "Repeatedly presses the button while you hold it.", rates,
            [this, i] { return std::to_string(i < input.turbo.size() ? input.turbo[i] : 0); },
            [this, i, button](const std::string& v) {
                if (i >= input.turbo.size()) return;
                // An unparsable choice keeps the button's current rate.
                const int32_t d = parse_choice_int(v, input.turbo[i]);
                input.turbo[i] = d;
                // The other players' button of the same name follows.
                for (size_t j = 0; j < game_action_count && j < actions.size() && j < input.turbo.size(); ++j)
                    if (actions[j].port != 0 && actions[j].kind == button &&
                        actions[j].short_label == actions[i].short_label)
                        input.turbo[j] = d;
                save_settings();
            }));
    }

    auto rewind = MenuItem::toggle(
        "Rewind", "Hold Backspace (or your Rewind hotkey) to go back in time. Uses some memory and CPU.",
        [this] { return saves.rewind_on; },
        [this](bool on) {
            saves.rewind_on = on;
            // The rewind history is cleared on every change, on or off, so no old buffer survives
            // a toggle.
            saves.rewind_clear();
            save_settings();
        });
    rewind.visible = [this] { return feature_rewind; };
    items.push_back(std::move(rewind));

    auto ff = MenuItem::choice("Fast-Forward Speed", "While holding the fast-forward hotkey (Tab).",
                               {{"2", "2x"}, {"3", "3x"}, {"4", "4x"}, {"8", "8x"}},
                               [this] { return std::to_string(ff_speed); },
                               [this](const std::string& v) {
                                   // A value that cannot be parsed leaves the current speed
                                   // unchanged.
                                   ff_speed = parse_choice_int(v, ff_speed);
                                   save_settings();
                               });
    ff.visible = [this] { return feature_fast_forward; };
    items.push_back(std::move(ff));

    items.push_back(MenuItem::header("SESSION"));
    // Builds a switch bound directly to a bool member of this Frontend through a pointer; the
    // pointed-to member lives as long as the Frontend, and every change saves the settings.
    auto flag = [this](const char* label, const char* help, bool* member, std::function<bool()> visible) {
        auto it = MenuItem::toggle(label, help, [member] { return *member; },
                                   [this, member](bool on) {
                                       *member = on;
                                       save_settings();
                                   });
        it.visible = std::move(visible);
        return it;
    };
    items.push_back(flag("Autosave on Exit",
                         "Save automatically when you leave, so Continue picks up where you stopped.", &autosave,
                         [this] { return feature_save_states; }));
    // This switch gets an empty visibility test.
    items.push_back(flag("Pause When Window Loses Focus", "", &pause_on_focus_loss, nullptr));
    items.push_back(flag("Menu Preview Sound", "Play the attract-mode sound behind the main menu.",
                         &menu_preview_audio, [this] { return feature_attract_preview; }));

    // The game's own options live in its service menu; a note says so when the
    // profile carries one (a note that is not text is left out).
    const Json& profile = settings.profile;
    // Nothing is added unless the profile is an object holding a string "gameplay_note"; a missing
    // or non-text note adds no header either.
    if (profile.is_object()) {
        const auto note = profile.find("gameplay_note");
        if (note != profile.end() && note->is_string()) {
            items.push_back(MenuItem::header("GAME OPTIONS"));
            items.push_back(MenuItem::info("Difficulty, lives, extends",
                                           [] { return std::string("in the service menu"); },
                                           note->get<std::string>()));
        }
    }
    return page;
}

}  // namespace vl

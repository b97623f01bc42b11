// Controller settings: the way to each player's and the hotkeys' bindings,
// control presets, dead zone, the pause shortcut, connected controllers and
// the reset of every binding.
#include "frontend.h"
#include "page_util.h"
#include "platform.h"

namespace vl {

namespace {

// The label of a preset: its display text from the profile when it has one.
std::string preset_label(const Json& profile, const std::string& name) {
    // The raw name is returned unless the profile is an object holding a "control_preset_names"
    // object with a string under that name.
    if (profile.is_object()) {
        const auto names = profile.find("control_preset_names");
        if (names != profile.end() && names->is_object()) {
            const auto it = names->find(name);
            if (it != names->end() && it->is_string()) return it->get<std::string>();
        }
    }
    return name;
}

}  // namespace

std::unique_ptr<MenuPage> Frontend::page_controls() {
    auto page = std::make_unique<MenuPage>();
    page->title = "CONTROLLER SETTINGS";
    auto& items = page->items;

    // The player count is one more than the highest port among the game actions, and at least 1.
    // For example, ports 0 and 1 give 2 players.
    int players = 1;
    for (size_t i = 0; i < game_action_count && i < actions.size(); ++i)
        if (actions[i].port + 1 > players) players = actions[i].port + 1;

    for (int p = 1; p <= players; ++p) {
        items.push_back(MenuItem::button(
            format("Player %d Controls", p),
            format("Remap player %d. Player %d uses controller %d plus their keyboard keys.", p, p, p),
            [this, p] { menu.push(page_bindings(p - 1, false)); }, true));
    }
    // The player argument is passed as 0 because the hotkeys page does not filter by port.
    items.push_back(MenuItem::button("Frontend Hotkeys", "Quick save/load, screenshot, fast-forward and rewind buttons.",
                                     [this] { menu.push(page_bindings(0, true)); }, true));

    std::vector<Choice> presets;
    for (const auto& name : Input::preset_names(settings.profile))
        presets.push_back({name, preset_label(settings.profile, name)});
    items.push_back(MenuItem::choice(
        "Preset", "Applies a ready-made layout to all players (replaces your mapping).", presets,
        [this] { return settings.get_string("input.preset", "default"); },
        [this](const std::string& name) {
            settings.set("input.preset", name);
            // The bindings are taken as JSON before the preset is applied. Whatever apply_preset
            // leaves in the hotkey rows is then replaced from this snapshot, matched by action id.
            const Json before = input.to_json();
            input.apply_preset(settings.profile, name);
            // A preset is about the game's controls: the hotkeys keep theirs.
            const Json* bound = before.is_object() && before.contains("bindings") ? &before["bindings"] : nullptr;
            for (size_t i = game_action_count; i < actions.size() && i < input.bindings.size(); ++i) {
                auto& list = input.bindings[i];
                list.clear();
                // If the snapshot has no "bindings" object, or an action has no array in it, that
                // hotkey row is left empty. Entries that decode to kind None are dropped.
                if (!bound || !bound->is_object()) continue;
                const auto it = bound->find(actions[i].id);
                if (it == bound->end() || !it->is_array()) continue;
                for (const auto& e : *it) {
                    const Binding b = binding_from_json(e);
                    if (b.kind != Binding::None) list.push_back(b);
                }
            }
            save_settings();
            // The second argument to toast is 0 in each call on these pages.
            toast("Preset applied", 0);
        }));

    items.push_back(MenuItem::slider(
        "Stick Dead Zone", "How far the analogue stick must move before it counts as a direction.",
        [this] { return input.deadzone; },
        [this](double v) {
            input.deadzone = v;
            save_settings();
        },
        format_percent, 0.1, 0.8, 0.05));

    items.push_back(MenuItem::choice("Menu Shortcut (controller)",
                                     "Opens the pause menu during play. Esc always works on a keyboard.",
                                     {{"back+start", "View + Menu (Select + Start)"},
                                      {"l3+r3", "L3 + R3"},
                                      {"lb+rb+start", "LB + RB + Start"},
                                      {"guide", "Guide / Home"}},
                                     [this] { return input.menu_combo; },
                                     [this](const std::string& v) {
                                         input.menu_combo = v;
                                         save_settings();
                                     }));

    items.push_back(MenuItem::button("Controls Reference", "Everything mapped right now.",
                                     [this] { menu.push(page_controls_reference()); }, true));

    items.push_back(MenuItem::header("CONNECTED"));
    for (int i = 0; i < Input::kMaxControllers; ++i) {
        auto row = MenuItem::info(format("Controller %d", i + 1), [this, i] { return input.controller_name(i); });
        // The first controller row is always shown; each later row is shown only while its index
        // is below the number of connected controllers.
        if (i > 0) row.visible = [this, i] { return i < input.controller_count(); };
        items.push_back(std::move(row));
    }

    items.push_back(MenuItem::button("Reset All Controls", "", [this] {
        confirm("Reset", "Restore the default controls for every player?",
                [this] {
                    // Erasing the whole "input" section of the user settings and reloading brings
                    // every binding, the preset, the dead zone and the combo back to what remains
                    // below the user layer. Saving then writes that state back.
                    if (settings.user.is_object()) settings.user.erase("input");
                    load_settings();
                    save_settings();
                    toast("Controls reset", 0);
                },
                "Yes");
    }));
    return page;
}

}  // namespace vl

// Bindings of one player's actions, or of the front end's hotkeys: capture a
// key, button or stick direction, clear a row, step a button's autofire.
#include <cmath>

#include "frontend.h"
#include "platform.h"

namespace vl {

namespace {

// The autofire steps that Left/Right cycle through. 0 means off; any other value divides the
// refresh rate to give the autofire rate. kTurboStepCount must match the array's length.
constexpr int32_t kTurboSteps[] = {0, 2, 3, 4, 6};
constexpr int kTurboStepCount = 5;

// The actions a bindings page lists, as indices into the action list.
std::vector<size_t> page_actions(const Frontend& fe, int player, bool hotkeys) {
    std::vector<size_t> out;
    if (hotkeys) {
        // Hotkeys are every action from game_action_count to the end of the list. Game actions are
        // the first game_action_count entries, filtered by port, so the player argument is ignored
        // for hotkeys.
        for (size_t i = fe.game_action_count; i < fe.actions.size(); ++i) out.push_back(i);
    } else {
        for (size_t i = 0; i < fe.game_action_count && i < fe.actions.size(); ++i)
            if (fe.actions[i].port == player) out.push_back(i);
    }
    return out;
}

bool is_button(const InputAction& a) { return a.kind == static_cast<int32_t>(InputKind::Button); }

std::string binding_text(const Frontend& fe, size_t index) {
    std::string text;
    if (index < fe.input.bindings.size()) {
        for (const Binding& b : fe.input.bindings[index]) {
            // Several bindings for one action are joined into one line, for example "Z  /  Pad A".
            if (!text.empty()) text += "  /  ";
            text += binding_name(b);
        }
    }
    if (text.empty()) text = "(none)";
    // Only game actions carry a turbo value; hotkey rows never show one.
    if (index < fe.game_action_count && index < fe.input.turbo.size()) {
        const int32_t d = fe.input.turbo[index];
        // The rate is refresh_hz divided by the step, rounded. For example 60 Hz with step 3 gives
        // "[TURBO 20Hz] " in front of the bindings.
        if (d != 0) text = format("[TURBO %dHz] ", static_cast<int>(std::lround(fe.info.refresh_hz / d))) + text;
    }
    return text;
}

}  // namespace

std::unique_ptr<MenuPage> Frontend::page_bindings(int player, bool hotkeys) {
    auto page = std::make_unique<MenuPage>();
    page->title = hotkeys ? std::string("FRONTEND HOTKEYS") : format("PLAYER %d CONTROLS", player + 1);
    page->subtitle = "A / Enter: map a button     X / Del: clear     Left/Right: autofire";
    page->wide = true;

    for (size_t index : page_actions(*this, player, hotkeys)) {
        const InputAction& a = actions[index];
        const bool game_button = index < game_action_count && is_button(a);
        auto row = MenuItem::button(
            a.label, game_button ? "Left/Right sets autofire for this button." : "",
            [this, index] {
                // Records which action and label the capture is for, then starts the capture with
                // the current time in milliseconds.
                capture_action = index;
                capture_label = actions[index].label;
                input.begin_capture(now_ms());
            });
        row.value_text = [this, index] { return binding_text(*this, index); };
        page->items.push_back(std::move(row));
    }

    // A raw pointer is enough because the hook is stored inside the page it points to, so the page
    // exists whenever the hook can run.
    MenuPage* self = page.get();
    page->event_hook = [this, self, player, hotkeys](const UiEvent& e) {
        // The action list is rebuilt in the same order as the rows, so the selected row index maps
        // to its action index. This only holds while every row on this page is an action row.
        const auto list = page_actions(*this, player, hotkeys);
        if (self->selected < 0 || static_cast<size_t>(self->selected) >= list.size()) return false;
        const size_t index = list[static_cast<size_t>(self->selected)];
        if (e.kind == UiEvent::Alt) {
            // Alt clears every binding of the selected action and is consumed even if no binding
            // list exists for it.
            if (index < input.bindings.size()) input.bindings[index].clear();
            save_settings();
            return true;
        }
        if (e.kind != UiEvent::Left && e.kind != UiEvent::Right) return false;
        // Hotkeys, non-button actions and actions without a turbo slot return false, leaving
        // Left/Right to the default handling.
        if (index >= game_action_count || !is_button(actions[index]) || index >= input.turbo.size()) return false;
        int k = 0;
        for (int i = 0; i < kTurboStepCount; ++i)
            if (kTurboSteps[i] == input.turbo[index]) k = i;
        k = e.kind == UiEvent::Right ? (k + 1) % kTurboStepCount : (k + kTurboStepCount - 1) % kTurboStepCount;
        input.turbo[index] = kTurboSteps[k];
        save_settings();
        return true;
    };
    return page;
}

}  // namespace vl

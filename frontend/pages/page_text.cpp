// Read-only text pages: one row per line; the controls reference lists every
// binding of every action this way.
#include "frontend.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_text(const std::string& title, const std::string& text) {
    auto page = std::make_unique<MenuPage>();
    page->title = title;
    page->wide = true;
    size_t pos = 0;
    // Each '\n' ends a row: "a\nb" gives rows "a" and "b", a trailing '\n' adds an empty last row,
    // and empty text gives one empty row.
    for (;;) {
        const size_t nl = text.find('\n', pos);
        page->items.push_back(MenuItem::info(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos),
                                             nullptr));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return page;
}

std::unique_ptr<MenuPage> Frontend::page_controls_reference() {
    std::string text;
    for (size_t i = 0; i < actions.size(); ++i) {
        std::string bound;
        // bindings may be shorter than actions; an action with no binding shows "-".
        if (i < input.bindings.size()) {
            for (const Binding& b : input.bindings[i]) {
                if (!bound.empty()) bound += ", ";
                bound += binding_name(b);
            }
        }
        if (bound.empty()) bound.push_back('-');
        // The first game_action_count actions are prefixed with their player, port 0 giving "P1 ".
        const std::string prefix = i < game_action_count ? format("P%d ", actions[i].port + 1) : std::string();
        text += prefix + actions[i].label + ":  " + bound + "\n";
    }
    text += "\nAlways available: Esc = pause menu, F11 = fullscreen.\nController pause menu: ";
    text += input.menu_combo + ".";
    return page_text("CONTROLS REFERENCE", text);
}

}  // namespace vl

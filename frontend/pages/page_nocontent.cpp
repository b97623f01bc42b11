// Shown when no game files were found: search again or leave.
#include "frontend.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_nocontent() {
    auto page = std::make_unique<MenuPage>();
    page->title = "GAME FILES NEEDED";
    page->subtitle = rom.description;

    std::string names;
    for (size_t i = 0; i < rom.file_names.size(); ++i) {
        if (i) names += ", ";
        names += rom.file_names[i];
    }

    page->items.push_back(MenuItem::button(
        "Search Again", "Look in the usual places again: next to the program, Downloads, roms, Emulation/roms.",
        [this] {
            if (find_content(""))
                show_main_menu();
            else
                toast("Not found", 1);
        }));
    page->items.push_back(MenuItem::button("Exit", "", [this] { running = false; }));

    page->draw_hook = [this, names](Gfx& g, const Theme& theme, double x, double y, double w, double) {
        std::string text = "This program is a native recompilation. It does not include the game's data: you need "
                           "your own copy of " +
                           names +
                           ".\n\nPut it next to the program or in your Downloads folder and it is found "
                           "automatically, or browse for it here. The location is remembered.";
        if (!last_load_error.empty()) text += "\n\nLast error: " + last_load_error;
        const double s = g.scale;
        const auto lines = g.wrap_text(1, text, 22 * s, w);
        for (size_t i = 0; i < lines.size(); ++i)
            g.draw_text(1, lines[i], theme.text_dim, 0, 22 * s, x, y + 26 * s * static_cast<double>(i));
    };
    page->event_hook = [](const UiEvent& e) { return e.kind == UiEvent::Back || e.kind == UiEvent::Menu; };
    return page;
}

}  // namespace vl

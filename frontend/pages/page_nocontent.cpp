// Shown when no game files were found: browse for them, search again or leave.
#include "frontend.h"
#include "pages/page_helpers.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_nocontent() {
    auto page = std::make_unique<MenuPage>();
    page->title = "GAME FILES NEEDED";
    page->subtitle = rom.description;

    const std::string names = joined_names(rom.file_names);

    page->items.push_back(MenuItem::button(
        "Browse for " + names + "...",
        "Pick the file with the controller, keyboard or mouse. You can also drag it onto this window.",
        [this] {
            // Browsing starts in the Downloads folder of the home directory.
            menu.push(page_browser(path_join(home_dir(), "Downloads"), rom.extensions, "SELECT GAME FILE",
                                   [this](const std::string& path) {
                                       // A successful load goes to the main menu; a failed one
                                       // shows last_load_error and leaves the player on this page.
                                       if (load_content(path))
                                           show_main_menu();
                                       else
                                           show_message("Could not load", last_load_error);
                                   }));
        },
        true));
    page->items.push_back(MenuItem::button(
        "Search Again", "Look in the usual places again: next to the program, Downloads, roms, Emulation/roms.",
        [this] {
            // The empty argument runs only the built-in search of the usual places.
            if (find_content(""))
                show_main_menu();
            else
                toast("Not found", 1);
        }));
    // Leaving here only clears running, with no confirmation.
    page->items.push_back(MenuItem::button("Exit", "", [this] { running = false; }));

    page->draw_hook = [this, names](Gfx& g, const Theme& theme, double x, double y, double w, double) {
        // The text is rebuilt on every draw so that a newer last_load_error shows without
        // rebuilding the page.
        const std::string text = nocontent_text(names, last_load_error);
        const double s = g.scale;
        // Font size 22 and line pitch 26 are both scaled by g.scale, and the text wraps to the
        // panel width.
        const auto lines = g.wrap_text(1, text, 22 * s, w);
        for (size_t i = 0; i < lines.size(); ++i)
            g.draw_text(1, lines[i], theme.text_dim, 0, 22 * s, x, y + 26 * s * static_cast<double>(i));
    };
    // Back and Menu are swallowed, so this page cannot be left that way.
    page->event_hook = [](const UiEvent& e) { return e.kind == UiEvent::Back || e.kind == UiEvent::Menu; };
    return page;
}

}  // namespace vl

// ROM selection: the game file in use, another one from the browser, or a
// new search of the usual places.
#include "frontend.h"
#include "platform.h"

namespace vl {

// Builds the ROM page from the frontend's shared state. The rows read loaded, content_path,
// adapter and last_load_error through lambdas, so their text is worked out when a row asks for it,
// not when the page is built. The browse button pushes a browser that starts at game_browser_start
// and hands the picked path to load_picked_game. The search button calls find_content itself. Both
// save the running game's NV data first when something is loaded, then go back to the main menu on
// success or show the failure.
std::unique_ptr<MenuPage> Frontend::page_rom() {
    auto page = std::make_unique<MenuPage>();
    page->title = "ROM SELECTION";
    page->subtitle = rom.description;

    page->items.push_back(MenuItem::info(
        "Current file", [this] { return loaded ? file_name(content_path) : std::string("none"); }, content_path));
    page->items.push_back(MenuItem::info(
        "Status",
        [this] {
            // Only a set whose checksums were checked is called verified.
            if (loaded)
                return std::string(adapter && !adapter->content_verified() ? "loaded (not verified)"
                                                                           : "verified and loaded");
            // With nothing loaded, the last load error is shown when one was recorded; otherwise
            // the row reads "not found".
            return last_load_error.empty() ? std::string("not found") : last_load_error;
        },
        ""));

    // Only the first expected file name goes into the help text; an empty list falls back to "the
    // game".
    const std::string first = rom.file_names.empty() ? std::string("the game") : rom.file_names.front();
    page->items.push_back(MenuItem::button(
        "Choose Game File...", "Browse for " + first + ". Drag-and-drop onto the window also works.",
        [this] {
            menu.push(page_browser(game_browser_start(), rom.extensions, "SELECT GAME FILE",
                                   [this](const std::string& path) {
                                       // Saved before the pick is loaded, while the current game
                                       // is still the one in use.
                                       if (loaded) save_game_nv(true);
                                       load_picked_game(path);
                                   }));
        },
        true));
    page->items.push_back(MenuItem::button(
        "Search Again", "Look in the usual folders (next to the program, Downloads, roms, Emulation/roms...).",
        [this] {
            if (loaded) save_game_nv(true);
            if (find_content("")) {
                // content_path is read after the search, so the toast names whatever file the
                // search left there.
                toast("Found " + file_name(content_path), 0);
                show_main_menu();
            } else {
                show_message("Not found", rom.description + " was not found in the usual folders.");
            }
        }));
    return page;
}

std::string Frontend::game_browser_start() const {
    // With no file yet the browser opens at home; otherwise it opens in the current file's folder,
    // e.g. "/home/a/roms/x.zip" gives "/home/a/roms".
    return content_path.empty() ? home_dir() : parent_dir(content_path);
}

void Frontend::load_picked_game(const std::string& path) {
    if (load_content(path)) {
        toast("Loaded " + file_name(path), 0);
        show_main_menu();
    } else {
        show_message("Could not load", last_load_error);
    }
}

}  // namespace vl

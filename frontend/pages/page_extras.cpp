// Extras: the game's service commands, gadgets, recordings, another game
// file, the screenshots and data folders and the licences.
#include <SDL2/SDL.h>

#include "frontend.h"
#include "pages/page_helpers.h"
#include "platform.h"

namespace vl {

// Reports through both the log and a toast, so a folder that cannot be shown still tells the
// player where it is; the toast level is 1 when the folder cannot be made or found, and 0 when
// only the file manager is missing.
void Frontend::open_folder(const std::string& dir) {
    std::string url;
    if (!folder_url(dir, url)) {
        SDL_Log("cannot open the folder %s: it cannot be made or found", dir.c_str());
        toast("Could not open " + dir, 1);
        return;
    }
    // The error text is cleared first so that SDL_GetError afterwards describes this open attempt
    // only; an empty text is logged as "no reason given".
    SDL_ClearError();
    // When the open_url hook is set it replaces SDL_OpenURL; either way, a non-zero result counts
    // as failure.
    if ((open_url ? open_url(url) : SDL_OpenURL(url.c_str())) != 0) {
        // No file manager here (a handheld's game mode, a minimal desktop):
        // at least say where the files are.
        const char* why = SDL_GetError();
        SDL_Log("no file manager opened %s: %s", url.c_str(), why && *why ? why : "no reason given");
        toast("Folder: " + dir, 0);
    }
}

std::unique_ptr<MenuPage> Frontend::page_extras() {
    auto page = std::make_unique<MenuPage>();
    page->title = "EXTRAS";

    if (adapter) {
        for (const ServiceCommand& cmd : adapter->service_commands()) {
            // The id and flag are copied out because the lambdas outlive the loop's reference to
            // the command.
            const std::string id = cmd.id;
            const bool returns = cmd.returns_to_game;
            auto run = [this, id, returns] {
                if (!adapter) return;
                // A command that returns to the game, run from the main menu with a game loaded,
                // first starts the game so that it acts on a running board; after success from the
                // pause menu, play resumes.
                if (returns && mode == Mode::MainMenu && loaded) start_game();
                std::string message;
                const bool ok = adapter->run_command(id, message);
                if (!message.empty()) toast(message, ok ? 0 : 1);
                if (ok && returns && mode == Mode::Paused) resume_game();
            };
            std::function<void()> action = run;
            if (cmd.confirm) {
                const std::string label = cmd.label;
                // Commands that ask for confirmation run the same action, but only after a Yes in
                // the confirm dialog titled with the command's label.
                action = [this, label, run] { confirm(label, "Are you sure?", run, "Yes"); };
            }
            page->items.push_back(MenuItem::button(cmd.label, cmd.description, action));
        }
    }

    auto gad = MenuItem::button("Gadgets", "Information panels shown during play.",
                                [this] { menu.push(page_gadgets()); }, true);
    gad.visible = [this] { return feature_gadgets; };
    page->items.push_back(std::move(gad));

    auto rec = MenuItem::button("Input Recordings", "Play back recorded sessions (start one from the pause menu).",
                                [this] { menu.push(page_recordings()); }, true);
    rec.visible = [this] { return feature_save_states; };
    page->items.push_back(std::move(rec));

    // The help names the first accepted file name, or "the game" when the list is empty.
    const std::string first = rom.file_names.empty() ? std::string("the game") : rom.file_names.front();
    page->items.push_back(MenuItem::button(
        "Change Game File...", "Pick a different copy of " + first + ".",
        [this] {
            menu.push(page_browser(game_browser_start(), rom.extensions, "SELECT GAME FILE",
                                   [this](const std::string& path) {
                                       // The current game's non-volatile data is saved before the
                                       // picked file replaces it.
                                       save_game_nv(true);
                                       load_picked_game(path);
                                   }));
        },
        true));

    // The folder path is worked out once, when the page is built, and also shown as the row's help
    // text.
    const std::string shots = path_join(data_dir, "screenshots");
    page->items.push_back(
        MenuItem::button("Open Screenshots Folder", shots, [this, shots] { open_folder(shots); }));
    page->items.push_back(MenuItem::button("Open Data Folder", "Settings, saves and high scores: " + data_dir,
                                           [this] { open_folder(data_dir); }));
    page->items.push_back(MenuItem::button("Licences", "Open-source components used in this build.",
                                           [this] { menu.push(page_text("LICENCES", licences_text())); }, true));
    return page;
}

}  // namespace vl

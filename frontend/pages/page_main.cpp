// The main menu: start or continue, saved states, every settings page,
// extras, about and leaving the program.
#include "frontend.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_main() {
    auto page = std::make_unique<MenuPage>();
    page->title = "MAIN MENU";

    // Starts from power-on whether or not a game is already running.
    page->items.push_back(MenuItem::button("Start Game", "Boot the game from power-on, just like the arcade board.",
                                           [this] { start_game(); }));

    auto cont = MenuItem::button("Continue", "Pick up from your last session (saved automatically when you leave).",
                                 [this] { load_slot("auto"); });
    // Visibility is rechecked whenever the row is tested, so Continue appears as soon as an
    // autosave file exists and only while save states are supported.
    cont.visible = [this] { return feature_save_states && file_exists(saves.slot_path("auto")); };
    page->items.push_back(std::move(cont));

    auto load = MenuItem::button("Load State", "Load a save state from a slot.",
                                 [this] { menu.push(page_slots(false)); }, true);
    load.visible = [this] { return feature_save_states; };
    page->items.push_back(std::move(load));

    // The help text takes the ROM description at build time.
    page->items.push_back(MenuItem::button("ROM Selection", "Choose the game file (" + rom.description + ").",
                                           [this] { menu.push(page_rom()); }, true));
    page->items.push_back(MenuItem::button("Display Settings",
                                           "Screen size, filtering, CRT effects, colour and borders.",
                                           [this] { menu.push(page_display()); }, true));
    page->items.push_back(MenuItem::button("Audio Settings", "Volume, output device and latency.",
                                           [this] { menu.push(page_audio()); }, true));
    page->items.push_back(MenuItem::button("Controller Settings",
                                           "Button mapping, presets, dead zone and the menu shortcut.",
                                           [this] { menu.push(page_controls()); }, true));
    page->items.push_back(MenuItem::button("Gameplay Settings", "Autofire, rewind, autosave and game options.",
                                           [this] { menu.push(page_gameplay()); }, true));

    auto gad = MenuItem::button("Gadgets", "On-screen information panels.",
                                [this] { menu.push(page_gadgets()); }, true);
    gad.visible = [this] { return feature_gadgets; };
    page->items.push_back(std::move(gad));

    page->items.push_back(MenuItem::button("Extras", "Service menu, input recordings, screenshots and more.",
                                           [this] { menu.push(page_extras()); }, true));
    page->items.push_back(MenuItem::button("About", "About this game and this release.",
                                           [this] { menu.push(page_about()); }, true));
    // Exit from the list quits at once; only Back or Menu asks first.
    page->items.push_back(MenuItem::button("Exit", "Quit to the desktop.", [this] { request_quit(); }));

    // On the main menu, Back and Menu do not leave the page but open a quit confirmation, and the
    // event is consumed; every other event returns false and takes the normal path.
    page->event_hook = [this](const UiEvent& e) {
        if (e.kind != UiEvent::Back && e.kind != UiEvent::Menu) return false;
        confirm("Exit", "Quit " + info.title + "?", [this] { request_quit(); }, "Quit");
        return true;
    };
    return page;
}

}  // namespace vl

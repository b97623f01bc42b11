// The main menu: start, continue, the gadgets and leaving the program.
#include "frontend.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_main() {
    auto page = std::make_unique<MenuPage>();
    page->title = "MAIN MENU";

    page->items.push_back(MenuItem::button("Start Game", "Boot the game from power-on, just like the arcade board.",
                                           [this] { start_game(); }));

    auto cont = MenuItem::button("Continue", "Pick up from your last session (saved automatically when you leave).",
                                 [this] { load_slot("auto"); });
    cont.visible = [this] { return feature_save_states && file_exists(saves.slot_path("auto")); };
    page->items.push_back(std::move(cont));

    auto gad = MenuItem::button("Gadgets", "On-screen information panels.",
                                [this] { menu.push(page_gadgets()); }, true);
    gad.visible = [this] { return feature_gadgets; };
    page->items.push_back(std::move(gad));

    page->items.push_back(MenuItem::button("Exit", "Quit to the desktop.", [this] { request_quit(); }));

    page->event_hook = [this](const UiEvent& e) {
        if (e.kind != UiEvent::Back && e.kind != UiEvent::Menu) return false;
        confirm("Exit", "Quit " + info.title + "?", [this] { request_quit(); }, "Quit");
        return true;
    };
    return page;
}

}  // namespace vl

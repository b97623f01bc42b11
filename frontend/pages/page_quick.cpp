// The pause menu: resume, restart, quick save and load, recordings,
// screenshot, the gadgets and leaving the game.
#include "frontend.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_quick() {
    auto page = std::make_unique<MenuPage>();
    page->title = "PAUSED";
    page->subtitle = info.title + "  -  " + format_playtime(playtime);

    page->items.push_back(MenuItem::button("Resume Game", "Back to the game.", [this] { resume_game(); }));
    page->items.push_back(MenuItem::button("Restart Game", "Reset the board. Unsaved progress is lost.", [this] {
        confirm("Restart", "Reset the game? Unsaved progress will be lost.", [this] { start_game(); }, "Restart");
    }));

    auto qs = MenuItem::button("Quick Save", "Save to the quick slot (keyboard F5).", [this] {
        save_to_slot("quick");
        resume_game();
    });
    qs.visible = [this] { return feature_save_states; };
    page->items.push_back(std::move(qs));

    auto ql = MenuItem::button("Quick Load", "Load the quick slot (keyboard F8).", [this] { load_slot("quick"); });
    ql.visible = [this] { return feature_save_states && file_exists(saves.slot_path("quick")); };
    page->items.push_back(std::move(ql));

    auto gad = MenuItem::button("Gadgets", "On-screen information panels.",
                                [this] { menu.push(page_gadgets()); }, true);
    gad.visible = [this] { return feature_gadgets; };
    page->items.push_back(std::move(gad));

    page->items.push_back(MenuItem::button("Screenshot", "Save the current frame as PNG.",
                                           [this] { take_screenshot(); }));

    if (feature_save_states) {
        auto start = MenuItem::button("Start Input Recording",
                                      "Records your inputs from this moment, for exact replay later.", [this] {
                                          start_recording();
                                          resume_game();
                                      });
        start.visible = [this] { return rec_state == RecState::None; };
        page->items.push_back(std::move(start));
        auto stop = MenuItem::button("Stop Recording", "Finish and keep the recording (Extras > Input Recordings).",
                                     [this] {
                                         stop_recording(true);
                                         toast("Recording saved", 0);
                                     });
        stop.visible = [this] { return rec_state == RecState::Recording; };
        page->items.push_back(std::move(stop));
        auto stop_play = MenuItem::button("Stop Playback", "Take control from this point.", [this] {
            rec_state = RecState::None;
            resume_game();
        });
        stop_play.visible = [this] { return rec_state == RecState::Playback; };
        page->items.push_back(std::move(stop_play));
    }

    page->items.push_back(MenuItem::button(
        "Return to Main Menu",
        feature_save_states && autosave ? "Your progress is saved for Continue." : "Unsaved progress is lost.",
        [this] { quit_to_main_menu(); }));
    page->items.push_back(MenuItem::button("Exit Game", "Quit to the desktop.", [this] {
        confirm("Exit", "Quit " + info.title + "?", [this] { request_quit(); }, "Quit");
    }));

    page->event_hook = [this](const UiEvent& e) {
        if (e.kind != UiEvent::Back && e.kind != UiEvent::Menu) return false;
        if (menu.pages.size() != 1) return false;
        resume_game();
        return true;
    };
    return page;
}

}  // namespace vl

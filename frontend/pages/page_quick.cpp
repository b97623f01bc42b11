// The pause menu: resume, restart, slots, settings, screenshot, the game's
// service commands, input recordings and leaving the game.
#include "frontend.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_quick() {
    auto page = std::make_unique<MenuPage>();
    page->title = "PAUSED";
    // The play time is formatted once, when the page is built, and does not advance while the menu
    // is open.
    page->subtitle = info.title + "  -  " + format_playtime(playtime);

    page->items.push_back(MenuItem::button("Resume Game", "Back to the game.", [this] { resume_game(); }));
    page->items.push_back(MenuItem::button("Restart Game", "Reset the board. Unsaved progress is lost.", [this] {
        confirm("Restart", "Reset the game? Unsaved progress will be lost.", [this] { start_game(); }, "Restart");
    }));

    // Marks a row visible only while save states are supported.
    auto with_states = [this](MenuItem item) {
        item.visible = [this] { return feature_save_states; };
        return item;
    };
    page->items.push_back(with_states(
        MenuItem::button("Save State", "Save to a slot.", [this] { menu.push(page_slots(true)); }, true)));
    page->items.push_back(with_states(
        MenuItem::button("Load State", "Load from a slot.", [this] { menu.push(page_slots(false)); }, true)));
    page->items.push_back(with_states(MenuItem::button("Quick Save", "Save to the quick slot (keyboard F5).", [this] {
        // Quick Save goes straight back to the game once the slot is written.
        save_to_slot("quick");
        resume_game();
    })));
    auto ql = MenuItem::button("Quick Load", "Load the quick slot (keyboard F8).", [this] { load_slot("quick"); });
    // Quick Load appears only when a quick-slot file exists, rechecked each time visibility is
    // tested.
    ql.visible = [this] { return feature_save_states && file_exists(saves.slot_path("quick")); };
    page->items.push_back(std::move(ql));

    page->items.push_back(
        MenuItem::button("Display Settings", "", [this] { menu.push(page_display()); }, true));
    page->items.push_back(MenuItem::button("Audio Settings", "", [this] { menu.push(page_audio()); }, true));
    page->items.push_back(
        MenuItem::button("Controller Configuration", "", [this] { menu.push(page_controls()); }, true));
    auto gad = MenuItem::button("Gadgets", "On-screen information panels.",
                                [this] { menu.push(page_gadgets()); }, true);
    gad.visible = [this] { return feature_gadgets; };
    page->items.push_back(std::move(gad));
    page->items.push_back(
        MenuItem::button("Gameplay Settings", "", [this] { menu.push(page_gameplay()); }, true));
    page->items.push_back(MenuItem::button("Screenshot", "Save the current frame as PNG.",
                                           [this] { take_screenshot(); }));

    if (adapter) {
        for (const ServiceCommand& cmd : adapter->service_commands()) {
            // Only commands that return to the game are offered here.
            if (!cmd.returns_to_game) continue;
            const std::string id = cmd.id;
            page->items.push_back(MenuItem::button(cmd.label, cmd.description, [this, id] {
                if (!adapter) return;
                std::string message;
                // On success, play resumes, with a toast only when there is a message; on failure,
                // the menu stays open and a message is shown as an error.
                if (adapter->run_command(id, message)) {
                    if (!message.empty()) toast(message, 0);
                    resume_game();
                } else if (!message.empty()) {
                    toast(message, 1);
                }
            }));
        }
    }

    // The recording rows exist only when save states are supported, since a recording starts from
    // a snapshot.
    if (feature_save_states) {
        auto start = MenuItem::button("Start Input Recording",
                                      "Records your inputs from this moment, for exact replay later.", [this] {
                                          // Recording starts before play resumes, so it covers
                                          // input from this frame on.
                                          start_recording();
                                          resume_game();
                                      });
        // The three recording rows are shown by rec_state: Start for None, Stop for Recording,
        // Stop Playback for Playback, so at most one shows at a time.
        start.visible = [this] { return rec_state == RecState::None; };
        page->items.push_back(std::move(start));
        // Success is told only when the file was written: a failed write has
        // its own error toast, and with no frame recorded there is no file.
        auto stop = MenuItem::button("Stop Recording", "Finish and keep the recording (Extras > Input Recordings).",
                                     [this] {
                                         if (stop_recording(true)) toast("Recording saved", 0);
                                     });
        stop.visible = [this] { return rec_state == RecState::Recording; };
        page->items.push_back(std::move(stop));
        auto stop_play = MenuItem::button("Stop Playback", "Take control from this point.", [this] {
            // Playback ends by setting the state to None, and the player has control from the
            // current frame.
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

    // Back or Menu resumes the game only while the pause page is the only page on the stack; with
    // a sub-page on top, the event returns false and takes the normal path.
    page->event_hook = [this](const UiEvent& e) {
        if (e.kind != UiEvent::Back && e.kind != UiEvent::Menu) return false;
        if (menu.pages.size() != 1) return false;
        resume_game();
        return true;
    };
    return page;
}

}  // namespace vl

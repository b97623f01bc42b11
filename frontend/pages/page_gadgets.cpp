// Switches the information panels and starts the arrange mode.
#include "frontend.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_gadgets() {
    auto page = std::make_unique<MenuPage>();
    page->title = "GADGETS";
    page->subtitle = "Information panels around the game picture";

    page->items.push_back(MenuItem::toggle(
        "Show Gadgets", "", [this] { return gadgets.enabled; },
        [this](bool on) {
            gadgets.enabled = on;
            save_settings();
        }));

    for (const auto& g : gadgets.items) {
        std::string help;
        if (g.from_game)
            help = "Supplied by the game runtime.";
        else if (g.id == "frametime")
            help = "Time spent emulating each frame (lower is better; budget is " +
                   format("%.1f", 1000.0 / (info.refresh_hz > 0 ? info.refresh_hz : 60.0)) + " ms).";
        else if (g.id == "input")
            help = "Shows what the game receives from player 1, after remapping and autofire.";
        const std::string id = g.id;
        auto row = MenuItem::toggle(
            g.label, help,
            [this, id] {
                // The panel is looked up by id on every read and write instead of keeping a
                // pointer into gadgets.items; an id that is gone reads as off.
                const Gadget* f = gadgets.find(id);
                return f && f->on;
            },
            [this, id](bool on) {
                if (Gadget* f = gadgets.find(id)) f->on = on;
                // Settings are saved even when the id was not found.
                save_settings();
            });
        // Each panel's row can be changed only while the master "Show Gadgets" switch is on.
        row.enabled = [this] { return gadgets.enabled; };
        page->items.push_back(std::move(row));
    }

    page->items.push_back(MenuItem::button("Arrange Gadgets...", "Move and resize panels on top of the game.",
                                           [this] { enter_arrange_mode(); }));
    page->items.push_back(MenuItem::info(
        "Score / lives / stage panels", [this] { return caps.gadgets.empty() ? std::string("not available") : std::string("see above"); },
        "Game-data panels appear only when the runtime exposes verified values. This release has no documented "
        "memory map for them, so none are guessed."));
    return page;
}

}  // namespace vl

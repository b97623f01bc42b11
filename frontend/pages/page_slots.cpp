// The save and load pages of the save-state slots, with the selected slot's
// thumbnail beside the list.
#include <SDL2/SDL.h>

#include "frontend.h"
#include "pages/page_helpers.h"
#include "platform.h"

namespace vl {

namespace {

// The first slot of the list whose row label is the page's selected label.
const SlotInfo* selected_slot(const MenuPage& page, const std::vector<SlotInfo>& slots) {
    // An out-of-range selection, such as -1 or any index on an empty page, yields no slot, so the
    // draw and delete hooks then do nothing.
    if (page.items.empty() || page.selected < 0 || page.selected >= static_cast<int32_t>(page.items.size()))
        return nullptr;
    const std::string& label = page.items[static_cast<size_t>(page.selected)].label;
    // The lookup goes by label because each row was built from slot_label(s.slot); the first slot
    // with that label wins.
    for (const SlotInfo& s : slots)
        if (slot_label(s.slot) == label) return &s;
    return nullptr;
}

}  // namespace

std::unique_ptr<MenuPage> Frontend::page_slots(bool save) {
    // Refreshed before the rows are built, because every row copies its slot data out of
    // saves.slots.
    saves.refresh(renderer);
    auto page = std::make_unique<MenuPage>();
    page->title = save ? "SAVE STATE" : "LOAD STATE";
    page->subtitle = save ? "Choose a slot" : "Choose a save";
    page->wide = true;

    for (const SlotInfo& s : saves.slots) {
        // The load page lists only slots holding a save.
        if (!save && !s.exists) continue;
        // The save page leaves out the "auto" slot, so it cannot be written from this list.
        if (save && s.slot == "auto") continue;
        // Values are copied rather than referenced: the row lambdas run later, after a refresh may
        // have rebuilt saves.slots.
        const std::string slot = s.slot;
        const bool exists = s.exists;
        const std::string help =
            exists ? "Saved " + s.date + "  -  play time " + format_playtime(s.playtime) : std::string("Empty");
        const std::string value = exists ? s.date : std::string("empty");
        auto row = MenuItem::button(slot_label(slot), help, [this, slot, save, exists] {
            if (!save) {
                load_slot(slot);
                return;
            }
            // After writing, the page replaces itself with a fresh build, so the new date and
            // thumbnail appear.
            auto write = [this, slot] {
                save_to_slot(slot);
                menu.replace(page_slots(true), true);
            };
            // A slot that holds a save asks before it is overwritten; an empty slot is written at
            // once.
            if (exists)
                confirm("Overwrite", "Replace the save in this slot?", write, "Overwrite");
            else
                write();
        });
        row.value_text = [value] { return value; };
        page->items.push_back(std::move(row));
    }
    // A placeholder row keeps the page from being empty when there is nothing to list.
    if (page->items.empty()) page->items.push_back(MenuItem::info("No saves yet", [] { return std::string(); }, ""));

    // A raw pointer is safe to capture because the hooks are stored in this page and cannot
    // outlive it; moving the unique_ptr does not move the page.
    MenuPage* self = page.get();
    page->draw_hook = [this, self](Gfx& g, const Theme& theme, double x, double y, double w, double h) {
        const SlotInfo* s = selected_slot(*self, saves.slots);
        if (!s) return;
        const double sc = g.scale;
        if (s->thumbnail && s->tw > 0 && s->th > 0) {
            // The fitted rectangle gets a frame 4 units wide on every side, filled first so the
            // thumbnail covers its middle.
            const ThumbRect r = thumb_fit(s->tw, s->th, x, y, w, h);
            g.fill_rect(theme.panel_edge, r.x - 4, r.y - 4, r.w + 8, r.h + 8);
            const SDL_FRect dst{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                                static_cast<float>(r.h)};
            if (g.renderer) SDL_RenderCopyF(g.renderer, s->thumbnail, nullptr, &dst);
            g.draw_text(1, s->date, theme.text, 1, 22 * sc, x + w / 2, y + r.h + 14 * sc);
        } else {
            g.draw_text(1, "EMPTY", theme.text_dim, 1, 24 * sc, x + w / 2, y + h / 3);
        }
    };

    if (!save) {
        page->event_hook = [this, self](const UiEvent& e) {
            // Only Alt on the load page is handled here; any other event returns false and is left
            // to the menu.
            if (e.kind != UiEvent::Alt || self->items.empty()) return false;
            if (const SlotInfo* s = selected_slot(*self, saves.slots)) {
                const std::string slot = s->slot;
                confirm("Delete", "Delete this save?", [this, slot] {
                    saves.remove(slot);
                    menu.replace(page_slots(false), true);
                }, "Delete");
            }
            // Alt is consumed even when no slot matched, so it never reaches the menu on this
            // page.
            return true;
        };
    }
    return page;
}

}  // namespace vl

// The file browser: one folder at a time; moving to another folder swaps
// the page in place, a pick removes it and hands the path to the opener.
#include "frontend.h"
#include "pages/page_helpers.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_browser(const std::string& dir, const std::vector<std::string>& exts,
                                                 const std::string& title,
                                                 std::function<void(const std::string&)> on_pick) {
    // Picked paths outlive the page (they are stored in the settings), so a
    // relative folder is made absolute first.
    std::string folder = dir_exists(dir) ? dir : home_dir();
    if (folder.empty() || folder[0] != '/') folder = absolute_folder(folder);

    auto page = std::make_unique<MenuPage>();
    page->title = title;
    page->subtitle = folder;
    page->wide = true;

    auto browse_to = [this, exts, title, on_pick](const std::string& target) {
        return [this, target, exts, title, on_pick] { menu.replace(page_browser(target, exts, title, on_pick), false); };
    };

    const std::string parent = parent_dir(folder);
    if (!parent.empty() && parent != folder)
        page->items.push_back(MenuItem::button("..  (up one folder)", parent, browse_to(parent)));

    const std::vector<DirEntry> listing = listable_entries(folder, exts);
    for (const DirEntry& e : listing) {
        if (e.is_dir) {
            page->items.push_back(MenuItem::button("[" + e.name + "]", e.path, browse_to(e.path), true));
            continue;
        }
        const std::string path = e.path;
        const std::string size = browser_size_text(e.size);
        auto row = MenuItem::button(e.name, e.path, [this, path, on_pick] {
            // Popping destroys this row: work from copies.
            const std::string picked = path;
            const auto pick = on_pick;
            menu.pop();
            if (pick) pick(picked);
        });
        row.value_text = [size] { return size; };
        page->items.push_back(std::move(row));
    }
    if (listing.empty())
        page->items.push_back(MenuItem::info("(no matching files here)", [] { return std::string(); }, ""));

    page->items.push_back(MenuItem::header("PLACES"));
    for (const std::string& place : browse_roots())
        if (dir_exists(place)) page->items.push_back(MenuItem::button(place, "", browse_to(place), true));
    return page;
}

}  // namespace vl

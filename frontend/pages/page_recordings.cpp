// The input recordings: newest first, play back or delete.
#include <algorithm>
#include <cstdio>

#include "frontend.h"
#include "pages/page_helpers.h"
#include "platform.h"

namespace vl {

namespace {
// At most this many recording files get a row; older ones are not listed.
constexpr size_t kRecordingRows = 40;
}

std::unique_ptr<MenuPage> Frontend::page_recordings() {
    auto page = std::make_unique<MenuPage>();
    page->title = "INPUT RECORDINGS";
    page->subtitle = "Exact replays: a start snapshot plus every input";

    std::vector<DirEntry> listing = listable_entries(path_join(data_dir, "recordings"), {".vlm"});
    // Newest first: the names end in their time stamp.
    std::sort(listing.begin(), listing.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name > b.name; });

    size_t rows = 0;
    for (const DirEntry& e : listing) {
        if (e.is_dir) continue;
        if (rows == kRecordingRows) break;
        ++rows;
        const std::string path = e.path;
        page->items.push_back(MenuItem::button(
            recording_label(e.name),
            format("%.0f KB  -  A / Enter: play    X / Del: delete", static_cast<double>(e.size) / 1024.0),
            [this, path] {
                // Rows do nothing while no game is loaded; during a paused game, a confirmation
                // comes first because playback leaves that game.
                if (!loaded) return;
                if (mode == Mode::Paused)
                    confirm("Play Recording", "Leave the current game and play this recording?",
                            [this, path] { play_recording(path); }, "Play");
                else
                    play_recording(path);
            }));
    }
    if (page->items.empty())
        page->items.push_back(MenuItem::info("No recordings yet",
                                             [] { return std::string("pause menu > Start Input Recording"); }, ""));

    MenuPage* self = page.get();
    // Alt deletes the selected recording; the listing is captured by value so that rows and paths
    // stay in step.
    page->event_hook = [this, self, listing](const UiEvent& e) {
        if (e.kind != UiEvent::Alt) return false;
        if (self->items.empty() || listing.empty()) return false;
        std::vector<std::string> paths;
        // Files are gathered in the same sorted order as the rows, so a row's index is its file's
        // index here; the "No recordings yet" row finds no file.
        for (const DirEntry& d : listing)
            if (!d.is_dir) paths.push_back(d.path);
        if (self->selected >= 0 && static_cast<size_t>(self->selected) < paths.size()) {
            const std::string path = paths[static_cast<size_t>(self->selected)];
            confirm("Delete", "Delete this recording?", [this, path] {
                std::remove(path.c_str());
                // After deletion, the page is rebuilt from disk so that rows and indices match
                // again.
                menu.replace(page_recordings(), true);
            }, "Delete");
        }
        return true;
    };
    return page;
}

}  // namespace vl

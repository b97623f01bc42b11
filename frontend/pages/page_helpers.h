// Texts and small decisions shared by the menu pages, kept apart from the
// page builders so that they can be checked without a window.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform.h"

namespace vl {

// Row label of a save-state slot: "Continue (autosave)", "Quick slot", "Slot n".
std::string slot_label(const std::string& slot);

// Row label of a recording file: "<id>-YYYYmmdd-HHMMSS.vlm" becomes
// "YYYY-mm-dd  HH:MM:SS"; other names lose the extension and the id.
std::string recording_label(const std::string& file_name);

// Size column of the file browser: KB up to 1 MiB, MB above, "?" unknown.
std::string browser_size_text(uint64_t size);

// What the file browser and the recordings page list: folders, and regular
// files (links followed) that match the filter. Devices, FIFOs and sockets
// would block or make no sense when picked. Paths are absolute when dir is.
std::vector<DirEntry> listable_entries(const std::string& dir, const std::vector<std::string>& exts);

// An absolute form of a folder path without a trailing separator (except
// for "/"); relative paths are taken from the working folder.
std::string absolute_folder(const std::string& dir);

// "file://" + the absolute path, each byte outside the unreserved set and
// "/" percent-encoded. Empty for a path that is not absolute.
std::string file_url(const std::string& absolute_path);

// Creates the folder when missing and builds the URL of its canonical path.
// False (url empty) when the folder cannot be made or resolved.
bool folder_url(const std::string& dir, std::string& url);

// Thumbnail placement of the slot pages: fitted into 0.8 h and w, centred.
struct ThumbRect {
    double x = 0, y = 0, w = 0, h = 0;
};
ThumbRect thumb_fit(int32_t tw, int32_t th, double x, double y, double w, double h);

// The licences page text, one row per line.
std::string licences_text();

// The about page's translation row from the number of translated pages.
std::string translation_text(int translated_pages);
// Non-null entries of the translated program's page table in this build.
int translated_page_count();

// The no-content page's explanation, with the last load error when there is one.
std::string nocontent_text(const std::string& names, const std::string& last_error);

// The names a requirement accepts, joined with ", ".
std::string joined_names(const std::vector<std::string>& names);

}  // namespace vl

// Texts and small decisions shared by the menu pages.
#include "pages/page_helpers.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

// The translated program's dispatch table. A weak reference: a front end
// linked without the game (its own tests) sees no table at all.
using ZbPageFn = uint32_t (*)(uint32_t);
// When the front end is linked without the game, the weak symbol's address is null, which
// translated_page_count checks before reading.
extern ZbPageFn page_table[2048] __attribute__((weak));

namespace fs = std::filesystem;

namespace vl {

std::string slot_label(const std::string& slot) {
    if (slot == "auto") return "Continue (autosave)";
    if (slot == "quick") return "Quick slot";
    return "Slot " + slot;
}

std::string recording_label(const std::string& file_name) {
    // The last four characters are dropped whatever they are, then everything up to and including
    // the first dash.
    std::string s = file_name.size() >= 4 ? file_name.substr(0, file_name.size() - 4) : file_name;
    const size_t dash = s.find('-');
    if (dash != std::string::npos) s = s.substr(dash + 1);
    // Only a 15-character rest is treated as "YYYYmmdd-HHMMSS": characters 0-3, 4-5 and 6-7 form
    // the date, character 8 (the dash) is skipped, and 9-10, 11-12 and 13-14 form the time.
    if (s.size() != 15) return s;
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "  " + s.substr(9, 2) + ":" +
           s.substr(11, 2) + ":" + s.substr(13, 2);
}

std::string browser_size_text(uint64_t size) {
    // The largest uint64_t is the "size unknown" marker.
    if (size == std::numeric_limits<uint64_t>::max()) return "?";
    // Up to and including 1 MiB, whole KB are shown with truncating division (1500 bytes shows "1
    // KB", 1048576 shows "1024 KB"); one byte more gives "1.0 MB".
    if (size <= 1048576u) return format("%llu KB", static_cast<unsigned long long>(size / 1024u));
    return format("%.1f MB", static_cast<double>(size) / 1048576.0);
}

std::vector<DirEntry> listable_entries(const std::string& dir, const std::vector<std::string>& exts) {
    std::vector<DirEntry> rows = list_dir(dir, exts);
    std::vector<DirEntry> out;
    out.reserve(rows.size());
    for (auto& e : rows) {
        if (!e.is_dir) {
            std::error_code ec;
            // Folders pass unchecked; is_regular_file follows links, and an entry whose status
            // cannot be read is dropped as well.
            if (!fs::is_regular_file(fs::path(e.path), ec) || ec) continue;
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::string absolute_folder(const std::string& dir) {
    try {
        std::error_code ec;
        fs::path p = fs::absolute(fs::path(dir), ec);
        // On any failure the input is returned unchanged rather than an empty string.
        if (ec) return dir;
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    } catch (...) {
        return dir;
    }
}

std::string file_url(const std::string& absolute_path) {
    // A relative or empty path gives an empty URL, which folder_url treats as failure.
    if (absolute_path.empty() || absolute_path[0] != '/') return std::string();
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolute_path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

bool folder_url(const std::string& dir, std::string& url) {
    url.clear();
    // The folder is created if missing before it is resolved, since canonical needs an existing
    // path.
    if (dir.empty() || !ensure_dir(dir)) return false;
    try {
        std::error_code ec;
        // canonical also resolves links, so the URL names the real folder.
        const fs::path canon = fs::canonical(fs::absolute(fs::path(dir), ec), ec);
        if (ec) return false;
        url = file_url(canon.string());
    } catch (...) {
        url.clear();
    }
    // Success means a non-empty URL; an exception leaves the URL cleared and returns false.
    return !url.empty();
}

ThumbRect thumb_fit(int32_t tw, int32_t th, double x, double y, double w, double h) {
    ThumbRect r;
    // A thumbnail with a zero or negative size gives an all-zero rectangle.
    if (tw <= 0 || th <= 0) return r;
    const double aspect = static_cast<double>(tw) / static_cast<double>(th);
    const double avail = 0.8 * h;
    // Height is capped at 0.8 h unless the width would then exceed w: for 320x224 in 400x300,
    // avail 240 ≤ 280, so the size is about 342.9x240, shifted right by about 28.6 and top-aligned
    // at y.
    if (avail <= w / aspect) {
        r.h = avail;
        r.w = aspect * avail;
    } else {
        r.h = w / aspect;
        r.w = w;
    }
    r.x = x + (w - r.w) / 2.0;
    r.y = y;
    return r;
}

std::string licences_text() {
    return "Vantorel frontend - original work.\n"
           "68000 interpreter, board emulation, translated program and front end - this project's own work, "
           "under the project's licence.\n"
           "zlib - zlib licence.   libzip - BSD-3-Clause.\n"
           "SDL2 - zlib licence.   stb_truetype / stb_image / stb_image_write - public domain.\n"
           "nlohmann/json - MIT.\n"
           "Fonts: Press Start 2P by CodeMan38, Rajdhani by the Indian Type Foundry - SIL Open Font Licence 1.1.\n"
           "Game data is not included and is property of its owners.";
}

std::string translation_text(int translated_pages) {
    // Zero or a negative count gives the interpreter-only text; exactly 1 drops the plural "s".
    if (translated_pages <= 0) return "no translated pages in this build: the interpreter runs all code";
    return format("%d program page%s of 8 KB native, the rest via the interpreter", translated_pages,
                  translated_pages == 1 ? "" : "s");
}

int translated_page_count() {
    if (!page_table) return 0;
    int n = 0;
    // Every one of the 2048 entries is read; only non-null ones count.
    for (int i = 0; i < 2048; ++i) n += page_table[i] != nullptr;
    return n;
}

std::string nocontent_text(const std::string& names, const std::string& last_error) {
    std::string text = "This program is a native recompilation. It does not include the game's data: you need "
                       "your own copy of " +
                       names +
                       ".\n\nPut it next to the program or in your Downloads folder and it is found "
                       "automatically, or browse for it here. The location is remembered.";
    // The error paragraph appears only when there is an error text.
    if (!last_error.empty()) text += "\n\nLast error: " + last_error;
    return text;
}

std::string joined_names(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i) {
        // An empty list gives an empty string; a single name gets no separator.
        if (i) s += ", ";
        s += names[i];
    }
    return s;
}

}  // namespace vl

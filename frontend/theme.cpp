/*
 * Builds the list of colour themes: the built-in table comes first, then each readable theme file
 * in a folder, which starts from a theme already in the list and overrides its colours, name and
 * backdrop. Colours are packed 32-bit values made with make_color, mixed and given new alpha by
 * the helpers here, and parsed from "#rrggbb" or "#rrggbbaa" strings. Lookups by id fall back to
 * the first theme in the list, or to a copy of the first built-in when the list is empty.
 */
#include "theme.h"

#include <cmath>

#include "platform.h"
#include "settings.h"

namespace vl {

Color rgb_alpha(uint32_t rgb, int alpha) {
    return make_color(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
                      static_cast<uint8_t>(alpha));
}

// Blends each of the four bytes on its own, the top one too; a NaN t counts as 0 and t is clamped
// to 0..1, so t 0.5 between 0 and 255 in a channel gives 127 after truncation.
Color mix_color(Color a, Color b, double t) {
    if (std::isnan(t)) t = 0.0;
    t = clamp(t, 0.0, 1.0);
    Color out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double x = static_cast<double>((a >> shift) & 0xFF);
        const double y = static_cast<double>((b >> shift) & 0xFF);
        const double v = clamp(x + (y - x) * t, 0.0, 255.0);
        out |= static_cast<Color>(static_cast<int>(v)) << shift;
    }
    return out;
}

// Only the top byte changes, to a*255 truncated and clamped to 0..255, with a NaN giving 0; the
// low three bytes are kept.
Color with_alpha(Color c, double a) {
    double v = a * 255.0;
    if (std::isnan(v)) v = 0.0;
    v = clamp(v, 0.0, 255.0);
    return (c & 0x00FFFFFFu) | static_cast<Color>(static_cast<int>(v)) << 24;
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads up to `count` hex digits; stops at the first other character.
static uint32_t read_hex(const std::string& s, size_t from, size_t count) {
    uint32_t n = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        const int d = hex_digit(s[i]);
        if (d < 0) break;
        n = n << 4 | static_cast<uint32_t>(d);
    }
    return n;
}

Color parse_color(const nlohmann::json& value, Color fallback) {
    if (!value.is_string()) return fallback;
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() == 9 && s[0] == '#') {
        const uint32_t n = read_hex(s, 1, 8);
        return make_color(static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                          static_cast<uint8_t>(n));
    }
    // Only lengths 9 and 7 with a leading # are accepted; stray characters are not rejected but
    // end the number, so "#12zz56" reads 0x12 and gives blue 0x12 with red and green 0.
    if (s.size() == 7 && s[0] == '#') return rgb_alpha(read_hex(s, 1, 6), 255);
    return fallback;
}

namespace {

struct BuiltIn {
    const char* id;
    const char* name;
    const char* backdrop;
    uint32_t background, background2, panel_rgb, panel_alpha, panel_edge, accent, accent2, accent3, text,
        text_dim, highlight_text, error;
};

// The first entry is the default base of theme files and the fallback of find_theme.
constexpr BuiltIn kBuiltIns[] = {
    {"arcade_gold", "Arcade Gold", "grid", 0x07080d, 0x161523, 0x10111c, 0xd7, 0x3a3326, 0xe8b33a, 0xff5c39,
     0x4fa3ff, 0xf3efe4, 0x8d8a99, 0x1a1408, 0xff4a4a},
    {"crimson", "Crimson Cabinet", "stripes", 0x0b0507, 0x24090f, 0x170a0e, 0xd7, 0x4a1a22, 0xff3b4e, 0xffb347,
     0x6fd0ff, 0xf7e9ea, 0x9a8186, 0x1c0408, 0xff4a4a},
    {"azure", "Azure Circuit", "stars", 0x04070d, 0x0b1830, 0x0b1222, 0xd7, 0x1d3555, 0x48b6ff, 0xffd34a, 0xff5c8a,
     0xe8f1ff, 0x7d8ca6, 0x03101f, 0xff4a4a},
    {"mono", "Monochrome", "grid", 0x050505, 0x141414, 0x0e0e0e, 0xd7, 0x333333, 0xe6e6e6, 0xbbbbbb, 0x888888,
     0xf2f2f2, 0x8a8a8a, 0x080808, 0xff4a4a},
};

Theme make_builtin(const BuiltIn& b) {
    Theme t;
    t.id = b.id;
    t.name = b.name;
    t.backdrop = b.backdrop;
    t.background = rgb_alpha(b.background, 255);
    t.background2 = rgb_alpha(b.background2, 255);
    // Only the panel takes its alpha from the table; every other colour is opaque.
    t.panel = rgb_alpha(b.panel_rgb, static_cast<int>(b.panel_alpha));
    t.panel_edge = rgb_alpha(b.panel_edge, 255);
    t.accent = rgb_alpha(b.accent, 255);
    t.accent2 = rgb_alpha(b.accent2, 255);
    t.accent3 = rgb_alpha(b.accent3, 255);
    t.text = rgb_alpha(b.text, 255);
    t.text_dim = rgb_alpha(b.text_dim, 255);
    t.highlight_text = rgb_alpha(b.highlight_text, 255);
    t.error = rgb_alpha(b.error, 255);
    return t;
}

// A string member, or the default when absent; false when present but not
// a string (the file is then skipped).
bool string_member(const Json& obj, const char* key, std::string& out, const std::string& def) {
    const auto it = obj.find(key);
    if (it == obj.end()) {
        out = def;
        return true;
    }
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Fails, and the file is skipped, when it cannot be read, is not an object, lacks "id", or has a
// wrongly typed id, base, name, colors or backdrop. Needs a non-empty list, which load_themes
// ensures by adding the built-ins first.
bool theme_from_file(const std::vector<Theme>& list, const std::string& path, Theme& out) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes, kThemeFileMax)) return false;
    const Json doc = parse_json(bytes.data(), bytes.size());
    if (!doc.is_object()) return false;
    // Checked separately because string_member would let a missing id default to the empty string.
    if (doc.find("id") == doc.end()) return false;

    std::string id, base, name, backdrop;
    if (!string_member(doc, "id", id, "")) return false;
    if (!string_member(doc, "base", base, "arcade_gold")) return false;
    if (!string_member(doc, "name", name, id)) return false;

    // An unknown base falls back to the first theme in the list; the search also covers files
    // loaded earlier, so one file can build on another.
    const Theme* from = &list.front();
    for (const Theme& t : list) {
        if (t.id == base) {
            from = &t;
            break;
        }
    }
    out = *from;
    out.id = id;
    out.name = name;

    static const Json kNoColors = Json::object();
    const Json* colors = &kNoColors;
    if (const auto it = doc.find("colors"); it != doc.end()) {
        if (!it->is_object()) return false;
        colors = &*it;
    }
    // error is not in this table, so files cannot change it; a colour that is not a valid string
    // keeps the base theme's value.
    struct Field { const char* key; Color Theme::*member; };
    static const Field kFields[] = {
        {"background", &Theme::background}, {"background2", &Theme::background2},
        {"panel", &Theme::panel},           {"panel_edge", &Theme::panel_edge},
        {"accent", &Theme::accent},         {"accent2", &Theme::accent2},
        {"accent3", &Theme::accent3},       {"text", &Theme::text},
        {"text_dim", &Theme::text_dim},     {"highlight_text", &Theme::highlight_text},
    };
    for (const Field& f : kFields) {
        const auto it = colors->find(f.key);
        if (it != colors->end()) out.*f.member = parse_color(*it, out.*f.member);
    }
    // The backdrop defaults to the base theme's.
    if (!string_member(doc, "backdrop", backdrop, out.backdrop)) return false;
    out.backdrop = backdrop;
    return true;
}

}  // namespace

std::vector<Theme> builtin_themes() {
    std::vector<Theme> out;
    for (const BuiltIn& b : kBuiltIns) out.push_back(make_builtin(b));
    return out;
}

// Appends rather than replaces, and skips subdirectories. A file whose id repeats an earlier theme
// is still added, but find_theme only ever returns the first with that id.
void load_themes(std::vector<Theme>& list, const std::string& folder) {
    try {
        for (const BuiltIn& b : kBuiltIns) list.push_back(make_builtin(b));
        for (const DirEntry& e : list_dir(folder, {".json"})) {
            if (e.is_dir) continue;
            Theme t;
            if (theme_from_file(list, e.path, t)) list.push_back(std::move(t));
        }
    } catch (...) {
        // Out of memory: keep what was loaded (the built-ins come first).
    }
}

const Theme& find_theme(const std::vector<Theme>& list, const std::string& id) {
    for (const Theme& t : list)
        if (t.id == id) return t;
    if (!list.empty()) return list.front();
    // The static copy serves only an empty list and lives for the whole program, so the returned
    // reference stays valid.
    static const Theme fallback = make_builtin(kBuiltIns[0]);
    return fallback;
}

std::vector<std::string> theme_ids(const std::vector<Theme>& list) {
    std::vector<std::string> ids;
    for (const Theme& t : list) ids.push_back(t.id);
    return ids;
}

std::string theme_name(const std::vector<Theme>& list, const std::string& id) { return find_theme(list, id).name; }

}  // namespace vl

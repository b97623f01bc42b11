// Themes: the colour word, the built-in themes, theme files from "themes/"
// and the lookups the screen composition and the settings pages use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vl {

// Colour word: bytes R, G, B, A in memory order (SDL_Color's layout), so as a
// number it reads 0xAABBGGRR.
using Color = uint32_t;

constexpr Color make_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return static_cast<Color>(r) | static_cast<Color>(g) << 8 | static_cast<Color>(b) << 16 |
           static_cast<Color>(a) << 24;
}
constexpr uint8_t color_r(Color c) { return static_cast<uint8_t>(c); }
constexpr uint8_t color_g(Color c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t color_b(Color c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t color_a(Color c) { return static_cast<uint8_t>(c >> 24); }

// rgb is 0xRRGGBB; alpha 0 to 255.
Color rgb_alpha(uint32_t rgb, int alpha);
// Each byte a + (b - a) * t with t clamped to [0, 1], truncated.
Color mix_color(Color a, Color b, double t);
// Colour with alpha a * 255 (clamped to [0, 255], truncated).
Color with_alpha(Color c, double a);
// "#RRGGBB" or "#RRGGBBAA"; anything else (or not a string) gives fallback.
Color parse_color(const nlohmann::json& value, Color fallback);

struct Theme {
    std::string id;
    std::string name;
    Color background = 0xFFFFFFFFu;
    Color background2 = 0xFFFFFFFFu;
    Color panel = 0xFFFFFFFFu;
    Color panel_edge = 0xFFFFFFFFu;
    Color accent = 0xFFFFFFFFu;
    Color accent2 = 0xFFFFFFFFu;
    Color accent3 = 0xFFFFFFFFu;
    Color text = 0xFFFFFFFFu;
    Color text_dim = 0xFFFFFFFFu;
    Color highlight_text = 0xFFFFFFFFu;
    Color error = 0xFFFFFFFFu;
    std::string backdrop = "grid";  // "grid", "stripes" or "stars"
};

// Largest theme file read.
constexpr size_t kThemeFileMax = size_t(1) << 20;

// The four built-in themes, in their fixed order.
std::vector<Theme> builtin_themes();

// Appends the built-in themes, then one theme per accepted "*.json" file of
// the folder in listing order. Bad files are skipped silently.
void load_themes(std::vector<Theme>& list, const std::string& folder);

// The first theme with the id; the first theme of the list when none has it.
const Theme& find_theme(const std::vector<Theme>& list, const std::string& id);
// Every id in list order, duplicates included.
std::vector<std::string> theme_ids(const std::vector<Theme>& list);
// The name of the first theme with the id, else the first theme's name.
std::string theme_name(const std::vector<Theme>& list, const std::string& id);

}  // namespace vl

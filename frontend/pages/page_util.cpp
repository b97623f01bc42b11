#include "page_util.h"

#include <SDL2/SDL.h>

#include <charconv>
#include <climits>
#include <cmath>

#include "platform.h"

namespace vl {

std::string format_percent(double value) {
    // std::round takes halves away from zero; the clamp keeps a value from a
    // hand-edited file from overflowing the conversion.
    double r = std::round(value * 100.0);
    if (std::isnan(r)) r = 0.0;
    if (r > INT_MAX) r = INT_MAX;
    if (r < INT_MIN) r = INT_MIN;
    return format("%d%%", static_cast<int>(r));
}

int32_t parse_choice_int(const std::string& text, int32_t def) {
    int32_t v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v, 10);
    if (r.ec != std::errc() || r.ptr != end || text.empty()) return def;
    return v;
}

static int sdl_set_window_fullscreen(SDL_Window* window, uint32_t flags) {
    return SDL_SetWindowFullscreen(window, flags);
}

int (*set_window_fullscreen)(SDL_Window*, uint32_t) = sdl_set_window_fullscreen;

}  // namespace vl

// Small helpers shared by the settings pages.
#pragma once
#include <cstdint>
#include <string>

struct SDL_Window;

namespace vl {

// "%d%%" of value x 100, rounded half away from zero ("57%" for 0.57).
std::string format_percent(double value);

// Base-10 integer of a choice value; def when the text is not one.
int32_t parse_choice_int(const std::string& text, int32_t def);

// The window switch the display page uses (SDL_SetWindowFullscreen); tests
// put a failing one in its place.
extern int (*set_window_fullscreen)(SDL_Window* window, uint32_t flags);

}  // namespace vl

// Gadgets: small information panels over the game picture (player-one input,
// frame rate, frame time, play time, and the game's own panels), with their
// places, sizes and switches as kept in the settings under "gadgets".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_adapter.h"
#include "settings.h"

namespace vl {

class Gfx;
struct Theme;

struct Gadget {
    std::string id;
    std::string label;
    bool on = false;
    double x = 0.0, y = 0.0;  // top-left corner, fractions of the output
    double scale = 1.0;
    bool from_game = false;  // value text from GameAdapter::gadget_text
};

struct GadgetStats {
    double fps = 0.0;
    double frame_ms = 0.0;
    double playtime = 0.0;  // seconds
    const std::vector<uint8_t>* game_input = nullptr;
    const std::vector<InputAction>* actions = nullptr;
    GameAdapter* adapter = nullptr;
};

// The value texts of the built-in panels.
std::string gadget_fps_text(double fps);
std::string gadget_frame_time_text(double ms);
std::string gadget_play_time_text(double seconds);

// What the input diagram shows: the player-one buttons (their texts and
// states) and the four directions.
struct InputDiagram {
    struct Button {
        std::string text;
        bool pressed = false;
    };
    std::vector<Button> buttons;
    bool up = false, down = false, left = false, right = false;
};
InputDiagram input_diagram(const std::vector<InputAction>& actions,
                           const std::vector<uint8_t>& game_input);

class Gadgets {
public:
    std::vector<Gadget> items;
    bool enabled = true;

    // The four built-in panels, then the game's; then the profile's
    // "gadgets" object when it has one. `enabled` is left alone.
    void reset(const GameCapabilities& caps, const nlohmann::json& profile);
    // The same with the settings store's game profile.
    void reset(const GameCapabilities& caps, const Settings& settings);
    // Applies a settings object; positions and sizes are clamped.
    void load(const nlohmann::json& value);
    Gadget* find(const std::string& id);
    nlohmann::json to_json() const;
    // sel: the panel being arranged, or -1.
    void draw(Gfx& gfx, const Theme& theme, const GadgetStats& stats, int sel);
};

}  // namespace vl

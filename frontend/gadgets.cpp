// The gadget list and its settings form; no drawing here.
#include <algorithm>
#include <cmath>

#include "gadgets.h"
#include "platform.h"
#include "settings.h"

namespace vl {

namespace {

// Positions and sizes from a settings file: a NaN keeps nothing usable, so it
// falls to the lower end like any value below the range.
double clamp_sane(double v, double lo, double hi) {
    // A NaN passes through std::min and std::max unchanged because every comparison with it is
    // false, so it is caught first. Infinities clamp normally.
    if (std::isnan(v)) return lo;
    return std::min(std::max(v, lo), hi);
}

}  // namespace

// Example: 59.94 gives "59.9".
std::string gadget_fps_text(double fps) { return format("%.1f", fps); }

// Example: 16.6667 gives "16.67 ms".
std::string gadget_frame_time_text(double ms) { return format("%.2f ms", ms); }

std::string gadget_play_time_text(double seconds) {
    // Whole seconds; a negative or absurd value reads as 0 rather than
    // overflowing the conversion.
    int64_t t = 0;
    // Values below 1, negatives and NaN all fail this test and read as 0.
    if (seconds >= 1.0 && seconds < 1e15) t = static_cast<int64_t>(seconds);
    // Example: 125.7 s gives t = 125 and "02:05"; 3725 s gives "1:02:05", with hours unpadded and
    // unbounded.
    if (t < 3600)
        return format("%02d:%02d", static_cast<int>(t / 60), static_cast<int>(t % 60));
    return format("%lld:%02d:%02d", static_cast<long long>(t / 3600),
                  static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
}

InputDiagram input_diagram(const std::vector<InputAction>& actions,
                           const std::vector<uint8_t>& game_input) {
    InputDiagram d;
    // Actions and inputs are paired by index up to the shorter list, and only port 0 is shown.
    const size_t n = std::min(actions.size(), game_input.size());
    for (size_t j = 0; j < n; ++j) {
        const InputAction& a = actions[j];
        if (a.port != 0) continue;
        const bool pressed = game_input[j] != 0;
        switch (static_cast<InputKind>(a.kind)) {
            case InputKind::Button: {
                std::string text = a.short_label;
                // Without a short label the label's first byte is used; a button with neither text
                // is left out.
                if (text.empty() && !a.label.empty()) text = a.label.substr(0, 1);
                if (!text.empty()) d.buttons.push_back({text, pressed});
                break;
            }
            // Directions are ORed, so any pressed action of that kind lights the direction.
            case InputKind::Up: d.up = d.up || pressed; break;
            case InputKind::Down: d.down = d.down || pressed; break;
            case InputKind::Left: d.left = d.left || pressed; break;
            case InputKind::Right: d.right = d.right || pressed; break;
            default: break;
        }
    }
    return d;
}

void Gadgets::reset(const GameCapabilities& caps, const nlohmann::json& profile) {
    items.clear();
    // Built-in panels start off in a left column at x 0.02. Game panels start off at x 0.8,
    // stacked from y 0.06 in steps of 0.11, so the third (k = 2) sits at 0.28. Only game panels
    // are marked from_game.
    items.push_back({"input", "INPUT", false, 0.02, 0.55, 1.0, false});
    items.push_back({"fps", "FPS", false, 0.02, 0.06, 1.0, false});
    items.push_back({"frametime", "FRAME TIME", false, 0.02, 0.17, 1.0, false});
    items.push_back({"playtime", "PLAY TIME", false, 0.02, 0.30, 1.0, false});
    for (size_t k = 0; k < caps.gadgets.size(); ++k)
        items.push_back({caps.gadgets[k].id, caps.gadgets[k].label, false, 0.8, 0.06 + 0.11 * k,
                         1.0, true});
    if (profile.is_object()) {
        auto it = profile.find("gadgets");
        // Saved values are applied only after the list is rebuilt, so they reach only ids present
        // now.
        if (it != profile.end() && it->is_object()) load(*it);
    }
}

void Gadgets::reset(const GameCapabilities& caps, const Settings& settings) {
    reset(caps, settings.profile);
}

void Gadgets::load(const nlohmann::json& value) {
    if (!value.is_object()) return;
    auto en = value.find("enabled");
    // enabled changes only when the value is a boolean; other types leave it as it was.
    if (en != value.end() && en->is_boolean()) enabled = en->get<bool>();
    auto list = value.find("items");
    if (list == value.end() || !list->is_object()) return;
    // Entries for unknown ids are ignored. Fields that are missing or not numbers keep their
    // defaults.
    for (Gadget& g : items) {
        auto m = list->find(g.id);
        if (m == list->end() || !m->is_object()) continue;
        auto on = m->find("on");
        if (on != m->end() && on->is_boolean()) g.on = on->get<bool>();
        auto num = [&](const char* key, double& field) {
            auto v = m->find(key);
            if (v != m->end() && v->is_number()) field = v->get<double>();
        };
        num("x", g.x);
        num("y", g.y);
        num("scale", g.scale);
        // The clamp also applies to untouched defaults when the panel has an entry, e.g. a tenth
        // game panel's y of 0.06 + 0.11 * 9 = 1.05 becomes 0.98.
        g.x = clamp_sane(g.x, 0.0, 0.98);
        g.y = clamp_sane(g.y, 0.0, 0.98);
        g.scale = clamp_sane(g.scale, 0.5, 2.5);
    }
}

Gadget* Gadgets::find(const std::string& id) {
    // The pointer points into items, so the next reset (which clears items) invalidates it.
    for (Gadget& g : items)
        if (g.id == id) return &g;
    return nullptr;
}

nlohmann::json Gadgets::to_json() const {
    nlohmann::json list = nlohmann::json::object();
    for (const Gadget& g : items)
        list[g.id] = {{"on", g.on}, {"x", g.x}, {"y", g.y}, {"scale", g.scale}};
    return {{"enabled", enabled}, {"items", std::move(list)}};
}

}  // namespace vl

// Drawing of the gadget panels over the game picture.
#include "gadgets.h"
#include "gfx.h"
#include "theme.h"

namespace vl {

void Gadgets::draw(Gfx& gfx, const Theme& theme, const GadgetStats& stats, int sel) {
    // While arranging (sel >= 0), panels are drawn even when the gadgets are disabled, and the
    // selected panel is drawn even when off, so a hidden panel can be placed.
    if (sel < 0 && !enabled) return;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Gadget& g = items[i];
        if (i != sel && !g.on) continue;

        std::string value;
        if (g.id == "fps") {
            value = gadget_fps_text(stats.fps);
        } else if (g.id == "frametime") {
            value = gadget_frame_time_text(stats.frame_ms);
        } else if (g.id == "playtime") {
            value = gadget_play_time_text(stats.playtime);
        } else if (g.id != "input" && g.from_game && stats.adapter) {
            GadgetText out;
            if (stats.adapter->gadget_text(g, out) && out.has_text) {
                value = out.text;
            } else {
                // A game panel without a value stays hidden while playing.
                if (i != sel) continue;
                value = "--";
            }
        }

        // Sizes scale with both the output and the panel. Example: gfx.scale 1.5 and g.scale 2
        // give s = 3, a 600 by 198 box for a text panel. Positions are fractions of the output, so
        // x 0.02 on a 1920-wide output is 38.4.
        const double s = gfx.scale * g.scale;
        const double X = gfx.out_w * g.x, Y = gfx.out_h * g.y;
        const double W = 200 * s;
        const bool input = g.id == "input";
        const double H = (input ? 118 : 66) * s;

        gfx.fill_round_rect(with_alpha(theme.panel, 0.82), X, Y, W, H, 8 * s);
        gfx.fill_rect(theme.accent, X, Y + 8 * s, 3 * s, H - 16 * s);
        // The selection outline sits 2 pixels outside the box and is not scaled.
        if (i == sel) gfx.stroke_rect(theme.accent2, X - 2, Y - 2, W + 4, H + 4, 2);
        gfx.draw_text(kFontDisplay, g.label, theme.accent, kAlignLeft, 9 * s, X + 14 * s,
                      Y + 10 * s, 1);

        if (input) {
            // Without input data the input panel shows only its frame and label.
            if (!stats.game_input || !stats.actions) continue;
            const InputDiagram d = input_diagram(*stats.actions, *stats.game_input);
            const double cx = X + 44 * s, cy = Y + 72 * s, R = 26 * s;
            gfx.fill_circle(with_alpha(theme.background2, 0.9), cx, cy, R);
            const bool any = d.up || d.down || d.left || d.right;
            // The knob moves 0.55 R toward the pressed directions, and opposite directions cancel:
            // left and right together leave it centred.
            const double kx = cx + (int(d.right) - int(d.left)) * R * 0.55;
            const double ky = cy + (int(d.down) - int(d.up)) * R * 0.55;
            gfx.fill_circle(any ? theme.accent : theme.text_dim, kx, ky, 0.42 * R);
            for (size_t k = 0; k < d.buttons.size(); ++k) {
                // Buttons are laid out 30 * s apart, starting 92 * s from the panel's left edge.
                const double L = X + 92 * s + 30 * s * k;
                const bool p = d.buttons[k].pressed;
                gfx.fill_circle(p ? theme.accent2 : with_alpha(theme.text_dim, 0.6), L + 12 * s, cy,
                                12 * s);
                gfx.draw_text(kFontInterface, d.buttons[k].text,
                              p ? theme.highlight_text : theme.text, kAlignCenter, 14 * s,
                              L + 12 * s, cy - 9 * s);
            }
        } else {
            // The value is fitted into the panel width, less the margins.
            gfx.draw_text_fit(kFontInterface, value, theme.text, kAlignLeft, 30 * s, X + 14 * s,
                              Y + 24 * s, W - 24 * s);
        }
    }
}

}  // namespace vl

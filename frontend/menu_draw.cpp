// Drawing of the menu's top page into a column: title, eased scrolling list
// with a gliding highlight, values at the right end, scroll markers and two
// lines of help. Rows drawn are recorded for pointer input.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "gfx.h"
#include "menu.h"
#include "platform.h"
#include "theme.h"

namespace vl {

namespace {

// Where each row sits in the list (negative: hidden) and the list's height.
double row_positions(const MenuPage& page, double s, std::vector<double>& pos) {
    // Plain rows are 40*s tall; a header takes 30*s when it is the first item and 38*s elsewhere.
    // With s=1, the items Header, Button, Button, Header, Button sit at 0, 30, 70, 110 and 148,
    // for a total of 188. Hidden items keep -1 and take no space.
    const double R = 40 * s;
    pos.assign(page.items.size(), -1.0);
    double total = 0.0;
    for (size_t i = 0; i < page.items.size(); ++i) {
        const MenuItem& it = page.items[i];
        if (it.is_hidden()) continue;
        pos[i] = total;
        if (it.kind == MenuItem::Header)
            total += (i == 0) ? 30 * s : 38 * s;
        else
            total += R;
    }
    return total;
}

}  // namespace

void Menu::draw(Gfx& gfx, const Theme& theme, double x, double y, double w, double h, double t,
                double value_edge) {
    // Hit rectangles are rebuilt on every draw, so pointer input always matches the rows drawn
    // last.
    hits.clear();
    MenuPage* page = top();
    if (!page) return;

    const double s = gfx.scale;
    // The eased transition fades alpha from 0.25 to 1 and slides the column 40*s toward x. Pushing
    // (direction +1) enters from the right and popping from the left; at transition 0, A is 0.25
    // and xp is x plus or minus 40*s.
    const double e = ease_out(transition);
    const double A = 0.25 + 0.75 * e;
    const double R = 40 * s;
    const double xp = x + direction * (1.0 - e) * 40 * s;
    // The values are laid out in a column that ends at value_edge when that
    // lies inside the list, and in the whole width otherwise.
    const double vw = value_edge < xp + w ? std::max(0.0, value_edge - xp) : w;

    gfx.draw_text(kFontDisplay, page->title, with_alpha(theme.accent, A), kAlignLeft, 22 * s, xp, y,
                  2 * s);
    double c = y + 32 * s;
    if (!page->subtitle.empty()) {
        gfx.draw_text(kFontInterface, page->subtitle, with_alpha(theme.text_dim, A), kAlignLeft,
                      22 * s, xp, c);
        c += 26 * s;
    }
    gfx.gradient_h(with_alpha(theme.accent, 0.8 * A), with_alpha(theme.accent, 0.0), xp, c + 4 * s,
                   w, 2 * s);

    std::vector<double> pos;
    const double H = row_positions(*page, s, pos);
    // T is the top of the list and V its visible height, which keeps 64*s at the bottom for the
    // help lines.
    const double T = c + 18 * s;
    const double V = (y + h) - T - 64 * s;

    const int n = static_cast<int>(page->items.size());
    const bool sel_valid = page->selected >= 0 && page->selected < n;
    // p is the offset of the selected row within the list, or 0 when the selection is out of range
    // or hidden.
    const double p = (sel_valid && pos[page->selected] >= 0) ? pos[page->selected] : 0.0;

    double target = page->scroll;
    // Keeps the selected row at least one row below the top of the view and half a row clear of
    // the bottom. With R 40, V 400, p 500 and scroll 0, the bottom rule gives a target of 160.
    if (p - target < R) target = p - R;
    if (p - target + R > V - 0.5 * R) target = p + 1.5 * R - V;
    // Limits the target to the scrollable span, 0 to H-V, or 0 when the list fits.
    target = std::min(std::max(target, 0.0), std::max(0.0, H - V));
    // Moves 35% of the way each frame, so in that example scroll becomes 56 on the first frame.
    page->scroll += (target - page->scroll) * 0.35;
    const double scroll = page->scroll;

    // Clips drawing to the list area, widened by 20*s on each side so the highlight's overhang
    // stays visible.
    SDL_Rect clip{static_cast<int>(xp - 20 * s), static_cast<int>(T), static_cast<int>(w + 40 * s),
                  static_cast<int>(V)};
    // A list area squeezed to a negative size clips to an empty rectangle.
    if (clip.w < 0) clip.w = 0;
    if (clip.h < 0) clip.h = 0;
    if (gfx.renderer) SDL_RenderSetClipRect(gfx.renderer, &clip);

    if (n > 0) {
        const double yh = T + p - scroll;
        // On the first draw, or after highlight_y is reset to a negative value, the highlight
        // jumps straight to its row; afterwards it glides 40% of the remaining distance each
        // frame.
        if (page->highlight_y < 0)
            page->highlight_y = yh;
        else
            page->highlight_y += (yh - page->highlight_y) * 0.4;
        const double b = page->highlight_y + 2 * s;
        // The glow pulses with sin(4t), so its strength runs between 0.5 and 1.0.
        gfx.glow(theme.accent, xp - 10 * s, b, w + 20 * s, R - 4 * s, 0.75 + 0.25 * std::sin(4 * t));
        gfx.fill_round_rect(with_alpha(theme.accent, 0.92 * A), xp - 10 * s, b, w + 20 * s, R - 4 * s,
                            6 * s);
        gfx.fill_rect(with_alpha(theme.accent2, A), xp - 10 * s, b, 5 * s, R - 4 * s);
    }

    for (int i = 0; i < n; ++i) {
        if (pos[i] < 0) continue;
        const double r = T + pos[i] - scroll;
        // Skips rows wholly above or below the visible list; only the rows drawn here get hit
        // rectangles.
        if (r + R < T || r > T + V) continue;
        const MenuItem& it = page->items[i];
        const bool selected = i == page->selected;

        if (it.kind == MenuItem::Header) {
            gfx.draw_text(kFontDisplay, it.label, with_alpha(theme.accent3, A), kAlignLeft, 11 * s,
                          xp, r + (i == 0 ? 8 * s : 16 * s), 1.5 * s);
            continue;
        }

        const bool enabled = it.is_enabled();
        // Later rules win: selected overrides danger, which overrides disabled. A disabled label
        // is drawn at 55% alpha.
        Color label_slot = theme.text;
        if (!enabled) label_slot = theme.text_dim;
        if (it.danger) label_slot = theme.error;
        if (selected) label_slot = theme.highlight_text;
        const Color label_col = with_alpha(label_slot, enabled ? A : 0.55 * A);
        const Color value_slot = selected ? theme.highlight_text : theme.accent;
        const Color value_col = with_alpha(value_slot, enabled ? A : 0.5 * A);

        hits.push_back(HitRect{xp - 10 * s, r, w + 20 * s, R, i});
        const double f =
            it.kind == MenuItem::Slider ? 0.55 : it.kind == MenuItem::Choice ? 0.42 : 0.62;
        gfx.draw_text_fit(kFontInterface, it.label, label_col, kAlignLeft, 26 * s, xp + 8 * s,
                          r + (R - 26 * s) / 2 - 2 * s, f * w);

        // q is the right edge of the value column; a submenu arrow takes 24*s of it and moves the
        // value left.
        double q = xp + vw - 6 * s;
        switch (it.kind) {
            case MenuItem::Button:
            case MenuItem::Info: {
                if (it.submenu) {
                    gfx.draw_text(kFontInterface, ">", value_col, kAlignRight, 26 * s, q,
                                  r + (R - 26 * s) / 2 - 2);
                    q -= 24 * s;
                }
                const std::string v = it.value_text ? it.value_text() : std::string();
                if (!v.empty()) {
                    // An unselected info row shows its value dimmed; other rows use the value
                    // colour.
                    const Color vc = (it.kind == MenuItem::Info && !selected)
                                         ? with_alpha(theme.text_dim, A)
                                         : value_col;
                    gfx.draw_text_fit(kFontInterface, v, vc, kAlignRight, 22 * s, q,
                                      r + (R - 22 * s) / 2 - 1, vw - f * vw - 30 * s);
                }
                break;
            }
            case MenuItem::Toggle: {
                const bool on = it.toggle_get && it.toggle_get();
                const double px = q - 46 * s, py = r + (R - 22 * s) / 2;
                // The switch is a 46 by 22 pill at the value edge, with its knob at the right end
                // when on and at the left end when off.
                gfx.fill_round_rect(on ? value_slot : with_alpha(theme.text_dim, 0.5), px, py, 46 * s,
                                    22 * s, 11 * s);
                const Color knob =
                    on ? (selected ? theme.accent : theme.highlight_text) : theme.text;
                gfx.fill_circle(knob, on ? px + 46 * s - 11 * s : px + 11 * s, py + 11 * s, 8 * s);
                gfx.draw_text(kFontInterface, on ? "ON" : "OFF", value_col, kAlignRight, 20 * s,
                              q - 46 * s - 10 * s, r + (R - 20 * s) / 2 - 1);
                break;
            }
            case MenuItem::Choice: {
                const std::string cur = it.choice_get ? it.choice_get() : std::string();
                std::string shown = cur;
                // Shows the label of the matching option, the last one on duplicates, and the raw
                // value when no option matches.
                for (const vl::Choice& ch : it.choices)
                    if (ch.value == cur) shown = ch.label;
                const double m = vw - f * vw - 30 * s;
                const double ty = r + (R - 24 * s) / 2 - 1;
                gfx.draw_text_fit(kFontInterface, shown, value_col, kAlignRight, 24 * s, q - 18 * s,
                                  ty, m - 36 * s);
                // The arrows appear only on the selected row; the left arrow is placed past the
                // drawn text width, capped at the space the text was fitted to.
                if (selected) {
                    gfx.draw_text(kFontInterface, ">", value_col, kAlignRight, 24 * s, q, ty);
                    const double tw =
                        std::min(gfx.text_width(kFontInterface, shown, 24 * s), m - 36 * s);
                    gfx.draw_text(kFontInterface, "<", value_col, kAlignRight, 24 * s,
                                  q - 30 * s - tw, ty);
                }
                break;
            }
            case MenuItem::Slider: {
                const double v = it.slider_get ? it.slider_get() : it.min;
                const double tw = 0.3 * vw;
                const double k = q - 0.3 * vw - 70 * s;
                // With min 0, max 2 and v 0.5, the fill is u = 0.25 of the track. When min equals
                // max, 0/0 gives NaN and becomes 0, while any other v gives an infinity that the
                // clamp turns into 0 or 1.
                double u = (v - it.min) / (it.max - it.min);
                if (std::isnan(u)) u = 0.0;
                u = std::min(std::max(u, 0.0), 1.0);
                const double ty = r + R / 2 - 3 * s;
                gfx.fill_round_rect(with_alpha(selected ? theme.highlight_text : theme.text_dim, 0.35),
                                    k, ty, tw, 6 * s, 3 * s);
                gfx.fill_round_rect(value_slot, k, ty, u * tw, 6 * s, 3 * s);
                gfx.fill_circle(selected ? theme.highlight_text : theme.text, k + u * tw, r + R / 2,
                                8 * s);
                // Without a text callback the raw value is shown with two decimals.
                const std::string text = it.slider_text ? it.slider_text(v) : format("%.2f", v);
                gfx.draw_text(kFontInterface, text, value_col, kAlignRight, 22 * s, q,
                              r + (R - 22 * s) / 2 - 1);
                break;
            }
            default:
                break;
        }
    }

    if (gfx.renderer) SDL_RenderSetClipRect(gfx.renderer, nullptr);

    const Color marker = with_alpha(theme.text_dim, A);
    // The up marker appears once the list is scrolled more than 2 pixels, and the down marker
    // while more than 2 pixels of list lie below the view.
    if (scroll > 2)
        gfx.draw_text(kFontInterface, "^", marker, kAlignCenter, 20 * s, xp + 0.5 * w, T - 22 * s);
    if (H - scroll > V + 2)
        gfx.draw_text(kFontInterface, "v", marker, kAlignCenter, 20 * s, xp + 0.5 * w,
                      T + V - 4 * s);

    if (sel_valid) {
        const std::string help = page->items[page->selected].help;
        if (!help.empty()) {
            gfx.fill_rect(with_alpha(theme.panel_edge, A), xp, y + h - 62 * s, w, 1);
            // Help is wrapped to the column width, and only its first two lines are drawn.
            const auto lines = gfx.wrap_text(kFontInterface, help, 21 * s, w);
            const Color hc = with_alpha(theme.text_dim, A);
            if (!lines.empty())
                gfx.draw_text(kFontInterface, lines[0], hc, kAlignLeft, 21 * s, xp, y + h - 56 * s);
            if (lines.size() > 1)
                gfx.draw_text(kFontInterface, lines[1], hc, kAlignLeft, 21 * s, xp, y + h - 32 * s);
        }
    }
}

}  // namespace vl

// Screen composition: the menu and play screens, the backdrops, the title
// banner, the attract preview, the hint bar and the overlays.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "frontend.h"
#include "platform.h"

namespace vl {

namespace {

// The same indices as kFontDisplay and kFontInterface.
constexpr int kDisplayFont = 0;
constexpr int kInterfaceFont = 1;

Color black_at(int alpha) { return rgb_alpha(0, alpha); }

// Draws a texture so that it covers the whole output, cutting off the excess.
void draw_cover(SDL_Renderer* r, SDL_Texture* tex, int W, int H) {
    int tw = 0, th = 0;
    if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
    // The larger of the two scale factors makes both sides reach the output. For example, a
    // 1280x1024 texture on a 1920x1080 output: f = max(1.5, 1.055) = 1.5, so the texture is drawn
    // at 1920x1536 with y = -228, and 228 rows are cut off at the top and at the bottom.
    const double f = std::max(static_cast<double>(W) / tw, static_cast<double>(H) / th);
    const double w = tw * f, h = th * f;
    SDL_FRect dst{static_cast<float>((W - w) / 2), static_cast<float>((H - h) / 2), static_cast<float>(w),
                  static_cast<float>(h)};
    SDL_RenderCopyF(r, tex, nullptr, &dst);
}

}  // namespace

// An action without a glyph of its own returns its own name unchanged.
std::string Frontend::hint_glyph(const std::string& action) const {
    const bool pad = input.last_input_from_pad;
    if (action == "select") return pad ? "A" : "Enter";
    if (action == "back") return pad ? "B" : "Esc";
    if (action == "navigate") return pad ? "D-Pad" : "Arrows";
    if (action == "next") return pad ? "LB/RB" : "Q/E";
    if (action == "size") return pad ? "X" : "C";
    return action;
}

// Layers are painted back to front: a cleared black output, then the screen of the mode, then the
// capture overlay, the dialog and the toasts, so the later ones cover the earlier ones.
void Frontend::draw_frame() {
    if (!renderer) return;
    gfx.update_metrics();
    if (themes.empty()) themes = builtin_themes();
    const Theme& theme = find_theme(themes, theme_id);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);

    if (mode == Mode::NoContent || mode == Mode::MainMenu)
        draw_menu_screen(theme);
    else
        draw_play_screen(theme);

    draw_capture_overlay();
    draw_dialog();
    draw_toasts();
    SDL_RenderPresent(renderer);
}

void Frontend::draw_menu_screen(const Theme& theme) {
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    // Reset so that the next pause starts its slide from the in-game position.
    pause_transition = 0.0;

    MenuPage* top = menu.top();
    const bool wide = top && top->wide;
    // The preview appears only on the main menu, with a game loaded, and when the top page is not
    // wide.
    const bool preview = !wide && mode == Mode::MainMenu && loaded;
    const ScreenRect P = preview ? attract_preview_rect() : ScreenRect{};

    // The preview frame lies on the backdrop and under nothing else but the
    // title banner: clear of that, it is a still layer too.
    StillKey key;
    if (preview && draw_caches) {
        // Repeats the title banner's sizing (uppercase title, size shrinking from 46s toward 18s)
        // to find the banner's right and bottom edges, with a 40s margin. The preview frame is
        // cached as a still layer only when it lies wholly to the right of that area or wholly
        // below it, because the banner is drawn over the frame.
        const double bx = 0.06 * W, by = 0.07 * H, m = 0.42 * W;
        std::string T = info.title;
        for (char& c : T)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        double z = 46 * s;
        while (z > 18 * s && gfx.text_width(kDisplayFont, T, z, 2 * s) > m) z -= 2 * s;
        const double right = bx + std::max(gfx.text_width(kDisplayFont, T, z, 2 * s), m) + 40 * s;
        const double bottom = by + z + 26 * s + 40 * s;
        // The frame's panel reaches 10s outside P, and its stroke reaches a few more pixels.
        key.framed = P.x - 10 * s - 4 > right || P.y - 10 * s - 4 > bottom;
        key.picture = P;
    }
    const std::function<void()> frame = [&] { draw_preview_frame(theme, P); };
    // Over a wallpaper, dim is passed straight to the shade as an alpha of 150 out of 255, not as
    // the 0..1 fraction used for the theme backdrop.
    SDL_Texture* wall = screen.display.border == "image" ? screen.wallpaper_texture(renderer) : nullptr;
    if (wall) {
        key.surround = 1;
        key.wallpaper = wall;
        key.dim = 150;
    }
    draw_still_layers(key, theme, key.framed ? frame : nullptr);

    draw_title_banner(0.06 * W, 0.07 * H, 0.42 * W);

    const double x = 0.06 * W;
    const double y = 0.07 * H + 120 * s;
    const double h = H - y - 70 * s;
    const double w = wide ? 0.86 * W : std::min(540 * s, 0.4 * W);

    if (preview) {
        // A frame that overlaps the banner area is left out of the cache and drawn every frame
        // instead.
        if (!key.framed) draw_preview_frame(theme, P);
        // The live picture is shown only when the feature is on and a picture exists; otherwise a
        // gradient with READY stands in.
        if (feature_attract_preview && screen.tex_w > 0) {
            screen.draw(P, 0.92);
            gfx.draw_text(kDisplayFont, "ATTRACT MODE PREVIEW", with_alpha(theme.text_dim, 0.8), kAlignLeft,
                          9 * s, P.x + 8 * s, P.y + P.h + 16 * s, 1);
        } else {
            gfx.gradient_v(theme.background2, theme.background, P.x, P.y, P.w, P.h);
            gfx.draw_text(kDisplayFont, "READY", theme.accent, kAlignCenter, 18 * s, P.x + P.w / 2,
                          P.y + P.h / 2, 2);
        }
    }

    if (top) {
        // The page's own panel; the list's values end where it begins, so
        // that it covers none of them.
        const double hx = top->wide ? x + 0.62 * w : 0.52 * W;
        const double hy = top->wide ? y + 80 * s : 0.3 * H;
        const double hw = top->wide ? 0.36 * w : 0.42 * W;
        const double hh = top->wide ? 0.5 * H : 0.55 * H;
        menu.draw(gfx, theme, x, y, w, h, ui_clock,
                  top->draw_hook ? hx : std::numeric_limits<double>::infinity());
        // The top page is fetched again after menu.draw before its hook is called.
        top = menu.top();
        if (top && top->draw_hook) top->draw_hook(gfx, theme, hx, hy, hw, hh);
    }

    draw_hint_bar({{hint_glyph("select"), "Select"}, {hint_glyph("back"), "Back"},
                   {hint_glyph("navigate"), "Navigate / adjust"}});
}

void Frontend::draw_play_screen(const Theme& theme) {
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    const std::string& border = screen.display.border;
    SDL_Texture* wall = border == "image" ? screen.wallpaper_texture(renderer) : nullptr;
    StillKey key;
    // A wallpaper gives surround 1. The theme border, or the image border without a loaded
    // wallpaper, gives the theme backdrop (0). Any other border gives 2, for which surround()
    // draws nothing over the cleared black.
    key.surround = wall ? 1 : (border == "theme" || border == "image") ? 0 : 2;
    key.wallpaper = wall;
    // A theme backdrop behind the game is darkened by 55%.
    key.dim = key.surround == 0 ? 0.55 : 0.0;

    // The slide advances 0.12 per drawn frame while paused and reaches 1 after nine frames (1.08,
    // clamped). Any other mode resets it.
    pause_transition = mode == Mode::Paused ? std::min(pause_transition + 0.12, 1.0) : 0.0;
    const ScreenRect R = screen.layout(gfx.out_w, gfx.out_h);
    if (mode == Mode::Paused) {
        const ScreenRect P = attract_preview_rect();
        const double e = ease_out(pause_transition);
        ScreenRect D;
        // D moves from the in-game rectangle R to the preview rectangle P by the eased e: with R.x
        // = 0, P.x = 960 and e = 0.5, D.x = 480.
        D.x = static_cast<int32_t>(R.x + (P.x - R.x) * e);
        D.y = static_cast<int32_t>(R.y + (P.y - R.y) * e);
        D.w = static_cast<int32_t>(R.w + (P.w - R.w) * e);
        D.h = static_cast<int32_t>(R.h + (P.h - R.h) * e);
        // Rewind and fast forward change the picture every frame, so only a settled, unchanging
        // pause screen is cached.
        if (pause_transition >= 1.0 && !rewinding && !fast_forwarding) {
            // Settled: the frozen picture and the shade over it are still too.
            key.paused = true;
            key.picture = D;
            // The picture serial is part of the key, so a new picture rebuilds the cache.
            key.serial = screen.picture_serial;
            draw_still_layers(key, theme, [&] {
                // Inside a piece's clip, a layer that cannot reach it is left out.
                SDL_Rect clip{};
                const bool clipped = SDL_RenderIsClipEnabled(renderer);
                if (clipped) SDL_RenderGetClipRect(renderer, &clip);
                // The 2-pixel margin covers SDL's rounding at a layer's edges.
                auto reaches = [&](double x, double y, double w, double h) {
                    if (!clipped) return true;
                    return !(x + w + 2 < clip.x || y + h + 2 < clip.y || x - 2 > clip.x + clip.w ||
                             y - 2 > clip.y + clip.h);
                };
                // The panel behind the picture reaches 10s outside D on every side.
                if (reaches(D.x - 10 * s, D.y - 10 * s, D.w + 20 * s, D.h + 20 * s)) draw_pause_layers(theme, D, e);
                // The left shade under the menu goes into the cache here; when it is not cached,
                // it is drawn further down instead.
                if (reaches(0, 0, 0.55 * W, H))
                    gfx.gradient_h(with_alpha(theme.background, 0.7), with_alpha(theme.background, 0.0), 0, 0,
                                   0.55 * W, H);
            });
        } else {
            // During the slide only the surround is cached; the moving frame and picture are drawn
            // each frame.
            draw_still_layers(key, theme, nullptr);
            draw_pause_layers(theme, D, e);
        }
    } else {
        draw_still_layers(key, theme, nullptr);
        screen.draw(R, 1.0);
    }

    // Rewinding takes precedence over the fast-forward label.
    if (rewinding)
        gfx.draw_text(kDisplayFont, "<< REWIND", theme.accent2, kAlignRight, 16 * s, W - 30 * s, 24 * s, 1);
    else if (fast_forwarding)
        gfx.draw_text(kDisplayFont, format(">> x%d", ff_speed), theme.accent, kAlignRight, 16 * s, W - 30 * s,
                      24 * s, 1);

    const int count = static_cast<int>(gadgets.items.size());
    if (mode != Mode::Paused && feature_gadgets) {
        GadgetStats st;
        st.fps = fps;
        st.frame_ms = frame_ms;
        st.playtime = playtime;
        st.game_input = &game_input;
        st.actions = &actions;
        st.adapter = adapter.get();
        // max(count, 1) keeps the modulo off zero, and -1 marks no selection outside the arrange
        // mode. With 3 gadgets and arrange_index 4, gadget 1 is selected.
        const int sel = mode == Mode::ArrangeGadgets ? std::max(0, arrange_index) % std::max(count, 1) : -1;
        gadgets.draw(gfx, theme, st, sel);
    }

    if (mode == Mode::ArrangeGadgets) {
        gfx.fill_round_rect(with_alpha(theme.panel, 0.95), 0.25 * W, H - 96 * s, 0.5 * W, 56 * s, 10 * s);
        std::string text = "Arrange: ";
        // With no gadgets, the label is just "Arrange: ".
        if (count > 0) {
            const Gadget& g = gadgets.items[static_cast<size_t>(std::max(0, arrange_index) % count)];
            text += g.label;
            if (!g.on) text += " (hidden)";
        }
        gfx.draw_text(kInterfaceFont, text, theme.text, kAlignCenter, 24 * s, W / 2, H - 84 * s);
        draw_hint_bar({{hint_glyph("next"), "Next gadget"}, {hint_glyph("navigate"), "Move"},
                       {hint_glyph("size"), "Size"}, {hint_glyph("select"), "Show/Hide"},
                       {hint_glyph("back"), "Done"}});
    }

    if (mode == Mode::Paused) {
        // The shade is drawn here only when it is not already in the still texture.
        if (!key.paused)
            gfx.gradient_h(with_alpha(theme.background, 0.7), with_alpha(theme.background, 0.0), 0, 0, 0.55 * W,
                           H);
        MenuPage* top = menu.top();
        const double x = 0.06 * W, y = 0.07 * H, h = 0.8 * H;
        const double w = (top && top->wide) ? 0.4 * W : std::min(560 * s, 0.4 * W);
        const double hx = 0.52 * W;  // the page's own panel
        if (top) {
            menu.draw(gfx, theme, x, y, w, h, ui_clock,
                      top->draw_hook ? hx : std::numeric_limits<double>::infinity());
            top = menu.top();
            if (top && top->draw_hook) {
                // The right half is darkened under the hook's panel so that the picture does not
                // show through behind it.
                gfx.fill_rect(with_alpha(theme.background, 0.85), 0.5 * W, 0, 0.5 * W, H);
                top->draw_hook(gfx, theme, hx, 0.2 * H, 0.42 * W, 0.6 * H);
            }
        }
        draw_hint_bar({{hint_glyph("select"), "Select"},
                       {hint_glyph("back"), menu.pages.size() <= 1 ? "Resume" : "Back"}});
    }
}

void Frontend::draw_preview_frame(const Theme& theme, const ScreenRect& P) {
    const double s = gfx.scale;
    // The panel reaches 10s outside P, and the accent stroke lies 2 pixels outside the picture.
    gfx.fill_round_rect(with_alpha(theme.panel, 0.9), P.x - 10 * s, P.y - 10 * s, P.w + 20 * s, P.h + 20 * s, 10 * s);
    gfx.stroke_rect(with_alpha(theme.accent, 0.55), P.x - 2, P.y - 2, P.w + 4, P.h + 4, 2);
}

void Frontend::draw_pause_layers(const Theme& theme, const ScreenRect& D, double e) {
    const double s = gfx.scale;
    // The panel and the stroke fade in with the slide's eased progress e.
    gfx.fill_round_rect(with_alpha(theme.panel, 0.9 * e), D.x - 10 * s, D.y - 10 * s, D.w + 20 * s, D.h + 20 * s,
                        10 * s);
    gfx.stroke_rect(with_alpha(theme.accent, 0.55 * e), D.x - 2, D.y - 2, D.w + 4, D.h + 4, 2);
    screen.draw(D, 0.85);
}

void Frontend::draw_theme_background(double dim) {
    // A theme backdrop (surround 0) with only the given dim and no layers over it.
    StillKey key;
    key.dim = dim;
    draw_still_layers(key, find_theme(themes, theme_id), nullptr);
}

void Frontend::backdrop_under(const Theme& theme) {
    gfx.gradient_v(theme.background2, theme.background, 0, 0, gfx.out_w, gfx.out_h);
}

bool Frontend::backdrop_make_pieces(const Theme& theme) {
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    const double t = ui_clock;
    backdrop_pieces.clear();
    // Stripes are slanted shapes, not rectangles, so they cannot be redrawn piece by piece; false
    // sends the caller to the uncached path.
    if (theme.backdrop == "stripes") return false;
    if (theme.backdrop == "grid") {
        const double C = 48 * s;
        if (C > 0) {
            // The offset starts one cell before the edge, so the lines scroll without a gap. With
            // s = 1 (C = 48) at t = 2: fmod(36, 48) - 48 = -12.
            const double o = std::fmod(t * 18 * s, C) - C;
            const Color c = with_alpha(theme.accent, 0.05);
            for (double x = o; x < W; x += C) backdrop_pieces.push_back({x, 0, 1, H, c});
            for (double y = o; y < H; y += C) backdrop_pieces.push_back({0, y, W, 1, c});
        }
    } else {
        // 90 dots. d, from 0.2 to just under 1.2, sets each dot's speed, size and opacity
        // together.
        for (int i = 0; i < 90; ++i) {
            const double d = std::fmod(i * 0.618, 1.0) + 0.2;
            // Each dot drifts right at 30 * d * s pixels per second and wraps around W; the W > 0
            // test keeps fmod off a zero width.
            const double x = W > 0 ? std::fmod(std::fmod(i * 7919 * 0.37, 1.0) * W + t * 30 * d * s, W) : 0;
            const double y = H * std::fmod(i * 104729 * 0.0137, 1.0);
            const double size = 2 * s * d;
            // Every third dot takes the accent color; the others take the text color.
            backdrop_pieces.push_back({x, y, size, size, with_alpha(i % 3 == 0 ? theme.accent : theme.text, d * 0.25)});
        }
    }
    return true;
}

void Frontend::backdrop_stripes(const Theme& theme) {
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    const double B = 70 * s;
    if (!(B > 0)) return;
    // Stripes are the accent color at alpha 14 of 255.
    const SDL_Color c{color_r(theme.accent), color_g(theme.accent), color_b(theme.accent), 14};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Each stripe is a quad drawn as two triangles, 0-1-2 and 0-2-3.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    // Each stripe is 0.45 * B wide at the bottom edge and leans H pixels to the right at the top.
    // Starting at -H - B lets the leaning stripes cover the left corner, and the start scrolls
    // with ui_clock at 25s pixels per second, within one period B.
    for (double f = -H - B + std::fmod(ui_clock * 25 * s, B); f < W; f += B) {
        SDL_Vertex v[4] = {};
        const float xs[4] = {static_cast<float>(f), static_cast<float>(f + 0.45 * B),
                             static_cast<float>(f + 0.45 * B + H), static_cast<float>(f + H)};
        const float ys[4] = {static_cast<float>(H), static_cast<float>(H), 0.f, 0.f};
        for (int i = 0; i < 4; ++i) {
            v[i].position = {xs[i], ys[i]};
            v[i].color = c;
        }
        SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
    }
}

void Frontend::backdrop_over(const Theme& theme, double dim) {
    const double W = gfx.out_w, H = gfx.out_h;
    gfx.gradient_v(with_alpha(theme.accent, 0.06), with_alpha(theme.accent, 0.0), 0, 0, W, 0.35 * H);
    // A 35%-high accent glow at the top and a shade over the bottom 30% of the output.
    gfx.gradient_v(with_alpha(theme.background, 0.0), with_alpha(theme.background, 0.85), 0, 0.7 * H, W, 0.3 * H);
    // dim is a fraction, 0 to 1, of full black.
    if (dim > 0) gfx.fill_rect(black_at(static_cast<int>(dim * 255)), 0, 0, W, H);
}

namespace {

// The pixels a rectangle drawn at (x, y, w, h) can touch, with a pixel to
// spare on every side for SDL's rounding.
SDL_Rect touched(double x, double y, double w, double h) {
    // The pixels the rectangle can touch, at least one pixel wide and tall, plus one pixel on each
    // side. For example, x = 10.5, w = 1 gives columns 9 to 13. Clamping to ±2^24 keeps the
    // conversion to int in range.
    const double x0 = std::floor(x) - 1, y0 = std::floor(y) - 1;
    const double x1 = std::ceil(x + std::max(w, 1.0)) + 1, y1 = std::ceil(y + std::max(h, 1.0)) + 1;
    const double lim = 1 << 24;
    auto cl = [&](double v) { return static_cast<int>(std::max(-lim, std::min(lim, v))); };
    return SDL_Rect{cl(x0), cl(y0), cl(x1) - cl(x0), cl(y1) - cl(y0)};
}

}  // namespace

void Frontend::draw_still_layers(const StillKey& key_in, const Theme& theme, const std::function<void()>& over_still) {
    const int W = gfx.out_w, H = gfx.out_h;
    // The key is completed with the output size, scale and theme colors, so that a change in any
    // of them rebuilds the cache. The pattern counts only for the theme backdrop.
    StillKey key = key_in;
    key.w = W;
    key.h = H;
    key.scale = gfx.scale;
    key.background = theme.background;
    key.background2 = theme.background2;
    key.accent = theme.accent;
    key.text = theme.text;
    key.panel = theme.panel;
    if (key.surround == 0) key.pattern = theme.backdrop;

    // With pattern false the moving pieces are left out; this form fills the cache, and the pieces
    // are drawn over it afterwards.
    auto surround = [&](bool pattern) {
        if (key.surround == 0) {
            backdrop_under(theme);
            if (pattern) {
                if (backdrop_make_pieces(theme))
                    for (const BackdropPiece& p : backdrop_pieces) gfx.fill_rect(p.c, p.x, p.y, p.w, p.h);
                else
                    backdrop_stripes(theme);
            }
            backdrop_over(theme, key.dim);
        } else if (key.surround == 1 && key.wallpaper) {
            draw_cover(renderer, key.wallpaper, W, H);
            // For the wallpaper, dim is used as an alpha from 0 to 255.
            if (key.dim > 0) gfx.fill_rect(black_at(static_cast<int>(key.dim)), 0, 0, W, H);
        }
    };
    auto direct = [&] {
        surround(true);
        if (over_still) over_still();
    };

    const bool moving = key.surround == 0;
    // Uncached path: caches off, an empty output, or the stripes pattern. For a moving backdrop
    // this call also fills backdrop_pieces for the current frame, which are used further down.
    if (!draw_caches || W < 1 || H < 1 || (moving && !backdrop_make_pieces(theme))) {
        direct();
        return;
    }

    // The pause picture and the wallpaper depend on the display settings, which are not part of
    // the key, so those settings are compared on their own.
    const bool with_display = key.paused || key.surround == 1;
    if (!still_tex || !still_valid || !(key == still_key) || (with_display && !(still_display == screen.display))) {
        still_valid = false;
        int tw = 0, th = 0;
        // The texture is kept while it matches the output size and is made again after a resize.
        if (still_tex && (SDL_QueryTexture(still_tex, nullptr, nullptr, &tw, &th) != 0 || tw != W || th != H)) {
            SDL_DestroyTexture(still_tex);
            still_tex = nullptr;
        }
        if (!still_tex) still_tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, W, H);
        // The current target is remembered and restored once the cache has been filled.
        SDL_Texture* const target = SDL_GetRenderTarget(renderer);
        // If the texture cannot be made or targeted, this frame is drawn directly; still_valid
        // stays false, so the next frame tries again.
        if (!still_tex || SDL_SetRenderTarget(renderer, still_tex) != 0) {
            direct();
            return;
        }
        // The texture starts as opaque black, like the cleared frame, so that its layers blend
        // over the same pixels.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        surround(false);
        if (over_still) over_still();
        SDL_SetRenderTarget(renderer, target);
        still_key = key;
        if (with_display) still_display = screen.display;
        still_valid = true;
    }
    // Copying without blending replaces every output pixel with the cached ones.
    SDL_SetTextureBlendMode(still_tex, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, still_tex, nullptr, nullptr);
    if (!moving) return;

    // Each moving piece, with every layer under and over it, inside its own
    // pixels. Overlapping pieces are drawn in their order in each of them.
    const SDL_Rect out{0, 0, W, H};
    // For each moving piece, the clip is the pixels it touches. Inside that clip the gradient
    // under the pieces, every piece that reaches the clip (in order), the layers over them and the
    // caller's still layers are all drawn again. The work grows with the square of the piece
    // count: 90 dots need 8100 overlap tests.
    for (const BackdropPiece& p : backdrop_pieces) {
        SDL_Rect clip;
        const SDL_Rect box = touched(p.x, p.y, p.w, p.h);
        if (!SDL_IntersectRect(&box, &out, &clip)) continue;
        SDL_RenderSetClipRect(renderer, &clip);
        backdrop_under(theme);
        for (const BackdropPiece& q : backdrop_pieces) {
            const SDL_Rect qb = touched(q.x, q.y, q.w, q.h);
            if (SDL_HasIntersection(&qb, &clip)) gfx.fill_rect(q.c, q.x, q.y, q.w, q.h);
        }
        backdrop_over(theme, key.dim);
        if (over_still) over_still();
    }
    // The clip is cleared so that later drawing covers the whole output.
    SDL_RenderSetClipRect(renderer, nullptr);
}

void Frontend::draw_title_banner(double x, double y, double m) {
    const Theme& theme = find_theme(themes, theme_id);
    const double s = gfx.scale;
    std::string T = info.title;
    // Only ASCII lowercase letters are raised to capitals.
    for (char& c : T)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The size shrinks by 2s until the title fits in m, but never below 18s: at s = 1, a title
    // still too wide at 20 is drawn at 18 anyway.
    double z = 46 * s;
    while (z > 18 * s) {
        if (gfx.text_width(kDisplayFont, T, z, 2 * s) <= m) break;
        z -= 2 * s;
    }
    // A shadow in accent2, offset by 4s, is drawn first, then the title in the text color over it.
    gfx.draw_text(kDisplayFont, T, with_alpha(theme.accent2, 0.9), kAlignLeft, z, x + 4 * s, y + 4 * s, 2 * s);
    const double wT = gfx.draw_text(kDisplayFont, T, theme.text, kAlignLeft, z, x, y, 2 * s);
    // The underline is as long as the drawn title, which draw_text returns.
    gfx.gradient_h(theme.accent, with_alpha(theme.accent2, 0.6), x, y + z + 12 * s, wT, 4 * s);
    // A highlight slides along the underline once every 1 / 0.35, about 2.9 seconds.
    gfx.fill_rect(with_alpha(theme.text, 0.5), x + wT * std::fmod(ui_clock * 0.35, 1.0), y + z + 11 * s, 30 * s,
                  6 * s);
    const std::string second = info.maker + "  " + info.year + "   |   " + info.system;
    // The maker, year and system line is fitted to the same width m.
    gfx.draw_text_fit(kInterfaceFont, second, theme.text_dim, kAlignLeft, 22 * s, x, y + z + 26 * s, m);
}

ScreenRect Frontend::attract_preview_rect() const {
    const int W = gfx.out_w, H = gfx.out_h;
    // The aspect is 4:3, or 3:4 when the picture is rotated; in the square aspect mode it follows
    // the texture's own size instead.
    double a = 4.0 / 3.0;
    if (screen.rotation == 90 || screen.rotation == 270) a = 3.0 / 4.0;
    if (screen.display.aspect_mode == "square" && screen.tex_w > 0 && screen.tex_h > 0)
        a = static_cast<double>(screen.tex_w) / screen.tex_h;
    const int bw = static_cast<int>(0.46 * W);
    const int bh = static_cast<int>(0.8 * H);
    // The preview fits inside a box 46% of the width by 80% of the height, centered in that box.
    // For 1920x1080 at 4:3: the box is 883x864, fh = 662, so the preview is 883x662 at (960, 187).
    const int fh = static_cast<int>(bw / a);
    int w = bw, h = bh;
    if (fh < bh) {
        h = fh;
    } else if (fh > bh) {
        w = static_cast<int>(bh * a);
    }
    ScreenRect r;
    r.x = static_cast<int>(0.5 * W) + (bw - w) / 2;
    r.y = static_cast<int>(0.08 * H) + (bh - h) / 2;
    r.w = w;
    r.h = h;
    return r;
}

void Frontend::draw_hint_bar(const std::vector<std::pair<std::string, std::string>>& hints) {
    const Theme& theme = find_theme(themes, theme_id);
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    // The baseline of the hints, 46s above the bottom, over a fading shade.
    const double b = H - 46 * s;
    gfx.gradient_v(with_alpha(theme.background, 0.0), with_alpha(theme.background, 0.9), 0, b - 16 * s, W, 62 * s);
    double x = 0.06 * W;
    for (const auto& [glyph, caption] : hints)
        x += gfx.draw_button_hint(glyph, caption, theme, input.last_input_from_pad, x, b, 20 * s);
}

// Overlays ---------------------------------------------------------------------------------

void Frontend::draw_capture_overlay() {
    if (!input.capturing) return;
    const Theme& theme = find_theme(themes, theme_id);
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    // The whole screen is darkened behind a centered 640s by 200s panel.
    gfx.fill_rect(black_at(190), 0, 0, W, H);
    const double x = (W - 640 * s) / 2, y = (H - 200 * s) / 2;
    gfx.fill_round_rect(theme.panel, x, y, 640 * s, 200 * s, 12 * s);
    gfx.fill_rect(theme.accent2, x, y, 640 * s, 4 * s);
    gfx.draw_text(kDisplayFont, "PRESS A BUTTON", theme.accent, kAlignCenter, 14 * s, x + 320 * s, y + 30 * s,
                  1.5 * s);
    gfx.draw_text_fit(kInterfaceFont, capture_label, theme.text, kAlignCenter, 30 * s, x + 320 * s, y + 74 * s,
                      600 * s);
    gfx.draw_text(kInterfaceFont, "Key, controller button, stick or trigger.  Esc or wait 6 s to cancel.",
                  theme.text_dim, kAlignCenter, 21 * s, x + 320 * s, y + 130 * s);
}

void Frontend::draw_dialog() {
    if (!modal.open) return;
    const Theme& theme = find_theme(themes, theme_id);
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    gfx.fill_rect(black_at(170), 0, 0, W, H);
    // The dialog is 620s wide but never more than 80% of the output.
    const double D = std::min(620 * s, 0.8 * W);
    const auto lines = gfx.wrap_text(kInterfaceFont, modal.message, 24 * s, D - 60 * s);
    const double n = static_cast<double>(lines.size());
    // The height grows by 28s per wrapped line: three lines at s = 1 give 170 + 84 = 254.
    const double E = (170 + 28 * n) * s;
    const double x = (W - D) / 2, y = (H - E) / 2;
    gfx.fill_round_rect(with_alpha(theme.panel, 0.98), x, y, D, E, 12 * s);
    gfx.fill_rect(theme.accent, x, y, D, 4 * s);
    gfx.draw_text(kDisplayFont, modal.title, theme.accent, kAlignLeft, 16 * s, x + 30 * s, y + 26 * s, 1.5 * s);
    for (size_t k = 0; k < lines.size(); ++k)
        gfx.draw_text(kInterfaceFont, lines[k], theme.text, kAlignLeft, 24 * s, x + 30 * s,
                      y + 64 * s + 28 * s * static_cast<double>(k));
    const size_t b = modal.buttons.size();
    // A dialog without buttons ends after its text.
    if (b == 0) return;
    const double top = y + E - 62 * s;
    // Buttons are 160s wide with 14s gaps, right-aligned 30s inside the panel; the step of 174s is
    // one button plus one gap. With two buttons, the first starts at x + D - 364s.
    double bx = x + D - 30 * s - 160 * s * static_cast<double>(b) - 14 * s * static_cast<double>(b - 1);
    for (size_t i = 0; i < b; ++i, bx += 174 * s) {
        const bool focused = static_cast<int32_t>(i) == modal.focused;
        gfx.fill_round_rect(focused ? theme.accent : with_alpha(theme.text_dim, 0.25), bx, top, 160 * s, 40 * s,
                            6 * s);
        gfx.draw_text(kInterfaceFont, modal.buttons[i], focused ? theme.highlight_text : theme.text, kAlignCenter,
                      24 * s, bx + 80 * s, top + 6 * s);
    }
}

void Frontend::draw_toasts() {
    const Theme& theme = find_theme(themes, theme_id);
    const double s = gfx.scale;
    const double W = gfx.out_w, H = gfx.out_h;
    const double t = ui_clock;
    double c = 0.06 * H;
    // Expired toasts are removed while drawing; i stays the same, so the next toast moves into its
    // place.
    for (size_t i = 0; i < toasts.size();) {
        const Toast& toast_rec = toasts[i];
        const double g = t - toast_rec.time;
        if (g > kToastSeconds) {
            toasts.erase(toasts.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const double T = gfx.text_width(kInterfaceFont, toast_rec.text, 24 * s);
        // A toast slides down 20s into place over its first 0.2 s.
        const double e = ease_out(std::min(5 * g, 1.0));
        // The opacity rises over the first sixth of a second and falls over the last third before
        // kToastSeconds.
        const double a = std::min({3 * (kToastSeconds - g), 6 * g, 1.0});
        const double w = 50 * s + T;
        const double x = (W - w) / 2;
        const double y = c - 20 * s * (1 - e);
        gfx.fill_round_rect(with_alpha(theme.panel, 0.95 * a), x, y, w, 42 * s, 21 * s);
        // Level 1 marks the toast with the error color; any other level uses the accent.
        gfx.fill_rect(with_alpha(toast_rec.level == 1 ? theme.error : theme.accent, a), x + 16 * s, y + 12 * s,
                      4 * s, 18 * s);
        gfx.draw_text(kInterfaceFont, toast_rec.text, with_alpha(theme.text, a), kAlignLeft, 24 * s, x + 30 * s,
                      y + 7 * s);
        // Toasts stack downward, 50s apart, starting at 6% of the height.
        c += 50 * s;
        ++i;
    }
}

}  // namespace vl

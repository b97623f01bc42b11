/*
 * Draws the interface's shapes and text through the window's SDL renderer, always with alpha
 * blending so translucent colours mix with what is already drawn. Solid shapes use the renderer's
 * fill calls or untextured triangle lists built by vertex(). Text comes from glyph atlases that
 * atlas() builds on first use per font and pixel size from the font bytes init() copied, and keeps
 * in the atlases map; text_width, draw_text, draw_text_fit and draw_button_hint all measure and
 * draw through that cache. init() must run before any drawing, and update_metrics() refreshes the
 * output size and the scale that glow uses.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_truetype.h>
#pragma GCC diagnostic pop
// gfx.h includes the header again for the glyph records only.
#undef STB_TRUETYPE_IMPLEMENTATION

#include "fonts.h"
#include "gfx.h"

namespace vl {

namespace {

constexpr double kPi = 3.14159265358979323846;

SDL_Vertex vertex(Color c, double x, double y) {
    SDL_Vertex v;
    v.position.x = static_cast<float>(x);
    v.position.y = static_cast<float>(y);
    v.color.r = color_r(c);
    v.color.g = color_g(c);
    v.color.b = color_b(c);
    v.color.a = color_a(c);
    v.tex_coord.x = 0.0f;
    v.tex_coord.y = 0.0f;
    return v;
}

// Negative values and NaN both fail the first test and give 0, values from 255 up give 255, and
// anything between is truncated, e.g. 45.9 gives 45.
uint8_t clamp_byte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v);
}

}  // namespace

// The embedded fonts are copied into owned vectors, which atlas() later hands to stb_truetype; the
// 1x1 white texture stays null if SDL cannot create it, and init returns true in every case.
bool Gfx::init(SDL_Renderer* r) {
    renderer = r;
    for (int i = 0; i < 2; ++i) {
        EmbeddedData f = font_file(i);
        fonts[i].assign(f.data, f.data + f.size);
    }
    white = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (white) {
        const uint32_t texel = 0xFFFFFFFFu;
        SDL_UpdateTexture(white, nullptr, &texel, 4);
        SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    }
    return true;
}

void Gfx::update_metrics() {
    int w = 0, h = 0;
    // With a texture as target SDL reports the texture's size, not the
    // window's: ask for the window's own output.
    SDL_Texture* target = renderer ? SDL_GetRenderTarget(renderer) : nullptr;
    if (target) SDL_SetRenderTarget(renderer, nullptr);
    // If the query fails or reports an empty output, out_w and out_h keep their previous values
    // (1280 x 800 before the first success); e.g. 2200 x 1440 gives scale min(2.0, 2.0) = 2.
    if (renderer && SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0) {
        out_w = w;
        out_h = h;
    }
    if (target) SDL_SetRenderTarget(renderer, target);
    scale = interface_scale(out_w, out_h);
}

void Gfx::fill_rect(Color c, double x, double y, double w, double h) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color_r(c), color_g(c), color_b(c), color_a(c));
    SDL_FRect rc{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                 static_cast<float>(h)};
    SDL_RenderFillRectF(renderer, &rc);
}

// Top and bottom strips span the full width while the side strips stop short of them (height h -
// 2t), so no pixel is covered twice and translucent borders keep an even alpha at the corners.
void Gfx::stroke_rect(Color c, double x, double y, double w, double h, double t) {
    fill_rect(c, x, y, w, t);
    fill_rect(c, x, y + h - t, w, t);
    fill_rect(c, x, y + t, t, h - 2 * t);
    fill_rect(c, x + w - t, y + t, t, h - 2 * t);
}

void Gfx::fill_round_rect(Color c, double x, double y, double w, double h, double radius) {
    // The radius is capped at half the shorter side so opposite corners never overlap; below 1
    // pixel, or for NaN, a plain rectangle is drawn.
    const double r = std::min(std::min(w, h) / 2.0, radius);
    if (!(r >= 1.0)) {
        fill_rect(c, x, y, w, h);
        return;
    }
    // Vertex 0 is the centre and 28 perimeter vertices follow, 7 per corner: each arc sweeps 90
    // degrees in six 15-degree steps around its own corner centre, starting top-right at -90
    // degrees and running clockwise on screen through bottom-right, bottom-left and top-left.
    SDL_Vertex v[29];
    v[0] = vertex(c, x + w / 2, y + h / 2);
    const double cx[4] = {x + w - r, x + w - r, x + r, x + r};
    const double cy[4] = {y + r, y + h - r, y + h - r, y + r};
    const double start[4] = {-kPi / 2, 0.0, kPi / 2, kPi};
    int n = 1;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 6; ++i) {
            const double a = start[k] + i * (kPi / 2) / 6;
            v[n++] = vertex(c, cx[k] + r * std::cos(a), cy[k] + r * std::sin(a));
        }
    // A fan from the centre: 27 triangles join consecutive perimeter vertices, including the gaps
    // that form the straight edges, and one more closes vertex 28 back to vertex 1, 84 indices in
    // all.
    int idx[84];
    int m = 0;
    for (int i = 2; i <= 28; ++i) {
        idx[m++] = 0;
        idx[m++] = i - 1;
        idx[m++] = i;
    }
    idx[m++] = 0;
    idx[m++] = 28;
    idx[m++] = 1;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, v, 29, idx, 84);
}

void Gfx::geometry_quad(Color c0, Color c1, Color c2, Color c3, double x, double y, double w,
                        double h) {
    SDL_Vertex v[4] = {vertex(c0, x, y), vertex(c1, x + w, y), vertex(c2, x + w, y + h),
                       vertex(c3, x, y + h)};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
}

void Gfx::gradient_v(Color top, Color bottom, double x, double y, double w, double h) {
    geometry_quad(top, top, bottom, bottom, x, y, w, h);
}

void Gfx::gradient_h(Color left, Color right, double x, double y, double w, double h) {
    geometry_quad(left, right, right, left, x, y, w, h);
}

void Gfx::line(Color c, double x1, double y1, double x2, double y2) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color_r(c), color_g(c), color_b(c), color_a(c));
    SDL_RenderDrawLineF(renderer, static_cast<float>(x1), static_cast<float>(y1),
                        static_cast<float>(x2), static_cast<float>(y2));
}

// Vertices 1 to 21 lie on the circle at 18-degree steps, the last repeating the first at angle 2
// pi, so the 20 fan triangles close without wrapping an index.
void Gfx::fill_circle(Color c, double cx, double cy, double r) {
    SDL_Vertex v[22];
    v[0] = vertex(c, cx, cy);
    for (int i = 0; i <= 20; ++i) {
        const double a = i * 2 * kPi / 20;
        v[i + 1] = vertex(c, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    int idx[60];
    for (int i = 1; i <= 20; ++i) {
        idx[3 * (i - 1)] = 0;
        idx[3 * (i - 1) + 1] = i;      // perimeter point i - 1
        idx[3 * (i - 1) + 2] = i + 1;  // perimeter point i
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, v, 22, idx, 60);
}

// Three pill-shaped layers grow outward by 9, 6 and 3 interface units, the widest the faintest;
// with intensity 1 their alphas are 15, 30 and 45, and near the shape the overlapping layers blend
// on top of each other.
void Gfx::glow(Color c, double x, double y, double w, double h, double intensity) {
    const double s = scale;
    const double f = intensity * 0.06;
    const double spread[3] = {9 * s, 6 * s, 3 * s};
    for (int layer = 0; layer < 3; ++layer) {
        const double d = spread[layer];
        const Color lc = make_color(color_r(c), color_g(c), color_b(c),
                                    clamp_byte((layer + 1) * f * 255.0));
        fill_round_rect(lc, x - d, y - d, w + 2 * d, h + 2 * d, h / 2 + d);
    }
}

// The size is clamped to 6..kAtlasMaxPx and any font but 0 becomes font 1. The map entry is
// inserted before the font is checked, so a font that fails to load stays cached as an empty atlas
// (null texture, zero metrics) and is not tried again; std::map references stay valid as later
// atlases are added.
GlyphAtlas& Gfx::atlas(int font, int size) {
    const int px = std::min(std::max(size, 6), kAtlasMaxPx);
    font = font == 0 ? 0 : 1;
    auto key = std::make_pair(font, px);
    auto it = atlases.find(key);
    if (it != atlases.end()) return it->second;

    GlyphAtlas& a = atlases[key];
    a.px = px;
    const std::vector<uint8_t>& data = fonts[font];
    stbtt_fontinfo info;
    if (data.empty() || stbtt_GetFontOffsetForIndex(data.data(), 0) < 0 ||
        !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
        return a;  // no font: every glyph measures 0 and draws nothing

    // Codes 32 to 126 are packed with one texel of padding into a 1024-wide bitmap, e.g. 1024 rows
    // for 32 px and 8192 rows for 192 px; the interface font is oversampled twice horizontally,
    // the display font not.
    const int H = atlas_height(px);
    std::vector<unsigned char> bitmap(size_t(1024) * H, 0);
    stbtt_pack_context pc;
    if (stbtt_PackBegin(&pc, bitmap.data(), 1024, H, 1024, 1, nullptr)) {
        stbtt_PackSetOversampling(&pc, font == 1 ? 2 : 1, 1);
        stbtt_PackFontRange(&pc, data.data(), 0, static_cast<float>(px), 32, 95, a.chars);
        stbtt_PackEnd(&pc);
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    if (ascent != descent)
        a.ascent = static_cast<float>(ascent) * static_cast<float>(px) /
                   static_cast<float>(ascent - descent);

    if (renderer) {
        a.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STATIC, 1024, H);
        if (a.texture) {
            // Coverage becomes alpha over white texels, so the colour and alpha mods set in
            // draw_text tint the glyphs.
            std::vector<uint32_t> texels(bitmap.size());
            for (size_t i = 0; i < bitmap.size(); ++i)
                texels[i] = uint32_t(bitmap[i]) << 24 | 0x00FFFFFFu;
            SDL_UpdateTexture(a.texture, nullptr, texels.data(), 1024 * 4);
            SDL_SetTextureBlendMode(a.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(a.texture,
                                    font == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        }
    }
    return a;
}

double Gfx::text_width(int font, const std::string& text, double size, double spacing) {
    if (text.empty()) return 0.0;
    GlyphAtlas& a = atlas(font, atlas_pixel_size(size));
    const double k = atlas_stretch(size);
    double w = 0.0;
    for (unsigned char c : text) w += a.chars[glyph_code(c) - 32].xadvance * k + spacing;
    return w - spacing;
}

double Gfx::draw_text(int font, const std::string& text, Color c, int align, double size,
                      double x, double y, double spacing) {
    GlyphAtlas& a = atlas(font, atlas_pixel_size(size));
    // Measured before the texture check, so alignment and the returned width hold even when
    // nothing can be drawn.
    const double W = text_width(font, text, size, spacing);
    if (align == kAlignRight)
        x -= W;
    else if (align == kAlignCenter)
        x -= W / 2;
    if (!a.texture || text.empty()) return W;
    SDL_SetTextureColorMod(a.texture, color_r(c), color_g(c), color_b(c));
    SDL_SetTextureAlphaMod(a.texture, color_a(c));
    const float k = static_cast<float>(atlas_stretch(size));
    float p = static_cast<float>(x);
    // The baseline lies one ascent below the top edge y, and glyph offsets are relative to it; for
    // the display font (font 0) pen, baseline and each glyph are snapped to whole pixels so its
    // nearest-sampled glyphs sit on the pixel grid.
    float b = static_cast<float>(y + a.ascent * k);
    const bool pixel_font = font == 0;
    if (pixel_font) {
        p = std::floor(p);
        b = std::floor(b);
    }
    for (unsigned char ch : text) {
        const stbtt_packedchar& g = a.chars[glyph_code(ch) - 32];
        SDL_FRect dst;
        if (pixel_font) {
            dst.x = std::floor(p + g.xoff * k + 0.5f);
            dst.y = std::floor(b + g.yoff * k + 0.5f);
        } else {
            dst.x = p + g.xoff * k;
            dst.y = b + g.yoff * k;
        }
        dst.w = (g.xoff2 - g.xoff) * k;
        dst.h = (g.yoff2 - g.yoff) * k;
        SDL_Rect src{g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0};
        if (src.w > 0 && src.h > 0) SDL_RenderCopyF(renderer, a.texture, &src, &dst);
        p += g.xadvance * k;
        p += static_cast<float>(spacing);
    }
    return W;
}

double Gfx::draw_text_fit(int font, const std::string& text, Color c, int align, double size,
                          double x, double y, double max_width) {
    // Shrinks one unit at a time, no lower than 8, until the text fits; a fitting line moves down
    // by half the size lost (20 shrinking to 17 moves it 1.5) to stay centred. Otherwise
    // characters drop from the end until text plus "..." fits, never fewer than one.
    double s = size;
    // Bounded so that a huge or non-finite size cannot spin here.
    for (int guard = 0; s > 8 && guard < 4096; ++guard) {
        if (text_width(font, text, s) <= max_width) break;
        s -= 1;
    }
    if (text_width(font, text, s) <= max_width)
        return draw_text(font, text, c, align, s, x, y + (size - s) / 2);
    std::string t = text;
    while (t.size() >= 2 && text_width(font, t + "...", s) > max_width) t.pop_back();
    return draw_text(font, t + "...", c, align, s, x, y);
}

std::vector<std::string> Gfx::wrap_text(int font, const std::string& text, double size,
                                        double max_width) {
    return wrap_lines(text, max_width,
                      [&](const std::string& line) { return text_width(font, line, size); });
}

// Controller glyphs A, B, X and Y become circles of diameter 1.24 * size in fixed colours, other
// single-character controller glyphs use the theme text colour, and everything else gets a keycap
// at least as wide as tall. The result adds badge, a 0.35 * size gap, caption and a trailing size:
// size 20 with a 40-wide glyph gives a keycap of max(14 + 40, 25) = 54.
double Gfx::draw_button_hint(const std::string& glyph, const std::string& caption,
                             const Theme& theme, bool from_controller, double x, double y,
                             double size) {
    const double z = size;
    const double G = text_width(kFontInterface, glyph, 0.8 * z);
    const double H = 1.25 * z;
    const double W = std::max(0.7 * z + G, H);
    const Color ink = make_color(0x10, 0x10, 0x10, 255);
    double B;
    if (from_controller && glyph.size() == 1) {
        const double r = 0.62 * z;
        uint32_t rgb;
        switch (glyph[0]) {
            case 'A': rgb = 0x5fd35f; break;
            case 'B': rgb = 0xff5050; break;
            case 'X': rgb = 0x4fa3ff; break;
            case 'Y': rgb = 0xffd23a; break;
            default:
                rgb = uint32_t(color_r(theme.text)) << 16 | uint32_t(color_g(theme.text)) << 8 |
                      color_b(theme.text);
        }
        fill_circle(rgb_alpha(rgb, 242), x + r, y + r, r);
        draw_text(kFontInterface, glyph, ink, kAlignCenter, 0.85 * z, x + r, y + 0.12 * z);
        B = H;
    } else {
        fill_round_rect(make_color(color_r(theme.text), color_g(theme.text), color_b(theme.text), 229), x, y, W, H, 0.25 * z);
        draw_text(kFontInterface, glyph, ink, kAlignCenter, 0.8 * z, x + W / 2, y + 0.2 * z);
        B = W;
    }
    const double cw =
        draw_text(kFontInterface, caption, theme.text, kAlignLeft, z, x + B + 0.35 * z, y + 0.05 * z);
    return cw + B + 0.35 * z + z;
}

}  // namespace vl

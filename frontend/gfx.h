// Immediate-mode 2D drawing over the window's SDL renderer: rectangles,
// rounded rectangles, gradients, circles, glow and text in the two embedded
// fonts. Every length of the interface is a multiple of `scale`.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <stb_truetype.h>

#include "fonts.h"
#include "theme.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vl {

struct GlyphAtlas {
    SDL_Texture* texture = nullptr;  // 1024 texels wide, white with coverage as alpha
    int32_t px = 0;                  // pixel size it was made for
    double ascent = 0.0;             // top of the line to the baseline, pixels
    stbtt_packedchar chars[96] = {};  // codes 32..127; the first 95 are filled
};

// Text alignment of draw_text: (x, y) is the left end, centre or right end
// of the line's top edge.
enum : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// The interface scale for an output size: the reference layout is 1100 x 720
// and the scale never drops below 0.5.
double interface_scale(int out_w, int out_h);

// Above this pixel size text is drawn from the largest atlas, stretched:
// bigger atlases would need textures beyond what renderers accept.
constexpr int kAtlasMaxPx = 192;

// The pixel size of the atlas a drawing size uses: rounded, at least 6, at
// most kAtlasMaxPx.
int atlas_pixel_size(double size);
// How much glyphs from that atlas are stretched (1 up to kAtlasMaxPx).
double atlas_stretch(double size);

// Height of an atlas for a pixel size: the smallest power of two from 1024
// up with 1024 * H >= 140 * px^2.
int atlas_height(int px);

// Word wrap with a caller-given measure (width of one line). Runs of spaces
// collapse, newlines keep blank lines, a word wider than the limit stands
// alone on its line.
std::vector<std::string> wrap_lines(const std::string& text, double max_width,
                                    const std::function<double(const std::string&)>& measure);

// Every byte outside 32..126 is drawn and measured as "?".
inline unsigned char glyph_code(unsigned char c) { return (c < 32 || c > 126) ? '?' : c; }

class Gfx {
public:
    SDL_Renderer* renderer = nullptr;
    int32_t out_w = 1280;
    int32_t out_h = 800;
    double scale = 1.0;
    SDL_Texture* white = nullptr;
    std::map<std::pair<int, int>, GlyphAtlas> atlases;  // by (font, px)
    std::vector<uint8_t> fonts[2];                      // 0 display, 1 interface

    Gfx() = default;
    Gfx(const Gfx&) = delete;
    Gfx& operator=(const Gfx&) = delete;
    // Textures are left to the renderer, which frees them when destroyed.

    bool init(SDL_Renderer* r);
    void update_metrics();

    void fill_rect(Color c, double x, double y, double w, double h);
    void stroke_rect(Color c, double x, double y, double w, double h, double t);
    void fill_round_rect(Color c, double x, double y, double w, double h, double radius);
    void gradient_v(Color top, Color bottom, double x, double y, double w, double h);
    void gradient_h(Color left, Color right, double x, double y, double w, double h);
    void line(Color c, double x1, double y1, double x2, double y2);
    void fill_circle(Color c, double cx, double cy, double r);
    void glow(Color c, double x, double y, double w, double h, double intensity);

    GlyphAtlas& atlas(int font, int size);
    double text_width(int font, const std::string& text, double size, double spacing = 0.0);
    double draw_text(int font, const std::string& text, Color c, int align, double size, double x,
                     double y, double spacing = 0.0);
    double draw_text_fit(int font, const std::string& text, Color c, int align, double size,
                         double x, double y, double max_width);
    std::vector<std::string> wrap_text(int font, const std::string& text, double size,
                                       double max_width);
    double draw_button_hint(const std::string& glyph, const std::string& caption,
                            const Theme& theme, bool from_controller, double x, double y,
                            double size);

private:
    void geometry_quad(Color c0, Color c1, Color c2, Color c3, double x, double y, double w,
                       double h);
};

}  // namespace vl

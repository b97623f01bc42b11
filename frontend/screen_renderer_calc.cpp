// The arithmetic of the screen renderer: orientation, the brightness and
// gamma table, the turned picture, placement, and the scanline, mask and
// mesh data of the CRT effect. Nothing here touches SDL.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "screen_renderer.h"

namespace vl {

namespace {

constexpr double kPi = 3.14159265358979323846;

// lo..hi; a NaN gives def (infinities clamp to the ends).
double sane(double v, double lo, double hi, double def) {
    if (std::isnan(v)) return def;
    return std::min(std::max(v, lo), hi);
}

// Negatives and NaN fail the negated test and give 0; everything else is clamped to 255 and
// truncated, so 254.9 gives 254. Callers add 0.5 where they want rounding.
uint8_t byte_of(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v);
}

}  // namespace

// Every consumer below reads these numbers rather than the raw settings; for example a brightness
// of 7 becomes 4 and a NaN gamma becomes 1.
DisplayNumbers sane_display_numbers(const DisplaySettings& d) {
    DisplayNumbers n;
    n.scanlines = sane(d.scanlines, 0.0, 1.0, 0.45);
    n.curvature = sane(d.curvature, 0.0, 1.0, 0.0);
    n.mask_strength = sane(d.mask_strength, 0.0, 1.0, 0.35);
    n.glow = sane(d.glow, 0.0, 1.0, 0.0);
    n.brightness = sane(d.brightness, 0.0, 4.0, 1.0);
    n.gamma = sane(d.gamma, 0.1, 10.0, 1.0);
    n.zoom = sane(d.zoom, 0.1, 4.0, 1.0);
    return n;
}

// "yoko" forces no turn; "tate" keeps a native turn but turns an unturned game by 270; any other
// string keeps the native rotation. Example: tate with native 90 gives 90, with native 0 gives
// 270.
int effective_rotation(const std::string& orientation, int native_rotation) {
    if (orientation == "yoko") return 0;
    if (orientation == "tate") return native_rotation == 0 ? 270 : native_rotation;
    return native_rotation;
}

int ScreenRenderer::effective_rotation(int native_rotation) const {
    return vl::effective_rotation(display.orientation, native_rotation);
}

// True when the stored picture was built with another rotation, brightness or gamma than the
// current settings give, so the caller knows to convert again; before the first conversion, when
// tex_w is below 1, there is nothing to redo.
bool ScreenRenderer::picture_outdated(int native_rotation) const {
    if (tex_w < 1) return false;
    // Every conversion brings the table's keys up to date.
    const DisplayNumbers n = sane_display_numbers(display);
    return effective_rotation(native_rotation) != rotation || n.brightness != lut_brightness ||
           n.gamma != lut_gamma;
}

// Entry i is (i/255)^(1/gamma) * brightness * 255, rounded by the added 0.5; with gamma 1 and
// brightness 2, 100 maps to 200 and every input from 128 up maps to 255. gamma must not be zero,
// which sane_display_numbers ensures.
void build_lut(uint8_t lut[256], double brightness, double gamma) {
    for (int i = 0; i < 256; ++i)
        lut[i] = byte_of(std::pow(i / 255.0, 1.0 / gamma) * brightness * 255.0 + 0.5);
}

// Returns true when the texture size changed, so the caller must recreate its texture. Each row
// supplies W pixels of 4 bytes read in native byte order.
bool ScreenRenderer::convert_frame(const VideoFrame& frame, int native_rotation) {
    const int W = frame.width, H = frame.height;
    frame_aspect = frame.aspect;
    rotation = effective_rotation(native_rotation);
    rotated = rotation == 90 || rotation == 270;
    src_lines = H;

    // A quarter turn swaps width and height: a 320x240 frame at 90 or 270 gives a 240x320 texture.
    const int nw = rotated ? H : W, nh = rotated ? W : H;
    bool resized = false;
    if (nw != tex_w || nh != tex_h) {
        tex_w = nw;
        tex_h = nh;
        pixels.assign(size_t(nw) * nh, 0);
        resized = true;
    }

    const DisplayNumbers n = sane_display_numbers(display);
    // The table is rebuilt only when the sanitised brightness or gamma differs from the keys it
    // was built with, the same keys picture_outdated compares.
    if (!lut_valid || n.brightness != lut_brightness || n.gamma != lut_gamma) {
        build_lut(lut, n.brightness, n.gamma);
        lut_valid = true;
        lut_brightness = n.brightness;
        lut_gamma = n.gamma;
    }
    // With both at 1 the table is the identity, so the per-pixel lookup is skipped.
    const bool map = n.brightness != 1.0 || n.gamma != 1.0;

    // A pitch shorter than a row (or negative) would read outside the rows.
    const int64_t pitch = frame.pitch >= int64_t(W) * 4 ? frame.pitch : int64_t(W) * 4;
    const auto* base = reinterpret_cast<const uint8_t*>(frame.pixels);
    for (int i = 0; i < H; ++i) {
        const uint8_t* row = base + i * pitch;
        for (int j = 0; j < W; ++j) {
            uint32_t p;
            std::memcpy(&p, row + 4 * size_t(j), 4);
            // Only the low three bytes pass through the table; the top byte is dropped and forced
            // to 0xFF when stored.
            if (map)
                p = uint32_t(lut[(p >> 16) & 0xFF]) << 16 | uint32_t(lut[(p >> 8) & 0xFF]) << 8 |
                    lut[p & 0xFF];
            int r, c;
            // Destination row and column of source (i, j). Example at 90 with W 320 and H 240:
            // source (0, 0) lands at row 0, column 239, the right end of the first texture row of
            // width 240.
            switch (rotation) {
                case 90: r = j; c = H - 1 - i; break;
                case 180: r = H - 1 - i; c = W - 1 - j; break;
                case 270: r = W - 1 - j; c = i; break;
                default: r = i; c = j; break;
            }
            pixels[size_t(r) * tex_w + c] = p | 0xFF000000u;
        }
    }
    return resized;
}

ScreenRect ScreenRenderer::layout(int ow, int oh) const {
    // With no picture, or an empty output, the whole output is returned.
    if (tex_w < 1 || tex_h < 1 || ow < 1 || oh < 1) return ScreenRect{0, 0, ow, oh};
    const double m = double(ow) / oh;
    double a;
    const bool square = display.aspect_mode == "square";
    const bool stretch = display.aspect_mode == "stretch";
    // square uses the texture's own width-to-height ratio, stretch the output's so the picture
    // fills it, and the default the frame's aspect, inverted for a quarter-turned picture.
    if (square)
        a = double(tex_w) / tex_h;
    else if (stretch)
        a = m;
    else {
        a = frame_aspect;
        // An aspect from a frame that is not positive and finite would make
        // the sizes meaningless.
        if (!(a > 0.0) || !std::isfinite(a)) a = 4.0 / 3.0;
        if (rotated) a = 1.0 / a;
    }
    double w, h;
    // Fit inside the output: an output wider than the picture fixes the height, otherwise the
    // width. Example: 1920x1080 (m about 1.78) with a 4/3 gives h 1080 and w 1440.
    if (m > a) {
        h = oh;
        w = a * oh;
    } else {
        w = ow;
        h = ow / a;
    }
    if (!stretch) {
        if (display.integer_scaling) {
            // Integer scaling snaps the height to a whole multiple of tex_h: square takes the
            // largest multiple fitting both axes, otherwise the multiple below the fitted height,
            // with the width following the aspect, capped at the output. With h 1080 and tex_h
            // 240, k is 4, h 960 and w 1280 for 4/3. When k is 0 the fitted size stays.
            const int k = square ? std::min(oh / tex_h, ow / tex_w)
                                 : static_cast<int>(std::floor(h / tex_h));
            if (k > 0) {
                h = double(tex_h) * k;
                w = square ? double(tex_w) * k : a * h;
                w = std::min(w, double(ow));
            }
        } else {
            // Zoom can make the rectangle larger than the output; the centring below then gives
            // negative x and y.
            const double z = sane_display_numbers(display).zoom;
            w *= z;
            h *= z;
        }
    }
    ScreenRect r;
    r.x = static_cast<int32_t>((ow - w) / 2);
    r.y = static_cast<int32_t>((oh - h) / 2);
    r.w = static_cast<int32_t>(w);
    r.h = static_cast<int32_t>(h);
    return r;
}

// Four texels per source line on a raised cosine: positions 0 to 3 sample -3/8, -1/8, 1/8 and 3/8
// of a cycle, so the middle two are bright and the edges dark. At depth 1 that gives 37, 217, 217,
// 37; depth 0 gives all 255. Empty when src_lines is not positive.
std::vector<uint32_t> scanline_texels(int src_lines, double depth) {
    std::vector<uint32_t> out(src_lines > 0 ? size_t(src_lines) * 4 : 0);
    for (size_t t = 0; t < out.size(); ++t) {
        const double v = 0.5 + 0.5 * std::cos(2 * kPi * (((t % 4) + 0.5) * 0.25 - 0.5));
        const uint32_t g = byte_of((1.0 - (1.0 - v) * depth) * 255.0);
        out[t] = 0xFF000000u | g << 16 | g << 8 | g;
    }
    return out;
}

// Each texel has one channel at 255, cycling red, green, blue along x, and the other two at (1 -
// strength) * 255. For every mask except aperture, rows 2 and 3 of each group of 4 shift the cycle
// by two columns; shadow also dims odd rows.
std::vector<uint32_t> mask_texels(int w, int h, const std::string& mask, double strength) {
    if (w < 1 || h < 1) return {};
    std::vector<uint32_t> out(size_t(w) * h);
    const uint32_t d = byte_of((1.0 - strength) * 255.0);
    const bool aperture = mask == "aperture";
    const bool shadow = mask == "shadow";
    for (int y = 0; y < h; ++y) {
        const int shift = (!aperture && (y & 2)) ? 2 : 0;
        const bool dim = shadow && (y & 1);
        for (int x = 0; x < w; ++x) {
            const int phase = (x + shift) % 3;
            uint32_t ch[3] = {d, d, d};
            ch[phase] = 255;
            if (dim)
                for (auto& c : ch) c = c * 58986 / 65536;
            out[size_t(y) * w + x] = 0xFF000000u | ch[0] << 16 | ch[1] << 8 | ch[2];
        }
    }
    return out;
}

// Upscale factor for the texture: the ceiling of the larger of the two stretch ratios, held to
// 2..6, or 1 when neither ratio exceeds 1. Example: 240 lines into 1080 is 4.5, so 5.
int sharp_factor(int dst_w, int dst_h, int tex_w, int tex_h) {
    if (tex_w < 1 || tex_h < 1) return 1;
    const double e = std::max(double(dst_w) / tex_w, double(dst_h) / tex_h);
    const double k = std::ceil(e);
    if (!(k >= 2)) return 1;
    if (k > 6) return 6;
    return static_cast<int>(k);
}

// Lays a kMeshCols by kMeshRows grid over dst with two triangles per cell. Each point's offset
// from the centre is scaled by g = (1+k)/(k*r²+1), r² being its squared normalised distance, so
// the centre spreads by 1+k, edge midpoints stay put and corners (r² 2) pull in to (1+k)/(1+2k).
// Vertex colour darkens by the sixth power of the larger normalised coordinate, down to 1 -
// 0.35*curvature at the border; u and v stay on the even grid, so the texture bends with the mesh.
void crt_mesh(const ScreenRect& dst, double curvature, double opacity,
              std::vector<MeshVertex>& vertices, std::vector<int>& indices) {
    const double k = curvature * 0.12;
    const double cx = dst.x + dst.w / 2.0, cy = dst.y + dst.h / 2.0;
    const uint8_t alpha = byte_of(opacity * 255.0);
    vertices.resize(size_t(kMeshCols) * kMeshRows);
    for (int r = 0; r < kMeshRows; ++r) {
        const double v = double(r) / (kMeshRows - 1), ny = 2 * v - 1;
        for (int q = 0; q < kMeshCols; ++q) {
            const double u = double(q) / (kMeshCols - 1), nx = 2 * u - 1;
            const double g = k > 0 ? (1 + k) / ((nx * nx + ny * ny) * k + 1) : 1.0;
            uint8_t c = 255;
            if (curvature > 0)
                c = byte_of((1 - 0.35 * curvature * std::pow(std::max(std::fabs(nx), std::fabs(ny)), 6)) *
                            255.0);
            MeshVertex& mv = vertices[size_t(r) * kMeshCols + q];
            mv.x = static_cast<float>(cx + dst.w * g * nx / 2);
            mv.y = static_cast<float>(cy + dst.h * g * ny / 2);
            mv.r = mv.g = mv.b = c;
            mv.a = alpha;
            mv.u = static_cast<float>(u);
            mv.v = static_cast<float>(v);
        }
    }
    indices.clear();
    indices.reserve(size_t(kMeshRows - 1) * (kMeshCols - 1) * 6);
    for (int r = 0; r < kMeshRows - 1; ++r)
        for (int q = 0; q < kMeshCols - 1; ++q) {
            // tl is the cell's top-left vertex; the triangles are top-left, top-right,
            // bottom-right and top-left, bottom-right, bottom-left.
            const int tl = kMeshCols * r + q;
            indices.insert(indices.end(), {tl, tl + 1, tl + kMeshCols + 1, tl, tl + kMeshCols + 1,
                                           tl + kMeshCols});
        }
}

}  // namespace vl

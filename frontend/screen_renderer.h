// The game picture on screen: upload (turned, through the brightness and
// gamma table), placement (aspect mode, integer scaling, zoom) and drawing,
// plain or through the CRT effect (sharp pre-scale, glow, scanlines, mask,
// curved and vignetted mesh); also the wallpaper around the picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game_adapter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vl {

struct DisplaySettings {
    std::string orientation = "auto";     // "auto", "tate", "yoko"
    std::string aspect_mode = "original";  // "original", "square", "stretch"
    bool integer_scaling = true;
    std::string filter = "nearest";  // "nearest", "linear", "sharp"
    bool vsync = true;
    bool fullscreen = false;
    bool crt = false;
    double scanlines = 0.45;
    double curvature = 0.0;
    std::string mask = "none";  // "none", "aperture", "shadow"
    double mask_strength = 0.35;
    double glow = 0.0;
    double brightness = 1.0;
    double gamma = 1.0;
    double zoom = 1.0;
    std::string border = "theme";  // "theme", "black", "image"
    std::string wallpaper;
    bool operator==(const DisplaySettings&) const = default;
};

// The numbers of the display settings as the renderer uses them. They come
// from a file the user can edit, so each is held to a sane range (a NaN takes
// the default): the picture degrades instead of the conversions going wrong.
struct DisplayNumbers {
    double scanlines, curvature, mask_strength, glow, brightness, gamma, zoom;
};
DisplayNumbers sane_display_numbers(const DisplaySettings& d);

struct ScreenRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Rotation in degrees for an orientation setting and the game's native one.
int effective_rotation(const std::string& orientation, int native_rotation);

// Brightness and gamma table: (i/255)^(1/gamma) * brightness * 255 + 0.5,
// clamped to [0, 255].
void build_lut(uint8_t lut[256], double brightness, double gamma);

// Scanline profile: 4 texels per source line (dark, bright, bright, dark),
// opaque greys as ARGB8888 words.
std::vector<uint32_t> scanline_texels(int src_lines, double depth);

// Phosphor mask of w x h texels (ARGB8888): "aperture" columns, or the
// shifted pattern for any other name, dimmed on odd rows for "shadow".
std::vector<uint32_t> mask_texels(int w, int h, const std::string& mask, double strength);

// Pre-scale factor of the "sharp" filter: ceil of the larger enlargement,
// below 2 taken as 1, above 6 as 6.
int sharp_factor(int dst_w, int dst_h, int tex_w, int tex_h);

struct MeshVertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};
constexpr int kMeshCols = 33;
constexpr int kMeshRows = 25;
// The curved, vignetted grid through which the CRT picture is drawn:
// 825 vertices and 4,608 indices.
void crt_mesh(const ScreenRect& dst, double curvature, double opacity,
              std::vector<MeshVertex>& vertices, std::vector<int>& indices);

// Largest CRT composition and mask (per side and in total); a larger picture
// (a zoomed one on a big screen) is drawn plainly.
constexpr int kCrtMaxSide = 8192;
constexpr int64_t kCrtMaxPixels = int64_t(4096) * 4096;
// Largest wallpaper accepted, in pixels per side and in total.
constexpr int kWallpaperMaxSide = 16384;
constexpr int64_t kWallpaperMaxPixels = int64_t(40) << 20;

class ScreenRenderer {
public:
    DisplaySettings display;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* game_tex = nullptr;
    SDL_Texture* sharp_tex = nullptr;
    SDL_Texture* crt_tex = nullptr;
    SDL_Texture* scan_tex = nullptr;
    SDL_Texture* mask_tex = nullptr;
    SDL_Texture* glow_tex = nullptr;
    int32_t tex_w = 0, tex_h = 0;
    int32_t rotation = 0;
    int32_t src_lines = 0;
    std::vector<uint32_t> pixels;
    uint8_t lut[256] = {};
    bool lut_valid = false;
    double lut_brightness = -1.0, lut_gamma = -1.0;
    int32_t sharp_w = 0, sharp_h = 0;
    int32_t crt_w = 0, crt_h = 0;
    int32_t scan_lines_key = 0;
    int32_t mask_w = -1, mask_h = 0;
    double scan_depth_key = -1.0;
    std::string mask_name_key;
    double mask_depth_key = -1.0;
    bool rotated = false;
    bool scan_rotated_key = false;
    SDL_Texture* wallpaper_tex = nullptr;
    std::string wallpaper_key;
    double frame_aspect = 4.0 / 3.0;
    std::string wallpaper_error;  // why the last wallpaper was refused; empty when none
    // Counts the uploaded pictures: what a cached drawing of one belongs to.
    uint64_t picture_serial = 0;
    uint64_t sharp_serial = 0;  // the picture that sharp_tex holds, when sharp_current
    // The plain picture scaled to its rectangle, for drawing it again inside a clip.
    SDL_Texture* plain_tex = nullptr;
    bool plain_current = false;
    uint64_t plain_serial = 0;
    const SDL_Texture* plain_source = nullptr;
    int plain_mode = 0;
    bool sharp_current = false;
    // False draws every frame from scratch (the reference the caches are
    // checked against): the CRT composition and mesh are made anew each time.
    bool caches = true;
    // What crt_tex holds; crt_valid false when nothing reusable.
    struct CrtKey {
        uint64_t serial = 0;
        int32_t w = 0, h = 0;
        const void* source = nullptr;
        double glow = 0, scanlines = 0, mask_strength = 0;
        int32_t src_lines = 0;
        bool rotated = false;
        bool linear = false;
        std::string mask;
        bool operator==(const CrtKey&) const = default;
    };
    CrtKey crt_key;
    bool crt_valid = false;
    // The curved mesh of the last draw and what it was made for.
    std::vector<MeshVertex> mesh;
    std::vector<int> mesh_indices;
    std::vector<int> clip_indices;  // the cells of the mesh inside the clip rectangle
    ScreenRect mesh_dst;
    double mesh_curvature = -1.0, mesh_opacity = -1.0;
    // The curved mesh as SDL's software rasteriser draws it, for an opaque
    // picture: per pixel of the rectangle, which texel of crt_tex lands there
    // (index + 1, 0 where the mesh leaves the backdrop) and the vignette's
    // shade. Made once per rectangle and curvature by drawing through the mesh
    // itself, so warping with it gives the mesh's very pixels, far cheaper.
    std::vector<uint32_t> warp_map;
    std::vector<uint8_t> warp_shade;
    std::vector<uint32_t> warp_src;  // crt_tex read back
    SDL_Texture* warp_tex = nullptr;   // the warped picture, streaming
    ScreenRect warp_dst;
    double warp_curvature = -1.0;
    bool warp_ready = false;       // warp_map and warp_shade fit warp_dst and warp_curvature
    uint64_t warp_serial = 0;      // crt_key.serial that warp_tex shows
    bool warp_current = false;

    ScreenRenderer() = default;
    ScreenRenderer(const ScreenRenderer&) = delete;
    ScreenRenderer& operator=(const ScreenRenderer&) = delete;
    // Textures are left to the renderer, which frees them when destroyed.

    bool set_renderer(SDL_Renderer* r);
    int effective_rotation(int native_rotation) const;
    void upload_frame(const VideoFrame& frame, int native_rotation);
    void recreate_game_texture();
    ScreenRect layout(int ow, int oh) const;
    SDL_Texture* wallpaper_texture(SDL_Renderer* r);
    void draw(const ScreenRect& dst, double opacity);

    // True when the picture on show was converted for another brightness,
    // gamma or orientation than the settings now ask for.
    bool picture_outdated(int native_rotation) const;

    // The CPU half of upload_frame: turns the frame into `pixels` through the
    // table and sets the sizes; true when the texture size changed.
    bool convert_frame(const VideoFrame& frame, int native_rotation);

private:
    void compose_crt(SDL_Texture* S, const DisplayNumbers& n);
    bool make_warp(const ScreenRect& dst, double curvature);
    bool draw_warped(const ScreenRect& dst, bool recomposed);
};

}  // namespace vl

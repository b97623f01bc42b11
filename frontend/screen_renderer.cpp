#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "platform.h"
#include "screen_renderer.h"

namespace vl {

// The mesh is handed to SDL as it is kept.
static_assert(sizeof(MeshVertex) == sizeof(SDL_Vertex) && offsetof(MeshVertex, r) == offsetof(SDL_Vertex, color) &&
              offsetof(MeshVertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

void destroy(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

uint8_t byte_of(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v);
}

SDL_Texture* make_target(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SDL_Texture* make_static(SDL_Renderer* r, const std::vector<uint32_t>& texels, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t) SDL_UpdateTexture(t, nullptr, texels.data(), w * 4);
    return t;
}

}  // namespace

bool ScreenRenderer::set_renderer(SDL_Renderer* r) {
    renderer = r;
    return true;
}

void ScreenRenderer::recreate_game_texture() {
    destroy(game_tex);
    destroy(glow_tex);
    if (renderer && tex_w > 0 && tex_h > 0)
        game_tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, tex_w, tex_h);
}

void ScreenRenderer::upload_frame(const VideoFrame& frame, int native_rotation) {
    if (!frame.pixels || frame.width < 1 || frame.height < 1) return;
    const bool resized = convert_frame(frame, native_rotation);
    picture_serial += 1;
    if (resized || !game_tex) recreate_game_texture();
    if (game_tex) SDL_UpdateTexture(game_tex, nullptr, pixels.data(), 4 * tex_w);
}

SDL_Texture* ScreenRenderer::wallpaper_texture(SDL_Renderer* r) {
    if (display.wallpaper == wallpaper_key) return wallpaper_tex;
    destroy(wallpaper_tex);
    wallpaper_key = display.wallpaper;
    wallpaper_error.clear();
    if (wallpaper_key.empty() || !r) return nullptr;

    std::vector<uint8_t> bytes;
    if (!read_file(wallpaper_key, bytes) || bytes.empty() ||
        bytes.size() > size_t(std::numeric_limits<int>::max())) {
        wallpaper_error = "cannot read " + wallpaper_key;
        return nullptr;
    }
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    // Look at the size first: a small file can declare an enormous picture.
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &n) || w < 1 || h < 1) {
        wallpaper_error = "not a PNG or JPEG image: " + wallpaper_key;
        SDL_Log("wallpaper %s: not a PNG or JPEG image", wallpaper_key.c_str());
        return nullptr;
    }
    if (w > kWallpaperMaxSide || h > kWallpaperMaxSide || int64_t(w) * h > kWallpaperMaxPixels) {
        wallpaper_error = format("image too large (%d x %d): ", w, h) + wallpaper_key;
        SDL_Log("wallpaper %s: image too large (%d x %d)", wallpaper_key.c_str(), w, h);
        return nullptr;
    }
    unsigned char* rgba = stbi_load_from_memory(bytes.data(), len, &w, &h, &n, 4);
    if (!rgba) {
        wallpaper_error = "cannot decode " + wallpaper_key;
        SDL_Log("wallpaper %s: cannot decode", wallpaper_key.c_str());
        return nullptr;
    }
    wallpaper_tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (wallpaper_tex) {
        SDL_UpdateTexture(wallpaper_tex, nullptr, rgba, w * 4);
        SDL_SetTextureScaleMode(wallpaper_tex, SDL_ScaleModeLinear);
    }
    stbi_image_free(rgba);
    return wallpaper_tex;
}

void ScreenRenderer::draw(const ScreenRect& dst, double opacity) {
    if (!game_tex || !renderer || dst.w <= 0 || dst.h <= 0) return;
    SDL_Texture* const target = SDL_GetRenderTarget(renderer);
    const bool targets = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
    const DisplayNumbers n = sane_display_numbers(display);
    const SDL_Rect dr{dst.x, dst.y, dst.w, dst.h};

    SDL_SetTextureScaleMode(game_tex,
                            display.filter == "linear" ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_Texture* S = game_tex;

    if (display.filter == "sharp" && targets) {
        const int k = sharp_factor(dst.w, dst.h, tex_w, tex_h);
        if (sharp_w != k * tex_w || sharp_h != k * tex_h) {
            destroy(sharp_tex);
            sharp_w = k * tex_w;
            sharp_h = k * tex_h;
            sharp_tex = make_target(renderer, sharp_w, sharp_h);
        }
        if (sharp_tex && SDL_SetRenderTarget(renderer, sharp_tex) == 0) {
            SDL_SetTextureBlendMode(game_tex, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, game_tex, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, target);
            S = sharp_tex;
        }
    }

    const uint8_t alpha = byte_of(opacity * 255.0);
    auto plain = [&](bool with_opacity) {
        SDL_SetTextureBlendMode(S, with_opacity && opacity < 1.0 ? SDL_BLENDMODE_BLEND
                                                                 : SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(S, with_opacity ? alpha : 255);
        SDL_RenderCopy(renderer, S, nullptr, &dr);
        SDL_SetTextureAlphaMod(S, 255);
    };
    if (!display.crt) {
        plain(true);
        return;
    }

    // CRT composition at the destination size.
    if (!targets || dst.w > kCrtMaxSide || dst.h > kCrtMaxSide ||
        int64_t(dst.w) * dst.h > kCrtMaxPixels) {
        plain(false);
        return;
    }
    if (crt_w != dst.w || crt_h != dst.h) {
        destroy(crt_tex);
        crt_w = dst.w;
        crt_h = dst.h;
        crt_tex = make_target(renderer, dst.w, dst.h);
        mask_w = -1;
        crt_valid = false;
    }
    if (!crt_tex) {
        plain(false);
        return;
    }
    // A picture composed before at this size and with these settings (a
    // paused game) is still in crt_tex.
    CrtKey key;
    key.serial = picture_serial;
    key.w = dst.w;
    key.h = dst.h;
    key.source = S;
    key.glow = n.glow;
    key.scanlines = n.scanlines;
    key.mask_strength = n.mask_strength;
    key.src_lines = src_lines;
    key.rotated = rotated;
    key.linear = display.filter == "linear";
    const bool reuse = caches && crt_valid && crt_key.serial == key.serial && crt_key.w == key.w &&
                       crt_key.h == key.h && crt_key.source == key.source && crt_key.glow == key.glow &&
                       crt_key.scanlines == key.scanlines && crt_key.mask_strength == key.mask_strength &&
                       crt_key.src_lines == key.src_lines && crt_key.rotated == key.rotated && crt_key.linear == key.linear &&
                       crt_key.mask == display.mask && display.filter != "sharp";
    if (!reuse) {
        crt_valid = false;
        if (SDL_SetRenderTarget(renderer, crt_tex) != 0) {
            plain(false);
            return;
        }
        compose_crt(S, n);
        SDL_SetRenderTarget(renderer, target);
        key.mask = display.mask;
        crt_key = std::move(key);
        crt_valid = true;
    }

    const uint8_t a = byte_of(opacity * 255.0);
    SDL_SetTextureBlendMode(crt_tex, SDL_BLENDMODE_BLEND);
    if (n.curvature <= 0.0) {
        // Flat and without vignette: the composition as it is, one copy.
        SDL_SetTextureAlphaMod(crt_tex, a);
        SDL_RenderCopy(renderer, crt_tex, nullptr, &dr);
        SDL_SetTextureAlphaMod(crt_tex, 255);
        return;
    }
    if (!caches || mesh.empty() || !(mesh_dst == dst) || mesh_curvature != n.curvature || mesh_opacity != opacity) {
        crt_mesh(dst, n.curvature, opacity, mesh, mesh_indices);
        mesh_dst = dst;
        mesh_curvature = n.curvature;
        mesh_opacity = opacity;
    }
    SDL_RenderGeometry(renderer, crt_tex, reinterpret_cast<const SDL_Vertex*>(mesh.data()),
                       static_cast<int>(mesh.size()), mesh_indices.data(), static_cast<int>(mesh_indices.size()));
}

// Steps 6 to 9 of the CRT effect, on crt_tex as the render target: the
// picture, its glow, the scanlines and the mask.
void ScreenRenderer::compose_crt(SDL_Texture* S, const DisplayNumbers& n) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_SetTextureBlendMode(S, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(S, 255);
    SDL_RenderCopy(renderer, S, nullptr, nullptr);

    if (n.glow > 0.01) {
        if (!glow_tex) {
            int gw = tex_w / 4, gh = tex_h / 4;
            if (gw < 2) gw = 1;
            if (gh < 2) gh = 1;
            glow_tex = make_target(renderer, gw, gh);
        }
        if (glow_tex && SDL_SetRenderTarget(renderer, glow_tex) == 0) {
            SDL_SetTextureScaleMode(game_tex, SDL_ScaleModeLinear);
            SDL_SetTextureBlendMode(game_tex, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, game_tex, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, crt_tex);
            SDL_SetTextureBlendMode(glow_tex, SDL_BLENDMODE_ADD);
            SDL_SetTextureAlphaMod(glow_tex, byte_of(n.glow * 140.0));
            SDL_RenderCopy(renderer, glow_tex, nullptr, nullptr);
        }
    }

    if (n.scanlines > 0.01 && src_lines > 0) {
        if (!scan_tex || scan_lines_key != src_lines || scan_depth_key != n.scanlines ||
            scan_rotated_key != rotated) {
            destroy(scan_tex);
            scan_lines_key = src_lines;
            scan_depth_key = n.scanlines;
            scan_rotated_key = rotated;
            const auto texels = scanline_texels(src_lines, n.scanlines);
            const int len = 4 * src_lines;
            scan_tex = rotated ? make_static(renderer, texels, len, 1)
                               : make_static(renderer, texels, 1, len);
            if (scan_tex) {
                SDL_SetTextureScaleMode(scan_tex, SDL_ScaleModeLinear);
                SDL_SetTextureBlendMode(scan_tex, SDL_BLENDMODE_MOD);
            }
        }
        if (scan_tex) SDL_RenderCopy(renderer, scan_tex, nullptr, nullptr);
    }

    if (display.mask != "none" && n.mask_strength > 0.01) {
        if (!mask_tex || mask_w != crt_w || mask_h != crt_h || mask_name_key != display.mask ||
            mask_depth_key != n.mask_strength) {
            destroy(mask_tex);
            mask_w = crt_w;
            mask_h = crt_h;
            mask_name_key = display.mask;
            mask_depth_key = n.mask_strength;
            mask_tex = make_static(renderer, mask_texels(crt_w, crt_h, display.mask, n.mask_strength),
                                   crt_w, crt_h);
            if (mask_tex) SDL_SetTextureBlendMode(mask_tex, SDL_BLENDMODE_MOD);
        }
        if (mask_tex) SDL_RenderCopy(renderer, mask_tex, nullptr, nullptr);
        const uint8_t c = byte_of(n.mask_strength * 28.0);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_ADD);
        SDL_SetRenderDrawColor(renderer, c, c, c, 255);
        SDL_RenderFillRect(renderer, nullptr);
    }
}

}  // namespace vl

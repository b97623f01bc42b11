/*
 * Uploads each game picture into a streaming texture and draws it into a rectangle, either plainly
 * or through the CRT composition. draw() picks a source texture (the game texture, or its
 * whole-factor pre-scale for the "sharp" filter), then either copies it or composes picture, glow,
 * scanlines and mask into crt_tex and lays that through a curved mesh. The cached drawings of a
 * picture (pre-scale, clip copy, composition, warp) are tagged with picture_serial, which
 * upload_frame bumps for each picture, so a paused game reuses them. On SDL's software renderer an
 * opaque curved picture goes through a per-pixel warp map measured once from the mesh. The
 * wallpaper is decoded from PNG or JPEG with stb_image after its declared size is checked.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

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

// Takes the member by reference and nulls it, so the same texture is never destroyed twice; a null
// texture is skipped.
void destroy(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

// Clamps to [0, 255] and truncates; NaN fails v > 0.0 and gives 0. E.g. 0.5 * 255 = 127.5 gives
// 127.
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

// texels must hold w * h words; on a failed creation null is returned and no upload is tried.
SDL_Texture* make_static(SDL_Renderer* r, const std::vector<uint32_t>& texels, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t) SDL_UpdateTexture(t, nullptr, texels.data(), w * 4);
    return t;
}

}  // namespace

// Only stores the pointer; textures already made are not touched here.
bool ScreenRenderer::set_renderer(SDL_Renderer* r) {
    renderer = r;
    return true;
}

// glow_tex is dropped as well because compose_crt sizes it from tex_w and tex_h; it is remade
// there on its next use. game_tex stays null without a renderer or a size.
void ScreenRenderer::recreate_game_texture() {
    destroy(game_tex);
    destroy(glow_tex);
    if (renderer && tex_w > 0 && tex_h > 0)
        game_tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, tex_w, tex_h);
}

// A null or empty frame is ignored and keeps the previous picture and serial. Every accepted frame
// bumps picture_serial, which makes the sharp, clip, CRT and warp caches stale even at an
// unchanged size.
void ScreenRenderer::upload_frame(const VideoFrame& frame, int native_rotation) {
    if (!frame.pixels || frame.width < 1 || frame.height < 1) return;
    const bool resized = convert_frame(frame, native_rotation);
    picture_serial += 1;
    // The texture is remade only when convert_frame reports a new size or an earlier creation
    // failed.
    if (resized || !game_tex) recreate_game_texture();
    if (game_tex) SDL_UpdateTexture(game_tex, nullptr, pixels.data(), 4 * tex_w);
}

// Cached by path: while display.wallpaper is unchanged the last result is returned, a null one
// after a failure too, so a bad file is read and logged once rather than every frame.
SDL_Texture* ScreenRenderer::wallpaper_texture(SDL_Renderer* r) {
    if (display.wallpaper == wallpaper_key) return wallpaper_tex;
    destroy(wallpaper_tex);
    wallpaper_key = display.wallpaper;
    wallpaper_error.clear();
    // The key is recorded even here, so with no path or no renderer this returns null until the
    // path changes.
    if (wallpaper_key.empty() || !r) return nullptr;

    std::vector<uint8_t> bytes;
    // stb_image takes an int length, hence the cap at the largest int.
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
    // The product is taken in 64 bits because two sides of 16384 overflow int. E.g. 8000 x 6000 =
    // 48,000,000 exceeds 40 << 20 = 41,943,040 and is refused.
    if (w > kWallpaperMaxSide || h > kWallpaperMaxSide || int64_t(w) * h > kWallpaperMaxPixels) {
        wallpaper_error = format("image too large (%d x %d): ", w, h) + wallpaper_key;
        SDL_Log("wallpaper %s: image too large (%d x %d)", wallpaper_key.c_str(), w, h);
        return nullptr;
    }
    // Asking for 4 channels gives RGBA bytes whatever the file holds, which the ABGR8888 texture
    // format matches on a little-endian machine.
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
    // The decoded pixels are freed whether or not the texture was made; a failed texture leaves
    // null cached as the result for this path.
    stbi_image_free(rgba);
    return wallpaper_tex;
}

void ScreenRenderer::draw(const ScreenRect& dst, double opacity) {
    if (!game_tex || !renderer || dst.w <= 0 || dst.h <= 0) return;
    // Each off-screen pass below switches back to this target, which may itself be a texture.
    SDL_Texture* const target = SDL_GetRenderTarget(renderer);
    const bool targets = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
    const DisplayNumbers n = sane_display_numbers(display);
    const SDL_Rect dr{dst.x, dst.y, dst.w, dst.h};

    // "sharp" samples nearest here: its whole-factor enlargement gives exact blocks, and only
    // sharp_tex's own linear filter smooths the remaining fraction.
    SDL_SetTextureScaleMode(game_tex,
                            display.filter == "linear" ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_Texture* S = game_tex;

    if (display.filter == "sharp" && targets) {
        // E.g. 320x240 into 1280x1024: the larger enlargement is 4.27, its ceiling 5, so sharp_tex
        // becomes 1600x1200.
        const int k = sharp_factor(dst.w, dst.h, tex_w, tex_h);
        if (sharp_w != k * tex_w || sharp_h != k * tex_h) {
            destroy(sharp_tex);
            sharp_w = k * tex_w;
            sharp_h = k * tex_h;
            sharp_tex = make_target(renderer, sharp_w, sharp_h);
            sharp_current = false;
        }
        // Reused only when it holds this very picture, by serial.
        if (sharp_tex && caches && sharp_current && sharp_serial == picture_serial) {
            S = sharp_tex;  // this picture is pre-scaled already
        } else if (sharp_tex && SDL_SetRenderTarget(renderer, sharp_tex) == 0) {
            // Blending off, so the picture replaces what sharp_tex held instead of mixing with it.
            SDL_SetTextureBlendMode(game_tex, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, game_tex, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, target);
            S = sharp_tex;
            sharp_serial = picture_serial;
            sharp_current = true;
        }
    }

    // E.g. opacity 0.5 gives alpha 127; values above 1 give 255, NaN or negatives give 0.
    const uint8_t alpha = byte_of(opacity * 255.0);
    // with_opacity false draws fully opaque; the CRT fallbacks below pass false.
    auto plain = [&](bool with_opacity) {
        if (caches && targets && SDL_RenderIsClipEnabled(renderer) && (dst.w != tex_w || dst.h != tex_h)) {
            // Inside a clip SDL scales a copy from other source pixels than
            // without one: the scaled picture is kept at its full size and
            // copied one to one instead.
            SDL_ScaleMode mode = SDL_ScaleModeNearest;
            SDL_GetTextureScaleMode(S, &mode);
            int pw = 0, ph = 0;
            // The cached copy is dropped when it cannot be queried or its size no longer matches
            // dst.
            if (plain_tex && (SDL_QueryTexture(plain_tex, nullptr, nullptr, &pw, &ph) != 0 || pw != dst.w || ph != dst.h))
                destroy(plain_tex);
            if (!plain_tex) {
                plain_tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, dst.w, dst.h);
                plain_current = false;
            }
            // Rescaled only when the picture, the source texture or its scale mode changed since
            // the last copy; a failed target switch leaves plain_current false and the direct copy
            // below is used.
            if (plain_tex && !(plain_current && plain_serial == picture_serial && plain_source == S && plain_mode == int(mode))) {
                plain_current = false;
                if (SDL_SetRenderTarget(renderer, plain_tex) == 0) {
                    SDL_SetTextureBlendMode(S, SDL_BLENDMODE_NONE);
                    SDL_SetTextureAlphaMod(S, 255);
                    SDL_RenderCopy(renderer, S, nullptr, nullptr);
                    SDL_SetRenderTarget(renderer, target);
                    plain_current = true;
                    plain_serial = picture_serial;
                    plain_source = S;
                    plain_mode = int(mode);
                }
            }
            if (plain_tex && plain_current) {
                // Blending only when translucent, so an opaque draw overwrites the destination
                // outright.
                SDL_SetTextureBlendMode(plain_tex, with_opacity && opacity < 1.0 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                SDL_SetTextureAlphaMod(plain_tex, with_opacity ? alpha : 255);
                SDL_RenderCopy(renderer, plain_tex, nullptr, &dr);
                return;
            }
        }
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
        // Without render targets, or past the size caps, the CRT effect is skipped and the picture
        // drawn opaque.
        plain(false);
        return;
    }
    // A new size remakes crt_tex and, through mask_w -1 and crt_valid, forces a new mask and
    // composition.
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
    // The mask is compared with display.mask directly because key.mask is only filled in after
    // composing.
    const bool reuse = caches && crt_valid && crt_key.serial == key.serial && crt_key.w == key.w &&
                       crt_key.h == key.h && crt_key.source == key.source && crt_key.glow == key.glow &&
                       crt_key.scanlines == key.scanlines && crt_key.mask_strength == key.mask_strength &&
                       crt_key.src_lines == key.src_lines && crt_key.rotated == key.rotated && crt_key.linear == key.linear &&
                       crt_key.mask == display.mask;
    if (!reuse) {
        crt_valid = false;
        // When crt_tex cannot be made the target, the picture is drawn plainly and crt_valid stays
        // false.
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
    // The warp serves only opaque draws with caches on; make_warp records warp_dst and
    // warp_curvature even when it fails, so it is retried only for a new rectangle or curvature.
    if (caches && a == 255) {
        if (!(warp_dst == dst) || warp_curvature != n.curvature) {
            warp_ready = make_warp(dst, n.curvature);
            warp_current = false;
        }
        // A fresh composition forces warp_tex to be rebuilt; on any failure the mesh path below
        // draws instead.
        if (warp_ready && draw_warped(dst, !reuse)) return;
    }
    // The mesh is rebuilt for a new rectangle, curvature or opacity, all three being inputs of
    // crt_mesh.
    if (!caches || mesh.empty() || !(mesh_dst == dst) || mesh_curvature != n.curvature || mesh_opacity != opacity) {
        crt_mesh(dst, n.curvature, opacity, mesh, mesh_indices);
        mesh_dst = dst;
        mesh_curvature = n.curvature;
        mesh_opacity = opacity;
    }
    const int* idx = mesh_indices.data();
    int count = static_cast<int>(mesh_indices.size());
    SDL_Rect clip{};
    if (caches && SDL_RenderIsClipEnabled(renderer)) {
        // Drawn again inside a small clip (a backdrop piece under a paused
        // picture): only the cells that reach into it, each whole.
        SDL_RenderGetClipRect(renderer, &clip);
        clip_indices.clear();
        // Indices come six per cell (two triangles). A cell is kept when its bounding box, widened
        // by 2 pixels, reaches the clip: with clip.x 100, a cell ending at x 99 is kept, one
        // ending at 97 is not.
        for (size_t i = 0; i + 6 <= mesh_indices.size(); i += 6) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (size_t j = i; j < i + 6; ++j) {
                const MeshVertex& v = mesh[static_cast<size_t>(mesh_indices[j])];
                x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
            }
            if (x1 + 2 < clip.x || y1 + 2 < clip.y || x0 - 2 > clip.x + clip.w || y0 - 2 > clip.y + clip.h) continue;
            clip_indices.insert(clip_indices.end(), mesh_indices.begin() + static_cast<std::ptrdiff_t>(i),
                                mesh_indices.begin() + static_cast<std::ptrdiff_t>(i + 6));
        }
        idx = clip_indices.data();
        count = static_cast<int>(clip_indices.size());
        // No cell reaches the clip, so there is nothing to draw.
        if (count == 0) return;
    }
    // MeshVertex has SDL_Vertex's layout (asserted above), so the mesh is passed without
    // conversion.
    SDL_RenderGeometry(renderer, crt_tex, reinterpret_cast<const SDL_Vertex*>(mesh.data()),
                       static_cast<int>(mesh.size()), idx, count);
}

bool ScreenRenderer::make_warp(const ScreenRect& dst, double curvature) {
    // Only for SDL's own rasteriser: the map is its way of drawing the mesh,
    // and reading crt_tex back every frame would stall a graphics card.
    warp_dst = dst;  // tried once per rectangle and curvature
    warp_curvature = curvature;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name) != "software") return false;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) return false;
    // Texel positions are coded in 12 bits each; the rectangle must lie on
    // the output, where the mesh is drawn.
    if (dst.x < 0 || dst.y < 0 || dst.x + dst.w > ow || dst.y + dst.h > oh || dst.w > 4096 || dst.h > 4096)
        return false;
    std::vector<MeshVertex> verts;
    std::vector<int> idx;
    // The mesh is drawn twice through the same triangles: with white vertices over a texture of
    // coordinates, to learn which texel lands on each pixel, and with its real colours over white,
    // to learn the shade.
    crt_mesh(dst, curvature, 1.0, verts, idx);
    std::vector<MeshVertex> white = verts;
    for (MeshVertex& v : white) v.r = v.g = v.b = 255;

    const size_t n = size_t(dst.w) * dst.h;
    std::vector<uint32_t> texels(n);
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) texels[size_t(y) * dst.w + x] = 0xFF000000u | uint32_t(x) << 12 | uint32_t(y);
    SDL_Texture* coords = make_static(renderer, texels, dst.w, dst.h);
    std::fill(texels.begin(), texels.end(), 0xFFFFFFFFu);
    SDL_Texture* blank = make_static(renderer, texels, dst.w, dst.h);
    // The probe spans the whole output so the mesh lands at its screen coordinates; only the dst
    // rectangle is read back.
    SDL_Texture* probe = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, ow, oh);
    SDL_Texture* const target = SDL_GetRenderTarget(renderer);
    bool ok = coords && blank && probe && SDL_SetRenderTarget(renderer, probe) == 0;
    std::vector<uint32_t> got(n);
    const SDL_Rect dr{dst.x, dst.y, dst.w, dst.h};
    // Clears to transparent black, draws the mesh unblended with linear sampling, and reads dst
    // back into got.
    auto pass = [&](SDL_Texture* tex, const std::vector<MeshVertex>& v) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        return SDL_RenderGeometry(renderer, tex, reinterpret_cast<const SDL_Vertex*>(v.data()), static_cast<int>(v.size()),
                                  idx.data(), static_cast<int>(idx.size())) == 0 &&
               SDL_RenderReadPixels(renderer, &dr, SDL_PIXELFORMAT_ARGB8888, got.data(), dst.w * 4) == 0;
    };
    if (ok && (ok = pass(coords, white))) {
        warp_map.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t c = got[i];
            const uint32_t x = (c >> 12) & 0xFFF, y = c & 0xFFF;
            // Zero alpha means the mesh did not cover the pixel, which maps to 0; otherwise the
            // texel index plus one. E.g. width 640, texel (5, 3) gives 3 * 640 + 5 + 1 = 1926.
            warp_map[i] = (c >> 24) && x < uint32_t(dst.w) && y < uint32_t(dst.h) ? y * uint32_t(dst.w) + x + 1 : 0;
        }
    }
    if (ok && (ok = pass(blank, verts))) {
        warp_shade.resize(n);
        // The shade is taken from the blue channel alone.
        for (size_t i = 0; i < n; ++i) warp_shade[i] = static_cast<uint8_t>(got[i] & 0xFF);
    }
    // Switched back whenever a probe existed, which covers every case where the switch was tried.
    if (probe) SDL_SetRenderTarget(renderer, target);
    destroy(coords);
    destroy(blank);
    destroy(probe);
    if (ok) {
        int tw = 0, th = 0;
        // A warp texture of another size is replaced; it is streaming so draw_warped can lock and
        // write it.
        if (warp_tex && (SDL_QueryTexture(warp_tex, nullptr, nullptr, &tw, &th) != 0 || tw != dst.w || th != dst.h))
            destroy(warp_tex);
        if (!warp_tex)
            warp_tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, dst.w, dst.h);
        if (warp_tex) SDL_SetTextureBlendMode(warp_tex, SDL_BLENDMODE_BLEND);
        // The result becomes warp_ready in draw(): true only with both maps filled and the texture
        // present.
        ok = warp_tex != nullptr;
    }
    return ok;
}

// The opaque curved picture through the warp: crt_tex read back, each pixel
// fetched and shaded, the corners left transparent.
bool ScreenRenderer::draw_warped(const ScreenRect& dst, bool recomposed) {
    // Rebuilt when the composition was just redone or warp_tex shows another picture; otherwise
    // the last warped picture is copied again.
    if (recomposed || !warp_current || warp_serial != crt_key.serial) {
        warp_current = false;
        const size_t n = size_t(crt_w) * crt_h;
        // The map must fit crt_tex's size; false sends draw() to the mesh path.
        if (crt_w != dst.w || crt_h != dst.h || warp_map.size() != n) return false;
        warp_src.resize(n);
        SDL_Texture* const target = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, crt_tex) != 0) return false;
        const bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, warp_src.data(), crt_w * 4) == 0;
        SDL_SetRenderTarget(renderer, target);
        if (!read) return false;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(warp_tex, nullptr, &pixels, &pitch) != 0) return false;
        const uint32_t* map = warp_map.data();
        const uint8_t* shade = warp_shade.data();
        const uint32_t* src = warp_src.data();
        for (int y = 0; y < dst.h; ++y) {
            // Rows are addressed by the locked pitch, which may be wider than dst.w * 4.
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch);
            const size_t base = size_t(y) * dst.w;
            for (int x = 0; x < dst.w; ++x) {
                const uint32_t m = map[base + x];
                if (!m) {
                    // Outside the mesh: transparent, so the backdrop shows through the corners.
                    row[x] = 0;
                    continue;
                }
                // m - 1 undoes the +1 that make_warp stores so that 0 can mean outside.
                const uint32_t t = src[m - 1], c = shade[base + x];
                if (c == 255) {
                    row[x] = t | 0xFF000000u;
                    continue;
                }
                // Each channel is scaled by shade / 255 with truncation; e.g. red 200 with shade
                // 128 gives 25600 / 255 = 100.
                const uint32_t r = ((t >> 16) & 0xFF) * c / 255, g = ((t >> 8) & 0xFF) * c / 255, b = (t & 0xFF) * c / 255;
                row[x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
        SDL_UnlockTexture(warp_tex);
        warp_serial = crt_key.serial;
        warp_current = true;
    }
    const SDL_Rect dr{dst.x, dst.y, dst.w, dst.h};
    return SDL_RenderCopy(renderer, warp_tex, nullptr, &dr) == 0;
}

// Steps 6 to 9 of the CRT effect, on crt_tex as the render target: the
// picture, its glow, the scanlines and the mask.
void ScreenRenderer::compose_crt(SDL_Texture* S, const DisplayNumbers& n) {
    // Clears to opaque black and copies the source unblended over the whole target; the passes
    // after it add or multiply onto this, so their order matters.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_SetTextureBlendMode(S, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(S, 255);
    SDL_RenderCopy(renderer, S, nullptr, nullptr);

    if (n.glow > 0.01) {
        // Made once per game texture size; recreate_game_texture drops it together with game_tex.
        if (!glow_tex) {
            // A quarter-size copy, blurred when scaled back up linearly, is the glow; e.g. 320x240
            // gives 80x60, and a side below 2 becomes 1.
            int gw = tex_w / 4, gh = tex_h / 4;
            if (gw < 2) gw = 1;
            if (gh < 2) gh = 1;
            glow_tex = make_target(renderer, gw, gh);
        }
        if (glow_tex && SDL_SetRenderTarget(renderer, glow_tex) == 0) {
            // The glow always comes from game_tex, not the sharp pre-scale; this leaves game_tex
            // linear, which draw() resets on its next call.
            SDL_SetTextureScaleMode(game_tex, SDL_ScaleModeLinear);
            SDL_SetTextureBlendMode(game_tex, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, game_tex, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, crt_tex);
            SDL_SetTextureBlendMode(glow_tex, SDL_BLENDMODE_ADD);
            // Added at alpha glow * 140, e.g. glow 0.5 gives 70.
            SDL_SetTextureAlphaMod(glow_tex, byte_of(n.glow * 140.0));
            SDL_RenderCopy(renderer, glow_tex, nullptr, nullptr);
        }
    }

    if (n.scanlines > 0.01 && src_lines > 0) {
        // The strip is remade only when the line count, depth or orientation changes.
        if (!scan_tex || scan_lines_key != src_lines || scan_depth_key != n.scanlines ||
            scan_rotated_key != rotated) {
            destroy(scan_tex);
            scan_lines_key = src_lines;
            scan_depth_key = n.scanlines;
            scan_rotated_key = rotated;
            const auto texels = scanline_texels(src_lines, n.scanlines);
            const int len = 4 * src_lines;
            // Rotated pictures get the profile along one row, others along one column, stretched
            // linearly over crt_tex; e.g. 240 source lines give a strip of 960 texels.
            scan_tex = rotated ? make_static(renderer, texels, len, 1)
                               : make_static(renderer, texels, 1, len);
            if (scan_tex) {
                SDL_SetTextureScaleMode(scan_tex, SDL_ScaleModeLinear);
                // Multiplied onto the composition, so it darkens between the lines.
                SDL_SetTextureBlendMode(scan_tex, SDL_BLENDMODE_MOD);
            }
        }
        if (scan_tex) SDL_RenderCopy(renderer, scan_tex, nullptr, nullptr);
    }

    if (display.mask != "none" && n.mask_strength > 0.01) {
        // The mask covers crt_tex texel for texel, so it is remade for each new composition size,
        // mask name or strength.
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
        // After the multiply a flat grey of mask_strength * 28 is added to every pixel, e.g.
        // strength 0.35 gives 9.
        const uint8_t c = byte_of(n.mask_strength * 28.0);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_ADD);
        SDL_SetRenderDrawColor(renderer, c, c, c, 255);
        SDL_RenderFillRect(renderer, nullptr);
    }
}

}  // namespace vl

// Tilemap layers, palette conversion and the priority mix of both layers with
// the sprite buffer.
//
// The mix is done in place on each output line: layer 0 (or the background)
// is drawn first together with a per-column tile level, layer 1 is drawn over
// it where its rank wins, then the sprite buffer goes on top where its
// priority reaches the tile level. Each map row is decoded once per render and
// a whole tile's pen row is taken as one 8-byte word.
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#define VIDEO_PEN_SHUFFLE 1
#else
#define VIDEO_PEN_SHUFFLE 0
#endif

#include "video.h"

uint32_t video_framebuffer[VIDEO_WIDTH * VIDEO_HEIGHT];
uint32_t video_palette_rgb[2048];
uint8_t* video_tile_gfx[2] = {nullptr, nullptr};
uint32_t video_tile_count[2] = {65536, 65536};

static inline uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }

static inline uint32_t to_rgb(uint32_t w) {
    uint32_t b = expand5(w & 31), r = expand5((w >> 5) & 31), g = expand5((w >> 10) & 31);
    return (r << 16) | (g << 8) | b;
}

// The palette words that video_palette_rgb was last converted from; a render
// converts only the groups of four entries that differ from them.
static uint16_t palette_converted[2048];
static bool palette_valid = false;
// The first layer's colour table (below) follows video_palette_rgb; false
// when it must be built again whatever the palette comparison says.
static bool bottom_valid = false;

void video_palette_convert() {
    for (int i = 0; i < 2048; i++) video_palette_rgb[i] = to_rgb(video_palette[i]);
    std::memcpy(palette_converted, video_palette, sizeof palette_converted);
    palette_valid = true;
    bottom_valid = false;
}

namespace {

// Tile level of the pixel under each column of the line being mixed:
// 0 = no tile pixel, else the winning tile's priority + 1.
uint8_t line_level[VIDEO_WIDTH];
// The tilemap colours with pen 0 replaced by the background, for the first
// layer drawn (its transparent pixels show the background).
uint32_t bottom_colours[1024];
#if VIDEO_PEN_SHUFFLE
// The same colours as four byte planes per colour (blue, green, red, zero),
// so that one byte shuffle per plane looks up eight pens.
alignas(16) uint8_t bottom_planes[64][4][16];
const bool have_ssse3 = __builtin_cpu_supports("ssse3");
#endif

// One 8-pixel column of a map row, decoded: where the tile's pens start, its
// colour (x 16) and its level (tile priority + 1).
struct Cell {
    uint32_t offset;
    uint16_t colour;
    uint8_t level;
};

// Decoded map rows of 8x8 cells (64 columns), kept across renders together
// with the map words they were decoded from: a row is decoded again only when
// those words, the tile size or the tile count differ. A row is compared at
// most once per render (checked == the render's number).
struct MapRow {
    uint16_t words[128];  // the map words of the row (64 of them for 16x16 tiles)
    Cell cells[64];
    uint32_t count;   // video_tile_count when decoded
    uint32_t checked;
    bool t8;
    bool valid;
};
MapRow map_rows[2][64];
uint32_t render_number = 0;
// Consecutive lines mostly share their map row: the last one each layer used.
int32_t last_key[2] = {-1, -1};
const Cell* last_cells[2];

constexpr uint64_t BYTES_7F = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t BYTES_80 = 0x8080808080808080ull;
constexpr uint64_t BYTES_F0 = 0xF0F0F0F0F0F0F0F0ull;

// Position counter of column 0 and the map row of screen line `row`.
void layer_scroll(int k, int row, int32_t& u, int32_t& ty) {
    const uint32_t w0 = video_tilemap_regs[k][0], w1 = video_tilemap_regs[k][1];
    const int32_t vr0 = video_regs[0], vr1 = video_regs[1];
    const bool cols_normal = w0 & 0x8000, rows_normal = w1 & 0x8000;
    const int t8 = (w1 & 0x2000) ? 0 : 1;
    int32_t xs = (cols_normal ? k + 8 * t8 - 18 : 20 - k - 8 * t8) + int32_t(w0) - vr0;
    const int32_t yb = rows_normal ? int32_t(w1) - vr1 + 18 : int32_t(w1) - vr1 - 16;
    const int32_t line = (yb + row + (rows_normal ? -1 : 1)) & 0x1FF;
    const uint16_t* lt = video_tilemap_ram[k] + 0x800 + line * 2;
    if (w0 & 0x4000) xs += lt[0];
    if (w1 & 0x4000)
        ty = lt[1] & 0x1FF;
    else if (rows_normal)
        ty = (yb + row) & 0x1FF;
    else
        ty = ~(yb + row) & 0x1FF;
    u = xs & 0x1FF;
}

const Cell* decode_row(int k, int32_t key) {
    if (last_key[k] == key) return last_cells[k];
    MapRow& mr = map_rows[k][key];
    last_key[k] = key;
    last_cells[k] = mr.cells;
    if (mr.checked == render_number) return mr.cells;
    mr.checked = render_number;
    const uint16_t* ram = video_tilemap_ram[k];
    const bool t8 = !(video_tilemap_regs[k][1] & 0x2000);
    const uint32_t count = video_tile_count[k];
    const uint16_t* words = t8 ? ram + 0x2000 + uint32_t(key) * 128 : ram + (uint32_t(key) >> 1) * 64;
    const size_t bytes = t8 ? 256 : 128;
    if (mr.valid && mr.t8 == t8 && mr.count == count && std::memcmp(mr.words, words, bytes) == 0) return mr.cells;
    std::memcpy(mr.words, words, bytes);
    mr.t8 = t8;
    mr.count = count;
    mr.valid = true;
    const bool modulo = (count & (count - 1)) != 0;
    const uint32_t mask = count >= 65536 ? 0xFFFF : count - 1;  // only 16 bits pick a tile
    for (uint32_t cx = 0; cx < 64; cx++) {
        const uint16_t* ent;
        uint32_t code;
        if (t8) {
            ent = words + cx * 2;
            code = (uint32_t(ent[0] & 3) << 16) | ent[1];
        } else {
            ent = words + (cx >> 1) * 2;
            code = uint32_t(ent[1]) * 4 + (uint32_t(key) & 1) * 2 + (cx & 1);
        }
        code = modulo ? (code % count) & 0xFFFF : code & mask;
        mr.cells[cx] = {code << 6, uint16_t(((ent[0] >> 8) & 0x3F) * 16), uint8_t((ent[0] >> 14) + 1)};
    }
    return mr.cells;
}

// Any span, pixel by pixel: pens are read from `pens` forwards (kNormal) or
// backwards. The first layer drawn (kBottom) lays down the background where
// its pen is 0; a later one goes over the line where the level there <= thr.
// Pens above 15 (never from a decoded set) wrap into the palette like the
// chip's 11-bit colour index.
template <bool kNormal, bool kBottom>
void draw_span_any(uint32_t* dst, uint8_t* lvl, const uint8_t* pens, int n, const Cell& cell, uint8_t thr_bonus,
                   uint32_t bg) {
    const uint32_t base = 1024 + cell.colour;
    const uint8_t level = cell.level, thr = uint8_t(cell.level - 1 + thr_bonus);
    for (int i = 0; i < n; i++) {
        const uint32_t pen = kNormal ? pens[i] : pens[-i];
        if (kBottom) {
            dst[i] = pen ? video_palette_rgb[(base + pen) & 0x7FF] : bg;
            lvl[i] = pen ? level : 0;
        } else if (pen && lvl[i] <= thr) {
            dst[i] = video_palette_rgb[(base + pen) & 0x7FF];
            lvl[i] = level;
        }
    }
}

#if VIDEO_PEN_SHUFFLE
// The whole tiles of the first layer drawn, `tiles` of them from map column
// `col` (walking backwards when mirrored), where the processor can shuffle
// bytes: the colours of a pen row with pens 0-15 come from the byte planes.
template <bool kNormal>
__attribute__((target("ssse3"))) void bottom_tiles_shuffle(uint32_t* __restrict d, uint8_t* __restrict lv,
                                                             const Cell* __restrict cells, uint32_t col, int tiles,
                                                             const uint8_t* __restrict gfx, uint32_t bg) {
    const __m128i bgs = _mm_set1_epi32(int32_t(bg));
    for (int t = 0; t < tiles; t++, d += 8, lv += 8, col = (kNormal ? col + 1 : col - 1) & 63) {
        const Cell& cell = cells[col];
        const uint8_t* pens = gfx + cell.offset;
        uint64_t q;
        std::memcpy(&q, pens, 8);
        if (q == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), bgs);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), bgs);
            std::memset(lv, 0, 8);
            continue;
        }
        if (q & BYTES_F0) {
            draw_span_any<kNormal, true>(d, lv, kNormal ? pens : pens + 7, 8, cell, 0, bg);
            continue;
        }
        if (!kNormal) q = __builtin_bswap64(q);  // pixel i's pen in byte i
        const __m128i p = _mm_cvtsi64_si128(int64_t(q));
        const __m128i* planes = reinterpret_cast<const __m128i*>(&bottom_planes[0][0][0] + cell.colour * 4u);
        const __m128i b01 = _mm_unpacklo_epi8(_mm_shuffle_epi8(_mm_load_si128(planes), p),
                                              _mm_shuffle_epi8(_mm_load_si128(planes + 1), p));
        const __m128i b23 = _mm_unpacklo_epi8(_mm_shuffle_epi8(_mm_load_si128(planes + 2), p),
                                              _mm_shuffle_epi8(_mm_load_si128(planes + 3), p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(b01, b23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), _mm_unpackhi_epi16(b01, b23));
        // Level byte per pixel: the tile's level where the pen is not 0.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(lv),
                         _mm_andnot_si128(_mm_cmpeq_epi8(p, _mm_setzero_si128()), _mm_set1_epi8(char(cell.level))));
    }
}
#endif

// One layer's line over `dst` (kBottom: the first layer drawn). kNormal: the
// map columns run left to right, else the layer is mirrored.
template <bool kNormal, bool kBottom>
void draw_layer(int k, int row, uint32_t* __restrict dst, uint8_t thr_bonus, uint32_t bg) {
    uint8_t* __restrict lvl = line_level;
    int32_t u, ty;
    layer_scroll(k, row, u, ty);
    const Cell* __restrict cells = decode_row(k, ty >> 3);
    const uint8_t* __restrict gfx = video_tile_gfx[k] + ((ty & 7) << 3);

    // A span of n pixels from the tile under position counter u.
    auto any_span = [cells, gfx, dst, lvl, thr_bonus, bg](int c, int n, int32_t u) {
        const int32_t tx = kNormal ? u : u ^ 0x1FF;
        const Cell& cell = cells[tx >> 3];
        draw_span_any<kNormal, kBottom>(dst + c, lvl + c, gfx + cell.offset + (tx & 7), n, cell, thr_bonus, bg);
    };

    int c = 0;
    const int lead = (8 - (u & 7)) & 7;
    if (lead) {
        any_span(0, lead, u);
        c = lead;
        u = (u + lead) & 0x1FF;
    }
    // Whole tiles: walk the map columns (mirrored layers walk backwards),
    // taking each tile's pen row as one 8-byte word.
    const int tiles = (VIDEO_WIDTH - c) / 8;
    int tiles_done = 0;
    uint32_t col = uint32_t(kNormal ? u : u ^ 0x1FF) >> 3;
    const uint32_t* __restrict pal = video_palette_rgb + 1024;
    uint32_t* d = dst + c;
    uint8_t* lv = lvl + c;
#if VIDEO_PEN_SHUFFLE
    if (kBottom && have_ssse3) {
        bottom_tiles_shuffle<kNormal>(d, lv, cells, col, tiles, gfx, bg);
        col = 0;
        tiles_done = tiles;
    }
#endif
    if (!kBottom) {
        // A layer over another is mostly transparent: its empty tiles cost one
        // load and one test each, two of them per round.
        auto cell_at = [cells, col](int t) -> const Cell& {
            return cells[(kNormal ? col + uint32_t(t) : col - uint32_t(t)) & 63];
        };
        for (int t = 0; t < tiles; t++) {
            uint64_t q;
            std::memcpy(&q, gfx + cell_at(t).offset, 8);
            if (q == 0) {
                // Skips the next tile too when it is empty; one that is not
                // is drawn in the next round.
                if (t + 1 < tiles) {
                    std::memcpy(&q, gfx + cell_at(t + 1).offset, 8);
                    if (q == 0) t++;
                }
                continue;
            }
            const Cell& cell = cell_at(t);
            const uint8_t* pens = gfx + cell.offset;
            uint32_t* dt = d + t * 8;
            uint8_t* lt = lv + t * 8;
            if (q & BYTES_F0) {
                draw_span_any<kNormal, false>(dt, lt, kNormal ? pens : pens + 7, 8, cell, thr_bonus, bg);
                continue;
            }
            const uint8_t level = cell.level;
            const uint32_t* colours = pal + cell.colour;
            const uint8_t thr = uint8_t(level - 1 + thr_bonus);
#pragma GCC unroll 8
            for (int i = 0; i < 8; i++) {
                const uint32_t pen = pens[kNormal ? i : 7 - i];
                if (pen && lt[i] <= thr) {
                    dt[i] = colours[pen];
                    lt[i] = level;
                }
            }
        }
        tiles_done = tiles;
    }
    for (int t = tiles_done; t < tiles; t++, d += 8, lv += 8, col = (kNormal ? col + 1 : col - 1) & 63) {
        const Cell& cell = cells[col];
        const uint8_t* pens = gfx + cell.offset;
        uint64_t q;
        std::memcpy(&q, pens, 8);
        if (q == 0) {
            if (kBottom) {
                for (int i = 0; i < 8; i++) d[i] = bg;
                std::memset(lv, 0, 8);
            }
            continue;
        }
        if (q & BYTES_F0) {
            draw_span_any<kNormal, kBottom>(d, lv, kNormal ? pens : pens + 7, 8, cell, thr_bonus, bg);
            continue;
        }
        const uint8_t level = cell.level;
        if (kBottom) {
            const uint32_t* colours = bottom_colours + cell.colour;
#pragma GCC unroll 8
            for (int i = 0; i < 8; i++) d[i] = colours[pens[kNormal ? i : 7 - i]];
            // Level byte per pixel: the tile's level where the pen is not 0.
            uint64_t levels = (((q + BYTES_7F) & BYTES_80) >> 7) * level;
            if (!kNormal) levels = __builtin_bswap64(levels);
            std::memcpy(lv, &levels, 8);
        } else {
            const uint32_t* colours = pal + cell.colour;
            const uint8_t thr = uint8_t(level - 1 + thr_bonus);
#pragma GCC unroll 8
            for (int i = 0; i < 8; i++) {
                const uint32_t pen = pens[kNormal ? i : 7 - i];
                if (pen && lv[i] <= thr) {
                    d[i] = colours[pen];
                    lv[i] = level;
                }
            }
        }
    }
    c += tiles * 8;
    u = (u + tiles * 8) & 0x1FF;
    if (c < VIDEO_WIDTH) any_span(c, VIDEO_WIDTH - c, u);
}

template <bool kBottom>
void draw_layer_any(int k, int row, uint32_t* dst, uint8_t thr_bonus, uint32_t bg) {
    if (video_tile_gfx[k] == nullptr || video_tile_count[k] == 0) {
        // No graphics: a transparent line.
        if (kBottom) {
            for (int c = 0; c < VIDEO_WIDTH; c++) dst[c] = bg;
            std::memset(line_level, 0, VIDEO_WIDTH);
        }
        return;
    }
    if (video_tilemap_regs[k][0] & 0x8000)
        draw_layer<true, kBottom>(k, row, dst, thr_bonus, bg);
    else
        draw_layer<false, kBottom>(k, row, dst, thr_bonus, bg);
}

}  // namespace

// Brings video_palette_rgb up to date with the palette; true when an entry
// of the tilemaps' half (1024-2047) changed. Nothing else writes
// video_palette_rgb but the two conversions here.
static bool palette_update() {
    if (!palette_valid) {
        video_palette_convert();
        return true;
    }
    bool upper = false;
    for (int i = 0; i < 2048; i += 4) {
        uint64_t now, then;
        std::memcpy(&now, video_palette + i, 8);
        std::memcpy(&then, palette_converted + i, 8);
        if (now == then) continue;
        std::memcpy(palette_converted + i, &now, 8);
        for (int k = i; k < i + 4; k++) video_palette_rgb[k] = to_rgb(video_palette[k]);
        upper |= i >= 1024;
    }
    return upper;
}

// Sprites over one mixed line: a pixel shows when its priority reaches the
// tile level. Eight pixels at a time; groups without a sprite pixel cost one
// compare.
static void mix_sprites(uint32_t* __restrict dst, const uint16_t* __restrict spr, const uint32_t* __restrict pal,
                        const uint8_t* __restrict lvl) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i low4 = _mm_set1_epi16(0xF), colour = _mm_set1_epi16(0x3F0);
    for (int c = 0; c < VIDEO_WIDTH; c += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(spr + c));
        const __m128i none = _mm_cmpeq_epi16(s, zero);
        if (_mm_movemask_epi8(none) == 0xFFFF) continue;
        const __m128i level = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lvl + c)), zero);
        const __m128i hidden = _mm_or_si128(none, _mm_cmpgt_epi16(level, _mm_srli_epi16(s, 14)));
        uint32_t show = ~uint32_t(_mm_movemask_epi8(_mm_packs_epi16(hidden, hidden))) & 0xFF;
        if (show == 0) continue;
        // Palette index: colour x 16 + the pen's low four bits.
        alignas(16) uint16_t index[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_or_si128(_mm_and_si128(_mm_srli_epi16(s, 4), colour), _mm_and_si128(s, low4)));
        if (show == 0xFF) {
#pragma GCC unroll 8
            for (int i = 0; i < 8; i++) dst[c + i] = pal[index[i]];
            continue;
        }
        do {
            const int i = __builtin_ctz(show);
            dst[c + i] = pal[index[i]];
            show &= show - 1;
        } while (show);
    }
#else
    for (int c = 0; c < VIDEO_WIDTH; c++) {
        const uint32_t s = spr[c];
        if (s != 0 && (s >> 14) >= lvl[c]) dst[c] = pal[((s >> 8) & 0x3F) * 16 + (s & 0xF)];
    }
#endif
}

void video_render(uint32_t* out) {
    static uint32_t bottom_bg = 0;
    const bool upper_changed = palette_update();
    const bool on0 = (video_tilemap_regs[0][2] & 0x10) == 0;
    const bool on1 = (video_tilemap_regs[1][2] & 0x10) == 0;
    const int lp0 = video_tilemap_regs[0][2] & 3, lp1 = video_tilemap_regs[1][2] & 3;
    // Layer 1 beats layer 0 on an equal tile priority when its layer rank is
    // at least layer 0's: tile level (layer 0's priority + 1) <= priority + bonus.
    const uint8_t bonus1 = lp1 >= lp0 ? 1 : 0;
    const uint32_t bg = video_palette_rgb[VIDEO_BACKGROUND];
    if (upper_changed || !bottom_valid || bg != bottom_bg) {
        for (int i = 0; i < 1024; i++) bottom_colours[i] = (i & 15) ? video_palette_rgb[1024 + i] : bg;
#if VIDEO_PEN_SHUFFLE
        for (int i = 0; i < 1024; i++)
            for (int b = 0; b < 4; b++) bottom_planes[i >> 4][b][i & 15] = uint8_t(bottom_colours[i] >> (8 * b));
#endif
        bottom_bg = bg;
        bottom_valid = true;
    }
    // The map rows are compared with the tilemap RAM again in this render.
    if (++render_number == 0) {
        for (auto& layer : map_rows)
            for (MapRow& mr : layer) mr.checked = 0;
        render_number = 1;
    }
    last_key[0] = last_key[1] = -1;
    const uint32_t* pal = video_palette_rgb;
    const uint8_t* lvl = line_level;

    for (int r = 0; r < VIDEO_HEIGHT; r++) {
        uint32_t* dst = out + r * VIDEO_WIDTH;
        if (on0) {
            draw_layer_any<true>(0, r, dst, 0, bg);
            if (on1) draw_layer_any<false>(1, r, dst, bonus1, bg);
        } else if (on1) {
            draw_layer_any<true>(1, r, dst, 0, bg);
        } else {
            for (int c = 0; c < VIDEO_WIDTH; c++) dst[c] = bg;
            std::memset(line_level, 0, VIDEO_WIDTH);
        }

        mix_sprites(dst, video_sprite_buffer + r * VIDEO_WIDTH, pal, lvl);
    }
}

uint32_t* core_framebuffer() { return video_framebuffer; }

void core_render() { video_render(video_framebuffer); }

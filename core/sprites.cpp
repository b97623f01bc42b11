// The sprite chip: rasterises the sprite list into the sprite buffer once per
// frame, at the start of vertical blank.
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "video.h"

uint16_t video_sprite_buffer[VIDEO_WIDTH * VIDEO_HEIGHT];
uint8_t* video_sprite_gfx = nullptr;

// Rows of the sprite buffer that may hold pixels: those the last pass drew,
// and every row after anything else wrote the buffer (a state load). The
// next pass clears only these.
static uint8_t row_used[VIDEO_HEIGHT];

void sprites_mark_all_rows() { std::memset(row_used, 1, sizeof row_used); }

void sprites_clear() {
    std::memset(video_sprite_buffer, 0, sizeof video_sprite_buffer);
    std::memset(row_used, 0, sizeof row_used);
}

static void clear_used_rows() {
    for (int r = 0; r < VIDEO_HEIGHT; r++) {
        if (!row_used[r]) continue;
        std::memset(video_sprite_buffer + r * VIDEO_WIDTH, 0, VIDEO_WIDTH * sizeof(uint16_t));
        row_used[r] = 0;
    }
}

// 10-bit two's complement, as the chip's position counters wrap.
static inline int32_t sign10(int32_t v) { return ((v & 0x3FF) ^ 0x200) - 0x200; }

// One unzoomed row of n pens from src, read forwards or backwards; runs of
// 8 transparent pens are skipped whole.
template <bool kForward>
static void copy_row(uint16_t* __restrict dst, const uint8_t* __restrict src, int32_t n, uint16_t attr) {
    int32_t c = 0;
    for (; c + 8 <= n; c += 8) {
        uint64_t eight;
        std::memcpy(&eight, kForward ? src + c : src - c - 7, 8);
        if (eight == 0) continue;
#ifdef __SSE2__
        // Pen i in lane i; opaque lanes take pen | attr, the others keep dst.
        if (!kForward) eight = __builtin_bswap64(eight);
        const __m128i pens = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(eight)), _mm_setzero_si128());
        const __m128i clear = _mm_cmpeq_epi16(pens, _mm_setzero_si128());
        const __m128i drawn = _mm_or_si128(pens, _mm_set1_epi16(int16_t(attr)));
        __m128i* out = reinterpret_cast<__m128i*>(dst + c);
        if (_mm_movemask_epi8(clear) == 0)
            _mm_storeu_si128(out, drawn);
        else
            _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(clear, _mm_loadu_si128(out)), _mm_andnot_si128(clear, drawn)));
#else
        for (int i = 0; i < 8; i++) {
            const uint8_t pen = kForward ? src[c + i] : src[-(c + i)];
            if (pen) dst[c + i] = uint16_t(pen | attr);
        }
#endif
    }
    for (; c < n; c++) {
        const uint8_t pen = kForward ? src[c] : src[-c];
        if (pen) dst[c] = uint16_t(pen | attr);
    }
}

// One zoomed row: n source pens from src (forwards or backwards), the k-th
// landing at screen column (x256 + k x zx) >> 8.
template <bool kForward>
static void zoom_row(uint16_t* __restrict dst, const uint8_t* __restrict src, int32_t n, int32_t x256, int32_t zx,
                     uint16_t attr) {
    for (int32_t k = 0; k < n; k++, x256 += zx) {
        const uint8_t pen = kForward ? src[k] : src[-k];
        if (pen) dst[x256 >> 8] = uint16_t(pen | attr);
    }
}

void sprites_draw() {
    clear_used_rows();
    const uint8_t* gfx = video_sprite_gfx;
    if (gfx == nullptr) return;
    const int shift = (video_regs[5] & 0x3000) == 0 ? 8 : 2;
    const int fx = (video_regs[0] >> 15) & 1;
    const int fy = (video_regs[1] >> 15) & 1;
    const uint16_t* list = video_sprite_ram + (video_regs[4] & 3) * 0x2000;
    int32_t sum = 0;

    for (int i = 0; i < 1024; i++) {
        const uint16_t* e = list + i * 8;
        if (sum > VIDEO_SPRITE_BUDGET - 32) break;
        sum += 32;
        const int32_t w = ((e[6] >> 8) & 0x1F) * 16;
        const int32_t h = (e[6] & 0x1F) * 16;
        if (w == 0 || h == 0) continue;
        sum += w * h;
        if (sum > VIDEO_SPRITE_BUDGET) break;

        const int32_t zx = e[4], zy = e[5];
        const int32_t dw = (w * zx) >> 8, dh = (h * zy) >> 8;
        const int flipx = (e[2] >> 3) & 1, flipy = (e[2] >> 2) & 1;
        const uint16_t attr = uint16_t((((e[2] >> 8) & 0x3F) << 8) | (((e[2] >> 4) & 3) << 14));
        const uint32_t base = uint32_t(e[3]) * 256;

        int32_t px = int32_t(e[0]) << shift, py = int32_t(e[1]) << shift;
        if (w * zx < 512) px -= 128;
        if (h * zy < 512) py -= 128;
        int32_t x, y;
        if (shift == 8) {
            x = (px >> 8) + ((zx != 256 && flipx) ? w - dw : 0);
            y = (py >> 8) + ((zy != 256 && flipy) ? h - dh : 0);
        } else {
            x = (px + ((zx != 256 && flipx) ? (256 - zx) * w - 128 : 0)) >> 8;
            y = (py + ((zy != 256 && flipy) ? (256 - zy) * h - 128 : 0)) >> 8;
        }
        x = sign10(x);
        y = sign10(y);
        if (!(x <= VIDEO_WIDTH - 1 && x + dw > 0 && y <= VIDEO_HEIGHT - 1 && y + dh > 0)) continue;
        if (fx) x = VIDEO_WIDTH - (x + dw);
        if (fy) y = VIDEO_HEIGHT - (y + dh);

        // Source walk: forwards when the sprite's flip matches the screen's.
        const int32_t col0 = (flipx == fx) ? 0 : w - 1, cstep = (flipx == fx) ? 1 : -1;
        const int32_t row0 = (flipy == fy) ? 0 : h - 1, rstep = (flipy == fy) ? 1 : -1;

        if (zx == 256 && zy == 256) {
            int32_t skipc = x < 0 ? -x : 0, skipr = y < 0 ? -y : 0;
            if (skipc >= w || skipr >= h) continue;
            int32_t sx0 = x + skipc, sy0 = y + skipr;
            int32_t ncols = w - skipc, nrows = h - skipr;
            if (ncols > VIDEO_WIDTH - sx0) ncols = VIDEO_WIDTH - sx0;
            if (nrows > VIDEO_HEIGHT - sy0) nrows = VIDEO_HEIGHT - sy0;
            std::memset(row_used + sy0, 1, size_t(nrows));
            for (int32_t r = 0; r < nrows; r++) {
                int32_t srow = row0 + (skipr + r) * rstep;
                uint32_t rowbase = base + uint32_t(srow * w);
                uint16_t* dst = video_sprite_buffer + (sy0 + r) * VIDEO_WIDTH + sx0;
                int32_t scol = col0 + skipc * cstep;
                // Rows that do not cross the end of the graphics copy straight.
                const uint32_t first = (rowbase + uint32_t(scol)) & 0xFFFFFF;
                if (cstep > 0 && first + uint32_t(ncols) <= 0x1000000)
                    copy_row<true>(dst, gfx + first, ncols, attr);
                else if (cstep < 0 && first + 1 >= uint32_t(ncols))
                    copy_row<false>(dst, gfx + first, ncols, attr);
                else
                    for (int32_t c = 0; c < ncols; c++, scol += cstep) {
                        uint8_t pen = gfx[(rowbase + uint32_t(scol)) & 0xFFFFFF];
                        if (pen) dst[c] = uint16_t(pen | attr);
                    }
            }
            continue;
        }

        // Zoomed: screen position kept in 1/256 pixel.
        int32_t xs = x * 256, ys = y * 256;
        int32_t ci = 0, ri = 0;
        while (xs < 0 && ci < w) { ci++; xs += zx; }
        if (ci >= w) continue;
        while (ys < 0 && ri < h) { ri++; ys += zy; }
        if (ri >= h) continue;
        if (xs >= VIDEO_WIDTH * 256 || ys >= VIDEO_HEIGHT * 256 || zx == 0 || zy == 0) continue;
        // Source columns that land on the screen, the same for every row.
        int32_t ncols = (VIDEO_WIDTH * 256 - xs + zx - 1) / zx;
        if (ncols > w - ci) ncols = w - ci;
        for (int32_t r = ri; r < h && ys < VIDEO_HEIGHT * 256; r++, ys += zy) {
            int32_t srow = row0 + r * rstep;
            uint32_t rowbase = base + uint32_t(srow * w);
            uint16_t* dst = video_sprite_buffer + (ys >> 8) * VIDEO_WIDTH;
            row_used[ys >> 8] = 1;
            const uint32_t first = (rowbase + uint32_t(col0 + ci * cstep)) & 0xFFFFFF;
            if (cstep > 0 && first + uint32_t(ncols) <= 0x1000000) {
                zoom_row<true>(dst, gfx + first, ncols, xs, zx, attr);
            } else if (cstep < 0 && first + 1 >= uint32_t(ncols)) {
                zoom_row<false>(dst, gfx + first, ncols, xs, zx, attr);
            } else {
                int32_t xx = xs;
                for (int32_t c = ci; c < ci + ncols; c++, xx += zx) {
                    uint8_t pen = gfx[(rowbase + uint32_t(col0 + c * cstep)) & 0xFFFFFF];
                    if (pen) dst[xx >> 8] = uint16_t(pen | attr);
                }
            }
        }
    }
}

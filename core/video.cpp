// Tilemap layers, palette conversion and the priority mix of both layers with
// the sprite buffer.
#include "video.h"

uint32_t video_framebuffer[VIDEO_WIDTH * VIDEO_HEIGHT];
uint32_t video_palette_rgb[2048];
uint8_t* video_tile_gfx[2] = {nullptr, nullptr};
uint32_t video_tile_count[2] = {65536, 65536};

static inline uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }

void video_palette_convert() {
    for (int i = 0; i < 2048; i++) {
        uint32_t w = video_palette[i];
        uint32_t b = expand5(w & 31), r = expand5((w >> 5) & 31), g = expand5((w >> 10) & 31);
        video_palette_rgb[i] = (r << 16) | (g << 8) | b;
    }
}

// One layer's line: palette index (0 = transparent) and tile priority.
struct LayerLine {
    uint16_t pixel[VIDEO_WIDTH];
    uint8_t prio[VIDEO_WIDTH];
};

static void draw_layer_line(int k, int row, LayerLine& out) {
    const uint32_t w0 = video_tilemap_regs[k][0], w1 = video_tilemap_regs[k][1];
    const int32_t vr0 = video_regs[0], vr1 = video_regs[1];
    const uint16_t* ram = video_tilemap_ram[k];
    const uint8_t* gfx = video_tile_gfx[k];
    const uint32_t count = video_tile_count[k];
    if (gfx == nullptr || count == 0) {
        for (int c = 0; c < VIDEO_WIDTH; c++) out.pixel[c] = 0;
        return;
    }
    const bool cols_normal = w0 & 0x8000, rows_normal = w1 & 0x8000;
    const int t8 = (w1 & 0x2000) ? 0 : 1;
    int32_t xs = (cols_normal ? k + 8 * t8 - 18 : 20 - k - 8 * t8) + int32_t(w0) - vr0;
    const int32_t yb = rows_normal ? int32_t(w1) - vr1 + 18 : int32_t(w1) - vr1 - 16;
    const int32_t line = (yb + row + (rows_normal ? -1 : 1)) & 0x1FF;
    const uint16_t* lt = ram + 0x800 + line * 2;
    if (w0 & 0x4000) xs += lt[0];
    int32_t ty;
    if (w1 & 0x4000)
        ty = lt[1] & 0x1FF;
    else if (rows_normal)
        ty = (yb + row) & 0x1FF;
    else
        ty = ~(yb + row) & 0x1FF;

    // The map entry changes only every 8 pixels; cache it.
    int32_t last_cell = -1;
    const uint8_t* tile_row = nullptr;
    uint16_t colour_base = 0;
    uint8_t prio = 0;
    for (int c = 0; c < VIDEO_WIDTH; c++) {
        const int32_t u = (xs + c) & 0x1FF;
        const int32_t tx = cols_normal ? u : u ^ 0x1FF;
        const int32_t cell = tx >> 3;
        if (cell != last_cell) {
            last_cell = cell;
            uint32_t code;
            const uint16_t* ent;
            if (t8) {
                ent = ram + 0x2000 + ((ty >> 3) * 64 + (tx >> 3)) * 2;
                code = (uint32_t(ent[0] & 3) << 16) | ent[1];
            } else {
                ent = ram + ((ty >> 4) * 32 + (tx >> 4)) * 2;
                code = uint32_t(ent[1]) * 4 + ((ty >> 3) & 1) * 2 + ((tx >> 3) & 1);
            }
            code %= count;
            tile_row = gfx + ((size_t(code & 0xFFFF) << 6) | size_t((ty & 7) << 3));
            colour_base = uint16_t(1024 + ((ent[0] >> 8) & 0x3F) * 16);
            prio = uint8_t(ent[0] >> 14);
        }
        const uint8_t pen = tile_row[tx & 7];
        out.pixel[c] = pen ? uint16_t(colour_base + pen) : 0;
        out.prio[c] = prio;
    }
}

void video_render(uint32_t* out) {
    video_palette_convert();
    static LayerLine lines[2];
    bool on[2];
    int lp[2];
    for (int k = 0; k < 2; k++) {
        on[k] = (video_tilemap_regs[k][2] & 0x10) == 0;
        lp[k] = video_tilemap_regs[k][2] & 3;
    }
    for (int r = 0; r < VIDEO_HEIGHT; r++) {
        for (int k = 0; k < 2; k++)
            if (on[k]) draw_layer_line(k, r, lines[k]);
        const uint16_t* spr = video_sprite_buffer + r * VIDEO_WIDTH;
        uint32_t* dst = out + r * VIDEO_WIDTH;
        for (int c = 0; c < VIDEO_WIDTH; c++) {
            const bool a = on[0] && lines[0].pixel[c] != 0;
            const bool b = on[1] && lines[1].pixel[c] != 0;
            int win = -1;
            if (a && b) {
                const int rank0 = (lines[0].prio[c] << 4) | (lp[0] << 2);
                const int rank1 = (lines[1].prio[c] << 4) | (lp[1] << 2);
                win = rank1 >= rank0 ? 1 : 0;
            } else if (a) {
                win = 0;
            } else if (b) {
                win = 1;
            }
            uint32_t index = VIDEO_BACKGROUND;
            int level = 0;
            if (win >= 0) {
                index = lines[win].pixel[c];
                level = lines[win].prio[c] + 1;
            }
            const uint16_t s = spr[c];
            if (s != 0 && (s >> 14) >= level) index = ((s >> 8) & 0x3F) * 16 + (s & 0xF);
            dst[c] = video_palette_rgb[index & 0x7FF];
        }
    }
}

uint32_t* core_framebuffer() { return video_framebuffer; }

void core_render() { video_render(video_framebuffer); }

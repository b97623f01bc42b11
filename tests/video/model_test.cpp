// The fast sprite and tilemap paths (whole tile rows, decoded map rows kept
// between lines, straight sprite rows) against a plain pixel-by-pixel model
// of the chips, on random memories in every mode.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "board.h"
#include "video.h"

namespace {

// Xorshift generator; a state of 0 stays 0, so the seed must be nonzero.
struct Rng {
    uint32_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // n must be nonzero; the result is the next value modulo n.
    uint32_t below(uint32_t n) { return next() % n; }
};

// Static so the pointers stored in the video globals stay valid from one test to the next.
std::vector<uint8_t>& sprite_gfx() {
    static std::vector<uint8_t> g(VIDEO_SPRITE_GFX_SIZE);
    return g;
}
std::vector<uint8_t>& tile_gfx(int k) {
    static std::vector<uint8_t> g[2] = {std::vector<uint8_t>(VIDEO_TILE_GFX_SIZE),
                                        std::vector<uint8_t>(VIDEO_TILE_GFX_SIZE)};
    return g[k];
}

// Sign-extends the low 10 bits: 0x1FF gives 511, 0x200 gives -512 and 0x3FF gives -1.
int32_t sign10(int32_t v) { return ((v & 0x3FF) ^ 0x200) - 0x200; }

// The sprite chip, one source pixel at a time.
void model_sprites(std::vector<uint16_t>& buf) {
    buf.assign(VIDEO_WIDTH * VIDEO_HEIGHT, 0);
    const uint8_t* gfx = video_sprite_gfx;
    if (!gfx) return;
    // Positions are read as 8.8 fixed point: with the mode bits clear the shift of 8 makes the
    // entry words whole pixels, otherwise the shift of 2 makes them sixty-fourths of a pixel.
    const int s = (video_regs[5] & 0x3000) == 0 ? 8 : 2;
    const int fx = video_regs[0] >> 15, fy = video_regs[1] >> 15;
    // Register 4 picks one of four lists of 0x2000 words, each 1024 entries of 8 words.
    const uint16_t* list = video_sprite_ram + (video_regs[4] & 3) * 0x2000;
    // A drawing budget: every entry costs 32 and a visible one also its w * h source pixels; the
    // list stops once the total exceeds 243680 before an entry or 243712 after adding its area.
    int64_t sum = 0;
    for (int i = 0; i < 1024; i++) {
        const uint16_t* e = list + i * 8;
        if (sum > 243680) break;
        sum += 32;
        // Sizes are five-bit counts of 16-pixel units, 0 to 496 pixels, and an entry with either
        // size 0 only costs its 32.
        const int w = ((e[6] >> 8) & 0x1F) * 16, h = (e[6] & 0x1F) * 16;
        if (w == 0 || h == 0) continue;
        sum += w * h;
        if (sum > 243712) break;
        const int zx = e[4], zy = e[5];
        // Zoom 256 is 1:1; for example w = 32 with zx = 128 shows 16 pixels wide.
        const int dw = (w * zx) >> 8, dh = (h * zy) >> 8;
        const int flipx = (e[2] >> 3) & 1, flipy = (e[2] >> 2) & 1;
        // The colour goes to bits 8 to 13 and the two bits from bits 4 and 5 of word 2 to bits 14
        // and 15, above the pen.
        const uint16_t value_bits = uint16_t((((e[2] >> 8) & 0x3F) << 8) | (((e[2] >> 4) & 3) << 14));
        int px = int(e[0]) << s, py = int(e[1]) << s;
        // When the zoomed size is under two pixels (w * zx < 512) the position moves back by 128,
        // half a pixel in 8.8.
        if (w * zx < 512) px -= 128;
        if (h * zy < 512) py -= 128;
        int x, y;
        if (s == 8) {
            // A flipped sprite that is zoomed keeps its far edge in place, so its start moves by
            // the size it lost: w - dw whole pixels here, or (256 - zx) * w - 128 in 1/256 units
            // in the finer mode before the shift.
            x = (px >> 8) + ((zx != 256 && flipx) ? w - dw : 0);
            y = (py >> 8) + ((zy != 256 && flipy) ? h - dh : 0);
        } else {
            x = (px + ((zx != 256 && flipx) ? (256 - zx) * w - 128 : 0)) >> 8;
            y = (py + ((zy != 256 && flipy) ? (256 - zy) * h - 128 : 0)) >> 8;
        }
        x = sign10(x);
        y = sign10(y);
        // After wrapping into signed 10 bits, an entry lying wholly outside the 320 by 240 screen
        // is skipped but has already spent its budget.
        if (!(x <= 319 && x + dw > 0 && y <= 239 && y + dh > 0)) continue;
        if (fx) x = 320 - (x + dw);
        if (fy) y = 240 - (y + dh);
        auto src = [&](int col, int row) {
            // The source is mirrored only when the sprite flip and the screen flip differ; with
            // both set the two cancel.
            const int sx = flipx == fx ? col : w - 1 - col, sy = flipy == fy ? row : h - 1 - row;
            // Source byte code * 256 + row * w + column, wrapped at 16 MiB.
            return gfx[(uint32_t(e[3]) * 256 + uint32_t(sy * w + sx)) & 0xFFFFFF];
        };
        auto put = [&](int sx, int sy, uint8_t pen) {
            // Pen 0 is transparent; later entries overwrite earlier ones, so the last entry in the
            // list is on top.
            if (pen) buf[size_t(sy * VIDEO_WIDTH + sx)] = uint16_t(pen | value_bits);
        };
        if (zx == 256 && zy == 256) {
            for (int row = 0; row < h; row++)
                for (int col = 0; col < w; col++)
                    if (x + col >= 0 && x + col < 320 && y + row >= 0 && y + row < 240)
                        put(x + col, y + row, src(col, row));
            continue;
        }
        // Positions in 1/256 pixel: source columns are skipped, each advancing xs by zx, until the
        // target is on screen; for example x = -2 with zx = 128 starts at -512 and skips four
        // columns.
        int xs = x * 256, ys = y * 256, c0 = 0, r0 = 0;
        while (xs < 0 && c0 < w) c0++, xs += zx;
        if (c0 >= w) continue;
        while (ys < 0 && r0 < h) r0++, ys += zy;
        if (r0 >= h) continue;
        // A zoom of 0 draws nothing and an entry starting beyond the right or bottom edge is
        // skipped.
        if (xs >= 320 * 256 || ys >= 240 * 256 || zx == 0 || zy == 0) continue;
        // Each source pixel lands on pixel xx >> 8, so shrinking puts several on one pixel, the
        // last winning, and enlarging leaves pixels between them unwritten.
        for (int row = r0, yy = ys; row < h && yy < 240 * 256; row++, yy += zy)
            for (int col = c0, xx = xs; col < w && xx < 320 * 256; col++, xx += zx) put(xx >> 8, yy >> 8, src(col, row));
    }
}

// Both tilemap layers and the priority mix, one screen pixel at a time.
void model_render(std::vector<uint32_t>& out) {
    out.assign(VIDEO_WIDTH * VIDEO_HEIGHT, 0);
    // Blue is in bits 0 to 4, red in bits 5 to 9 and green in bits 10 to 14; x5 widens five bits
    // to eight by repeating the top bits, so 31 gives 255 and 16 gives 132.
    auto rgb = [](uint32_t index) {
        const uint32_t w = video_palette[index & 0x7FF];
        auto x5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
        return (x5((w >> 5) & 31) << 16) | (x5((w >> 10) & 31) << 8) | x5(w & 31);
    };
    for (int r = 0; r < VIDEO_HEIGHT; r++)
        for (int c = 0; c < VIDEO_WIDTH; c++) {
            uint32_t pixel[2] = {0, 0}, prio[2] = {0, 0};
            bool on[2];
            for (int k = 0; k < 2; k++) {
                const uint32_t w0 = video_tilemap_regs[k][0], w1 = video_tilemap_regs[k][1];
                // Bit 0x10 of the third register turns a layer off.
                on[k] = !(video_tilemap_regs[k][2] & 0x10);
                if (!on[k] || !video_tile_gfx[k] || video_tile_count[k] == 0) continue;
                // Bit 0x2000 of the second register clear means 8 by 8 tiles.
                const int t8 = (w1 & 0x2000) ? 0 : 1;
                // The start offset depends on bit 0x8000, the layer and the tile size: layer 0
                // with 8 by 8 tiles gives -10 with the bit set and 12 with it clear, before adding
                // the scroll word and subtracting the first video register.
                int xs = ((w0 & 0x8000) ? k + 8 * t8 - 18 : 20 - k - 8 * t8) + int(w0) - int(video_regs[0]);
                const int yb = (w1 & 0x8000) ? int(w1) - int(video_regs[1]) + 18 : int(w1) - int(video_regs[1]) - 16;
                const int line = (yb + r + ((w1 & 0x8000) ? -1 : 1)) & 0x1FF;
                const uint16_t* ram = video_tilemap_ram[k];
                // With bit 0x4000 of the first register each line adds its own x offset from the
                // line table at word 0x800.
                if (w0 & 0x4000) xs += ram[0x800 + line * 2];
                // The map row comes from the line table when bit 0x4000 of the second register is
                // set, otherwise from the scrolled line, counted backwards when bit 0x8000 is
                // clear.
                const int ty = (w1 & 0x4000)   ? ram[0x800 + line * 2 + 1] & 0x1FF
                               : (w1 & 0x8000) ? (yb + r) & 0x1FF
                                               : ~(yb + r) & 0x1FF;
                // With bit 0x8000 clear the column runs backwards: u = 0 reads column 511.
                const int u = (xs + c) & 0x1FF, tx = (w0 & 0x8000) ? u : u ^ 0x1FF;
                const uint16_t* ent;
                uint32_t code;
                // 8 by 8 maps start at word 0x2000, 64 two-word entries a row, with an 18-bit code
                // from the low two bits of the first word and all of the second.
                if (t8) {
                    ent = ram + 0x2000 + ((ty >> 3) * 64 + (tx >> 3)) * 2;
                    code = (uint32_t(ent[0] & 3) << 16) | ent[1];
                } else {
                    // 16 by 16 maps start at word 0, 32 entries a row; the code is four times the
                    // second word plus the 8 by 8 quarter the pixel falls in.
                    ent = ram + ((ty >> 4) * 32 + (tx >> 4)) * 2;
                    code = uint32_t(ent[1]) * 4 + ((ty >> 3) & 1) * 2 + ((tx >> 3) & 1);
                }
                const uint32_t pen =
                    video_tile_gfx[k][(((code % video_tile_count[k]) & 0xFFFF) << 6) | ((ty & 7) << 3) | (tx & 7)];
                if (pen) {
                    // Tile colours start at palette index 1024, 64 colours of 16 pens; the
                    // priority is the top two bits of the first word.
                    pixel[k] = 1024 + ((ent[0] >> 8) & 0x3F) * 16 + pen;
                    prio[k] = ent[0] >> 14;
                }
            }
            const bool a = on[0] && pixel[0], b = on[1] && pixel[1];
            int win = -1;
            if (a && b) {
                const uint32_t lp0 = video_tilemap_regs[0][2] & 3, lp1 = video_tilemap_regs[1][2] & 3;
                // Each side's tile priority outranks its layer priority and ties go to layer 1:
                // tile priorities 2 and 2 with layer priorities 1 for layer 0 and 0 for layer 1
                // give 0x24 against 0x20, so layer 0 wins.
                win = ((prio[1] << 4) | (lp1 << 2)) >= ((prio[0] << 4) | (lp0 << 2)) ? 1 : 0;
            } else if (a || b) {
                win = a ? 0 : 1;
            }
            uint32_t index = VIDEO_BACKGROUND, level = 0;
            // level is the winning tile's priority plus one, and 0 over the background, so a
            // sprite of priority 0 covers only the background and one of priority p covers tiles
            // of priority below p.
            if (win >= 0) index = pixel[win], level = prio[win] + 1;
            const uint16_t s = video_sprite_buffer[r * VIDEO_WIDTH + c];
            // Only the low four bits of the sprite value choose the pen.
            if (s && uint32_t(s >> 14) >= level) index = ((s >> 8) & 0x3F) * 16 + (s & 0xF);
            out[size_t(r * VIDEO_WIDTH + c)] = rgb(index);
        }
}

class VideoModel : public ::testing::Test {
protected:
    // A fixed seed gives the same memories on every run, so a failing round can be repeated.
    Rng rng{0x2545F491};

    void SetUp() override {
        // Graphics with blank, solid and speckled rows, and some pens above 15
        // that a damaged set could hold.
        for (size_t i = 0; i < sprite_gfx().size(); i += 16) {
            // Each 16-byte sprite row is blank, solid with pens 1 to 15, or speckled with about
            // two thirds zeros and otherwise any byte.
            const uint32_t mode = rng.below(4);
            for (size_t j = 0; j < 16; j++)
                sprite_gfx()[i + j] = uint8_t(mode == 0 ? 0 : mode == 1 ? 1 + rng.below(15) : rng.below(3) ? 0 : rng.next());
        }
        for (int k = 0; k < 2; k++)
            for (size_t i = 0; i < tile_gfx(k).size(); i += 8) {
                // Each 8-byte tile row is blank for 3 of 8 modes, solid for 3, half zeros for 1
                // and any byte for 1.
                const uint32_t mode = rng.below(8);
                for (size_t j = 0; j < 8; j++)
                    tile_gfx(k)[i + j] = uint8_t(mode < 3   ? 0
                                                 : mode < 6 ? 1 + rng.below(15)
                                                 : mode < 7 ? (rng.below(2) ? 0 : rng.below(16))
                                                            : rng.next());
            }
        video_sprite_gfx = sprite_gfx().data();
        for (int k = 0; k < 2; k++) video_tile_gfx[k] = tile_gfx(k).data();
    }
    // The video state is global, so the tile count and sprites are put back for whichever test
    // runs next.
    void TearDown() override {
        video_tile_count[0] = video_tile_count[1] = 65536;
        sprites_clear();
    }

    void randomise(int round) {
        for (uint16_t& w : video_palette) w = uint16_t(rng.next());
        for (uint16_t& w : video_regs) w = uint16_t(rng.next());
        // Odd rounds clear the mode bits so both sprite position modes are covered.
        if (round & 1) video_regs[5] &= ~0x3000;
        for (int k = 0; k < 2; k++) {
            for (uint16_t& w : video_tilemap_ram[k]) w = uint16_t(rng.next());
            // Few distinct codes, so that some tiles are blank or solid rows.
            if (round & 2)
                for (int i = 1; i < 16384; i += 2) video_tilemap_ram[k][i] &= 0x1F;
            for (uint16_t& w : video_tilemap_regs[k]) w = uint16_t(rng.next());
            // Three layers in four stay on.
            if (rng.below(4)) video_tilemap_regs[k][2] &= ~0x10;
            // Counts of 1 send every code to tile 0, and 131072 exceeds what the 16-bit cut after
            // the wrap allows.
            const uint32_t counts[] = {65536, 65536, 65536, 1000, 4096, 1, 131072};
            video_tile_count[k] = counts[rng.below(7)];
        }
        // 32768 words are all four lists of 1024 entries.
        for (int i = 0; i < 32768; i += 8) {
            uint16_t* e = video_sprite_ram + i;
            for (int j = 0; j < 8; j++) e[j] = uint16_t(rng.next());
            // Seven entries in eight are kept to at most 3 by 3 units, 48 pixels a side, so many
            // fit in the budget.
            e[6] &= rng.below(8) ? 0x0303 : 0x1F1F;
            const uint32_t zoom = rng.below(4);
            // Half the entries are unzoomed, a quarter get zooms from 0 to 599 and a quarter keep
            // random words.
            if (zoom < 2) e[4] = e[5] = 256;
            if (zoom == 2) e[4] = uint16_t(rng.below(600)), e[5] = uint16_t(rng.below(600));
            if (rng.below(2)) e[0] &= 0x3FF, e[1] &= 0x3FF;
        }
    }
};

TEST_F(VideoModel, SpritesMatchThePixelModel) {
    std::vector<uint16_t> want;
    for (int round = 0; round < 24; round++) {
        randomise(round);
        model_sprites(want);
        sprites_draw();
        ASSERT_EQ(std::memcmp(want.data(), video_sprite_buffer, sizeof video_sprite_buffer), 0) << "round " << round;
    }
}

TEST_F(VideoModel, RenderMatchesThePixelModel) {
    std::vector<uint32_t> want;
    for (int round = 0; round < 24; round++) {
        randomise(round);
        sprites_draw();
        if (round % 3 == 0)
            for (uint16_t& s : video_sprite_buffer) s = rng.below(3) ? 0 : uint16_t(rng.next());
        model_render(want);
        video_render(video_framebuffer);
        for (int i = 0; i < VIDEO_WIDTH * VIDEO_HEIGHT; i++)
            ASSERT_EQ(video_framebuffer[i], want[size_t(i)])
                << "round " << round << " at (" << i % VIDEO_WIDTH << "," << i / VIDEO_WIDTH << ")";
    }
}

// Map rows are decoded once per render: a later render must see map writes
// made in between, at the same scroll and map row.
TEST_F(VideoModel, MapWritesBetweenRendersShow) {
    std::memset(video_tilemap_ram, 0, sizeof video_tilemap_ram);
    std::memset(video_regs, 0, sizeof video_regs);
    sprites_clear();
    // Every line takes map row 5 from the line table: one decoded row serves
    // the whole picture.
    video_tilemap_regs[0][0] = 0x8000;
    // Bits 0x8000 and 0x4000 take map rows from the line table and bit 0x2000 clear picks 8 by 8
    // tiles, so row 5 of the table puts every line in map row 0.
    video_tilemap_regs[0][1] = 0xC000;
    for (int line = 0; line < 512; line++) video_tilemap_ram[0][0x800 + line * 2 + 1] = 5;
    video_tilemap_regs[0][2] = 0;
    video_tilemap_regs[1][2] = 0x10;
    video_tile_count[0] = 65536;
    std::vector<uint32_t> want;
    for (int step = 0; step < 3; step++) {
        // Rewrite every 8x8 entry, palette and codes.
        for (int i = 0x2000; i < 0x4000; i += 2) {
            // Each step rewrites palette, priority and code of every 8 by 8 entry, so a render
            // reusing stale decoded rows would differ from the model.
            video_tilemap_ram[0][i] = uint16_t(((step * 7 + i) & 0x3F) << 8 | (step << 14));
            video_tilemap_ram[0][i + 1] = uint16_t(step * 64 + (i & 63));
        }
        model_render(want);
        video_render(video_framebuffer);
        ASSERT_EQ(std::memcmp(want.data(), video_framebuffer, sizeof video_framebuffer), 0) << "step " << step;
    }
}

// Decoded map rows are kept from one render to the next and reused while
// their map words, the tile size and the tile count stay the same: each
// change made between two renders must show in the second.
TEST_F(VideoModel, ChangesBetweenRendersShow) {
    struct Case {
        const char* name;
        std::function<void(Rng&)> change;
        // prepare runs before the first render and change between the two renders; only the second
        // render is compared.
        std::function<void(Rng&)> prepare = [](Rng&) {};
    };
    const Case cases[] = {
        {"nothing", [](Rng&) {}},
        {"one word in each 8x8 map row",
         [](Rng& rng) {
             for (int k = 0; k < 2; k++)
                 for (int row = 0; row < 64; row++) video_tilemap_ram[k][0x2000 + row * 128 + rng.below(128)] ^= 0x4321;
         }},
        {"one word in each 16x16 map row",
         [](Rng& rng) {
             for (int k = 0; k < 2; k++)
                 for (int row = 0; row < 32; row++) video_tilemap_ram[k][row * 64 + rng.below(64)] ^= 0x8765;
         }},
        {"last entry's attributes in each 8x8 map row",
         [](Rng&) {
             for (int k = 0; k < 2; k++)
                 for (int row = 0; row < 64; row++) video_tilemap_ram[k][0x2000 + row * 128 + 126] ^= 0xC100;
         }},
        {"tile size",
         [](Rng&) {
             for (int k = 0; k < 2; k++) video_tilemap_regs[k][1] ^= 0x2000;
         }},
        {"tile size, 8x8 to 16x16 with the same map words",
         [](Rng&) {
             for (int k = 0; k < 2; k++) video_tilemap_regs[k][1] |= 0x2000;
         },
         [](Rng&) {
             // Both keys of a 16x16 row see the same words as their 8x8 rows did.
             for (int k = 0; k < 2; k++) {
                 video_tilemap_regs[k][1] &= ~0x2000;
                 // memcpy moves 128 bytes, the 64 words of 16 by 16 row n / 2, into the first half
                 // of 8 by 8 row n.
                 for (int row = 0; row < 64; row++)
                     std::memcpy(&video_tilemap_ram[k][0x2000 + row * 128], &video_tilemap_ram[k][(row >> 1) * 64],
                                 128);
             }
         }},
        {"tile count",
         [](Rng&) {
             for (int k = 0; k < 2; k++) video_tile_count[k] = video_tile_count[k] == 1000 ? 4096 : 1000;
         }},
        {"line table and scroll",
         [](Rng& rng) {
             for (int k = 0; k < 2; k++) {
                 for (int i = 0x800; i < 0xC00; i++) video_tilemap_ram[k][i] = uint16_t(rng.next());
                 // Toggles bit 0x4000 and some scroll bits, switching line-table use on or off.
                 video_tilemap_regs[k][0] ^= 0x4000 | rng.below(512);
                 video_tilemap_regs[k][1] ^= 0x4000 | rng.below(512);
             }
         }},
        {"tilemap palette entries",
         [](Rng& rng) {
             // Palette entries 1024 to 2047 are the tile colours.
             for (int i = 0; i < 8; i++) video_palette[1024 + rng.below(1024)] ^= 0x7FFF;
         }},
        {"background", [](Rng&) { video_palette[VIDEO_BACKGROUND] ^= 0x7FFF; }},
        {"graphics of every tile", [](Rng&) {
             for (int k = 0; k < 2; k++)
                 for (uint8_t& p : tile_gfx(k)) p = uint8_t((p + 5) & 15);
         }},
    };
    std::vector<uint32_t> want;
    for (const Case& c : cases)
        for (int round = 0; round < 4; round++) {
            randomise(round);
            // Both layers are turned on so each change reaches a visible layer.
            for (int k = 0; k < 2; k++) video_tilemap_regs[k][2] &= ~0x10;
            c.prepare(rng);
            // The first render fills the kept rows that the change must then invalidate.
            video_render(video_framebuffer);
            c.change(rng);
            model_render(want);
            video_render(video_framebuffer);
            ASSERT_EQ(std::memcmp(want.data(), video_framebuffer, sizeof video_framebuffer), 0)
                << c.name << ", round " << round;
        }
}

}  // namespace

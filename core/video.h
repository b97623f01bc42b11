// The board's picture: the sprite chip rasterised at vertical blank into the
// sprite buffer, two tilemap layers drawn line by line, and the priority mix
// into a 320x240 framebuffer of 0x00RRGGBB pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board.h"

constexpr int VIDEO_PITCH = VIDEO_WIDTH * 4;
constexpr int VIDEO_SPRITE_GFX_SIZE = 16777216;  // pens, one per byte
constexpr int VIDEO_TILE_GFX_SIZE = 4194304;     // 65,536 tiles of 8x8 pens
constexpr int VIDEO_SPRITE_BUDGET = 243712;      // sprite chip's pixel budget per frame
constexpr int VIDEO_BACKGROUND = 0x3F0;          // palette entry shown where nothing is

// The video memories themselves (sprite RAM, tilemap RAM, palette and the
// registers) belong to the address map in board.h.

// 0 = no sprite; else pen (bits 0-7), colour (8-13), priority (14-15).
extern uint16_t video_sprite_buffer[VIDEO_WIDTH * VIDEO_HEIGHT];
extern uint32_t video_framebuffer[VIDEO_WIDTH * VIDEO_HEIGHT];
extern uint32_t video_palette_rgb[2048];

// Decoded graphics, built by the ROM set loader; null until a set is loaded
// (sprites and tiles then draw nothing).
extern uint8_t* video_sprite_gfx;
extern uint8_t* video_tile_gfx[2];
extern uint32_t video_tile_count[2];

void sprites_clear();
// The sprite buffer was written by other means than sprites_draw (a state
// load): the next pass clears every row.
void sprites_mark_all_rows();
void sprites_draw();
void video_palette_convert();
void video_render(uint32_t* out);
uint32_t* core_framebuffer();
void core_render();

// The slot list's thumbnail textures: the only part of the save-state store
// that needs a renderer.
#include <SDL.h>

#include "save_states.h"

namespace vl {

// Each thumbnail is destroyed and then nulled, so a second call, or refresh() after it, never
// destroys a texture twice; the slot entries themselves are kept.
void SaveStates::free_textures() {
    for (SlotInfo& s : slots) {
        if (s.thumbnail) SDL_DestroyTexture(s.thumbnail);
        s.thumbnail = nullptr;
    }
}

void SaveStates::refresh(SDL_Renderer* renderer) {
    free_textures();
    slots.clear();
    slots.push_back(slot_info("auto"));
    slots.push_back(slot_info("quick"));
    for (int32_t i = 1; i <= numbered_slots; ++i) slots.push_back(slot_info(std::to_string(i)));
    // Without a renderer the slots are still listed, with their pixels but no textures.
    if (!renderer) return;
    for (SlotInfo& s : slots) {
        if (s.pixels.empty()) continue;
        SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, s.tw, s.th);
        if (!tex) continue;
        // The pixels are 0xFFRRGGBB words, which is ARGB8888, four bytes per pixel in a row.
        SDL_UpdateTexture(tex, nullptr, s.pixels.data(), s.tw * 4);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        s.thumbnail = tex;
    }
}

}  // namespace vl

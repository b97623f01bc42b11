/*
 * Loads a ROM set into the board. It reads the eight files, checks each against a table of
 * reference CRC-32s, and turns the graphics files into one-pen-per-byte buffers. It then
 * interleaves the program ROM, hands the sample ROM to the sound chip and sets the EEPROM from its
 * factory image. New buffers are all allocated before the running set's are released, so a failed
 * load leaves the old set in place. The reason for any failure is kept in a static text buffer
 * that core_last_error returns.
 */
#include "romset.h"

#include <cstdio>
#include <cstring>

#include "board.h"
#include "core.h"
#include "crc32.h"
#include "translated.h"
#include "video.h"
#include "ymz280b.h"

// CRC-32 of the interleaved program image, not of either file; it chooses the translated pages
// after each load.
uint32_t core_program_crc;
uint8_t* romset_sample_rom;
// Cleared at the start of each load and written only when that load fails.
static char core_last_error_text[256];
// The graphics of the loaded set; the video globals point at them.
static uint8_t* loaded_sprite_gfx;
// Owned here: replaced and freed only after a new set's buffers have all been allocated.
static uint8_t* loaded_tile_gfx[2];

const char* core_last_error() { return core_last_error_text; }

int core_romset_verified = 0;

// When the built-in table's present is 0, the set still loads, with a warning and
// core_romset_verified left at 0.
int core_load_romset(const char* path) { return core_load_romset_with(path, &romset_genuine_reference); }

namespace {

// Formats one string into the error text, truncated to 255 characters; a later call replaces an
// earlier reason.
void fail(const char* fmt, const char* arg) {
    std::snprintf(core_last_error_text, sizeof core_last_error_text, fmt, arg);
}

}  // namespace

int core_load_romset_with(const char* path, const RomReference* reference) {
    // romset_read_files keeps only the first reason and needs the message empty on entry.
    core_last_error_text[0] = '\0';
    if (path == nullptr) path = "";
    if (!romset_read_files(path, core_last_error_text, sizeof core_last_error_text)) return 0;

    bool verified = reference != nullptr && reference->present;
    if (reference != nullptr && reference->present) {
        for (int i = 0; i < ROMSET_FILE_COUNT; i++) {
            const RomFile& f = rom_files[i];
            const uint32_t crc = crc32_of(f.data, f.size);
            if (crc == reference->crc[i]) continue;
            verified = false;
            std::fprintf(stderr, "warning: %s crc %08x (expected %08x)\n", f.name, crc, reference->crc[i]);
            // Files 0 and 1 are the program ROM halves: a mismatch there refuses the set. Any
            // other file only warns and clears verified.
            if (i < 2) {
                fail("%s does not match Zanthera Blitz (World 98/09/25) - wrong version or bad dump", f.name);
                // The reader frees its buffers only on its own failure, so a refusal after a
                // successful read must free them here.
                romset_free_files();
                return 0;
            }
        }
    } else {
        std::fprintf(stderr, "warning: %s was not verified (no reference checksums in this build)\n", path);
    }

    // Everything the new set needs is allocated before anything of the
    // running set is touched, so a failure here leaves it playing.
    uint8_t* sprite_gfx = static_cast<uint8_t*>(romset_alloc(VIDEO_SPRITE_GFX_SIZE));
    uint8_t* tile_gfx0 = static_cast<uint8_t*>(romset_alloc(VIDEO_TILE_GFX_SIZE));
    uint8_t* tile_gfx1 = static_cast<uint8_t*>(romset_alloc(VIDEO_TILE_GFX_SIZE));
    if (sprite_gfx == nullptr || tile_gfx0 == nullptr || tile_gfx1 == nullptr) {
        romset_free(sprite_gfx);
        romset_free(tile_gfx0);
        romset_free(tile_gfx1);
        romset_free_files();
        fail("%s", "not enough memory for the game's graphics");
        return 0;
    }

    // Sprite pens: low nibble first; tile pens: high nibble first.
    size_t o = 0;
    // Each byte of files 2 and 3 becomes two pens, low nibble first: 0x3A gives 0xA then 0x3. File
    // 2's pens come first, so the two sizes together must be half of VIDEO_SPRITE_GFX_SIZE.
    for (int k = 2; k <= 3; k++) {
        const uint8_t* src = rom_files[k].data;
        for (uint64_t i = 0; i < rom_files[k].size; i++) {
            sprite_gfx[o++] = src[i] & 0xF;
            sprite_gfx[o++] = src[i] >> 4;
        }
    }
    uint8_t* tiles[2] = {tile_gfx0, tile_gfx1};
    for (int c = 0; c < 2; c++) {
        const uint8_t* src = rom_files[4 + c].data;
        for (uint64_t i = 0; i < rom_files[4 + c].size; i++) {
            // Tile bytes go high nibble first: 0x3A gives pen 0x3 at 2i, then 0xA at 2i+1.
            tiles[c][2 * i] = src[i] >> 4;
            tiles[c][2 * i + 1] = src[i] & 0xF;
        }
    }

    const uint8_t* even = rom_files[0].data;
    const uint8_t* odd = rom_files[1].data;
    // Word k takes its high byte from the even file and its low byte from the odd one.
    // even[0]=0x12 and odd[0]=0x34 give bytes 12 34.
    for (size_t k = 0; k < CORE_PROGRAM_ROM_SIZE / 2; k++) {
        core_program_rom[2 * k] = even[k];
        core_program_rom[2 * k + 1] = odd[k];
    }
    core_program_crc = crc32_of(core_program_rom, CORE_PROGRAM_ROM_SIZE);

    // From here the load cannot fail. The video globals are repointed in the same step as the
    // owned pointers change.
    romset_free(loaded_sprite_gfx);
    romset_free(loaded_tile_gfx[0]);
    romset_free(loaded_tile_gfx[1]);
    loaded_sprite_gfx = sprite_gfx;
    loaded_tile_gfx[0] = tile_gfx0;
    loaded_tile_gfx[1] = tile_gfx1;
    video_sprite_gfx = sprite_gfx;
    video_tile_gfx[0] = tile_gfx0;
    video_tile_gfx[1] = tile_gfx1;
    video_tile_count[0] = video_tile_count[1] = 65536;

    uint8_t* old_samples = romset_sample_rom;
    // The sample buffer moves out of the file table. Nulling the entry keeps romset_free_files
    // from freeing it, and the old buffer is freed only after the chip points at the new one.
    romset_sample_rom = rom_files[6].data;
    rom_files[6].data = nullptr;
    ymz_set_rom(romset_sample_rom, rom_files[6].size);
    romset_free(old_samples);

    const uint8_t* ee = rom_files[7].data;
    // Word k is big-endian from bytes 2k and 2k+1 of file 7. The live EEPROM is then reset to this
    // image.
    for (int k = 0; k < 64; k++) eeprom_factory[k] = uint16_t((ee[2 * k] << 8) | ee[2 * k + 1]);
    std::memcpy(eeprom_words, eeprom_factory, sizeof eeprom_words);

    romset_free_files();
    // Rebuilds the CPU tables and clears the sprites over the new program; a failed load returns
    // earlier and keeps the old value of core_romset_verified.
    sprites_clear();
    cpu_init_tables();
    // The translated pages of this program, if the build carries them.
    translated_select(core_program_crc);
    core_romset_verified = verified ? 1 : 0;
    return 1;
}

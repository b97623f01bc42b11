// Shared helpers of the end-to-end tests: the board test ROM set built from
// tools/testrom, loading it, running frames and reading the program's
// mailbox in work RAM.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "video.h"
#include "ymz280b.h"
#include "layout.h"

// The loader and the machine-state stream come from their own unit of the
// core; until it is there these stay null and the tests that need them skip.
// (The build forces them to be pulled out of the core library when present.)
int core_load_romset(const char* path) __attribute__((weak));
const char* core_last_error() __attribute__((weak));
uint64_t core_save_state(uint8_t** out) __attribute__((weak));
int core_load_state(const uint8_t* data, uint64_t size) __attribute__((weak));

namespace e2e {

inline const char* set_zip() { return ZB_TESTROM_ZIP; }
inline const char* set_dir() { return ZB_TESTROM_DIR; }

inline const char* last_error() { return core_last_error ? core_last_error() : ""; }

inline bool set_built() {
    if (set_zip()[0] == 0) return false;
    FILE* f = std::fopen(set_zip(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

#define REQUIRE_TESTROM()                                                                                      \
    do {                                                                                                       \
        if (!e2e::set_built())                                                                                 \
            GTEST_SKIP() << "board test ROM set not built (needs m68k-linux-gnu cross tools and python3)";    \
    } while (0)

#define REQUIRE_LOADER()                                                                      \
    do {                                                                                      \
        if (core_load_romset == nullptr) GTEST_SKIP() << "ROM set loader not in the core yet"; \
    } while (0)

#define REQUIRE_STATE_STREAM()                                                                                    \
    do {                                                                                                          \
        if (core_save_state == nullptr || core_load_state == nullptr)                                             \
            GTEST_SKIP() << "machine-state stream not in the core yet";                                           \
    } while (0)

// Stand-in for the core's loader while it is missing: reads the folder and
// builds the same memories, so the program can run end to end.
inline bool load_folder_directly(const std::string& dir) {
    static const struct {
        const char* name;
        size_t size;
    } files[8] = {{"hx01-u34.zbx", 524288}, {"hx01-u33.zbx", 524288}, {"hx01-u25.bin", 4194304},
                  {"hx01-u26.bin", 4194304}, {"hx01-u50.bin", 2097152}, {"hx01-u49.bin", 2097152},
                  {"hx01-u19.bin", 4194304}, {"eeprom-zanthera.bin", 128}};
    static std::vector<uint8_t> data[8];
    static std::vector<uint8_t> sprite_gfx(VIDEO_SPRITE_GFX_SIZE), tile_gfx[2];
    for (int i = 0; i < 8; i++) {
        data[i].assign(files[i].size, 0);
        FILE* f = std::fopen((dir + "/" + files[i].name).c_str(), "rb");
        if (!f) return false;
        const size_t got = std::fread(data[i].data(), 1, files[i].size, f);
        std::fclose(f);
        if (got != files[i].size) return false;
    }
    for (size_t k = 0; k < 524288; k++) {
        core_program_rom[2 * k] = data[0][k];
        core_program_rom[2 * k + 1] = data[1][k];
    }
    for (int half = 0; half < 2; half++)
        for (size_t k = 0; k < 4194304; k++) {
            const uint8_t b = data[2 + half][k];
            sprite_gfx[2 * (half * 4194304 + k)] = b & 0xF;
            sprite_gfx[2 * (half * 4194304 + k) + 1] = b >> 4;
        }
    for (int chip = 0; chip < 2; chip++) {
        tile_gfx[chip].assign(VIDEO_TILE_GFX_SIZE, 0);
        for (size_t k = 0; k < 2097152; k++) {
            const uint8_t b = data[4 + chip][k];
            tile_gfx[chip][2 * k] = b >> 4;
            tile_gfx[chip][2 * k + 1] = b & 0xF;
        }
        video_tile_gfx[chip] = tile_gfx[chip].data();
        video_tile_count[chip] = 65536;
    }
    video_sprite_gfx = sprite_gfx.data();
    for (int w = 0; w < 64; w++) eeprom_factory[w] = uint16_t((data[7][2 * w] << 8) | data[7][2 * w + 1]);
    std::memcpy(eeprom_words, eeprom_factory, sizeof eeprom_words);
    ymz_set_rom(data[6].data(), data[6].size());
    sprites_clear();
    cpu_init_tables();
    return true;
}

// Loads the built set (through the core's loader when there is one) and
// resets the board with the EEPROM at its factory contents and empty CPU
// registers.
inline bool load_and_reset() {
    bool ok = core_load_romset ? core_load_romset(set_dir()) == 1 : load_folder_directly(set_dir());
    if (!ok) return false;
    core_eeprom_factory_reset();
    // A reset keeps the data and address registers, as the 68000 does; two
    // runs meant to be compared start from the same ones.
    std::memset(cpu68k.d, 0, sizeof cpu68k.d);
    std::memset(cpu68k.a, 0, sizeof cpu68k.a);
    core_reset();
    int32_t drain[4096];
    while (core_audio_read(drain, 4096) > 0) {
    }
    return true;
}

// Mailbox words, big-endian in work RAM.
inline uint32_t mb16(uint32_t address) {
    const uint8_t* p = core_work_ram + (address & 0xFFFF);
    return (uint32_t(p[0]) << 8) | p[1];
}
inline uint32_t mb32(uint32_t address) { return (mb16(address) << 16) | mb16(address + 2); }

// Board input words (bit = 1 while pressed).
enum : uint16_t {
    IN_UP = 0x001,
    IN_DOWN = 0x002,
    IN_LEFT = 0x004,
    IN_RIGHT = 0x008,
    IN_A = 0x010,
    IN_B = 0x020,
    IN_C = 0x040,
    IN_START = 0x080,
    IN_COIN = 0x100,
    IN_SERVICE = 0x200,  // word 1
    IN_TEST = 0x400,     // word 0
};

inline void run_frame(uint16_t in0 = 0, uint16_t in1 = 0, int mode = 1) {
    core_input_words[0] = in0;
    core_input_words[1] = in1;
    core_run_frame(mode);
}

inline void run_frames(int n, uint16_t in0 = 0, uint16_t in1 = 0, int mode = 1) {
    for (int i = 0; i < n; i++) run_frame(in0, in1, mode);
}

// Audio of the frames run since the last call, as separate channels.
struct Audio {
    std::vector<int> left, right;
};
inline Audio take_audio() {
    Audio a;
    int32_t buf[4096];
    int n;
    while ((n = core_audio_read(buf, 4096)) > 0) {
        for (int i = 0; i < n; i++) {
            a.left.push_back(int16_t(uint32_t(buf[i]) & 0xFFFF));
            a.right.push_back(int16_t(uint32_t(buf[i]) >> 16));
        }
    }
    return a;
}

inline uint32_t rgb_of(uint16_t word) {
    auto c = [](uint32_t v) { return (v << 3) | (v >> 2); };
    return (c((word >> 5) & 31) << 16) | (c((word >> 10) & 31) << 8) | c(word & 31);
}

inline uint32_t pixel(int x, int y) { return core_framebuffer()[y * VIDEO_WIDTH + x]; }

}  // namespace e2e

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

namespace e2e {

inline const char* set_zip() { return ZB_TESTROM_ZIP; }
inline const char* set_dir() { return ZB_TESTROM_DIR; }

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

// Loads the built set and resets the board with the EEPROM at its factory contents and empty CPU
// registers.
inline bool load_and_reset(const char* path = set_dir()) {
    if (core_load_romset(path) != 1) {
        ADD_FAILURE() << path << ": " << core_last_error();
        return false;
    }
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

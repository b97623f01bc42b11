// The generated ROM sets: each loads, reaches its main loop, takes its
// interrupts and handles its exceptions, and runs the same way twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board.h"
#include "core.h"
#include "cpu68k.h"

namespace {

std::vector<std::string> sets() {
    std::vector<std::string> out;
    std::stringstream ss(ZB_PROGEN_SETS);
    for (std::string s; std::getline(ss, s, '|');)
        if (!s.empty()) out.push_back(s);
    return out;
}

uint32_t ram32(uint32_t a) {
    const uint8_t* p = core_work_ram + (a & 0xFFFF);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Outcome {
    uint32_t hash;
    uint32_t signature, passes, irqs;
};

Outcome run(const std::string& set, int frames) {
    Outcome o{};
    if (core_load_romset(set.c_str()) != 1) {
        ADD_FAILURE() << set << ": " << core_last_error();
        return o;
    }
    core_eeprom_factory_reset();
    // Registers survive a reset: start both runs from the same ones, and
    // from dirty ones, so a program that read them before setting them shows.
    for (int i = 0; i < 8; i++) cpu68k.d[i] = cpu68k.a[i] = 0xA5A5A5A5u + uint32_t(i);
    core_reset();
    for (int f = 0; f < frames; f++) {
        core_input_words[0] = uint16_t((f * 37) & 0x1FF);
        core_input_words[1] = uint16_t((f * 91) & 0x3FF);
        core_run_frame(1);
    }
    int32_t drain[4096];
    while (core_audio_read(drain, 4096) > 0) {
    }
    o.hash = core_state_hash();
    o.signature = ram32(0x100000);
    o.passes = ram32(0x100004);
    o.irqs = ram32(0x100008);
    return o;
}

TEST(GeneratedSets, RunDeterministicallyAndReachTheirMainLoop) {
    setenv("NO_RENDER", "1", 1);
    const std::vector<std::string> all = sets();
    if (all.empty()) GTEST_SKIP() << "no generated sets (needs the m68k cross tools and python3)";
    for (const std::string& set : all) {
        SCOPED_TRACE(set);
        const int frames = 30;
        const Outcome a = run(set, frames);
        const Outcome b = run(set, frames);
        EXPECT_EQ(a.hash, b.hash) << "same set, same inputs, same state";
        // "PGEN" (assembly) or "PGEC" (C): never "FAIL" from an unexpected exception.
        EXPECT_TRUE(a.signature == 0x5047454Eu || a.signature == 0x50474543u) << std::hex << a.signature;
        EXPECT_GT(a.passes, 1u) << "the main loop goes round";
        EXPECT_GE(a.irqs, uint32_t(frames / 2)) << "vertical-blank interrupts are taken";
    }
}

}  // namespace

// What the harnesses share: a scratch folder on a RAM disk when there is one,
// file writing, and a small game loaded into the real adapter so that states,
// slots and recordings are run on the board after they are accepted.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "page_table.h"
#include "recording.h"
#include "romset.h"
#include "romset_maker.h"
#include "zanthera_adapter.h"

namespace zbfuzz {

// Sound on, a looping sample, a counter in work RAM and the palette, and a
// level-1 handler counting vertical blanks into tilemap RAM.
inline std::vector<uint8_t> game_program() {
    std::vector<uint8_t> rom(0x1000, 0);
    auto w16 = [&rom](uint32_t a, uint32_t v) {
        rom[a] = uint8_t(v >> 8);
        rom[a + 1] = uint8_t(v);
    };
    auto w32 = [&](uint32_t a, uint32_t v) {
        w16(a, v >> 16);
        w16(a + 2, v & 0xFFFF);
    };
    w32(0, 0x110000);
    w32(4, 0x400);
    w32(0x64, 0x600);
    uint32_t pc = 0x400;
    auto op = [&](std::initializer_list<uint32_t> words) {
        for (uint32_t x : words) {
            w16(pc, x);
            pc += 2;
        }
    };
    op({0x46FC, 0x2000});  // MOVE.W #$2000,SR
    const uint8_t regs[][2] = {{0xFF, 0x80}, {0x00, 0x80}, {0x02, 0xFF}, {0x03, 0x08},
                               {0x22, 0x01}, {0x23, 0x01}, {0x01, 0xB0}};
    for (const auto& r : regs) {
        op({0x13FC, r[0], 0x0030, 0x0001});  // MOVE.B #reg,$300001
        op({0x13FC, r[1], 0x0030, 0x0003});  // MOVE.B #value,$300003
    }
    const uint32_t loop = pc;
    op({0x3039, 0x00B0, 0x0000});                  // MOVE.W $B00000,D0
    op({0x33C0, 0x0010, 0x0010});                  // MOVE.W D0,$100010
    op({0x5279, 0x0010, 0x0012});                  // ADDQ.W #1,$100012
    op({0x33F9, 0x0010, 0x0012, 0x0070, 0x8802});  // MOVE.W $100012,$708802
    op({0x6000 | ((loop - (pc + 2)) & 0xFF)});     // BRA.B loop
    pc = 0x600;
    op({0x5279, 0x0010, 0x0020});                  // ADDQ.W #1,$100020
    op({0x33F9, 0x0010, 0x0020, 0x0050, 0x0002});  // MOVE.W $100020,$500002
    op({0x4E73});                                  // RTE
    return rom;
}

inline romtest::RomSet game_set() {
    romtest::RomSet set = romtest::make_set(7);
    romtest::set_program(set, game_program());
    return set;
}

// The adapter with the game loaded and reset; frames run on the interpreter
// (the translated pages belong to the real program).
inline ZantheraAdapter& game() {
    static ZantheraAdapter* adapter = [] {
        auto* a = new ZantheraAdapter;
        register_cabinet_inputs(*a);
        cpu_init_tables();
        for (PageFn& p : page_table) p = nullptr;
        const std::string dir = scratch_dir("game");
        const romtest::RomSet set = game_set();
        romtest::write_dir(dir, set);
        const RomReference ref = romtest::reference_of(set);
        if (core_load_romset_with(dir.c_str(), &ref) != 1) std::abort();
        a->loaded = true;
        a->reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return a;
    }();
    return *adapter;
}

inline std::vector<uint8_t> no_input() { return std::vector<uint8_t>(game().actions.size(), 0); }

inline std::vector<uint8_t> machine_state() {
    std::vector<uint8_t> state;
    if (!game().save_state(state)) std::abort();
    return state;
}

// The recorder's view of the game, with recordings under dir.
inline vl::RecordingEnv recording_env(const std::string& dir) {
    ZantheraAdapter& a = game();
    vl::RecordingEnv env;
    env.data_dir = dir;
    env.game_id = a.info().id;
    env.refresh_hz = a.info().refresh_hz;
    env.action_ids = vl::game_action_ids(a.input_actions(), a.input_actions().size());
    return env;
}

// A refused load must leave the running machine and the file on disk as they
// were before it.
inline void require_unchanged(const std::vector<uint8_t>& machine_before, const std::string& path,
                              const std::vector<uint8_t>& file_before) {
    if (machine_state() != machine_before) std::abort();
    if (read_bytes(path) != file_before) std::abort();
}

}  // namespace zbfuzz

// Hand-encoded 68000 programs placed straight into program ROM.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "board.h"
#include "core.h"
#include "cpu68k.h"

namespace test68k {

// Stores v big-endian, high byte first: poke16(0x400, 0x4E71) puts 0x4E at 0x400 and 0x71 at
// 0x401. Only the low 16 bits of v are kept. The caller keeps address and address + 1 inside the
// ROM array.
inline void poke16(uint32_t address, uint32_t v) {
    core_program_rom[address] = uint8_t(v >> 8);
    core_program_rom[address + 1] = uint8_t(v);
}
// Writes the high word first, so poke32(0, 0x110000) leaves the bytes 00 11 00 00 at 0 to 3.
inline void poke32(uint32_t address, uint32_t v) {
    poke16(address, v >> 16);
    poke16(address + 2, v & 0xFFFF);
}
// Lays the words end to end from address, two bytes apart, in the order given.
inline void code(uint32_t address, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        poke16(address, w);
        address += 2;
    }
}
// Offsets wrap at 64 KiB. So 0x10FFFE reads work RAM bytes 0xFFFE and 0xFFFF, and ram16(0xFFFF)
// takes its low byte from offset 0.
inline uint32_t ram16(uint32_t address) {
    return (uint32_t(core_work_ram[address & 0xFFFF]) << 8) | core_work_ram[(address + 1) & 0xFFFF];
}
inline uint32_t ram32(uint32_t address) { return (ram16(address) << 16) | ram16(address + 2); }

// Goes to vector 0 as the initial supervisor stack pointer, and START goes to vector 4 as the
// first PC.
constexpr uint32_t STACK_TOP = 0x110000;
constexpr uint32_t START = 0x400;

// Empty ROM (all NOP-free zeros), reset vectors, tables built, board reset.
inline void fresh_board() {
    // Clears the whole ROM before the vectors are written, so no bytes from an earlier test are
    // left behind.
    std::memset(core_program_rom, 0, sizeof core_program_rom);
    poke32(0, STACK_TOP);
    poke32(4, START);
    cpu_init_tables();
}

// Reads row 0 of the per-opcode cycle table, the only row that set() in fake_cpu.cpp fills.
inline int base_cycles(uint32_t opcode) { return cpu68k_op_cycles[0][opcode]; }

// Skips the calling test while an opcode it needs has no handler yet.
#define REQUIRE_OPCODES(...)                                                              \
    do {                                                                                  \
        for (uint32_t op_ : {__VA_ARGS__}) {                                              \
            if (cpu68k_op_table[op_] == nullptr || cpu68k_op_table[op_] == op68k_illegal) \
                GTEST_SKIP() << "opcode " << std::hex << op_ << " not implemented yet";   \
        }                                                                                 \
    } while (0)

}  // namespace test68k

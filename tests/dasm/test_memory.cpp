/*
 * Backs the disassembler's dasm_read8/16/32 with a 64 KiB byte array. The 16- and 32-bit reads are
 * big-endian and log their start address in reads, while byte reads go unlogged.
 */
#include "test_memory.h"

#include <cstring>

#include "ext/dasm.h"

namespace dasm_test {
uint8_t memory[kMemorySize];
std::vector<uint32_t> reads;

void clear() {
    std::memset(memory, 0, sizeof memory);
    reads.clear();
}

// Stores the word big-endian, wrapping at the end of memory: address 0xFFFF fills bytes 0xFFFF and
// 0x0000.
void put16(uint32_t address, uint32_t value) {
    memory[address % kMemorySize] = static_cast<uint8_t>(value >> 8);
    memory[(address + 1) % kMemorySize] = static_cast<uint8_t>(value);
}
}  // namespace dasm_test

using dasm_test::kMemorySize;
using dasm_test::memory;

// Addresses beyond the test memory read as zero.
uint32_t dasm_read8(uint32_t address) { return address < kMemorySize ? memory[address] : 0; }

uint32_t dasm_read16(uint32_t address) {
    dasm_test::reads.push_back(address);
    return dasm_read8(address) << 8 | dasm_read8(address + 1);
}

uint32_t dasm_read32(uint32_t address) {
    dasm_test::reads.push_back(address);
    return dasm_read8(address) << 24 | dasm_read8(address + 1) << 16 | dasm_read8(address + 2) << 8 |
           dasm_read8(address + 3);
}

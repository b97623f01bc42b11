// A small flat memory behind dasm_read* for the disassembler tests.
#pragma once
#include <cstdint>
#include <vector>

namespace dasm_test {
constexpr uint32_t kMemorySize = 0x10000;
extern uint8_t memory[kMemorySize];
// Every address passed to dasm_read16/32, in order.
extern std::vector<uint32_t> reads;
void clear();
void put16(uint32_t address, uint32_t value);
}  // namespace dasm_test

/*
 * Serves as the interpreter's memory: cpu_read and cpu_write go to a flat 16 MB byte array,
 * big-endian, with each byte's address cut to 24 bits. Every CPU access also passes through note,
 * which logs it while logging is on and calls cpu68k_bus_error at fault_addr; put and get skip
 * both.
 */
#include "test_memory.h"

#include <cstring>

#include "cpu68k.h"

namespace testmem {

uint8_t ram[1 << 24];
bool logging = false;
std::vector<Access> log;
uint32_t fault_addr = 0xFFFFFFFF;

void clear() {
    std::memset(ram, 0, sizeof ram);
    log.clear();
    logging = false;
    fault_addr = 0xFFFFFFFF;
}
void put8(uint32_t a, uint32_t v) { ram[a & 0xFFFFFF] = (uint8_t)v; }
void put16(uint32_t a, uint32_t v) { put8(a, v >> 8); put8(a + 1, v); }
void put32(uint32_t a, uint32_t v) { put16(a, v >> 16); put16(a + 2, v); }
uint32_t get8(uint32_t a) { return ram[a & 0xFFFFFF]; }
uint32_t get16(uint32_t a) { return (get8(a) << 8) | get8(a + 1); }
uint32_t get32(uint32_t a) { return (get16(a) << 16) | get16(a + 2); }

static void note(char k, int size, uint32_t a, uint32_t v) {
    if (logging) log.push_back({k, size, a, v});
    if (a == fault_addr) cpu68k_bus_error();
}

}  // namespace testmem

using namespace testmem;

uint32_t cpu_read8(uint32_t a) { uint32_t v = get8(a); note('r', 1, a, v); return v; }
uint32_t cpu_read16(uint32_t a) { uint32_t v = get16(a); note('r', 2, a, v); return v; }
uint32_t cpu_read32(uint32_t a) { uint32_t v = get32(a); note('r', 4, a, v); return v; }
// A write is noted before it is stored and a read after it is fetched, so a write to fault_addr
// reports the bus error before memory changes.
void cpu_write8(uint32_t a, uint32_t v) { note('w', 1, a, v); put8(a, v); }
void cpu_write16(uint32_t a, uint32_t v) { note('w', 2, a, v); put16(a, v); }
void cpu_write32(uint32_t a, uint32_t v) { note('w', 4, a, v); put32(a, v); }

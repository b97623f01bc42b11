// Flat 16 MB test memory behind the interpreter's memory interface, with an
// optional log of every access.
#pragma once
#include <cstdint>
#include <vector>

namespace testmem {

struct Access {
    char kind;  // 'r' or 'w'
    int size;   // 1, 2, 4
    uint32_t addr;
    uint32_t value;
};

extern uint8_t ram[1 << 24];
extern bool logging;
extern std::vector<Access> log;
// An access to this address (after masking) signals a bus error.
extern uint32_t fault_addr;

void clear();
void put8(uint32_t a, uint32_t v);
void put16(uint32_t a, uint32_t v);
void put32(uint32_t a, uint32_t v);
uint32_t get8(uint32_t a);
uint32_t get16(uint32_t a);
uint32_t get32(uint32_t a);

}  // namespace testmem

// Flat 16 MB memory behind the CPU's memory interface.
#include "fpu_fixture.h"

uint8_t fputest::ram[1 << 24];
bool fputest::dirty[1 << 12];

// Routes the emulator's memory calls to the fixture accessors, so handler accesses are masked to
// 24 bits and mark dirty pages for clear_ram.
uint32_t cpu_read8(uint32_t a) { return fputest::get8(a); }
uint32_t cpu_read16(uint32_t a) { return fputest::get16(a); }
uint32_t cpu_read32(uint32_t a) { return fputest::get32(a); }
void cpu_write8(uint32_t a, uint32_t v) { fputest::put8(a, v); }
void cpu_write16(uint32_t a, uint32_t v) { fputest::put16(a, v); }
void cpu_write32(uint32_t a, uint32_t v) { fputest::put32(a, v); }

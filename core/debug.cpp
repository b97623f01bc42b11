// Developer aids: a hash of the machine state for comparing runs, and a
// one-line register dump.
#include <cstdio>

#include "board.h"
#include "core.h"
#include "cpu68k.h"

namespace {

// These are the FNV-1a constants. mix folds in each whole element, byte or 16-bit word, as one
// value rather than byte by byte.
constexpr uint32_t FNV_OFFSET = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;
inline uint32_t mix(uint32_t h, uint32_t u) { return (h ^ u) * FNV_PRIME; }

template <typename T, size_t N>
uint32_t mix_all(uint32_t h, const T (&a)[N]) {
    for (size_t i = 0; i < N; i++) h = mix(h, a[i]);
    return h;
}

}  // namespace

uint32_t cpu_state_hash(uint32_t h) {
    h = mix_all(h, cpu68k.d);
    h = mix_all(h, cpu68k.a);
    h = mix(h, cpu68k.pc);
    return mix(h, cpu_compose_sr());
}

// The hash covers work RAM, sprite RAM, the palette, both tilemaps, the low 32 bits of the cycle
// count and the CPU registers. Video and tilemap registers, extra RAM, EEPROM and sound state are
// left out, so runs that differ only there hash alike.
uint32_t core_state_hash() {
    uint32_t h = FNV_OFFSET;
    h = mix_all(h, core_work_ram);
    h = mix_all(h, video_sprite_ram);
    h = mix_all(h, video_palette);
    h = mix_all(h, video_tilemap_ram[0]);
    h = mix_all(h, video_tilemap_ram[1]);
    h = mix(h, uint32_t(uint64_t(core_cycles)));
    return cpu_state_hash(h);
}

int cpu_dump_regs(char* buf, size_t size) {
    const cpu68k_state& c = cpu68k;
    // Returns the count from snprintf, which exceeds size when the line was cut short.
    return std::snprintf(buf, size,
                         "PC=%06x SR=%04x D=%08x %08x %08x %08x %08x %08x %08x %08x "
                         "A=%08x %08x %08x %08x %08x %08x %08x %08x",
                         c.pc, cpu_compose_sr(), c.d[0], c.d[1], c.d[2], c.d[3], c.d[4], c.d[5], c.d[6], c.d[7],
                         c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7]);
}


// Developer aids: machine-state hash, register dump and the entry-point log of
// addresses that the translated program does not know.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board.h"
#include "core.h"
#include "cpu68k.h"

uint8_t* entrylog_map;

namespace {

constexpr uint32_t FNV_OFFSET = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;
constexpr size_t ENTRYLOG_SIZE = 0x800000;  // one byte per 16-bit word of 16 MB

std::string entrylog_path;

inline uint32_t mix(uint32_t h, uint32_t u) { return (h ^ u) * FNV_PRIME; }

template <typename T, size_t N>
uint32_t mix_all(uint32_t h, const T (&a)[N]) {
    for (size_t i = 0; i < N; i++) h = mix(h, a[i]);
    return h;
}

// One address per line: a hexadecimal number, optionally 0x-prefixed, with
// surrounding blanks. Anything else is not an address.
bool parse_line(const char* line, uint32_t& out) {
    while (*line == ' ' || *line == '\t') line++;
    if (!std::isxdigit(static_cast<unsigned char>(*line))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(line, &end, 16);
    if (errno != 0 || end == line) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') end++;
    if (*end != '\0') return false;
    if (v > 0xFFFFFF) return false;
    out = uint32_t(v);
    return true;
}

}  // namespace

uint32_t cpu_state_hash(uint32_t h) {
    h = mix_all(h, cpu68k.d);
    h = mix_all(h, cpu68k.a);
    h = mix(h, cpu68k.pc);
    return mix(h, cpu_compose_sr());
}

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
    return std::snprintf(buf, size,
                         "PC=%06x SR=%04x D=%08x %08x %08x %08x %08x %08x %08x %08x "
                         "A=%08x %08x %08x %08x %08x %08x %08x %08x",
                         c.pc, cpu_compose_sr(), c.d[0], c.d[1], c.d[2], c.d[3], c.d[4], c.d[5], c.d[6], c.d[7],
                         c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7]);
}

void entrylog_load(const char* path) {
    entrylog_path = path ? path : "";
    if (!entrylog_map) {
        entrylog_map = static_cast<uint8_t*>(std::calloc(ENTRYLOG_SIZE, 1));
        if (!entrylog_map) return;
    } else {
        std::memset(entrylog_map, 0, ENTRYLOG_SIZE);
    }
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return;
    // The file comes from outside: a line that is not one even 24-bit
    // address is skipped rather than ending the load or marking garbage.
    char line[256];
    bool long_line = false;
    while (std::fgets(line, sizeof line, f)) {
        const bool complete = std::strchr(line, '\n') != nullptr || std::feof(f);
        if (long_line || !complete) {
            long_line = !complete;
            continue;
        }
        uint32_t v = 0;
        if (!parse_line(line, v) || (v & 1)) continue;
        entrylog_map[v >> 1] = 1;
    }
    std::fclose(f);
}

void entrylog_save() {
    if (!entrylog_map) return;
    FILE* f = std::fopen(entrylog_path.c_str(), "w");
    if (!f) return;
    for (size_t i = 0; i < ENTRYLOG_SIZE; i++)
        if (entrylog_map[i]) std::fprintf(f, "%06x\n", unsigned(2 * i));
    std::fclose(f);
}

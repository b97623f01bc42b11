// Entry-point log: the 68000 addresses at which execution entered code that
// the translated program does not know, kept as a text file of hex addresses.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board.h"
#include "core.h"

uint8_t* entrylog_map;

namespace {

constexpr size_t ENTRYLOG_SIZE = 0x800000;  // one byte per 16-bit word of 16 MB

std::string entrylog_path;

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

// Entry-point log: the 68000 addresses at which execution entered code that
// the translated program does not know, kept as a text file of hex addresses.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "board.h"
#include "files.h"
#include "core.h"

uint8_t* entrylog_map;

namespace {

constexpr size_t ENTRYLOG_SIZE = 0x800000;  // one byte per 16-bit word of 16 MB

std::string entrylog_path;

// One token: a hexadecimal number, optionally 0x-prefixed, of at most 24
// bits. Anything else is not an address.
bool parse_token(const std::string& t, uint32_t& out) {
    size_t i = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) i = 2;
    if (i == t.size()) return false;
    while (i + 1 < t.size() && t[i] == '0') i++;
    if (t.size() - i > 6) return false;
    uint32_t v = 0;
    for (; i < t.size(); i++) {
        const int ch = static_cast<unsigned char>(t[i]);
        if (!std::isxdigit(ch)) return false;
        v = v * 16 + uint32_t(std::isdigit(ch) ? ch - '0' : std::tolower(ch) - 'a' + 10);
    }
    out = v;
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
    const int fd = core_open_regular(path);
    if (fd < 0) return;
    FILE* f = ::fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        return;
    }
    // The file comes from outside: numbers may stand several to a line,
    // separated by any whitespace; a token that is not a 24-bit hex number is
    // skipped rather than ending the load or marking garbage. An odd address
    // marks the even one below it, the word it lies in.
    std::string token;
    bool overlong = false;
    auto flush = [&] {
        uint32_t v = 0;
        if (!overlong && !token.empty() && parse_token(token, v)) entrylog_map[v >> 1] = 1;
        token.clear();
        overlong = false;
    };
    for (int ch; (ch = std::fgetc(f)) != EOF;) {
        if (std::isspace(ch)) {
            flush();
        } else if (token.size() < 64) {
            token.push_back(char(ch));
        } else {
            overlong = true;
        }
    }
    flush();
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

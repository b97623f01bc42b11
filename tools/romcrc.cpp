// Build tool: reads a ROM set (zip or directory) and writes the table of its
// eight CRC-32 values that the loader verifies sets against.
//   zb_romcrc <romset> <output.cpp>
#include <cstdio>

#include "crc32.h"
#include "romfiles.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <romset zip or directory> <output.cpp>\n", argv[0]);
        return 2;
    }
    char message[256] = "";
    if (!romset_read_files(argv[1], message, sizeof message)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], message);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        romset_free_files();
        return 1;
    }
    std::fprintf(out, "// Generated from the ROM set given to the build.\n#include \"romset.h\"\n\n");
    std::fprintf(out, "const RomReference romset_genuine_reference = {1, {\n");
    for (const RomFile& f : rom_files)
        std::fprintf(out, "    0x%08xu,  // %s\n", crc32_of(f.data, f.size), f.name);
    std::fprintf(out, "}};\n");
    romset_free_files();
    return std::fclose(out) == 0 ? 0 : 1;
}

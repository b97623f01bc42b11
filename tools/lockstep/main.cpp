// The lockstep runner that translate_check.sh builds against the pages it
// has just translated (the table named "check").
//   lockstep SET FRAMES SEED
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "lockstep.h"
#include "translated.h"

extern const TranslatedTable zb_table_check;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SET FRAMES SEED\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long frames = std::strtol(argv[2], &end, 10);
    if (*end || frames < 1 || frames > 10000000) {
        std::fprintf(stderr, "lockstep: bad frame count '%s'\n", argv[2]);
        return 2;
    }
    const unsigned long seed = std::strtoul(argv[3], &end, 10);
    if (*end || argv[3][0] == '-') {
        std::fprintf(stderr, "lockstep: bad seed '%s'\n", argv[3]);
        return 2;
    }
    if (core_load_romset(argv[1]) != 1) {
        std::fprintf(stderr, "lockstep: %s: %s\n", argv[1], core_last_error());
        return 2;
    }
    if (zb_table_check.program_crc != core_program_crc) {
        std::fprintf(stderr, "lockstep: the pages were made from another program (crc %08x, the set's is %08x)\n",
                     zb_table_check.program_crc, core_program_crc);
        return 2;
    }
    // The same reset for both runs: factory EEPROM, cleared registers.
    core_eeprom_factory_reset();
    std::memset(cpu68k.d, 0, sizeof cpu68k.d);
    std::memset(cpu68k.a, 0, sizeof cpu68k.a);
    core_reset();
    int32_t drain[4096];
    while (core_audio_read(drain, 4096) > 0) {
    }

    const LockstepResult r = lockstep_run(zb_table_check.pages, int(frames), uint32_t(seed));
    if (r.diverged) {
        std::fputs(r.report.c_str(), stdout);
        return 1;
    }
    std::printf("lockstep: %d frames equal, %u instructions native, %u via interpreter\n", r.frames_equal,
                zb_table_check.native_instructions, zb_table_check.interpreted_instructions);
    return 0;
}

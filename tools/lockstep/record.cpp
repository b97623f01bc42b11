// The entry-log recording that translate_check.sh runs before translating:
// the set on the interpreter alone, from the lockstep's reset and with its
// inputs for the same frames, marking every address where a block of
// instructions began (branch, jump and call targets, return addresses,
// exception handlers). Code reached only through a pointer, a jump table or a
// stacked address is found this way.
//   zb_lockstep_record SET FRAMES SEED LOG
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "board.h"
#include "core.h"
#include "lockstep.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SET FRAMES SEED LOG\n", argv[0]);
        return 2;
    }
    int frames = 0;
    uint32_t seed = 0;
    if (!lockstep_open(argv + 1, frames, seed)) return 2;
    // A table of the build that matches the set fills page_table; the
    // interpreter's run loop never looks at it.
    lockstep_reset();
    setenv("NO_RENDER", "1", 1);
    // A log that exists already is added to.
    entrylog_load(argv[4]);
    if (!entrylog_map) {
        std::fprintf(stderr, "lockstep: no memory for the entry log\n");
        return 2;
    }
    for (int f = 0; f < frames; f++) {
        lockstep_inputs(seed, f, core_input_words[0], core_input_words[1]);
        core_run_frame(1);
    }
    entrylog_save();
    struct stat st;
    if (::stat(argv[4], &st) != 0) {
        std::fprintf(stderr, "lockstep: cannot write the entry log %s\n", argv[4]);
        return 2;
    }
    return 0;
}

// The lockstep runner that translate_check.sh builds against the pages it
// has just translated (the table named "check").
//   lockstep SET FRAMES SEED
#include <cstdio>

#include "board.h"
#include "core.h"
#include "lockstep.h"
#include "translated.h"

extern const TranslatedTable zb_table_check;

// The runner fills the page table itself, frame by frame; it links none of
// the build's own tables, so loading a set selects nothing.
PageFn page_table[PAGE_TABLE_SIZE];
const TranslatedTable* translated_select(uint32_t) {
    for (PageFn& f : page_table) f = nullptr;
    return nullptr;
}
const TranslatedTable* translated_active() { return nullptr; }

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SET FRAMES SEED\n", argv[0]);
        return 2;
    }
    int frames = 0;
    uint32_t seed = 0;
    if (!lockstep_open(argv + 1, frames, seed)) return 2;
    if (zb_table_check.program_crc != core_program_crc) {
        std::fprintf(stderr, "lockstep: the pages were made from another program (crc %08x, the set's is %08x)\n",
                     zb_table_check.program_crc, core_program_crc);
        return 2;
    }
    lockstep_reset();  // the reset the entry-log recording started from

    const LockstepResult r = lockstep_run(zb_table_check.pages, frames, seed);
    if (r.diverged) {
        std::fputs(r.report.c_str(), stdout);
        return 1;
    }
    std::printf("lockstep: %d frames equal, %u instructions native, %u via interpreter\n", r.frames_equal,
                zb_table_check.native_instructions, zb_table_check.interpreted_instructions);
    std::printf("coverage: %u of %u executed instructions (%.1f%%) ran in pages\n", r.native, r.executed,
                r.executed ? 100.0 * r.native / r.executed : 0.0);
    return 0;
}

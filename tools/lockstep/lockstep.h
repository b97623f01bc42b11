// Lockstep check: runs each frame twice from the same machine state, once
// through a set of page functions and once with every instruction
// interpreted, and compares everything the two runs leave and do.
#pragma once
#include <cstdint>
#include <string>

#include "page_table.h"

struct LockstepResult {
    int frames_equal = 0;
    bool diverged = false;
    std::string report;  // the first divergence, several lines
};

// The board must be loaded and reset. pages: PAGE_TABLE_SIZE entries, null
// where no page exists. Input words of each frame come from seed. Leaves
// page_table empty and the board in the interpreter's state after the last
// frame run (the one that diverged, if any).
LockstepResult lockstep_run(const PageFn* pages, int frames, uint32_t seed);

// The input words of a frame: a pseudo-random sequence from the seed, held
// for a few frames at a time like a player's hands; seed 0 is a played
// session instead (attract mode, coins, starts, movement and buttons).
void lockstep_inputs(uint32_t seed, int frame, uint16_t& in0, uint16_t& in1);

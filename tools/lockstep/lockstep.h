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
    // Over the equal frames: distinct instruction addresses executed, and
    // those of them a page function ran itself at least once (any execution
    // not made through interp_step: not a pc of a slot without page, not a
    // pc a page does not enter, not an instruction a page leaves to the
    // interpreter).
    uint32_t executed = 0, native = 0;
};

// The board must be loaded and reset. pages: PAGE_TABLE_SIZE entries, null
// where no page exists. Input words of each frame come from seed. Leaves
// page_table empty and the board in the interpreter's state after the last
// frame run (the one that diverged, if any).
LockstepResult lockstep_run(const PageFn* pages, int frames, uint32_t seed);

// The reset both the check and its entry-log recording start from, after a
// set is loaded: factory EEPROM, cleared registers, no sound left to read.
void lockstep_reset();

// The runners' SET FRAMES SEED arguments: reads the numbers and loads the
// set; false with a message on stderr when any of them is unusable.
bool lockstep_open(char** args, int& frame_count, uint32_t& seed_value);

// The input words of a frame: a pseudo-random sequence from the seed, held
// for a few frames at a time like a player's hands; seed 0 is a played
// session instead (attract mode, coins, starts, movement and buttons).
void lockstep_inputs(uint32_t seed, int frame, uint16_t& in0, uint16_t& in1);

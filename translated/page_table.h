// Dispatch table of the translated program: one page function per 8 KB page
// of the 24-bit address space, null where no page was translated.
#pragma once
#include <cstdint>

#include "board.h"

// Runs translated code from pc (inside the function's page) and returns the
// next pc in bits 0-23, with BLOCK_END_FLAG when it stopped at a block end.
typedef uint32_t (*PageFn)(uint32_t pc);

constexpr int PAGE_TABLE_SIZE = 2048;
extern PageFn page_table[PAGE_TABLE_SIZE];

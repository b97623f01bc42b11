// Translated programs linked into the build, each keyed by the CRC-32 of the
// program ROM it was made from. Loading a ROM set selects the matching table.
#pragma once
#include <cstdint>

#include "page_table.h"

struct TranslatedTable {
    const char* name;                  // "testrom", "zanthera", ...
    uint32_t program_crc;              // CRC-32 of the program ROM image it was made from (core_program_crc)
    const PageFn* pages;               // PAGE_TABLE_SIZE entries, null where no page
    uint32_t page_count;               // non-null pages
    uint32_t entries;                  // entries in all pages
    uint32_t native_instructions;      // 68000 instructions translated natively
    uint32_t interpreted_instructions; // distinct instructions handed to interp_step(pc, 0)
};

// Fills page_table from the linked table whose program_crc matches, or empties it. Returns the table or nullptr.
const TranslatedTable* translated_select(uint32_t program_crc);
// The table selected by the last translated_select (nullptr: interpreter only).
const TranslatedTable* translated_active();

// Every table the build linked in (the registry the build generates).
extern const TranslatedTable* const translated_tables[];
extern const unsigned translated_table_count;

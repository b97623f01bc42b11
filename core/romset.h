// ROM set loading: verification against reference checksums and the building
// of the board's memories from the eight files.
#pragma once
#include <cstdint>

#include "romfiles.h"

// CRC-32 of each file of the genuine set, in the file table's order. When
// present is 0 the set cannot be verified and the checks are skipped.
struct RomReference {
    int present;
    uint32_t crc[ROMSET_FILE_COUNT];
};

// Filled by the build from the genuine set when it is given one.
extern const RomReference romset_genuine_reference;

// core_load_romset against a reference table of the caller's; null means
// no reference.
int core_load_romset_with(const char* path, const RomReference* reference);

// 1 when the set last loaded matched every reference checksum; 0 when it
// could not be checked (no reference) or a data file differed.
extern int core_romset_verified;

// The sound chip's sample ROM as last loaded (null before any load).
extern uint8_t* romset_sample_rom;

// The ROM set's file table and the reading of its eight files from a
// directory or a zip archive. Kept free of the rest of the board so the build
// can use it to take the reference checksums of a genuine set.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int ROMSET_FILE_COUNT = 8;

struct RomFile {
    const char* name;
    uint64_t size;
    uint8_t* data;  // null until read
};

// Program ROM even and odd bytes, sprite graphics halves, tilemap chip 0 and
// 1 graphics, sample ROM, EEPROM factory image.
extern RomFile rom_files[ROMSET_FILE_COUNT];

// Reads all eight files. On success every data field holds a buffer of the
// table's size and the result is 1. On failure every buffer is freed, the
// message (size bytes) holds the reason and the result is 0. The message
// must be empty on entry; the first reason found is kept.
int romset_read_files(const char* path, char* message, size_t message_size);
void romset_free_files();

// Every buffer the loader allocates comes from here, so tests can make an
// allocation fail. Null restores the default.
using RomsetAllocFn = void* (*)(size_t size);
void romset_set_allocator(RomsetAllocFn fn);
void* romset_alloc(size_t size);
void romset_free(void* p);

// Read-only access to a zip archive: the entries with the sizes the archive
// records for them, and the contents of one entry into a caller's buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ZipArchive;

// Null when the file is missing or is not a readable zip archive.
ZipArchive* archive_open(const char* path);
void archive_close(ZipArchive* archive);

uint64_t archive_entry_count(const ZipArchive* archive);
// Name (with any folders) and recorded uncompressed size of one entry;
// false for an index out of range or an entry the archive cannot describe.
bool archive_entry(const ZipArchive* archive, uint64_t index, std::string& name, uint64_t& size);
// Reads the whole entry into buf, which holds exactly size bytes. True only
// when the entry decompresses to exactly size bytes and its checksum holds;
// nothing past size is ever written.
bool archive_read(ZipArchive* archive, uint64_t index, uint8_t* buf, uint64_t size);

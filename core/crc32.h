// CRC-32 as zlib computes it (the checksum that ROM set listings quote).
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t crc32_of(const uint8_t* data, size_t size);

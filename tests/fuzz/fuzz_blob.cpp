// Compressed blob: the first four bytes (little-endian) are the largest
// length the reader accepts, the rest is inflated; what inflates must fit
// that limit and compress and inflate back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t limit = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                           uint32_t(data[3]) << 24;
    std::vector<uint8_t> out;
    if (!vl::decompress_blob(data + 4, size - 4, out, limit)) return 0;
    if (out.size() > limit || out.size() > vl::kBlobFormatMax) std::abort();
    const std::vector<uint8_t> again = vl::compress_blob(out, 6);
    std::vector<uint8_t> back;
    if (again.empty() || !vl::decompress_blob(again.data(), again.size(), back, limit) || back != out) std::abort();
    return 0;
}

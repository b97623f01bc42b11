// Compressed blob: any bytes inflated; what inflates must compress and
// inflate back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (!vl::decompress_blob(data, size, out)) return 0;
    const std::vector<uint8_t> again = vl::compress_blob(out, 6);
    std::vector<uint8_t> back;
    if (again.empty() || !vl::decompress_blob(again.data(), again.size(), back) || back != out) std::abort();
    return 0;
}

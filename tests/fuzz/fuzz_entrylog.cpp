// Entry log: any bytes as the log file, loaded and written back.
#include <cstdint>
#include <string>

#include "core.h"
#include "fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = zbfuzz::scratch_dir("entry");
    const std::string path = dir + "/entry.log";
    zbfuzz::write_bytes(path, data, size);
    entrylog_load(path.c_str());
    entrylog_save();
    return 0;
}

// ROM set from a folder. The input describes the eight files in the table's
// order, one control byte each: bit 0 the entry exists, bit 1 it is a folder
// rather than a file, bit 2 the file has its full size (else the next two
// bytes give a size up to 64 KiB). The file contents are the rest of the
// input, repeated. A set that loads is reset and run for a frame.
#include "fuzz_game.h"

#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = zbfuzz::scratch_dir("dir");
    static bool ready = [] {
        cpu_init_tables();
        for (PageFn& p : page_table) p = nullptr;
        return true;
    }();
    (void)ready;
    const std::string dir = base + "/set";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    size_t pos = 0;
    auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
    uint8_t control[ROMSET_FILE_COUNT];
    uint64_t sizes[ROMSET_FILE_COUNT];
    for (int i = 0; i < ROMSET_FILE_COUNT; i++) {
        control[i] = next();
        sizes[i] = rom_files[i].size;
        if (!(control[i] & 4)) sizes[i] = uint64_t(next()) | (uint64_t(next()) << 8);
    }
    const uint8_t* body = data + pos;
    const size_t body_size = size - pos;
    for (int i = 0; i < ROMSET_FILE_COUNT; i++) {
        if (!(control[i] & 1)) continue;
        const std::string path = dir + "/" + rom_files[i].name;
        if (control[i] & 2) {
            ::mkdir(path.c_str(), 0700);
            continue;
        }
        std::vector<uint8_t> bytes(sizes[i], 0);
        if (body_size)
            for (size_t k = 0; k < bytes.size(); k++) bytes[k] = body[k % body_size];
        zbfuzz::write_bytes(path, bytes.data(), bytes.size());
    }
    static const RomReference none{};
    if (core_load_romset_with(dir.c_str(), &none) == 1) {
        core_reset();
        core_run_frame(1);
    }
    return 0;
}

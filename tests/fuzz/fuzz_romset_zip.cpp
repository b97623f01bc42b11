// ROM set from a zip archive: any bytes as "zanthera.zip"; a set that loads
// is reset and run for a frame.
#include "fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = zbfuzz::scratch_dir("zip");
    static bool ready = [] {
        cpu_init_tables();
        for (PageFn& p : page_table) p = nullptr;
        return true;
    }();
    (void)ready;
    const std::string path = dir + "/zanthera.zip";
    zbfuzz::write_bytes(path, data, size);
    static const RomReference none{};
    if (core_load_romset_with(path.c_str(), &none) == 1) {
        core_reset();
        core_run_frame(1);
    }
    return 0;
}

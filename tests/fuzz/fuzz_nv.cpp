// NV file: any bytes as "zanthera.nv", loaded through the adapter, then one
// frame and a save of the contents again.
#include "fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZantheraAdapter& a = zbfuzz::game();
    static const std::string dir = zbfuzz::scratch_dir("nv") + "/";
    zbfuzz::write_bytes(dir + "zanthera.nv", data, size);
    a.load_nv(dir);
    a.run_frame(zbfuzz::no_input());
    a.save_nv(dir);
    return 0;
}

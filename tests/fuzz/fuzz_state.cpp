// Machine-state stream: any bytes handed to the core's state loader, then two
// frames on whatever state was accepted.
#include "fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZantheraAdapter& a = zbfuzz::game();
    static uint8_t* start = nullptr;
    static uint64_t start_size = 0;
    if (start == nullptr) start_size = core_save_state(&start);
    if (core_load_state(data, size) == 1) {
        const std::vector<uint8_t> held = zbfuzz::no_input();
        a.run_frame(held);
        a.run_frame(held);
    }
    // Every input starts from the same machine.
    if (core_load_state(start, start_size) != 1) std::abort();
    return 0;
}

// Headless speed benchmark: loads a ROM set, runs frames with the chosen run
// loop and prints one JSON line (frames per second, the ratio to the
// board's 57.55 frames per second, peak memory).
//
//   zb_bench <romset> [--frames N] [--mode interpreter|recompiled] [--no-input]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board.h"
#include "core.h"

namespace {

constexpr double BOARD_FPS = double(CORE_CPU_CLOCK_HZ) / double(CORE_CYCLES_PER_FRAME);

int usage() {
    std::fprintf(stderr, "usage: zb_bench <romset> [--frames N] [--mode interpreter|recompiled] [--no-input]\n");
    return 2;
}

// A player that moves, fires and starts now and then, so that the sound
// chip and the EEPROM get their share of the work.
void set_inputs(long f) {
    uint16_t in0 = 0, in1 = 0;
    if ((f / 40) % 4 == 0) in0 |= 0x008;
    if ((f / 40) % 4 == 2) in0 |= 0x004 | 0x002;
    if ((f / 25) % 3 == 1) in1 |= 0x001 | 0x008;
    if (f % 37 == 0) in0 |= 0x010;
    if (f % 53 == 0) in0 |= 0x020;
    if (f % 61 == 0) in1 |= 0x010;
    if (f % 600 == 300) in0 |= 0x080;
    core_input_words[0] = in0;
    core_input_words[1] = in1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    long frames = 3000;
    int mode = 1;
    bool input = true;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
            if (frames <= 0) return usage();
        } else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) {
            const std::string m = argv[++i];
            if (m == "interpreter")
                mode = 1;
            else if (m == "recompiled")
                mode = 0;
            else
                return usage();
        } else if (!std::strcmp(argv[i], "--no-input")) {
            input = false;
        } else if (argv[i][0] != '-' && !path) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path) return usage();
    if (!core_load_romset(path)) {
        std::fprintf(stderr, "zb_bench: %s: %s\n", path, core_last_error());
        return 1;
    }
    core_reset();

    int32_t audio[4096];
    const auto start = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; f++) {
        if (input) set_inputs(f);
        core_run_frame(mode);
        while (core_audio_read(audio, 4096) > 0) {
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double fps = double(frames) / seconds;
    std::printf(
        "{\"romset\":\"%s\",\"mode\":\"%s\",\"frames\":%ld,\"seconds\":%.4f,\"fps\":%.1f,\"realtime\":%.2f,"
        "\"peak_rss_kb\":%ld,\"state_hash\":\"%08x\"}\n",
        path, mode ? "interpreter" : "recompiled", frames, seconds, fps, fps / BOARD_FPS, long(usage.ru_maxrss),
        core_state_hash());
    return 0;
}

// Headless speed benchmark: loads a ROM set, runs frames with the chosen run
// loop and prints one JSON line (frames per second, the ratio to the
// board's 57.55 frames per second, peak memory).
//
//   zb_bench <romset> [--frames N] [--mode interpreter|recompiled] [--no-input]
//            [--empty-table] [--count-instructions]
//
// The default mode is the program's own loop (recompiled, through the page
// table). --empty-table empties the page table after loading, so that the
// pages can be compared with the interpreter. --count-instructions puts a
// counting wrapper around every interpreter handler and reports the number of
// 68000 instructions that the interpreter executed ("interp_instructions");
// its times include the wrapper, so it is a run of its own (the emulation is
// deterministic: the same frames end in the same state hash).
// Host instruction counts come from callgrind, collected inside
// core_run_frame only (bench/run.sh --callgrind); the JSON line says whether
// the run was under valgrind, whose times are not the machine's.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "page_table.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define ZB_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define ZB_UNDER_VALGRIND() false
#endif

namespace {

constexpr double BOARD_FPS = double(CORE_CPU_CLOCK_HZ) / double(CORE_CYCLES_PER_FRAME);

int usage() {
    std::fprintf(stderr,
                 "usage: zb_bench <romset> [--frames N] [--mode interpreter|recompiled] [--no-input] "
                 "[--empty-table] [--count-instructions]\n");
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

// Instruction counter: every handler of the table goes through this wrapper,
// which finds the real handler by the opcode the loop has just stored.
op68k_handler real_handlers[65536];
uint64_t handler_calls = 0;
void counting_handler() {
    handler_calls++;
    real_handlers[cpu68k.ir & 0xFFFF]();
}

bool load(const char* path, bool empty_table) {
    if (!core_load_romset(path)) {
        std::fprintf(stderr, "zb_bench: %s: %s\n", path, core_last_error());
        return false;
    }
    if (empty_table)
        for (PageFn& f : page_table) f = nullptr;
    core_reset();
    return true;
}

void run_frames(long frames, int mode, bool input) {
    int32_t audio[4096];
    for (long f = 0; f < frames; f++) {
        if (input) set_inputs(f);
        core_run_frame(mode);
        while (core_audio_read(audio, 4096) > 0) {
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    long frames = 3000;
    int mode = 0;
    bool input = true, empty_table = false, count = false;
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
        } else if (!std::strcmp(argv[i], "--empty-table")) {
            empty_table = true;
        } else if (!std::strcmp(argv[i], "--count-instructions")) {
            count = true;
        } else if (argv[i][0] != '-' && !path) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path) return usage();
    int pages = 0;
    if (!load(path, empty_table)) return 1;
    for (PageFn f : page_table) pages += f != nullptr;

    long long interp_instructions = -1;
    if (count) {
        std::memcpy(real_handlers, cpu68k_op_table, sizeof real_handlers);
        for (op68k_handler& h : cpu68k_op_table) h = counting_handler;
    }

    const auto start = std::chrono::steady_clock::now();
    run_frames(frames, mode, input);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double fps = double(frames) / seconds;
    const uint32_t hash = core_state_hash();
    if (count) {
        std::memcpy(cpu68k_op_table, real_handlers, sizeof real_handlers);
        interp_instructions = (long long)handler_calls;
    }
    std::printf(
        "{\"romset\":\"%s\",\"mode\":\"%s\",\"pages\":%d,\"frames\":%ld,\"seconds\":%.4f,\"fps\":%.1f,"
        "\"realtime\":%.2f,\"peak_rss_kb\":%ld,\"no_render\":%s,\"valgrind\":%s,\"interp_instructions\":%lld,"
        "\"state_hash\":\"%08x\"}\n",
        path, mode ? "interpreter" : "recompiled", pages, frames, seconds, fps, fps / BOARD_FPS, long(usage.ru_maxrss),
        std::getenv("NO_RENDER") ? "true" : "false", ZB_UNDER_VALGRIND() ? "true" : "false", interp_instructions,
        hash);
    return 0;
}

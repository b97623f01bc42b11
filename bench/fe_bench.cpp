// Front-end drawing and rewind benchmark: the real application (the game
// adapter on a ROM set) drawn by SDL's software renderer at 1280 x 800, on
// SDL's dummy video driver unless another one is set (run it under Xvfb with
// SDL_VIDEODRIVER=x11 to include the window copy).
//
// Scenes: play screen with the CRT "Consumer TV" preset, play screen without
// CRT, main menu with the attract preview, pause menu (without and with the
// CRT preset). For each it prints the
// CPU time of one composed screen (draw_frame) in ms, median and 95th
// percentile, with the wall time beside it; the game runs one frame between
// two screens, untimed. Then it plays with rewind on at the default budget
// and prints the resident memory, the ring's size and the capture time.
//
//   fe_bench ROMSET [--frames N] [--rewind-frames N] [--scene NAME]
#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontend.h"
#include "platform.h"
#include "zanthera_adapter.h"

namespace {

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double wall_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Resident set size in MiB from /proc/self/status.
double rss_mib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

struct Scene {
    const char* name;
    void (*setup)(vl::Frontend&);
};

void crt_off(vl::Frontend& fe) { fe.screen.display.crt = false; }

void consumer_tv(vl::Frontend& fe) {
    vl::DisplaySettings& d = fe.screen.display;
    d.crt = true;
    d.scanlines = 0.5;
    d.curvature = 0.6;
    d.mask = "shadow";
    d.mask_strength = 0.35;
    d.glow = 0.35;
}

void to_play(vl::Frontend& fe) {
    if (fe.mode != vl::Frontend::Mode::Playing) {
        fe.pop_all_pages();
        fe.start_game();
    }
    fe.input.wait_for_release = false;
}

const Scene kScenes[] = {
    {"play_crt_consumer_tv", [](vl::Frontend& fe) { consumer_tv(fe); to_play(fe); }},
    {"play_plain", [](vl::Frontend& fe) { crt_off(fe); to_play(fe); }},
    {"main_menu_preview", [](vl::Frontend& fe) { crt_off(fe); fe.show_main_menu(); }},
    {"pause_menu", [](vl::Frontend& fe) { crt_off(fe); to_play(fe); fe.open_pause_menu(); }},
    {"pause_menu_crt", [](vl::Frontend& fe) { consumer_tv(fe); to_play(fe); fe.open_pause_menu(); }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fe_bench ROMSET [--frames N] [--rewind-frames N] [--scene NAME]\n");
        return 2;
    }
    std::string romset = argv[1];
    int frames = 300;
    int rewind_frames = 20000;
    std::string only;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--rewind-frames")) rewind_frames = std::max(0, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--scene")) only = argv[i + 1];
    }

    // A private home, so the user's settings neither steer nor receive anything.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("fe_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 1);

    int rc = 0;
    {
        auto adapter = std::make_unique<ZantheraAdapter>();
        register_cabinet_inputs(*adapter);
        vl::Frontend fe;
        fe.adapter = std::move(adapter);
        fe.config.profile_json = reinterpret_cast<const char*>(zb::embedded::zanthera_profile);
        std::string a0 = "fe_bench", a1 = "--windowed";
        char* args[] = {a0.data(), a1.data(), romset.data()};
        if (fe.init(3, args) != 0 || !fe.loaded) {
            std::fprintf(stderr, "fe_bench: start-up failed (loaded %d): SDL \"%s\", load \"%s\"\n", fe.loaded ? 1 : 0, SDL_GetError(), fe.last_load_error.c_str());
            return 1;
        }
        SDL_SetWindowSize(fe.window, 1280, 800);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(fe.renderer, &ow, &oh);
        SDL_RendererInfo ri{};
        SDL_GetRendererInfo(fe.renderer, &ri);
        std::printf("renderer %s, output %dx%d, video driver %s\n", ri.name, ow, oh, SDL_GetCurrentVideoDriver());

        // Into play, past the first frames of the game.
        to_play(fe);
        for (int i = 0; i < 120; ++i) fe.run_tick();

        std::printf("%-22s %10s %10s %10s %10s\n", "scene", "cpu_med", "cpu_p95", "wall_med", "wall_p95");
        for (const Scene& sc : kScenes) {
            if (!only.empty() && only != sc.name) continue;
            sc.setup(fe);
            std::vector<double> cpu, wall;
            for (int i = 0; i < frames + 10; ++i) {
                fe.run_tick();
                fe.ui_clock += 1.0 / 57.55;
                const double c0 = cpu_ms(), w0 = wall_ms();
                fe.draw_frame();
                const double c1 = cpu_ms(), w1 = wall_ms();
                if (i >= 10) {  // the first screens make the cached textures
                    cpu.push_back(c1 - c0);
                    wall.push_back(w1 - w0);
                }
            }
            std::printf("%-22s %10.2f %10.2f %10.2f %10.2f  ms/frame\n", sc.name, pct(cpu, 0.5), pct(cpu, 0.95),
                        pct(wall, 0.5), pct(wall, 0.95));
            std::fflush(stdout);
        }

        if (rewind_frames > 0 && (only.empty() || only == "rewind")) {
            crt_off(fe);
            to_play(fe);
            fe.saves.rewind_clear();
            fe.saves.rewind_on = true;
            const double rss0 = rss_mib();
            std::vector<double> capture;
            for (int i = 0; i < rewind_frames; ++i) {
                const bool due = (fe.frame_count + 1) % static_cast<uint64_t>(fe.saves.rewind_interval) == 0;
                if (due) {
                    // The capture alone, timed: the tick it belongs to, split.
                    fe.step_frame(true, false);
                    const double c0 = cpu_ms();
                    fe.saves.rewind_capture(*fe.adapter, fe.frame_count);
                    capture.push_back(cpu_ms() - c0);
                } else {
                    fe.run_tick();
                }
            }
            // The two halves of a capture: the state, and its compression.
            std::vector<double> save_ms, pack_ms;
            std::vector<uint8_t> state, blob;
            for (int i = 0; i < 200; ++i) {
                const double c0 = cpu_ms();
                fe.adapter->save_state(state);
                const double c1 = cpu_ms();
                blob = vl::compress_blob(state, 1);
                pack_ms.push_back(cpu_ms() - c1);
                save_ms.push_back(c1 - c0);
            }
            std::printf("rewind: state %zu bytes, save %.3f ms, compress %.3f ms to %zu bytes (medians)\n", state.size(),
                        pct(save_ms, 0.5), pct(pack_ms, 0.5), blob.size());
            size_t held = 0;
            for (const auto& b : fe.saves.ring) held += b.capacity();
            std::printf("rewind: %d frames, %zu snapshots, ring_bytes %.1f MiB, buffers held %.1f MiB, budget %.1f MiB\n",
                        rewind_frames, fe.saves.ring.size(), fe.saves.ring_bytes / 1048576.0, held / 1048576.0,
                        fe.saves.rewind_budget / 1048576.0);
            std::printf("rewind: resident memory %.1f MiB after (%.1f MiB before play), capture cpu median %.3f ms, "
                        "p95 %.3f ms\n",
                        rss_mib(), rss0, pct(capture, 0.5), pct(capture, 0.95));
        }
        fe.shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}

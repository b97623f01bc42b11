// Recording "VLM1": any bytes as a recording file, started through the
// recorder and played back to its end (at most a few frames).
#include "fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZantheraAdapter& a = zbfuzz::game();
    static const std::string dir = zbfuzz::scratch_dir("rec");
    static const vl::RecordingEnv env = zbfuzz::recording_env(dir);
    static const std::vector<uint8_t> start = zbfuzz::machine_state();
    const std::string path = dir + "/input.vlm";
    zbfuzz::write_bytes(path, data, size);
    vl::Recorder rec;
    const vl::Recorder::PlayResult r = rec.play(a, env, path);
    zbfuzz::tally(r.message);
    for (int frame = 0; r.started && rec.rec_state == vl::RecState::Playback && frame < 4; frame++) {
        std::vector<uint8_t> held = zbfuzz::no_input();
        rec.frame(a, env, held);
        a.run_frame(held);
    }
    if (!a.load_state(start.data(), start.size())) std::abort();
    return 0;
}

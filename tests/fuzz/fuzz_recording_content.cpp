// Recording "VLM1" around fuzzed content (layout in fuzz_content.h): the
// header members, the frame records and the start state come from the input,
// the file is written with the recorder's own writer, started through the
// recorder and played back to its end (at most six frames).
#include "fuzz_content.h"
#include "recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZantheraAdapter& a = zbfuzz::game();
    static const std::string dir = zbfuzz::scratch_dir("recc");
    static const std::vector<uint8_t>& start = zbfuzz::running_state();
    static const vl::RecordingEnv env = [] {
        vl::RecordingEnv e = zbfuzz::recording_env(dir);
        e.date = [] { return std::string(zbfuzz::kDate); };
        return e;
    }();
    const size_t stride = vl::recording_stride(env.action_ids.size());

    zbfuzz::ContentInput in(data, size, zbfuzz::kRecordingMembers.size());
    const std::vector<uint8_t> records = in.records(stride);
    nlohmann::json header = vl::recording_header(env, a.state_key(), in.frame_count(), stride, zbfuzz::kPlaytime);
    in.vary_all(header, zbfuzz::kRecordingMembers.data(), zbfuzz::kRecordingMembers.size());
    const std::vector<uint8_t> state = in.state(start);
    std::vector<uint8_t> file = vl::build_recording_file(in.header_value(header), state, records);
    if (file.empty()) std::abort();
    in.finish(file);
    zbfuzz::keep(file);
    const std::string path = dir + "/input.vlm";
    zbfuzz::write_bytes(path, file.data(), file.size());
    const std::vector<uint8_t> machine_before = zbfuzz::machine_state();

    vl::Recorder rec;
    const vl::Recorder::PlayResult r = rec.play(a, env, path);
    const std::string mode = in.whole_state() ? "whole: " : "edits: ";
    zbfuzz::tally(mode + (r.message.empty() ? "loaded" : r.message));
    if (!r.started) zbfuzz::require_unchanged(machine_before, path, file);
    if (r.started && (rec.rec_state != vl::RecState::Playback || rec.rec_bits.size() % stride != 0)) std::abort();
    for (int frame = 0; r.started && rec.rec_state == vl::RecState::Playback && frame < 6; frame++) {
        std::vector<uint8_t> held = zbfuzz::no_input();
        rec.frame(a, env, held);
        a.run_frame(held);
    }
    if (!a.load_state(start.data(), start.size())) std::abort();
    return 0;
}

/*
 * Records and replays game input, one bit per game action per frame, next to a start snapshot, and
 * reads and writes the recording files. Recorder moves among None, Recording and Playback. start()
 * takes the snapshot and clears the store. frame() appends or replays one frame record per call.
 * stop() packs the header, snapshot and inputs into a file under a free name. play() checks a file
 * with parse_recording, loads its start state and hands the stored records to frame(). Any
 * recording already running is written out before a new start or playback takes over its buffers.
 */
#include "recording.h"

#include <SDL.h>

#include <cstring>

#include "platform.h"
#include "save_states.h"
#include "settings.h"

namespace vl {

namespace {

constexpr char kRecMagic[4] = {'V', 'L', 'M', '1'};
// Names tried per second before giving up.
constexpr int kMaxNameSuffix = 9999;

// The user-facing texts that parse_recording and play() put in their message out-parameter.
constexpr const char* kNotRecording = "This file is not a recording or is damaged.";
constexpr const char* kDamaged = "The recording is damaged.";
constexpr const char* kOtherGame = "This recording belongs to a different game.";
constexpr const char* kOtherVersion = "This recording was made with a different ROM revision or program version.";
constexpr const char* kOtherLayout = "The recording's input layout does not match this build.";
constexpr const char* kRejected = "The game rejected the recording's start state.";
constexpr const char* kWriteFailedText = "Could not write the recording";

// True only when the header's "action_ids" is an array of the same length whose entries are all
// strings equal to ids, in the same order. A missing key, a non-array, a length mismatch or one
// non-string entry all count as a mismatch.
bool ids_match(const nlohmann::json& header, const std::vector<std::string>& ids) {
    const auto it = header.find("action_ids");
    if (it == header.end() || !it->is_array() || it->size() != ids.size()) return false;
    for (size_t i = 0; i < ids.size(); ++i) {
        const nlohmann::json& v = (*it)[i];
        if (!v.is_string() || v.get_ref<const std::string&>() != ids[i]) return false;
    }
    return true;
}

}  // namespace

// Stops at whichever is shorter, actions or game_action_count. A count larger than the list gives
// all ids, and zero gives an empty list.
std::vector<std::string> game_action_ids(const std::vector<InputAction>& actions, size_t game_action_count) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < actions.size() && i < game_action_count; ++i) ids.push_back(actions[i].id);
    return ids;
}

// Bytes per frame record, rounded up to whole bytes. For example, 10 actions give (10 + 7) / 8 =
// 2, 8 actions give 1, and 0 actions give 0. A stride of 0 is treated everywhere as "nothing to
// record".
size_t recording_stride(size_t action_count) { return (action_count + 7) / 8; }

nlohmann::json recording_header(const RecordingEnv& env, const std::string& state_key, size_t frames,
                                size_t stride, double start_playtime) {
    nlohmann::json h = nlohmann::json::object();
    h["game"] = env.game_id;
    h["compat"] = state_key;
    // The injected date or stamp functions, when set, take the place of the clock.
    h["date"] = env.date ? env.date() : now_text();
    h["frames"] = static_cast<uint64_t>(frames);
    h["actions"] = static_cast<uint64_t>(env.action_ids.size());
    h["stride"] = static_cast<uint64_t>(stride);
    h["playtime"] = start_playtime;
    h["refresh"] = env.refresh_hz;
    h["action_ids"] = env.action_ids;
    return h;
}

std::vector<uint8_t> build_recording_file(const nlohmann::json& header, const std::vector<uint8_t>& start_state,
                                          const std::vector<uint8_t>& inputs) {
    return build_sectioned_file(kRecMagic, header, start_state, inputs);
}

// The checks run in the order magic, header framing, JSON, game id, compat key, action layout and
// then the two blobs. out is written only after every check has passed.
bool parse_recording(const std::vector<uint8_t>& bytes, const std::string& game_id, const std::string& state_key,
                     const std::vector<std::string>& action_ids, RecordingData& out, std::string& message) {
    // 16 bytes is the magic plus three 4-byte section lengths, the least a well-formed file can
    // hold.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), kRecMagic, 4) != 0) {
        message = kNotRecording;
        return false;
    }
    uint64_t pos = 4;
    const uint8_t* text = nullptr;
    uint64_t text_len = 0;
    if (!take_section(bytes, pos, text, text_len)) {
        message = kDamaged;
        return false;
    }
    nlohmann::json header = parse_json(text, static_cast<size_t>(text_len));
    if (header.is_discarded()) {
        message = kOtherGame;
        return false;
    }
    if (!header.is_object()) {
        message = kDamaged;
        return false;
    }
    if (header_string(header, "game") != game_id) {
        message = kOtherGame;
        return false;
    }
    if (header_string(header, "compat") != state_key) {
        message = kOtherVersion;
        return false;
    }
    if (!ids_match(header, action_ids)) {
        message = kOtherLayout;
        return false;
    }

    // The stride comes from the running build's action count. This is valid because ids_match has
    // just proved that it equals the recorded count.
    const size_t stride = recording_stride(action_ids.size());
    const uint8_t* a = nullptr;
    uint64_t a_len = 0;
    const uint8_t* b = nullptr;
    uint64_t b_len = 0;
    std::vector<uint8_t> start_state, inputs;
    // The store stops just past the limit, so it never holds more than one
    // record beyond it.
    const uint64_t inputs_max = uint64_t(kRecordingBitsMax) + stride;
    // The start state is capped at the save-state limit and the inputs at inputs_max. The inputs
    // must then be whole frame records: with a stride of 2, a 7-byte input blob is refused. With
    // no actions, any input bytes at all are refused.
    if (!take_section(bytes, pos, a, a_len) ||
        !decompress_blob(a, static_cast<size_t>(a_len), start_state, kStateMaxBytes) ||
        !take_section(bytes, pos, b, b_len) ||
        !decompress_blob(b, static_cast<size_t>(b_len), inputs, static_cast<uint32_t>(inputs_max)) ||
        (stride == 0 ? !inputs.empty() : inputs.size() % stride != 0)) {
        message = kDamaged;
        return false;
    }

    out.playtime = header_number(header, "playtime", 0, kPlaytimeMax, 0);
    // The header's own frame count, clamped to 0..inputs_max. Playback in frame() goes by the size
    // of inputs, not by this value.
    out.frames = static_cast<uint64_t>(header_integer(header, "frames", 0, int64_t(inputs_max), 0));
    out.header = std::move(header);
    out.start_state = std::move(start_state);
    out.inputs = std::move(inputs);
    return true;
}

// The loop tries the plain name first and then "-2" up to "-9999". When n reaches 10000 and the
// last candidate still exists, it returns empty.
std::string unique_recording_path(const std::string& dir, const std::string& game_id, const std::string& stamp) {
    const std::string base = game_id + "-" + stamp;
    std::string path = path_join(dir, base + ".vlm");
    for (int n = 2; n <= kMaxNameSuffix + 1 && file_exists(path); ++n) {
        if (n > kMaxNameSuffix) return std::string();
        path = path_join(dir, base + "-" + std::to_string(n) + ".vlm");
    }
    return path;
}

Recorder::StartResult Recorder::start(GameAdapter& adapter, const RecordingEnv& env, double playtime) {
    StartResult r;
    std::vector<uint8_t> snapshot;
    // The snapshot is taken before anything else. If it fails, a recording already running is left
    // untouched and keeps going.
    if (!adapter.save_state(snapshot)) {
        r.toasts.push_back({true, "Recording needs a snapshot and the game could not create one"});
        return r;
    }
    // The file is written only at the end: a folder that cannot take it is
    // told now, not after a whole session.
    const std::string dir = path_join(env.data_dir, "recordings");
    std::string why;
    if (!dir_writable(dir, why)) {
        SDL_Log("cannot write recordings in %s: %s", dir.c_str(), why.c_str());
        r.toasts.push_back({true, kWriteFailedText});
        return r;
    }
    // A recording already running keeps its frames.
    if (rec_state == RecState::Recording) {
        StopResult s = stop(adapter, env, true);
        r.toasts = std::move(s.toasts);
    }
    rec_snapshot = std::move(snapshot);
    rec_stride = recording_stride(env.action_ids.size());
    rec_bits.clear();
    playback_frame = 0;
    rec_start_playtime = playtime;
    rec_state = RecState::Recording;
    r.started = true;
    r.toasts.push_back({false, "Recording inputs"});
    return r;
}

// The state drops to None even when nothing is written. A discarded or empty recording therefore
// still ends.
Recorder::StopResult Recorder::stop(GameAdapter& adapter, const RecordingEnv& env, bool keep) {
    StopResult r;
    if (rec_state != RecState::Recording) return r;
    rec_state = RecState::None;
    // With keep false, no frames or a zero stride, no file is written and no toast is returned.
    if (!keep || rec_bits.empty() || rec_stride == 0) return r;

    const std::string dir = path_join(env.data_dir, "recordings");
    ensure_dir(dir);
    const nlohmann::json header =
        recording_header(env, adapter.state_key(), rec_bits.size() / rec_stride, rec_stride, rec_start_playtime);
    const std::vector<uint8_t> file = build_recording_file(header, rec_snapshot, rec_bits);
    const std::string path = unique_recording_path(dir, env.game_id, env.stamp ? env.stamp() : now_stamp());
    // This text covers the two failures known before the write. The write receives the same string
    // by pointer.
    std::string why = file.empty() ? "could not build the file" : "no free file name";
    if (file.empty() || path.empty() || !write_file_atomic(path, file.data(), file.size(), &why)) {
        SDL_Log("could not write the recording %s: %s", path.empty() ? dir.c_str() : path.c_str(), why.c_str());
        r.toasts.push_back({true, kWriteFailedText});
        return r;
    }
    last_recording_path = path;
    r.written = true;
    r.path = path;
    return r;
}

Recorder::PlayResult Recorder::play(GameAdapter& adapter, const RecordingEnv& env, const std::string& path) {
    PlayResult r;
    std::vector<uint8_t> bytes;
    // A read failure, including a file above kRecordingFileMax, is reported as "not a recording".
    if (!read_file(path, bytes, kRecordingFileMax)) {
        r.message = kNotRecording;
        return r;
    }
    RecordingData data;
    if (!parse_recording(bytes, env.game_id, adapter.state_key(), env.action_ids, data, r.message)) return r;
    // The raw file is released early, because data now holds its own decompressed copies of both
    // sections.
    bytes.clear();
    bytes.shrink_to_fit();
    // The start state is loaded before any recorder field changes. If the game refuses it, a
    // running recording and the recorder fields stay as they were.
    if (!adapter.load_state(data.start_state.data(), data.start_state.size())) {
        r.message = kRejected;
        return r;
    }
    // The frames recorded so far were played before the state changed, so
    // they are still a valid recording.
    if (rec_state == RecState::Recording) {
        StopResult s = stop(adapter, env, true);
        r.toasts = std::move(s.toasts);
    }
    rec_bits = std::move(data.inputs);
    rec_stride = recording_stride(env.action_ids.size());
    playback_frame = 0;
    rec_state = RecState::Playback;
    r.playtime = data.playtime;
    r.started = true;
    return r;
}

// game_input is indexed by action. Only the first min(action count, game_input.size()) entries are
// recorded or overwritten, and any entry beyond that passes through.
std::vector<RecToast> Recorder::frame(GameAdapter& adapter, const RecordingEnv& env, std::vector<uint8_t>& game_input) {
    std::vector<RecToast> toasts;
    const size_t count = env.action_ids.size();
    if (rec_state == RecState::Recording) {
        if (rec_stride == 0) return toasts;
        const size_t at = rec_bits.size();
        // The new record starts zeroed, so only pressed actions set bits. For example, action 10
        // sets bit 2 of byte 1 of the record.
        rec_bits.resize(at + rec_stride, 0);
        for (size_t i = 0; i < count && i < game_input.size(); ++i) {
            if (game_input[i]) rec_bits[at + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        }
        // The check runs after the append, so the store can exceed kRecordingBitsMax by at most
        // one stride. That bound is the one parse_recording allows for.
        if (rec_bits.size() > kRecordingBitsMax) {
            toasts = stop(adapter, env, true).toasts;
            toasts.push_back({false, "Recording stopped (length limit reached)"});
        }
    } else if (rec_state == RecState::Playback) {
        // The end is reached when every stored record has been used. For example, 6 bytes at
        // stride 2 are 3 frames, and the call with playback_frame 3 ends playback instead of
        // reading.
        if (rec_stride == 0 || rec_bits.size() / rec_stride <= playback_frame) {
            rec_state = RecState::None;
            toasts.push_back({false, "Playback finished - you have control"});
            return toasts;
        }
        const size_t at = rec_stride * playback_frame;
        for (size_t i = 0; i < count && i < game_input.size(); ++i) {
            game_input[i] = (rec_bits[at + i / 8] >> (i % 8)) & 1;
        }
        // Playback never writes or clears rec_bits. The records stay in memory until the next
        // start or play replaces them.
        ++playback_frame;
    }
    return toasts;
}

}  // namespace vl

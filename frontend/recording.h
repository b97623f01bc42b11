// Input recordings: a start state plus one bit per game action per frame.
//
// The file "recordings/<game id>-<stamp>.vlm" (a "-2", "-3" ... suffix when
// that name is taken), all lengths unsigned 32-bit little-endian:
//   "VLM1", H, header (compact JSON object), A, start-state blob, B, input blob
// Both blobs are compressed at level 6. In a frame record of `stride` =
// (actions + 7) / 8 bytes, action i is bit (i % 8) of byte (i / 8).
//
// vl::Recorder holds the recording state of the application and does the
// work of its three recording operations without a window. The application
// keeps one Recorder and one RecordingEnv (built once the actions are known)
// and wraps them:
//
//   start_recording():  (only with save states on and a game loaded)
//       r = recorder.start(*adapter, rec_env, playtime);
//       show r.toasts; if (r.started) saves.rewind_clear();
//   stop_recording(keep) -> bool:
//       r = recorder.stop(*adapter, rec_env, keep); show r.toasts;
//       return r.written;   // the pause page says "Recording saved" only then
//   play_recording(path) -> bool:
//       r = recorder.play(*adapter, rec_env, path); show r.toasts;
//       if (!r.started) { show_message("Recording", r.message); return false; }
//       playtime = r.playtime; clear rewind ring and queued audio; redraw and
//       upload the picture when the adapter can; pop all pages; wait for
//       release; mode = Playing; toast kPlaybackStartedText; return true.
//   step_frame, with inputs, after game_input is filled:
//       show recorder.frame(*adapter, rec_env, game_input);
//   loading a slot:  recording -> stop(keep) + "Recording stopped (a state was
//       loaded)"; playback -> recorder.rec_state = RecState::None.
//
// Toasts come back as records for the caller to show in order (error ->
// level 1, else information, level 0).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_adapter.h"

namespace vl {

// The input store stops itself once it holds more than this.
constexpr size_t kRecordingBitsMax = 67108864;
// Largest recording file read.
constexpr size_t kRecordingFileMax = size_t(192) << 20;

constexpr const char* kPlaybackStartedText = "Playing back - press the menu button to take over";

enum class RecState : int32_t { None = 0, Recording = 1, Playback = 2 };

struct RecordingEnv {
    std::string data_dir;                  // the recordings folder goes inside
    std::string game_id;
    double refresh_hz = 60.0;
    std::vector<std::string> action_ids;   // the game's own actions, in order (no hotkeys)
    std::function<std::string()> stamp;    // file-name stamp; vl::now_stamp when empty
    std::function<std::string()> date;     // header date; vl::now_text when empty
};

struct RecToast {
    bool error = false;
    std::string text;
};

// The ids of the first game_action_count actions.
std::vector<std::string> game_action_ids(const std::vector<InputAction>& actions, size_t game_action_count);
size_t recording_stride(size_t action_count);

// The file's header for a recording written now.
nlohmann::json recording_header(const RecordingEnv& env, const std::string& state_key, size_t frames,
                                size_t stride, double start_playtime);
// The whole file; empty when compression or the header fails.
std::vector<uint8_t> build_recording_file(const nlohmann::json& header, const std::vector<uint8_t>& start_state,
                                          const std::vector<uint8_t>& inputs);

struct RecordingData {
    nlohmann::json header;
    std::vector<uint8_t> start_state;
    std::vector<uint8_t> inputs;   // a whole number of frame records
    double playtime = 0;           // 0 when absent or out of range
    uint64_t frames = 0;           // the header's count; 0 when absent or out of range
};

// Checks a recording file against the running game, in the order the user
// is told about it; on failure message holds the text to show and out is
// untouched.
bool parse_recording(const std::vector<uint8_t>& bytes, const std::string& game_id, const std::string& state_key,
                     const std::vector<std::string>& action_ids, RecordingData& out, std::string& message);

// dir/<game id>-<stamp>.vlm, or with "-2", "-3" ... before ".vlm" when taken.
// Empty when no free name is found.
std::string unique_recording_path(const std::string& dir, const std::string& game_id, const std::string& stamp);

class Recorder {
public:
    RecState rec_state = RecState::None;
    std::vector<uint8_t> rec_snapshot;
    std::vector<uint8_t> rec_bits;
    size_t rec_stride = 0;
    size_t playback_frame = 0;
    double rec_start_playtime = 0;
    std::string last_recording_path;  // set only after a successful write

    struct StartResult {
        bool started = false;
        std::vector<RecToast> toasts;
    };
    struct StopResult {
        bool written = false;
        std::string path;  // the file written, else empty
        std::vector<RecToast> toasts;
    };
    struct PlayResult {
        bool started = false;
        std::string message;  // why it did not start (title "Recording")
        double playtime = 0;  // the play time to restore
        std::vector<RecToast> toasts;
    };

    // Takes the start snapshot. A recording already running is written
    // first, but only once the new snapshot exists; without one it goes on.
    StartResult start(GameAdapter& adapter, const RecordingEnv& env, double playtime);
    // Only while recording; writes the file when keep and a frame was taken.
    StopResult stop(GameAdapter& adapter, const RecordingEnv& env, bool keep);
    // Checks the file and loads its start state; a recording that is running
    // is written once the start state has been accepted. On failure nothing
    // has changed.
    PlayResult play(GameAdapter& adapter, const RecordingEnv& env, const std::string& path);
    // One frame run with inputs: records game_input, or replaces it with the
    // next stored frame. Stops at the length limit or the end of the inputs.
    std::vector<RecToast> frame(GameAdapter& adapter, const RecordingEnv& env, std::vector<uint8_t>& game_input);
};

}  // namespace vl

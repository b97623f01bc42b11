// Input recordings: writing, the checks of a file played back, replay frame
// by frame, and the recording state across start, stop and play.
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "fake_adapter.h"
#include "log_capture.h"
#include "platform.h"
#include "recording.h"
#include "save_states.h"
#include "settings.h"

using vltest::FakeAdapter;
using vltest::LogCapture;
using vltest::three_part_file;

namespace {

// Each test gets a fresh temp folder, a 20-action FakeAdapter and an idle Recorder. The clock
// callbacks return fixed text, so file names and header dates can be compared exactly.
class RecordingTest : public ::testing::Test {
protected:
    vltest::TempDir dir;
    FakeAdapter game;
    vl::RecordingEnv env;
    vl::Recorder rec;
    // It is read through the env.stamp lambda at each call, so a test that changes it mid-way
    // changes the name of the next file written.
    std::string stamp = "20240102-030405";

    void SetUp() override {
        env.data_dir = dir.path();
        env.game_id = "fake";
        env.refresh_hz = 57.5;
        env.action_ids = vl::game_action_ids(game.actions, game.actions.size());
        // Captures this rather than a copy of stamp, so later assignments to stamp take effect.
        env.stamp = [this] { return stamp; };
        env.date = [] { return std::string("2024-01-02 03:04"); };
    }

    // Recordings are expected in "recordings" under the data folder, and each test checks paths
    // against it.
    std::string rec_dir() const { return vl::path_join(dir.path(), "recordings"); }

    // Runs frames with the given inputs as the application's step would.
    void run(const std::vector<std::vector<uint8_t>>& inputs) {
        // Each input is copied, because rec.frame may overwrite the vector during playback.
        // game.run_frame then gets whatever rec.frame left in it, which is also what frames_run
        // logs.
        for (std::vector<uint8_t> in : inputs) {
            // The recorder sees the inputs before the game runs the frame. This is the order the
            // application's step uses.
            rec.frame(game, env, in);
            game.run_frame(in);
        }
    }

    // Each byte is 1 with a chance of about one in three, and the same seed always gives the same
    // frames.
    static std::vector<std::vector<uint8_t>> random_inputs(size_t frames, size_t actions, uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<std::vector<uint8_t>> v(frames, std::vector<uint8_t>(actions));
        for (auto& f : v)
            for (auto& b : f) b = (rng() % 3 == 0) ? 1 : 0;
        return v;
    }

    // A blob in the fake's own format, so load_state accepts it as the start state.
    std::vector<uint8_t> valid_state() {
        std::vector<uint8_t> s;
        game.save_state(s);
        return s;
    }

    // Starts from a valid header and overlays the patch. A patch member set to null removes that
    // key, which is how the "no game" style cases are built. The 4.5 passed in comes back as the
    // play time in DamagedRecordingsAreRefused.
    nlohmann::json header(const nlohmann::json& patch = nlohmann::json::object()) {
        nlohmann::json h = vl::recording_header(env, game.key, 2, 3, 4.5);
        h.merge_patch(patch);
        return h;
    }

    // The default inputs are six bytes of 1, which is two whole frames at the 20-action stride of
    // 3.
    std::vector<uint8_t> file(const nlohmann::json& h, std::vector<uint8_t> inputs = std::vector<uint8_t>(6, 1)) {
        return vl::build_recording_file(h, valid_state(), inputs);
    }

    // Uses EXPECT rather than ASSERT, so the path is still returned if the write fails and the
    // case goes on to report its own failure.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        vl::ensure_dir(rec_dir());
        const std::string path = vl::path_join(rec_dir(), name);
        EXPECT_TRUE(vl::write_file_atomic(path, bytes.data(), bytes.size()));
        return path;
    }
};

TEST_F(RecordingTest, PlaybackReproducesInputsFrameByFrame) {
    // A counter and filler that differ from the state set before playback, so restoring the start
    // state can be seen.
    game.counter = 500;
    game.set_random_filler(64, 3);
    // The 33.0 given here is stored and returned later as play.playtime.
    auto start = rec.start(game, env, 33.0);
    ASSERT_TRUE(start.started);
    ASSERT_EQ(start.toasts.size(), 1u);
    EXPECT_EQ(start.toasts[0].text, "Recording inputs");
    EXPECT_FALSE(start.toasts[0].error);
    // 20 actions at one bit each round up to 3 bytes per frame.
    EXPECT_EQ(rec.rec_stride, 3u);

    const auto inputs = random_inputs(200, 20, 11);
    run(inputs);
    // Copied before stop, because the later part of the test clears frames_run.
    const std::vector<std::vector<uint8_t>> recorded(game.frames_run.begin(), game.frames_run.end());

    auto stop = rec.stop(game, env, true);
    ASSERT_TRUE(stop.written);
    EXPECT_TRUE(stop.toasts.empty());
    // The name is the game id, then the fixed stamp, then ".vlm".
    EXPECT_EQ(stop.path, vl::path_join(rec_dir(), "fake-20240102-030405.vlm"));
    EXPECT_EQ(rec.last_recording_path, stop.path);
    EXPECT_EQ(rec.rec_state, vl::RecState::None);

    // The header tells the layout.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(vl::read_file(stop.path, bytes));
    vl::RecordingData data;
    std::string msg;
    ASSERT_TRUE(vl::parse_recording(bytes, "fake", game.key, env.action_ids, data, msg)) << msg;
    EXPECT_EQ(data.header["frames"], 200);
    EXPECT_EQ(data.header["stride"], 3);
    EXPECT_EQ(data.header["actions"], 20);
    EXPECT_EQ(data.header["refresh"], 57.5);
    EXPECT_EQ(data.header["date"], "2024-01-02 03:04");
    // 200 frames times a stride of 3 gives 600 input bytes.
    EXPECT_EQ(data.inputs.size(), 600u);
    EXPECT_EQ(data.frames, 200u);

    // Play back from elsewhere: the start state returns and every frame gets
    // the recorded inputs while the player holds nothing.
    game.counter = 9;
    game.filler.clear();
    game.frames_run.clear();
    auto play = rec.play(game, env, stop.path);
    ASSERT_TRUE(play.started) << play.message;
    EXPECT_DOUBLE_EQ(play.playtime, 33.0);
    EXPECT_EQ(game.counter, 500u);
    EXPECT_EQ(rec.rec_state, vl::RecState::Playback);
    for (size_t f = 0; f < inputs.size(); ++f) {
        // The player holds nothing, yet rec.frame fills the vector with the recorded frame and
        // returns no toast.
        std::vector<uint8_t> live(20, 0);
        EXPECT_TRUE(rec.frame(game, env, live).empty());
        ASSERT_EQ(live, recorded[f]) << "frame " << f;
    }
    // Frame N + 1: playback ends and the live inputs apply.
    std::vector<uint8_t> live(20, 0);
    // On frame 201 the recording has run out: one toast is shown, the state goes back to None, and
    // the held action 4 is left in place.
    live[4] = 1;
    auto end = rec.frame(game, env, live);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].text, "Playback finished - you have control");
    EXPECT_EQ(rec.rec_state, vl::RecState::None);
    EXPECT_EQ(live[4], 1);
    // Once playback has ended, further frames produce nothing.
    EXPECT_TRUE(rec.frame(game, env, live).empty());
}

// Action i maps to bit i%8 of byte i/8. Action 0 gives byte 0 bit 0 (0x01), action 9 gives byte 1
// bit 1 (0x02), and action 19 gives byte 2 bit 3 (0x08).
TEST_F(RecordingTest, BitsOfAFrameRecord) {
    ASSERT_TRUE(rec.start(game, env, 0).started);
    std::vector<uint8_t> in(20, 0);
    in[0] = 1;
    in[9] = 1;
    in[19] = 7;  // any non-zero byte counts as held
    rec.frame(game, env, in);
    EXPECT_EQ(rec.rec_bits, (std::vector<uint8_t>{0x01, 0x02, 0x08}));
}

TEST_F(RecordingTest, StopWithoutFramesOrKeepWritesNothing) {
    ASSERT_TRUE(rec.start(game, env, 0).started);
    auto r = rec.stop(game, env, true);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.toasts.empty());
    EXPECT_EQ(rec.rec_state, vl::RecState::None);
    // The folder may exist, since start checks that it can write there, but it must hold no file.
    EXPECT_FALSE(vl::dir_exists(rec_dir()) && !vl::list_dir(rec_dir(), {}).empty());

    ASSERT_TRUE(rec.start(game, env, 0).started);
    run(random_inputs(5, 20, 1));
    // keep=false discards five recorded frames, so no file is written and last_recording_path
    // stays empty.
    r = rec.stop(game, env, false);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(rec.rec_state, vl::RecState::None);
    EXPECT_TRUE(rec.last_recording_path.empty());

    // Not recording: nothing happens.
    r = rec.stop(game, env, true);
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.toasts.empty());
}

TEST_F(RecordingTest, FailedWriteIsReportedAndKeepsNoPath) {
    // A path set earlier must survive a failed write.
    rec.last_recording_path = "earlier.vlm";
    ASSERT_TRUE(rec.start(game, env, 0).started);
    run(random_inputs(3, 20, 2));
    // The folder turns into a file while recording.
    std::filesystem::remove_all(rec_dir());
    ASSERT_TRUE(vl::write_file_atomic(rec_dir(), "x", 1));
    LogCapture log;
    auto r = rec.stop(game, env, true);
    // Exactly one log line, and it names the folder that could not be written.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(rec_dir()), std::string::npos) << log.lines[0];
    EXPECT_FALSE(r.written);
    EXPECT_TRUE(r.path.empty());
    ASSERT_EQ(r.toasts.size(), 1u);
    EXPECT_TRUE(r.toasts[0].error);
    EXPECT_EQ(r.toasts[0].text, "Could not write the recording");
    EXPECT_EQ(rec.last_recording_path, "earlier.vlm");
    EXPECT_EQ(rec.rec_state, vl::RecState::None);
}

// A folder that cannot take the file is told at the start, not after a
// whole session: an error toast, a log line with the path and the reason,
// and no recording.
TEST_F(RecordingTest, StartRefusesAFolderThatCannotTakeTheFile) {
    // In the first case data_dir is this file, so "recordings" would have to be made inside a
    // file.
    const std::string file_in_the_way = vl::path_join(dir.path(), "file");
    ASSERT_TRUE(vl::write_file_atomic(file_in_the_way, "x", 1));
    struct Case {
        const char* name;
        std::string data_dir;
        std::string reason;
    } cases[] = {
        // "recordings" would have to be made inside a file.
        {"data folder is a file", file_in_the_way, "Not a directory"},
        // A file stands where the "recordings" folder must be.
        {"recordings is a file", dir.path(), "Not a directory"},
    };
    // Blocks the fixture's own recordings folder for the second case, which keeps dir.path() as
    // its data folder.
    ASSERT_TRUE(vl::write_file_atomic(rec_dir(), "y", 1));
    for (const Case& c : cases) {
        // A copy per case, so the fixture's env stays usable for the final start.
        vl::RecordingEnv broken = env;
        broken.data_dir = c.data_dir;
        LogCapture log;
        const auto r = rec.start(game, broken, 5.0);
        EXPECT_FALSE(r.started) << c.name;
        ASSERT_EQ(r.toasts.size(), 1u) << c.name;
        EXPECT_TRUE(r.toasts[0].error) << c.name;
        EXPECT_EQ(r.toasts[0].text, "Could not write the recording") << c.name;
        EXPECT_EQ(rec.rec_state, vl::RecState::None) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        const std::string folder = vl::path_join(c.data_dir, "recordings");
        EXPECT_NE(log.lines[0].find(folder), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
    }
    // The probe leaves nothing behind in a folder that takes it.
    std::filesystem::remove(rec_dir());
    ASSERT_TRUE(rec.start(game, env, 0).started);
    EXPECT_TRUE(std::filesystem::is_empty(rec_dir()));
}

// A running recording goes on when a new start cannot write.
TEST_F(RecordingTest, RunningRecordingGoesOnWhenARestartCannotWrite) {
    ASSERT_TRUE(rec.start(game, env, 0).started);
    run(random_inputs(3, 20, 4));
    // Three frames at stride 3, which is 9 bytes that must stay unchanged after the refused start.
    const std::vector<uint8_t> bits = rec.rec_bits;
    vl::RecordingEnv broken = env;
    broken.data_dir = vl::path_join(dir.path(), "missing\0");
    // The data folder path is a regular file, so the new start cannot create a recordings folder
    // under it.
    ASSERT_TRUE(vl::write_file_atomic(broken.data_dir, "x", 1));
    LogCapture log;
    EXPECT_FALSE(rec.start(game, broken, 0).started);
    EXPECT_EQ(rec.rec_state, vl::RecState::Recording);
    EXPECT_EQ(rec.rec_bits, bits);
}

// The stamp never changes, so the second and third files get "-2" and "-3" suffixes instead of
// replacing the first.
TEST_F(RecordingTest, TwoRecordingsInOneSecondGiveTwoFiles) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rec.start(game, env, 0).started);
        run(random_inputs(4 + i, 20, 5 + i));
        auto r = rec.stop(game, env, true);
        ASSERT_TRUE(r.written);
        paths.push_back(r.path);
    }
    EXPECT_EQ(paths[0], vl::path_join(rec_dir(), "fake-20240102-030405.vlm"));
    EXPECT_EQ(paths[1], vl::path_join(rec_dir(), "fake-20240102-030405-2.vlm"));
    EXPECT_EQ(paths[2], vl::path_join(rec_dir(), "fake-20240102-030405-3.vlm"));
    for (size_t i = 0; i < paths.size(); ++i) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(vl::read_file(paths[i], bytes));
        vl::RecordingData d;
        std::string msg;
        ASSERT_TRUE(vl::parse_recording(bytes, "fake", game.key, env.action_ids, d, msg));
        // Each file holds its own run of 4 + i frames at 3 bytes each: 12, 15 and 18 bytes.
        EXPECT_EQ(d.inputs.size(), (4 + i) * 3);
    }
}

TEST_F(RecordingTest, StartWhileRecordingWritesTheFirst) {
    ASSERT_TRUE(rec.start(game, env, 0).started);
    run(random_inputs(10, 20, 8));

    // Without a snapshot the running recording goes on untouched.
    game.fail_save = true;
    auto r = rec.start(game, env, 0);
    EXPECT_FALSE(r.started);
    ASSERT_EQ(r.toasts.size(), 1u);
    EXPECT_TRUE(r.toasts[0].error);
    EXPECT_EQ(r.toasts[0].text, "Recording needs a snapshot and the game could not create one");
    EXPECT_EQ(rec.rec_state, vl::RecState::Recording);
    EXPECT_EQ(rec.rec_bits.size(), 30u);

    game.fail_save = false;
    // A successful start first writes the running recording under the stamp, then begins a new one
    // with no bits.
    r = rec.start(game, env, 0);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(rec.last_recording_path, vl::path_join(rec_dir(), "fake-20240102-030405.vlm"));
    EXPECT_TRUE(vl::file_exists(rec.last_recording_path));
    EXPECT_TRUE(rec.rec_bits.empty());
    EXPECT_EQ(rec.rec_state, vl::RecState::Recording);
}

TEST_F(RecordingTest, PlayWhileRecordingWritesItOnlyWhenPlaybackStarts) {
    ASSERT_TRUE(rec.start(game, env, 0).started);
    run(random_inputs(4, 20, 1));
    ASSERT_TRUE(rec.stop(game, env, true).written);
    const std::string first = rec.last_recording_path;

    // A new stamp, so the second recording's file can be told apart from the first.
    stamp = "20240102-030406";
    ASSERT_TRUE(rec.start(game, env, 0).started);
    run(random_inputs(6, 20, 2));

    // A refused file leaves the recording running.
    auto bad = rec.play(game, env, vl::path_join(dir.path(), "nothing.vlm"));
    EXPECT_FALSE(bad.started);
    EXPECT_EQ(rec.rec_state, vl::RecState::Recording);
    EXPECT_EQ(rec.rec_bits.size(), 18u);
    EXPECT_EQ(rec.last_recording_path, first);

    // Playback that starts writes the running recording under the 030406 name, then loads the
    // played file's 12 bytes (4 frames) into rec_bits.
    auto ok = rec.play(game, env, first);
    ASSERT_TRUE(ok.started) << ok.message;
    EXPECT_EQ(rec.rec_state, vl::RecState::Playback);
    EXPECT_EQ(rec.last_recording_path, vl::path_join(rec_dir(), "fake-20240102-030406.vlm"));
    EXPECT_TRUE(vl::file_exists(rec.last_recording_path));
    EXPECT_EQ(rec.rec_bits.size(), 12u);
}

TEST_F(RecordingTest, LengthLimitStopsAndWrites) {
    ASSERT_TRUE(rec.start(game, env, 0).started);
    // kRecordingBitsMax / 3 * 3 is the largest multiple of the stride that does not exceed the
    // limit. With a limit of 10, for instance, that is 9.
    rec.rec_bits.assign(vl::kRecordingBitsMax / 3 * 3, 0);  // one byte below the limit
    std::vector<uint8_t> in(20, 1);
    // This frame's 3 bytes push the length past the limit, so the recording stops, is written, and
    // reports with a plain toast rather than an error.
    auto toasts = rec.frame(game, env, in);
    EXPECT_EQ(rec.rec_state, vl::RecState::None);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, "Recording stopped (length limit reached)");
    EXPECT_FALSE(toasts[0].error);
    ASSERT_TRUE(vl::file_exists(rec.last_recording_path));

    // The longest recording still plays back.
    auto play = rec.play(game, env, rec.last_recording_path);
    ASSERT_TRUE(play.started) << play.message;
    // The frame that hit the limit was kept, so playback holds all of those bytes.
    EXPECT_EQ(rec.rec_bits.size(), vl::kRecordingBitsMax / 3 * 3 + 3);
}

// Each damaged or foreign recording is refused with its own text; the game,
// the recording state and the stored inputs stay as they were.
TEST_F(RecordingTest, DamagedRecordingsAreRefused) {
    const std::string not_rec = "This file is not a recording or is damaged.";
    const std::string damaged = "The recording is damaged.";
    const std::string other_game = "This recording belongs to a different game.";
    const std::string other_version = "This recording was made with a different ROM revision or program version.";
    const std::string layout = "The recording's input layout does not match this build.";

    // A valid header, the fake's valid start state and two frames of inputs. Each case below
    // damages one thing.
    const std::vector<uint8_t> good = file(header());
    std::vector<uint8_t> bad_magic = good;
    bad_magic[0] = 'X';
    // Magic, a header length of 100 little-endian, then 8 zero bytes. That is 16 bytes in all, far
    // fewer than the length claims.
    std::vector<uint8_t> h100 = {'V', 'L', 'M', '1', 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> wrap = good;
    // Bytes 4..7 are the header length field right after the 4-byte magic. All 0xFF gives
    // 0xFFFFFFFF, which overflows when added to the offset.
    wrap[4] = wrap[5] = wrap[6] = 0xFF;
    wrap[7] = 0xFF;
    std::vector<uint8_t> cut_inputs = good;
    cut_inputs.resize(good.size() - 2);
    const std::string h = header().dump();
    // Magic, length and header take 8 + h.size() bytes, and two more cut the following length
    // field in half.
    std::vector<uint8_t> cut_after_header(good.begin(), good.begin() + 8 + h.size() + 2);
    std::vector<uint8_t> state_len_past_end(good.begin(), good.begin() + 8 + h.size());
    // The state length points far past the end, while only 8 more bytes follow.
    vltest::put_u32(state_len_past_end, 0xFFFFFFF0u);
    state_len_past_end.resize(state_len_past_end.size() + 8, 0);

    // The same ids in another order, which still counts as a different layout.
    std::vector<std::string> swapped = env.action_ids;
    std::swap(swapped[0], swapped[1]);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // As listed here, a header that is not JSON gets the different-game text, while an array or
    // string header gets the damaged text.
    std::vector<Case> cases = {
        {"15 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 15), not_rec},
        {"other magic", bad_magic, not_rec},
        {"16 bytes with H = 100", h100, damaged},
        {"header length that wraps", wrap, damaged},
        {"header not JSON", three_part_file("VLM1", "{nope", {}, {}), other_game},
        {"header an array", three_part_file("VLM1", "[\"fake\"]", {}, {}), damaged},
        {"header a string", three_part_file("VLM1", "\"fake\"", {}, {}), damaged},
        {"another game", file(header({{"game", "other"}})), other_game},
        {"no game", file(header({{"game", nullptr}})), other_game},
        {"game of another kind", file(header({{"game", true}})), other_game},
        {"another state key", file(header({{"compat", "fake/prog-0000000f/core-1/adapter-2"}})), other_version},
        {"no compat", file(header({{"compat", nullptr}})), other_version},
        {"no action_ids", file(header({{"action_ids", nullptr}})), layout},
        {"action_ids in another order", file(header({{"action_ids", swapped}})), layout},
        {"action_ids short", file(header({{"action_ids", {"act0"}}})), layout},
        {"action_ids of another kind", file(header({{"action_ids", "act0"}})), layout},
        {"action_ids holding a number",
         file(header({{"action_ids", nlohmann::json::array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                            16, 17, 18, 19})}})),
         layout},
        {"ends after the header", cut_after_header, damaged},
        {"start state past the end", state_len_past_end, damaged},
        {"truncated inputs", cut_inputs, damaged},
        {"inputs not whole strides", file(header(), std::vector<uint8_t>(10, 0)), damaged},
        {"start state that does not inflate",
         three_part_file("VLM1", h, {50, 0, 0, 0, 1, 2, 3}, vl::compress_blob(std::vector<uint8_t>(3), 6)), damaged},
        {"start state the game refuses",
         vl::build_recording_file(header(), {'B', 'A', 'D', '!', 0, 0, 0, 0}, std::vector<uint8_t>(3)),
         "The game rejected the recording's start state."},
    };

    // A recording in progress must survive every refusal.
    ASSERT_TRUE(rec.start(game, env, 0).started);
    run(random_inputs(2, 20, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file name.
        const std::string path = write("case.vlm", c.bytes);
        // A marker value. It is still 77 afterwards only if no start state was loaded, including
        // the state the fake refuses.
        game.counter = 77;
        auto r = rec.play(game, env, path);
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(game.counter, 77u);
        EXPECT_EQ(rec.rec_state, vl::RecState::Recording);
        EXPECT_EQ(rec.rec_bits.size(), 6u);
        // Refusals do not write the running recording; only a playback that starts does.
        EXPECT_TRUE(rec.last_recording_path.empty());
    }
    auto r = rec.play(game, env, vl::path_join(dir.path(), "missing.vlm"));
    EXPECT_EQ(r.message, not_rec);

    // The untouched file plays.
    auto ok = rec.play(game, env, write("good.vlm", good));
    EXPECT_TRUE(ok.started) << ok.message;
    // 4.5 is the play time passed to recording_header in header().
    EXPECT_DOUBLE_EQ(ok.playtime, 4.5);
}

TEST_F(RecordingTest, HeaderNumbersAreRangeChecked) {
    for (const nlohmann::json& v : {nlohmann::json(-1), nlohmann::json(1e300), nlohmann::json("5"),
                                    nlohmann::json(std::numeric_limits<uint64_t>::max()), nlohmann::json(2.5)}) {
        // The same value goes into both playtime and frames. None of them makes the file
        // unreadable; they are only dropped.
        std::vector<uint8_t> bytes = file(header({{"playtime", v}, {"frames", v}}));
        vl::RecordingData d;
        std::string msg;
        ASSERT_TRUE(vl::parse_recording(bytes, "fake", game.key, env.action_ids, d, msg)) << msg;
        EXPECT_EQ(d.frames, 0u) << v;
        // Of the five values, only 2.5 survives as a play time. Negative, too large, text and
        // uint64 max all read as 0, and frames reads as 0 in every case, 2.5 included.
        EXPECT_EQ(d.playtime, v.is_number_float() && v.get<double>() == 2.5 ? 2.5 : 0.0) << v;
    }
}

TEST_F(RecordingTest, PlaybackOfAnotherStrideLayout) {
    // A game with 9 actions records 2 bytes per frame.
    FakeAdapter small(9);
    vl::RecordingEnv e = env;
    // 9 actions need 9 bits, so each frame takes 2 bytes.
    e.action_ids = vl::game_action_ids(small.actions, 9);
    vl::Recorder r;
    ASSERT_TRUE(r.start(small, e, 0).started);
    EXPECT_EQ(r.rec_stride, 2u);
    std::vector<uint8_t> in(9, 0);
    // Action 8 is bit 0 of byte 1, giving bytes 00 01.
    in[8] = 1;
    r.frame(small, e, in);
    EXPECT_EQ(r.rec_bits, (std::vector<uint8_t>{0x00, 0x01}));
    auto s = r.stop(small, e, true);
    ASSERT_TRUE(s.written);
    // The 20-action layout refuses it.
    auto p = rec.play(game, env, s.path);
    EXPECT_EQ(p.message, "The recording's input layout does not match this build.");
}

}  // namespace

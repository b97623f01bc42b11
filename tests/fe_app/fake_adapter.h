// A small stand-in game for the application tests: a counter as its machine
// state, a picture that shows the counter, a little sound every frame and a
// record of every frame's inputs.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game_adapter.h"
#include "platform.h"

namespace fake {

// Each call records what it saw in public counters and lists that the tests read back, and public
// flags set before or during a test change what the next call returns.
class FakeAdapter : public vl::GameAdapter {
public:
    std::vector<vl::InputAction> acts;
    bool save_states = true;
    bool attract = true;
    bool can_redraw = true;
    std::string accept_suffix;  // load accepts existing files/folders ending in this
    uint32_t counter = 0;       // the machine state
    int frames_run = 0;
    int resets = 0;
    int nv_saves = 0;
    int nv_loads = 0;
    bool nv_fail = false;             // save_nv reports a failed write
    // Called after the counter has risen and before the inputs are stored, so a test can move its
    // clock from inside a frame.
    std::function<void()> on_frame;  // called in every frame run
    std::vector<std::vector<uint8_t>> inputs;  // per frame run
    std::vector<std::string> load_attempts;
    // Fixed at 320x240 and refilled in place by every video() call, so the pointer it returns
    // stays the same.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(320 * 240, 0);
    bool textured = false;  // a picture with detail in every pixel, changing every frame
    int rotation = 0;       // the monitor's, in degrees
    int audio_left = 0;

    FakeAdapter() {
        const char* ids[] = {"p1.up", "p1.down", "p1.left", "p1.right", "p1.b1", "p1.start", "p1.coin"};
        const int kinds[] = {1, 2, 3, 4, 0, 5, 6};
        // kinds[i] goes with ids[i], and each id fills both of the first two fields.
        for (int i = 0; i < 7; ++i) acts.push_back({ids[i], ids[i], 0, kinds[i], ""});
    }

    vl::GameInfo info() override {
        vl::GameInfo g;
        g.id = "fakegame";
        g.title = "Fake Game";
        g.system = "Test board";
        g.year = "1998";
        g.maker = "Tester";
        g.refresh_hz = 50.0;
        g.sample_rate = 44100;
        g.rotation = rotation;
        return g;
    }
    vl::GameCapabilities capabilities() override {
        vl::GameCapabilities c;
        c.pause_menu = true;
        c.save_states = save_states;
        c.attract_preview = attract;
        c.fast_forward = true;
        return c;
    }
    vl::RomRequirement rom_requirement() override {
        return {"fake.zip (test set)", {"fake.zip"}, {".zip"}};
    }
    const std::vector<vl::InputAction>& input_actions() override { return acts; }
    // Every path is recorded before any check, so failed attempts show too. A path that is neither
    // a file nor a folder fails, as does a readable file whose first three bytes are "BAD"; a
    // folder or any other file loads.
    bool load(const std::string& path, std::string& error) override {
        load_attempts.push_back(path);
        const bool exists = vl::file_exists(path) || vl::dir_exists(path);
        std::vector<uint8_t> bytes;
        if (!exists || (vl::file_exists(path) && vl::read_file(path, bytes) && bytes.size() >= 3 &&
                        std::memcmp(bytes.data(), "BAD", 3) == 0)) {
            error = "not a game set";
            return false;
        }
        return true;
    }
    void reset() override {
        ++resets;
        counter = 0;
    }
    void run_frame(const std::vector<uint8_t>& held) override {
        ++frames_run;
        ++counter;
        if (on_frame) on_frame();
        inputs.push_back(held);
        // Replaces, rather than adds to, whatever the last frame left unread.
        audio_left = 735;
    }
    vl::VideoFrame video() override {
        if (textured) {
            for (size_t i = 0; i < pixels.size(); ++i) {
                // A per-pixel hash of index and counter, cut to 24 bits, so neighbouring pixels
                // differ and the whole picture changes every frame.
                uint32_t h = static_cast<uint32_t>(i) * 2654435761u + counter * 40503u;
                pixels[i] = (h ^ (h >> 13)) & 0xFFFFFFu;
            }
        } else {
            // Every pixel gets one colour derived from the counter, wrapping on overflow.
            for (auto& p : pixels) p = counter * 0x010203u;
        }
        vl::VideoFrame f;
        f.pixels = pixels.data();
        f.width = 320;
        f.height = 240;
        f.pitch = 320 * 4;
        return f;
    }
    int64_t read_audio(int16_t* out, int max_frames) override {
        // Hands out silent stereo frames of two samples each, up to what is left: with 735 left
        // and max_frames 512, calls return 512, then 223, then 0.
        const int n = audio_left < max_frames ? audio_left : max_frames;
        std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(n));
        audio_left -= n;
        return n;
    }
    bool save_state(std::vector<uint8_t>& out) override {
        if (!save_states) return false;
        out.resize(4);
        // The four bytes are the counter in host byte order; load_state accepts only a buffer of
        // exactly that size and otherwise leaves the counter alone.
        std::memcpy(out.data(), &counter, 4);
        return true;
    }
    bool load_state(const uint8_t* data, size_t size) override {
        if (size != 4) return false;
        std::memcpy(&counter, data, 4);
        return true;
    }
    std::string state_key() override { return "fakegame/1"; }
    bool redraw() override { return can_redraw; }
    void load_nv(const std::string&) override { ++nv_loads; }
    // Only counts calls and ignores the path; nv_fail changes nothing here, just what
    // nv_save_failed reports.
    void save_nv(const std::string&) override { ++nv_saves; }
    bool nv_save_failed() override { return nv_fail; }
    bool gadget_text(const vl::Gadget&, vl::GadgetText&) override { return false; }
    std::vector<vl::ServiceCommand> service_commands() override { return {}; }
    bool run_command(const std::string&, std::string&) override { return false; }
    void about_rows(std::vector<std::pair<std::string, std::string>>&) override {}
    bool verified = true;
    bool content_verified() override { return verified; }
};

}  // namespace fake

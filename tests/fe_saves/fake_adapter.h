// A small game for the save-state and recording tests: its whole machine is
// a frame counter plus optional filler bytes, and it logs the inputs of
// every frame it runs.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_adapter.h"
#include "temp_dir.h"

namespace vltest {

// Stands in for a real game with no emulation behind it. run_frame only logs the held inputs and
// counts frames. save_state packs the counter and filler into a blob, and load_state unpacks them
// again. fail_save and refuse_load let a test force either side to fail.
class FakeAdapter : public vl::GameAdapter {
public:
    // One entry per action, with ids "act0" up to "act<N-1>" and the label equal to the id.
    // input_actions hands out a reference to this vector, so editing it changes what the recorder
    // sees.
    std::vector<vl::InputAction> actions;
    // Stored little-endian in bytes 4..7 of every snapshot. reset sets it to 0 and run_frame adds
    // 1, so a test can read it to tell which state is loaded.
    uint32_t counter = 0;
    std::vector<uint8_t> filler;  // extra state bytes (random ones do not compress)
    // Holds one copy of the held vector per run_frame call, in call order. The recording tests
    // compare these against the inputs they recorded or played back.
    std::vector<std::vector<uint8_t>> frames_run;
    // Returned by state_key. The tests use it as the expected "compat" member, and clearing it
    // leaves an empty key.
    std::string key = "fake/prog-00000001/core-1/adapter-2";
    bool fail_save = false;
    bool refuse_load = false;
    // Counted before any check, so a refused blob still raises it. If it stays at 0, load_state
    // was never reached.
    int load_calls = 0;

    // The default of 20 actions is what the recording fixture relies on: 20 one-bit actions take 3
    // bytes per frame.
    explicit FakeAdapter(int action_count = 20) {
        for (int i = 0; i < action_count; ++i) {
            vl::InputAction a;
            a.id = "act" + std::to_string(i);
            a.label = a.id;
            actions.push_back(a);
        }
    }

    // mt19937 is deterministic, so the same seed always gives the same bytes. Only the low byte of
    // each 32-bit draw is kept.
    void set_random_filler(size_t n, uint32_t seed) {
        std::mt19937 rng(seed);
        filler.resize(n);
        for (auto& b : filler) b = static_cast<uint8_t>(rng());
    }

    vl::GameInfo info() override {
        vl::GameInfo g;
        g.id = "fake";
        g.title = "Fake";
        g.refresh_hz = 57.5;
        return g;
    }
    vl::GameCapabilities capabilities() override { return {}; }
    vl::RomRequirement rom_requirement() override { return {}; }
    const std::vector<vl::InputAction>& input_actions() override { return actions; }
    bool load(const std::string&, std::string&) override { return true; }
    void reset() override { counter = 0; }
    void run_frame(const std::vector<uint8_t>& held) override {
        frames_run.push_back(held);
        ++counter;
    }
    vl::VideoFrame video() override { return {}; }
    int64_t read_audio(int16_t*, int) override { return 0; }
    // The layout is "FK01", then the counter little-endian, then the filler, so a blob is never
    // shorter than 8 bytes. For example, counter 500 gives F4 01 00 00 in bytes 4..7. On failure,
    // out is left untouched.
    bool save_state(std::vector<uint8_t>& out) override {
        if (fail_save) return false;
        out.assign({'F', 'K', '0', '1'});
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(counter >> (8 * i)));
        out.insert(out.end(), filler.begin(), filler.end());
        return true;
    }
    bool load_state(const uint8_t* data, size_t size) override {
        ++load_calls;
        // All checks run before any member is written, so a refused blob leaves counter and filler
        // as they were. The damaged-file tests depend on this when they check the counter
        // afterwards.
        if (refuse_load || size < 8 || std::memcmp(data, "FK01", 4) != 0) return false;
        counter = 0;
        for (int i = 0; i < 4; ++i) counter |= static_cast<uint32_t>(data[4 + i]) << (8 * i);
        // Everything after byte 8 becomes the filler, so an 8-byte blob clears it.
        filler.assign(data + 8, data + size);
        return true;
    }
    std::string state_key() override { return key; }
    bool redraw() override { return true; }
    void load_nv(const std::string&) override {}
    void save_nv(const std::string&) override {}
    bool gadget_text(const vl::Gadget&, vl::GadgetText&) override { return false; }
    std::vector<vl::ServiceCommand> service_commands() override { return {}; }
    bool run_command(const std::string&, std::string&) override { return false; }
    void about_rows(std::vector<std::pair<std::string, std::string>>&) override {}
};

// Writes the lowest byte first: 0x01020304 is appended as 04 03 02 01.
inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void append(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
inline void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& s) {
    out.insert(out.end(), s.begin(), s.end());
}

// magic, then each part behind its 32-bit length.
inline std::vector<uint8_t> three_part_file(const std::string& magic, const std::string& header,
                                            const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
    // Each length is cut to 32 bits, and an empty part still gets a zero length field. For
    // example, ("VLM1", "{nope", {}, {}) gives 4 + 4 + 5 + 4 + 4 = 21 bytes.
    std::vector<uint8_t> f;
    append(f, magic);
    put_u32(f, static_cast<uint32_t>(header.size()));
    append(f, header);
    put_u32(f, static_cast<uint32_t>(first.size()));
    append(f, first);
    put_u32(f, static_cast<uint32_t>(second.size()));
    append(f, second);
    return f;
}

}  // namespace vltest

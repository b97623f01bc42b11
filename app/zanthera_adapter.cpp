/*
 * Adapts the emulation core to the front end's game interface. Registration fills the parallel
 * `actions` and `masks` vectors. Each frame, `run_frame` ORs the held bytes into two per-port
 * input words, turns coin, test and service into timed pulses, writes the words to the core and
 * steps one frame. Commands only set the test and service pulse counters, which later frames use
 * up. Save states put a 16-byte header (version, program CRC and the pulse counters) before the
 * core's state, so a restore resumes any pulse already under way. Most calls do nothing until
 * `load` succeeds and sets `loaded`.
 */
#include "zanthera_adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/core.h"
#include "translated.h"
#include "core/romset.h"

namespace {

// Bits of the per-port input word; `COIN_BIT` matches the coin row's mask, while `SERVICE_BIT` is
// set on port 1 and `TEST_BIT` on port 0.
constexpr uint16_t COIN_BIT = 0x100;
constexpr uint16_t SERVICE_BIT = 0x200;
constexpr uint16_t TEST_BIT = 0x400;
// Frame counts of each pulse; they must stay below 256 because `save_state` stores each counter in
// a single byte.
constexpr int32_t COIN_FRAMES = 6;
constexpr int32_t TEST_FRAMES = 10;
constexpr int32_t SERVICE_FRAMES = 6;

// Little-endian, so the header bytes are the same on any host; `get_le32` reads them back.
void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

uint32_t get_le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A coin press gives a fixed-length pulse; holding the button gives no more.
void coin_pulse_step(uint16_t& word, int32_t& pulse, bool& prev) {
    const bool held = (word & COIN_BIT) != 0;
    // Only a rising edge restarts the pulse: with `prev` false and the bit held, `pulse` becomes
    // 6, the word carries the coin bit while it counts 6 down to 0, and the bit clears on the
    // seventh frame even if the button is still held.
    if (held && !prev) pulse = COIN_FRAMES;
    // `prev` records the raw button before the pulse rewrites the word, so the edge test sees
    // presses rather than the pulse itself.
    prev = held;
    if (pulse > 0) {
        pulse--;
        word |= COIN_BIT;
    } else {
        word &= uint16_t(~COIN_BIT);
    }
}

}  // namespace

// Appends to `actions` and `masks` together; `run_frame` relies on index i in both describing the
// same input.
void add_input_action(ZantheraAdapter& adapter, const char* id, const char* label, int32_t port, vl::InputKind kind,
                      uint16_t mask, const char* short_label) {
    vl::InputAction a;
    a.id = id;
    a.label = label;
    a.port = port;
    a.kind = static_cast<int32_t>(kind);
    a.short_label = short_label;
    adapter.actions.push_back(std::move(a));
    adapter.masks.push_back(mask);
}

// Registers 9 rows per player and then service and test, 20 in all; the held bytes follow this
// order, e.g. index 9 is `p2.up`, 18 is service and 19 is test.
void register_cabinet_inputs(ZantheraAdapter& adapter) {
    using K = vl::InputKind;
    struct Row {
        const char* id;
        const char* label;
        K kind;
        uint16_t mask;
        const char* short_label;
    };
    static const Row player[] = {
        {"up", "Up", K::Up, 0x001, ""},
        {"down", "Down", K::Down, 0x002, ""},
        {"left", "Left", K::Left, 0x004, ""},
        {"right", "Right", K::Right, 0x008, ""},
        {"a", "Button A (Shot)", K::Button, 0x010, "A"},
        {"b", "Button B (Bomb)", K::Button, 0x020, "B"},
        {"c", "Button C", K::Button, 0x040, "C"},
        {"start", "Start", K::Start, 0x080, ""},
        {"coin", "Insert Coin", K::Coin, 0x100, ""},
    };
    for (int p = 0; p < 2; p++) {
        for (const Row& r : player) {
            // Player 2 ids get the `p2.` prefix and labels a `P2 ` prefix, e.g. `p2.start` and "P2
            // Start"; player 1 labels stay bare.
            const std::string id = std::string(p == 0 ? "p1." : "p2.") + r.id;
            const std::string label = std::string(p == 0 ? "" : "P2 ") + r.label;
            add_input_action(adapter, id.c_str(), label.c_str(), p, r.kind, r.mask, r.short_label);
        }
    }
    // Service sits on port 1 and test on port 0, the same words the command pulses in `run_frame`
    // set.
    add_input_action(adapter, "service", "Service Credit", 1, K::Service, SERVICE_BIT, "");
    add_input_action(adapter, "test", "Test Switch (service menu)", 0, K::Test, TEST_BIT, "");
}

vl::GameInfo ZantheraAdapter::info() {
    vl::GameInfo g;
    g.id = "zanthera";
    g.title = "Zanthera Blitz";
    g.system = "Halvane 68000 arcade board (Tavorin Rush hardware)";
    g.year = "1998";
    g.maker = "Halvane / Sorel Works";
    g.refresh_hz = 57.55064456721915;
    g.sample_rate = 44100;
    g.rotation = 270;
    return g;
}

vl::GameCapabilities ZantheraAdapter::capabilities() {
    vl::GameCapabilities c;
    c.pause_menu = c.service_menu = c.save_states = c.dip_switches = c.attract_preview = c.fast_forward = true;
    return c;
}

vl::RomRequirement ZantheraAdapter::rom_requirement() {
    return {"Arcade romset 'zanthera' (Zanthera Blitz, World 98/09/25) as a .zip", {"zanthera.zip"}, {".zip"}};
}

const std::vector<vl::InputAction>& ZantheraAdapter::input_actions() { return actions; }

bool ZantheraAdapter::load(const std::string& path, std::string& error) {
    // On failure the core's own error text is returned and `loaded` is left as it was.
    if (!core_load_romset(path.c_str())) {
        error = core_last_error();
        return false;
    }
    loaded = true;
    return true;
}

void ZantheraAdapter::reset() {
    if (!loaded) return;
    core_reset();
    // Pulses are cleared with the core, and with `coin_prev` false a coin button held across the
    // reset counts as a new press on the next frame.
    coin_pulse[0] = coin_pulse[1] = 0;
    coin_prev[0] = coin_prev[1] = false;
    test_pulse = 0;
    service_pulse = 0;
}

void ZantheraAdapter::run_frame(const std::vector<uint8_t>& held) {
    if (!loaded) return;
    uint16_t w[2] = {0, 0};
    // Only as many entries as both vectors cover are read, so a shorter or longer held vector is
    // tolerated; actions on ports other than 0 and 1 are skipped.
    const size_t n = held.size() < actions.size() ? held.size() : actions.size();
    for (size_t i = 0; i < n; i++)
        if (held[i] && (actions[i].port == 0 || actions[i].port == 1)) w[actions[i].port] |= masks[i];
    // Coin shaping runs after the raw bits are merged, so a held coin byte becomes a single
    // 6-frame pulse per press.
    coin_pulse_step(w[0], coin_pulse[0], coin_prev[0]);
    coin_pulse_step(w[1], coin_pulse[1], coin_prev[1]);
    // Command pulses are ORed in after coin shaping and count down one per frame, e.g. the service
    // command sets `test_pulse` to 10, holding `TEST_BIT` on port 0 for ten frames.
    if (test_pulse > 0) {
        test_pulse--;
        w[0] |= TEST_BIT;
    }
    if (service_pulse > 0) {
        service_pulse--;
        w[1] |= SERVICE_BIT;
    }
    core_input_words[0] = w[0];
    core_input_words[1] = w[1];
    // Argument 0 selects the recompiled run loop, as the benchmark's mode switch shows.
    core_run_frame(0);
}

vl::VideoFrame ZantheraAdapter::video() {
    vl::VideoFrame f;
    f.pixels = core_framebuffer();
    f.width = 320;
    f.height = 240;
    // Pitch is in bytes: 320 pixels of 4 bytes each.
    f.pitch = 1280;
    f.aspect = 4.0 / 3.0;
    return f;
}

int64_t ZantheraAdapter::read_audio(int16_t* out, int max_frames) {
    if (out == nullptr || max_frames <= 0) return 0;
    // The core hands out packed frames (left in the low half); unpack them
    // sample by sample so the result is the same on any host.
    int32_t packed[512];
    int64_t done = 0;
    while (done < max_frames) {
        const int64_t left = max_frames - done;
        // Reads at most 512 frames per call into the fixed buffer; out must have room for 2 *
        // `max_frames` samples.
        const int want = left < 512 ? int(left) : 512;
        const int got = core_audio_read(packed, want);
        for (int i = 0; i < got; i++) {
            const uint32_t u = uint32_t(packed[i]);
            // Left comes from the low half and right from the high half, e.g. packed 0xFFFF0001
            // gives left 1 and right -1.
            out[2 * (done + i)] = int16_t(uint16_t(u & 0xFFFF));
            out[2 * (done + i) + 1] = int16_t(uint16_t(u >> 16));
        }
        done += got;
        // A short read means the core has nothing more queued, so the loop stops and the returned
        // count can be below `max_frames`.
        if (got < want) break;
    }
    return done;
}

bool ZantheraAdapter::save_state(std::vector<uint8_t>& out) {
    if (!loaded) return false;
    // Straight into the caller's buffer: a reused one keeps its storage.
    const uint64_t n = core_state_size();
    // The header comes first, then exactly `core_state_size()` bytes of core state; a short write
    // empties out and returns false.
    out.resize(kStateHeaderSize + n);
    if (core_save_state_to(out.data() + kStateHeaderSize, n) != n) {
        out.clear();
        return false;
    }
    // Header layout: version at 0, program CRC at 4, coin pulses at 8 and 9, `coin_prev` at 10 and
    // 11, test and service pulses at 12 and 13, zeros up to 16.
    put_le32(out.data(), kStateVersion);
    put_le32(out.data() + 4, core_program_crc);
    out[8] = uint8_t(coin_pulse[0]);
    out[9] = uint8_t(coin_pulse[1]);
    out[10] = coin_prev[0] ? 1 : 0;
    out[11] = coin_prev[1] ? 1 : 0;
    out[12] = uint8_t(test_pulse);
    out[13] = uint8_t(service_pulse);
    std::fill(out.begin() + 14, out.begin() + kStateHeaderSize, uint8_t(0));
    return true;
}

bool ZantheraAdapter::load_state(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kStateHeaderSize || !loaded) return false;
    // A state from another header version or another program ROM is refused before the core sees
    // it.
    if (get_le32(data) != kStateVersion || get_le32(data + 4) != core_program_crc) return false;
    // The adapter's counters change only after the core accepts the state, so a refused state
    // leaves them as they were.
    if (!core_load_state(data + kStateHeaderSize, size - kStateHeaderSize)) return false;
    coin_pulse[0] = data[8];
    coin_pulse[1] = data[9];
    coin_prev[0] = data[10] != 0;
    coin_prev[1] = data[11] != 0;
    test_pulse = data[12];
    service_pulse = data[13];
    return true;
}

std::string ZantheraAdapter::state_key() {
    char buf[96];
    // The key changes with the program CRC, the core state version or the header version, e.g.
    // "zanthera/prog-0000abcd/core-1/adapter-2", so states of different sets or layouts are kept
    // apart.
    std::snprintf(buf, sizeof buf, "zanthera/prog-%08x/core-%d/adapter-%u", core_program_crc, kCoreStateVersion,
                  kStateVersion);
    return buf;
}

bool ZantheraAdapter::redraw() {
    // Returns whether a frame was drawn, which is only when a game is loaded.
    if (loaded) core_render();
    return loaded;
}

void ZantheraAdapter::load_nv(const std::string& dir) {
    // The core reads regular files only and never blocks.
    core_nv_load((dir + "zanthera.nv").c_str());
}

bool ZantheraAdapter::content_verified() { return loaded && core_romset_verified != 0; }

void ZantheraAdapter::save_nv(const std::string& dir) {
    // The core logs a failure with the path and the reason.
    nv_failed = loaded && core_nv_save((dir + "zanthera.nv").c_str()) == 0;
}

// No gadget text for any gadget.
bool ZantheraAdapter::gadget_text(const vl::Gadget&, vl::GadgetText&) { return false; }

std::vector<vl::ServiceCommand> ZantheraAdapter::service_commands() {
    return {
        {"service", "Service Menu (Test Mode)",
         "The game's own operator menu: difficulty, lives, extends, sound test, input test. Exit it from inside "
         "the menu.",
         true, false},
        {"service_coin", "Insert Service Credit", "Adds a credit through the service switch (not counted as a coin).",
         true, false},
        {"factory", "Reset High Scores & Game Settings",
         "Restores the board's EEPROM to factory defaults and restarts the game.", false, true},
    };
}

bool ZantheraAdapter::run_command(const std::string& id, std::string& message) {
    if (!loaded) {
        message = "Game not loaded";
        return false;
    }
    if (id == "service") {
        // Commands only arm pulses; `run_frame` presses the switch over the following frames.
        test_pulse = TEST_FRAMES;
        message = "Opening the service menu...";
    } else if (id == "service_coin") {
        service_pulse = SERVICE_FRAMES;
        message = "Service credit added";
    } else if (id == "factory") {
        // Factory defaults go into the EEPROM before the reset, so the restarted game reads them.
        core_eeprom_factory_reset();
        core_reset();
        message = "High scores and settings reset";
    } else {
        return false;
    }
    return true;
}

void translation_rows(const TranslatedTable* table, std::vector<std::pair<std::string, std::string>>& rows) {
    // Say what runs for the loaded set: its own table's figures, or the
    // interpreter alone when this build has no pages for it.
    if (table) {
        rows.emplace_back("Program code", "Motorola 68000 statically recompiled to native code");
        rows.emplace_back("Translation", std::to_string(table->native_instructions) + " instructions native, " +
                                             std::to_string(table->interpreted_instructions) + " via interpreter");
    } else {
        rows.emplace_back("Program code", "Motorola 68000 interpreter");
        // Without a table these figures are fixed text, not taken from the running set.
        rows.emplace_back("Translation", std::to_string(34634) + " instructions native, " + std::to_string(120) +
                                             " via interpreter");
    }
}

void ZantheraAdapter::about_rows(std::vector<std::pair<std::string, std::string>>& rows) {
    char crc[16];
    // Eight uppercase hex digits of the same CRC that `state_key` prints in lowercase.
    std::snprintf(crc, sizeof crc, "%08X", core_program_crc);
    rows.emplace_back("Version", "Zanthera Blitz, World 98/09/25 (romset 'zanthera')");
    translation_rows(translated_active(), rows);
    rows.emplace_back("Video", "2x Halvane HV71 tilemaps + HV52 sprites, 320x240 @ 57.55 Hz");
    rows.emplace_back("Sound", "Yamaha YMZ280B, 44.1 kHz stereo");
    rows.emplace_back("Saving", "EEPROM high scores; exact save states");
    rows.emplace_back("Program ROM CRC", crc);
}

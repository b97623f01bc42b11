// Writes the first inputs of every harness with the project's own writers:
// a state, slot file, recording, settings, theme, bindings, blob, entry log
// and NV file of the small game, its ROM set as a zip and as a folder, and the
// content inputs of the slot and recording (fuzz_content.h) around its state.
// Usage: zb_fuzz_seeds <folder>; one sub-folder per harness.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_content.h"
#include "fuzz_game.h"
#include "input.h"
#include "platform.h"
#include "recording.h"
#include "save_states.h"
#include "settings.h"

namespace fs = std::filesystem;

namespace {

std::string out_dir;

std::string folder(const char* harness) {
    const std::string d = out_dir + "/" + harness;
    fs::create_directories(d);
    return d;
}

void put(const char* harness, const char* name, const std::vector<uint8_t>& bytes) {
    zbfuzz::write_bytes(folder(harness) + "/" + name, bytes.data(), bytes.size());
}

void put_text(const char* harness, const char* name, const std::string& text) {
    put(harness, name, std::vector<uint8_t>(text.begin(), text.end()));
}

void copy_in(const char* harness, const char* name, const std::string& from) {
    fs::copy_file(from, folder(harness) + "/" + name, fs::copy_options::overwrite_existing);
}

// The game's set with empty graphics and samples, so the zip stays small.
romtest::RomSet small_set() {
    romtest::RomSet set = zbfuzz::game_set();
    for (int i = 2; i < ROMSET_FILE_COUNT - 1; i++) std::fill(set.files[i].begin(), set.files[i].end(), 0);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    out_dir = argv[1];
    const std::string work = zbfuzz::scratch_dir("seeds");

    // ROM set: a zip (deflated and stored with a folder) and the folder form.
    {
        const romtest::RomSet set = small_set();
        romtest::write_zip(work + "/a.zip", romtest::entries_of(set), true);
        copy_in("romset_zip", "set.zip", work + "/a.zip");
        auto entries = romtest::entries_of(set, "zanthera/");
        entries.resize(2);
        romtest::write_zip(work + "/b.zip", entries, true);
        copy_in("romset_zip", "program_only.zip", work + "/b.zip");
        std::vector<uint8_t> dir(ROMSET_FILE_COUNT, 5);
        const std::vector<uint8_t> prog = zbfuzz::game_program();
        dir.insert(dir.end(), prog.begin(), prog.end());
        put("romset_dir", "full.bin", dir);
        std::vector<uint8_t> partial = {5, 5, 1, 0, 0, 3, 0, 0x13, 0x05, 1, 0x80, 0, 5};
        partial.insert(partial.end(), prog.begin(), prog.begin() + 64);
        put("romset_dir", "partial.bin", partial);
    }

    ZantheraAdapter& a = zbfuzz::game();
    const std::vector<uint8_t>& running = zbfuzz::running_state();  // three frames in

    // Machine state.
    {
        uint8_t* p = nullptr;
        const uint64_t n = core_save_state(&p);
        put("state", "running.bin", std::vector<uint8_t>(p, p + n));
        std::free(p);
    }
    // Slot file, with a small picture.
    {
        vl::SaveStates saves;
        saves.init(work, a.info());
        std::vector<uint32_t> picture(32 * 24);
        for (size_t i = 0; i < picture.size(); i++) picture[i] = uint32_t(i * 0x010203);
        std::string error;
        if (!saves.save(a, "1", picture, 32, 24, 75.5, error)) {
            std::fprintf(stderr, "slot: %s\n", error.c_str());
            return 1;
        }
        copy_in("slot", "slot_1.vls", saves.slot_path("1"));
    }
    // Recording of a few frames with some inputs held.
    {
        const vl::RecordingEnv env = zbfuzz::recording_env(work);
        vl::Recorder rec;
        if (!rec.start(a, env, 12.0).started) return 1;
        for (int f = 0; f < 6; f++) {
            std::vector<uint8_t> in = zbfuzz::no_input();
            in[size_t(f) % in.size()] = 1;
            rec.frame(a, env, in);
            a.run_frame(in);
        }
        const vl::Recorder::StopResult r = rec.stop(a, env, true);
        if (!r.written) return 1;
        copy_in("recording", "six_frames.vlm", r.path);
    }
    // Content inputs: the running state whole, unchanged as no edits, and as
    // edits that rewrite a group of fields with their own values (the board's
    // counters at its end, the first voice, the CPU registers, the adapter's
    // fields, the game's variables in work RAM) or put a pattern into sprite
    // RAM, so that mutations vary them.
    {
        const auto& regions = zbfuzz::state_regions();
        auto same = [&](zbfuzz::ContentSeed& seed, uint8_t region, bool from_end, size_t len, size_t skip = 0) {
            const zbfuzz::Span r = regions[region];
            const size_t at = from_end ? r.start + r.len - len : r.start + skip;
            seed.edit(uint8_t(region | (from_end ? zbfuzz::kFromEnd : 0)), uint32_t(skip), running.data() + at, len);
        };
        std::vector<uint8_t> pattern(96);
        for (size_t i = 0; i < pattern.size(); i++) pattern[i] = uint8_t(i * 37 + 11);
        struct Edits {
            const char* name;
            std::function<void(zbfuzz::ContentSeed&)> make;
        };
        const Edits edits[] = {
            {"no_edits.bin", [](zbfuzz::ContentSeed&) {}},
            {"board_fields.bin", [&](zbfuzz::ContentSeed& s) { same(s, zbfuzz::kBoard, true, 96); }},
            {"voice.bin", [&](zbfuzz::ContentSeed& s) { same(s, zbfuzz::kSound, false, 80); }},
            {"cpu.bin", [&](zbfuzz::ContentSeed& s) { same(s, zbfuzz::kCpu, true, 120); }},
            {"adapter.bin", [&](zbfuzz::ContentSeed& s) { same(s, zbfuzz::kAdapterFields, false, 8); }},
            {"variables.bin", [&](zbfuzz::ContentSeed& s) { same(s, zbfuzz::kBoard, false, 0x20, 4 + 0x10); }},
            {"sprites.bin",
             [&](zbfuzz::ContentSeed& s) {
                 s.edit(zbfuzz::kBoard, 4 + CORE_WORK_RAM_SIZE, pattern.data(), pattern.size());
             }},
        };
        struct Case {
            const char* harness;
            size_t members;
            uint8_t size_a, size_b;
            bool records;
        };
        const Case cases[] = {{"slot_content", zbfuzz::kSlotMembers.size(), 15, 11, false},
                              {"recording_content", zbfuzz::kRecordingMembers.size(), 5, 0, true}};
        const size_t stride = vl::recording_stride(a.input_actions().size());
        for (const Case& c : cases) {
            zbfuzz::ContentSeed seed;
            seed.members = c.members;
            seed.size_a = c.size_a;
            seed.size_b = c.size_b;
            for (int i = 0; i < 8; i++) seed.pool[i] = uint8_t(0x30 + i);
            if (c.records)
                for (size_t i = 0; i < c.size_a * stride; i++) seed.records.push_back(uint8_t(1u << (i % 8)));
            zbfuzz::ContentSeed whole = seed;
            whole.container = uint8_t(zbfuzz::kWholeState << 6);
            whole.state = running;
            put(c.harness, "whole.bin", whole.bytes());
            for (const Edits& e : edits) {
                zbfuzz::ContentSeed edited = seed;
                e.make(edited);
                put(c.harness, e.name, edited.bytes());
            }
        }
    }
    // User settings and a profile overlay.
    {
        vl::Settings s;
        s.load_user(work + "/settings.json");
        s.set("display.fullscreen", true);
        s.set("display.scale", 3);
        s.set("audio.volume", 80.5);
        s.set("ui.theme", "neon");
        s.set("content.path", "/home/player/roms/zanthera.zip");
        s.set("input.deadzone", 0.25);
        s.dirty = true;
        s.save_user();
        copy_in("settings", "settings.json", work + "/settings.json");
        put_text("profile", "embedded.json", reinterpret_cast<const char*>(zb::embedded::zanthera_profile));
        vl::Json overlay = vl::Json::object();
        overlay["features"]["rewind"] = false;
        overlay["theme"] = nullptr;
        overlay["display"]["scale"] = 2;
        put_text("profile", "overlay.json", vl::dump_json(overlay, 2));
    }
    // Theme file.
    {
        vl::Json t = vl::Json::object();
        t["id"] = "midnight";
        t["base"] = "arcade_gold";
        t["name"] = "Midnight";
        t["backdrop"] = "stars";
        t["colors"]["background"] = "#101020";
        t["colors"]["accent"] = "#FFCC00AA";
        put_text("theme", "midnight.json", vl::dump_json(t, 2));
    }
    // Bindings: what the input router writes for the profile's first preset,
    // and the profile's presets themselves.
    {
        const vl::Json profile = vl::parse_json(reinterpret_cast<const char*>(zb::embedded::zanthera_profile));
        vl::Input in;
        in.attach(a.input_actions());
        const std::vector<std::string> names = vl::Input::preset_names(profile);
        if (!names.empty()) in.apply_preset(profile, names.front());
        put_text("bindings", "input.json", vl::dump_json(in.to_json(), 2));
        put_text("bindings", "profile.json", vl::dump_json(profile, 2));
    }
    // Compressed blobs.
    {
        std::vector<uint8_t> data(5000);
        for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t((i * i) >> 3);
        // Each after the largest length the harness lets the reader accept.
        auto with_limit = [](uint32_t limit, std::vector<uint8_t> blob) {
            std::vector<uint8_t> out;
            vl::put_u32le(out, limit);
            out.insert(out.end(), blob.begin(), blob.end());
            return out;
        };
        put("blob", "pattern.bin", with_limit(vl::kBlobDefaultMax, vl::compress_blob(data, 6)));
        put("blob", "pattern_exact.bin", with_limit(uint32_t(data.size()), vl::compress_blob(data, 6)));
        put("blob", "empty.bin", with_limit(0, vl::compress_blob(std::vector<uint8_t>(), 6)));
    }
    // Entry log and NV file.
    {
        const std::string log = work + "/entry.log";
        entrylog_load(log.c_str());
        for (uint32_t addr : {0x400u, 0x600u, 0x1234u, 0xFFFFFEu}) entrylog_map[addr >> 1] = 1;
        entrylog_save();
        copy_in("entrylog", "entry.log", log);
        a.save_nv(work + "/");
        copy_in("nv", "zanthera.nv", work + "/zanthera.nv");
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}

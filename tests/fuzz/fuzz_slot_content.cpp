// Slot file "VLS1" around fuzzed content (layout in fuzz_content.h): the
// header members, the thumbnail size and the state come from the input, the
// file is written with the save-state store's own writer and read back
// through the store into the adapter, then two frames.
#include "fuzz_content.h"
#include "save_states.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZantheraAdapter& a = zbfuzz::game();
    static const std::string dir = zbfuzz::scratch_dir("slotc");
    static vl::SaveStates saves;
    // Every input ends by loading this state back, so each one starts from the same machine.
    static const std::vector<uint8_t>& start = zbfuzz::running_state();
    // Read once for the header's "compat" member, so an unvaried header matches the running game.
    static const std::string key = a.state_key();
    if (saves.game_id.empty()) saves.init(dir, a.info());

    zbfuzz::ContentInput in(data, size, zbfuzz::kSlotMembers.size());
    const int tw = in.thumb_w(), th = in.thumb_h();
    nlohmann::json header = nlohmann::json::object();
    header["game"] = saves.game_id;
    header["date"] = zbfuzz::kDate;
    header["playtime"] = zbfuzz::kPlaytime;
    header["tw"] = tw;
    header["th"] = th;
    header["format"] = 2;
    header["compat"] = key;
    header["frontend"] = "1.1.0";
    // The input may replace any of these members, so the loader sees matching and mismatched
    // headers.
    in.vary_all(header, zbfuzz::kSlotMembers.data(), zbfuzz::kSlotMembers.size());
    // Four bytes per pixel: a 15 by 11 thumbnail gives 660 bytes, and a partial input drops the
    // last byte so the picture falls one short.
    std::vector<uint8_t> thumb(size_t(tw) * size_t(th) * 4);
    for (size_t i = 0; i < thumb.size(); i++) thumb[i] = uint8_t(i * 7);
    if (in.partial()) thumb.pop_back();
    const std::vector<uint8_t> state = in.state(start);
    std::vector<uint8_t> file = vl::build_state_file(in.header_value(header), thumb, state);
    if (file.empty()) std::abort();
    in.finish(file);
    zbfuzz::keep(file);
    zbfuzz::write_bytes(saves.slot_path("1"), file.data(), file.size());
    // Taken after the file is written and before the load, so that a refused load can be checked
    // against both the machine and the file.
    const std::vector<uint8_t> machine_before = zbfuzz::machine_state();

    const vl::SlotInfo info = saves.slot_info("1");
    // Pixels, when present, must number exactly tw times th.
    if (!info.pixels.empty() && info.pixels.size() != size_t(info.tw) * size_t(info.th)) std::abort();
    // Starts below the allowed range, so a load that succeeds without setting it fails the check
    // below.
    double playtime = -1;
    std::string error;
    const bool loaded = saves.load(a, "1", &playtime, error);
    const std::string mode = in.whole_state() ? "whole: " : "edits: ";
    zbfuzz::tally(mode + (error.empty() ? "loaded" : error));
    if (!loaded) zbfuzz::require_unchanged(machine_before, saves.slot_path("1"), file);
    if (loaded) {
        if (!(playtime >= 0 && playtime <= vl::kPlaytimeMax)) std::abort();
        const std::vector<uint8_t> held = zbfuzz::no_input();
        a.run_frame(held);
        a.run_frame(held);
    }
    if (!a.load_state(start.data(), start.size())) std::abort();
    return 0;
}

// Slot file "VLS1": any bytes as a slot file, read through the save-state
// store into the adapter, then one frame.
#include "fuzz_game.h"
#include "save_states.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZantheraAdapter& a = zbfuzz::game();
    static const std::string dir = zbfuzz::scratch_dir("slot");
    static vl::SaveStates saves;
    static const std::vector<uint8_t> start = zbfuzz::machine_state();
    if (saves.game_id.empty()) saves.init(dir, a.info());
    zbfuzz::write_bytes(saves.slot_path("1"), data, size);
    const vl::SlotInfo info = saves.slot_info("1");
    if (info.tw * info.th != 0 && info.pixels.size() != size_t(info.tw) * size_t(info.th) && !info.pixels.empty())
        std::abort();
    double playtime = 0;
    std::string error;
    const bool loaded = saves.load(a, "1", &playtime, error);
    zbfuzz::tally(error);
    if (loaded) a.run_frame(zbfuzz::no_input());
    if (!a.load_state(start.data(), start.size())) std::abort();
    return 0;
}

// Bindings: any bytes as the "input" object of the user settings, and as a
// profile's control presets; then sampled and written back.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "input.h"
#include "settings.h"

namespace {

// Builds the cabinet's 25 actions with the id as their label. The p2 entries (indices 9 to 17) are
// on port 1, all others on port 0.
std::vector<vl::InputAction> cabinet_actions() {
    std::vector<vl::InputAction> list;
    const char* ids[] = {"p1.up", "p1.down", "p1.left", "p1.right", "p1.a", "p1.b", "p1.c", "p1.start",
                         "p1.coin", "p2.up", "p2.down", "p2.left", "p2.right", "p2.a", "p2.b", "p2.c",
                         "p2.start", "p2.coin", "service", "test", "hk.menu", "hk.save", "hk.load",
                         "hk.ff", "hk.shot"};
    for (int i = 0; i < 25; i++) {
        vl::InputAction a;
        a.id = ids[i];
        a.label = ids[i];
        a.port = i >= 9 && i < 18 ? 1 : 0;
        list.push_back(a);
    }
    return list;
}

}  // namespace

// Input that is not JSON is ignored. The stubbed key_down reports every third scancode as held, so
// sampling sees a mix of pressed and released keys. attach must run before load so the bindings
// have actions to match.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<vl::InputAction> actions = cabinet_actions();
    const vl::Json doc = vl::parse_json(data, size);
    if (doc.is_discarded()) return 0;
    vl::Input in;
    in.key_down = [](int scancode) { return scancode % 3 == 0; };
    in.attach(actions);
    in.load(doc);
    // Each preset the document names is applied on top of the loaded bindings.
    for (const std::string& name : vl::Input::preset_names(doc)) in.apply_preset(doc, name);
    (void)vl::dump_json(in.to_json(), 2);
    std::vector<uint8_t> held;
    // Three frames are sampled into one held buffer.
    for (uint64_t frame = 0; frame < 3; frame++) in.sample(held, frame);
    for (const auto& list : in.bindings)
        for (const vl::Binding& b : list) (void)vl::binding_name(b);
    return 0;
}

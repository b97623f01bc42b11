// Theme file: any bytes as a "*.json" theme in the themes folder, loaded with
// the built-ins and looked up.
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "theme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = zbfuzz::scratch_dir("theme");
    zbfuzz::write_bytes(dir + "/custom.json", data, size);
    std::vector<vl::Theme> list;
    vl::load_themes(list, dir);
    for (const std::string& id : vl::theme_ids(list)) {
        const vl::Theme& t = vl::find_theme(list, id);
        (void)vl::theme_name(list, t.id);
        (void)vl::mix_color(t.background, t.accent, 0.5);
    }
    return 0;
}

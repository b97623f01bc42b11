// Profile overlay: any bytes as "profile.json", merged into the game's
// embedded profile and read back.
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "settings.h"
#include "zanthera_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = zbfuzz::scratch_dir("profile");
    const std::string path = dir + "/profile.json";
    zbfuzz::write_bytes(path, data, size);
    vl::Settings s;
    s.load_profile_from(reinterpret_cast<const char*>(zb::embedded::zanthera_profile), {path});
    (void)s.feature("rewind", true);
    (void)s.get_string("ui.theme", "x");
    (void)s.get_int("display.scale", 2);
    (void)vl::dump_json(s.profile, 2);
    return 0;
}

// User settings: any bytes as "settings.json", loaded, read through every
// kind of getter, changed and saved.
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = zbfuzz::scratch_dir("settings");
    const std::string path = dir + "/settings.json";
    zbfuzz::write_bytes(path, data, size);
    vl::Settings s;
    // Loads a fixed profile with no overlay paths before the user file, so the fuzzed settings are
    // read against a known profile.
    s.load_profile_from("{\"display\": {\"scale\": 3}}", {});
    s.load_user(path);
    // Besides real keys, the list holds an empty key, a lone dot and an empty middle segment; each
    // key is read as every type, so a value of one type is also asked for as the others.
    const char* keys[] = {"display.fullscreen", "display.scale", "audio.volume", "ui.theme", "content.path",
                          "input", "", ".", "a..b"};
    for (const char* k : keys) {
        (void)s.get_bool(k, true);
        (void)s.get_int(k, 7);
        (void)s.get_double(k, 0.5);
        (void)s.get_string(k, "x");
        (void)vl::Settings::find(s.user, k);
    }
    s.set("display.scale", 4);
    // Sets a key one level below "audio.volume", which the user file may hold as a plain value.
    s.set("audio.volume.left", "loud");
    s.save_user();
    return 0;
}

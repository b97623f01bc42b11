// The settings store: the game profile (embedded, plus two overlay files) and
// the user's settings file, read through dotted keys ("display.fullscreen")
// with the fallback user settings, then profile, then the caller's default.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vl {

using Json = nlohmann::json;

// Deepest nesting accepted in any JSON document the front end reads.
constexpr int kJsonMaxDepth = 64;

// Parses JSON text without exceptions and without comments. A document that
// does not parse, or nests deeper than kJsonMaxDepth, gives a discarded value
// (test with is_discarded()).
Json parse_json(const void* data, size_t size);
Json parse_json(std::string_view text);

// Serialises without ever throwing: text that is not valid UTF-8 is written
// with replacement characters. Empty on failure (out of memory).
std::string dump_json(const Json& value, int indent = -1);

// True when the text is valid UTF-8, so it is written to a JSON file and read
// back unchanged.
bool is_json_text(std::string_view text);

// Size caps for the files read here.
constexpr size_t kSettingsFileMax = size_t(4) << 20;
constexpr size_t kProfileFileMax = size_t(4) << 20;

class Settings {
public:
    Json profile;             // the merged game profile
    Json user = Json::object();  // the user settings
    std::string user_path;    // "settings.json" given to load_user
    bool dirty = false;       // changed since the last save
    // Set by load_user when the file exists but could not be used: it was
    // kept beside as "settings.json.bad" (the text to show the user once).
    std::string load_notice;

    // Builds the profile from the embedded text and merges the overlays
    // "profiles/<game id>.json" beside the program, then "profile.json" in
    // the data folder. Always true.
    bool load_profile(const std::string& game_id, std::string_view text);
    bool load_profile(const std::string& game_id, const char* text);
    // The same with the overlay files named (missing ones are skipped).
    bool load_profile_from(std::string_view text, const std::vector<std::string>& overlays);

    // Reads the user settings; a missing or bad file gives an empty object.
    // A bad file is moved aside to "<path>.bad" (replacing an older one) and
    // logged, so the next save cannot destroy it; when it cannot be moved,
    // nothing is saved in this run.
    void load_user(const std::string& path);
    // Writes the user settings when they changed; keeps dirty on failure.
    // False when the write failed; the first failure after a success (or
    // since start) is logged with the path and reason, and save_failing is
    // set until a write succeeds.
    bool save_user();
    bool save_failing = false;

    // The value at a dotted key inside doc, or null when there is none.
    static const Json* find(const Json& doc, std::string_view key);

    bool get_bool(std::string_view key, bool def) const;
    int32_t get_int(std::string_view key, int32_t def) const;
    double get_double(std::string_view key, double def) const;
    std::string get_string(std::string_view key, const std::string& def) const;

    // Stores a copy of value at the dotted key in the user settings.
    void set(std::string_view key, const Json& value);

    // The boolean "features.<name>" of the profile only.
    bool feature(std::string_view name, bool def) const;

private:
    const Json* lookup(std::string_view key, bool (*kind_ok)(const Json&)) const;
};

}  // namespace vl

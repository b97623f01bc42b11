/*
 * Parses and writes JSON without letting exceptions escape, and holds the user settings and the
 * game profile, both read through dotted keys. load_profile builds the profile from embedded text
 * and merges each readable overlay file over it in order, so later files win. load_user reads the
 * user file and moves an unusable one aside; set writes into user and marks it dirty for
 * save_user. Reads go through lookup, which tries the user document and then the profile and
 * accepts a value only if it has the requested kind, so a wrongly typed user entry falls through
 * to the profile.
 */
#include "settings.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/stat.h>

#include "platform.h"

namespace vl {

// A null pointer is read as empty text of size zero.
Json parse_json(const void* data, size_t size) {
    try {
        const char* begin = static_cast<const char*>(data);
        if (!begin) {
            begin = "";
            size = 0;
        }
        // Refuse deep nesting: what the library does with a value afterwards
        // (merge, dump) recurses once per level.
        bool too_deep = false;
        // Returning false at the start of an object or array at depth kJsonMaxDepth or more makes
        // the parser drop that value; the flag then discards the whole document rather than
        // returning it with a hole.
        Json::parser_callback_t guard = [&too_deep](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= kJsonMaxDepth) {
                too_deep = true;
                return false;
            }
            return true;
        };
        // The last two arguments turn off exceptions and comments, so a syntax error gives a
        // discarded value instead of throwing.
        Json doc = Json::parse(begin, begin + size, guard, false, false);
        if (too_deep) return Json(Json::value_t::discarded);
        return doc;
    } catch (...) {
        // Allocation failures and anything else thrown also end as a discarded value.
        return Json(Json::value_t::discarded);
    }
}

Json parse_json(std::string_view text) { return parse_json(text.data(), text.size()); }

std::string dump_json(const Json& value, int indent) {
    try {
        // Replace mode writes invalid UTF-8 as replacement characters instead of throwing.
        return value.dump(indent, ' ', false, Json::error_handler_t::replace);
    } catch (...) {
        return std::string();
    }
}

bool is_json_text(std::string_view text) {
    try {
        (void)Json(std::string(text)).dump();
        return true;
    } catch (...) {
        return false;
    }
}

bool Settings::load_profile(const std::string& game_id, std::string_view text) {
    std::vector<std::string> overlays;
    try {
        // Built in order, program folder then game data folder, so the data folder's keys win; if
        // building a path throws, the embedded profile is used alone.
        overlays.push_back(path_join(path_join(base_dir(), "profiles"), game_id + ".json"));
        overlays.push_back(path_join(pref_dir(game_id), "profile.json"));
    } catch (...) {
        overlays.clear();
    }
    return load_profile_from(text, overlays);
}

bool Settings::load_profile(const std::string& game_id, const char* text) {
    return load_profile(game_id, text ? std::string_view(text) : std::string_view());
}

bool Settings::load_profile_from(std::string_view text, const std::vector<std::string>& overlays) {
    Json doc = parse_json(text);
    // Embedded text that does not parse leaves an empty object for the overlays to fill.
    profile = doc.is_discarded() ? Json::object() : std::move(doc);
    for (const std::string& path : overlays) {
        std::vector<uint8_t> bytes;
        // A missing or unreadable overlay is skipped without a log; one that is not a JSON object
        // is logged and skipped.
        if (!read_file(path, bytes, kProfileFileMax)) continue;
        Json patch = parse_json(bytes.data(), bytes.size());
        if (!patch.is_object()) {
            SDL_Log("profile %s is not valid JSON - ignored", path.c_str());
            continue;
        }
        try {
            // As in JSON merge patch, a null in the overlay deletes that key from the profile.
            profile.merge_patch(patch);
        } catch (...) {
            SDL_Log("profile %s is not valid JSON - ignored", path.c_str());
        }
    }
    return true;
}

void Settings::load_user(const std::string& path) {
    user_path = path;
    user = Json::object();
    load_notice.clear();
    struct stat st;
    // A missing path, a non-regular file or an empty file quietly gives defaults and keeps
    // user_path, so the first save creates the file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    const char* why = nullptr;
    std::vector<uint8_t> bytes;
    // The size from stat is checked first so an oversized file is never read.
    if (static_cast<uint64_t>(st.st_size) > kSettingsFileMax) {
        why = "larger than 4 MiB";
    } else if (!read_file(path, bytes, kSettingsFileMax)) {
        why = "cannot be read";
    } else if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
        // The parser takes a NUL for the end of the text: what follows it
        // would be dropped without a word and lost at the next save.
        why = "not text (it holds a NUL byte)";
    } else {
        Json doc = parse_json(bytes.data(), bytes.size());
        if (doc.is_object()) {
            user = std::move(doc);
            return;
        }
        why = doc.is_discarded() ? "not valid JSON or nested too deeply" : "not a JSON object";
    }
    // The file holds what the user set: never let the next save replace it.
    const std::string bad = path + ".bad";
    // When the move fails, clearing user_path makes every save_user of this run return true
    // without writing, so the unusable file is left as it is.
    if (std::rename(path.c_str(), bad.c_str()) == 0) {
        SDL_Log("settings file %s is %s - kept as %s, using defaults", path.c_str(), why, bad.c_str());
        load_notice = "Settings file unusable - kept as " + file_name(bad) + ", using defaults";
    } else {
        SDL_Log("settings file %s is %s and cannot be moved aside - using defaults, not saving", path.c_str(), why);
        load_notice = "Settings file unusable - using defaults, changes are not saved";
        user_path.clear();
    }
}

bool Settings::save_user() {
    // Nothing changed, or no file to write: success without writing.
    if (!dirty || user_path.empty()) return true;
    const std::string text = dump_json(user, 2);
    // An empty dump_json result only comes from an allocation failure, which is the reason logged
    // in that case.
    std::string why = "out of memory";
    if (!text.empty() && write_file_atomic(user_path, text.data(), text.size(), &why)) {
        dirty = false;
        save_failing = false;
        return true;
    }
    // Told once per run of failures; dirty stays, so every later save retries.
    if (!save_failing) SDL_Log("could not save settings to %s: %s", user_path.c_str(), why.c_str());
    save_failing = true;
    return false;
}

// Walks one dot-separated piece at a time; "display.zoom" finds doc["display"]["zoom"], and an
// empty piece, as in "a..b", looks up the empty key. Returns null as soon as a step is not an
// object or lacks the piece.
const Json* Settings::find(const Json& doc, std::string_view key) {
    const Json* cur = &doc;
    size_t start = 0;
    for (;;) {
        if (!cur->is_object()) return nullptr;
        const size_t dot = key.find('.', start);
        const std::string_view piece =
            key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const auto& obj = cur->get_ref<const Json::object_t&>();
        const auto it = obj.find(std::string(piece));
        if (it == obj.end()) return nullptr;
        cur = &it->second;
        if (dot == std::string_view::npos) return cur;
        start = dot + 1;
    }
}

// A user value of the wrong kind does not hide the profile's value; exceptions from copying key
// pieces count as absent.
const Json* Settings::lookup(std::string_view key, bool (*kind_ok)(const Json&)) const {
    try {
        if (const Json* v = find(user, key); v && kind_ok(*v)) return v;
        if (const Json* v = find(profile, key); v && kind_ok(*v)) return v;
    } catch (...) {
    }
    return nullptr;
}

static bool is_bool(const Json& v) { return v.is_boolean(); }
static bool is_string(const Json& v) { return v.is_string(); }
// A NaN cannot come from a file, only from a set(); it counts as absent.
static bool is_number(const Json& v) { return v.is_number() && !std::isnan(v.get<double>()); }

bool Settings::get_bool(std::string_view key, bool def) const {
    const Json* v = lookup(key, is_bool);
    return v ? v->get<bool>() : def;
}

// Fractions truncate toward zero: 3.9 gives 3, -3.9 gives -3, and 1e12 gives 2147483647.
int32_t Settings::get_int(std::string_view key, int32_t def) const {
    const Json* v = lookup(key, is_number);
    if (!v) return def;
    // Clamp in double first: truncating an out-of-range double is undefined.
    const double d = clamp(v->get<double>(), static_cast<double>(std::numeric_limits<int32_t>::min()),
                           static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(d);
}

double Settings::get_double(std::string_view key, double def) const {
    const Json* v = lookup(key, is_number);
    return v ? v->get<double>() : def;
}

std::string Settings::get_string(std::string_view key, const std::string& def) const {
    const Json* v = lookup(key, is_string);
    try {
        // Copying the string can fail on allocation; that gives an empty string, not def.
        return v ? v->get_ref<const std::string&>() : def;
    } catch (...) {
        return std::string();
    }
}

// Missing or non-object steps are replaced by empty objects, so set("a.b", 1) over a user where
// "a" is 5 turns "a" into {"b":1}.
void Settings::set(std::string_view key, const Json& value) {
    try {
        if (!user.is_object()) user = Json::object();
        Json* cur = &user;
        size_t start = 0;
        for (;;) {
            const size_t dot = key.find('.', start);
            std::string piece(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
            if (dot == std::string_view::npos) {
                (*cur)[piece] = value;
                break;
            }
            Json& next = (*cur)[piece];
            if (!next.is_object()) next = Json::object();
            cur = &next;
            start = dot + 1;
        }
        // dirty is set only once the value is stored, so a throw leaves it unchanged.
        dirty = true;
    } catch (...) {
        // Out of memory: the setting is simply not stored.
    }
}

// Reads the profile only, so the user settings cannot turn a feature on or off.
bool Settings::feature(std::string_view name, bool def) const {
    try {
        std::string key = "features.";
        key += name;
        const Json* v = find(profile, key);
        return (v && v->is_boolean()) ? v->get<bool>() : def;
    } catch (...) {
        return def;
    }
}

}  // namespace vl

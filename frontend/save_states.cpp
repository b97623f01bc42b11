/*
 * Implements the sectioned file format shared by save slots and recordings: a 4-byte magic, then
 * three length-prefixed sections holding the JSON header and two compressed blobs. On top of it
 * sit the small header readers, which return a default on any missing, mistyped or out-of-range
 * value. SaveStates writes, loads, describes and deletes slot files under saves_dir, which init()
 * must set first. It also keeps a rewind ring of compressed snapshots taken every rewind_interval
 * frames. The ring is trimmed from its oldest end to stay within rewind_budget, and it is consumed
 * from its newest end.
 */
#include "save_states.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform.h"
#include "settings.h"

namespace vl {

namespace {

constexpr char kSlotMagic[4] = {'V', 'L', 'S', '1'};
constexpr int kSlotFormat = 2;
constexpr const char* kFrontendVersion = "1.1.0";
// 4 bytes per pixel of the largest thumbnail. It caps the thumbnail blob's decompressed size.
constexpr uint64_t kThumbMaxBytes = uint64_t(kThumbMaxSide) * kThumbMaxSide * 4;

}  // namespace

// All arithmetic in 64 bits so that a length near 4 GiB cannot wrap.
bool take_section(const std::vector<uint8_t>& bytes, uint64_t& pos, const uint8_t*& data, uint64_t& len) {
    const uint64_t size = bytes.size();
    // The first check keeps size - pos from wrapping. For example, with size 20 and pos 4, a
    // length of 10 passes because 20 - 4 - 4 = 12 >= 10, and pos then becomes 18.
    if (pos > size || size - pos < 4) return false;
    const uint64_t n = get_u32le(bytes.data() + pos);
    if (size - pos - 4 < n) return false;
    data = bytes.data() + pos + 4;
    len = n;
    pos += 4 + n;
    return true;
}

void put_u32le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

uint32_t get_u32le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Any missing key, a non-string value or a non-object header all give an empty string. Callers
// comparing against a non-empty id therefore fail on every one of these.
std::string header_string(const nlohmann::json& header, const char* key) {
    if (!header.is_object()) return std::string();
    const auto it = header.find(key);
    if (it == header.end() || !it->is_string()) return std::string();
    return it->get_ref<const std::string&>();
}

double header_number(const nlohmann::json& header, const char* key, double lo, double hi, double def) {
    if (!header.is_object()) return def;
    const auto it = header.find(key);
    if (it == header.end() || !it->is_number()) return def;
    const double v = it->get<double>();
    // Non-finite or out-of-range values fall back to def rather than being clamped.
    if (!std::isfinite(v) || v < lo || v > hi) return def;
    return v;
}

int64_t header_integer(const nlohmann::json& header, const char* key, int64_t lo, int64_t hi, int64_t def) {
    if (!header.is_object()) return def;
    const auto it = header.find(key);
    if (it == header.end() || !it->is_number()) return def;
    // Unsigned values are compared before the signed cast, so a value above INT64_MAX cannot turn
    // negative and slip past lo.
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        if (hi < 0 || u > static_cast<uint64_t>(hi)) return def;
        const int64_t v = static_cast<int64_t>(u);
        return v < lo ? def : v;
    }
    if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        return (v < lo || v > hi) ? def : v;
    }
    // A float counts when it is a whole number inside the range.
    const double d = it->get<double>();
    // For example, 3.0 is accepted as 3, while 3.5 and NaN give def.
    if (!std::isfinite(d) || d != std::floor(d)) return def;
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return def;
    return static_cast<int64_t>(d);
}

std::string format_playtime(double seconds) {
    // Range first: a NaN or an enormous value must not reach the conversion.
    if (!(seconds >= 0)) seconds = 0;
    if (seconds > kPlaytimeMax) seconds = kPlaytimeMax;
    // The value is truncated to whole seconds. For example, 3725 seconds gives h 1, m 2 and s 5,
    // shown as "1:02:05", and 65 seconds gives "01:05".
    const int64_t whole = static_cast<int64_t>(seconds);
    const int64_t h = whole / 3600;
    const int64_t m = whole / 60 % 60;
    const int64_t s = whole % 60;
    if (h == 0) return format("%02d:%02d", static_cast<int>(m), static_cast<int>(s));
    return format("%lld:%02d:%02d", static_cast<long long>(h), static_cast<int>(m), static_cast<int>(s));
}

bool parse_state_file(const std::vector<uint8_t>& bytes, nlohmann::json& header,
                      std::vector<uint8_t>* thumbnail, std::vector<uint8_t>* state) {
    // The same 16-byte minimum as recordings: the magic plus three section lengths.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), kSlotMagic, 4) != 0) return false;
    uint64_t pos = 4;
    const uint8_t* text = nullptr;
    uint64_t text_len = 0;
    if (!take_section(bytes, pos, text, text_len)) return false;
    nlohmann::json parsed = parse_json(text, static_cast<size_t>(text_len));
    if (parsed.is_discarded() || !parsed.is_object()) return false;

    const uint8_t* thumb = nullptr;
    uint64_t thumb_len = 0;
    if (!take_section(bytes, pos, thumb, thumb_len)) return false;
    std::vector<uint8_t> thumb_bytes;
    // Each blob is decompressed only when the caller asked for it. The framing of every section is
    // still checked in both cases.
    if (thumbnail && !decompress_blob(thumb, static_cast<size_t>(thumb_len), thumb_bytes,
                                      static_cast<uint32_t>(kThumbMaxBytes))) {
        return false;
    }

    const uint8_t* st = nullptr;
    uint64_t st_len = 0;
    if (!take_section(bytes, pos, st, st_len)) return false;
    std::vector<uint8_t> state_bytes;
    if (state && !decompress_blob(st, static_cast<size_t>(st_len), state_bytes, kStateMaxBytes)) return false;

    // The outputs are written only after every step has succeeded, so on failure header, thumbnail
    // and state are left unchanged.
    header = std::move(parsed);
    if (thumbnail) *thumbnail = std::move(thumb_bytes);
    if (state) *state = std::move(state_bytes);
    return true;
}

std::vector<uint8_t> build_sectioned_file(const char (&magic)[4], const nlohmann::json& header,
                                          const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
    const std::string text = dump_json(header);
    const std::vector<uint8_t> a = compress_blob(first, 6);
    const std::vector<uint8_t> b = compress_blob(second, 6);
    constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
    // Any empty part fails the build, and so does any part too long for its 32-bit length word.
    if (text.empty() || a.empty() || b.empty() || text.size() > kMax || a.size() > kMax || b.size() > kMax) {
        return {};
    }
    std::vector<uint8_t> file;
    try {
        // reserve is the one large allocation. Catching its failure turns an out-of-memory
        // condition into the documented empty result.
        file.reserve(16 + text.size() + a.size() + b.size());
    } catch (...) {
        return {};
    }
    file.insert(file.end(), magic, magic + 4);
    put_u32le(file, static_cast<uint32_t>(text.size()));
    file.insert(file.end(), text.begin(), text.end());
    put_u32le(file, static_cast<uint32_t>(a.size()));
    file.insert(file.end(), a.begin(), a.end());
    put_u32le(file, static_cast<uint32_t>(b.size()));
    file.insert(file.end(), b.begin(), b.end());
    return file;
}

std::vector<uint8_t> build_state_file(const nlohmann::json& header, const std::vector<uint8_t>& thumbnail,
                                      const std::vector<uint8_t>& state) {
    return build_sectioned_file(kSlotMagic, header, thumbnail, state);
}

void SaveStates::init(const std::string& data_dir, const GameInfo& info) {
    game_id = info.id;
    saves_dir = path_join(data_dir, "saves");
    ensure_dir(saves_dir);
}

std::string SaveStates::slot_path(const std::string& slot) const {
    return path_join(saves_dir, "slot_" + slot + ".vls");
}

bool SaveStates::save(GameAdapter& adapter, const std::string& slot, const std::vector<uint32_t>& picture,
                      int32_t width, int32_t height, double playtime, std::string& error) {
    std::vector<uint8_t> state;
    if (!adapter.save_state(state)) {
        error = "The game could not create a snapshot.";
        return false;
    }

    // Box-filtered thumbnail: the smallest whole factor that fits 192 x 192.
    int32_t tw = 0, th = 0;
    std::vector<uint8_t> thumb;
    // A thumbnail is made only when the picture holds at least width x height pixels. Otherwise tw
    // and th stay 0 and the thumbnail section is empty.
    if (width > 0 && height > 0 &&
        static_cast<uint64_t>(picture.size()) >= static_cast<uint64_t>(width) * static_cast<uint64_t>(height)) {
        int32_t j = 1;
        while (width / j > kThumbMaxSide || height / j > kThumbMaxSide) ++j;
        tw = width / j;
        th = height / j;
        thumb.reserve(static_cast<size_t>(tw) * th * 4);
        const uint32_t area = static_cast<uint32_t>(j) * static_cast<uint32_t>(j);
        for (int32_t y = 0; y < th; ++y) {
            for (int32_t x = 0; x < tw; ++x) {
                uint64_t r = 0, g = 0, b = 0;
                for (int32_t dy = 0; dy < j; ++dy) {
                    const uint32_t* row = picture.data() + static_cast<size_t>(y * j + dy) * width + x * j;
                    for (int32_t dx = 0; dx < j; ++dx) {
                        r += (row[dx] >> 16) & 0xFF;
                        g += (row[dx] >> 8) & 0xFF;
                        b += row[dx] & 0xFF;
                    }
                }
                // Bytes are stored blue, green, red, 0xFF. Read back little-endian in slot_info,
                // they form 0xFFRRGGBB.
                thumb.push_back(static_cast<uint8_t>(b / area));
                thumb.push_back(static_cast<uint8_t>(g / area));
                thumb.push_back(static_cast<uint8_t>(r / area));
                thumb.push_back(0xFF);
            }
        }
    }

    nlohmann::json header = nlohmann::json::object();
    header["game"] = game_id;
    header["date"] = now_text();
    header["playtime"] = playtime;
    header["tw"] = tw;
    header["th"] = th;
    header["format"] = kSlotFormat;
    header["compat"] = adapter.state_key();
    header["frontend"] = kFrontendVersion;
    const std::vector<uint8_t> file = build_state_file(header, thumb, state);
    if (file.empty()) {
        error = "Compression failed.";
        return false;
    }

    const std::string path = slot_path(slot);
    std::string why;
    if (!write_file_atomic(path, file.data(), file.size(), &why)) {
        // Logged too: the exit autosave's toast is never seen.
        SDL_Log("could not write %s: %s", path.c_str(), why.c_str());
        error = "Could not write " + path;
        return false;
    }
    return true;
}

bool SaveStates::load(GameAdapter& adapter, const std::string& slot, double* playtime, std::string& error) const {
    std::vector<uint8_t> bytes;
    if (!read_file(slot_path(slot), bytes, kSlotFileMax)) {
        error = "No save in this slot.";
        return false;
    }
    nlohmann::json header;
    std::vector<uint8_t> state;
    if (!parse_state_file(bytes, header, nullptr, &state)) {
        error = "Save file is damaged.";
        return false;
    }
    if (header_string(header, "game") != game_id) {
        error = "Save belongs to a different game.";
        return false;
    }
    const double fmt = header_number(header, "format", -std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::max(), 1);
    // A header without "format" counts as 1. Only values of 3 and above are refused.
    if (fmt >= 3) {
        error = "Save was made by a newer version of this program.";
        return false;
    }
    const std::string key = adapter.state_key();
    // An adapter with an empty key skips the compat check entirely.
    if (!key.empty()) {
        const std::string compat = header_string(header, "compat");
        if (compat != key) {
            error = compat.empty()
                        ? "Save was made by an older build and cannot be checked; it was not loaded."
                        : "Save was made with a different ROM revision or program version; it was not loaded.";
            return false;
        }
    }
    if (!adapter.load_state(state.data(), state.size())) {
        error = "The game rejected this save (different version?).";
        return false;
    }
    // playtime is written only after the game has accepted the state.
    if (playtime) *playtime = header_number(header, "playtime", 0, kPlaytimeMax, 0);
    return true;
}

SlotInfo SaveStates::slot_info(const std::string& slot) const {
    SlotInfo info;
    info.slot = slot;
    std::vector<uint8_t> bytes;
    if (!read_file(slot_path(slot), bytes, kSlotFileMax)) return info;
    nlohmann::json header;
    std::vector<uint8_t> thumb;
    if (!parse_state_file(bytes, header, &thumb, nullptr)) return info;
    // exists is set only after the file has parsed, so an unreadable or damaged slot looks empty.
    info.exists = true;
    const auto date = header.find("date");
    info.date = (date != header.end() && date->is_string()) ? date->get<std::string>() : std::string("?");
    info.playtime = header_number(header, "playtime", 0, kPlaytimeMax, 0);
    // Sizes outside 1..192 show no thumbnail; the product is taken in 64 bits.
    const int64_t tw = header_integer(header, "tw", 1, kThumbMaxSide, 0);
    const int64_t th = header_integer(header, "th", 1, kThumbMaxSide, 0);
    if (tw > 0 && th > 0) {
        info.tw = static_cast<int32_t>(tw);
        info.th = static_cast<int32_t>(th);
        // Pixels are filled only when the blob size matches exactly. Otherwise tw and th are kept
        // with no pixels.
        if (static_cast<uint64_t>(thumb.size()) == static_cast<uint64_t>(tw) * static_cast<uint64_t>(th) * 4) {
            info.pixels.resize(static_cast<size_t>(tw * th));
            for (size_t i = 0; i < info.pixels.size(); ++i) info.pixels[i] = get_u32le(thumb.data() + i * 4);
        }
    }
    return info;
}

bool SaveStates::remove(const std::string& slot) const {
    // std::remove returns 0 on success, so a missing slot gives false.
    return std::remove(slot_path(slot).c_str()) == 0;
}

size_t rewind_entry_cost(const std::vector<uint8_t>& blob) {
    // This estimates the heap cost of one entry. The capacity is rounded up to 16, and 16 is added
    // plus the vector object itself. For example, a capacity of 1000 counts as 1008 + 16 +
    // sizeof(std::vector).
    const size_t rounded = (blob.capacity() + 15) & ~size_t(15);
    return rounded + 16 + sizeof(std::vector<uint8_t>);
}

void SaveStates::rewind_capture(GameAdapter& adapter, uint64_t frame) {
    if (!rewind_on || rewind_interval <= 0) return;
    if (frame % static_cast<uint64_t>(rewind_interval) != 0) return;
    // Both buffers keep their storage from one capture to the next; only the
    // snapshot itself is new, and it holds exactly its compressed bytes.
    scratch.clear();
    if (!adapter.save_state(scratch)) return;
    if (!packer) packer = std::make_shared<BlobPacker>(1);
    if (!packer->pack(scratch.data(), scratch.size(), packed) || packed.empty()) return;
    // The copy gives the entry a capacity that fits its contents, while packed keeps its larger
    // storage for the next capture.
    std::vector<uint8_t> blob(packed.begin(), packed.end());
    ring_bytes += rewind_entry_cost(blob);
    ring.push_back(std::move(blob));
    // The oldest entries go first. A single snapshot larger than the whole budget removes itself,
    // which leaves the ring empty.
    while (ring_bytes > rewind_budget && !ring.empty()) {
        ring_bytes -= rewind_entry_cost(ring.front());
        ring.pop_front();
    }
}

bool SaveStates::rewind_step(GameAdapter& adapter) {
    if (ring.empty()) return false;
    // The newest entry is removed before decompressing, so a failed decompress or a refused load
    // still uses it up.
    std::vector<uint8_t> blob = std::move(ring.back());
    ring.pop_back();
    // The min keeps ring_bytes from wrapping below zero.
    ring_bytes -= std::min(ring_bytes, rewind_entry_cost(blob));
    if (!decompress_blob(blob.data(), blob.size(), scratch, kStateMaxBytes)) return false;
    return adapter.load_state(scratch.data(), scratch.size());
}

void SaveStates::rewind_clear() {
    ring.clear();
    ring_bytes = 0;
}

}  // namespace vl

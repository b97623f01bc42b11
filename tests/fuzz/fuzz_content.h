// Container-aware inputs of the slot and recording content harnesses. The
// fuzzer's bytes choose the header members and give the state and the input
// records; the harness wraps them in a well-formed file with the program's own
// writers, so that most inputs get past the container into the state loader
// and playback instead of failing the zlib stream or the header. The seed
// writer encodes its first inputs with the same code.
//
// An input, numbers little-endian:
//   variants   3 bits per header member, in the order of the member list
//              (first byte, bit 0 up): 1 absent, 2 another value (of the
//              same kind or, as the pool's last byte says, of another kind),
//              else the value the program writes
//   container  bits 0-2 the header: 1 JSON that is not an object, 2 text that
//              is not JSON, else a JSON object; bits 3-5 the file's end: 1 the
//              pool's bytes after the last blob, 2 cut short, else as written;
//              bits 6-7: 1 a partial pixel (slot) or record (recording), 2 the
//              state is given whole, else as edits of the running machine's.
//              The values the fuzzer likes best (all bits clear or set) make
//              a well-formed file.
//   size_a,    slot: thumbnail width and height (1-24); recording: the number
//   size_b     of frame records (0-7) and nothing
//   pool       8 bytes for the other values: a double, its low 32 bits as an
//              integer, a string of its first (pool[0] % 9) bytes
//   records    recording only: the frame records, stride bytes each
//   state      the rest: the adapter's state container itself, or edits of
//              the running machine's: kind, offset (24 bits), n, n bytes.
//              Kind bits 0-2: 0 the adapter's own fields (after its version
//              and program checksum), 1 the board, 2 sound, 3 the sprite
//              buffer, 4 the CPU, 5 the whole state: the bytes are written at
//              the offset (modulo the region's length; with bit 3 set they
//              end that far before the region's end). 6 and 7 change the
//              state's length when bits 4-5 are 1 (6 cut at the offset, 7
//              append the bytes), else they write the board (6) or the whole
//              state (7) like 1 and 5.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_game.h"
#include "save_states.h"
#include "state.h"

namespace zbfuzz {

enum class Member { String, Number, Integer, Ids };
struct MemberSpec {
    const char* key;
    Member kind;
};

constexpr std::array<MemberSpec, 8> kSlotMembers = {{{"game", Member::String},
                                                     {"date", Member::String},
                                                     {"playtime", Member::Number},
                                                     {"tw", Member::Integer},
                                                     {"th", Member::Integer},
                                                     {"format", Member::Integer},
                                                     {"compat", Member::String},
                                                     {"frontend", Member::String}}};
constexpr std::array<MemberSpec, 9> kRecordingMembers = {{{"game", Member::String},
                                                          {"compat", Member::String},
                                                          {"date", Member::String},
                                                          {"frames", Member::Integer},
                                                          {"actions", Member::Integer},
                                                          {"stride", Member::Integer},
                                                          {"playtime", Member::Number},
                                                          {"refresh", Member::Number},
                                                          {"action_ids", Member::Ids}}};

constexpr size_t variant_bytes(size_t members) { return (members * 3 + 7) / 8; }

// The fields of a variant and of the container byte.
constexpr uint8_t kAbsent = 1;
constexpr uint8_t kOtherValue = 2;
constexpr uint8_t kHeaderNotObject = 1;
constexpr uint8_t kHeaderNotJson = 2;
constexpr uint8_t kEndTrailing = 1;
constexpr uint8_t kEndCut = 2;
constexpr uint8_t kPartial = 1;
constexpr uint8_t kWholeState = 2;

// Edit kinds.
enum Region : uint8_t { kAdapterFields, kBoard, kSound, kSpriteBuffer, kCpu, kWhole, kCut, kAppend };
constexpr uint8_t kFromEnd = 8;
constexpr uint8_t kResizeMask = 0x30;
constexpr uint8_t kResize = 0x10;

// The adapter state container's regions, measured with the core's own
// transfer functions: a 16-byte adapter header (version, program checksum,
// then its own fields), then the core's stream.
struct Span {
    size_t start = 0;
    size_t len = 0;
};
inline const std::array<Span, 6>& state_regions() {
    static const std::array<Span, 6> regions = [] {
        StateStream s{};
        uint32_t magic = STATE_MAGIC;
        state_io_u32(s, magic);
        state_io_board(s);
        const uint64_t sound_from = s.pos;
        state_io_sound(s);
        const uint64_t sprite_from = s.pos;
        state_io_spritebuf(s);
        const uint64_t cpu_from = s.pos;
        state_io_cpu(s);
        const uint64_t end = s.pos;
        const bool failed = s.failed != 0;
        std::free(s.data);
        if (failed) std::abort();
        const size_t h = ZantheraAdapter::kStateHeaderSize;
        std::array<Span, 6> r;
        r[kAdapterFields] = {8, h - 8};
        r[kBoard] = {h, size_t(sound_from)};  // with the core's magic
        r[kSound] = {h + sound_from, size_t(sprite_from - sound_from)};
        r[kSpriteBuffer] = {h + sprite_from, size_t(cpu_from - sprite_from)};
        r[kCpu] = {h + cpu_from, size_t(end - cpu_from)};
        r[kWhole] = {0, h + size_t(end)};
        return r;
    }();
    return regions;
}

// The game's state after three frames from reset, taken once: the machine
// every content input starts from and the base its edits change.
inline const std::vector<uint8_t>& running_state() {
    static const std::vector<uint8_t> state = [] {
        const std::vector<uint8_t> held = no_input();
        for (int i = 0; i < 3; i++) game().run_frame(held);
        return machine_state();
    }();
    return state;
}

// Fixed values of the members that are not checked, so inputs replay alike.
constexpr const char* kDate = "2026-01-02 03:04";
constexpr double kPlaytime = 75.5;

class ContentInput {
public:
    ContentInput(const uint8_t* data, size_t size, size_t members) : p(data), n(size) {
        for (size_t i = 0; i < variant_bytes(members); i++) variants |= uint64_t(u8()) << (8 * i);
        container = u8();
        size_a = u8();
        size_b = u8();
        for (uint8_t& b : pool) b = u8();
    }

    uint8_t header_form() const { return container & 7; }
    uint8_t file_end() const { return (container >> 3) & 7; }
    bool partial() const { return (container >> 6) == kPartial; }
    bool whole_state() const { return (container >> 6) == kWholeState; }
    int thumb_w() const { return 1 + size_a % 24; }
    int thumb_h() const { return 1 + size_b % 24; }
    size_t frame_count() const { return size_a % 8; }

    // The member's variant applied to the header, which holds the value the
    // program writes.
    void vary(nlohmann::json& header, size_t index, const MemberSpec& m) const {
        const uint8_t v = (variants >> (3 * index)) & 7;
        if (v != kAbsent && v != kOtherValue) return;
        if (v == kAbsent) {
            header.erase(m.key);
            return;
        }
        const bool other_kind = (pool[7] >> (index % 8)) & 1;
        double d;
        std::memcpy(&d, pool, sizeof d);
        int32_t i;
        std::memcpy(&i, pool, sizeof i);
        const std::string text(reinterpret_cast<const char*>(pool), pool[0] % 9);
        switch (m.kind) {
        case Member::String:
            header[m.key] = other_kind ? nlohmann::json(d) : nlohmann::json(text);
            break;
        case Member::Number:
            header[m.key] = other_kind ? nlohmann::json(text) : nlohmann::json(d);
            break;
        case Member::Integer:
            header[m.key] = other_kind ? nlohmann::json(text) : nlohmann::json(i);
            break;
        case Member::Ids: {
            if (other_kind) {
                header[m.key] = text;
                break;
            }
            nlohmann::json& ids = header[m.key];
            if (!ids.is_array()) break;
            switch (pool[1] % 3) {
            case 0:
                if (!ids.empty()) ids.erase(ids.size() - 1);
                break;
            case 1:
                ids.push_back(text);
                break;
            default:
                if (!ids.empty()) ids[pool[2] % ids.size()] = text;
                break;
            }
            break;
        }
        }
    }

    void vary_all(nlohmann::json& header, const MemberSpec* members, size_t count) const {
        for (size_t i = 0; i < count; i++) vary(header, i, members[i]);
    }

    // The header as the container byte says: the object, or wrapped in an
    // array (JSON but no object).
    nlohmann::json header_value(nlohmann::json header) const {
        if (header_form() == kHeaderNotObject) return nlohmann::json::array({std::move(header)});
        return header;
    }

    // Frame records (recording inputs), taken from the input; before state().
    std::vector<uint8_t> records(size_t stride) {
        std::vector<uint8_t> r(frame_count() * stride);
        for (uint8_t& b : r) b = u8();
        if (partial()) r.push_back(u8());
        return r;
    }

    // The state: the rest of the input, or the base with the edits applied.
    std::vector<uint8_t> state(const std::vector<uint8_t>& base) {
        if (whole_state()) return std::vector<uint8_t>(p + pos, p + n);
        std::vector<uint8_t> s = base;
        const std::array<Span, 6>& regions = state_regions();
        while (n - pos >= 5) {
            const uint8_t kind = u8();
            const size_t off = u24();
            const size_t want = u8();
            const size_t len = std::min(want, n - pos);
            const uint8_t* bytes = p + pos;
            pos += len;
            uint8_t region = kind & 7;
            const bool resize = (kind & kResizeMask) == kResize;
            if (region == kCut && resize) {
                s.resize(std::min(s.size(), off));
                continue;
            }
            if (region == kAppend && resize) {
                s.insert(s.end(), bytes, bytes + len);
                continue;
            }
            if (region == kCut) region = kBoard;
            if (region == kAppend) region = kWhole;
            const Span& r = regions[region];
            if (r.len == 0 || r.start >= s.size()) continue;
            const size_t at = off % r.len;
            size_t from = r.start + at;
            if (kind & kFromEnd) from = r.start + (r.len > at + len ? r.len - at - len : 0);
            const size_t end = std::min({from + len, r.start + r.len, s.size()});
            if (from < end) std::memcpy(s.data() + from, bytes, end - from);
        }
        return s;
    }

    // The container byte's changes to the finished file.
    void finish(std::vector<uint8_t>& file) const {
        if (file.size() < 8) return;
        if (header_form() == kHeaderNotJson) {
            const size_t h = vl::get_u32le(file.data() + 4);
            if (h > 0 && 8 + h <= file.size()) file[8 + h - 1] = 0x01;
        }
        if (file_end() == kEndTrailing) file.insert(file.end(), pool, pool + 8);
        if (file_end() == kEndCut) file.resize(file.size() - std::min(file.size(), size_t(1 + pool[6] % 16)));
    }

private:
    uint8_t u8() { return pos < n ? p[pos++] : 0; }
    uint32_t u24() {
        uint32_t v = u8();
        v |= uint32_t(u8()) << 8;
        return v | uint32_t(u8()) << 16;
    }

    const uint8_t* p;
    size_t n;
    size_t pos = 0;
    uint64_t variants = 0;
    uint8_t container = 0;
    uint8_t size_a = 0;
    uint8_t size_b = 0;
    uint8_t pool[8] = {};
};

// Writes inputs in the layout above, for the seeds.
struct ContentSeed {
    size_t members = 0;
    uint64_t variants = 0;
    uint8_t container = 0;
    uint8_t size_a = 0;
    uint8_t size_b = 0;
    uint8_t pool[8] = {};
    std::vector<uint8_t> records;
    std::vector<uint8_t> state;  // the whole state, or the edits

    void edit(uint8_t kind, uint32_t offset, const uint8_t* bytes, size_t len) {
        state.push_back(kind);
        state.push_back(uint8_t(offset));
        state.push_back(uint8_t(offset >> 8));
        state.push_back(uint8_t(offset >> 16));
        state.push_back(uint8_t(len));
        state.insert(state.end(), bytes, bytes + len);
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < variant_bytes(members); i++) out.push_back(uint8_t(variants >> (8 * i)));
        out.push_back(container);
        out.push_back(size_a);
        out.push_back(size_b);
        out.insert(out.end(), pool, pool + 8);
        out.insert(out.end(), records.begin(), records.end());
        out.insert(out.end(), state.begin(), state.end());
        return out;
    }
};

}  // namespace zbfuzz

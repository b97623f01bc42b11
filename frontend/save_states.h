// Save-state store: the slot files in "saves" and the in-memory rewind ring.
//
// The slot file "slot_<name>.vls", all lengths unsigned 32-bit little-endian:
//   "VLS1", H, header (compact JSON object), T, thumbnail blob, S, state blob
// The thumbnail blob holds tw * th pixels 0xFFRRGGBB (little-endian), the state
// blob the adapter's state container; both are compressed blobs at level 6.
//
// Everything here but refresh() and free_textures() works without a window;
// those two live in save_states_sdl.cpp with the rest of the SDL front end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_adapter.h"
#include "platform.h"

struct SDL_Texture;
struct SDL_Renderer;

namespace vl {

// Largest thumbnail side; a header naming more shows no thumbnail.
constexpr int32_t kThumbMaxSide = 192;
// Largest decompressed state a slot or snapshot may hold.
constexpr uint32_t kStateMaxBytes = uint32_t(64) << 20;
// Largest slot file read (a state blob can be a little larger than its data).
constexpr size_t kSlotFileMax = size_t(80) << 20;
// Play times beyond this (about 31 years) count as absent.
constexpr double kPlaytimeMax = 1e9;

struct SlotInfo {
    std::string slot;
    bool exists = false;
    std::string date;     // "?" when the header has none, empty when missing or damaged
    double playtime = 0;  // seconds
    int32_t tw = 0;
    int32_t th = 0;
    std::vector<uint32_t> pixels;     // tw * th pixels 0xFFRRGGBB, or empty
    SDL_Texture* thumbnail = nullptr;  // made by refresh()
};

class SaveStates {
public:
    std::string saves_dir;
    std::string game_id;
    int32_t numbered_slots = 8;
    std::vector<SlotInfo> slots;
    bool rewind_on = false;
    int32_t rewind_interval = 3;
    size_t rewind_budget = 100663296;  // 96 MiB for the ring, bookkeeping included
    std::deque<std::vector<uint8_t>> ring;  // oldest first, each blob exactly its size
    size_t ring_bytes = 0;  // what the ring holds: rewind_entry_cost of each blob
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> packed;  // reused compression buffer of the snapshots
    std::shared_ptr<BlobPacker> packer = std::make_shared<BlobPacker>(1);  // level 1, kept ready

    // Remembers the game id and creates data_dir/saves.
    void init(const std::string& data_dir, const GameInfo& info);
    std::string slot_path(const std::string& slot) const;

    // picture: width * height words 0x??RRGGBB, row after row. On failure
    // error holds the text to show and nothing was written.
    bool save(GameAdapter& adapter, const std::string& slot, const std::vector<uint32_t>& picture,
              int32_t width, int32_t height, double playtime, std::string& error);
    // Checks the slot file and hands its state to the adapter; playtime (may
    // be null) receives the stored play time on success only.
    bool load(GameAdapter& adapter, const std::string& slot, double* playtime, std::string& error) const;

    SlotInfo slot_info(const std::string& slot) const;
    // Rebuilds slots ("auto", "quick", "1".."numbered_slots") with textures.
    void refresh(SDL_Renderer* renderer);
    void free_textures();
    bool remove(const std::string& slot) const;

    // After every played tick that was not a rewind tick.
    void rewind_capture(GameAdapter& adapter, uint64_t frame);
    // Restores the newest snapshot; false when none is left or it fails.
    bool rewind_step(GameAdapter& adapter);
    void rewind_clear();
};

// Memory one rewind snapshot takes: its buffer as the allocator rounds it, the
// allocator's chunk header and the ring's own record of it.
size_t rewind_entry_cost(const std::vector<uint8_t>& blob);

// Splits a slot file. False when it is damaged: too short, wrong magic, a
// length past the end, a header that is not a JSON object, or a wanted blob
// that does not decompress. The out-arguments are only written on success;
// thumbnail and state may be null when not wanted.
bool parse_state_file(const std::vector<uint8_t>& bytes, nlohmann::json& header,
                      std::vector<uint8_t>* thumbnail, std::vector<uint8_t>* state);

// The whole slot file around a header and the uncompressed thumbnail and
// state (both compressed at level 6); empty when compression or the header
// fails.
std::vector<uint8_t> build_state_file(const nlohmann::json& header, const std::vector<uint8_t>& thumbnail,
                                      const std::vector<uint8_t>& state);

// "%02d:%02d" below an hour, else "%d:%02d:%02d", from the whole seconds.
std::string format_playtime(double seconds);

// Typed reads of header members: a member of another kind counts as absent.
std::string header_string(const nlohmann::json& header, const char* key);
// A finite number in [lo, hi], else def.
double header_number(const nlohmann::json& header, const char* key, double lo, double hi, double def);
// A whole number (integer kind) in [lo, hi], else def.
int64_t header_integer(const nlohmann::json& header, const char* key, int64_t lo, int64_t hi, int64_t def);

// Little-endian 32-bit field helpers for the file layouts.
void put_u32le(std::vector<uint8_t>& out, uint32_t v);
uint32_t get_u32le(const uint8_t* p);

// The layout slot files and recordings share: the 4-byte magic, then three
// length-prefixed sections: the header as compact JSON, then the two blobs
// compressed at level 6. Empty when the header or compression fails.
std::vector<uint8_t> build_sectioned_file(const char (&magic)[4], const nlohmann::json& header,
                                          const std::vector<uint8_t>& first, const std::vector<uint8_t>& second);

// Reads one length-prefixed section at pos (a 32-bit length, then that many
// bytes) and advances pos past it. False when the length field or the data
// would run past the end; every size is compared in 64 bits.
bool take_section(const std::vector<uint8_t>& bytes, uint64_t& pos, const uint8_t*& data, uint64_t& len);

}  // namespace vl

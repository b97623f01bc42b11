// Platform services of the front end: formatting, folders, files, paths,
// time stamps, machine recognition, PNG screenshots and compressed blobs.
// None of these functions throws: a failure is a false result, an empty
// result or a fallback value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl {

// Formatting and numbers --------------------------------------------------

// printf-style formatting into a 2,048-byte buffer (longer output is cut to
// 2,047 characters). The format must be a literal of the program, never text
// from a file or the user: pass such text as a "%s" argument.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// lo when x < lo, hi when x > hi, else x (a NaN passes through).
double clamp(double x, double lo, double hi);

// Cubic ease-out of t clamped to [0, 1].
double ease_out(double t);

// Folders -----------------------------------------------------------------

// The executable's folder with its trailing separator, or "./".
std::string base_dir();
// The per-user data folder for the game id (created by SDL), or "./".
std::string pref_dir(const std::string& game_id);
// $HOME, or "." when unset.
std::string home_dir();
// The file browser's default places: home, home/Downloads, /run/media, /.
std::vector<std::string> browse_roots();

// Files -------------------------------------------------------------------

bool file_exists(const std::string& path);
bool dir_exists(const std::string& path);
// Creates the folder and its missing parents; true when it is a folder now.
bool ensure_dir(const std::string& path);
// True when the folder exists or can be made and a file can be created in
// it (one is made and removed again); otherwise why receives the reason.
bool dir_writable(const std::string& path, std::string& why);

// Largest file read_file accepts unless the caller says otherwise.
constexpr size_t kReadFileDefaultMax = size_t(64) << 20;

// Replaces out with the whole file. False (out untouched) when the file
// cannot be opened or read, or is larger than max_bytes.
bool read_file(const std::string& path, std::vector<uint8_t>& out,
               size_t max_bytes = kReadFileDefaultMax);

// Writes "<path>.tmp", syncs it and moves it onto path. On any failure the
// old file at path stays as it was, the result is false and why (when given)
// receives the system's text for the reason.
bool write_file_atomic(const std::string& path, const void* data, size_t size, std::string* why = nullptr);

struct DirEntry {
    std::string name;
    std::string path;
    bool is_dir = false;
    uint64_t size = 0;

    // Folders first, then names compared ignoring ASCII case, shorter first
    // on an equal prefix.
    bool operator<(const DirEntry& other) const;
};

// Folders and the files whose lower-cased extension (".zip") is in the
// filter (every file when it is empty); hidden names left out; sorted.
std::vector<DirEntry> list_dir(const std::string& dir, const std::vector<std::string>& extensions);

// Paths (text only, nothing is looked up) ----------------------------------

std::string path_join(const std::string& a, const std::string& b);
std::string parent_dir(const std::string& p);
std::string file_name(const std::string& p);

// Time stamps (local time) --------------------------------------------------

std::string now_text();   // "%Y-%m-%d %H:%M"
std::string now_stamp();  // "%Y%m%d-%H%M%S"

// Machine recognition -------------------------------------------------------

constexpr const char* kDmiBoardVendor = "/sys/devices/virtual/dmi/id/board_vendor";
constexpr const char* kDmiProductName = "/sys/devices/virtual/dmi/id/product_name";

// $SteamDeck starting with "1", or a Valve board named Jupiter or Galileo.
bool is_steam_deck(const std::string& vendor_file = kDmiBoardVendor,
                   const std::string& product_file = kDmiProductName);
// $GAMESCOPE_WAYLAND_DISPLAY or $SteamGamepadUI set, even to nothing.
bool is_gamescope();

// Images and blobs ----------------------------------------------------------

// Writes an 8-bit RGB PNG of 0x00RRGGBB pixels; stride counts pixels per row.
// why as for write_file_atomic.
bool save_png(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string* why = nullptr);

// The largest uncompressed length a blob may declare (the format's limit).
constexpr uint32_t kBlobFormatMax = uint32_t(1) << 28;
// What decompress_blob accepts unless the caller says otherwise.
constexpr uint32_t kBlobDefaultMax = uint32_t(64) << 20;

// 4-byte little-endian length, then a zlib stream at the given level.
// Empty on failure (also for data beyond the format's limit).
std::vector<uint8_t> compress_blob(const uint8_t* data, size_t size, int level);
std::vector<uint8_t> compress_blob(const std::vector<uint8_t>& data, int level);
// The same into out, whose storage is reused (it keeps the compression bound's
// capacity); false, with out empty, on failure.
bool compress_blob_into(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out);

// Compresses blobs one after another with one compressor kept ready, so a
// blob costs no allocation of the compressor's state (several hundred KB)
// and gives the same bytes as compress_blob.
class BlobPacker {
public:
    explicit BlobPacker(int level);
    ~BlobPacker();
    BlobPacker(const BlobPacker&) = delete;
    BlobPacker& operator=(const BlobPacker&) = delete;
    bool pack(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

private:
    struct Stream;
    Stream* stream = nullptr;
    int level;
};

// Inflates a blob into out; false when it is short, declares more than
// max_len (at most the format's limit) or more than its stream could hold,
// or does not inflate to exactly the declared length.
bool decompress_blob(const uint8_t* blob, size_t size, std::vector<uint8_t>& out,
                     uint32_t max_len = kBlobDefaultMax);

namespace detail {
// Test hook: makes one step of the next atomic writes fail.
enum class WriteFault { None, Open, Write, Sync, Close, Rename, Retry };
void set_write_fault(WriteFault fault);
}  // namespace detail

}  // namespace vl

/*
 * Implements the platform helpers over POSIX calls, std::filesystem, SDL's folder queries and
 * zlib. Failures become false, empty or fallback results: allocations and path handling sit inside
 * try blocks, and filesystem calls use their error_code forms. Files are read with a size cap and
 * written through a synced temporary file that is then renamed onto the target. A process-wide
 * WriteFault, set through detail::set_write_fault, makes chosen write steps fail on purpose.
 * Screenshots go through stb_image_write with its deflate routed to zlib. Blobs are a 4-byte
 * little-endian length followed by a zlib stream, built by compress_blob_into or a reused
 * BlobPacker and read back by decompress_blob.
 */
#include "platform.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>

// The PNG encoder deflates through zlib, so screenshots use the same
// compressor (and level) as everything else.
static unsigned char* zb_png_deflate(unsigned char* data, int data_len, int* out_len, int quality);
// The macro has to be defined before stb_image_write is included, so that its PNG writer calls
// zb_png_deflate instead of its own compressor.
#define STBIW_ZLIB_COMPRESS zb_png_deflate
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

static unsigned char* zb_png_deflate(unsigned char* data, int data_len, int* out_len, int quality) {
    *out_len = 0;
    // A negative length is refused before the cast to uLong, where it would wrap to a huge size.
    if (data_len < 0) return nullptr;
    // compressBound is zlib's worst case, so a single compress2 call always has room and the
    // buffer never needs to grow.
    uLong bound = compressBound(static_cast<uLong>(data_len));
    // Allocated with STBIW_MALLOC because the encoder releases the result with the matching
    // STBIW_FREE.
    auto* out = static_cast<unsigned char*>(STBIW_MALLOC(bound));
    if (!out) return nullptr;
    uLongf len = bound;
    // quality arrives as the encoder's compression level and is passed to zlib unchanged. A length
    // above INT_MAX could not be reported through out_len, so it also counts as failure.
    if (compress2(out, &len, data, static_cast<uLong>(data_len), quality) != Z_OK ||
        len > static_cast<uLongf>(std::numeric_limits<int>::max())) {
        STBIW_FREE(out);
        return nullptr;
    }
    *out_len = static_cast<int>(len);
    return out;
}

namespace vl {

// Formatting and numbers ----------------------------------------------------

std::string format(const char* fmt, ...) {
    // A null format yields an empty string instead of reaching vsnprintf.
    if (!fmt) return std::string();
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    // n is the full length the output would need. Building the result from buf keeps the truncated
    // text, at most 2,047 characters.
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return std::string();
    try {
        // Constructing the string may throw bad_alloc; it is caught so format never throws.
        return std::string(buf);
    } catch (...) {
        return std::string();
    }
}

double clamp(double x, double lo, double hi) {
    // A NaN fails both comparisons and is returned unchanged.
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

double ease_out(double t) {
    // For t = 0.5, u = 0.5 and the result is 1 - 0.125 = 0.875.
    if (!(t > 0.0)) return 0.0;  // also a NaN
    if (t >= 1.0) return 1.0;
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

// Folders ---------------------------------------------------------------------

static std::string sdl_path(char* p) {
    // SDL returns null on failure, and "./" stands in for the folder.
    if (!p) return "./";
    std::string s;
    try {
        // The text is copied before SDL_free. If the copy throws, s stays empty and "./" is
        // returned, while p is still freed.
        s = p;
    } catch (...) {
    }
    SDL_free(p);
    return s.empty() ? "./" : s;
}

std::string base_dir() { return sdl_path(SDL_GetBasePath()); }

std::string pref_dir(const std::string& game_id) {
    // SDL builds the per-user folder from a fixed organisation name and game_id, and creates it.
    return sdl_path(SDL_GetPrefPath("Vantorel", game_id.c_str()));
}

std::string home_dir() {
    const char* h = std::getenv("HOME");
    return h ? std::string(h) : std::string(".");
}

std::vector<std::string> browse_roots() {
    const std::string home = home_dir();
    return {home, path_join(home, "Downloads"), "/run/media", "/"};
}

// Files -----------------------------------------------------------------------

bool file_exists(const std::string& path) {
    try {
        std::error_code ec;
        // The error_code form turns a missing or unreadable path into false; the try block covers
        // allocation while building the path.
        return fs::is_regular_file(fs::path(path), ec);
    } catch (...) {
        return false;
    }
}

bool dir_exists(const std::string& path) {
    try {
        std::error_code ec;
        return fs::is_directory(fs::path(path), ec);
    } catch (...) {
        return false;
    }
}

bool ensure_dir(const std::string& path) {
    try {
        std::error_code ec;
        // The result is ignored on purpose: checking afterwards also counts a folder that already
        // existed, or appeared meanwhile, as success.
        fs::create_directories(fs::path(path), ec);
    } catch (...) {
    }
    return dir_exists(path);
}

bool dir_writable(const std::string& path, std::string& why) {
    try {
        std::error_code ec;
        fs::create_directories(fs::path(path), ec);
        if (!dir_exists(path)) {
            // A path that is there but not a folder leaves no error code, so it is reported with
            // ENOTDIR's text.
            why = ec ? ec.message() : std::string(std::strerror(ENOTDIR));
            return false;
        }
        std::string probe = path_join(path, ".write-test-XXXXXX");
        // mkostemp fills in the XXXXXX and creates the file exclusively, so no existing file is
        // reused; probe.data() is writable since C++17.
        const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
        if (fd < 0) {
            why = std::strerror(errno);
            return false;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    } catch (...) {
        why = std::strerror(ENOMEM);
        return false;
    }
}

bool read_file(const std::string& path, std::vector<uint8_t>& out, size_t max_bytes) {
    // Without O_NONBLOCK a FIFO named like a settings or theme file would
    // hang the program; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Folders, FIFOs and devices are turned away after opening, before any read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bool ok = false;
    try {
        std::vector<uint8_t> data;
        // The reserve happens only when the reported size is positive and within the cap; a size
        // of 0 or one above the cap just skips it.
        if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= max_bytes) {
            data.reserve(static_cast<size_t>(st.st_size));
        }
        // Read to the end rather than trusting the size: files under /proc
        // and /sys report none, and a file may grow while it is read.
        uint8_t buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                // An interrupted read is retried. Any other error ends the loop with ok still
                // false.
                if (errno == EINTR) continue;
                break;
            }
            if (n == 0) {
                ok = true;
                break;
            }
            // Going past the cap fails the whole read. With max_bytes 4096, a 5,000-byte file
            // stops at the first chunk.
            if (data.size() + static_cast<size_t>(n) > max_bytes) break;
            data.insert(data.end(), buf, buf + n);
        }
        // out is swapped only on success, so a failed read leaves its old contents.
        if (ok) out.swap(data);
    } catch (...) {
        ok = false;  // out of memory: an ordinary failed read
    }
    ::close(fd);
    return ok;
}

// One value for the whole process: a fault stays in effect for every later write until it is set
// back to None.
static detail::WriteFault g_write_fault = detail::WriteFault::None;

void detail::set_write_fault(WriteFault fault) { g_write_fault = fault; }

static bool fault(detail::WriteFault f) { return g_write_fault == f; }

static void sync_parent(const std::string& path) {
    std::string dir;
    try {
        dir = parent_dir(path);
    } catch (...) {
        return;
    }
    // A bare file name has an empty parent, so the current folder is synced instead.
    if (dir.empty()) dir.push_back('.');
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: the rename is what must not fail
        ::close(fd);
    }
}

bool write_file_atomic(const std::string& path, const void* data, size_t size, std::string* why) {
    // The system's text for the step that failed, taken before any clean-up
    // can change errno.
    auto fail = [why](int err) {
        if (why) {
            try {
                *why = std::strerror(err);
            } catch (...) {
            }
        }
        return false;
    };
    // An empty path, or null data with a nonzero size, is refused. Null data with size 0 writes an
    // empty file.
    if (path.empty() || (!data && size)) return fail(EINVAL);
    std::string tmp, old;
    try {
        tmp = path + ".tmp";
        old = path + ".old";
    } catch (...) {
        return fail(ENOMEM);
    }

    // A simulated open failure sets errno and returns -1, so it takes the same path as a real one.
    const int fd = fault(detail::WriteFault::Open)
                       ? (errno = EACCES, -1)
                       : ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno);

    int err = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (!err && left > 0) {
        // write may take fewer bytes than asked; the loop moves p forward and asks for the rest.
        const ssize_t n = fault(detail::WriteFault::Write) ? (errno = EIO, -1) : ::write(fd, p, left);
        if (n < 0) {
            // EINTR is retried only for a real write; a simulated fault keeps failing, so retrying
            // it would never end.
            if (errno == EINTR && !fault(detail::WriteFault::Write)) continue;
            err = errno;
        } else if (n == 0) {
            // A write that takes nothing is reported as ENOSPC so the loop cannot spin forever.
            err = ENOSPC;
        } else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // The data must be on disk before the rename makes it the file.
    if (!err && fault(detail::WriteFault::Sync)) err = EIO;
    if (!err && ::fsync(fd) != 0) err = errno;
    // A close error is kept only when nothing failed before, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && fault(detail::WriteFault::Close)) err = EIO;
    if (err) {
        ::unlink(tmp.c_str());
        return fail(err);
    }

    // The usual case is one rename that replaces path in a single step. The Rename and Retry
    // faults skip it to exercise the fallback below.
    if (!fault(detail::WriteFault::Rename) && !fault(detail::WriteFault::Retry) &&
        ::rename(tmp.c_str(), path.c_str()) == 0) {
        sync_parent(path);
        return true;
    }
    // errno is saved now, before lstat and the other calls below overwrite it.
    err = fault(detail::WriteFault::Rename) || fault(detail::WriteFault::Retry) ? EACCES : errno;

    // The move failed. Never give up the old file before the new one is in
    // its place: set it aside, move the new file in, and put the old one
    // back when that fails too. A folder in the way is left alone.
    struct stat st;
    // lstat does not follow a symlink at path; the link itself is what gets set aside.
    const bool target_exists = ::lstat(path.c_str(), &st) == 0;
    if (target_exists && S_ISDIR(st.st_mode)) {
        ::unlink(tmp.c_str());
        return fail(EISDIR);
    }
    // When the old file cannot be set aside, only the temporary file is removed and path stays as
    // it was.
    if (target_exists && ::rename(path.c_str(), old.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return fail(err);
    }
    if (!fault(detail::WriteFault::Retry) && ::rename(tmp.c_str(), path.c_str()) == 0) {
        // The old copy is deleted only after the new file is in place.
        if (target_exists) ::unlink(old.c_str());
        sync_parent(path);
        return true;
    }
    if (!fault(detail::WriteFault::Retry)) err = errno;
    // Putting the old file back is best effort; its result is not checked.
    if (target_exists) ::rename(old.c_str(), path.c_str());
    ::unlink(tmp.c_str());
    return fail(err);
}

static unsigned char ascii_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool DirEntry::operator<(const DirEntry& other) const {
    // Folders sort first: when exactly one side is a folder, it is the smaller one.
    if (is_dir != other.is_dir) return is_dir;
    const size_t n = name.size() < other.name.size() ? name.size() : other.name.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char a = ascii_lower(static_cast<unsigned char>(name[i]));
        const unsigned char b = ascii_lower(static_cast<unsigned char>(other.name[i]));
        if (a != b) return a < b;
    }
    // On an equal prefix the shorter name comes first, e.g. "abc" before "abcd". Names differing
    // only in case compare equal, and std::sort leaves their order open.
    return name.size() < other.name.size();
}

std::vector<DirEntry> list_dir(const std::string& dir, const std::vector<std::string>& extensions) {
    std::vector<DirEntry> rows;
    try {
        std::error_code ec;
        // Permission errors are skipped and any other error leaves ec set, so an unreadable folder
        // lists nothing instead of throwing.
        fs::directory_iterator it(fs::path(dir), fs::directory_options::skip_permission_denied, ec);
        const fs::directory_iterator end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& e = *it;
            std::string name = e.path().filename().string();
            // Names starting with '.' are treated as hidden and skipped.
            if (name.empty() || name[0] == '.') continue;
            std::error_code ec2;
            // An entry whose type cannot be read counts as a file, so it goes through the
            // extension filter.
            const bool is_dir = e.is_directory(ec2);
            if (!is_dir && !extensions.empty()) {
                std::string ext = e.path().extension().string();
                // Only the file's extension is lower-cased, so ".ZIP" matches ".zip"; filter
                // entries therefore need a dot and lower case.
                for (char& c : ext) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
                bool match = false;
                for (const std::string& want : extensions) match = match || (ext == want);
                if (!match) continue;
            }
            DirEntry row;
            row.name = std::move(name);
            row.path = e.path().string();
            row.is_dir = is_dir;
            if (!is_dir) {
                std::error_code ec3;
                const uintmax_t sz = e.file_size(ec3);
                // The largest uint64_t stands in for a size that could not be read.
                row.size = ec3 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(sz);
            }
            rows.push_back(std::move(row));
        }
        std::sort(rows.begin(), rows.end());
    } catch (...) {
        // Out of memory mid-listing: what was gathered is the result.
    }
    return rows;
}

// Paths -----------------------------------------------------------------------

std::string path_join(const std::string& a, const std::string& b) {
    try {
        // An empty a returns b unchanged. fs::path's "/" lets an absolute b replace a, so
        // path_join("x", "/y") is "/y".
        if (a.empty()) return b;
        return (fs::path(a) / fs::path(b)).string();
    } catch (...) {
        return std::string();
    }
}

std::string parent_dir(const std::string& p) {
    try {
        // "/a/b/c.zip" gives "/a/b", and a bare "c.zip" gives "".
        return fs::path(p).parent_path().string();
    } catch (...) {
        return std::string();
    }
}

std::string file_name(const std::string& p) {
    try {
        // A path ending in a separator, such as "/a/b/", has an empty file name.
        return fs::path(p).filename().string();
    } catch (...) {
        return std::string();
    }
}

// Time stamps -----------------------------------------------------------------

static std::string local_time_text(const char* fmt) {
    const std::time_t t = std::time(nullptr);
    struct tm tmv;
    // If the local time cannot be worked out, the result is an empty string.
    if (!localtime_r(&t, &tmv)) return std::string();
    char buf[64];
    // strftime returns 0 when the text does not fit, which again gives an empty string.
    const size_t n = std::strftime(buf, sizeof buf, fmt, &tmv);
    return std::string(buf, n);
}

std::string now_text() { return local_time_text("%Y-%m-%d %H:%M"); }
std::string now_stamp() { return local_time_text("%Y%m%d-%H%M%S"); }

// Machine recognition -----------------------------------------------------------

static std::string first_line(const std::string& path) {
    std::vector<uint8_t> bytes;
    // At most 4,096 bytes are read; a larger or unreadable file gives an empty line.
    if (!read_file(path, bytes, 4096)) return std::string();
    std::string s(bytes.begin(), bytes.end());
    const size_t nl = s.find('\n');
    if (nl != std::string::npos) s.resize(nl);
    return s;
}

bool is_steam_deck(const std::string& vendor_file, const std::string& product_file) {
    const char* env = std::getenv("SteamDeck");
    // Only the first character is checked, so "1" and "10" both count.
    if (env && env[0] == '1') return true;
    try {
        const std::string vendor = first_line(vendor_file);
        const std::string product = first_line(product_file);
        // Substring matches: the vendor must contain "Valve" and the product either board name.
        return vendor.find("Valve") != std::string::npos &&
               (product.find("Jupiter") != std::string::npos ||
                product.find("Galileo") != std::string::npos);
    } catch (...) {
        return false;
    }
}

bool is_gamescope() {
    // Only whether the variables exist is checked, not what they hold.
    return std::getenv("GAMESCOPE_WAYLAND_DISPLAY") != nullptr ||
           std::getenv("SteamGamepadUI") != nullptr;
}

// Images and blobs ------------------------------------------------------------

bool save_png(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    // stride counts pixels, so it must be at least width for the rows not to overlap.
    if (!pixels || width <= 0 || height <= 0 || stride < width) return fail("no picture");
    // Keep the encoder's int arithmetic (rows of 3 * width + 1 bytes) in range.
    if (width > 16384 || height > 16384) return fail("picture too large");
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    } catch (...) {
        return fail("out of memory");
    }
    uint8_t* d = rgb.data();
    for (int y = 0; y < height; ++y) {
        // The row offset is computed in size_t, so y * stride cannot overflow int.
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x) {
            // From 0x00RRGGBB, bits 16 to 23 become R, 8 to 15 G and 0 to 7 B; the top byte is
            // dropped.
            const uint32_t w = row[x];
            *d++ = static_cast<uint8_t>(w >> 16);
            *d++ = static_cast<uint8_t>(w >> 8);
            *d++ = static_cast<uint8_t>(w);
        }
    }
    // This is the encoder's global setting, so it is set again on every call in case something
    // else changed it.
    stbi_write_png_compression_level = 6;
    int len = 0;
    // The rows are packed with no padding, so the byte stride is width * 3.
    unsigned char* png = stbi_write_png_to_mem(rgb.data(), width * 3, width, height, 3, &len);
    if (!png || len <= 0) {
        if (png) STBIW_FREE(png);
        return fail("the PNG encoder failed");
    }
    // why is passed on, so a failed write reports the system's text.
    const bool ok = write_file_atomic(path, png, static_cast<size_t>(len), why);
    STBIW_FREE(png);
    return ok;
}

bool compress_blob_into(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out) {
    out.clear();
    // Null data with a nonzero size, or more than the format allows, gives false with out already
    // cleared.
    if ((!data && size) || size > kBlobFormatMax) return false;
    try {
        const uLong bound = compressBound(static_cast<uLong>(size));
        out.resize(4 + static_cast<size_t>(bound));
        // Because size is at most 2^28 it fits in the header's 32 bits; a size of 1000 is written
        // as bytes E8 03 00 00.
        const uint32_t n = static_cast<uint32_t>(size);
        out[0] = static_cast<uint8_t>(n);
        out[1] = static_cast<uint8_t>(n >> 8);
        out[2] = static_cast<uint8_t>(n >> 16);
        out[3] = static_cast<uint8_t>(n >> 24);
        uLongf len = bound;
        // zlib is given a valid source pointer even when there are no bytes to read.
        static const Bytef empty = 0;
        if (compress2(out.data() + 4, &len, data ? data : &empty, static_cast<uLong>(size), level) != Z_OK) {
            out.clear();
            return false;
        }
        // The vector is shrunk to the real length, and its capacity stays for the next call.
        out.resize(4 + static_cast<size_t>(len));
    } catch (...) {
        out.clear();
        return false;
    }
    return true;
}

struct BlobPacker::Stream {
    z_stream zs{};
};

BlobPacker::BlobPacker(int lvl) : level(lvl) {}

BlobPacker::~BlobPacker() {
    // stream stays null until the first pack, so deflateEnd runs only on state that was
    // initialised.
    if (stream) deflateEnd(&stream->zs);
    delete stream;
}

bool BlobPacker::pack(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    out.clear();
    if ((!data && size) || size > kBlobFormatMax) return false;
    try {
        if (!stream) {
            auto s = std::make_unique<Stream>();
            // If initialisation fails, s frees the state, stream stays null and the next pack
            // tries again.
            if (deflateInit(&s->zs, level) != Z_OK) return false;
            stream = s.release();
        } else if (deflateReset(&stream->zs) != Z_OK) {
            return false;
        }
        z_stream& zs = stream->zs;
        // deflateBound is the worst case for this stream's settings, so one Z_FINISH call has room
        // to finish.
        const uLong bound = deflateBound(&zs, static_cast<uLong>(size));
        out.resize(4 + static_cast<size_t>(bound));
        const uint32_t n = static_cast<uint32_t>(size);
        for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
        static const Bytef empty = 0;
        zs.next_in = const_cast<Bytef*>(data ? data : &empty);
        // size is at most 2^28 here, so the narrowing to uInt keeps its value.
        zs.avail_in = static_cast<uInt>(size);
        zs.next_out = out.data() + 4;
        zs.avail_out = static_cast<uInt>(bound);
        // Any result other than Z_STREAM_END means the stream did not finish in the space given.
        if (deflate(&zs, Z_FINISH) != Z_STREAM_END) {
            out.clear();
            return false;
        }
        // total_out starts again at 0 after each init or reset, so it counts only this blob's
        // bytes.
        out.resize(4 + static_cast<size_t>(zs.total_out));
    } catch (...) {
        out.clear();
        return false;
    }
    return true;
}

std::vector<uint8_t> compress_blob(const uint8_t* data, size_t size, int level) {
    std::vector<uint8_t> blob;
    // The result is not checked because a failure already leaves blob empty.
    compress_blob_into(data, size, level, blob);
    return blob;
}

std::vector<uint8_t> compress_blob(const std::vector<uint8_t>& data, int level) {
    return compress_blob(data.data(), data.size(), level);
}

// Deflate turns one bit into at most 258 bytes (a length-258 match coded in a
// single bit, its distance in another), so a stream can never inflate to more
// than 1,032 times its own size.
constexpr uint64_t kInflateRatioMax = 1032;

bool decompress_blob(const uint8_t* blob, size_t size, std::vector<uint8_t>& out, uint32_t max_len) {
    if (!blob || size < 4) return false;
    // The header is the little-endian length written by compress_blob_into and pack.
    const uint32_t len = static_cast<uint32_t>(blob[0]) | static_cast<uint32_t>(blob[1]) << 8 |
                         static_cast<uint32_t>(blob[2]) << 16 | static_cast<uint32_t>(blob[3]) << 24;
    if (len > kBlobFormatMax || len > max_len) return false;
    const uint64_t stream = size - 4;
    // A 10-byte blob has 6 stream bytes and may declare at most 6 × 1032 = 6,192 bytes.
    if (static_cast<uint64_t>(len) > stream * kInflateRatioMax) return false;
    // uncompress takes the source length as uLong, so a longer stream is refused.
    if (stream > std::numeric_limits<uLong>::max()) return false;
    try {
        out.resize(len);
    } catch (...) {
        return false;
    }
    // zlib refuses a null destination even for no data.
    Bytef scratch = 0;
    uLongf got = len;
    // Output longer than len stops zlib with an error, and shorter output leaves got below len, so
    // only an exact match succeeds.
    const int rc = uncompress(len ? out.data() : &scratch, &got, blob + 4, static_cast<uLong>(stream));
    return rc == Z_OK && got == len;
}

}  // namespace vl

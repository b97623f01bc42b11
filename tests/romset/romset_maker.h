// Small synthetic ROM sets for the loader, state and adapter tests: the
// game's eight file names and sizes with generated contents, written as a
// directory or as a zip archive built with libzip.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <zip.h>

#include "crc32.h"
#include "romset.h"

namespace romtest {

namespace fs = std::filesystem;

struct RomSet {
    std::vector<std::vector<uint8_t>> files;  // in the file table's order
};

inline std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = uint8_t(x >> 7);
    }
    return v;
}

inline RomSet make_set(uint32_t seed = 1) {
    RomSet s;
    for (int i = 0; i < ROMSET_FILE_COUNT; i++) s.files.push_back(pattern(rom_files[i].size, seed * 16 + uint32_t(i)));
    return s;
}

// Places a 68000 big-endian program image (up to 1 MB) into the two
// program ROM files.
inline void set_program(RomSet& s, const std::vector<uint8_t>& image) {
    for (size_t k = 0; k < 524288; k++) {
        s.files[0][k] = 2 * k < image.size() ? image[2 * k] : 0;
        s.files[1][k] = 2 * k + 1 < image.size() ? image[2 * k + 1] : 0;
    }
}

inline RomReference reference_of(const RomSet& s) {
    RomReference r{};
    r.present = 1;
    for (int i = 0; i < ROMSET_FILE_COUNT; i++) r.crc[i] = crc32_of(s.files[i].data(), s.files[i].size());
    return r;
}

inline std::string temp_dir(const char* tag) {
    std::string t = (fs::temp_directory_path() / (std::string("zb-") + tag + "-XXXXXX")).string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    return t;
}

// A temp_dir removed again when the object goes (a test binary's scratch).
struct ScratchDir {
    std::string path;
    explicit ScratchDir(const char* tag) : path(temp_dir(tag)) {}
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

inline void write_file(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

inline void write_dir(const std::string& dir, const RomSet& s) {
    fs::create_directories(dir);
    for (int i = 0; i < ROMSET_FILE_COUNT; i++) write_file(dir + "/" + rom_files[i].name, s.files[i]);
}

struct ZipEntry {
    std::string name;
    std::vector<uint8_t> data;
};

inline std::vector<ZipEntry> entries_of(const RomSet& s, const std::string& folder = "") {
    std::vector<ZipEntry> e;
    for (int i = 0; i < ROMSET_FILE_COUNT; i++) e.push_back({folder + rom_files[i].name, s.files[i]});
    return e;
}

// Stored (uncompressed) by default so the tests stay quick and so sizes in
// the headers can be patched.
inline void write_zip(const std::string& path, const std::vector<ZipEntry>& entries, bool deflate = false) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) std::abort();
    for (const ZipEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) std::abort();
        zip_set_file_compression(z, zip_uint64_t(idx), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) std::abort();
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return v;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    std::fclose(f);
    return v;
}

inline uint32_t get32(const std::vector<uint8_t>& z, size_t p) {
    return uint32_t(z[p]) | (uint32_t(z[p + 1]) << 8) | (uint32_t(z[p + 2]) << 16) | (uint32_t(z[p + 3]) << 24);
}
inline uint16_t get16(const std::vector<uint8_t>& z, size_t p) { return uint16_t(z[p] | (z[p + 1] << 8)); }
inline void put32(std::vector<uint8_t>& z, size_t p, uint32_t v) {
    for (int i = 0; i < 4; i++) z[p + size_t(i)] = uint8_t(v >> (8 * i));
}

// Rewrites the uncompressed size that a stored zip records for one entry,
// in its local header and in the central directory, leaving the data alone.
inline void patch_recorded_size(const std::string& path, const std::string& name, uint32_t size) {
    std::vector<uint8_t> z = read_file(path);
    for (size_t p = 0; p + 46 <= z.size(); p++) {
        const uint32_t sig = get32(z, p);
        if (sig == 0x04034b50u && p + 30 <= z.size()) {
            const size_t n = get16(z, p + 26);
            if (p + 30 + n <= z.size() && std::string(z.begin() + long(p + 30), z.begin() + long(p + 30 + n)) == name) {
                put32(z, p + 22, size);
            }
        } else if (sig == 0x02014b50u) {
            const size_t n = get16(z, p + 28);
            if (p + 46 + n <= z.size() && std::string(z.begin() + long(p + 46), z.begin() + long(p + 46 + n)) == name) {
                put32(z, p + 24, size);
            }
        }
    }
    write_file(path, z);
}

}  // namespace romtest

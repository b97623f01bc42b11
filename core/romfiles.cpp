/*
 * Loads a fixed list of ROM set files into buffers held by rom_files. A path ending in .zip or
 * .ZIP is read as a zip archive; any other path is read as a directory. Every buffer comes from
 * romset_alloc and goes back through romset_free. A load first frees any earlier buffers and, on
 * any failure, frees them all again, so rom_files ends either fully loaded or empty. The first
 * error text written to message is the one kept.
 */
#include "romfiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "archive.h"

// Each entry gives the exact file name and the byte count the file must have; data stays null
// until a load fills it.
RomFile rom_files[ROMSET_FILE_COUNT] = {
    {"hx01-u34.zbx", 524288, nullptr},
    {"hx01-u33.zbx", 524288, nullptr},
    {"hx01-u25.bin", 4194304, nullptr},
    {"hx01-u26.bin", 4194304, nullptr},
    {"hx01-u50.bin", 2097152, nullptr},
    {"hx01-u49.bin", 2097152, nullptr},
    {"hx01-u19.bin", 4194304, nullptr},
    {"eeprom-zanthera.bin", 128, nullptr},
};

static RomsetAllocFn romset_allocator = nullptr;

void romset_set_allocator(RomsetAllocFn fn) { romset_allocator = fn; }

// romset_free always calls free, so an allocator set here must return memory that free can
// release.
void* romset_alloc(size_t size) { return romset_allocator ? romset_allocator(size) : std::malloc(size); }

void romset_free(void* p) { std::free(p); }

void romset_free_files() {
    for (RomFile& f : rom_files) {
        romset_free(f.data);
        f.data = nullptr;
    }
}

namespace {

bool ends_with(const char* s, const char* tail) {
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::memcmp(s + n - m, tail, m) == 0;
}

bool is_zip_path(const char* path) {
    // The path must be longer than four characters, so a path of just ".zip" is read as a
    // directory.
    return std::strlen(path) > 4 && (ends_with(path, ".zip") || ends_with(path, ".ZIP"));
}

void set_message(char* message, size_t size, const char* fmt, const char* arg) {
    // Only the first message is written; later failures leave it as it is.
    if (message[0] != '\0') return;
    std::snprintf(message, size, fmt, arg);
}

// Reads exactly size bytes of a regular file; anything else is a failure.
bool read_dir_file(const std::string& path, uint8_t* buf, uint64_t size) {
    struct stat st;
    // stat runs first so that a directory or other non-regular file is refused before fopen.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    const size_t got = std::fread(buf, 1, size, f);
    std::fclose(f);
    return got == size;
}

// Keeps going after a failure so every file is tried. A missing or short file sets no message,
// which leaves the generic one from romset_read_files.
bool read_directory(const char* path, char* message, size_t message_size) {
    bool ok = true;
    for (RomFile& f : rom_files) {
        const std::string file = std::string(path) + "/" + f.name;
        uint8_t* buf = static_cast<uint8_t*>(romset_alloc(f.size));
        if (buf == nullptr) {
            set_message(message, message_size, "not enough memory to read %s", f.name);
            ok = false;
            continue;
        }
        if (!read_dir_file(file, buf, f.size)) {
            romset_free(buf);
            ok = false;
            continue;
        }
        f.data = buf;
    }
    return ok;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equal_nocase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

struct Entry {
    uint64_t index;
    std::string base;  // name without folders
    uint64_t size;
};

bool read_zip(const char* path, char* message, size_t message_size) {
    ZipArchive* zip = archive_open(path);
    if (zip == nullptr) {
        set_message(message, message_size, "%s", "cannot open the zip file");
        return false;
    }
    std::vector<Entry> entries;
    const uint64_t count = archive_entry_count(zip);
    for (uint64_t i = 0; i < count; i++) {
        std::string name;
        uint64_t size = 0;
        if (!archive_entry(zip, i, name, size)) continue;
        const size_t slash = name.find_last_of('/');
        // Entries are matched by base name, so a file inside a folder of the archive still counts.
        entries.push_back({i, slash == std::string::npos ? name : name.substr(slash + 1), size});
    }
    bool ok = true;
    for (RomFile& f : rom_files) {
        const Entry* found = nullptr;
        for (const Entry& e : entries)
            if (e.base == f.name) {
                found = &e;
                break;
            }
        // A case-insensitive match is tried only when no exact one exists; in both passes the
        // first entry in archive order wins.
        if (found == nullptr)
            for (const Entry& e : entries)
                if (equal_nocase(e.base, f.name)) {
                    found = &e;
                    break;
                }
        if (found == nullptr) {
            std::fprintf(stderr, "missing %s in %s\n", f.name, path);
            set_message(message, message_size, "missing %s - this is not the 'zanthera' arcade set (Zanthera Blitz)",
                        f.name);
            ok = false;
            continue;
        }
        // The recorded size is checked before anything is extracted, and the
        // entry is read into a buffer of exactly the expected size.
        bool good = found->size == f.size;
        uint8_t* buf = nullptr;
        if (good) {
            buf = static_cast<uint8_t*>(romset_alloc(f.size));
            if (buf == nullptr) {
                set_message(message, message_size, "not enough memory to read %s", f.name);
                ok = false;
                continue;
            }
            good = archive_read(zip, found->index, buf, f.size);
        }
        if (!good) {
            std::fprintf(stderr, "bad size %s\n", f.name);
            set_message(message, message_size, "%s has the wrong size (bad dump or different version)", f.name);
            // buf is null when the size check failed, and free(nullptr) does nothing.
            romset_free(buf);
            ok = false;
            continue;
        }
        f.data = buf;
    }
    archive_close(zip);
    return ok;
}

}  // namespace

int romset_read_files(const char* path, char* message, size_t message_size) {
    // Buffers from an earlier load are freed first, so old and new files never mix.
    romset_free_files();
    const bool ok =
        is_zip_path(path) ? read_zip(path, message, message_size) : read_directory(path, message, message_size);
    if (!ok) {
        romset_free_files();
        set_message(message, message_size, "%s", "not a valid 'zanthera' romset");
        return 0;
    }
    return 1;
}

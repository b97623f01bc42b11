// Scratch folders and file writing for the harnesses that need no game.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace zbfuzz {

// Removes every scratch folder when the harness exits (libFuzzer ends its
// timed runs with exit()): a folder can hold a whole ROM set.
inline std::vector<std::string>& scratch_dirs() {
    static std::vector<std::string>* dirs = [] {
        auto* d = new std::vector<std::string>;
        std::atexit([] {
            std::error_code ec;
            for (const std::string& p : scratch_dirs()) std::filesystem::remove_all(p, ec);
        });
        return d;
    }();
    return *dirs;
}

// On a RAM disk when there is one: every input is written to a file.
inline std::string scratch_dir(const char* tag) {
    std::error_code ec;
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    std::string t = (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) + "/zbfuzz-" +
                    tag + "-XXXXXX";
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    scratch_dirs().push_back(t);
    return t;
}

inline void write_bytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) std::abort();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// With ZB_FUZZ_TALLY=<file>, counts how each input ended (the loader's
// message, "loaded" for none) and writes "count<TAB>outcome" lines to that
// file at exit; replaying a corpus (-runs=0) shows how far its inputs got.
inline void tally(const std::string& outcome) {
    static const char* file = std::getenv("ZB_FUZZ_TALLY");
    if (file == nullptr || *file == 0) return;
    static std::map<std::string, uint64_t>* counts = [] {
        auto* m = new std::map<std::string, uint64_t>;
        std::atexit([] {
            FILE* f = std::fopen(file, "w");
            if (f == nullptr) return;
            for (const auto& [what, count] : *counts)
                std::fprintf(f, "%llu\t%s\n", static_cast<unsigned long long>(count), what.c_str());
            std::fclose(f);
        });
        return m;
    }();
    ++(*counts)[outcome.empty() ? std::string("loaded") : outcome];
}

// With ZB_FUZZ_KEEP=<folder>, keeps every file a content harness builds as
// <folder>/<n>.bin, so that its corpus can be replayed through the harness
// that reads the raw file.
inline void keep(const std::vector<uint8_t>& file) {
    static const char* dir = std::getenv("ZB_FUZZ_KEEP");
    static uint64_t count = 0;
    if (dir == nullptr || *dir == 0) return;
    write_bytes(std::string(dir) + "/" + std::to_string(count++) + ".bin", file.data(), file.size());
}

}  // namespace zbfuzz

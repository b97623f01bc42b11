// Scratch folders and file writing for the harnesses that need no game.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace zbfuzz {

// On a RAM disk when there is one: every input is written to a file.
inline std::string scratch_dir(const char* tag) {
    std::error_code ec;
    const bool shm = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0;
    std::string t = (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) + "/zbfuzz-" +
                    tag + "-XXXXXX";
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    return t;
}

inline void write_bytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace zbfuzz

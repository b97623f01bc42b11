// The translation manifest: per 8 KB page of the game's program, the facts the
// translation must honour (entries, non-entries, instructions left to the
// interpreter and their form), and the checks of a manifest and of a ROM
// against it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

constexpr uint32_t MANIFEST_PAGE_SIZE = 0x2000;

struct ManifestInterp {
    uint32_t address = 0;
    std::string mnemonic;  // lower case as the disassembler prints it; empty when not named
    int length = 0;        // bytes
    bool tail = false;     // true: tail form; false: call-and-compare
    std::optional<uint32_t> resume;
};

struct ManifestPage {
    int index = 0;
    uint32_t address = 0;
    std::string function;
    int unit = 0;
    std::optional<int> entry_count;
    std::optional<uint32_t> first_entry, last_entry;
    std::vector<uint32_t> entries, non_entries, transfers_out;
    // Entries beyond entry_count that the translation must add as well (the
    // slots of a computed-jump table the page's count leaves out).
    std::vector<uint32_t> added_entries;
    std::vector<ManifestInterp> interpreted;
    bool runs_into_next = false;
};

struct Manifest {
    std::string program;
    std::vector<ManifestPage> pages;
};

// Reads a manifest file. On failure returns false with a message naming the
// file and the offending field; out is left empty.
bool manifest_load(const std::string& path, Manifest& out, std::string& error);
// As manifest_load, from JSON text; source names it in messages.
bool manifest_parse(const std::string& text, const std::string& source, Manifest& out, std::string& error);

// Self-consistency problems of a loaded manifest, empty when sound.
std::vector<std::string> manifest_check(const Manifest& m);

// What the translator found, for verifying a ROM against the manifest before
// anything is generated.
struct TranslationView {
    const uint8_t* rom = nullptr;
    size_t rom_size = 0;                  // program ROM image, 68000 byte order
    std::map<uint32_t, int> insn_length;  // every instruction start decoded on a found path -> length in bytes
    std::set<uint32_t> entries;           // entry sets of all pages
    std::map<uint32_t, bool> interpreted; // instructions left to interp_step(pc,0) -> true for tail form
};

// Messages naming page, address and what was found; empty when the
// translation matches the manifest.
std::vector<std::string> manifest_verify(const Manifest& m, const TranslationView& v);

// "0x00abcd": the form addresses take in the file and in messages.
std::string manifest_hex(uint32_t address);

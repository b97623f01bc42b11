// zb_translate: turns the program ROM of a ROM set into native page
// functions, one C++ source per 8 KB page that holds code, plus the unit
// memory accessors, the page table keyed by the ROM's CRC-32 and statistics.
//
// Usage: zb_translate --set <zip-or-folder> --out <dir> --name <ident>
//                     [--manifest <file>] [--entrylog <file>]... [--inject-fault cycle|flag|order]
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crc32.h"
#include "cpu68k.h"
#include "ext/dasm.h"
#include "manifest.h"
#include "romfiles.h"
#include "translator.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> g_rom(0x100000);

}  // namespace

// The opcode tables are built for a ROM image alone: the interpreter's memory
// interface reads the image, writes go nowhere.
uint32_t cpu_read8(uint32_t a) { return (a & 0xFFFFFF) < 0x100000 ? g_rom[a & 0xFFFFF] : 0; }
uint32_t cpu_read16(uint32_t a) { return (cpu_read8(a & ~1u) << 8) | cpu_read8((a & ~1u) + 1); }
uint32_t cpu_read32(uint32_t a) { return (cpu_read16(a) << 16) | cpu_read16(a + 2); }
void cpu_write8(uint32_t, uint32_t) {}
void cpu_write16(uint32_t, uint32_t) {}
void cpu_write32(uint32_t, uint32_t) {}
uint32_t dasm_read8(uint32_t a) { return cpu_read8(a); }
uint32_t dasm_read16(uint32_t a) { return cpu_read16(a); }
uint32_t dasm_read32(uint32_t a) { return cpu_read32(a); }

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zb_translate --set <zip-or-folder> --out <dir> --name <ident> [--manifest <file>] "
                 "[--entrylog <file>]... [--inject-fault cycle|flag|order]\n");
    return 2;
}

bool valid_ident(const std::string& s) {
    if (s.empty() || std::isdigit((unsigned char)s[0])) return false;
    for (char c : s)
        if (!std::isalnum((unsigned char)c) && c != '_') return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string set, out, name, manifest_path;
    TranslateOptions opt;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--set" && (v = next())) set = v;
        else if (a == "--out" && (v = next())) out = v;
        else if (a == "--name" && (v = next())) name = v;
        else if (a == "--manifest" && (v = next())) manifest_path = v;
        else if (a == "--entrylog" && (v = next())) opt.entry_logs.push_back(v);
        else if (a == "--inject-fault" && (v = next())) {
            opt.fault = v;
            if (opt.fault != "cycle" && opt.fault != "flag" && opt.fault != "order" && !opt.fault.empty()) {
                std::fprintf(stderr, "zb_translate: unknown fault \"%s\" (cycle, flag or order)\n", v);
                return 2;
            }
        } else return usage();
    }
    if (set.empty() || out.empty() || name.empty()) return usage();
    if (!valid_ident(name)) {
        std::fprintf(stderr, "zb_translate: name \"%s\" is not an identifier\n", name.c_str());
        return 2;
    }

    char message[512] = "";
    if (!romset_read_files(set.c_str(), message, sizeof message)) {
        std::fprintf(stderr, "zb_translate: cannot read the ROM set %s: %s\n", set.c_str(), message);
        return 1;
    }
    const uint8_t* even = rom_files[0].data;
    const uint8_t* odd = rom_files[1].data;
    for (size_t k = 0; k < 0x80000; k++) {
        g_rom[2 * k] = even[k];
        g_rom[2 * k + 1] = odd[k];
    }
    romset_free_files();

    cpu68k_init();
    cpu68k_set_model(CPU68K_68000);

    Manifest manifest;
    bool have_manifest = false;
    if (!manifest_path.empty()) {
        std::string error;
        if (!manifest_load(manifest_path, manifest, error)) {
            std::fprintf(stderr, "zb_translate: %s\n", error.c_str());
            return 1;
        }
        auto problems = manifest_check(manifest);
        if (!problems.empty()) {
            for (auto& p : problems) std::fprintf(stderr, "zb_translate: %s\n", p.c_str());
            return 1;
        }
        have_manifest = true;
        for (const ManifestPage& p : manifest.pages) {
            for (uint32_t e : p.entries) opt.extra_entries.push_back(e);
            // Entries beyond the page's count (jump-table slots) are forced too.
            for (uint32_t e : p.added_entries) opt.extra_entries.push_back(e);
            for (const ManifestInterp& it : p.interpreted) opt.forced_interp[it.address] = it.tail;
        }
    }

    // The manifest verifies the program as found from itself, without the
    // logs: what a run happened to log is no fact of the ROM. Logged code is
    // added after, and never turns an address the manifest lists as no entry
    // into one: the run loop then enters there through the interpreter, as
    // the manifest's translation does.
    Translation t;
    std::string error;
    TranslateOptions verified = opt;
    if (have_manifest) verified.entry_logs.clear();
    if (!translate_program(g_rom.data(), name, verified, t, error)) {
        std::fprintf(stderr, "zb_translate: %s\n", error.c_str());
        return 1;
    }

    if (have_manifest) {
        TranslationView view;
        view.rom = g_rom.data();
        view.rom_size = g_rom.size();
        for (auto& [a, in] : t.insns) view.insn_length[a] = in.len;
        view.entries = t.entries;
        view.interpreted = t.interpreted;
        auto msgs = manifest_verify(manifest, view);
        if (!msgs.empty()) {
            for (auto& m : msgs) std::fprintf(stderr, "zb_translate: %s\n", m.c_str());
            return 1;
        }
        if (!opt.entry_logs.empty()) {
            for (const ManifestPage& p : manifest.pages) opt.non_entries.insert(p.non_entries.begin(), p.non_entries.end());
            t = Translation{};
            if (!translate_program(g_rom.data(), name, opt, t, error)) {
                std::fprintf(stderr, "zb_translate: %s\n", error.c_str());
                return 1;
            }
            if (t.withheld)
                std::printf("zb_translate: %u addresses the manifest lists as no entry stay none (found through the logs)\n",
                            t.withheld);
        }
    }
    t.program_crc = crc32_of(g_rom.data(), g_rom.size());

    std::map<std::string, std::string> files;
    generate_sources(g_rom.data(), t, name, opt, files);
    std::error_code ec;
    fs::create_directories(out, ec);
    // Sources of an earlier run that this one no longer writes would be
    // compiled in by the build's glob.
    for (auto& de : fs::directory_iterator(out, ec)) {
        const std::string f = de.path().filename().string();
        if ((f.rfind("page_", 0) == 0 || f.rfind("unit", 0) == 0) && de.path().extension() == ".cpp" && !files.count(f))
            fs::remove(de.path(), ec);
    }
    for (auto& [f, text] : files) {
        const fs::path p = fs::path(out) / f;
        // Unchanged files keep their time stamps so a rebuild recompiles only what changed.
        std::ifstream in(p, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (ss.str() == text) continue;
        }
        std::ofstream o(p, std::ios::binary);
        o << text;
        if (!o) {
            std::fprintf(stderr, "zb_translate: cannot write %s\n", p.string().c_str());
            return 1;
        }
    }
    std::printf("zb_translate: %s: %u pages, %u entries, %u instructions native, %u via interpreter (crc %08x)\n",
                name.c_str(), t.page_count, (unsigned)t.entries.size(), t.native, (unsigned)t.interpreted.size(),
                t.program_crc);
    return 0;
}

// Code discovery and page generation of zb_translate, apart from its file
// handling so tests can drive it on images of their own. The interpreter's
// opcode tables must be built (cpu68k_init, cpu68k_set_model(CPU68K_68000))
// and the disassembler must read the same image through dasm_read*.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

constexpr uint32_t TR_PAGE_SIZE = 0x2000;
constexpr uint32_t TR_ROM_END = 0x100000;

enum class InsnKind {
    Handler,     // runs through the interpreter's handler inside the page
    Interp,      // handed to interp_step(pc, 0)
    Bcc,         // conditional branch, both ways constant
    Bra,         // BRA / JMP to a constant
    Bsr,         // BSR / JSR to a constant
    Dbcc,
    Rts,
    Computed,    // JMP/JSR through registers or memory, odd branch targets: result from the handler
    Moveq,
};

struct Insn {
    uint32_t addr = 0;
    uint32_t op = 0;
    int len = 2;
    std::string handler;  // name of the interpreter's handler (without op68k_)
    InsnKind kind = InsnKind::Handler;
    bool tail = false;     // Interp: tail form
    uint32_t target = 0;   // Bcc/Bra/Bsr/Dbcc
    int cc = 0;
    std::string text;      // disassembly, for the comment
};

struct TranslateOptions {
    std::vector<std::string> entry_logs;
    std::vector<uint32_t> extra_entries;
    std::map<uint32_t, bool> forced_interp;  // address -> tail form
    std::set<uint32_t> non_entries;          // never made entries, whatever finds them
    std::string fault;                       // "", "cycle", "flag" or "order"
};

struct PageStats {
    uint32_t entries = 0, native = 0, interpreted = 0;
};

struct Translation {
    std::map<uint32_t, Insn> insns;        // every decoded instruction
    std::set<uint32_t> entries;            // entry sets of all pages
    std::map<uint32_t, bool> interpreted;  // instructions handed to interp_step(pc, 0) -> tail form
    std::map<uint32_t, PageStats> pages;   // page address -> statistics (pages with code)
    uint32_t page_count = 0;
    uint32_t native = 0;
    uint32_t withheld = 0;  // addresses that would have been entries but are in non_entries
    uint32_t program_crc = 0;
    uint32_t reset = 0;  // initial pc from the reset vector
};

// Reads an entry log: hexadecimal addresses separated by any white space; an
// odd address stands for the even address below it; tokens that do not parse
// are skipped. A missing file gives false.
bool read_entry_log(const std::string& path, std::vector<uint32_t>& out);

// Discovers the code of a 1 MB program image and plans its pages.
bool translate_program(const uint8_t* rom, const std::string& name, const TranslateOptions& opt, Translation& t,
                       std::string& error);

// The generated sources: file name -> text.
void generate_sources(const uint8_t* rom, const Translation& t, const std::string& name, const TranslateOptions& opt,
                      std::map<std::string, std::string>& files);

// Code discovery and generation of the page functions.
#include "translator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "cpu68k.h"
#include "ext/dasm.h"

namespace {

uint32_t rom16(const uint8_t* rom, uint32_t a) {
    if (a + 2 > TR_ROM_END) return 0;
    return (uint32_t(rom[a]) << 8) | rom[a + 1];
}
uint32_t rom32(const uint8_t* rom, uint32_t a) { return (rom16(rom, a) << 16) | rom16(rom, a + 2); }
uint32_t sext8(uint32_t v) { return uint32_t(int32_t(int8_t(uint8_t(v)))); }
uint32_t sext16(uint32_t v) { return uint32_t(int32_t(int16_t(uint16_t(v)))); }
uint32_t page_of(uint32_t a) { return a & ~(TR_PAGE_SIZE - 1); }

std::string hex6(uint32_t a) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%06x", a & 0xFFFFFF);
    return b;
}
std::string label(uint32_t a) {
    char b[16];
    std::snprintf(b, sizeof b, "L%06x", a);
    return b;
}

// Handler name of every opcode, from the interpreter's list.
const std::string& handler_name(uint32_t op) {
    static std::vector<std::string> names;
    if (names.empty()) {
        names.resize(65536);
        std::map<op68k_handler, std::string> by_fn;
        for (unsigned i = 0; i < cpu68k_op_list_count; i++) {
            std::string n = cpu68k_op_names[i];
            if (n.rfind("op68k_", 0) == 0) n = n.substr(6);
            by_fn[cpu68k_op_list[i].handler] = n;
        }
        for (uint32_t o = 0; o < 65536; o++) {
            auto it = by_fn.find(cpu68k_op_table[o]);
            names[o] = it != by_fn.end() ? it->second : "illegal";
        }
    }
    return names[op & 0xFFFF];
}

bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool ends(const std::string& s, const char* p) {
    size_t n = std::strlen(p);
    return s.size() >= n && s.compare(s.size() - n, n, p) == 0;
}

// Instructions the pages never run themselves: those that read X, touch the
// status register beyond the condition codes, the user stack pointer or the
// stop and interrupt state, and those that can raise an exception.
bool must_interpret(const std::string& n) {
    static const char* const prefixes[] = {"addx", "subx", "negx", "roxl", "roxr", "abcd", "sbcd", "nbcd",
                                           "chk",  "trap", "illegal", "line_a", "line_f", "divu", "divs", "rte",
                                           "rtr",  "stop", "reset", "move_w_sr_"};
    for (const char* p : prefixes)
        if (starts(n, p)) return true;
    return ends(n, "_ccr") || ends(n, "_sr") || n.find("usp") != std::string::npos;
}

// The interpreter's block-ending class (what interp_step flags).
bool ends_block(uint32_t op) {
    const bool sr = op == 0x007C || op == 0x027C || op == 0x0A7C || (op >= 0x46C0 && op <= 0x46FF) || op == 0x4E72 ||
                    op == 0x4E73 || op == 0x4E77;
    return sr || (op >= 0x6000 && op <= 0x6FFF) || (op & 0xF0F8) == 0x50C8 || (op >= 0x4E80 && op <= 0x4EFF) ||
           (op >= 0x4E40 && op <= 0x4E4F) || op == 0x4E70 || op == 0x4E75 || op == 0x4E76;
}

bool decode(const uint8_t* rom, uint32_t addr, const TranslateOptions& opt, Insn& in) {
    if ((addr & 1) || addr + 2 > TR_ROM_END) return false;
    const uint32_t op = rom16(rom, addr);
    // ILLEGAL, line A and line F are instructions whose trap the interpreter takes.
    const bool trap_word = op == 0x4AFC || (op & 0xF000) == 0xA000 || (op & 0xF000) == 0xF000;
    if (!trap_word && !dasm_is_valid_instruction(op, CPU68K_68000)) return false;
    char text[128] = "";
    const uint32_t len = dasm_disassemble_raw(text, sizeof text, addr, rom + addr, TR_ROM_END - addr, CPU68K_68000);
    if (!trap_word && (len < 2 || len > 10 || addr + len > TR_ROM_END)) return false;
    in = Insn{};
    in.addr = addr;
    in.op = op;
    in.len = int(len);
    in.handler = handler_name(op);
    in.text = text;
    if (in.handler == "illegal" && op != 0x4AFC) return false;

    auto forced = opt.forced_interp.find(addr);
    // Line A and line F always trap on the 68000; an opcode without 68000
    // cycles belongs to a later model and traps too.
    const bool traps = (op & 0xF000) == 0xA000 || (op & 0xF000) == 0xF000 || cpu68k_op_cycles[0][op] == 0;
    if ((op & 0xF000) == 0xA000 || (op & 0xF000) == 0xF000) in.len = 2;  // one word: the trap comes first
    if (forced != opt.forced_interp.end() || traps || must_interpret(in.handler)) {
        in.kind = InsnKind::Interp;
        in.tail = forced != opt.forced_interp.end() ? forced->second : ends_block(op);
        return true;
    }
    if ((op & 0xF000) == 0x6000) {
        const uint32_t d8 = op & 0xFF;
        in.cc = int((op >> 8) & 15);
        if (d8 == 0xFF) {
            in.kind = InsnKind::Computed;
            return true;
        }
        in.target = d8 == 0 ? addr + 2 + sext16(rom16(rom, addr + 2)) : addr + 2 + sext8(d8);
        if (in.target & 1) in.kind = InsnKind::Computed;
        else in.kind = in.cc == 0 ? InsnKind::Bra : in.cc == 1 ? InsnKind::Bsr : InsnKind::Bcc;
        return true;
    }
    if ((op & 0xF0F8) == 0x50C8) {
        in.cc = int((op >> 8) & 15);
        in.target = addr + 2 + sext16(rom16(rom, addr + 2));
        in.kind = (in.target & 1) ? InsnKind::Computed : InsnKind::Dbcc;
        return true;
    }
    if ((op & 0xFFC0) == 0x4EC0 || (op & 0xFFC0) == 0x4E80) {
        const bool jsr = (op & 0xFFC0) == 0x4E80;
        const uint32_t mode = (op >> 3) & 7, reg = op & 7;
        bool constant = true;
        if (mode == 7 && reg == 0) in.target = sext16(rom16(rom, addr + 2));
        else if (mode == 7 && reg == 1) in.target = rom32(rom, addr + 2);
        else if (mode == 7 && reg == 2) in.target = addr + 2 + sext16(rom16(rom, addr + 2));
        else constant = false;
        if (!constant || (in.target & 1)) in.kind = InsnKind::Computed;
        else in.kind = jsr ? InsnKind::Bsr : InsnKind::Bra;
        return true;
    }
    if (op == 0x4E75) {
        in.kind = InsnKind::Rts;
        return true;
    }
    if ((op & 0xF100) == 0x7000) {
        in.kind = InsnKind::Moveq;
        return true;
    }
    in.kind = InsnKind::Handler;
    return true;
}

bool is_jsr_or_bsr(const Insn& in) {
    return (in.op & 0xFFC0) == 0x4E80 || (in.op & 0xFF00) == 0x6100;
}

// Addresses execution goes on at after the instruction, and which of them
// the run loop may come back to (entries).
void successors(const Insn& in, std::vector<uint32_t>& flow, std::vector<uint32_t>& entry) {
    const uint32_t next = in.addr + in.len;
    switch (in.kind) {
    case InsnKind::Bcc:
    case InsnKind::Dbcc:
        flow = {in.target, next};
        entry = {in.target, next};
        break;
    case InsnKind::Bra:
        flow = {in.target};
        entry = {in.target};
        break;
    case InsnKind::Bsr:
        flow = {in.target, next};
        entry = {in.target, next};
        break;
    case InsnKind::Rts:
        break;
    case InsnKind::Computed:
        if (is_jsr_or_bsr(in)) {
            flow = {next};
            entry = {next};
        }
        break;
    case InsnKind::Interp:
        if (in.op == 0x4E73 || in.op == 0x4E77 || in.op == 0x4AFC || (in.op & 0xF000) == 0xA000 ||
            (in.op & 0xF000) == 0xF000)
            break;
        flow = {next};
        // Exception handlers and the run loop come back after it.
        entry = {next};
        break;
    default:
        flow = {next};
        break;
    }
}

}  // namespace

bool read_entry_log(const std::string& path, std::vector<uint32_t>& out) {
    std::ifstream f(path);
    if (!f) return false;
    std::string tok;
    while (f >> tok) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(tok.c_str(), &end, 16);
        if (end == tok.c_str() || *end != '\0' || !std::isxdigit((unsigned char)tok[0]) || v > 0xFFFFFF) continue;
        out.push_back(uint32_t(v) & ~1u);
    }
    return true;
}

bool translate_program(const uint8_t* rom, const std::string&, const TranslateOptions& opt, Translation& t,
                       std::string& error) {
    std::set<uint32_t> seeds;
    // Reset and every exception vector that points into ROM.
    t.reset = rom32(rom, 4);
    seeds.insert(t.reset);
    for (uint32_t v = 2; v < 256; v++) seeds.insert(rom32(rom, 4 * v));
    for (const std::string& path : opt.entry_logs) {
        std::vector<uint32_t> log;
        if (!read_entry_log(path, log)) {
            error = "cannot read the entry log " + path;
            return false;
        }
        seeds.insert(log.begin(), log.end());
    }
    seeds.insert(opt.extra_entries.begin(), opt.extra_entries.end());

    std::set<uint32_t> candidates;
    std::deque<uint32_t> work;
    for (uint32_t s : seeds)
        if (s != 0 && s < TR_ROM_END && !(s & 1)) {
            candidates.insert(s);
            work.push_back(s);
        }
    std::set<uint32_t> bad;
    while (!work.empty()) {
        const uint32_t a = work.front();
        work.pop_front();
        if (t.insns.count(a) || bad.count(a)) continue;
        Insn in;
        if (!decode(rom, a, opt, in)) {
            bad.insert(a);
            continue;
        }
        t.insns[a] = in;
        std::vector<uint32_t> flow, entry;
        successors(in, flow, entry);
        for (uint32_t e : entry) candidates.insert(e & 0xFFFFFF);
        for (uint32_t f : flow) {
            const uint32_t g = f & 0xFFFFFF;
            // Code running into another page is entered there by the run loop.
            if (page_of(g) != page_of(a)) candidates.insert(g);
            if (g < TR_ROM_END) work.push_back(g);
        }
    }
    for (uint32_t c : candidates) {
        if (!t.insns.count(c)) continue;
        if (opt.non_entries.count(c))
            t.withheld++;
        else
            t.entries.insert(c);
    }
    for (auto& [a, in] : t.insns) {
        PageStats& ps = t.pages[page_of(a)];
        if (in.kind == InsnKind::Interp) {
            t.interpreted[a] = in.tail;
            ps.interpreted++;
        } else {
            ps.native++;
            t.native++;
        }
    }
    for (uint32_t e : t.entries) t.pages[page_of(e)].entries++;
    // A page whose code nobody can enter is left out.
    for (auto it = t.pages.begin(); it != t.pages.end();) {
        if (it->second.entries == 0) {
            t.native -= it->second.native;
            for (auto i = t.interpreted.lower_bound(it->first); i != t.interpreted.end() && i->first < it->first + TR_PAGE_SIZE;)
                i = t.interpreted.erase(i);
            it = t.pages.erase(it);
        } else ++it;
    }
    t.page_count = uint32_t(t.pages.size());
    return true;
}

namespace {

// ---------------------------------------------------------------------------
// Native forms of the common data instructions: operands and extension words
// resolved at translation time, memory reached through the accessor logic
// inline (page_support.h), flags through the family semantics' own flag
// functions. The statements keep the order of the family templates: source
// (extension words, register step, read) before destination, the address of a
// read-modify-write operand formed once, the write last.

struct EaGen {
    const uint8_t* rom;
    uint32_t ext;  // address of the next extension word
    std::string s; // statements so far
    int tmp = 0;
    bool bus = false;  // an access may reach the bus (address not a constant in work RAM)

    std::string constant(uint32_t a, int sz) {
        if ((a & 0xFF0000) != 0x100000 || (sz == 4 && (a & 0xFFFF) > 0xFFFC)) bus = true;
        return hexu(a);
    }

    std::string var(const char* p) { return std::string(p) + std::to_string(tmp++); }
    static const char* sz_t(int sz) { return sz == 1 ? "1" : sz == 2 ? "2" : "4"; }
    static std::string mask(int sz) { return sz == 1 ? "0xffu" : sz == 2 ? "0xffffu" : "0xffffffffu"; }
    uint32_t word() {
        const uint32_t w = rom16(rom, ext);
        ext += 2;
        return w;
    }
    static std::string hexu(uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%xu", v);
        return b;
    }
    std::string index_expr(uint32_t w) {
        const unsigned x = (w >> 12) & 15;
        std::string r = x < 8 ? "cpu68k.d[" + std::to_string(x) + "]" : "cpu68k.a[" + std::to_string(x & 7) + "]";
        if (!(w & 0x800)) r = "uint32_t(int32_t(int16_t(uint16_t(" + r + "))))";
        return "(" + r + " + " + hexu(sext8(w & 0xFF)) + ")";
    }
    // Address of a memory operand; -(An)/(An)+ update the register here.
    bool addr(int mode, int reg, int sz, std::string& out) {
        const int step = (sz == 1 && reg == 7) ? 2 : sz;
        const std::string an = "cpu68k.a[" + std::to_string(reg) + "]";
        out = var("a");
        if (mode != 7 || reg == 3) bus = true;
        switch (mode) {
        case 2: s += "const uint32_t " + out + " = " + an + "; "; return true;
        case 3: s += "const uint32_t " + out + " = " + an + "; " + an + " = " + out + " + " + std::to_string(step) + "u; "; return true;
        case 4: s += an + " -= " + std::to_string(step) + "u; const uint32_t " + out + " = " + an + "; "; return true;
        case 5: s += "const uint32_t " + out + " = " + an + " + " + hexu(sext16(word())) + "; "; return true;
        case 6: { const uint32_t w = word(); s += "const uint32_t " + out + " = " + an + " + " + index_expr(w) + "; "; return true; }
        case 7:
            switch (reg) {
            case 0: out = constant(sext16(word()), sz); return true;
            case 1: { const uint32_t hi = word(); out = constant((hi << 16) | word(), sz); return true; }
            case 2: { const uint32_t base = ext; out = constant(base + sext16(word()), sz); return true; }
            case 3: { const uint32_t base = ext; const uint32_t w = word(); s += "const uint32_t " + out + " = " + hexu(base) + " + " + index_expr(w) + "; "; return true; }
            }
        }
        return false;
    }
    // Value of a source operand, zero-extended.
    bool read(int mode, int reg, int sz, std::string& out) {
        // Registers are read now: a destination's register step comes later (MOVE.W A3,-(A3)).
        if (mode == 0 || mode == 1) {
            out = var("v");
            s += "const uint32_t " + out + " = cpu68k." + (mode == 0 ? "d[" : "a[") + std::to_string(reg) + "] & " +
                 mask(sz) + "; ";
            return true;
        }
        if (mode == 7 && reg == 4) {
            uint32_t v = word();
            if (sz == 1) v &= 0xFF;
            else if (sz == 4) v = (v << 16) | word();
            out = hexu(v);
            return true;
        }
        std::string a;
        if (!addr(mode, reg, sz, a)) return false;
        out = var("v");
        s += "const uint32_t " + out + " = zbt::rd<" + sz_t(sz) + ">(" + a + "); ";
        return true;
    }
    void write_mem(int sz, const std::string& a, const std::string& v) {
        s += std::string("zbt::wr<") + sz_t(sz) + ">(" + a + ", " + v + "); ";
    }
};

bool data_alterable_mem(int mode, int reg) { return mode >= 2 && (mode < 7 || reg <= 1); }

// Statements for the instruction, without its cycles; false leaves it to the handler.
// Instructions that change no condition code in the native forms below.
bool flag_transparent(const Insn& in) {
    const uint32_t op = in.op;
    const std::string& n = in.handler;
    return starts(n, "lea_") || starts(n, "pea_") || starts(n, "movea_") || starts(n, "adda_") || starts(n, "suba_") ||
           ((starts(n, "addq_") || starts(n, "subq_")) && ((op >> 3) & 7) == 1);
}

bool fast_form(const uint8_t* rom, const Insn& in, std::string& out, bool flags_dead = false, bool* may_bus = nullptr);

// Whether N, Z, V and C as left by the instruction at addr are overwritten
// on its only way on before anything reads them (X is always stored).
bool flags_dead_after(const uint8_t* rom, const Translation& t, const Insn& in) {
    uint32_t p = in.addr + in.len;
    for (int k = 0; k < 8; k++) {
        auto it = t.insns.find(p);
        if (it == t.insns.end() || page_of(p) != page_of(in.addr)) return false;
        const Insn& x = it->second;
        std::string dummy;
        if (x.kind == InsnKind::Moveq) return true;
        if (x.kind != InsnKind::Handler || !fast_form(rom, x, dummy)) return false;
        if (!flag_transparent(x)) return true;
        p += x.len;
    }
    return false;
}

bool fast_form(const uint8_t* rom, const Insn& in, std::string& out, bool flags_dead, bool* may_bus) {
    const uint32_t op = in.op;
    const int smode = (op >> 3) & 7, sreg = op & 7;
    const int x = (op >> 9) & 7;
    EaGen g{rom, in.addr + 2, "", 0};
    // N and Z from a result, V and C cleared: nothing when they are dead.
    auto lflags = [&](const std::string& T, const std::string& r) {
        return flags_dead ? std::string() : "m68k::set_logic<" + T + ">(" + r + "); ";
    };
    auto D = [](int r) { return "cpu68k.d[" + std::to_string(r) + "]"; };
    auto A = [](int r) { return "cpu68k.a[" + std::to_string(r) + "]"; };
    const std::string& n = in.handler;
    auto sz_of = [](int bits) { return bits == 0 ? 1 : bits == 1 ? 2 : bits == 2 ? 4 : 0; };
    std::string v, a;
    // The destination of a read-modify-write on the source field: the data
    // register's low bits, or the memory operand read once (its address stays
    // in a for the write back).
    auto rmw_source = [&](int sz, std::string& d) {
        const std::string T = EaGen::sz_t(sz), M = EaGen::mask(sz);
        if (smode == 0) {
            d = "(" + D(sreg) + " & " + M + ")";
            return true;
        }
        if (!data_alterable_mem(smode, sreg) || !g.addr(smode, sreg, sz, a)) return false;
        d = g.var("d");
        g.s += "const uint32_t " + d + " = zbt::rd<" + T + ">(" + a + "); ";
        return true;
    };

    // MOVE, MOVEA
    if ((op >> 12) >= 1 && (op >> 12) <= 3 && (starts(n, "move_") || starts(n, "movea_"))) {
        const int sz = (op >> 12) == 1 ? 1 : (op >> 12) == 3 ? 2 : 4;
        const int dmode = (op >> 6) & 7, dreg = x;
        if (!g.read(smode, sreg, sz, v)) return false;
        if (dmode == 1) {
            g.s += A(dreg) + " = m68k::sext<" + EaGen::sz_t(sz) + ">(" + v + "); ";
        } else {
            if (dmode == 0) g.s += std::string("m68k::write_dn<") + EaGen::sz_t(sz) + ">(" + std::to_string(dreg) + ", " + v + "); ";
            else if (sz == 4 && dmode == 4) {
                // A long pushed through -(An) goes out low word first.
                g.bus = true;
                g.s += A(dreg) + " -= 4u; zbt::wr<2>(" + A(dreg) + " + 2u, " + v + "); zbt::wr<2>(" + A(dreg) + ", " + v + " >> 16); ";
            } else {
                if (!g.addr(dmode, dreg, sz, a)) return false;
                g.write_mem(sz, a, v);
            }
            g.s += lflags(EaGen::sz_t(sz), v);
        }
        out = g.s;
        if (may_bus) *may_bus = g.bus;
        return true;
    }
    const uint32_t line = op >> 12;
    const int opmode = (op >> 6) & 7;
    // ADD, SUB, CMP, AND, OR <ea>,Dn; ADD, SUB, AND, OR, EOR Dn,<ea>; ADDA, SUBA, CMPA
    if ((line == 0xD || line == 0x9 || line == 0xB || line == 0xC || line == 0x8) &&
        (starts(n, "add") || starts(n, "sub") || starts(n, "cmp") || starts(n, "and") || starts(n, "or") || starts(n, "eor")) &&
        !starts(n, "addx") && !starts(n, "subx") && !starts(n, "cmpm")) {
        const char* mn = line == 0xD ? "add" : line == 0x9 ? "sub" : line == 0xB ? (opmode >= 4 && opmode <= 6 ? "eor" : "cmp")
                       : line == 0xC ? "and" : "or";
        if (opmode == 3 || opmode == 7) {
            if (line == 0xC || line == 0x8) return false;  // MULU/MULS/DIVU/DIVS
            const int sz = opmode == 3 ? 2 : 4;
            if (!g.read(smode, sreg, sz, v)) return false;
            const std::string sv = "m68k::sext<" + std::string(EaGen::sz_t(sz)) + ">(" + v + ")";
            if (line == 0xD) g.s += A(x) + " += " + sv + "; ";
            else if (line == 0x9) g.s += A(x) + " -= " + sv + "; ";
            else g.s += "m68k::do_cmp<4>(" + sv + ", " + A(x) + "); ";
            out = g.s;
        if (may_bus) *may_bus = g.bus;
            return true;
        }
        const int sz = sz_of(opmode & 3);
        const std::string T = EaGen::sz_t(sz), M = EaGen::mask(sz);
        const bool logic = line == 0xC || line == 0x8 || std::string(mn) == "eor";
        const char* lop = line == 0xC ? " & " : line == 0x8 ? " | " : " ^ ";
        if (opmode <= 2) {
            if (!g.read(smode, sreg, sz, v)) return false;
            if (logic) {
                const std::string r = g.var("r");
                g.s += "const uint32_t " + r + " = (" + D(x) + lop + v + ") & " + M + "; m68k::write_dn<" + T + ">(" +
                       std::to_string(x) + ", " + r + "); " + lflags(T, r);
            } else if (line == 0xB) {
                g.s += "m68k::do_cmp<" + T + ">(" + v + ", " + D(x) + " & " + M + "); ";
            } else {
                g.s += "m68k::write_dn<" + T + ">(" + std::to_string(x) + ", m68k::do_" + mn + "<" + T + ">(" + v + ", " +
                       D(x) + " & " + M + ")); ";
            }
            out = g.s;
        if (may_bus) *may_bus = g.bus;
            return true;
        }
        // Dn,<ea>
        if (smode == 1) return false;
        if (smode == 0 && !logic) return false;  // ADDX/SUBX
        if (smode == 0 && line != 0xB) return false;  // ABCD/SBCD/EXG
        const std::string sv = logic ? D(x) : "(" + D(x) + " & " + M + ")";
        const std::string r = g.var("r");
        if (smode == 0) {
            g.s += "const uint32_t " + r + " = (" + D(sreg) + lop + sv + ") & " + M + "; " + lflags(T, r) +
                   "m68k::write_dn<" + T + ">(" + std::to_string(sreg) + ", " + r + "); ";
            out = g.s;
        if (may_bus) *may_bus = g.bus;
            return true;
        }
        if (!data_alterable_mem(smode, sreg)) return false;
        const std::string s0 = g.var("s");
        g.s += "const uint32_t " + s0 + " = " + sv + "; ";
        if (!g.addr(smode, sreg, sz, a)) return false;
        const std::string d = g.var("d");
        g.s += "const uint32_t " + d + " = zbt::rd<" + T + ">(" + a + "); ";
        if (logic) {
            g.s += "const uint32_t " + r + " = (" + d + lop + s0 + ") & " + M + "; " + lflags(T, r);
        } else {
            g.s += "const uint32_t " + r + " = m68k::do_" + mn + "<" + T + ">(" + s0 + ", " + d + "); ";
        }
        g.write_mem(sz, a, r);
        out = g.s;
        if (may_bus) *may_bus = g.bus;
        return true;
    }
    // ADDQ, SUBQ
    if (line == 0x5 && ((op >> 6) & 3) != 3 && (starts(n, "addq") || starts(n, "subq"))) {
        const int sz = sz_of((op >> 6) & 3);
        const std::string T = EaGen::sz_t(sz), M = EaGen::mask(sz);
        const uint32_t q = ((x - 1) & 7) + 1;
        const bool sub = op & 0x100;
        if (smode == 1) {
            g.s += A(sreg) + (sub ? " -= " : " += ") + std::to_string(q) + "u; ";
        } else if (smode == 0) {
            g.s += "m68k::write_dn<" + T + ">(" + std::to_string(sreg) + ", m68k::do_" + (sub ? "sub" : "add") + "<" + T +
                   ">(" + std::to_string(q) + "u, " + D(sreg) + " & " + M + ")); ";
        } else {
            if (!data_alterable_mem(smode, sreg) || !g.addr(smode, sreg, sz, a)) return false;
            const std::string d = g.var("d");
            g.s += "const uint32_t " + d + " = zbt::rd<" + T + ">(" + a + "); ";
            g.write_mem(sz, a, "m68k::do_" + std::string(sub ? "sub" : "add") + "<" + T + ">(" + std::to_string(q) + "u, " + d + ")");
        }
        out = g.s;
        if (may_bus) *may_bus = g.bus;
        return true;
    }
    // ORI, ANDI, SUBI, ADDI, EORI, CMPI to Dn or memory
    if (line == 0 && ((op >> 6) & 3) != 3 && !(op & 0x100) &&
        (starts(n, "ori_") || starts(n, "andi_") || starts(n, "subi_") || starts(n, "addi_") || starts(n, "eori_") ||
         starts(n, "cmpi_"))) {
        const int kind = (op >> 9) & 7;  // 0 or 1 and 2 sub 3 add 5 eor 6 cmp
        const int sz = sz_of((op >> 6) & 3);
        const std::string T = EaGen::sz_t(sz), M = EaGen::mask(sz);
        std::string imm;
        if (!g.read(7, 4, sz, imm)) return false;
        std::string d;
        if (!rmw_source(sz, d)) return false;
        const std::string r = g.var("r");
        switch (kind) {
        case 0: g.s += "const uint32_t " + r + " = " + d + " | " + imm + "; " + lflags(T, r); break;
        case 1: g.s += "const uint32_t " + r + " = " + d + " & " + imm + "; " + lflags(T, r); break;
        case 5: g.s += "const uint32_t " + r + " = " + d + " ^ " + imm + "; " + lflags(T, r); break;
        case 2: g.s += "const uint32_t " + r + " = m68k::do_sub<" + T + ">(" + imm + ", " + d + "); "; break;
        case 3: g.s += "const uint32_t " + r + " = m68k::do_add<" + T + ">(" + imm + ", " + d + "); "; break;
        case 6: g.s += "m68k::do_cmp<" + T + ">(" + imm + ", " + d + "); "; break;
        default: return false;
        }
        if (kind != 6) {
            if (smode == 0) g.s += "m68k::write_dn<" + T + ">(" + std::to_string(sreg) + ", " + r + "); ";
            else g.write_mem(sz, a, r);
        }
        out = g.s;
        if (may_bus) *may_bus = g.bus;
        return true;
    }
    // TST, CLR, NOT, NEG
    if (line == 4 && ((op >> 6) & 3) != 3 &&
        (starts(n, "tst_") || starts(n, "clr_") || starts(n, "not_") || starts(n, "neg_"))) {
        const int sz = sz_of((op >> 6) & 3);
        const std::string T = EaGen::sz_t(sz), M = EaGen::mask(sz);
        if (starts(n, "tst_")) {
            if (!g.read(smode, sreg, sz, v)) return false;
            g.s += lflags(T, v);
        } else if (starts(n, "clr_")) {
            if (smode == 0) g.s += "m68k::write_dn<" + T + ">(" + std::to_string(sreg) + ", 0u); ";
            else {
                if (!data_alterable_mem(smode, sreg) || !g.addr(smode, sreg, sz, a)) return false;
                g.write_mem(sz, a, "0u");
            }
            if (!flags_dead) g.s += "cpu68k.n = cpu68k.not_z = cpu68k.v = cpu68k.c = 0; ";
        } else {
            const bool neg = starts(n, "neg_");
            std::string d;
            if (!rmw_source(sz, d)) return false;
            const std::string r = g.var("r");
            if (neg) g.s += "const uint32_t " + r + " = 0u - " + d + "; m68k::set_sub<" + T + ">(" + d + ", 0u, " + r + "); ";
            else g.s += "const uint32_t " + r + " = ~" + d + " & " + M + "; " + lflags(T, r);
            if (smode == 0) g.s += "m68k::write_dn<" + T + ">(" + std::to_string(sreg) + ", " + r + "); ";
            else g.write_mem(sz, a, r);
        }
        out = g.s;
        if (may_bus) *may_bus = g.bus;
        return true;
    }
    // LEA, PEA
    if ((op & 0xF1C0) == 0x41C0 && starts(n, "lea_")) {
        if (!g.addr(smode, sreg, 4, a)) return false;
        g.s += A(x) + " = " + a + "; ";
        out = g.s;
        if (may_bus) *may_bus = g.bus;
        return true;
    }
    if ((op & 0xFFC0) == 0x4840 && smode >= 2 && starts(n, "pea_")) {
        if (!g.addr(smode, sreg, 4, a)) return false;
        const std::string t = g.var("p");
        g.bus = true;
        g.s += "const uint32_t " + t + " = " + a + "; cpu68k.a[7] -= 4u; zbt::wr<4>(cpu68k.a[7], " + t + "); ";
        out = g.s;
        if (may_bus) *may_bus = g.bus;
        return true;
    }
    // EXT, SWAP: registers only.
    if (may_bus) *may_bus = false;
    if ((op & 0xFFF8) == 0x4880 && starts(n, "ext_w")) {
        out = "{ const uint32_t v = m68k::sext<1>(" + D(sreg) + ") & 0xffffu; m68k::write_dn<2>(" + std::to_string(sreg) +
              ", v); m68k::set_logic<2>(v); } ";
        return true;
    }
    if ((op & 0xFFF8) == 0x48C0 && starts(n, "ext_l")) {
        out = "{ const uint32_t v = m68k::sext<2>(" + D(sreg) + "); " + D(sreg) + " = v; m68k::set_logic<4>(v); } ";
        return true;
    }
    if ((op & 0xFFF8) == 0x4840 && starts(n, "swap")) {
        out = "{ const uint32_t d = " + D(sreg) + "; const uint32_t v = (d >> 16) | (d << 16); " + D(sreg) +
              " = v; m68k::set_logic<4>(v); } ";
        return true;
    }
    return false;
}


struct PageWriter {
    PageWriter(const Translation& tr, const TranslateOptions& o) : t(tr), opt(o) {}
    const uint8_t* rom = nullptr;
    const Translation& t;
    const TranslateOptions& opt;
    std::string ns;
    uint32_t page;
    std::string unit;
    std::set<uint32_t> labels;
    std::ostringstream body;
    uint32_t fault_cycle_at = ~0u, fault_flag_at = ~0u;
    std::string fault_flag_code;
    std::set<uint32_t> fault_order_at;

    bool in_page(uint32_t a) const { return page_of(a) == page && t.insns.count(a); }

    // Block end towards a constant address.
    std::string chain(uint32_t target) {
        target &= 0xFFFFFF;
        char ret[64];
        std::snprintf(ret, sizeof ret, "return 0x%06xu | BLOCK_END_FLAG;", target);
        if (in_page(target)) {
            labels.insert(target);
            return "if (core_cycles < core_deadline) goto " + label(target) + "; " + ret;
        }
        return ret;
    }

    // Straight on to the next instruction; emitted_next is the address of
    // the instruction emitted right after this one.
    std::string fall(uint32_t next, uint32_t emitted_next) {
        next &= 0xFFFFFF;
        if (in_page(next)) {
            if (next == emitted_next) return "";
            labels.insert(next);
            return "goto " + label(next) + ";";
        }
        char b[48];
        std::snprintf(b, sizeof b, "return 0x%06xu;", next);
        return b;
    }

    int base(const Insn& in) const { return cpu68k_op_cycles[0][in.op]; }

    std::string handler_call(const Insn& in, int extra_cycles = 0) {
        char b[256];
        std::snprintf(b, sizeof b, "zbt::run_handler(0x%06xu, 0x%04xu, op68k_%s, %d);", in.addr, in.op,
                      in.handler.c_str(), base(in) + extra_cycles);
        std::string s = b;
        if (fault_order_at.count(in.addr)) {
            // Deliberate fault: the access sees two cycles of the previous instruction missing.
            s = "core_cycles -= 2; " + s + " core_cycles += 2;";
        }
        return s;
    }

    // Cycles of earlier register-only instructions not yet added to
    // core_cycles; added before anything that can call out of the page, before
    // every label and every block end.
    int pending = 0;
    std::string flush() {
        if (!pending) return "";
        const std::string r = "core_cycles += " + std::to_string(pending) + "; ";
        pending = 0;
        return r;
    }

    void emit(const Insn& in, uint32_t emitted_next) {
        const uint32_t next = in.addr + in.len;
        const int fault_cycle = in.addr == fault_cycle_at ? 1 : 0;
        std::string code;
        char b[512];
        if (labels_needed.count(in.addr) && pending) body << "    " << flush() << "\n";
        switch (in.kind) {
        case InsnKind::Handler: {
            const bool dead = in.addr != fault_flag_at && flags_dead_after(rom, t, in);
            bool bus = true;
            if (!fault_order_at.count(in.addr) && fast_form(rom, in, code, dead, &bus)) {
                // Memory may reach the bus: the clock must hold every earlier instruction.
                if (bus) code = flush() + "{ " + code + "}";
                else code = "{ " + code + "}";
                pending += base(in) + fault_cycle;
            } else {
                code = flush() + handler_call(in, fault_cycle);
            }
            if (in.addr == fault_flag_at) code += " " + fault_flag_code;
            const std::string f = fall(next, emitted_next);
            if (!f.empty()) code += " " + flush() + f;
            break;
        }
        case InsnKind::Moveq: {
            std::snprintf(b, sizeof b, "m68k::sem_moveq(%u, 0x%02xu);", (in.op >> 9) & 7, in.op & 0xFF);
            code = b;
            pending += base(in) + fault_cycle;
            if (in.addr == fault_flag_at) code += " " + fault_flag_code;
            const std::string f = fall(next, emitted_next);
            if (!f.empty()) code += " " + flush() + f;
            break;
        }
        case InsnKind::Interp:
            code = flush();
            if (in.tail) {
                std::snprintf(b, sizeof b, "return interp_step(0x%06xu, 0);", in.addr);
                code += b;
            } else {
                std::snprintf(b, sizeof b, "{ const uint32_t r = interp_step(0x%06xu, 0); if (r != 0x%06xu) return r; }",
                              in.addr, next & 0xFFFFFF);
                code += b;
                code += " " + fall(next, emitted_next);
            }
            break;
        case InsnKind::Bcc: {
            const int nt = base(in) + ((in.op & 0xFF) == 0 ? cpu68k.cyc_bcc_w_not_taken : cpu68k.cyc_bcc_b_not_taken);
            // The cycles still pending are added with the branch's own.
            const int p = pending;
            pending = 0;
            std::snprintf(b, sizeof b, "if (m68k::cond<%d>()) { core_cycles += %d; ", in.cc, p + base(in) + fault_cycle);
            code = b + chain(in.target) + " } ";
            std::snprintf(b, sizeof b, "core_cycles += %d; ", p + nt + fault_cycle);
            code += b + chain(next);
            break;
        }
        case InsnKind::Bra:
            std::snprintf(b, sizeof b, "core_cycles += %d; ", pending + base(in) + fault_cycle);
            pending = 0;
            code = b + chain(in.target);
            break;
        case InsnKind::Bsr:
            std::snprintf(b, sizeof b, "cpu68k.a[7] -= 4; %s_write32(cpu68k.a[7], 0x%06xu); core_cycles += %d; ",
                          unit.c_str(), next, base(in) + fault_cycle);
            code = flush() + b + chain(in.target);
            break;
        case InsnKind::Dbcc: {
            const unsigned r = in.op & 7;
            const int bc = base(in) + fault_cycle;
            code = flush();
            if (in.cc != 1) {
                std::snprintf(b, sizeof b, "if (m68k::cond<%d>()) { core_cycles += %d; ", in.cc, bc);
                code += b + chain(next) + " } ";
            }
            std::snprintf(b, sizeof b,
                          "{ const uint32_t n = (cpu68k.d[%u] - 1) & 0xffffu; cpu68k.d[%u] = (cpu68k.d[%u] & 0xffff0000u) | n; "
                          "if (n == 0xffffu) { core_cycles += %d; ",
                          r, r, r, bc + cpu68k.cyc_dbcc_false_exp);
            code += b + chain(next) + " } ";
            std::snprintf(b, sizeof b, "core_cycles += %d; ", bc + cpu68k.cyc_dbcc_false_noexp);
            code += b + chain(in.target) + " }";
            break;
        }
        case InsnKind::Rts:
            std::snprintf(b, sizeof b,
                          "{ const uint32_t v = %s_read32(cpu68k.a[7]); cpu68k.a[7] += 4; core_cycles += %d; "
                          "return (v & 0xffffffu) | BLOCK_END_FLAG; }",
                          unit.c_str(), base(in) + fault_cycle);
            code = flush() + b;
            break;
        case InsnKind::Computed:
            code = flush() + handler_call(in, fault_cycle) + " return (cpu68k.pc & 0xffffffu) | BLOCK_END_FLAG;";
            break;
        }
        if (labels_needed.count(in.addr)) body << label(in.addr) << ":\n";
        body << "    " << code << "  // " << hex6(in.addr) << " " << in.text << "\n";
    }

    std::set<uint32_t> labels_needed;
};

// The instructions where a deliberate fault goes: on the straight path from
// the reset vector (or, failing that, from the first entry that has one), so
// that every program runs them.
void pick_faults(const Translation& t, uint32_t reset, const std::string& fault, uint32_t& cycle_at,
                 uint32_t& flag_at, std::set<uint32_t>& order_at) {
    if (fault.empty()) return;
    if (fault == "order") {
        // Every instruction with a constant address in the board's I/O space.
        for (auto& [addr, in] : t.insns) {
            if (in.kind != InsnKind::Handler) continue;
            const std::string& s = in.text;
            for (size_t i = s.find('$'); i != std::string::npos; i = s.find('$', i + 1)) {
                const unsigned long v = std::strtoul(s.c_str() + i + 1, nullptr, 16);
                if (v >= 0x200000 && v <= 0xFFFFFF && (i == 0 || s[i - 1] != '#')) order_at.insert(addr);
            }
        }
        // A program that reaches the board only through registers: every
        // instruction with a memory operand.
        if (order_at.empty())
            for (auto& [addr, in] : t.insns)
                if (in.kind == InsnKind::Handler && in.text.find('(') != std::string::npos) order_at.insert(addr);
        return;
    }
    std::vector<uint32_t> starts_at{reset};
    starts_at.insert(starts_at.end(), t.entries.begin(), t.entries.end());
    for (uint32_t p : starts_at) {
        for (int k = 0; k < 256; k++) {
            auto it = t.insns.find(p);
            if (it == t.insns.end()) break;
            const Insn& x = it->second;
            auto nx = t.insns.find(p + x.len);
            const bool plain = x.kind == InsnKind::Handler || x.kind == InsnKind::Moveq;
            if (fault == "cycle" && plain) {
                cycle_at = p;
                return;
            }
            if (fault == "flag" && plain && nx != t.insns.end() && nx->second.kind == InsnKind::Bcc &&
                (starts(x.handler, "cmp") || starts(x.handler, "tst"))) {
                flag_at = p;
                return;
            }
            if (!plain && x.kind != InsnKind::Interp && x.kind != InsnKind::Bsr) break;
            p += x.len;
        }
    }
}

}  // namespace

void generate_sources(const uint8_t* rom, const Translation& t, const std::string& name, const TranslateOptions& opt,
                      std::map<std::string, std::string>& files) {
    const std::string ns = "zb_" + name;
    uint32_t cycle_at = ~0u, flag_at = ~0u;
    std::set<uint32_t> order_at;
    pick_faults(t, t.reset, opt.fault, cycle_at, flag_at, order_at);
    std::set<int> units;
    uint32_t entries_total = 0;
    for (auto& [page, ps] : t.pages) {
        units.insert(int(page >> 16));
        entries_total += ps.entries;
        PageWriter w(t, opt);
        w.ns = ns;
        w.page = page;
        w.rom = rom;
        w.fault_cycle_at = cycle_at;
        w.fault_flag_at = flag_at;
        if (flag_at != ~0u) {
            // The one flag bit the branch after it reads.
            const int cc = t.insns.at(flag_at + t.insns.at(flag_at).len).cc;
            w.fault_flag_code = cc <= 5   ? "cpu68k.c ^= 0x100u;"
                                : cc <= 7 ? "cpu68k.not_z = cpu68k.not_z ? 0u : 1u;"
                                : cc <= 9 ? "cpu68k.v ^= 0x80u;"
                                          : "cpu68k.n ^= 0x80u;";
        }
        w.fault_order_at = order_at;
        char unit[32];
        std::snprintf(unit, sizeof unit, "unit%d", int(page >> 16));
        w.unit = unit;
        // Labels: entries and every in-page target; computed in a first pass.
        std::vector<const Insn*> list;
        for (auto it = t.insns.lower_bound(page); it != t.insns.end() && it->first < page + TR_PAGE_SIZE; ++it)
            list.push_back(&it->second);
        for (size_t i = 0; i < list.size(); i++) w.emit(*list[i], i + 1 < list.size() ? list[i + 1]->addr : ~0u);
        for (auto it = t.entries.lower_bound(page); it != t.entries.end() && *it < page + TR_PAGE_SIZE; ++it)
            w.labels.insert(*it);
        w.labels_needed = w.labels;
        w.body.str("");
        for (size_t i = 0; i < list.size(); i++) w.emit(*list[i], i + 1 < list.size() ? list[i + 1]->addr : ~0u);

        std::ostringstream s;
        char fname[64];
        std::snprintf(fname, sizeof fname, "page_%06x", page);
        s << "// Generated by zb_translate from the program ROM: page " << hex6(page) << "-" << hex6(page + TR_PAGE_SIZE - 1)
          << ". Do not edit.\n";
        s << "#include \"page_support.h\"\n\n";
        s << "#pragma GCC diagnostic ignored \"-Wunused-label\"\n";
        s << "namespace " << ns << " {\n";
        s << "uint32_t " << unit << "_read32(uint32_t a);\n";
        s << "void " << unit << "_write32(uint32_t a, uint32_t v);\n\n";
        // Flattened: the flag, condition and memory helpers must not stay calls
        // in a function this large.
        s << "__attribute__((flatten)) uint32_t " << fname << "(uint32_t pc) {\n";
        s << "    switch (pc) {\n";
        for (auto it = t.entries.lower_bound(page); it != t.entries.end() && *it < page + TR_PAGE_SIZE; ++it)
            s << "    case " << hex6(*it) << ": goto " << label(*it) << ";\n";
        s << "    default: return interp_step(pc, 1);\n    }\n";
        s << w.body.str();
        s << "}\n}  // namespace " << ns << "\n";
        files[std::string(fname) + ".cpp"] = s.str();
    }

    for (int u : units) {
        std::ostringstream s;
        s << "// Generated by zb_translate: memory accessors of ROM unit " << u << ". Do not edit.\n";
        s << "#include \"page_support.h\"\n\nnamespace " << ns << " {\n";
        const std::string p = "unit" + std::to_string(u);
        s << "uint32_t " << p << "_read8(uint32_t a) {\n"
          << "    if ((a & 0xff0000u) == 0x100000u) return core_work_ram[a & 0xffffu];\n"
          << "    a &= 0xffffffu;\n"
          << "    if (a <= 0x0fffffu) return core_program_rom[a];\n"
          << "    return bus_read8(a);\n}\n";
        s << "uint32_t " << p << "_read16(uint32_t a) {\n"
          << "    if ((a & 0xff0000u) == 0x100000u) return zbt::be16(core_work_ram + (a & 0xfffeu));\n"
          << "    if ((a & 0xffffffu) <= 0x0fffffu) return zbt::be16(core_program_rom + (a & 0xfffffeu));\n"
          << "    return bus_read16(a & 0xffffffu);\n}\n";
        s << "uint32_t " << p << "_read32(uint32_t a) {\n"
          << "    if ((a & 0xff0000u) == 0x100000u && (a & 0xffffu) <= 0xfffcu) return zbt::be32(core_work_ram + (a & 0xfffeu));\n"
          << "    if ((a & 0xffffffu) <= 0x0ffffbu) return zbt::be32(core_program_rom + (a & 0xfffffeu));\n"
          << "    return bus_read32(a & 0xffffffu);\n}\n";
        s << "void " << p << "_write16(uint32_t a, uint32_t v) {\n"
          << "    if ((a & 0xff0000u) == 0x100000u) { zbt::put16(core_work_ram + (a & 0xfffeu), v); return; }\n"
          << "    bus_write16(a & 0xffffffu, v & 0xffffu);\n}\n";
        s << "void " << p << "_write32(uint32_t a, uint32_t v) {\n"
          << "    if ((a & 0xff0000u) == 0x100000u && (a & 0xffffu) <= 0xfffcu) { zbt::put32(core_work_ram + (a & 0xfffeu), v); return; }\n"
          << "    bus_write32(a & 0xffffffu, v);\n}\n";
        s << "}  // namespace " << ns << "\n";
        files["unit" + std::to_string(u) + ".cpp"] = s.str();
    }

    std::ostringstream s;
    s << "// Generated by zb_translate: the page table of \"" << name << "\". Do not edit.\n";
    s << "#include \"translated.h\"\n\nnamespace " << ns << " {\n";
    for (auto& [page, ps] : t.pages) {
        (void)ps;
        char b[64];
        std::snprintf(b, sizeof b, "uint32_t page_%06x(uint32_t pc);\n", page);
        s << b;
    }
    s << "const PageFn pages[PAGE_TABLE_SIZE] = {\n";
    for (int i = 0; i < 2048; i++) {
        const uint32_t page = uint32_t(i) << 13;
        if (t.pages.count(page)) {
            char b[64];
            std::snprintf(b, sizeof b, "    /* %d */ page_%06x,\n", i, page);
            s << b;
        } else if (i < 2047 && t.pages.lower_bound(page) == t.pages.end()) {
            break;  // the rest stays null
        } else {
            s << "    nullptr,\n";
        }
    }
    s << "};\n}  // namespace " << ns << "\n\n";
    char b[512];
    std::snprintf(b, sizeof b, "extern const TranslatedTable zb_table_%s = {\"%s\", 0x%08xu, %s::pages, %uu, %uu, %uu, %uu};\n",
                  name.c_str(), name.c_str(), t.program_crc, ns.c_str(), t.page_count, entries_total, t.native,
                  (unsigned)t.interpreted.size());
    s << b;
    files["table.cpp"] = s.str();

    std::ostringstream j;
    j << "{\"native\": " << t.native << ", \"interpreted\": " << t.interpreted.size() << ", \"entries\": " << entries_total
      << ", \"pages\": [";
    bool first = true;
    for (auto& [page, ps] : t.pages) {
        j << (first ? "" : ", ") << "{\"index\": " << (page >> 13) << ", \"address\": \"" << hex6(page)
          << "\", \"entries\": " << ps.entries << ", \"native\": " << ps.native << ", \"interpreted\": " << ps.interpreted
          << "}";
        first = false;
    }
    j << "]}\n";
    files["stats.json"] = j.str();
}

/*
 * Reads a JSON manifest that describes the code pages of a 68000 program, then checks it at two
 * levels. manifest_parse turns text into Manifest records and stops at the first bad value,
 * reporting it with a dotted path to where it sits; manifest_load only reads a file and hands its
 * text on. manifest_check looks at the manifest alone and collects every inconsistency it finds:
 * page numbering and names, entry lists and their bounds, interpreted instructions, transfers
 * between pages and fall-through into the next page. manifest_verify compares each page against a
 * TranslationView and disassembles the program ROM to say what actually lies at each address that
 * does not match.
 */
#include "manifest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ext/dasm.h"

using nlohmann::json;

// Prints at least six lower-case hex digits, so 0x430 becomes "0x000430"; wider values just grow
// longer, and the buffer holds any 32-bit value.
std::string manifest_hex(uint32_t address) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06x", address);
    return buf;
}

namespace {

// Raised inside the parser only; manifest_parse turns it into the error text.
struct LoadError {
    // Already holds the location path, so the catch site prints it unchanged.
    std::string what;
};

// Every parse fault unwinds through here, so parsing ends at the first one; the text reads "where:
// what", with where a path such as "m.json.pages[3].entries[0]".
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw LoadError{where + ": " + what}; }

// Only checks that the member is present; each caller checks the type of the value it gets back.
const json& field(const json& obj, const char* name, const std::string& where) {
    auto it = obj.find(name);
    if (it == obj.end()) fail(where, std::string("missing \"") + name + "\"");
    return *it;
}

// Addresses are strings "0x" plus up to six hex digits: 68000 addresses of 24 bits.
uint32_t parse_address(const json& v, const std::string& where) {
    // Accepts "0x" or "0X" and one to six hex digits (a total length of 3 to 8), so the value
    // never exceeds 0xFFFFFF. "0x000430" gives 0x430; "0x43" gives 0x43, which is odd and so
    // rejected.
    if (!v.is_string()) fail(where, "expected an address string like \"0x000430\", found " + std::string(v.type_name()));
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() < 3 || s.size() > 8 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        fail(where, "\"" + s + "\" is not an address of the form 0x000430");
    uint32_t value = 0;
    for (size_t i = 2; i < s.size(); ++i) {
        char c = s[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) fail(where, "\"" + s + "\" is not an address of the form 0x000430");
        // Accumulates digit by digit; isxdigit has already passed, so tolower maps a-f and A-F to
        // 10..15.
        value = value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    if (value & 1) fail(where, "odd address " + s + " (68000 code lies at even addresses)");
    return value;
}

std::optional<uint32_t> parse_optional_address(const json& obj, const char* name, const std::string& where) {
    auto it = obj.find(name);
    // A null value counts as absent, the same as a missing key; any other value must be a valid
    // address.
    if (it == obj.end() || it->is_null()) return std::nullopt;
    return parse_address(*it, where + "." + name);
}

int parse_int(const json& v, const std::string& where, int lo, int hi) {
    if (!v.is_number_integer()) fail(where, "expected an integer, found " + std::string(v.type_name()));
    // Compare in 64 bits so huge values do not wrap into range.
    int64_t x = v.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), INT64_MAX)) : v.get<int64_t>();
    if (x < lo || x > hi) fail(where, std::to_string(x) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(x);
}

std::string parse_string(const json& v, const std::string& where) {
    if (!v.is_string()) fail(where, "expected a string, found " + std::string(v.type_name()));
    return v.get<std::string>();
}

std::vector<uint32_t> parse_address_list(const json& obj, const char* name, const std::string& where, bool required) {
    std::vector<uint32_t> out;
    auto it = obj.find(name);
    // A missing optional list gives an empty vector; a value that is present but is not an array
    // always fails.
    if (it == obj.end()) {
        if (required) fail(where, std::string("missing \"") + name + "\"");
        return out;
    }
    std::string w = where + "." + name;
    if (!it->is_array()) fail(w, "expected an array, found " + std::string(it->type_name()));
    // Each element gets its own indexed path, such as ".entries[2]", so the message points at the
    // bad element.
    for (size_t i = 0; i < it->size(); ++i) out.push_back(parse_address((*it)[i], w + "[" + std::to_string(i) + "]"));
    return out;
}

ManifestInterp parse_interp(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where, "expected an object, found " + std::string(v.type_name()));
    ManifestInterp r;
    r.address = parse_address(field(v, "address", where), where + ".address");
    auto m = v.find("mnemonic");
    if (m != v.end() && !m->is_null()) {
        r.mnemonic = parse_string(*m, where + ".mnemonic");
        // Lower-cased here because mnemonic_at lower-cases what the disassembler prints, and
        // manifest_verify compares the two directly.
        for (char& c : r.mnemonic) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Instruction lengths of 2 to 10 bytes are allowed; the odd check below leaves 2, 4, 6, 8 and
    // 10.
    r.length = parse_int(field(v, "length", where), where + ".length", 2, 10);
    if (r.length & 1) fail(where + ".length", "68000 instructions have an even length, found " + std::to_string(r.length));
    std::string form = parse_string(field(v, "form", where), where + ".form");
    // Only these two spellings are accepted; the form becomes the tail flag.
    if (form == "tail")
        r.tail = true;
    else if (form == "call")
        r.tail = false;
    else
        fail(where + ".form", "expected \"tail\" or \"call\", found \"" + form + "\"");
    r.resume = parse_optional_address(v, "resume", where);
    return r;
}

ManifestPage parse_page(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where, "expected an object, found " + std::string(v.type_name()));
    ManifestPage p;
    // Only the range is checked here; manifest_check tests whether the index agrees with the
    // address.
    p.index = parse_int(field(v, "index", where), where + ".index", 0, 2047);
    p.address = parse_address(field(v, "address", where), where + ".address");
    p.function = parse_string(field(v, "function", where), where + ".function");
    p.unit = parse_int(field(v, "unit", where), where + ".unit", 0, 255);
    auto ec = v.find("entry_count");
    // The count stays empty when it is absent or null, and manifest_check then skips every test
    // that uses a count.
    if (ec != v.end() && !ec->is_null()) p.entry_count = parse_int(*ec, where + ".entry_count", 0, 4096);
    p.first_entry = parse_optional_address(v, "first_entry", where);
    p.last_entry = parse_optional_address(v, "last_entry", where);
    p.entries = parse_address_list(v, "entries", where, true);
    p.non_entries = parse_address_list(v, "non_entries", where, false);
    p.transfers_out = parse_address_list(v, "transfers_out", where, false);
    p.added_entries = parse_address_list(v, "added_entries", where, false);
    // Unlike entries, which is required, a missing interpreted list just leaves the page with
    // none.
    auto in = v.find("interpreted");
    if (in != v.end()) {
        if (!in->is_array()) fail(where + ".interpreted", "expected an array, found " + std::string(in->type_name()));
        for (size_t i = 0; i < in->size(); ++i)
            p.interpreted.push_back(parse_interp((*in)[i], where + ".interpreted[" + std::to_string(i) + "]"));
    }
    // Left at its default when absent or null; any other non-boolean value fails.
    auto rn = v.find("runs_into_next");
    if (rn != v.end() && !rn->is_null()) {
        if (!rn->is_boolean()) fail(where + ".runs_into_next", "expected true or false, found " + std::string(rn->type_name()));
        p.runs_into_next = rn->get<bool>();
    }
    return p;
}

std::string page_name(const ManifestPage& p) { return "page " + manifest_hex(p.address) + " (" + p.function + ")"; }

// binary_search needs an ascending list; manifest_check reports entries and added_entries that are
// out of order.
bool contains(const std::vector<uint32_t>& sorted, uint32_t a) { return std::binary_search(sorted.begin(), sorted.end(), a); }

// The subtraction happens only after a >= address, so the unsigned difference cannot wrap.
bool inside(const ManifestPage& p, uint32_t a) { return a >= p.address && a - p.address < MANIFEST_PAGE_SIZE; }

}  // namespace

bool manifest_parse(const std::string& text, const std::string& source, Manifest& out, std::string& error) {
    // Cleared first so that every failure leaves out as an empty manifest.
    out = Manifest{};
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        error = source + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    try {
        if (!doc.is_object()) fail(source, "expected a JSON object at the top, found " + std::string(doc.type_name()));
        // Built in a local and moved only on success, so out never holds a partly filled manifest.
        Manifest m;
        m.program = parse_string(field(doc, "program", source), source + ".program");
        const json& pages = field(doc, "pages", source);
        if (!pages.is_array()) fail(source + ".pages", "expected an array, found " + std::string(pages.type_name()));
        for (size_t i = 0; i < pages.size(); ++i) m.pages.push_back(parse_page(pages[i], source + ".pages[" + std::to_string(i) + "]"));
        out = std::move(m);
        return true;
    } catch (const LoadError& e) {
        error = e.what;
    } catch (const json::exception& e) {
        // Type errors raised by the library's accessors carry no path, only the source name.
        error = source + ": " + e.what();
    }
    return false;
}

bool manifest_load(const std::string& path, Manifest& out, std::string& error) {
    out = Manifest{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // bad() after the copy catches a read error in the middle of the file; an empty file passes
    // here and then fails as invalid JSON.
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return manifest_parse(text.str(), path, out, error);
}

// Never stops early: each problem becomes a message of the form "page 0x... (function): what", and
// an empty result means the manifest is consistent.
std::vector<std::string> manifest_check(const Manifest& m) {
    std::vector<std::string> problems;
    auto report = [&](const ManifestPage& p, const std::string& what) { problems.push_back(page_name(p) + ": " + what); };

    if (m.program.empty()) problems.push_back("the manifest names no program");
    std::map<int, const ManifestPage*> by_index;
    for (size_t i = 0; i < m.pages.size(); ++i) {
        const ManifestPage& p = m.pages[i];
        // On a duplicate index emplace fails, and the first page keeps its slot in the map used
        // for later lookups.
        if (!by_index.emplace(p.index, &p).second) report(p, "index " + std::to_string(p.index) + " appears twice");
        // Compared with the page just before it in file order, so one misplaced page gives a
        // single report.
        if (i > 0 && p.index <= m.pages[i - 1].index) report(p, "pages are not in ascending index order");
        if (p.address != static_cast<uint32_t>(p.index) * MANIFEST_PAGE_SIZE)
            report(p, "index " + std::to_string(p.index) + " does not match the address");
        char fn[32];
        // The expected name follows from the address, so address 0x000400 must be named
        // "page_000400".
        std::snprintf(fn, sizeof fn, "page_%06x", p.address);
        if (p.function != fn) report(p, "function should be named " + std::string(fn));
    }
    // Which page holds an address, and whether it is a listed entry there.
    auto page_of = [&](uint32_t a) -> const ManifestPage* {
        // The page number comes from integer division; an address whose page is not listed gives
        // null.
        auto it = by_index.find(static_cast<int>(a / MANIFEST_PAGE_SIZE));
        return it == by_index.end() ? nullptr : it->second;
    };
    auto is_entry = [&](uint32_t a) {
        const ManifestPage* q = page_of(a);
        // Added entries count as entries here, so resume addresses and transfers may target them.
        return q && (contains(q->entries, a) || contains(q->added_entries, a));
    };

    for (const ManifestPage& p : m.pages) {
        for (size_t i = 0; i < p.entries.size(); ++i) {
            uint32_t a = p.entries[i];
            if (!inside(p, a)) report(p, "entry " + manifest_hex(a) + " lies outside the page");
            // Strictly ascending order is required: an equal neighbour counts as a duplicate and a
            // smaller one as out of order.
            if (i > 0 && a <= p.entries[i - 1])
                report(p, "entry " + manifest_hex(a) + (a == p.entries[i - 1] ? " is listed twice" : " is out of order"));
        }
        // A count may exceed the listed entries but not fall below them; a count of 0 forbids
        // bounds, and a positive count needs both bounds.
        if (p.entry_count) {
            int n = *p.entry_count;
            if (static_cast<size_t>(n) < p.entries.size())
                report(p, std::to_string(p.entries.size()) + " entries listed, more than the entry count " + std::to_string(n));
            if (n == 0 && (p.first_entry || p.last_entry)) report(p, "an entry count of 0 with a first or last entry");
            if (n > 0 && (!p.first_entry || !p.last_entry)) report(p, "entry count given without first and last entry");
        }
        if (p.first_entry && p.last_entry && *p.first_entry > *p.last_entry)
            report(p, "first entry " + manifest_hex(*p.first_entry) + " lies above last entry " + manifest_hex(*p.last_entry));
        // Each bound that is given must lie in the page and must appear in the entry list itself,
        // not only among the added entries.
        for (auto [bound, name] : {std::pair{p.first_entry, "first"}, std::pair{p.last_entry, "last"}}) {
            if (!bound) continue;
            if (!inside(p, *bound)) report(p, std::string(name) + " entry " + manifest_hex(*bound) + " lies outside the page");
            if (!contains(p.entries, *bound)) report(p, std::string(name) + " entry " + manifest_hex(*bound) + " is not in the entry list");
        }
        if (p.first_entry && !p.entries.empty() && p.entries.front() < *p.first_entry)
            report(p, "entry " + manifest_hex(p.entries.front()) + " lies below the first entry " + manifest_hex(*p.first_entry));
        if (p.last_entry && !p.entries.empty() && p.entries.back() > *p.last_entry)
            report(p, "entry " + manifest_hex(p.entries.back()) + " lies above the last entry " + manifest_hex(*p.last_entry));
        if (p.entry_count && static_cast<size_t>(*p.entry_count) == p.entries.size() && p.first_entry && p.last_entry &&
            *p.entry_count == 1 && *p.first_entry != *p.last_entry)
            report(p, "a single entry with different first and last entries");

        for (size_t i = 0; i < p.added_entries.size(); ++i) {
            uint32_t a = p.added_entries[i];
            if (!inside(p, a)) report(p, "added entry " + manifest_hex(a) + " lies outside the page");
            if (i > 0 && a <= p.added_entries[i - 1]) report(p, "added entry " + manifest_hex(a) + " is out of order or listed twice");
            if (contains(p.entries, a)) report(p, "added entry " + manifest_hex(a) + " is already in the entry list");
            // A linear search, because non_entries are never required to be sorted.
            if (std::find(p.non_entries.begin(), p.non_entries.end(), a) != p.non_entries.end())
                report(p, manifest_hex(a) + " is listed both as added entry and as non-entry");
        }
        for (uint32_t a : p.non_entries) {
            if (!inside(p, a)) report(p, "non-entry " + manifest_hex(a) + " lies outside the page");
            if (contains(p.entries, a)) report(p, manifest_hex(a) + " is listed both as entry and as non-entry");
        }

        // Works on a sorted copy, so the order in the file does not matter. seen catches
        // duplicates and prev_end catches overlap: an instruction at 0x430 of 6 bytes ends at
        // 0x436, so one listed at 0x434 overlaps it.
        std::set<uint32_t> seen;
        uint32_t prev_end = 0;
        std::vector<ManifestInterp> sorted = p.interpreted;
        std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return x.address < y.address; });
        for (const ManifestInterp& in : sorted) {
            std::string at = "interpreted instruction at " + manifest_hex(in.address);
            if (!inside(p, in.address)) report(p, at + " lies outside the page");
            if (!seen.insert(in.address).second) report(p, at + " is listed twice");
            else if (in.address < prev_end) report(p, at + " overlaps the one before it");
            // Updated for duplicates as well, so the overlap test always measures against the
            // instruction just before.
            prev_end = in.address + static_cast<uint32_t>(in.length);
            uint32_t next = in.address + static_cast<uint32_t>(in.length);
            // The run loop resumes after a tail-form instruction; a call-form
            // one compares its result with the next instruction's address.
            if (in.tail && in.resume && !is_entry(*in.resume))
                report(p, at + ": resume address " + manifest_hex(*in.resume) + " is not an entry");
            if (!in.tail && in.resume && *in.resume != next)
                report(p, at + ": call form resumes at " + manifest_hex(*in.resume) + ", not at the next instruction " + manifest_hex(next));
            // The run loop comes back after a tail-form instruction.
            if (in.tail && !is_entry(next)) report(p, at + " is in tail form but the address after it, " + manifest_hex(next) + ", is not an entry");
        }

        // Each transfer target must lie in a listed page and be an entry or an added entry there.
        for (uint32_t t : p.transfers_out) {
            const ManifestPage* q = page_of(t);
            if (!q)
                report(p, "transfer to " + manifest_hex(t) + " lands in no page of the manifest");
            else if (!is_entry(t))
                report(p, "transfer to " + manifest_hex(t) + " is not an entry of " + page_name(*q));
        }

        // The next page must be listed and must have its first entry within its first 10 bytes,
        // the longest length accepted for an instruction; if it gives a first_entry, that bound
        // must be the same address.
        if (p.runs_into_next) {
            const ManifestPage* q = page_of(p.address + MANIFEST_PAGE_SIZE);
            if (!q)
                report(p, "runs into the next page, which is not in the manifest");
            else if (q->entries.empty() || q->entries.front() >= q->address + 10)
                report(p, "runs into the next page, but " + page_name(*q) + " lists no entry at its first instruction");
            else if (q->first_entry && *q->first_entry != q->entries.front())
                report(p, "runs into the next page, whose first entry is not its first instruction");
        }
    }
    return problems;
}

// The disassembler reads through these only when not given the bytes; the
// verification always passes the bytes, so a program without a board links.
__attribute__((weak)) uint32_t dasm_read8(uint32_t) { return 0; }
__attribute__((weak)) uint32_t dasm_read16(uint32_t) { return 0; }
__attribute__((weak)) uint32_t dasm_read32(uint32_t) { return 0; }

namespace {

// The mnemonic word the disassembler prints for the instruction at a (lower case).
std::string mnemonic_at(const TranslationView& v, uint32_t a, uint32_t& length) {
    // A length of zero tells callers that nothing was decoded.
    length = 0;
    if (!v.rom || a >= v.rom_size) return "";
    char text[160];
    // Passes the bytes and the number that remain, so the decoder works only within the ROM image.
    length = dasm_disassemble_raw(text, sizeof text, a, v.rom + a, v.rom_size - a, 1);
    std::string word;
    // Keeps the text up to the first whitespace, lower-cased, so operands never take part in the
    // comparison.
    for (const char* c = text; *c && !std::isspace(static_cast<unsigned char>(*c)); ++c)
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return word;
}

std::string found_text(const TranslationView& v, uint32_t a) {
    uint32_t len = 0;
    std::string word = mnemonic_at(v, a, len);
    // An empty word means the address lies at or beyond the ROM size, or that no ROM is loaded.
    if (word.empty()) return "nothing (outside the program ROM)";
    return word + " (" + std::to_string(len) + " bytes)";
}

}  // namespace

// Checks the manifest against what the translation actually found and decided, with one message
// per mismatch, each naming the page and the address.
std::vector<std::string> manifest_verify(const Manifest& m, const TranslationView& v) {
    std::vector<std::string> out;
    auto report = [&](const ManifestPage& p, uint32_t a, const std::string& what) {
        out.push_back(page_name(p) + ", address " + manifest_hex(a) + ": " + what);
    };
    for (const ManifestPage& p : m.pages) {
        auto check_entry = [&](uint32_t a, const char* what) {
            // A path started at a wrong address decodes the middle of an
            // instruction that another path found.
            auto it = v.insn_length.lower_bound(a);
            // lower_bound gives the first instruction at or above a; stepping back gives the last
            // one that starts below a. If that instruction starts at 0x430 and is 6 bytes long, it
            // covers 0x432, so an entry at 0x432 is reported as lying inside it.
            if (it != v.insn_length.begin()) {
                --it;
                if (it->first + static_cast<uint32_t>(it->second) > a) {
                    report(p, a, std::string(what) + " lies inside the instruction at " + manifest_hex(it->first) +
                                     "; found " + found_text(v, it->first) + " there");
                    return;
                }
            }
            // An address that no found path reached is reported differently from one that was
            // decoded but not made an entry.
            if (!v.insn_length.count(a))
                report(p, a, std::string(what) + " is not the start of an instruction on a found path; found " + found_text(v, a));
            else if (!v.entries.count(a))
                report(p, a, std::string(what) + " was not made an entry");
        };
        for (uint32_t a : p.entries) check_entry(a, "listed entry");
        for (uint32_t a : p.added_entries) check_entry(a, "added entry");
        // A bound that is already in the entry list was checked above and is skipped here, so it
        // is not reported twice.
        for (auto bound : {p.first_entry, p.last_entry})
            if (bound && !std::binary_search(p.entries.begin(), p.entries.end(), *bound)) check_entry(*bound, "listed entry");
        for (uint32_t a : p.non_entries)
            if (v.entries.count(a)) report(p, a, "listed as no entry, but the translation made it one");

        std::set<uint32_t> listed;
        for (const ManifestInterp& in : p.interpreted) {
            listed.insert(in.address);
            // The length found by the translation and the length the disassembler reports must
            // both equal the listed length; a disassembler length of 0 is not compared.
            auto len = v.insn_length.find(in.address);
            uint32_t dlen = 0;
            std::string word = mnemonic_at(v, in.address, dlen);
            std::string form = in.tail ? "tail" : "call";
            if (len == v.insn_length.end()) {
                report(p, in.address, "expected " + (in.mnemonic.empty() ? std::string("an instruction") : in.mnemonic) +
                                          " left to the interpreter, not on a found path; found " + found_text(v, in.address));
                continue;
            }
            // A mnemonic mismatch is reported in place of a length mismatch, since a different
            // instruction would explain both.
            if (!in.mnemonic.empty() && word != in.mnemonic)
                report(p, in.address, "expected " + in.mnemonic + " left to the interpreter, found " + found_text(v, in.address));
            else if (len->second != in.length || (dlen && static_cast<int>(dlen) != in.length))
                report(p, in.address, "expected an instruction of " + std::to_string(in.length) + " bytes, found " + found_text(v, in.address));
            // The map holds the tail flag of each interpreted instruction; an address missing from
            // it was translated natively.
            auto it = v.interpreted.find(in.address);
            if (it == v.interpreted.end())
                report(p, in.address, "expected " + form + "-form interpretation, found it translated natively");
            else if (it->second != in.tail)
                report(p, in.address, "expected " + form + "-form interpretation, found " + (it->second ? "tail" : "call") + " form");
        }
        // Exactly the listed instructions are left to the interpreter.
        auto lo = v.interpreted.lower_bound(p.address);
        // The reverse check: every instruction in this page's range that the translation left to
        // the interpreter must be listed.
        for (auto it = lo; it != v.interpreted.end() && it->first < p.address + MANIFEST_PAGE_SIZE; ++it)
            if (!listed.count(it->first))
                report(p, it->first, "left to the interpreter but not listed; found " + found_text(v, it->first));

        // The count is a lower bound: the translation may make more entries in the page, but never
        // fewer.
        if (p.entry_count) {
            auto b = v.entries.lower_bound(p.address);
            auto e = v.entries.lower_bound(p.address + MANIFEST_PAGE_SIZE);
            int n = static_cast<int>(std::distance(b, e));
            if (n < *p.entry_count)
                report(p, p.address, "expected at least " + std::to_string(*p.entry_count) + " entries, found " + std::to_string(n));
        }
    }
    return out;
}

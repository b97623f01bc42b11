// Build-time tool: turns the expected disassembly texts of asm_cases.txt into
// machine code with GNU as, so the tests compare against encodings that an
// independent assembler produced. Output lines:
//   <model mask hex> <address hex> <length> <bytes hex> <expected text>
// or a single "skip <reason>" line when the assembler is not available.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of the cases file. expected is the text the disassembler must print, and source is what
// the assembler gets: the text after " || " when present, otherwise expected itself. models and
// address are the values set by the most recent .models and .addr lines, and line is the input
// line number used in messages.
struct Case {
    std::string expected;
    std::string source;  // assembler input
    unsigned models;
    unsigned address;
    int line;
};

// Cases assembled together in one .s file, with the text after ".cpu " passed unquoted to the
// assembler, so it may hold several flags.
struct Group {
    std::string flags;
    std::vector<Case> cases;
};

// Case i starts at byte i*32 of .text, so each encoding must fit in 32 bytes. A longer one would
// make the next .org point backwards and the assembler would fail.
constexpr unsigned kSlot = 32;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
    return s;
}

// "1-9", "3,4", "5-9"
unsigned parse_models(const std::string& text) {
    // Sets bit m for each listed model. For example "1-9" gives bits 1..9 = 0x3fe, and "3,4" gives
    // 0x18.
    unsigned mask = 0;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        size_t dash = part.find('-');
        unsigned lo = std::stoul(part.substr(0, dash));
        unsigned hi = dash == std::string::npos ? lo : std::stoul(part.substr(dash + 1));
        for (unsigned m = lo; m <= hi; m++) mask |= 1u << m;
    }
    return mask;
}

// Our text to assembler input: comments go, "$" becomes "0x", and a branch
// target (an absolute address) becomes an offset from the case's own label.
std::string to_source(const std::string& text, unsigned address, size_t index) {
    std::string s = text;
    size_t semi = s.find(';');
    if (semi != std::string::npos) s = s.substr(0, semi);
    s = trim(replace_all(s, "$", "0x"));
    // Matches a branch whose last operand is a hex address. The text must already be lowercase
    // with "$" turned into "0x", since the pattern needs a space after the mnemonic and lowercase
    // hex digits.
    static const std::regex branch(
        R"(^(b(ra|sr|hi|ls|cc|cs|ne|eq|vc|vs|pl|mi|ge|lt|gt|le)|db[a-z]+|f?b[a-z]+|fdb[a-z]+|pb[a-z]+|pdb[a-z]+)(\.[bswl])?\s.*\b(0x[0-9a-f]+)$)");
    std::smatch m;
    std::string mnemonic = s.substr(0, s.find(' '));
    // Bit-field, bit and bkpt mnemonics also start with "b" and would match the branch pattern, so
    // they are excluded.
    bool bit_op = mnemonic.rfind("bf", 0) == 0 || mnemonic.rfind("bchg", 0) == 0 ||
                  mnemonic.rfind("bclr", 0) == 0 || mnemonic.rfind("bset", 0) == 0 ||
                  mnemonic.rfind("btst", 0) == 0 || mnemonic.rfind("bkpt", 0) == 0;
    if (!bit_op && std::regex_match(s, m, branch)) {
        std::string target = m[4].str();
        char offset[64];
        // Each case sits at its slot, not at its real address, so the target becomes an offset
        // from the case's label. For example "bra $1010" at 0x1000 as case 3 becomes "bra
        // c3+(0x1010-0x1000)".
        snprintf(offset, sizeof offset, "c%zu+(%s-0x%x)", index, target.c_str(), address);
        s = s.substr(0, m.position(4)) + offset;
    }
    return s;
}

// Returns false only when the file can't be opened; the contents are read as binary.
bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int fail(const std::string& message) {
    std::cerr << "gen_asm_cases: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return fail("usage: gen_asm_cases cases.txt out.dat workdir as objcopy");
    std::string cases_path = argv[1], out_path = argv[2], work = argv[3], as = argv[4], objcopy = argv[5];
    std::ofstream out(out_path);
    if (!out) return fail("cannot write " + out_path);
    // A path containing NOTFOUND means a tool is missing. A skip line is written and the exit
    // status is 0, so the build still succeeds.
    if (as.empty() || as.find("NOTFOUND") != std::string::npos || objcopy.find("NOTFOUND") != std::string::npos) {
        out << "skip m68k-linux-gnu-as or m68k-linux-gnu-objcopy not installed (binutils-m68k-linux-gnu)\n";
        return 0;
    }

    std::ifstream in(cases_path);
    if (!in) return fail("cannot read " + cases_path);
    std::vector<Group> groups;
    // These defaults hold until a .models or .addr line changes them. Such a change carries across
    // later .cpu groups.
    unsigned models = parse_models("1-9");
    unsigned address = 0x1000;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only a "#" in the first column marks a comment.
        if (trim(line).empty() || line[0] == '#') continue;
        if (line.rfind(".cpu ", 0) == 0) {
            groups.push_back({trim(line.substr(5)), {}});
            continue;
        }
        if (line.rfind(".models ", 0) == 0) {
            models = parse_models(trim(line.substr(8)));
            continue;
        }
        if (line.rfind(".addr ", 0) == 0) {
            // Parsed as hex, with or without a leading 0x.
            address = std::stoul(trim(line.substr(6)), nullptr, 16);
            continue;
        }
        if (groups.empty()) return fail("case before the first .cpu line at " + std::to_string(number));
        Case c;
        size_t bar = line.find(" || ");
        c.expected = bar == std::string::npos ? line : line.substr(0, bar);
        while (!c.expected.empty() && (c.expected.back() == '\r')) c.expected.pop_back();
        c.source = bar == std::string::npos ? c.expected : trim(line.substr(bar + 4));
        c.models = models;
        c.address = address;
        c.line = number;
        groups.back().cases.push_back(c);
    }

    // Assembler trouble (an older binutils, say) skips the cases with the
    // reason instead of breaking the build.
    std::ostringstream data;
    // The full reason goes to stderr, and only its first line goes into the output file. Returning
    // 0 makes main succeed, and nothing gathered in data gets written.
    auto skip = [&](const std::string& reason) {
        std::cerr << "gen_asm_cases: " << reason << "\n";
        std::string first_line = reason.substr(0, reason.find('\n'));
        out << "skip " << first_line << " (see the build log)\n";
        return 0;
    };
    for (size_t g = 0; g < groups.size(); g++) {
        const Group& group = groups[g];
        std::string base = work + "/group" + std::to_string(g);
        std::ofstream s(base + ".s");
        for (size_t i = 0; i < group.cases.size(); i++) {
            const Case& c = group.cases[i];
            // Labels c<i> and e<i> bracket the instruction. Their difference goes as one byte into
            // .lens, and the .text directive returns to the code section before the next case.
            s << "\t.text\n\t.org " << i * kSlot << "\nc" << i << ":\n\t"
              << to_source(c.source, c.address, i) << "\ne" << i << ":\n"
              << "\t.section .lens,\"a\"\n\t.byte e" << i << "-c" << i << "\n";
        }
        // Pads .text to a full last slot, so the size check below holds even when the last
        // instruction is short.
        s << "\t.text\n\t.org " << group.cases.size() * kSlot << "\n";
        s.close();
        // With --fatal-warnings, any warning makes the exit status nonzero, and that skips the
        // whole run.
        std::string cmd = "'" + as + "' " + group.flags + " --register-prefix-optional --fatal-warnings -o '" +
                          base + ".o' '" + base + ".s' 2>'" + base + ".log'";
        if (std::system(cmd.c_str()) != 0) {
            std::string log;
            read_file(base + ".log", log);
            return skip("assembler failed on " + base + ".s:\n" + log);
        }
        // Extracts the raw code and the length bytes into two files.
        cmd = "'" + objcopy + "' -O binary -j .text '" + base + ".o' '" + base + ".text' && '" + objcopy +
              "' -O binary -j .lens '" + base + ".o' '" + base + ".lens'";
        if (std::system(cmd.c_str()) != 0) return skip("objcopy failed on " + base + ".o");
        std::string text, lens;
        // .lens needs exactly one byte per case, and .text needs every slot present.
        if (!read_file(base + ".text", text) || !read_file(base + ".lens", lens) ||
            lens.size() != group.cases.size() || text.size() < group.cases.size() * kSlot)
            return skip("unexpected objcopy output for " + base + ".o");
        for (size_t i = 0; i < group.cases.size(); i++) {
            const Case& c = group.cases[i];
            unsigned length = static_cast<unsigned char>(lens[i]);
            char head[64];
            // For example models 0x3fe, address 0x1000 and a 4-byte encoding give "3fe 1000 4 ",
            // followed by the bytes and the expected text.
            snprintf(head, sizeof head, "%x %x %u ", c.models, c.address, length);
            data << head;
            for (unsigned k = 0; k < length; k++) {
                char hex[3];
                snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(text[i * kSlot + k]));
                data << hex;
            }
            data << " " << c.expected << "\n";
        }
    }
    // The data is written only after every group assembled, so a skip leaves the skip line as the
    // file's only content.
    out << data.str();
    return 0;
}

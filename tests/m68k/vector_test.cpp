// Conformance against recorded single-instruction runs of a real 68000.
// Every vector file is one test: the operations in `required_ops` must match
// in full (apart from the named differences below); the others only report
// their counts until their families are in.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cpu68k.h"
#include "test_memory.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Operations whose every vector must pass. Extend as families are added.
const std::set<std::string> required_ops = {
    "Bcc", "BSR", "JMP", "JSR", "RTS", "RTE", "RTR", "NOP", "RESET", "TRAP", "TRAPV",
    "MOVEfromSR", "MOVEtoSR", "MOVEtoCCR", "MOVE.q",
};

struct State {
    uint32_t d[8], a[7], usp, ssp, sr, pc;
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint8_t>> ram;
};

struct Vector {
    std::string name;
    State initial, final;
    int length;
    bool reads_address_error_vector;  // the real run took an address error
};

// Where the design departs from the real processor on purpose. A vector
// that matches a named difference is counted under its name and not compared
// on the aspect the difference names (the whole outcome, or only the cycles).
// Each difference is named with its reason and selects its vectors as
// narrowly as it can (by operation and form).
struct Difference {
    const char* name;
    const char* reason;
    bool whole_state;  // true: the outcome as a whole differs; false: cycles only
    std::function<bool(const std::string& op, const Vector& v)> applies;
};

const Difference differences[] = {
    {"address error",
     "the interpreter models no address errors: odd word and long accesses and odd jump targets go to memory as they "
     "are",
     true, [](const std::string&, const Vector& v) { return v.reads_address_error_vector; }},
};

std::vector<uint8_t> gunzip(const fs::path& path) {
    std::vector<uint8_t> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return out;
}

State read_state(const json& j) {
    State s{};
    for (int i = 0; i < 8; i++) s.d[i] = j.at("d" + std::to_string(i)).get<uint32_t>();
    for (int i = 0; i < 7; i++) s.a[i] = j.at("a" + std::to_string(i)).get<uint32_t>();
    s.usp = j.at("usp").get<uint32_t>();
    s.ssp = j.at("ssp").get<uint32_t>();
    s.sr = j.at("sr").get<uint32_t>();
    s.pc = j.at("pc").get<uint32_t>();
    s.prefetch[0] = j.at("prefetch")[0].get<uint32_t>();
    s.prefetch[1] = j.at("prefetch")[1].get<uint32_t>();
    for (const json& r : j.at("ram")) s.ram.push_back({r[0].get<uint32_t>(), (uint8_t)r[1].get<uint32_t>()});
    return s;
}

std::vector<Vector> load(const fs::path& path) {
    std::vector<Vector> out;
    std::vector<uint8_t> text = gunzip(path);
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_array()) return out;
    out.reserve(doc.size());
    for (const json& t : doc) {
        Vector v;
        v.name = t.at("name").get<std::string>();
        v.initial = read_state(t.at("initial"));
        v.final = read_state(t.at("final"));
        v.length = t.at("length").get<int>();
        // An address error shows as the fetch of vector 3 (words at 0x0C and
        // 0x0E) followed by a jump to the address read there.
        bool hi_read = false, lo_read = false;
        uint32_t hi = 0, lo = 0;
        for (const json& tr : t.at("transactions")) {
            if (tr.size() < 6 || tr[0] != "r") continue;
            if (tr[3] == 12) { hi_read = true; hi = tr[5].get<uint32_t>(); }
            if (tr[3] == 14) { lo_read = true; lo = tr[5].get<uint32_t>(); }
        }
        v.reads_address_error_vector = hi_read && lo_read && v.final.pc == ((hi << 16) | lo);
        out.push_back(std::move(v));
    }
    return out;
}

void set_sr_fields(uint32_t sr) {
    cpu68k.t1 = sr & 0x8000;
    cpu68k.t0 = 0;
    cpu68k.s = (sr >> 11) & 4;
    cpu68k.m = 0;
    cpu68k.int_mask = sr & 0x0700;
    cpu68k_set_ccr(sr);
}

// Runs one vector the way the game core steps an instruction; returns the
// cycles charged.
int run(const Vector& v) {
    const State& s = v.initial;
    cpu68k = cpu68k_state{};
    cpu68k_init();
    cpu68k_set_model(1);
    for (int i = 0; i < 8; i++) cpu68k.d[i] = s.d[i];
    for (int i = 0; i < 7; i++) cpu68k.a[i] = s.a[i];
    set_sr_fields(s.sr);
    cpu68k.sp_bank[0] = s.usp;
    cpu68k.sp_bank[4] = s.ssp;
    cpu68k.a[7] = cpu68k.s ? s.ssp : s.usp;
    for (auto [addr, byte] : s.ram) testmem::put8(addr, byte);
    testmem::put16(s.pc, s.prefetch[0]);
    testmem::put16(s.pc + 2, s.prefetch[1]);

    uint32_t pc = s.pc;
    uint32_t opcode = testmem::get16(pc);
    cpu68k.ppc = pc;
    cpu68k.pc = pc + 2;
    cpu68k.ir = opcode;
    cpu68k_cycles_left = 1000000;
    cpu68k_op_table[opcode]();
    int32_t left = cpu68k_cycles_left;
    int extra = (cpu68k.stopped == 0 && left >= 900000 && left <= 1001000) ? 1000000 - left : 0;
    return cpu68k_op_cycles[0][opcode] + extra;
}

// Compares registers, SR, PC and memory; returns a description of the first
// mismatch, or an empty string.
std::string compare(const Vector& v) {
    const State& f = v.final;
    char buf[160];
    for (int i = 0; i < 8; i++)
        if (cpu68k.d[i] != f.d[i]) {
            std::snprintf(buf, sizeof buf, "d%d %08x, expected %08x", i, cpu68k.d[i], f.d[i]);
            return buf;
        }
    for (int i = 0; i < 7; i++)
        if (cpu68k.a[i] != f.a[i]) {
            std::snprintf(buf, sizeof buf, "a%d %08x, expected %08x", i, cpu68k.a[i], f.a[i]);
            return buf;
        }
    uint32_t sr = cpu68k_get_sr();
    if (sr != f.sr) {
        std::snprintf(buf, sizeof buf, "sr %04x, expected %04x", sr, f.sr);
        return buf;
    }
    uint32_t usp = cpu68k.s ? cpu68k.sp_bank[0] : cpu68k.a[7];
    uint32_t ssp = cpu68k.s ? cpu68k.a[7] : cpu68k.sp_bank[4];
    if (usp != f.usp || ssp != f.ssp) {
        std::snprintf(buf, sizeof buf, "usp/ssp %08x/%08x, expected %08x/%08x", usp, ssp, f.usp, f.ssp);
        return buf;
    }
    if (cpu68k.pc != f.pc) {
        std::snprintf(buf, sizeof buf, "pc %08x, expected %08x", cpu68k.pc, f.pc);
        return buf;
    }
    for (auto [addr, byte] : f.ram)
        if (testmem::get8(addr) != byte) {
            std::snprintf(buf, sizeof buf, "ram[%06x] %02x, expected %02x", addr, testmem::get8(addr), byte);
            return buf;
        }
    return {};
}

void clean_memory(const Vector& v) {
    for (auto [addr, byte] : v.initial.ram) testmem::put8(addr, 0);
    for (auto [addr, byte] : v.final.ram) testmem::put8(addr, 0);
    testmem::put32(v.initial.pc, 0);
    for (const testmem::Access& a : testmem::log)
        if (a.kind == 'w')
            for (int i = 0; i < a.size; i++) testmem::put8(a.addr + i, 0);
    testmem::log.clear();
}

std::vector<std::string> vector_files() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ZB_M68K_VECTORS, ec)) {
        std::string n = e.path().filename().string();
        const std::string suffix = ".json.gz";
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(n.substr(0, n.size() - suffix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Vectors : public ::testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Vectors);

TEST_P(Vectors, MatchTheRealProcessor) {
    const std::string op = GetParam();
    std::vector<Vector> vectors = load(fs::path(ZB_M68K_VECTORS) / (op + ".json.gz"));
    ASSERT_FALSE(vectors.empty()) << "no vectors read for " << op;
    const bool required = required_ops.count(op) != 0;

    testmem::clear();
    testmem::logging = true;
    int passed = 0, state_fail = 0, cycle_fail = 0;
    int named[std::size(differences)] = {};
    std::vector<std::string> failures;
    for (const Vector& v : vectors) {
        int cycles = run(v);
        std::string mismatch = compare(v);
        const Difference* diff = nullptr;
        size_t di = 0;
        for (; di < std::size(differences); di++)
            if (differences[di].applies(op, v)) {
                diff = &differences[di];
                break;
            }
        clean_memory(v);
        if (diff && diff->whole_state) {
            named[di]++;
            continue;
        }
        if (!mismatch.empty()) {
            state_fail++;
            if (failures.size() < 3) failures.push_back(v.name + ": " + mismatch);
            continue;
        }
        if (cycles != v.length) {
            if (diff) {
                named[di]++;
                continue;
            }
            cycle_fail++;
            if (failures.size() < 3)
                failures.push_back(v.name + ": cycles " + std::to_string(cycles) + ", expected " +
                                   std::to_string(v.length));
            continue;
        }
        passed++;
    }
    testmem::logging = false;

    std::string named_text;
    for (size_t i = 0; i < std::size(differences); i++)
        if (named[i]) named_text += std::string(", ") + differences[i].name + " " + std::to_string(named[i]);
    std::printf("%-12s %s passed %d of %zu (state failures %d, cycle failures %d%s)\n", op.c_str(),
                required ? "[required]" : "[reported]", passed, vectors.size(), state_fail, cycle_fail,
                named_text.c_str());
    for (const std::string& f : failures) std::printf("    %s\n", f.c_str());
    if (required) {
        EXPECT_EQ(state_fail, 0) << op;
        EXPECT_EQ(cycle_fail, 0) << op;
    }
}

INSTANTIATE_TEST_SUITE_P(Ops, Vectors, ::testing::ValuesIn(vector_files()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string n = p.param;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

// The required operations must all have their vector files.
TEST(VectorFiles, RequiredOperationsArePresent) {
    std::vector<std::string> files = vector_files();
    for (const std::string& op : required_ops)
        EXPECT_NE(std::find(files.begin(), files.end(), op), files.end())
            << op << ".json.gz missing from " << ZB_M68K_VECTORS;
}

}  // namespace

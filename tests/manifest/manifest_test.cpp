// The translation manifest: the game's own data file (totals, the page table,
// the entry rules), the loader on bad files, the self-check on faulty
// manifests and the verification of a translation on small ROM images.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ext/dasm.h"
#include "manifest.h"
#include "temp_dir.h"

namespace {

// Searches the first page whose range covers the address: its sorted entries by binary search,
// then its added entries one by one; an address in no page is no entry.
bool has_entry(const Manifest& m, uint32_t a) {
    for (const ManifestPage& p : m.pages)
        if (a >= p.address && a < p.address + MANIFEST_PAGE_SIZE)
            return std::binary_search(p.entries.begin(), p.entries.end(), a) ||
                   std::find(p.added_entries.begin(), p.added_entries.end(), a) != p.added_entries.end();
    return false;
}

// Finds a page by its exact base address; nullptr when no page starts there.
const ManifestPage* page_at(const Manifest& m, uint32_t base) {
    for (const ManifestPage& p : m.pages)
        if (p.address == base) return &p;
    return nullptr;
}

// True when any message holds part as a substring, so a case can name just the telling part of a
// message.
bool any_contains(const std::vector<std::string>& msgs, const std::string& part) {
    return std::any_of(msgs.begin(), msgs.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// One message per line, for failure output.
std::string joined(const std::vector<std::string>& msgs) {
    std::string s;
    for (const auto& m : msgs) s += m + "\n";
    return s;
}

class GameManifest : public ::testing::Test {
protected:
    // Loads the game's manifest once for the whole suite; the result and any error stay in statics
    // for every test.
    static void SetUpTestSuite() {
        std::string error;
        loaded_ = manifest_load(ZB_GAME_MANIFEST, m_, error);
        error_ = error;
    }
    // Each test stops here with the loader's error if loading failed, rather than running against
    // an empty manifest.
    void SetUp() override { ASSERT_TRUE(loaded_) << error_; }
    static Manifest m_;
    static bool loaded_;
    static std::string error_;
};
// Out-of-class definitions of the suite's statics.
Manifest GameManifest::m_;
bool GameManifest::loaded_ = false;
std::string GameManifest::error_;

TEST_F(GameManifest, IsSoundAndAddsUpToTheGamesTotals) {
    EXPECT_EQ(m_.program, "zanthera");
    // manifest_check runs again inside the message so its problems are printed when the list is
    // not empty.
    EXPECT_TRUE(manifest_check(m_).empty()) << joined(manifest_check(m_));
    ASSERT_EQ(m_.pages.size(), 46u);
    int entries = 0;
    size_t interpreted = 0;
    for (const ManifestPage& p : m_.pages) {
        // entry_count is optional; it must hold a value before it is dereferenced below.
        ASSERT_TRUE(p.entry_count) << p.function;
        entries += *p.entry_count;
        interpreted += p.interpreted.size();
    }
    EXPECT_EQ(entries, 11066);
    EXPECT_EQ(interpreted, 120u);
}

// The page table: index, unit, entry count, first and last entry, instructions
// left to the interpreter.
TEST_F(GameManifest, MatchesThePageTable) {
    // One row of the page table: index, unit, entry count, first and last entry and how many
    // instructions are left to the interpreter.
    struct Row { int index, unit, entries; uint32_t first, last; size_t interp; };
    const Row rows[] = {
        {0, 0, 193, 0x000430, 0x001c1c, 5},   {1, 0, 343, 0x0028ea, 0x003ffc, 3},
        {2, 0, 427, 0x004002, 0x005ffa, 1},   {3, 0, 370, 0x006000, 0x007ff6, 1},
        {4, 0, 412, 0x008000, 0x009ff4, 12},  {5, 0, 489, 0x00a002, 0x00be6e, 1},
        {6, 0, 207, 0x00c12e, 0x00dcf0, 16},  {7, 0, 355, 0x00e3ae, 0x00feac, 0},
        {8, 1, 306, 0x01029e, 0x011fe4, 13},  {9, 1, 269, 0x012000, 0x013c6c, 4},
        {10, 1, 78, 0x0158b8, 0x015bf2, 0},   {13, 1, 42, 0x01af4e, 0x01ba0c, 0},
        {14, 1, 35, 0x01c602, 0x01c822, 0},   {15, 1, 62, 0x01e410, 0x01fff2, 0},
        {16, 2, 191, 0x020002, 0x0209de, 0},  {21, 2, 193, 0x02b188, 0x02bd20, 0},
        {22, 2, 327, 0x02c424, 0x02dff8, 0},  {23, 2, 344, 0x02e000, 0x02fffe, 0},
        {24, 3, 164, 0x030000, 0x030890, 0},  {26, 3, 185, 0x03533e, 0x035ff4, 0},
        {27, 3, 167, 0x036000, 0x036d52, 0},  {28, 3, 43, 0x038f0e, 0x0390ba, 1},
        {33, 4, 17, 0x043c0a, 0x043cc2, 0},   {35, 4, 53, 0x0475f2, 0x04788c, 0},
        {36, 4, 15, 0x049758, 0x0497fa, 0},   {40, 5, 104, 0x050af8, 0x05138c, 0},
        {41, 5, 71, 0x0535a8, 0x0537da, 0},   {43, 5, 56, 0x057d82, 0x057ffe, 0},
        {44, 5, 227, 0x058004, 0x059ffe, 0},  {45, 5, 331, 0x05a006, 0x05bff6, 3},
        {46, 5, 346, 0x05c004, 0x05d396, 0},  {48, 6, 108, 0x06102c, 0x06193c, 3},
        {49, 6, 340, 0x062c0a, 0x063fde, 12}, {50, 6, 516, 0x064000, 0x065ffe, 0},
        {51, 6, 531, 0x066000, 0x067ffc, 2},  {52, 6, 252, 0x068002, 0x069ffc, 0},
        {53, 6, 527, 0x06a000, 0x06bff0, 10}, {54, 6, 313, 0x06c002, 0x06dff4, 2},
        {55, 6, 473, 0x06e002, 0x06ffde, 9},  {56, 7, 222, 0x070002, 0x071abc, 4},
        {57, 7, 82, 0x0721d6, 0x0739a2, 0},   {58, 7, 129, 0x0743e6, 0x075ffc, 0},
        {59, 7, 240, 0x076000, 0x077f8a, 7},  {60, 7, 315, 0x07809c, 0x079fc2, 2},
        {61, 7, 372, 0x07a13e, 0x07b3ae, 9},  {62, 7, 224, 0x07c052, 0x07cbf6, 0},
    };
    // Rows are compared with pages by position, so the manifest's pages must come in the table's
    // order.
    ASSERT_EQ(m_.pages.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const ManifestPage& p = m_.pages[i];
        SCOPED_TRACE(p.function);
        EXPECT_EQ(p.index, r.index);
        // Each page spans 0x2000 bytes from index × 0x2000: index 56 starts at 0x070000.
        EXPECT_EQ(p.address, static_cast<uint32_t>(r.index) * 0x2000);
        char fn[16];
        // The function is named after the six-digit hex address, as page_070000; 16 bytes hold its
        // twelve characters and the terminator.
        std::snprintf(fn, sizeof fn, "page_%06x", p.address);
        EXPECT_EQ(p.function, fn);
        EXPECT_EQ(p.unit, r.unit);
        // entry_count, first_entry and last_entry are optionals compared with plain values.
        EXPECT_EQ(p.entry_count, r.entries);
        EXPECT_EQ(p.first_entry, r.first);
        EXPECT_EQ(p.last_entry, r.last);
        EXPECT_EQ(p.interpreted.size(), r.interp);
        // A page whose every entry is listed lists exactly its count.
        if (p.index >= 6) {
            EXPECT_EQ(p.entries.size(), static_cast<size_t>(r.entries));
        }
    }
}

// Checked here without manifest_check, so a fault in the check cannot hide one in the data.
TEST_F(GameManifest, EntriesAreEvenSortedUniqueAndInsideTheirPage) {
    // Checks every page directly on its lists, not through manifest_check.
    for (const ManifestPage& p : m_.pages) {
        SCOPED_TRACE(p.function);
        ASSERT_FALSE(p.entries.empty());
        for (size_t i = 0; i < p.entries.size(); ++i) {
            uint32_t a = p.entries[i];
            // Entries must be even, as instructions start on word boundaries.
            EXPECT_EQ(a & 1, 0u) << manifest_hex(a);
            EXPECT_GE(a, p.address);
            EXPECT_LT(a, p.address + 0x2000);
            if (i > 0) {
                // Strictly ascending, which also rules out duplicates.
                EXPECT_LT(p.entries[i - 1], a) << manifest_hex(a);
            }
        }
        // first_entry and last_entry must be the ends of the sorted list; an empty list already
        // stopped at the ASSERT above.
        EXPECT_EQ(p.entries.front(), *p.first_entry);
        EXPECT_EQ(p.entries.back(), *p.last_entry);
        // No address declared a non-entry may be an entry of any page, added entries included.
        for (uint32_t a : p.non_entries) EXPECT_FALSE(has_entry(m_, a)) << manifest_hex(a);
    }
}

// For each interpreted instruction in tail form, the address after it and any resume address must
// be entries, so translated code can take over there.
TEST_F(GameManifest, ResumeAddressesRunOnsAndTransfersLandOnEntries) {
    int transfers = 0;
    for (const ManifestPage& p : m_.pages) {
        SCOPED_TRACE(p.function);
        for (const ManifestInterp& in : p.interpreted) {
            // Call-form instructions are not checked here.
            if (!in.tail) continue;
            // For an RTE of length 2 at 0x0006ba, 0x0006bc must be an entry.
            EXPECT_TRUE(has_entry(m_, in.address + in.length)) << "after " << manifest_hex(in.address);
            if (in.resume) {
                EXPECT_TRUE(has_entry(m_, *in.resume)) << manifest_hex(*in.resume);
            }
        }
        // A page that runs on into the next needs that page present with its first entry less than
        // 10 bytes in: a 68000 instruction is at most 10 bytes, so one starting in the last word
        // of a page ends at most 8 bytes into the next.
        if (p.runs_into_next) {
            const ManifestPage* next = page_at(m_, p.address + 0x2000);
            ASSERT_NE(next, nullptr);
            EXPECT_LT(*next->first_entry, next->address + 10);
            EXPECT_TRUE(has_entry(m_, *next->first_entry));
        }
        for (uint32_t t : p.transfers_out) {
            // Every transfer out of a page must land on an entry of the page it reaches.
            EXPECT_TRUE(has_entry(m_, t)) << "transfer to " << manifest_hex(t);
            ++transfers;
        }
    }
    // A floor, so the loop cannot pass by checking almost nothing.
    EXPECT_GT(transfers, 300);
}

TEST_F(GameManifest, HoldsTheNamedFactsOfTheFirstAndLastPages) {
    const ManifestPage* p0 = page_at(m_, 0x000000);
    ASSERT_NE(p0, nullptr);
    // The interrupt handler's three exits, each an RTE in tail form; the
    // run loop comes back after the first two as well.
    for (uint32_t a : {0x0006bau, 0x0006c6u, 0x000bceu}) {
        // Looks the instruction up by address among page 0's interpreted ones.
        auto it = std::find_if(p0->interpreted.begin(), p0->interpreted.end(), [&](const auto& i) { return i.address == a; });
        ASSERT_NE(it, p0->interpreted.end()) << manifest_hex(a);
        EXPECT_EQ(it->mnemonic, "rte");
        EXPECT_EQ(it->length, 2);
        EXPECT_TRUE(it->tail);
        EXPECT_TRUE(has_entry(m_, a + 2));
    }
    // Object stubs: 7, 45-67, 71 and 72 have no entry; the others named do.
    for (int n = 0; n < 74; ++n) {
        // Stubs lie 8 bytes apart from 0x000442: stub 7 at 0x00047a, stub 73 at 0x00068a.
        uint32_t a = 0x000442 + 8 * n;
        bool none = n == 7 || (n >= 45 && n <= 67) || n == 71 || n == 72;
        EXPECT_EQ(has_entry(m_, a), !none) << "stub " << n;
        // A stub without an entry must be declared among page 0's non-entries, not merely absent
        // from its entries.
        if (none) {
            EXPECT_NE(std::find(p0->non_entries.begin(), p0->non_entries.end(), a), p0->non_entries.end());
        }
    }
    // The jump table at the start of page 0x070000: 32 slots added beyond the
    // page's own 222 entries, reached by the call that returns to 0x070002.
    const ManifestPage* p56 = page_at(m_, 0x070000);
    ASSERT_NE(p56, nullptr);
    ASSERT_EQ(p56->added_entries.size(), 32u);
    // Slot k sits at 0x07000c + 4k, so the last, k = 31, at 0x070088.
    for (uint32_t k = 0; k < 32; ++k) EXPECT_EQ(p56->added_entries[k], 0x07000c + 4 * k);
    // The added slots are kept apart from entries, which holds exactly the page table's 222.
    EXPECT_EQ(p56->entries.size(), 222u);
    EXPECT_TRUE(has_entry(m_, 0x070002));
    // ROM tables hold no entry.
    for (uint32_t a : {0x073918u, 0x0159beu, 0x02c930u}) EXPECT_FALSE(has_entry(m_, a)) << manifest_hex(a);
    // Stretches without entries are listed address by address: the vector
    // table, a data range between code, the rest of a page after its code.
    struct Range { uint32_t page, lo, hi; };
    for (const Range& r : {Range{0x000000, 0x000000, 0x0003fe}, Range{0x05a000, 0x05a2ae, 0x05b2a8},
                           Range{0x072000, 0x0739a4, 0x073ffe}}) {
        const ManifestPage* p = page_at(m_, r.page);
        ASSERT_NE(p, nullptr);
        // A set of the page's non-entries, so each lookup in the loop below is logarithmic.
        const std::set<uint32_t> listed(p->non_entries.begin(), p->non_entries.end());
        // Every even address from lo to hi inclusive, as 0x000000, 0x000002, ..., 0x0003fe for the
        // vector table.
        for (uint32_t a = r.lo; a <= r.hi; a += 2) {
            ASSERT_TRUE(listed.count(a)) << manifest_hex(a);
            ASSERT_FALSE(has_entry(m_, a)) << manifest_hex(a);
        }
    }
}

// --- The loader on bad files -------------------------------------------------

const char* kGoodPage =
    R"({"index": 1, "address": "0x002000", "function": "page_002000", "unit": 0,
        "entry_count": 3, "first_entry": "0x002000", "last_entry": "0x002010",
        "entries": ["0x002000", "0x002008", "0x002010"], "non_entries": ["0x002004"],
        "interpreted": [{"address": "0x00200e", "mnemonic": "RTE", "length": 2, "form": "tail", "resume": null}],
        "transfers_out": [], "runs_into_next": false})";

// Wraps one page's JSON into a whole manifest with program "t".
std::string with_page(const std::string& page) { return R"({"program": "t", "pages": [)" + page + "]}"; }

// Replaces the first occurrence only; a missing pattern records a failure and returns the text
// unchanged, so a stale pattern shows up instead of a case quietly testing the good file.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "no " << from;
    else s.replace(at, from.size(), to);
    return s;
}

// The good page loads as written, its uppercase mnemonic stored in lower case and its null resume
// as an empty optional.
TEST(ManifestLoad, ReadsAGoodFileAndLowersMnemonics) {
    vltest::TempDir dir;
    std::ofstream(dir / "m.json") << with_page(kGoodPage);
    Manifest m;
    std::string error;
    ASSERT_TRUE(manifest_load(dir / "m.json", m, error)) << error;
    ASSERT_EQ(m.pages.size(), 1u);
    const ManifestPage& p = m.pages[0];
    EXPECT_EQ(p.address, 0x002000u);
    EXPECT_EQ(p.entries, (std::vector<uint32_t>{0x002000, 0x002008, 0x002010}));
    ASSERT_EQ(p.interpreted.size(), 1u);
    EXPECT_EQ(p.interpreted[0].mnemonic, "rte");
    EXPECT_TRUE(p.interpreted[0].tail);
    EXPECT_FALSE(p.interpreted[0].resume);
    // The good page also passes manifest_check, so each ManifestCheck fault comes from its case's
    // one change.
    EXPECT_TRUE(manifest_check(m).empty()) << joined(manifest_check(m));
}

TEST(ManifestLoad, RejectsBadFilesWithAMessageNamingTheField) {
    struct Case { const char* name; std::string text; const char* expect; };
    const std::string good = with_page(kGoodPage);
    // Each case breaks one thing in otherwise good input; where a field's type changes, the
    // original value moves under a throwaway key, so "entries": "0x002000", "x": [...] still
    // parses and only entries is wrong.
    const Case cases[] = {
        {"empty file", "", "not valid JSON"},
        {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
        {"top is an array", "[]", "expected a JSON object"},
        {"no program", R"({"pages": []})", "missing \"program\""},
        {"pages not an array", R"({"program": "t", "pages": {}})", "pages: expected an array"},
        {"page not an object", with_page("7"), "pages[0]: expected an object"},
        {"entries a string", replaced(good, R"("entries": [)", R"("entries": "0x002000", "x": [)"), "entries: expected an array"},
        {"no entries", replaced(good, R"("entries")", R"("entriez")"), "missing \"entries\""},
        {"address a number", replaced(good, R"("entries": ["0x002000")", R"("entries": [8192)"), "entries[0]: expected an address string"},
        {"odd address", replaced(good, R"("0x002008")", R"("0x002009")"), "odd address 0x002009"},
        {"odd non-entry", replaced(good, R"("0x002004")", R"("0x002005")"), "non_entries[0]: odd address"},
        {"not hex", replaced(good, R"("0x002008")", R"("0x00g008")"), "not an address"},
        {"no 0x", replaced(good, R"("0x002008")", R"("002008")"), "not an address"},
        {"too long", replaced(good, R"("0x002008")", R"("0x1000000002")"), "not an address"},
        {"index too big", replaced(good, R"("index": 1)", R"("index": 4096)"), "index: 4096 is outside"},
        {"index negative", replaced(good, R"("index": 1)", R"("index": -1)"), "is outside"},
        {"index fractional", replaced(good, R"("index": 1)", R"("index": 1.5)"), "expected an integer"},
        {"huge count", replaced(good, R"("entry_count": 3)", R"("entry_count": 18446744073709551615)"), "is outside"},
        {"unit a string", replaced(good, R"("unit": 0)", R"("unit": "0")"), "unit: expected an integer"},
        {"bad form", replaced(good, R"("form": "tail")", R"("form": "call-and-compare")"), "expected \"tail\" or \"call\""},
        {"odd length", replaced(good, R"("length": 2)", R"("length": 3)"), "even length"},
        {"length zero", replaced(good, R"("length": 2)", R"("length": 0)"), "length: 0 is outside"},
        {"interpreted not array", replaced(good, R"("interpreted": [)", R"("interpreted": 1, "y": [)"), "interpreted: expected an array"},
        {"interp no address", replaced(good, R"({"address": "0x00200e")", R"({"addr": "0x00200e")"), "missing \"address\""},
        {"runs_into_next a number", replaced(good, R"("runs_into_next": false)", R"("runs_into_next": 0)"), "expected true or false"},
        {"mnemonic a number", replaced(good, R"("mnemonic": "RTE")", R"("mnemonic": 5)"), "mnemonic: expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Manifest m;
        // Set before parsing, to show that a failed parse empties what the Manifest held.
        m.program = "stale";
        std::string error;
        EXPECT_FALSE(manifest_parse(c.text, "m.json", m, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // The message must begin with the file name: rfind from position 0 matches only at the
        // start.
        EXPECT_EQ(error.rfind("m.json", 0), 0u) << error;
        // Nothing partial is left behind on failure.
        EXPECT_TRUE(m.pages.empty());
        EXPECT_TRUE(m.program.empty());
    }
}

TEST(ManifestLoad, AMissingFileIsAnErrorNotACrash) {
    vltest::TempDir dir;
    Manifest m;
    std::string error;
    EXPECT_FALSE(manifest_load(dir / "absent.json", m, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    // A directory is no readable file and must fail as well.
    EXPECT_FALSE(manifest_load(dir.path(), m, error));  // a folder
}

// --- The self-check on faulty manifests ---------------------------------------

TEST(ManifestCheck, FindsEachFaultOfAManifest) {
    const std::string good = with_page(kGoodPage);
    struct Case { const char* name; std::string text; const char* expect; };
    // A second page at index 2, 0x004000, whose one entry is 0x004000; it gives no entry_count,
    // first or last entry.
    const std::string second_page =
        R"(, {"index": 2, "address": "0x004000", "function": "page_004000", "unit": 0,
              "entries": ["0x004000"]})";
    // Each case parses cleanly and differs from the good file in one field. Given length 6, the
    // tail RTE at 0x00200e makes 0x002014 the address that must be an entry; in call form it must
    // resume at 0x00200e + 2 = 0x002010.
    const Case cases[] = {
        {"unsorted entries", replaced(good, R"(["0x002000", "0x002008")", R"(["0x002008", "0x002000")"), "out of order"},
        {"duplicate entry", replaced(good, R"("0x002008", "0x002010"])", R"("0x002008", "0x002008", "0x002010"])"), "listed twice"},
        {"entry outside", replaced(good, R"("0x002010"])", R"("0x002010", "0x004000"])"), "entry 0x004000 lies outside the page"},
        {"count too small", replaced(good, R"("entry_count": 3)", R"("entry_count": 2)"), "more than the entry count"},
        {"first not listed", replaced(good, R"("first_entry": "0x002000")", R"("first_entry": "0x002002")"), "first entry 0x002002 is not in the entry list"},
        {"last below an entry", replaced(good, R"("last_entry": "0x002010")", R"("last_entry": "0x002008")"), "lies above the last entry"},
        {"address and index disagree", replaced(good, R"("address": "0x002000")", R"("address": "0x004000")"), "does not match the address"},
        {"function misnamed", replaced(good, R"("page_002000")", R"("page_2000")"), "function should be named page_002000"},
        {"non-entry listed as entry", replaced(good, R"("non_entries": ["0x002004"])", R"("non_entries": ["0x002008"])"), "both as entry and as non-entry"},
        {"after tail not an entry", replaced(good, R"("address": "0x00200e", "mnemonic": "RTE", "length": 2)", R"("address": "0x00200e", "mnemonic": "RTE", "length": 6)"), "0x002014, is not an entry"},
        {"tail resume not an entry", replaced(good, R"("resume": null)", R"("resume": "0x002006")"), "resume address 0x002006 is not an entry"},
        {"call resumes elsewhere", replaced(replaced(good, R"("form": "tail")", R"("form": "call")"), R"("resume": null)", R"("resume": "0x002012")"), "not at the next instruction 0x002010"},
        {"transfer to no page", replaced(good, R"("transfers_out": [])", R"("transfers_out": ["0x006000"])"), "lands in no page"},
        {"transfer to a non-entry", replaced(good, R"("transfers_out": [])", R"("transfers_out": ["0x004002"])") ,"0x004002 is not an entry of page 0x004000"},
        {"runs into a missing page", replaced(good, R"("runs_into_next": false)", R"("runs_into_next": true)"), "next page, which is not in the manifest"},
        {"pages out of order", R"({"program": "t", "pages": [)" + std::string(R"({"index": 2, "address": "0x004000", "function": "page_004000", "unit": 0, "entries": []}, )") + kGoodPage + "]}", "ascending index order"},
        {"duplicate index", R"({"program": "t", "pages": [)" + std::string(kGoodPage) + ", " + kGoodPage + "]}", "appears twice"},
        {"added entry also listed", replaced(good, R"("transfers_out": [])", R"("transfers_out": [], "added_entries": ["0x002008"])"), "already in the entry list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The transfer cases need a second page to land in.
        if (std::string(c.name).find("non-entry") != std::string::npos && std::string(c.name).find("transfer") != std::string::npos)
            text = replaced(text, "}]}", "}" + second_page + "]}");
        Manifest m;
        std::string error;
        // Parsing must succeed: these faults are for the self-check to find, not the loader.
        ASSERT_TRUE(manifest_parse(text, "m.json", m, error)) << error;
        auto problems = manifest_check(m);
        EXPECT_TRUE(any_contains(problems, c.expect)) << joined(problems);
        // Every problem names the page it concerns.
        EXPECT_TRUE(any_contains(problems, "page 0x")) << joined(problems);
    }
    // The second page makes the transfer and the run-on sound.
    Manifest m;
    std::string error;
    // With the second page present, a transfer to its entry 0x004000 and a run into it satisfy the
    // check, so the fields that failed above pass here.
    std::string two = replaced(replaced(replaced(good, R"("transfers_out": [])", R"("transfers_out": ["0x004000"])"),
                                        R"("runs_into_next": false)", R"("runs_into_next": true)"),
                               "}]}", "}" + second_page + "]}");
    ASSERT_TRUE(manifest_parse(two, "m.json", m, error)) << error;
    EXPECT_TRUE(manifest_check(m).empty()) << joined(manifest_check(m));
}

// --- Verification of a translation on a small ROM image -----------------------

// 68000 words: nop, rte, rts, move.l #imm,d0 (6 bytes), bra.s.
constexpr uint16_t NOP = 0x4e71, RTE = 0x4e73, RTS = 0x4e75, MOVEL_IMM_D0 = 0x203c;

class VerifyFixture : public ::testing::Test {
public:
    void SetUp() override {
        // A zero-filled image of 0x4000 bytes; the code below sits in page 1 from 0x2000.
        rom_.assign(0x4000, 0);
        put(0x2000, MOVEL_IMM_D0); put(0x2002, 0x1234); put(0x2004, 0x5678);  // 0x2000: 6 bytes
        put(0x2006, NOP);
        put(0x2008, RTE);                                                     // left to the interpreter, tail
        put(0x200a, NOP);
        put(0x200c, RTS);
        std::string error;
        // The manifest that agrees with that code: entries at 0x2000 and 0x200a, 0x2006 declared
        // no entry, and the RTE at 0x2008 left to the interpreter in tail form.
        ASSERT_TRUE(manifest_parse(with_page(R"({"index": 1, "address": "0x002000", "function": "page_002000", "unit": 0,
            "entry_count": 2, "first_entry": "0x002000", "last_entry": "0x00200a",
            "entries": ["0x002000", "0x00200a"], "non_entries": ["0x002006"],
            "interpreted": [{"address": "0x002008", "mnemonic": "rte", "length": 2, "form": "tail", "resume": null}]})"),
                                   "m.json", m_, error)) << error;
        ASSERT_TRUE(manifest_check(m_).empty()) << joined(manifest_check(m_));
        // What a translator reports: start and length of each instruction on its paths, the
        // addresses it made entries and its interpreted instructions, true meaning tail form.
        v_.insn_length = {{0x2000, 6}, {0x2006, 2}, {0x2008, 2}, {0x200a, 2}, {0x200c, 2}};
        v_.entries = {0x2000, 0x200a};
        v_.interpreted = {{0x2008, true}};
    }
    // Stores a word high byte first, the 68000's big-endian order.
    void put(uint32_t a, uint16_t w) { rom_[a] = w >> 8; rom_[a + 1] = w & 0xff; }
    // Pointer and size are taken at each call because a case may resize rom_ and move its storage.
    std::vector<std::string> verify() {
        v_.rom = rom_.data();
        v_.rom_size = rom_.size();
        return manifest_verify(m_, v_);
    }
    std::vector<uint8_t> rom_;
    Manifest m_;
    TranslationView v_;
};

TEST_F(VerifyFixture, AMatchingTranslationPasses) { EXPECT_TRUE(verify().empty()) << joined(verify()); }

TEST_F(VerifyFixture, EachMismatchNamesPageAddressAndWhatWasFound) {
    struct Case { const char* name; std::function<void(VerifyFixture&)> change; const char* expect; };
    // Each case makes one change to the manifest, the ROM or the view; the message must name the
    // address and what was found. Entry 0x2002 lies inside the 6-byte move.l starting at 0x2000.
    const Case cases[] = {
        {"entry not on a found path", [](VerifyFixture& f) { f.v_.insn_length.erase(0x200a); f.v_.entries.erase(0x200a); },
         "address 0x00200a: listed entry is not the start of an instruction on a found path; found nop (2 bytes)"},
        {"entry in the middle of an instruction", [](VerifyFixture& f) { f.m_.pages[0].entries = {0x2000, 0x2002}; f.v_.insn_length[0x2002] = 2; f.v_.entries.insert(0x2002); },
         "address 0x002002: listed entry lies inside the instruction at 0x002000; found move.l (6 bytes) there"},
        {"entry not made one", [](VerifyFixture& f) { f.v_.entries.erase(0x2000); }, "address 0x002000: listed entry was not made an entry"},
        {"non-entry made one", [](VerifyFixture& f) { f.v_.entries.insert(0x2006); }, "address 0x002006: listed as no entry"},
        {"rte replaced by nop", [](VerifyFixture& f) { f.put(0x2008, NOP); }, "address 0x002008: expected rte left to the interpreter, found nop (2 bytes)"},
        {"rte replaced by a longer instruction", [](VerifyFixture& f) { f.put(0x2008, MOVEL_IMM_D0); f.v_.insn_length[0x2008] = 6; },
         "address 0x002008: expected rte left to the interpreter, found move.l (6 bytes)"},
        {"wrong length", [](VerifyFixture& f) { f.m_.pages[0].interpreted[0].mnemonic.clear(); f.m_.pages[0].interpreted[0].length = 4; },
         "address 0x002008: expected an instruction of 4 bytes, found rte (2 bytes)"},
        {"translated natively", [](VerifyFixture& f) { f.v_.interpreted.clear(); }, "address 0x002008: expected tail-form interpretation, found it translated natively"},
        {"wrong form", [](VerifyFixture& f) { f.v_.interpreted[0x2008] = false; }, "expected tail-form interpretation, found call form"},
        {"extra interpreted", [](VerifyFixture& f) { f.v_.interpreted[0x2006] = false; }, "address 0x002006: left to the interpreter but not listed; found nop"},
        {"interpreted off the paths", [](VerifyFixture& f) { f.v_.insn_length.erase(0x2008); }, "address 0x002008: expected rte left to the interpreter, not on a found path"},
        {"too few entries", [](VerifyFixture& f) { f.m_.pages[0].entry_count = 3; }, "expected at least 3 entries, found 2"},
        {"added entry missing", [](VerifyFixture& f) { f.m_.pages[0].added_entries = {0x200c}; }, "address 0x00200c: added entry was not made an entry"},
        {"entry beyond the ROM", [](VerifyFixture& f) { f.m_.pages[0].entries.push_back(0x4000 + 0x2000 * 0); f.rom_.resize(0x3000); },
         "nothing (outside the program ROM)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rerun per case to restore the ROM, manifest and view the previous change altered.
        SetUp();
        c.change(*this);
        auto msgs = verify();
        ASSERT_FALSE(msgs.empty());
        EXPECT_TRUE(any_contains(msgs, c.expect)) << joined(msgs);
        // Each message also names the page by address and function.
        EXPECT_TRUE(any_contains(msgs, "page 0x002000 (page_002000)")) << joined(msgs);
    }
}

TEST_F(VerifyFixture, ExtraEntriesTheTranslatorProvesAreAllowed) {
    // The view makes 0x200c an entry the manifest does not list; verification accepts it.
    v_.entries.insert(0x200c);
    EXPECT_TRUE(verify().empty()) << joined(verify());
}

// --- The board test program's manifests against its image --------------------

std::vector<uint8_t> read_file(const std::string& path) {
    // An unreadable path gives an empty vector, which the size assertion in TestromManifest then
    // reports.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What a translator finds from the manifest's entries: straight-line decoding
// up to the RTS, every listed entry an entry, the listed instructions
// interpreted in their form.
TranslationView straight_view(const Manifest& m, const std::vector<uint8_t>& rom) {
    TranslationView v;
    v.rom = rom.data();
    v.rom_size = rom.size();
    for (const ManifestPage& p : m.pages) {
        v.entries.insert(p.entries.begin(), p.entries.end());
        for (const ManifestInterp& in : p.interpreted) v.interpreted[in.address] = in.tail;
    }
    // Decoding starts at the first page's first entry and follows straight-line code only, at most
    // 64 instructions and not past the image's end.
    uint32_t pc = m.pages.front().entries.front();
    for (int n = 0; n < 64 && pc + 1 < rom.size(); ++n) {
        char text[128];
        // Decodes one instruction and returns its length in bytes; the text serves only to spot
        // the RTS.
        uint32_t len = dasm_disassemble_raw(text, sizeof text, pc, rom.data() + pc, rom.size() - pc, 1);
        v.insn_length[pc] = static_cast<int>(len);
        // Stops after recording the RTS, or on a zero length so the loop cannot stay in place.
        if (std::string(text).rfind("rts", 0) == 0 || len == 0) break;
        pc += len;
    }
    return v;
}

class TestromManifest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips the suite when the build gives no manifest path.
        if (std::string(ZB_TESTROM_MANIFEST).empty()) GTEST_SKIP() << "the board test program was not built";
        rom_ = read_file(ZB_TESTROM_BIN);
        ASSERT_GE(rom_.size(), 0x4008u);
        std::string error;
        ASSERT_TRUE(manifest_load(ZB_TESTROM_MANIFEST, m_, error)) << error;
    }
    std::vector<uint8_t> rom_;
    Manifest m_;
};

TEST_F(TestromManifest, DescribesTheProgramsRunOffRoutine) {
    EXPECT_TRUE(manifest_check(m_).empty()) << joined(manifest_check(m_));
    ASSERT_EQ(m_.pages.size(), 2u);
    const ManifestPage& a = m_.pages[0];
    const ManifestPage& b = m_.pages[1];
    EXPECT_TRUE(a.runs_into_next);
    // The two pages are adjacent.
    EXPECT_EQ(b.address, a.address + 0x2000);
    // The next page's first instruction follows a 6-byte one that starts two
    // bytes before the page ends.
    EXPECT_EQ(b.entries.front(), b.address + 4);
    ASSERT_EQ(a.interpreted.size(), 2u);
    // The first interpreted instruction is in call form, the second in tail form.
    EXPECT_FALSE(a.interpreted[0].tail);
    EXPECT_TRUE(a.interpreted[1].tail);
    ASSERT_EQ(a.non_entries.size(), 1u);
    auto msgs = manifest_verify(m_, straight_view(m_, rom_));
    EXPECT_TRUE(msgs.empty()) << joined(msgs);
    // Decoded straight from the first page, the instruction 6 bytes before that entry has length
    // 6, so decoding crossed the page boundary in step.
    EXPECT_EQ(straight_view(m_, rom_).insn_length.at(b.entries.front() - 6), 6);
}

TEST_F(TestromManifest, TheDeliberateMismatchIsCaughtWithItsMessage) {
    Manifest bad;
    std::string error;
    ASSERT_TRUE(manifest_load(ZB_TESTROM_BAD_MANIFEST, bad, error)) << error;
    // The bad manifest is self-consistent; only comparing it with the image finds its fault.
    EXPECT_TRUE(manifest_check(bad).empty()) << joined(manifest_check(bad));
    auto msgs = manifest_verify(bad, straight_view(bad, rom_));
    // Exactly one message, matched in full: page, address and what the image holds there.
    ASSERT_EQ(msgs.size(), 1u) << joined(msgs);
    EXPECT_EQ(msgs[0], "page 0x002000 (page_002000), address " + manifest_hex(bad.pages[0].interpreted[0].address) +
                           ": expected rte left to the interpreter, found addq.w (2 bytes)");
}

}  // namespace

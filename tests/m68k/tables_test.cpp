// The opcode list and the tables built from it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "cpu68k.h"
#include "op68k_handlers.h"

namespace {

// Ranks the six exact mask shapes of specific entries 1 to 6, in the order the list must follow;
// any other mask is a generic pattern and ranks 0. For example, mask 0xF1F8 ranks 2.
int kind_rank(uint32_t mask) {
    switch (mask) {
    case 0xFF00: return 1;
    case 0xF1F8: return 2;
    case 0xFFF0: return 3;
    case 0xF1FF: return 4;
    case 0xFFF8: return 5;
    case 0xFFFF: return 6;
    default: return 0;
    }
}
// k must be 0 to 6, a rank from kind_rank.
const char* kind_name(int k) {
    static const char* n[] = {"generic", "0xFF00", "0xF1F8", "0xFFF0", "0xF1FF", "0xFFF8", "0xFFFF"};
    return n[k];
}

struct Tables : ::testing::Test {
    // cpu68k_init builds the tables under test, so each test gets them freshly built.
    void SetUp() override { cpu68k_init(); }
};

// The table's owner index of every opcode, and the overwrites the build makes,
// replayed from the list: (overwritten kind, overwriting kind) -> entry pairs
// and opcodes that changed owner.
struct Replay {
    // −1 marks an opcode that no entry matches.
    int owner[65536];
    std::map<std::pair<int, int>, std::set<std::pair<int, int>>> pairs;
    std::map<std::pair<int, int>, int> opcodes;

    // Replays the build in list order up to the zero-mask sentinel: each entry claims every opcode
    // that matches it, taking it from any earlier owner. A takeover is recorded under (loser's
    // kind, winner's kind); e.g. a 0xFF00 entry losing one opcode to a 0xFFFF entry adds one pair
    // and one opcode under (1, 6).
    Replay() {
        for (int& o : owner) o = -1;
        for (unsigned i = 0; cpu68k_op_list[i].mask; i++) {
            const cpu68k_opcode& e = cpu68k_op_list[i];
            for (unsigned op = 0; op < 65536; op++) {
                if ((op & e.mask) != e.match) continue;
                int prev = owner[op];
                if (prev >= 0 && prev != (int)i) {
                    auto k = std::make_pair(kind_rank(cpu68k_op_list[prev].mask), kind_rank(e.mask));
                    pairs[k].insert({prev, (int)i});
                    opcodes[k]++;
                }
                owner[op] = (int)i;
            }
        }
    }
    // operator[] adds an empty slot for an unseen pair, so an absent pair counts 0.
    int pair_count(int a, int b) { return (int)pairs[{a, b}].size(); }
    int opcode_count(int a, int b) { return opcodes[{a, b}]; }
    // Overwrites of any generic entry (by a later generic entry or another kind).
    std::pair<int, int> generic_overwritten() {
        int p = 0, o = 0;
        for (int k = 0; k <= 6; k++) {
            p += pair_count(0, k);
            o += opcode_count(0, k);
        }
        return {p, o};
    }
};

TEST_F(Tables, ListIsOrderedByKindThenMatch) {
    ASSERT_GT(cpu68k_op_list_count, 0u);
    // The entry at index cpu68k_op_list_count has mask 0 and no handler; Replay's loop stops on
    // that mask.
    EXPECT_EQ(cpu68k_op_list[cpu68k_op_list_count].mask, 0u);
    EXPECT_EQ(cpu68k_op_list[cpu68k_op_list_count].handler, nullptr);
    // The generic patterns come first, in their fixed order.
    const std::pair<uint32_t, uint32_t> generic[] = {
        {0xF000, 0xA000}, {0xF000, 0xF000}, {0xF100, 0x7000}, {0xF180, 0xF080},
        {0xF1C0, 0xF000}, {0xF1C0, 0xF040}, {0xFE00, 0xF000},
    };
    for (unsigned i = 0; i < 7; i++) {
        EXPECT_EQ(cpu68k_op_list[i].mask, generic[i].first) << i;
        EXPECT_EQ(cpu68k_op_list[i].match, generic[i].second) << i;
    }
    // Comparing from the pair (7, 8) on keeps the generic block out of this rule. Strict order
    // also rules out two entries of one kind with the same match.
    for (unsigned i = 8; i < cpu68k_op_list_count; i++) {
        const cpu68k_opcode& a = cpu68k_op_list[i - 1];
        const cpu68k_opcode& b = cpu68k_op_list[i];
        ASSERT_NE(kind_rank(b.mask), 0) << cpu68k_op_names[i];
        ASSERT_TRUE(kind_rank(a.mask) < kind_rank(b.mask) ||
                    (kind_rank(a.mask) == kind_rank(b.mask) && a.match < b.match))
            << cpu68k_op_names[i - 1] << " before " << cpu68k_op_names[i];
    }
}

TEST_F(Tables, EveryEntryOwnsAnOpcodeAndNamesAreUnique) {
    Replay r;
    // The set also holds −1 when some opcode is unowned; only entry indices are looked up in it.
    std::set<int> owners(std::begin(r.owner), std::end(r.owner));
    std::set<std::string> names;
    for (unsigned i = 0; i < cpu68k_op_list_count; i++) {
        // An entry owning no opcode has been wholly taken over by later entries and cannot be
        // reached through the table.
        EXPECT_TRUE(owners.count((int)i)) << cpu68k_op_names[i] << " owns no opcode";
        EXPECT_TRUE(names.insert(cpu68k_op_names[i]).second) << cpu68k_op_names[i];
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(std::string(cpu68k_op_names[i]).rfind("op68k_", 0), 0u);
    }
    // The built tables agree with the replay.
    for (unsigned op = 0; op < 65536; op++) {
        int o = r.owner[op];
        // Unowned opcodes must map to op68k_illegal with 0 cycles in all five rows; owned ones
        // carry their entry's handler and cycles.
        op68k_handler want = o < 0 ? op68k_illegal : cpu68k_op_list[o].handler;
        ASSERT_EQ(cpu68k_op_table[op], want) << std::hex << op;
        for (int row = 0; row < 5; row++)
            ASSERT_EQ(cpu68k_op_cycles[row][op], o < 0 ? 0 : cpu68k_op_list[o].cycles[row]) << std::hex << op;
    }
}

struct Mapping {
    uint32_t opcode;
    op68k_handler handler;
    const char* name;
};

TEST_F(Tables, OpcodesMapToTheirForms) {
    // 0x4AFC and 0x4E7C share op68k_illegal; BaseCycleRows tells them apart by cycles, 4 against
    // 0.
    const Mapping cases[] = {
        {0x4AFC, op68k_illegal, "ILLEGAL"},
        {0x4E7C, op68k_illegal, "uncovered opcode"},
        {0x60FF, op68k_bra_ff, "BRA with byte 0xFF"},
        {0x6000, op68k_bra_w, "BRA.W"},
        {0x6001, op68k_bra_b, "BRA.B"},
        {0x67FE, op68k_beq_b, "BEQ.B"},
        {0x6100, op68k_bsr_w, "BSR.W"},
        {0x6FFF, op68k_ble_ff, "BLE 0xFF"},
        {0x7000, op68k_moveq_imm_dn, "MOVEQ #0,D0"},
        {0x7EFF, op68k_moveq_imm_dn, "MOVEQ #-1,D7"},
        {0x7100, op68k_illegal, "line 7 with bit 8 set"},
        {0xA123, op68k_line_a, "line A"},
        {0xF620, op68k_move16_inc_inc, "MOVE16"},
        {0xF627, op68k_move16_inc_inc, "MOVE16 A7"},
        {0xF628, op68k_cpgen, "line-F pattern next to MOVE16"}, {0xF700, op68k_line_f, "plain line F"},
        {0xF518, op68k_pflush, "PFLUSH"},
        {0xF248, op68k_pbcc, "coprocessor decrement and branch in 0xF2xx"},
        {0xF280, op68k_fpu_general, "floating-point"},
        {0xF480, op68k_cpbcc, "cpBcc"}, {0xF080, op68k_pmmu, "cpBcc pattern under the memory unit"},
        {0xF1C0, op68k_pmmu, "memory unit"},
        {0x4E40, op68k_trap_imm, "TRAP #0"},
        {0x4E4F, op68k_trap_imm, "TRAP #15"},
        {0x4ED0, op68k_jmp_ind, "JMP (A0)"},
        {0x4EFB, op68k_jmp_pcidx, "JMP (d8,PC,Xn)"},
        {0x46FC, op68k_move_w_imm_sr, "MOVE #imm,SR"},
        {0x40C3, op68k_move_w_sr_dn, "MOVE SR,D3"},
        {0x50FC, op68k_trapt, "TRAPT"},
        {0x4E7A, op68k_movec_rc_rn, "MOVEC"},
        {0x49C0, op68k_extb_l_dn, "EXTB.L"},
        {0x06C5, op68k_rtm, "RTM"},
        {0x0ADF, op68k_cas_b_inc7, "CAS.B (A7)+"},
        {0x8F4F, op68k_pack_dec7_dec7, "PACK -(A7),-(A7)"},
    };
    for (const Mapping& m : cases) EXPECT_EQ(cpu68k_op_table[m.opcode], m.handler) << m.name;
}

TEST_F(Tables, BaseCycleRows) {
    EXPECT_EQ(cpu68k_op_cycles[0][0x4E7C], 0);
    for (int row = 0; row < 5; row++) {
        EXPECT_EQ(cpu68k_op_cycles[row][0x4E7C], 0) << row;
        EXPECT_EQ(cpu68k_op_cycles[row][0x4AFC], 4) << row;
        // These rows agree with ResetAndNop, where RESET's 132 or 518 cycles come from the handler
        // itself.
        EXPECT_EQ(cpu68k_op_cycles[row][0x4E70], 0) << "RESET charges itself, row " << row;
    }
    // Each of MOVEQ's 256 immediate values into D0 (0x7000-0x70FF) costs 4 in row 0 and 2 in row
    // 2.
    for (unsigned op = 0x7000; op <= 0x70FF; op++) {
        EXPECT_EQ(cpu68k_op_cycles[0][op], 4);
        EXPECT_EQ(cpu68k_op_cycles[2][op], 2);
    }
    // BRA costs 10 on every model, a conditional branch 6 from the 68020 on.
    EXPECT_EQ(cpu68k_op_cycles[4][0x6010], 10);
    EXPECT_EQ(cpu68k_op_cycles[4][0x6710], 6);
    // MOVE16 and PFLUSH exist (with cycles) on the 68040 only.
    EXPECT_EQ(cpu68k_op_cycles[3][0xF620], 0);
    EXPECT_EQ(cpu68k_op_cycles[4][0xF620], 4);
    EXPECT_EQ(cpu68k_op_cycles[0][0xF620], 0);
}

TEST_F(Tables, ExceptionCycleRows) {
    struct Row {
        unsigned vector;
        int c68000, c68010, c68020;
    };
    const Row rows[] = {
        {0, 40, 40, 4},   {1, 4, 4, 4},     {2, 50, 126, 50}, {3, 50, 126, 50}, {4, 34, 38, 20},  {5, 38, 44, 38},
        {6, 40, 44, 40},  {7, 34, 34, 20},  {8, 34, 38, 34},  {9, 34, 38, 25},  {10, 34, 4, 20},  {11, 34, 4, 20},
        {12, 4, 4, 4},    {14, 4, 4, 4},    {15, 44, 44, 30}, {16, 4, 4, 4},    {23, 4, 4, 4},    {24, 44, 46, 30},
        {31, 44, 46, 30}, {32, 34, 38, 20}, {47, 34, 38, 20}, {48, 4, 4, 4},    {255, 4, 4, 4},
    };
    // Rows 0 and 1 are checked one by one, rows 2 to 4 against one shared column. Pairs such as 24
    // and 31, or 32 and 47, pin both ends of a range.
    for (const Row& r : rows) {
        EXPECT_EQ(cpu68k_exception_cycles[0][r.vector], r.c68000) << r.vector;
        EXPECT_EQ(cpu68k_exception_cycles[1][r.vector], r.c68010) << r.vector;
        for (int row = 2; row < 5; row++) EXPECT_EQ(cpu68k_exception_cycles[row][r.vector], r.c68020) << r.vector;
    }
}

// The line-F and branch overwrites lie wholly within the entries that are
// already listed, so they hold now.
TEST_F(Tables, BranchAndLineFOverwrites) {
    Replay r;
    // 32 pairs over 32 opcodes means each takeover in (1, 6) moved exactly one opcode; (1, 2)
    // moves 16 opcodes in 2 pairs.
    EXPECT_EQ(r.pair_count(1, 6), 32);
    EXPECT_EQ(r.opcode_count(1, 6), 32);
    EXPECT_EQ(r.pair_count(1, 2), 2);
    EXPECT_EQ(r.opcode_count(1, 2), 16);
    EXPECT_EQ(r.generic_overwritten(), std::make_pair(17, 3193));
}

// The full list is complete only when every instruction family is in. Until
// then this test reports how far it is; afterwards it holds the list to the
// exact counts.
TEST_F(Tables, CompleteListCounts) {
    // Skips rather than fails while the list is short of its 1967 entries.
    if (cpu68k_op_list_count < 1967)
        GTEST_SKIP() << "opcode list has " << cpu68k_op_list_count
                     << " of 1967 entries; the full-list counts apply once every family is in";
    EXPECT_EQ(cpu68k_op_list_count, 1967u);
    Replay r;
    int listed = 0;
    std::set<int> owners;
    for (int o : r.owner) {
        if (o >= 0) {
            listed++;
            owners.insert(o);
        }
    }
    EXPECT_EQ(listed, 55612);
    // 55612 owned plus 9924 unowned make up all 65536 opcodes.
    EXPECT_EQ(65536 - listed, 9924);
    // Only owned opcodes were collected, so 1967 distinct owners means every entry keeps at least
    // one opcode.
    EXPECT_EQ(owners.size(), 1967u);
    int per_kind[7] = {};
    for (unsigned i = 0; i < cpu68k_op_list_count; i++) per_kind[kind_rank(cpu68k_op_list[i].mask)]++;
    // The kind counts add up to 1967: 7 generic entries, then 18, 533, 2, 343, 593 and 471 for
    // ranks 1 to 6.
    const int want_kind[7] = {7, 18, 533, 2, 343, 593, 471};
    for (int k = 0; k < 7; k++) EXPECT_EQ(per_kind[k], want_kind[k]) << kind_name(k);
    struct Over {
        int from, to, pairs, opcodes;
    };
    // Each row is (loser kind, winner kind, pairs, opcodes); e.g. (2, 4) has 51 pairs over 408
    // opcodes, and (5, 6) has 88 pairs of one opcode each.
    const Over overs[] = {
        {2, 4, 51, 408}, {2, 5, 19, 141}, {4, 5, 11, 11}, {4, 6, 10, 10},
        {5, 6, 88, 88},  {1, 6, 32, 32},  {1, 2, 2, 16},
    };
    for (const Over& o : overs) {
        EXPECT_EQ(r.pair_count(o.from, o.to), o.pairs) << kind_name(o.from) << " by " << kind_name(o.to);
        EXPECT_EQ(r.opcode_count(o.from, o.to), o.opcodes) << kind_name(o.from) << " by " << kind_name(o.to);
    }
    // The same figure as BranchAndLineFOverwrites, so the full list adds no takeovers of generic
    // entries.
    EXPECT_EQ(r.generic_overwritten(), std::make_pair(17, 3193));
}

}  // namespace

// The decode table: the counts the finished table must show, precedence by
// mask bits, and the validity test's model groups.
#include <gtest/gtest.h>

#include <vector>

#include "ext/dasm.h"
#include "ext/dasm_internal.h"

// Handler functions of the disassembler, declared here so the test can compare dasm_handler_table
// entries against them.
void dasm_op_line1010();
void dasm_op_line1111();
void dasm_op_fpu_general();

namespace {

// Once per suite, after the table is built, records for every opcode the rule with the most mask
// bits that fits it (or −1), how many opcodes no rule fits, and how many equal-count fits
// occurred.
class DasmTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dasm_is_valid_instruction(0, 1);  // builds the table
        winners.assign(65536, -1);
        fit_none = 0;
        for (uint32_t op = 0; op < 0x10000; op++) {
            int best = -1, best_bits = -1;
            for (size_t r = 0; r < DASM_RULE_COUNT; r++) {
                const dasm_rule& rule = dasm_rule_table[r];
                if (!dasm_rule_fits(rule, op)) continue;
                // Only the low 16 mask bits count, since an opcode has 16 bits.
                int bits = __builtin_popcount(rule.mask & 0xFFFF);
                // This counts a fit that equals the best so far even if a later rule beats both,
                // so expecting zero is stricter than requiring a unique final winner.
                if (bits == best_bits) ties++;
                if (bits > best_bits) {
                    best = static_cast<int>(r);
                    best_bits = bits;
                }
            }
            winners[op] = best;
            if (best < 0) fit_none++;
        }
    }
    static std::vector<int> winners;
    static int fit_none;
    static int ties;
};
std::vector<int> DasmTable::winners;
int DasmTable::fit_none = 0;
int DasmTable::ties = 0;

TEST_F(DasmTable, RuleTableHas305RulesAndATerminator) {
    for (size_t r = 0; r < DASM_RULE_COUNT; r++) EXPECT_NE(dasm_rule_table[r].handler, nullptr) << r;
    EXPECT_EQ(dasm_rule_table[DASM_RULE_COUNT].handler, nullptr);
    // Every rule has its own handler.
    for (size_t a = 0; a < DASM_RULE_COUNT; a++)
        for (size_t b = a + 1; b < DASM_RULE_COUNT; b++)
            EXPECT_NE(dasm_rule_table[a].handler, dasm_rule_table[b].handler) << a << " " << b;
}

TEST_F(DasmTable, CountsOfTheFinishedTable) {
    // Opcodes that fit no rule; the handler table maps them to dasm_op_illegal.
    EXPECT_EQ(fit_none, 9924);
    int line_a = 0, line_f = 0;
    for (uint32_t op = 0; op < 0x10000; op++) {
        if (dasm_handler_table[op] == dasm_op_line1010) line_a++;
        if (dasm_handler_table[op] == dasm_op_line1111) line_f++;
    }
    EXPECT_EQ(line_a, 4096);
    // Every line-A opcode, 0xA000 to 0xAFFF, maps to the line-A handler: 4096 of them.
    for (uint32_t op = 0xA000; op < 0xB000; op++) EXPECT_EQ(dasm_handler_table[op], dasm_op_line1010);
    EXPECT_EQ(line_f, 1474);
}

// Each rule is the winner for at least one opcode, so none is shadowed completely by rules with
// more mask bits.
TEST_F(DasmTable, EveryRuleWinsAndNoEqualCountsOverlap) {
    std::vector<int> wins(DASM_RULE_COUNT, 0);
    for (uint32_t op = 0; op < 0x10000; op++)
        if (winners[op] >= 0) wins[winners[op]]++;
    for (size_t r = 0; r < DASM_RULE_COUNT; r++)
        EXPECT_GT(wins[r], 0) << "rule " << r << " mask " << std::hex << dasm_rule_table[r].mask << " match "
                              << dasm_rule_table[r].match;
    EXPECT_EQ(ties, 0);
}

TEST_F(DasmTable, HandlerTableHoldsTheWinnerWithTheMostMaskBits) {
    for (uint32_t op = 0; op < 0x10000; op++) {
        // The built table must equal this independent recomputation: the most-mask-bits winner, or
        // dasm_op_illegal where nothing fits.
        dasm_handler_fn expected = winners[op] < 0 ? dasm_op_illegal : dasm_rule_table[winners[op]].handler;
        ASSERT_EQ(dasm_handler_table[op], expected) << std::hex << op;
    }
}

// The field is mode and register in six bits, and each mask bit admits one mode. For example,
// 0x800 admits field 0 and 0x004 admits field 60. A zero mask admits any field, and 0x40 behaves
// as field 0 because only the low six bits count.
TEST(DasmEa, AddressingModeBits) {
    struct {
        uint32_t field, mask;
        int valid;
    } cases[] = {
        {0, 0x800, 1},  {7, 0x7FF, 0},  {8, 0x400, 1},  {16, 0x200, 1}, {24, 0x100, 1},
        {32, 0x080, 1}, {40, 0x040, 1}, {48, 0x020, 1}, {56, 0x010, 1}, {57, 0x008, 1},
        {60, 0x004, 1}, {58, 0x002, 1}, {59, 0x001, 1}, {60, 0x002, 0}, {61, 0xFFF, 0},
        {63, 0xFFF, 0}, {63, 0x000, 1}, {0x7F, 0x000, 1}, {0x40, 0x800, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(dasm_valid_ea(c.field, c.mask), c.valid) << c.field << " " << c.mask;
}

// Which models the validity test accepts, per handler group.
TEST(DasmValidity, GroupsPerModel) {
    struct {
        uint32_t opcode;
        const char* accepted;  // models 0..10, '1' = accepted
    } cases[] = {
        {0x4E71, "11111111111"},  // nop
        {0x4AFC, "00000000000"},  // ILLEGAL
        {0x4AC8, "00000000000"},  // no rule
        {0xA000, "11111111111"},  // line A
        {0xF180, "11111111111"},  // line F default
        {0xF200, "11111111111"},  // floating point, gate notwithstanding
        {0xF000, "11111111111"},  // PMMU
        {0x4E7A, "10111111111"},  // MOVEC
        {0x4848, "10111111111"},  // BKPT
        {0x0C3A, "10011111111"},  // CMPI (d16,PC)
        {0xE9C0, "10011111111"},  // BFEXTU
        {0x4A48, "10011111111"},  // TST.W An
        {0x06C0, "00011000000"},  // RTM
        {0x06D0, "00011000000"},  // CALLM
        {0xF280, "10000000001"},  // cpBcc
        {0xF500, "10000000001"},  // PFLUSH (68040)
        {0xF620, "10000001111"},  // MOVE16
        {0xF408, "10000001111"},  // CINV
    };
    for (const auto& c : cases)
        for (unsigned model = 0; model <= 10; model++)
            EXPECT_EQ(dasm_is_valid_instruction(c.opcode, model), c.accepted[model] - '0')
                << std::hex << c.opcode << std::dec << " model " << model;
    // Bits above the low 16 of the opcode are ignored: 0x14E71 is judged as NOP.
    EXPECT_EQ(dasm_is_valid_instruction(0x14E71, 1), 1);
}

}  // namespace

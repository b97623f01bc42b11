// List entries and base cycles of MOVE, add/subtract/compare, logic,
// multiply/divide, BCD and EXG.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "cpu68k.h"
#include "op68k_handlers.h"

namespace {

// Calls cpu68k_init before each test, ahead of any read of the handler, name and cycle tables.
struct Tables : ::testing::Test {
    void SetUp() override { cpu68k_init(); }
};

// Handlers per instruction group, recognised by name.
TEST_F(Tables, FamiliesHaveAllTheirForms) {
    // The effective-address forms a handler name may carry, as one regex alternation.
    const std::string ea = "(dn|an|ind|inc|inc7|dec|dec7|dsp|idx|absw|absl|pcdsp|pcidx|imm)";
    // Each pattern must match a whole handler name: a size letter where the group has one, then
    // source and destination forms; MOVEA, ADDA, SUBA and CMPA demand an _an destination and MUL
    // DIV a _dn one.
    const std::pair<const char*, std::regex> groups[] = {
        {"MOVE", std::regex("op68k_move_[bwl]_" + ea + "_" + ea)},
        {"MOVEA", std::regex("op68k_movea_[wl]_" + ea + "_an")},
        {"ADD SUB CMP", std::regex("op68k_(add|sub|cmp)_[bwl]_" + ea + "_" + ea)},
        {"ADDA SUBA CMPA", std::regex("op68k_(adda|suba|cmpa)_[wl]_" + ea + "_an")},
        {"ADDX SUBX", std::regex("op68k_(addx|subx)_[bwl]_" + ea + "_" + ea)},
        {"CMPM", std::regex("op68k_cmpm_[bwl]_" + ea + "_" + ea)},
        {"OR AND EOR", std::regex("op68k_(or|and|eor)_[bwl]_" + ea + "_" + ea)},
        {"MUL DIV", std::regex("op68k_(mulu|muls|divu|divs)_w_" + ea + "_dn")},
        {"ABCD SBCD", std::regex("op68k_(abcd|sbcd)_" + ea + "_" + ea)},
        {"EXG", std::regex("op68k_exg_" + ea + "_" + ea)},
    };
    // The number of handlers each group must have.
    const std::map<std::string, int> want = {
        {"MOVE", 322}, {"MOVEA", 24}, {"ADD SUB CMP", 157}, {"ADDA SUBA CMPA", 72}, {"ADDX SUBX", 18},
        {"CMPM", 6},   {"OR AND EOR", 142}, {"MUL DIV", 44}, {"ABCD SBCD", 10}, {"EXG", 3},
    };
    // operator[] gives an unmatched group 0, so a group with no handlers still compares against
    // its count.
    std::map<std::string, int> got;
    // Counts every listed name toward each group whose pattern matches it in full; the prefixes
    // move_, add_, sub_ and cmp_ keep movea_, adda_, addx_, cmpa_ and cmpm_ names out of the
    // plainer groups.
    for (unsigned i = 0; i < cpu68k_op_list_count; i++)
        for (const auto& [group, re] : groups)
            if (std::regex_match(cpu68k_op_names[i], re)) got[group]++;
    for (const auto& [group, n] : want) EXPECT_EQ(got[group], n) << group;
}

// One opcode, the handler it must dispatch to and its counts for cycle-table rows 0, 1 and 2 to 4.
struct Form {
    uint32_t opcode;
    op68k_handler handler;
    int c68000, c68010, c68020;
};

TEST_F(Tables, OpcodesMapToTheirFormsAndCycles) {
    // The A7 forms (inc7, dec7) have handlers of their own, and 0x3160 and 0x3D60, which differ in
    // the destination register, share op68k_move_w_dec_dsp. The indexed MOVE.W is 0x3030 with (3
    // << 9) = 0x600 and (6 << 6) = 0x180 ORed in: 0x37B0.
    const Form forms[] = {
        {0x1200, op68k_move_b_dn_dn, 4, 4, 2},
        {0x1018, op68k_move_b_inc_dn, 8, 8, 6},
        {0x101F, op68k_move_b_inc7_dn, 8, 8, 6},
        {0x1F00, op68k_move_b_dn_dec7, 8, 8, 5},
        {0x3030 | (3 << 9) | (6 << 6), op68k_move_w_idx_idx, 24, 24, 14},
        {0x3160, op68k_move_w_dec_dsp, 18, 18, 10},
        {0x3D60, op68k_move_w_dec_dsp, 18, 18, 10},
        {0x2300, op68k_move_l_dn_dec, 12, 14, 5},
        {0x23F9, op68k_move_l_absl_absl, 36, 36, 10},
        {0x21FC, op68k_move_l_imm_absw, 24, 24, 8},
        {0x23FC, op68k_move_l_imm_absl, 28, 28, 10},
        {0x207C, op68k_movea_l_imm_an, 12, 12, 6},
        {0x3048, op68k_movea_w_an_an, 4, 4, 2},
        {0xD280, op68k_add_l_dn_dn, 6, 6, 2},
        {0xD23C, op68k_add_b_imm_dn, 10, 8, 4},
        {0xD2BC, op68k_add_l_imm_dn, 16, 14, 6},
        {0xD11F, op68k_add_b_dn_inc7, 12, 12, 8},
        {0xD190, op68k_add_l_dn_ind, 20, 20, 8},
        {0xB03C, op68k_cmp_b_imm_dn, 8, 8, 4},
        {0xB0BC, op68k_cmp_l_imm_dn, 14, 14, 6},
        {0xD0FC, op68k_adda_w_imm_an, 14, 12, 4},
        {0xD1FC, op68k_adda_l_imm_an, 16, 14, 6},
        {0xD1C8, op68k_adda_l_an_an, 6, 6, 2},
        {0xB0FC, op68k_cmpa_w_imm_an, 10, 10, 6},
        {0xB1FC, op68k_cmpa_l_imm_an, 14, 14, 8},
        {0x9381, op68k_subx_l_dn_dn, 8, 6, 2},
        {0x9109, op68k_subx_b_dec_dec, 18, 18, 12},
        {0x910F, op68k_subx_b_dec7_dec, 18, 18, 12},
        {0x9F09, op68k_subx_b_dec_dec7, 18, 18, 12},
        {0x9F0F, op68k_subx_b_dec7_dec7, 18, 18, 12},
        {0xD388, op68k_addx_l_dec_dec, 30, 30, 12},
        {0xB10F, op68k_cmpm_b_inc7_inc, 12, 12, 9},
        {0xBF08, op68k_cmpm_b_inc_inc7, 12, 12, 9},
        {0xB388, op68k_cmpm_l_inc_inc, 20, 20, 9},
        {0x8281, op68k_or_l_dn_dn, 6, 6, 2},
        {0x8190, op68k_or_l_dn_ind, 20, 20, 8},
        {0xC07C, op68k_and_w_imm_dn, 10, 8, 4},
        {0xC0BC, op68k_and_l_imm_dn, 16, 14, 6},
        {0xB181, op68k_eor_l_dn_dn, 8, 6, 2},
        {0xB11F, op68k_eor_b_dn_inc7, 12, 12, 8},
        {0xB148, op68k_cmpm_w_inc_inc, 12, 12, 9},
        {0x80C1, op68k_divu_w_dn_dn, 140, 108, 44},
        {0x81FC, op68k_divs_w_imm_dn, 162, 126, 58},
        {0xC0FC, op68k_mulu_w_imm_dn, 42, 34, 29},
        {0xC1D0, op68k_muls_w_ind_dn, 42, 36, 31},
        {0xC101, op68k_abcd_dn_dn, 6, 6, 4},
        {0xCF0F, op68k_abcd_dec7_dec7, 18, 18, 16},
        {0x810F, op68k_sbcd_dec7_dec, 18, 18, 16},
        {0xC141, op68k_exg_dn_dn, 6, 6, 2},
        {0xC149, op68k_exg_an_an, 6, 6, 2},
        {0xC189, op68k_exg_dn_an, 6, 6, 2},
    };
    // For each form the dispatch entry must be the named handler and every cycle row must agree.
    for (const Form& f : forms) {
        EXPECT_EQ(cpu68k_op_table[f.opcode], f.handler) << std::hex << f.opcode;
        EXPECT_EQ(cpu68k_op_cycles[0][f.opcode], f.c68000) << std::hex << f.opcode;
        EXPECT_EQ(cpu68k_op_cycles[1][f.opcode], f.c68010) << std::hex << f.opcode;
        // Rows 2, 3 and 4 must all hold the same count, c68020.
        for (int row = 2; row < 5; row++) EXPECT_EQ(cpu68k_op_cycles[row][f.opcode], f.c68020) << std::hex << f.opcode;
    }
}

// Opcodes next to these families that no form covers.
TEST_F(Tables, GapsStayIllegal) {
    // Opcodes bordering the families; the note on each names the form it would take.
    const uint32_t gaps[] = {
        0x1048,  // MOVE.B with an address-register source
        0x1240,  // MOVEA.B does not exist
        0x13C8,  // byte move from An to abs.L
        0x11FD,  // source mode 7, register 5
        0x3BC0,  // destination mode 7, register 5
        0x2E7F,  // MOVEA.L with source mode 7, register 7
        0xC180,  // between ABCD and EXG
        0xD03D,  // ADD.B with source mode 7, register 5
        0x80FD,  // DIVU with source mode 7, register 5
    };
    for (uint32_t op : gaps) {
        // A gap dispatches to op68k_illegal and carries a base count of 0 in row 0.
        EXPECT_EQ(cpu68k_op_table[op], op68k_illegal) << std::hex << op;
        EXPECT_EQ(cpu68k_op_cycles[0][op], 0) << std::hex << op;
    }
}

}  // namespace

// The decode rules as X-macro lists: R(family, name, mask, match, ea_mask,
// group, family arguments...). Each list is expanded once to define the
// handlers and once to build the rule table, so the two cannot drift apart.
#pragma once

// Register shifts and rotates: kind (as, ls, rox, ro) x direction x size x count.
#define DASM_SHIFT_SIZE(R, k, dir, base, sz, s)                                              \
    R(QUICK_RY, k##dir##_##s##_imm, 0xF1F8, base + 0x40 * sz, 0x000, DASM_GROUP_ANY, #k #dir "." #s) \
    R(SHIFT_RR, k##dir##_##s##_reg, 0xF1F8, base + 0x40 * sz + 0x20, 0x000, DASM_GROUP_ANY, #k #dir "." #s)
// Expands one shift or rotate direction into seven rules: immediate-count and register-count forms
// for each of the three sizes, plus the word-only memory form. For the sized forms, size adds 0x40
// times sz to the base, and the register-count form adds a further 0x20; asr.w is 0xE040
// (immediate) and 0xE060 (register). For the memory form, bits 3 and 4 of the base move up into
// bits 9 and 10. For lsl, base 0xE108 gives 0xE100 + 0x00C0 + (0x08 << 6) = 0xE3C0; for roxr,
// 0xE010 gives 0xE4C0.
#define DASM_SHIFT_KIND(R, k, dir, base)                                                     \
    DASM_SHIFT_SIZE(R, k, dir, base, 0, b) DASM_SHIFT_SIZE(R, k, dir, base, 1, w)           \
    DASM_SHIFT_SIZE(R, k, dir, base, 2, l)                                                   \
    R(EA, k##dir##_w_ea, 0xFFC0, (base & 0xF100) * 1 + 0x00C0 + ((base & 0x18) << 6), 0x3F8, DASM_GROUP_ANY, #k #dir ".w", 1)

// Three sizes of one form: fam, stem, match of .b, step between sizes, ea masks.
#define DASM_SIZES3(R, fam, stem, mask, m, e0, e1, e2, mn, ...)                               \
    R(fam, stem##_b##__VA_ARGS__, mask, m, e0, DASM_GROUP_ANY, mn ".b", 0)                 \
    R(fam, stem##_w##__VA_ARGS__, mask, m + 0x40, e1, DASM_GROUP_ANY, mn ".w", 1)          \
    R(fam, stem##_l##__VA_ARGS__, mask, m + 0x80, e2, DASM_GROUP_ANY, mn ".l", 2)

// Lists the 68000 rules. It uses DASM_ARITH and DASM_LOGIC, which are defined further down; that
// works because the body is expanded only where DASM_RULES_68000 is used. DASM_SIZES3 pastes its
// trailing arguments onto each name and adds the size 0, 1 or 2; add with base 0xD000 yields
// add_b_ea_dn at 0xD000 and add_w_dn_ea at 0xD140. Several masks overlap: bcc_b accepts every
// 0x6xxx word, including the bra, bsr and word-displacement encodings. The choice among
// overlapping matches therefore rests on how the table is searched.
#define DASM_RULES_68000(R)                                                                   \
    /* data movement */                                                                       \
    R(MOVE, move_b, 0xF000, 0x1000, 0xBFF, DASM_GROUP_ANY, "move.b", 0)                      \
    R(MOVE, move_w, 0xF000, 0x3000, 0xFFF, DASM_GROUP_ANY, "move.w", 1)                      \
    R(MOVE, move_l, 0xF000, 0x2000, 0xFFF, DASM_GROUP_ANY, "move.l", 2)                      \
    R(EA_REG, movea_w, 0xF1C0, 0x3040, 0xFFF, DASM_GROUP_ANY, "movea.w", 1, 'A')             \
    R(EA_REG, movea_l, 0xF1C0, 0x2040, 0xFFF, DASM_GROUP_ANY, "movea.l", 2, 'A')             \
    R(MOVEQ, moveq, 0xF100, 0x7000, 0x000, DASM_GROUP_ANY)                                   \
    R(MOVEM_PRE, movem_w_pre, 0xFFF8, 0x48A0, 0x000, DASM_GROUP_ANY, "movem.w")              \
    R(MOVEM_PRE, movem_l_pre, 0xFFF8, 0x48E0, 0x000, DASM_GROUP_ANY, "movem.l")              \
    R(MOVEM_RM, movem_w_re, 0xFFC0, 0x4880, 0x2F8, DASM_GROUP_ANY, "movem.w")                \
    R(MOVEM_RM, movem_l_re, 0xFFC0, 0x48C0, 0x2F8, DASM_GROUP_ANY, "movem.l")                \
    R(MOVEM_MR, movem_w_er, 0xFFC0, 0x4C80, 0x37B, DASM_GROUP_ANY, "movem.w")                \
    R(MOVEM_MR, movem_l_er, 0xFFC0, 0x4CC0, 0x37B, DASM_GROUP_ANY, "movem.l")                \
    R(MOVEP_MR, movep_w_er, 0xF1F8, 0x0108, 0x000, DASM_GROUP_ANY, "movep.w")                \
    R(MOVEP_MR, movep_l_er, 0xF1F8, 0x0148, 0x000, DASM_GROUP_ANY, "movep.l")                \
    R(MOVEP_RM, movep_w_re, 0xF1F8, 0x0188, 0x000, DASM_GROUP_ANY, "movep.w")                \
    R(MOVEP_RM, movep_l_re, 0xF1F8, 0x01C8, 0x000, DASM_GROUP_ANY, "movep.l")                \
    R(EA_FMT, move_to_ccr, 0xFFC0, 0x44C0, 0xBFF, DASM_GROUP_ANY, "move    %s, CCR", 0)      \
    R(EA_FMT, move_to_sr, 0xFFC0, 0x46C0, 0xBFF, DASM_GROUP_ANY, "move    %s, SR", 1)        \
    R(EA_FMT, move_from_sr, 0xFFC0, 0x40C0, 0xBF8, DASM_GROUP_ANY, "move    SR, %s", 1)      \
    R(RY, move_to_usp, 0xFFF8, 0x4E60, 0x000, DASM_GROUP_ANY, "move    A%d, USP")            \
    R(RY, move_from_usp, 0xFFF8, 0x4E68, 0x000, DASM_GROUP_ANY, "move    USP, A%d")          \
    R(EXG, exg_dd, 0xF1F8, 0xC140, 0x000, DASM_GROUP_ANY, 'D', 'D')                 \
    R(EXG, exg_aa, 0xF1F8, 0xC148, 0x000, DASM_GROUP_ANY, 'A', 'A')                 \
    R(EXG, exg_da, 0xF1F8, 0xC188, 0x000, DASM_GROUP_ANY, 'D', 'A')                 \
    R(EA_REG, lea, 0xF1C0, 0x41C0, 0x27B, DASM_GROUP_ANY, "lea", 2, 'A')                     \
    R(EA_FMT, pea, 0xFFC0, 0x4840, 0x27B, DASM_GROUP_ANY, "pea     %s", 2)                   \
    R(RY, swap, 0xFFF8, 0x4840, 0x000, DASM_GROUP_ANY, "swap    D%d")                        \
    R(RY, ext_w, 0xFFF8, 0x4880, 0x000, DASM_GROUP_ANY, "ext.w   D%d")                       \
    R(RY, ext_l, 0xFFF8, 0x48C0, 0x000, DASM_GROUP_ANY, "ext.l   D%d")                       \
    R(RY_SIMM, link, 0xFFF8, 0x4E50, 0x000, DASM_GROUP_ANY, "link    A%d, %s", 1)            \
    R(RY, unlk, 0xFFF8, 0x4E58, 0x000, DASM_GROUP_ANY, "unlk    A%d")                        \
    /* arithmetic */                                                                          \
    DASM_ARITH(R, add, 0xD000, "add", "adda", "addi", 0x0600, "addq", 0x5000, "addx")        \
    DASM_ARITH(R, sub, 0x9000, "sub", "suba", "subi", 0x0400, "subq", 0x5100, "subx")        \
    DASM_SIZES3(R, EA_REG3, cmp, 0xF1C0, 0xB000, 0xBFF, 0xFFF, 0xFFF, "cmp")                   \
    R(EA_REG, cmpa_w, 0xF1C0, 0xB0C0, 0xFFF, DASM_GROUP_ANY, "cmpa.w", 1, 'A')               \
    R(EA_REG, cmpa_l, 0xF1C0, 0xB1C0, 0xFFF, DASM_GROUP_ANY, "cmpa.l", 2, 'A')               \
    DASM_SIZES3(R, SIMM_EA, cmpi, 0xFFC0, 0x0C00, 0xBF8, 0xBF8, 0xBF8, "cmpi")                 \
    R(REGS, cmpm_b, 0xF1F8, 0xB108, 0x000, DASM_GROUP_ANY, "cmpm.b  (A%d)+, (A%d)+")         \
    R(REGS, cmpm_w, 0xF1F8, 0xB148, 0x000, DASM_GROUP_ANY, "cmpm.w  (A%d)+, (A%d)+")         \
    R(REGS, cmpm_l, 0xF1F8, 0xB188, 0x000, DASM_GROUP_ANY, "cmpm.l  (A%d)+, (A%d)+")         \
    DASM_SIZES3(R, EA, neg, 0xFFC0, 0x4400, 0xBF8, 0xBF8, 0xBF8, "neg")                        \
    DASM_SIZES3(R, EA, negx, 0xFFC0, 0x4000, 0xBF8, 0xBF8, 0xBF8, "negx")                      \
    DASM_SIZES3(R, EA, clr, 0xFFC0, 0x4200, 0xBF8, 0xBF8, 0xBF8, "clr")                        \
    DASM_SIZES3(R, EA, tst, 0xFFC0, 0x4A00, 0xBF8, 0xBF8, 0xBF8, "tst")                        \
    R(EA_REG, muls_w, 0xF1C0, 0xC1C0, 0xBFF, DASM_GROUP_ANY, "muls.w", 1, 'D')               \
    R(EA_REG, mulu_w, 0xF1C0, 0xC0C0, 0xBFF, DASM_GROUP_ANY, "mulu.w", 1, 'D')               \
    R(EA_REG, divs_w, 0xF1C0, 0x81C0, 0xBFF, DASM_GROUP_ANY, "divs.w", 1, 'D')               \
    R(EA_REG, divu_w, 0xF1C0, 0x80C0, 0xBFF, DASM_GROUP_ANY, "divu.w", 1, 'D')               \
    R(REGS, abcd_rr, 0xF1F8, 0xC100, 0x000, DASM_GROUP_ANY, "abcd    D%d, D%d")              \
    R(REGS, abcd_mm, 0xF1F8, 0xC108, 0x000, DASM_GROUP_ANY, "abcd    -(A%d), -(A%d)")        \
    R(REGS, sbcd_rr, 0xF1F8, 0x8100, 0x000, DASM_GROUP_ANY, "sbcd    D%d, D%d")              \
    R(REGS, sbcd_mm, 0xF1F8, 0x8108, 0x000, DASM_GROUP_ANY, "sbcd    -(A%d), -(A%d)")        \
    R(EA_FMT, nbcd, 0xFFC0, 0x4800, 0xBF8, DASM_GROUP_ANY, "nbcd    %s", 0)                  \
    R(EA_REG, chk_w, 0xF1C0, 0x4180, 0xBFF, DASM_GROUP_ANY, "chk.w", 1, 'D')                 \
    /* logic and bit operations */                                                            \
    DASM_LOGIC(R, andr, andi, 0xC000, "and", 0x0200, "andi", 0x023C, 0xBFF, 0x3F8)                  \
    DASM_LOGIC(R, orr, ori, 0x8000, "or", 0x0000, "ori", 0x003C, 0xBFF, 0x3F8)                     \
    DASM_SIZES3(R, REG_EA3, eor, 0xF1C0, 0xB100, 0xBF8, 0xBF8, 0xBF8, "eor")                   \
    DASM_SIZES3(R, UIMM_EA, eori, 0xFFC0, 0x0A00, 0xBF8, 0xBF8, 0xBF8, "eori")                 \
    R(UIMM, eori_ccr, 0xFFFF, 0x0A3C, 0x000, DASM_GROUP_ANY, "eori", "CCR", 0)           \
    R(UIMM, eori_sr, 0xFFFF, 0x0A7C, 0x000, DASM_GROUP_ANY, "eori", "SR", 1)             \
    DASM_SIZES3(R, EA, notr, 0xFFC0, 0x4600, 0xBF8, 0xBF8, 0xBF8, "not")                        \
    R(REG_EA3, btst_r, 0xF1C0, 0x0100, 0xBFF, DASM_GROUP_ANY, "btst", 0)                      \
    R(REG_EA3, bchg_r, 0xF1C0, 0x0140, 0xBF8, DASM_GROUP_ANY, "bchg", 0)                      \
    R(REG_EA3, bclr_r, 0xF1C0, 0x0180, 0xBF8, DASM_GROUP_ANY, "bclr", 0)                      \
    R(REG_EA3, bset_r, 0xF1C0, 0x01C0, 0xBF8, DASM_GROUP_ANY, "bset", 0)                      \
    R(UIMM_EA, btst_s, 0xFFC0, 0x0800, 0xBFB, DASM_GROUP_ANY, "btst", 0)                     \
    R(UIMM_EA, bchg_s, 0xFFC0, 0x0840, 0xBF8, DASM_GROUP_ANY, "bchg", 0)                     \
    R(UIMM_EA, bclr_s, 0xFFC0, 0x0880, 0xBF8, DASM_GROUP_ANY, "bclr", 0)                     \
    R(UIMM_EA, bset_s, 0xFFC0, 0x08C0, 0xBF8, DASM_GROUP_ANY, "bset", 0)                     \
    R(EA_FMT, tas, 0xFFC0, 0x4AC0, 0xBF8, DASM_GROUP_ANY, "tas     %s", 0)                   \
    /* shifts and rotates */                                                                  \
    DASM_SHIFT_KIND(R, as, r, 0xE000) DASM_SHIFT_KIND(R, as, l, 0xE100)                       \
    DASM_SHIFT_KIND(R, ls, r, 0xE008) DASM_SHIFT_KIND(R, ls, l, 0xE108)                       \
    DASM_SHIFT_KIND(R, rox, r, 0xE010) DASM_SHIFT_KIND(R, rox, l, 0xE110)                     \
    DASM_SHIFT_KIND(R, ro, r, 0xE018) DASM_SHIFT_KIND(R, ro, l, 0xE118)                       \
    /* program control */                                                                     \
    R(BRANCH, bcc_b, 0xF000, 0x6000, 0x000, DASM_GROUP_ANY, nullptr, 0)                      \
    R(BRANCH, bcc_w, 0xF0FF, 0x6000, 0x000, DASM_GROUP_ANY, nullptr, 1)                      \
    R(BRANCH, bra_b, 0xFF00, 0x6000, 0x000, DASM_GROUP_ANY, "bra", 0)                        \
    R(BRANCH, bra_w, 0xFFFF, 0x6000, 0x000, DASM_GROUP_ANY, "bra", 1)                        \
    R(BRANCH, bsr_b, 0xFF00, 0x6100, 0x000, DASM_GROUP_ANY, "bsr", 0)                        \
    R(BRANCH, bsr_w, 0xFFFF, 0x6100, 0x000, DASM_GROUP_ANY, "bsr", 1)                        \
    R(DBCC, dbcc, 0xF0F8, 0x50C8, 0x000, DASM_GROUP_ANY, nullptr)                            \
    R(DBCC, dbra, 0xFFF8, 0x51C8, 0x000, DASM_GROUP_ANY, "dbra")                             \
    R(SCC, scc, 0xF0C0, 0x50C0, 0xBF8, DASM_GROUP_ANY)                                       \
    R(EA_FMT, jmp, 0xFFC0, 0x4EC0, 0x27B, DASM_GROUP_ANY, "jmp     %s", 2)                   \
    R(EA_FMT, jsr, 0xFFC0, 0x4E80, 0x27B, DASM_GROUP_ANY, "jsr     %s", 2)                   \
    R(TRAP, trap, 0xFFF0, 0x4E40, 0x000, DASM_GROUP_ANY)                                     \
    R(SIMM, stop, 0xFFFF, 0x4E72, 0x000, DASM_GROUP_ANY, "stop    %s", 1)                    \
    R(TEXT, reset, 0xFFFF, 0x4E70, 0x000, DASM_GROUP_ANY, "reset")                           \
    R(TEXT, nop, 0xFFFF, 0x4E71, 0x000, DASM_GROUP_ANY, "nop")                               \
    R(TEXT, rte, 0xFFFF, 0x4E73, 0x000, DASM_GROUP_ANY, "rte")                               \
    R(TEXT, rts, 0xFFFF, 0x4E75, 0x000, DASM_GROUP_ANY, "rts")                               \
    R(TEXT, trapv, 0xFFFF, 0x4E76, 0x000, DASM_GROUP_ANY, "trapv")                           \
    R(TEXT, rtr, 0xFFFF, 0x4E77, 0x000, DASM_GROUP_ANY, "rtr")                               \
    R(NONE, illegal, 0xFFFF, 0x4AFC, 0x000, DASM_GROUP_ILLEGAL)                              \
    R(OPCODE, line1010, 0xF000, 0xA000, 0x000, DASM_GROUP_ANY, "dc.w    $%04x; opcode 1010") \
    R(OPCODE, line1111, 0xF000, 0xF000, 0x000, DASM_GROUP_ANY, "dc.w    $%04x; opcode 1111")

// ADD and SUB: register and memory forms, address, immediate, quick, extended.
#define DASM_ARITH(R, s, base, mn, mna, mni, basei, mnq, baseq, mnx)                             \
    DASM_SIZES3(R, EA_REG3, s, 0xF1C0, base, 0xBFF, 0xFFF, 0xFFF, mn, _ea_dn)                  \
    DASM_SIZES3(R, REG_EA3, s, 0xF1C0, base + 0x100, 0x3F8, 0x3F8, 0x3F8, mn, _dn_ea)           \
    R(EA_REG, s##a_w, 0xF1C0, base + 0xC0, 0xFFF, DASM_GROUP_ANY, mna ".w", 1, 'A')          \
    R(EA_REG, s##a_l, 0xF1C0, base + 0x1C0, 0xFFF, DASM_GROUP_ANY, mna ".l", 2, 'A')         \
    DASM_SIZES3(R, SIMM_EA, s##i, 0xFFC0, basei, 0xBF8, 0xBF8, 0xBF8, mni, _imm_ea)            \
    DASM_SIZES3(R, QUICK_EA, s##q, 0xF1C0, baseq, 0xBF8, 0xFF8, 0xFF8, mnq)                    \
    DASM_SIZES3(R, XREG, s##x, 0xF1F8, base + 0x100, 0, 0, 0, mnx, _rr)                        \
    DASM_SIZES3(R, XMEM, s##x, 0xF1F8, base + 0x108, 0, 0, 0, mnx, _mm)

// AND and OR: both directions, immediate, and the CCR and SR forms.
#define DASM_LOGIC(R, s, si, base, mn, basei, mni, baseccr, e_ea_dn, e_dn_ea)                       \
    DASM_SIZES3(R, EA_REG3, s, 0xF1C0, base, e_ea_dn, e_ea_dn, e_ea_dn, mn, _ea_dn)            \
    DASM_SIZES3(R, REG_EA3, s, 0xF1C0, base + 0x100, e_dn_ea, e_dn_ea, e_dn_ea, mn, _dn_ea)    \
    DASM_SIZES3(R, UIMM_EA, si, 0xFFC0, basei, 0xBF8, 0xBF8, 0xBF8, mni)                     \
    R(UIMM, si##_ccr, 0xFFFF, baseccr, 0x000, DASM_GROUP_ANY, mni, "CCR", 0)         \
    R(UIMM, si##_sr, 0xFFFF, baseccr + 0x40, 0x000, DASM_GROUP_ANY, mni, "SR", 1)

// Model-gated forms of the later models and coprocessors, and the PMMU set.
#define DASM_RULES_LATER(R)                                                                   \
    /* 68010 class additions */                                                               \
    R(G_RY, bkpt, 0xFFF8, 0x4848, 0x000, DASM_GROUP_68010, 0x1E, "bkpt #%d; (1+)")            \
    R(G_EA, move_from_ccr, 0xFFC0, 0x42C0, 0xBF8, DASM_GROUP_68010, 0x1E, "move    CCR, %s; (1+)", 0) \
    R(MOVEC, movec, 0xFFFE, 0x4E7A, 0x000, DASM_GROUP_68010, 0x1E)                            \
    R(MOVES, moves_b, 0xFFC0, 0x0E00, 0x3F8, DASM_GROUP_68010, 0x1E, "moves.b", 0)            \
    R(MOVES, moves_w, 0xFFC0, 0x0E40, 0x3F8, DASM_GROUP_68010, 0x1E, "moves.w", 1)            \
    R(MOVES, moves_l, 0xFFC0, 0x0E80, 0x3F8, DASM_GROUP_68010, 0x1E, "moves.l", 2)            \
    R(G_SIMM, rtd, 0xFFFF, 0x4E74, 0x000, DASM_GROUP_68010, 0x1E, "rtd     %s; (1+)", 1)      \
    R(G_SIMM_EA, cmpi_b_pcdi, 0xFFFF, 0x0C3A, 0x000, DASM_GROUP_68020, 0x1E, "cmpi.b", 0)     \
    R(G_SIMM_EA, cmpi_b_pcix, 0xFFFF, 0x0C3B, 0x000, DASM_GROUP_68020, 0x1E, "cmpi.b", 0)     \
    R(G_SIMM_EA, cmpi_w_pcdi, 0xFFFF, 0x0C7A, 0x000, DASM_GROUP_68020, 0x1E, "cmpi.w", 1)     \
    R(G_SIMM_EA, cmpi_w_pcix, 0xFFFF, 0x0C7B, 0x000, DASM_GROUP_68020, 0x1E, "cmpi.w", 1)     \
    R(G_SIMM_EA, cmpi_l_pcdi, 0xFFFF, 0x0CBA, 0x000, DASM_GROUP_68020, 0x1E, "cmpi.l", 2)     \
    R(G_SIMM_EA, cmpi_l_pcix, 0xFFFF, 0x0CBB, 0x000, DASM_GROUP_68020, 0x1E, "cmpi.l", 2)     \
    /* 68020 class additions */                                                               \
    R(BRANCH_L, bcc_l, 0xF0FF, 0x60FF, 0x000, DASM_GROUP_68020, 0x1C, nullptr)                \
    R(BRANCH_L, bra_l, 0xFFFF, 0x60FF, 0x000, DASM_GROUP_68020, 0x1C, "bra")                  \
    R(BRANCH_L, bsr_l, 0xFFFF, 0x61FF, 0x000, DASM_GROUP_68020, 0x1C, "bsr")                  \
    R(BITFIELD, bftst_ea, 0xFFC0, 0xE8C0, 0xA7B, DASM_GROUP_68020, 0x1C, "bftst", 0)          \
    R(BITFIELD, bfextu_ea_dn, 0xFFC0, 0xE9C0, 0xA7B, DASM_GROUP_68020, 0x1C, "bfextu", 1)     \
    R(BITFIELD, bfchg_ea, 0xFFC0, 0xEAC0, 0xA78, DASM_GROUP_68020, 0x1C, "bfchg", 0)          \
    R(BITFIELD, bfexts_ea_dn, 0xFFC0, 0xEBC0, 0xA7B, DASM_GROUP_68020, 0x1C, "bfexts", 1)     \
    R(BITFIELD, bfclr_ea, 0xFFC0, 0xECC0, 0xA78, DASM_GROUP_68020, 0x1C, "bfclr", 0)          \
    R(BITFIELD, bfffo_ea_dn, 0xFFC0, 0xEDC0, 0xA7B, DASM_GROUP_68020, 0x1C, "bfffo", 1)       \
    R(BITFIELD, bfset_ea, 0xFFC0, 0xEEC0, 0xA78, DASM_GROUP_68020, 0x1C, "bfset", 0)          \
    R(BITFIELD, bfins_dn_ea, 0xFFC0, 0xEFC0, 0xA78, DASM_GROUP_68020, 0x1C, "bfins", 2)       \
    R(CAS, cas_b, 0xFFC0, 0x0AC0, 0x3F8, DASM_GROUP_68020, 0x1C, "cas.b", 0)                  \
    R(CAS, cas_w, 0xFFC0, 0x0CC0, 0x3F8, DASM_GROUP_68020, 0x1C, "cas.w", 1)                  \
    R(CAS, cas_l, 0xFFC0, 0x0EC0, 0x3F8, DASM_GROUP_68020, 0x1C, "cas.l", 2)                  \
    R(CAS2, cas2_w, 0xFFFF, 0x0CFC, 0x000, DASM_GROUP_68020, 0x1C, "cas2.w")                  \
    R(CAS2, cas2_l, 0xFFFF, 0x0EFC, 0x000, DASM_GROUP_68020, 0x1C, "cas2.l")                  \
    R(G_EA_REG, chk_l, 0xF1C0, 0x4100, 0xBFF, DASM_GROUP_68020, 0x1C, "chk.l", 2)             \
    R(CHK2, chk2_b, 0xFFC0, 0x00C0, 0x27B, DASM_GROUP_68020, 0x1C, ".b", 0)                   \
    R(CHK2, chk2_w, 0xFFC0, 0x02C0, 0x27B, DASM_GROUP_68020, 0x1C, ".w", 1)                   \
    R(CHK2, chk2_l, 0xFFC0, 0x04C0, 0x27B, DASM_GROUP_68020, 0x1C, ".l", 2)                   \
    R(DIVL, divl, 0xFFC0, 0x4C40, 0xBFF, DASM_GROUP_68020, 0x1C)                              \
    R(MULL, mull, 0xFFC0, 0x4C00, 0xBFF, DASM_GROUP_68020, 0x1C)                              \
    R(G_RY, extb_l, 0xFFF8, 0x49C0, 0x000, DASM_GROUP_68020, 0x1C, "extb.l  D%d; (2+)")       \
    R(G_RY_SIMM, link_l, 0xFFF8, 0x4808, 0x000, DASM_GROUP_68020, 0x1C, "link    A%d, %s; (2+)", 2) \
    R(PACK, pack_rr, 0xF1F8, 0x8140, 0x000, DASM_GROUP_68020, 0x1C, "pack    D%d, D%d, %s; (2+)") \
    R(PACK, pack_mm, 0xF1F8, 0x8148, 0x000, DASM_GROUP_68020, 0x1C, "pack    -(A%d), -(A%d), %s; (2+)") \
    R(PACK, unpk_rr, 0xF1F8, 0x8180, 0x000, DASM_GROUP_68020, 0x1C, "unpk    D%d, D%d, %s; (2+)") \
    R(PACK, unpk_mm, 0xF1F8, 0x8188, 0x000, DASM_GROUP_68020, 0x1C, "unpk    -(A%d), -(A%d), %s; (2+)") \
    R(TRAPCC, trapcc, 0xF0FF, 0x50FC, 0x000, DASM_GROUP_68020, 0x1C, -1)                      \
    R(TRAPCC, trapcc_w, 0xF0FF, 0x50FA, 0x000, DASM_GROUP_68020, 0x1C, 1)                     \
    R(TRAPCC, trapcc_l, 0xF0FF, 0x50FB, 0x000, DASM_GROUP_68020, 0x1C, 2)                     \
    R(G_EA, tst_b_pcdi, 0xFFFF, 0x4A3A, 0x000, DASM_GROUP_68020, 0x1C, "tst.b   %s; (2+)", 0) \
    R(G_EA, tst_b_pcix, 0xFFFF, 0x4A3B, 0x000, DASM_GROUP_68020, 0x1C, "tst.b   %s; (2+)", 0) \
    R(G_EA, tst_b_imm, 0xFFFF, 0x4A3C, 0x000, DASM_GROUP_68020, 0x1C, "tst.b   %s; (2+)", 0)  \
    R(G_EA, tst_w_a, 0xFFF8, 0x4A48, 0x000, DASM_GROUP_68020, 0x1C, "tst.w   %s; (2+)", 1)    \
    R(G_EA, tst_w_pcdi, 0xFFFF, 0x4A7A, 0x000, DASM_GROUP_68020, 0x1C, "tst.w   %s; (2+)", 1) \
    R(G_EA, tst_w_pcix, 0xFFFF, 0x4A7B, 0x000, DASM_GROUP_68020, 0x1C, "tst.w   %s; (2+)", 1) \
    R(G_EA, tst_w_imm, 0xFFFF, 0x4A7C, 0x000, DASM_GROUP_68020, 0x1C, "tst.w   %s; (2+)", 1)  \
    R(G_EA, tst_l_a, 0xFFF8, 0x4A88, 0x000, DASM_GROUP_68020, 0x1C, "tst.l   %s; (2+)", 2)    \
    R(G_EA, tst_l_pcdi, 0xFFFF, 0x4ABA, 0x000, DASM_GROUP_68020, 0x1C, "tst.l   %s; (2+)", 2) \
    R(G_EA, tst_l_pcix, 0xFFFF, 0x4ABB, 0x000, DASM_GROUP_68020, 0x1C, "tst.l   %s; (2+)", 2) \
    R(G_EA, tst_l_imm, 0xFFFF, 0x4ABC, 0x000, DASM_GROUP_68020, 0x1C, "tst.l   %s; (2+)", 2)  \
    /* M68020 only */                                                                         \
    R(CALLM, callm, 0xFFC0, 0x06C0, 0x27B, DASM_GROUP_CALLM, 0x04)                            \
    R(RTM, rtm, 0xFFF0, 0x06C0, 0x000, DASM_GROUP_CALLM, 0x04)                                \
    /* coprocessor interface */                                                               \
    R(CPBCC, cpbcc_w, 0xF1C0, 0xF080, 0x000, DASM_GROUP_CP, 0x1C, 1)                          \
    R(CPBCC, cpbcc_l, 0xF1C0, 0xF0C0, 0x000, DASM_GROUP_CP, 0x1C, 2)                          \
    R(CPDBCC, cpdbcc, 0xF1F8, 0xF048, 0x000, DASM_GROUP_CP, 0x1C)                             \
    R(CPGEN, cpgen, 0xF1C0, 0xF000, 0x000, DASM_GROUP_CP, 0x1C)                               \
    R(CPSAVE, cprestore, 0xF1C0, 0xF140, 0x37F, DASM_GROUP_CP, 0x1C, "frestore %s", "%drestore %s; (2-3)") \
    R(CPSAVE, cpsave, 0xF1C0, 0xF100, 0x2F8, DASM_GROUP_CP, 0x1C, "fsave   %s", "%dsave   %s; (2-3)") \
    R(CPSCC, cpscc, 0xF1C0, 0xF040, 0xBF8, DASM_GROUP_CP, 0x1C)                               \
    R(CPTRAPCC, cptrapcc, 0xF1FF, 0xF07C, 0x000, DASM_GROUP_CP, 0x1C, -1)                     \
    R(CPTRAPCC, cptrapcc_w, 0xF1FF, 0xF07A, 0x000, DASM_GROUP_CP, 0x1C, 1)                    \
    R(CPTRAPCC, cptrapcc_l, 0xF1FF, 0xF07B, 0x000, DASM_GROUP_CP, 0x1C, 2)                    \
    /* 68040 class */                                                                         \
    R(CACHE, cinv, 0xFF20, 0xF400, 0x000, DASM_GROUP_68040, 0x10, "cinv")                     \
    R(CACHE, cpush, 0xFF20, 0xF420, 0x000, DASM_GROUP_68040, 0x10, "cpush")                   \
    R(MOVE16_PP, move16_pp, 0xFFF8, 0xF620, 0x000, DASM_GROUP_68040, 0x10)                    \
    R(MOVE16_ABS_DST, move16_pi_abs, 0xFFF8, 0xF600, 0x000, DASM_GROUP_68040, 0x10, "move16  (A%d)+, %s; (4)") \
    R(MOVE16_ABS_SRC, move16_abs_pi, 0xFFF8, 0xF608, 0x000, DASM_GROUP_68040, 0x10, "move16  %s, (A%d)+; (4)") \
    R(MOVE16_ABS_DST, move16_ai_abs, 0xFFF8, 0xF610, 0x000, DASM_GROUP_68040, 0x10, "move16  (A%d), %s; (4)") \
    R(MOVE16_ABS_SRC, move16_abs_ai, 0xFFF8, 0xF618, 0x000, DASM_GROUP_68040, 0x10, "move16  %s, (A%d); (4)") \
    R(PFLUSH040, pflush040, 0xFFE0, 0xF500, 0x000, DASM_GROUP_CP, 0x10)                       \
    /* floating-point unit */                                                                 \
    R(FPU_GENERAL, fpu_general, 0xFFC0, 0xF200, 0x000, DASM_GROUP_ANY, 0x18)                  \
    /* paged memory management unit */                                                        \
    R(PMMU_GENERAL, pmmu_general, 0xFFC0, 0xF000, 0x000, DASM_GROUP_ANY)                      \
    R(PBCC, pbcc_w, 0xFFC0, 0xF080, 0x000, DASM_GROUP_ANY, 1)                                 \
    R(PBCC, pbcc_l, 0xFFC0, 0xF0C0, 0x000, DASM_GROUP_ANY, 2)                                 \
    R(PDBCC, pdbcc, 0xFFF8, 0xF048, 0x000, DASM_GROUP_ANY)                                    \
    R(PMMU_001, pmmu_001, 0xFFC0, 0xF040, 0x000, DASM_GROUP_ANY)

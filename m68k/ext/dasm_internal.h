// Shared state, fetches and operand formatters of the disassembler.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dasm.h"

using dasm_handler_fn = void (*)();

struct dasm_rule {
    dasm_handler_fn handler;
    uint32_t mask;
    uint32_t match;
    uint32_t ea_mask;
    uint8_t group;  // validity group (dasm_group)
};

// Which models the validity test turns away for an opcode's handler.
enum dasm_group : uint8_t {
    DASM_GROUP_ANY = 0,     // every model
    DASM_GROUP_68010 = 1,   // not the M68000
    DASM_GROUP_68020 = 2,   // not the M68000 or M68010
    DASM_GROUP_CALLM = 3,   // only the M68EC020 and M68020
    DASM_GROUP_CP = 4,      // never for models 1 to 9
    DASM_GROUP_68040 = 5,   // only the 68040 class
    DASM_GROUP_ILLEGAL = 6  // the default handler
};

constexpr size_t DASM_RULE_COUNT = 305;
// The 305 rules followed by a terminator without a handler.
extern const dasm_rule dasm_rule_table[DASM_RULE_COUNT + 1];
extern dasm_handler_fn dasm_handler_table[65536];
extern uint8_t dasm_group_table[65536];
extern bool dasm_table_built;

extern uint32_t dasm_model_mask;
extern bool dasm_addr24;
extern uint32_t dasm_pc;
extern uint32_t dasm_opcode;
extern char dasm_text[160];
extern char dasm_comment[32];

void dasm_build_table();
int dasm_compare_mask_bits(const void* a, const void* b);
int dasm_valid_ea(uint32_t ea_field, uint32_t ea_mask);
// True when the opcode passes the rule's mask, destination and EA tests.
bool dasm_rule_fits(const dasm_rule& rule, uint32_t opcode);

uint32_t dasm_fetch16();
uint32_t dasm_fetch32();

// Writes the instruction text (printf-style) into dasm_text.
void dasm_out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Operand text.
extern const char* const dasm_cond_names[16];
extern const char* const dasm_pmmu_cond_names[16];
extern const char* const dasm_fpu_cond_names[64];
extern const char* const dasm_pmmu_reg_names[8];
extern const char* const dasm_fpu_format_suffixes[8];
extern const uint32_t dasm_quick_values[8];
extern const uint32_t dasm_bitfield_widths[32];
extern char dasm_imm_text[32];
extern char dasm_hex16_text[16];

const char* dasm_ea_text(uint32_t field, int size);
const char* dasm_signed_hex16(uint32_t value);
const char* dasm_signed_hex32(uint32_t value);
const char* dasm_signed_hex8(uint32_t value);
const char* dasm_imm_unsigned_text(int size);
const char* dasm_imm_signed_text(int size);
// MOVEM register list of mask into out; predec selects the -(An) bit order.
void dasm_register_list(char* out, size_t size, uint32_t mask, bool predec);
// Offset and width texts of a bit-field extension word.
void dasm_bitfield_text(uint32_t x, char* offset, size_t offset_size, char* width, size_t width_size);

// Handlers named by the rule table.
void dasm_op_illegal();

// Disassembler frame: entry points, models, fetching, the rule table and the
// one-time build of the opcode-to-handler table.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dasm_internal.h"
#include "dasm_rules.h"

// Every rule's handler, declared from the same lists that define them.
#define DASM_DECLARE(fam, name, ...) void dasm_op_##name();
// Turns one instruction at a time into text: a table mapping every opcode word to a handler and a
// group is built once from the rule lists, most specific rule first, and each call sets the model,
// fetches the opcode and lets the handler fetch further words and fill dasm_text and dasm_comment.
// Fetches read the board's memory through dasm_read16/dasm_read32 or, in raw mode, a caller's byte
// buffer. All state is global, so calls must not overlap, and the quick variant's text is
// overwritten by its next call.
DASM_RULES_68000(DASM_DECLARE)
DASM_RULES_LATER(DASM_DECLARE)
#undef DASM_DECLARE

#define DASM_RULE_ENTRY(fam, name, mask, match, ea_mask, group, ...) \
    {dasm_op_##name, mask, match, ea_mask, group},
const dasm_rule dasm_rule_table[DASM_RULE_COUNT + 1] = {
    DASM_RULES_68000(DASM_RULE_ENTRY)
    DASM_RULES_LATER(DASM_RULE_ENTRY)
    {nullptr, 0, 0, 0, 0}};
#undef DASM_RULE_ENTRY

dasm_handler_fn dasm_handler_table[65536];
uint8_t dasm_group_table[65536];
bool dasm_table_built = false;

uint32_t dasm_model_mask = 0;
bool dasm_addr24 = false;
uint32_t dasm_pc = 0;
uint32_t dasm_opcode = 0;
char dasm_text[160];
char dasm_comment[32];

// The caller's bytes in raw mode; null otherwise.
static const uint8_t* dasm_raw_bytes = nullptr;
static size_t dasm_raw_size = 0;
static uint32_t dasm_raw_base = 0;
static char dasm_quick_text[200];

namespace {

struct dasm_model_info {
    uint32_t mask;
    bool addr24;
};

// Index = model number 1..9 (cpu68k_model).
const dasm_model_info dasm_models[10] = {
    {0, false},  {1, true},   {2, true},   {4, true},   {4, false},
    {8, false},  {8, false},  {16, false}, {16, false}, {16, false},
};

uint32_t raw_byte(uint32_t offset) {
    // Bytes past the buffer read as 0; a pc below the base wraps to a huge offset and also reads
    // 0.
    return offset < dasm_raw_size ? dasm_raw_bytes[offset] : 0;
}

void ensure_table() {
    if (!dasm_table_built) {
        dasm_build_table();
        dasm_table_built = true;
    }
}

}  // namespace

uint32_t dasm_fetch16() {
    uint32_t value;
    if (dasm_raw_bytes) {
        uint32_t i = dasm_pc - dasm_raw_base;
        value = raw_byte(i) << 8 | raw_byte(i + 1);
    } else {
        // Models flagged addr24 wrap the address to 24 bits; dasm_pc itself keeps the full value.
        value = dasm_read16(dasm_addr24 ? dasm_pc & 0xFFFFFF : dasm_pc) & 0xFFFF;
    }
    dasm_pc += 2;
    return value;
}

uint32_t dasm_fetch32() {
    uint32_t value;
    if (dasm_raw_bytes) {
        uint32_t i = dasm_pc - dasm_raw_base;
        value = raw_byte(i) << 24 | raw_byte(i + 1) << 16 | raw_byte(i + 2) << 8 | raw_byte(i + 3);
    } else {
        value = dasm_read32(dasm_addr24 ? dasm_pc & 0xFFFFFF : dasm_pc);
    }
    dasm_pc += 4;
    return value;
}

// Text longer than dasm_text is cut by vsnprintf; each call replaces the previous text.
void dasm_out(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vsnprintf(dasm_text, sizeof dasm_text, fmt, args);
    va_end(args);
}

int dasm_valid_ea(uint32_t ea_field, uint32_t ea_mask) {
    // One mask bit per form: 0x800 for mode 0 down to 0x020 for mode 6, then mode 7 registers 0,
    // 1, 4, 2, 3 as 0x010, 0x008, 0x004, 0x002, 0x001; field 0x28 (mode 5) needs 0x040, and fields
    // 61-63 never match.
    if (ea_mask == 0) return 1;
    uint32_t field = ea_field & 0x3F;
    uint32_t bit;
    switch (field >> 3) {
    case 0: bit = 0x800; break;
    case 1: bit = 0x400; break;
    case 2: bit = 0x200; break;
    case 3: bit = 0x100; break;
    case 4: bit = 0x080; break;
    case 5: bit = 0x040; break;
    case 6: bit = 0x020; break;
    default:
        switch (field) {
        case 56: bit = 0x010; break;
        case 57: bit = 0x008; break;
        case 58: bit = 0x002; break;
        case 59: bit = 0x001; break;
        case 60: bit = 0x004; break;
        default: return 0;
        }
    }
    return (ea_mask & bit) ? 1 : 0;
}

static bool is_move_rule(const dasm_rule& rule) {
    return rule.handler == dasm_op_move_b || rule.handler == dasm_op_move_w ||
           rule.handler == dasm_op_move_l;
}

bool dasm_rule_fits(const dasm_rule& rule, uint32_t opcode) {
    if ((opcode & rule.mask) != rule.match) return false;
    if (is_move_rule(rule)) {
        // MOVE's destination keeps register in bits 9-11 and mode in bits 6-8, reversed from the
        // source; this rebuilds mode * 8 + register, and 0xBF8 refuses mode 1 and fields 58, 59
        // and 60.
        uint32_t destination = ((opcode >> 3) & 0x38) | ((opcode >> 9) & 7);
        if (!dasm_valid_ea(destination, 0xBF8)) return false;
    }
    return dasm_valid_ea(opcode, rule.ea_mask) != 0;
}

int dasm_compare_mask_bits(const void* a, const void* b) {
    const auto* ra = static_cast<const dasm_rule*>(a);
    const auto* rb = static_cast<const dasm_rule*>(b);
    // Falling count of mask bits puts the most specific rule first; qsort keeps no order among
    // rules with equal counts.
    return __builtin_popcount(rb->mask & 0xFFFF) - __builtin_popcount(ra->mask & 0xFFFF);
}

void dasm_build_table() {
    static dasm_rule sorted[DASM_RULE_COUNT + 1];
    memcpy(sorted, dasm_rule_table, sizeof sorted);
    // The terminator is left out of the sort, so it stays last and ends the scan below.
    qsort(sorted, DASM_RULE_COUNT, sizeof sorted[0], dasm_compare_mask_bits);
    for (uint32_t opcode = 0; opcode < 0x10000; opcode++) {
        dasm_handler_table[opcode] = dasm_op_illegal;
        dasm_group_table[opcode] = DASM_GROUP_ILLEGAL;
        for (const dasm_rule* rule = sorted; rule->handler; rule++) {
            if (dasm_rule_fits(*rule, opcode)) {
                dasm_handler_table[opcode] = rule->handler;
                dasm_group_table[opcode] = rule->group;
                break;
            }
        }
    }
}

uint32_t dasm_disassemble(char* out, size_t out_size, uint32_t pc, unsigned model) {
    ensure_table();
    // The table is built even for a rejected model; models outside 1..9 return 0 and leave out
    // untouched.
    if (model < 1 || model > 9) return 0;
    dasm_model_mask = dasm_models[model].mask;
    dasm_addr24 = dasm_models[model].addr24;
    dasm_pc = pc;
    dasm_comment[0] = '\0';
    dasm_opcode = dasm_fetch16();
    dasm_handler_table[dasm_opcode]();
    if (out && out_size > 0) snprintf(out, out_size, "%s%s", dasm_text, dasm_comment);
    // How far the handler's fetches moved dasm_pc, at least 2 for the opcode word.
    return dasm_pc - pc;
}

const char* dasm_disassemble_quick(uint32_t pc, unsigned model) {
    // Cleared first so a rejected model gives an empty string, not the previous text.
    dasm_quick_text[0] = '\0';
    dasm_disassemble(dasm_quick_text, sizeof dasm_quick_text, pc, model);
    return dasm_quick_text;
}

uint32_t dasm_disassemble_raw(char* out, size_t out_size, uint32_t pc,
                              const uint8_t* bytes, size_t size, unsigned model) {
    dasm_raw_bytes = bytes;
    // Without bytes every fetched word is 0, so opcode 0x0000 is decoded.
    dasm_raw_size = bytes ? size : 0;
    dasm_raw_base = pc;
    // A null buffer still goes through raw mode so that memory is never read.
    static const uint8_t none[1] = {0};
    if (!bytes) dasm_raw_bytes = none;
    uint32_t length = dasm_disassemble(out, out_size, pc, model);
    // Raw mode ends with each call, so later plain calls read memory again.
    dasm_raw_bytes = nullptr;
    dasm_raw_size = 0;
    return length;
}

int dasm_is_valid_instruction(uint32_t opcode, unsigned model) {
    ensure_table();
    // Reads only the group table, so no memory is fetched; groups not listed count as valid for
    // every model.
    switch (dasm_group_table[opcode & 0xFFFF]) {
    case DASM_GROUP_ILLEGAL: return 0;
    case DASM_GROUP_68010: return model != 1;
    case DASM_GROUP_68020: return model != 1 && model != 2;
    case DASM_GROUP_CALLM: return model == 3 || model == 4;
    case DASM_GROUP_CP: return model < 1 || model > 9;
    case DASM_GROUP_68040: return model < 1 || model > 6;
    default: return 1;
    }
}

// The 65,536-entry handler and base-cycle tables, built from the opcode list,
// and the exception cycle table.
#include <cstring>

#include "cpu68k.h"

// Expands the opcode list into direct lookup tables: a handler and five base-cycle bytes, one per
// model row, for every 16-bit opcode, plus a fixed table of exception costs by row and vector.
// cpu68k_build_op_table must run before any instruction, and cpu68k_init calls it once.
op68k_handler cpu68k_op_table[65536];
uint8_t cpu68k_op_cycles[5][65536];

namespace {

// Stores overwrite, so when entries overlap the later one in the list wins.
void store(unsigned op, const cpu68k_opcode& e) {
    cpu68k_op_table[op] = e.handler;
    for (unsigned r = 0; r < 5; r++) cpu68k_op_cycles[r][op] = e.cycles[r];
}

}  // namespace

#define R4(x) x, x, x, x
#define R8(x) R4(x), R4(x)
#define R16(x) R8(x), R8(x)
#define R64(x) R16(x), R16(x), R16(x), R16(x)
// Vectors 48-255.
#define REST(x) R64(x), R64(x), R64(x), R16(x)
// Vector: 0 reset, 1, 2-3 bus/address error, 4 illegal, 5 zero divide, 6 CHK,
// 7 TRAPV, 8 privilege, 9 trace, 10-11 line A/F, 12-14, 15 uninitialised
// interrupt, 16-23, 24-31 spurious and autovectors, 32-47 TRAP, 48-255.
#define EXC_ROW(reset, buserr, ill, zdiv, chk, trapv, priv, trace, line, uninit, irq, trap) \
    {reset, 4, buserr, buserr, ill, zdiv, chk, trapv, priv, trace, line, line, 4, 4, 4, uninit, \
     R8(4), R8(irq), R16(trap), REST(4)}
// Rows match model_row.row and list vectors 0-255; row 0 vector 4 costs 34, and vectors 24-31
// share the irq column.
const uint8_t cpu68k_exception_cycles[5][256] = {
    EXC_ROW(40, 50, 34, 38, 40, 34, 34, 34, 34, 44, 44, 34),
    EXC_ROW(40, 126, 38, 44, 44, 34, 38, 38, 4, 44, 46, 38),
    EXC_ROW(4, 50, 20, 38, 40, 20, 34, 25, 20, 30, 30, 20),
    EXC_ROW(4, 50, 20, 38, 40, 20, 34, 25, 20, 30, 30, 20),
    EXC_ROW(4, 50, 20, 38, 40, 20, 34, 25, 20, 30, 30, 20),
};
#undef EXC_ROW
#undef REST
#undef R64
#undef R16
#undef R8
#undef R4

void cpu68k_build_op_table() {
    // Unlisted opcodes keep op68k_illegal and 0 base cycles.
    std::memset(cpu68k_op_cycles, 0, sizeof cpu68k_op_cycles);
    for (unsigned op = 0; op < 65536; op++) cpu68k_op_table[op] = op68k_illegal;

    const cpu68k_opcode* e = cpu68k_op_list;
    // General entries must come first; this loop stops at the first specialised mask, and each
    // later loop enumerates only that mask's zero bits, in this fixed mask order.
    for (; e->mask != 0 && e->mask != 0xFF00 && e->mask != 0xF1F8 && e->mask != 0xFFF0 && e->mask != 0xF1FF &&
           e->mask != 0xFFF8 && e->mask != 0xFFFF;
         e++)
        for (unsigned op = 0; op < 65536; op++)
            if ((op & e->mask) == e->match) store(op, *e);
    for (; e->mask == 0xFF00; e++)
        for (unsigned i = 0; i < 256; i++) store(e->match | i, *e);
    // Bits 9-11 and 0-2 are free: 8 × 8 = 64 opcodes per entry.
    for (; e->mask == 0xF1F8; e++)
        for (unsigned r = 0; r < 8; r++)
            for (unsigned j = 0; j < 8; j++) store(e->match | (r << 9) | j, *e);
    for (; e->mask == 0xFFF0; e++)
        for (unsigned i = 0; i < 16; i++) store(e->match | i, *e);
    for (; e->mask == 0xF1FF; e++)
        for (unsigned r = 0; r < 8; r++) store(e->match | (r << 9), *e);
    for (; e->mask == 0xFFF8; e++)
        for (unsigned i = 0; i < 8; i++) store(e->match | i, *e);
    // The terminator, or any entry breaking the mask order, ends the build; entries after it are
    // not stored.
    for (; e->mask == 0xFFFF; e++) store(e->match, *e);
}

// A stand-in for the interpreter with the handful of instructions the timing
// tests use, so the run loops can be tested before the interpreter exists.
// Every definition is weak and the library is linked after the interpreter:
// whatever the interpreter already provides wins, and once it provides all
// of it this object is not linked at all.
#include <cstring>

#include "cpu68k.h"

// Weak definitions give way to any strong definition of the same name at link time.
#define FAKE __attribute__((weak))

FAKE cpu68k_state cpu68k;
FAKE int32_t cpu68k_cycles_left;
FAKE op68k_handler cpu68k_op_table[65536];
// Five rows, but only row 0 is filled, by set().
FAKE uint8_t cpu68k_op_cycles[5][65536];
// Illegal instruction and TRAP 34 cycles, level-1 autovector 44.
FAKE extern const uint8_t cpu68k_exception_cycles[5][256] = {{0, 0, 0, 0, 34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34}};

namespace {

// The flags are kept in a shifted form. X and C sit in bit 8, N and V in bit 7, and not_z is 0
// when Z is set. The stored S value of 4 shifted by 11 gives 0x2000.
uint32_t sr() {
    const cpu68k_state& c = cpu68k;
    return c.t1 | ((c.s | c.m) << 11) | c.int_mask | ((c.x >> 4) & 0x10) | ((c.n >> 4) & 8) |
           (c.not_z == 0 ? 4 : 0) | ((c.v >> 6) & 2) | ((c.c >> 8) & 1);
}

void set_sr(uint32_t v) {
    cpu68k_state& c = cpu68k;
    // The mask 0xA71F keeps T1, S, the interrupt mask and XNZVC. For 0x2700, new_s is (0x2700 >>
    // 11) & 4, which is 4. If S changes, A7 is saved in the old bank and loaded from the new one.
    v &= 0xA71F;
    const uint32_t new_s = (v >> 11) & 4;
    if (new_s != c.s) {
        c.sp_bank[c.s] = c.a[7];
        c.a[7] = c.sp_bank[new_s];
        c.s = new_s;
    }
    c.t1 = v & 0x8000;
    c.int_mask = v & 0x700;
    c.x = (v & 0x10) << 4;
    c.n = (v & 8) << 4;
    c.not_z = !(v & 4);
    c.v = (v & 2) << 6;
    c.c = (v & 1) << 8;
}

uint32_t fetch16() {
    // Only the read address is masked to 24 bits. The PC itself advances unmasked.
    const uint32_t v = cpu_read16(cpu68k.pc & 0xFFFFFF);
    cpu68k.pc += 2;
    return v;
}

void exception(unsigned vector) {
    const uint32_t old = sr();
    // Switches to supervisor with T1 clear first, so the PC and old SR go onto the supervisor
    // stack. The vector is read from vector * 4 with no VBR. The cycle step adds the opcode's own
    // count and subtracts the exception's count. For illegal opcode 0x4AFC with base 4 and vector
    // 4 at 34, the change is 4 - 34 = -30.
    set_sr((old & ~0x8000u) | 0x2000);
    cpu68k.a[7] -= 4;
    cpu_write32(cpu68k.a[7] & 0xFFFFFF, cpu68k.pc);
    cpu68k.a[7] -= 2;
    cpu_write16(cpu68k.a[7] & 0xFFFFFF, old);
    cpu68k.pc = cpu_read32(vector * 4);
    cpu68k_cycles_left += cpu68k_op_cycles[0][cpu68k.ir] - cpu68k_exception_cycles[0][vector];
}

void op_illegal() { exception(4); }
void op_nop() {}
void op_bra() {
    int32_t d = int8_t(cpu68k.ir & 0xFF);
    // The displacement counts from the address after the opcode word, saved before any extension
    // word is fetched. A zero byte means a 16-bit displacement follows.
    const uint32_t base = cpu68k.pc;
    if (d == 0) d = int16_t(fetch16());
    cpu68k.pc = base + uint32_t(d);
}
void op_moveq() {
    const uint32_t v = uint32_t(int32_t(int8_t(cpu68k.ir & 0xFF)));
    cpu68k.d[(cpu68k.ir >> 9) & 7] = v;
    // n keeps bit 7 of the value, which matches the bit-7 layout that sr() reads.
    cpu68k.n = v & 0x80;
    cpu68k.not_z = v;
    cpu68k.v = cpu68k.c = 0;
}
void op_stop() {
    const uint32_t v = fetch16();
    set_sr(v);
    cpu68k.stopped |= 1;
    cpu68k_cycles_left = 0;  // like the real one: ends the slice
}
void op_move_to_sr() { set_sr(fetch16()); }
void op_move_from_sr() {
    uint32_t& d = cpu68k.d[cpu68k.ir & 7];
    d = (d & 0xFFFF0000) | sr();
}
void op_rte() {
    const uint32_t a = cpu68k.a[7];
    // SR is at A7 and the PC at A7 + 2. A7 is raised by 6 before set_sr, so a switch to user mode
    // saves the popped stack pointer.
    const uint32_t new_sr = cpu_read16(a & 0xFFFFFF);
    const uint32_t pc = cpu_read32((a + 2) & 0xFFFFFF);
    cpu68k.a[7] = a + 6;
    set_sr(new_sr);
    cpu68k.pc = pc;
}
void op_trap() { exception(32 + (cpu68k.ir & 15)); }
void op_move_w_absl_d() {
    const uint32_t hi = fetch16();
    const uint32_t addr = (hi << 16) | fetch16();
    const uint32_t v = cpu_read16(addr & 0xFFFFFF);
    uint32_t& d = cpu68k.d[(cpu68k.ir >> 9) & 7];
    d = (d & 0xFFFF0000) | v;
    // Bit 15 of the word is moved to bit 7, the position where N is kept.
    cpu68k.n = (v >> 8) & 0x80;
    cpu68k.not_z = v;
    cpu68k.v = cpu68k.c = 0;
}
void op_jmp_absl() {
    const uint32_t hi = fetch16();
    cpu68k.pc = (hi << 16) | fetch16();  // unmasked, as a handler may leave it
}

void set(uint32_t op, op68k_handler h, uint8_t cycles) {
    cpu68k_op_table[op] = h;
    cpu68k_op_cycles[0][op] = cycles;
}

}  // namespace

FAKE void op68k_illegal() { op_illegal(); }

FAKE void cpu68k_init() {
    // Every opcode starts illegal at 4 cycles. The few handled ones are then set over it: BRA
    // 0x6000 to 0x60FF, MOVEQ for each register and byte, and MOVE.W (xxx).L,Dr as 0x3039 | r <<
    // 9.
    for (uint32_t op = 0; op < 65536; op++) set(op, op_illegal, 4);
    set(0x4E71, op_nop, 4);
    for (uint32_t d = 0; d < 256; d++) set(0x6000 | d, op_bra, 10);
    for (uint32_t r = 0; r < 8; r++) {
        for (uint32_t d = 0; d < 256; d++) set(0x7000 | (r << 9) | d, op_moveq, 4);
        set(0x40C0 | r, op_move_from_sr, 6);
        set(0x3039 | (r << 9), op_move_w_absl_d, 16);
    }
    set(0x4E72, op_stop, 4);
    set(0x46FC, op_move_to_sr, 12);
    set(0x4E73, op_rte, 20);
    for (uint32_t n = 0; n < 16; n++) set(0x4E40 | n, op_trap, 4);
    set(0x4EF9, op_jmp_absl, 12);
}

FAKE void cpu68k_set_model(unsigned) {
    // The model argument is ignored, and the same fixed settings are used every time.
    cpu68k.cpu_type = 1;
    cpu68k.address_mask = 0xFFFFFF;
    cpu68k.sr_mask = 0xA71F;
}

FAKE void cpu68k_reset() {
    cpu68k_state& c = cpu68k;
    std::memset(c.d, 0, sizeof c.d);
    std::memset(c.a, 0, sizeof c.a);
    c.stopped = 0;
    c.s = 4;
    c.m = 0;
    c.t1 = c.t0 = 0;
    c.int_mask = 0x700;
    c.vbr = 0;
    // Enters supervisor mode with interrupts masked at level 7. It then loads the stack pointer
    // from address 0 and the PC from address 4. The flags are not reset.
    c.a[7] = cpu_read32(0);
    c.pc = cpu_read32(4);
}

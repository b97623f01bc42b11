// Floating-point unit of the later 68000-family models (68881/68040 style):
// operand access in the seven data formats and the instruction handlers of
// the 0xF2xx and 0xF3xx groups. The registers live in the CPU record
// (cpu68k.fp, fpcr, fpsr, fpiar, fpu_just_reset); the arithmetic is the
// software floating point. No handler slot of the 68000 model reaches this
// code: there these opcodes raise the line-F exception.
#pragma once
#include <cstdint>

#include "cpu68k.h"
#include "ext/softfloat.h"

// FPSR condition byte.
enum : uint32_t {
    FPSR_CC_N = 0x08000000,
    FPSR_CC_Z = 0x04000000,
    FPSR_CC_I = 0x02000000,
    FPSR_CC_NAN = 0x01000000,
};

// Prints the message on stderr and ends the process with status 1. Used for
// every instruction form and operand mode the unit refuses.
[[noreturn]] void cpu68k_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Operand routines. `ea` is the 6-bit effective-address field (mode in bits
// 5-3, register in bits 2-0). Byte and word reads come back sign-extended.
uint32_t READ_EA_8(unsigned ea);
uint32_t READ_EA_16(unsigned ea);
uint32_t READ_EA_32(unsigned ea);
uint64_t READ_EA_64(unsigned ea);  // the long at the lower address in bits 63-32
// Extended operand; `address` is used for mode 5 only, where the caller has
// already added the displacement (so that a register list can step it).
sf_x80 READ_EA_FPE(unsigned mode, unsigned reg, uint32_t address);
sf_x80 READ_EA_PACK(unsigned ea);
void WRITE_EA_8(unsigned ea, uint32_t value);
void WRITE_EA_16(unsigned ea, uint32_t value);
void WRITE_EA_32(unsigned ea, uint32_t value);
void WRITE_EA_64(unsigned ea, uint64_t value);
void WRITE_EA_FPE(unsigned mode, unsigned reg, sf_x80 value, uint32_t address);
void WRITE_EA_PACK(unsigned ea, int k, sf_x80 value);

// Packed decimal: 12 bytes at `address` (three longs).
void fpu68k_encode_packed(uint32_t address, int k, sf_x80 value);
sf_x80 fpu68k_decode_packed(uint32_t w0, uint32_t w1, uint32_t w2);

// FPSR N, Z, I and NaN from one value.
void fpu68k_set_condition_codes(sf_x80 value);
// The 32 conditional predicates over the FPSR condition byte; 32-63 are fatal.
bool test_condition(unsigned condition);
// The 28-byte idle frame, from `address` upward or (as the frame's last long)
// downward.
void fpu68k_write_idle_frame(uint32_t address, bool upward);
// The state an FRESTORE of a null frame leaves.
void fpu68k_reset();
// The constant of the FMOVECR ROM at `offset` (0-0x7F).
sf_x80 fpu68k_rom_constant(unsigned offset);

// One general operation (register or memory source) for command word `w`.
void fpgen_rm_reg(uint16_t w);

// Handlers with the interpreter's contract: opcode in cpu68k.ir, pc past it.
void m68040_fpu_op0();  // 0xF200-0xF2FF
void m68040_fpu_op1();  // 0xF300-0xF3FF: FSAVE, FRESTORE

// Address of the operand of a memory mode that does not step ((An),
// displacement, indexed, absolute, PC-relative), checked against the modes
// the named routine accepts (a refused mode is fatal with its message). A
// register list transfers its registers from consecutive addresses there.
enum fpu68k_routine {
    FPU_READ_8, FPU_READ_16, FPU_READ_32, FPU_READ_64, FPU_READ_FPE, FPU_READ_PACK,
    FPU_WRITE_8, FPU_WRITE_16, FPU_WRITE_32, FPU_WRITE_64, FPU_WRITE_FPE, FPU_WRITE_PACK,
};
uint32_t fpu68k_operand_address(fpu68k_routine routine, unsigned mode, unsigned reg);

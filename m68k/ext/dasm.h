// 68000-family disassembler: one instruction at an address to one line of
// text, for the models M68000 to M68040 (the numbering of cpu68k_model).
// Nothing in the program calls it; it reads memory only through dasm_read*.
#pragma once
#include <cstddef>
#include <cstdint>

// Read half of the memory interface, supplied by the board (or a test).
uint32_t dasm_read8(uint32_t address);
uint32_t dasm_read16(uint32_t address);
uint32_t dasm_read32(uint32_t address);

// Disassembles the instruction at pc into out (at most out_size bytes, always
// NUL-terminated when out_size > 0) and returns its length in bytes. A model
// other than 1 to 9 returns 0 and leaves out untouched.
uint32_t dasm_disassemble(char* out, size_t out_size, uint32_t pc, unsigned model);

// As dasm_disassemble into a static buffer that lives until the next call.
const char* dasm_disassemble_quick(uint32_t pc, unsigned model);

// As dasm_disassemble, with the words taken from bytes (size bytes long), whose
// first byte stands for address pc. Words past the end of bytes read as zero;
// the returned length is still the instruction's own length.
uint32_t dasm_disassemble_raw(char* out, size_t out_size, uint32_t pc,
                              const uint8_t* bytes, size_t size, unsigned model);

// 1 when the opcode (low 16 bits) decodes to an instruction that the model
// accepts, else 0.
int dasm_is_valid_instruction(uint32_t opcode, unsigned model);

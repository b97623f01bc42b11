// Paged memory management unit of the 68030 style: the table walk and the
// PMMU instructions (PMOVE moves the registers; the others only print a
// notice). Registers live in the CPU record: mmu_tc, crp, srp, mmu_sr,
// mmu_tt and pmmu_enabled. No handler slot of the 68000 model reaches it.
#pragma once
#include <cstdint>

#include "cpu68k.h"

// Walks the translation tables for one logical address; fatal on a root or
// descriptor type it does not handle.
uint32_t pmmu68k_translate(uint32_t address);

// Handler of the PMMU instructions (opcode in cpu68k.ir, pc past it).
void pmmu68k_op();

// Shared fixture: a freshly initialised 68000 over the flat test memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "cpu68k.h"
#include "test_memory.h"

class CpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        testmem::clear();
        cpu68k = cpu68k_state{};
        cpu68k_init();
        cpu68k_set_model(1);
        cpu68k.s = 4;
        cpu68k.int_mask = 0x0700;
        cpu68k.not_z = 1;
    }

    static void code(uint32_t at, std::initializer_list<uint32_t> words) {
        for (uint32_t w : words) {
            testmem::put16(at, w);
            at += 2;
        }
    }

    // Runs the handler of the opcode at `pc` with `left` cycles and subtracts
    // the base cycles of the selected model's row, as the execute loop does.
    static int32_t exec(uint32_t pc, int32_t left) {
        cpu68k.ppc = pc;
        cpu68k.pc = pc + 2;
        cpu68k.ir = testmem::get16(pc);
        cpu68k_cycles_left = left;
        cpu68k_op_table[cpu68k.ir]();
        cpu68k_cycles_left -= cpu68k.cycle_row[cpu68k.ir];
        return cpu68k_cycles_left;
    }

    // One instruction as the game core steps it: the 1,000,000 preset, then
    // row 0's base cycles plus the handler's difference (when plausible).
    static int step(uint32_t pc) {
        cpu68k.ppc = pc;
        cpu68k.pc = pc + 2;
        cpu68k.ir = testmem::get16(pc);
        cpu68k_cycles_left = 1000000;
        cpu68k_op_table[cpu68k.ir]();
        int32_t left = cpu68k_cycles_left;
        int extra = (cpu68k.stopped == 0 && left >= 900000 && left <= 1001000) ? 1000000 - left : 0;
        return cpu68k_op_cycles[0][cpu68k.ir] + extra;
    }

    static uint32_t sr() { return cpu68k_get_sr(); }
};

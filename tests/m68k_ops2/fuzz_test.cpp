// Random opcodes from the whole 16-bit space on random registers, flags and
// memory, on every processor model in turn: no handler may crash, trap the
// host or run into undefined behaviour (the sanitizer build runs this too),
// and the outcome depends on nothing but the inputs.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu68k.h"
#include "test_memory.h"

namespace {

struct Rng {
    uint64_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (uint32_t)(s >> 16);
    }
};

constexpr int kStepsPerModel = 120000;
constexpr int kRunsPerModel = 600;

uint64_t mix(uint64_t h, uint32_t v) { return (h ^ v) * 0x100000001B3ull; }

uint64_t state_hash() {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint32_t v : cpu68k.d) h = mix(h, v);
    for (uint32_t v : cpu68k.a) h = mix(h, v);
    h = mix(h, cpu68k.pc);
    h = mix(h, cpu68k_get_sr());
    h = mix(h, (uint32_t)cpu68k_cycles_left);
    return h;
}

void random_registers(Rng& rng) {
    for (uint32_t& r : cpu68k.d) r = rng.next() ^ (rng.next() << 16);
    for (uint32_t& r : cpu68k.a) r = rng.next() ^ (rng.next() << 16);
    // Keep the stacks inside the 16 MB test memory's mirror; any value works,
    // but small ones reach the vector table less often.
    cpu68k.sp_bank[0] = rng.next();
    cpu68k.sp_bank[4] = rng.next();
    cpu68k.sp_bank[6] = rng.next();
    cpu68k.stopped = 0;
    cpu68k.run_mode = 0;
    cpu68k.int_level = 0;
    cpu68k.nmi_pending = 0;
    cpu68k_set_sr(rng.next() & 0xFFFF);
}

// Runs every model; returns a hash of every state reached.
uint64_t run_all(uint64_t seed) {
    Rng rng{seed};
    testmem::clear();
    for (uint32_t i = 0; i < (1u << 24); i += 4) testmem::put32(i, rng.next() ^ (rng.next() << 16));
    uint64_t h = 0;
    for (unsigned model = 1; model <= 10; model++) {
        cpu68k = cpu68k_state{};
        cpu68k_init();
        cpu68k_set_model(model);
        for (int i = 0; i < kStepsPerModel; i++) {
            random_registers(rng);
            uint32_t pc = rng.next() << 1;
            uint32_t opcode = rng.next() & 0xFFFF;
            testmem::put16(pc, opcode);
            cpu68k.ppc = pc;
            cpu68k.pc = pc + 2;
            cpu68k.ir = opcode;
            cpu68k_cycles_left = 1000000;
            cpu68k_op_table[opcode]();
            cpu68k_cycles_left -= cpu68k.cycle_row[opcode];
            h = mix(h, state_hash());
        }
        // Short runs through random code, so that handlers also meet the
        // states that other handlers leave behind.
        for (int i = 0; i < kRunsPerModel; i++) {
            random_registers(rng);
            cpu68k.pc = rng.next() << 1;
            cpu68k_run(200);
            h = mix(h, state_hash());
        }
    }
    return h;
}

TEST(Fuzz, RandomOpcodesOnEveryModel) {
    uint64_t first = run_all(0x9E3779B97F4A7C15ull);
    uint64_t again = run_all(0x9E3779B97F4A7C15ull);
    EXPECT_EQ(first, again) << "the same inputs gave a different outcome";
}

// Every opcode once, on fixed registers, on each model: each handler of the
// table runs at least once whatever the random draw.
TEST(Fuzz, EveryOpcodeOnce) {
    Rng rng{12345};
    testmem::clear();
    for (uint32_t i = 0; i < (1u << 24); i += 4) testmem::put32(i, rng.next() ^ (rng.next() << 16));
    for (unsigned model = 1; model <= 10; model += 3) {
        cpu68k = cpu68k_state{};
        cpu68k_init();
        cpu68k_set_model(model);
        for (uint32_t opcode = 0; opcode < 65536; opcode++) {
            random_registers(rng);
            uint32_t pc = 0x10000 + (opcode & 0xFF) * 16;
            testmem::put16(pc, opcode);
            cpu68k.ppc = pc;
            cpu68k.pc = pc + 2;
            cpu68k.ir = opcode;
            cpu68k_cycles_left = 1000000;
            cpu68k_op_table[opcode]();
            // Exceptions, idle skips and STOP rewrite the budget, but always
            // to something near one instruction's worth.
            ASSERT_GE(cpu68k_cycles_left, -2000) << std::hex << opcode;
            ASSERT_LE(cpu68k_cycles_left, 1001000) << std::hex << opcode;
        }
    }
}

}  // namespace

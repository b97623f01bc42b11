// Every opcode under every model with random extension words, disassembled
// into exact-size buffers so that the sanitizers catch any overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "ext/dasm.h"

namespace {

constexpr size_t kMaxLength = 22;

TEST(DasmSweep, AllOpcodesAllModelsStayInBounds) {
    std::mt19937 random(12345);
    // Exactly the longest instruction, on the heap so that a read past it is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[kMaxLength]);
    char big[256];
    for (uint32_t op = 0; op < 0x10000; op++) {
        bytes[0] = static_cast<uint8_t>(op >> 8);
        bytes[1] = static_cast<uint8_t>(op);
        for (size_t i = 2; i < kMaxLength; i++) bytes[i] = static_cast<uint8_t>(random());
        for (unsigned model = 1; model <= 9; model++) {
            uint32_t pc = static_cast<uint32_t>(random()) & ~1u;
            uint32_t length = dasm_disassemble_raw(big, sizeof big, pc, bytes.get(), kMaxLength, model);
            ASSERT_GE(length, 2u) << std::hex << op;
            ASSERT_LE(length, kMaxLength) << std::hex << op;
            ASSERT_EQ(length % 2, 0u);
            size_t n = std::strlen(big);
            ASSERT_GT(n, 0u) << std::hex << op;
            ASSERT_LT(n, 120u) << big;

            // The same instruction from a buffer of exactly its length, into a
            // buffer of exactly its text, and one byte short.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[length]);
            std::memcpy(exact.get(), bytes.get(), length);
            std::unique_ptr<char[]> out(new char[n + 1]);
            ASSERT_EQ(dasm_disassemble_raw(out.get(), n + 1, pc, exact.get(), length, model), length);
            ASSERT_EQ(std::string(out.get()), std::string(big)) << std::hex << op;
            std::unique_ptr<char[]> shorter(new char[n]);
            dasm_disassemble_raw(shorter.get(), n, pc, exact.get(), length, model);
            ASSERT_EQ(std::string(shorter.get()), std::string(big, n - 1));
        }
    }
}

// Too few bytes: the words past the buffer read as zero, nothing beyond it is touched.
TEST(DasmSweep, TruncatedBuffersAreNeverOverread) {
    std::mt19937 random(777);
    char out[256];
    for (uint32_t op = 0; op < 0x10000; op += 7) {
        for (size_t size = 0; size <= 4; size++) {
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
            if (size >= 1) bytes[0] = static_cast<uint8_t>(op >> 8);
            if (size >= 2) bytes[1] = static_cast<uint8_t>(op);
            for (size_t i = 2; i < size; i++) bytes[i] = static_cast<uint8_t>(random());
            uint32_t length = dasm_disassemble_raw(out, sizeof out, 0x1000, bytes.get(), size, 1 + op % 9);
            ASSERT_GE(length, 2u);
            ASSERT_LE(length, kMaxLength);
        }
    }
}

}  // namespace

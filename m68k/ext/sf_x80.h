// 80-bit extended-precision value, kept as its two fields.
#pragma once
#include <cstdint>

struct sf_x80 {
    uint16_t sign_exp;     // sign in bit 15, biased exponent (bias 16383) in bits 14-0
    uint64_t significand;  // explicit integer bit 63
};

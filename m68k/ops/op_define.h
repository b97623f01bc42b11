// Turns the entries of a family file (ops/*.def) into handler definitions:
// OP(name, mask, match, CYC(...), body) defines void op68k_<name>() { body; }.
// The build's list generator reads the same files with its own OP and CYC.
#pragma once
#include "m68k_ops.h"

#define CYC(c68000, c68010, c68020, c68030, c68040) 0
#define OP(name, mask, match, cycles, ...) \
    void op68k_##name() {                  \
        using namespace m68k;              \
        __VA_ARGS__;                       \
    }

// Semantics of ADDA, SUBA, ADDX and SUBX, shared with ADD and SUB.
#pragma once
#include "addsub.h"

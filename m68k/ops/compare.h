// Semantics of CMP, CMPA and CMPM, shared with ADD and SUB.
#pragma once
#include "addsub.h"

// MOVE semantics, shared by the three sizes.
#pragma once
#include "move.h"

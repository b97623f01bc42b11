// No translated program is linked yet: every set runs on the interpreter.
#include "translated.h"

const TranslatedTable* translated_select(uint32_t) { return nullptr; }

const TranslatedTable* translated_active() { return nullptr; }

// Selection of the linked table that belongs to the loaded program.
#include "translated.h"

namespace {
// Selected table shared by translated_select and translated_active; null until a match is found,
// and whenever none matches.
const TranslatedTable* active = nullptr;
}

const TranslatedTable* translated_select(uint32_t program_crc) {
    active = nullptr;
    for (unsigned i = 0; i < translated_table_count; i++) {
        const TranslatedTable* t = translated_tables[i];
        // Null registry entries are skipped, and the first matching CRC wins.
        if (t && t->program_crc == program_crc) {
            active = t;
            break;
        }
    }
    // Every slot is rewritten, so with no match the previous program's pages don't remain.
    for (int i = 0; i < PAGE_TABLE_SIZE; i++) page_table[i] = active ? active->pages[i] : nullptr;
    return active;
}

const TranslatedTable* translated_active() { return active; }

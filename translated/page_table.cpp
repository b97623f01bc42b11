// Kept alone in its object so a test can link a table of its own instead.
#include "page_table.h"

PageFn page_table[PAGE_TABLE_SIZE] = {};

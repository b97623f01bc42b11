// The cycle clock and the board's interrupt line, shared by the bus, the
// scheduler and the translated program.
#include "board.h"

int64_t core_cycles;
int64_t core_deadline;
int64_t core_next_sound_sync;
int32_t core_vblank_raised;
int32_t core_vblank_pending;
int32_t core_in_vblank;
int64_t core_vblank_end = -1;
int32_t core_frame_done;
int32_t core_irq_level;
int64_t core_frame_count;
int32_t core_block_start = 1;

void irq_set_level(int level) { core_irq_level = level; }

void irq_sound_changed() {
    irq_set_level(core_vblank_pending ? 1 : (ymz_irq_line() != 0));
    core_deadline = 0;
}

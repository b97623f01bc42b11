// Placeholder video and sound until the real chips are in: silent, blank.
#include "board.h"

uint32_t video_framebuffer[VIDEO_WIDTH * VIDEO_HEIGHT];

uint8_t ymz_read(int port) { return port == 0 ? 0xFF : 0; }
void ymz_write(int, uint8_t) {}
void ymz_update(int64_t) {}
int ymz_irq_line() { return 0; }
void ymz_rebase_time() {}
void ymz_reset() {}
void sprites_draw() {}
void video_render(uint32_t*) {}

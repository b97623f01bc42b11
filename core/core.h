// The game core's flat interface: what the game adapter (and tools and tests)
// call. Functions report success as 1 or 0; all state is global.
#pragma once
#include <cstddef>
#include <cstdint>

// ROM set.
int core_load_romset(const char* path);
const char* core_last_error();
extern uint32_t core_program_crc;

// Machine.
void core_reset();
// mode 0 runs the translated program (falling back to the interpreter),
// any other value the interpreter alone.
void core_run_frame(int mode);
extern uint16_t core_input_words[2];  // bit = 1 while pressed

// Picture and sound.
uint32_t* core_framebuffer();
void core_render();
int core_audio_read(int32_t* out, int n);

// Machine state.
uint64_t core_save_state(uint8_t** out);
int core_load_state(const uint8_t* data, uint64_t size);
// The stream's length, and the stream written into a caller's buffer of cap
// bytes (no allocation): its length, or 0 when it does not fit or fails.
uint64_t core_state_size();
uint64_t core_save_state_to(uint8_t* buf, uint64_t cap);

// EEPROM contents. core_nv_save returns 1 when the file was written; on
// failure the previous file is left as it was and one line on stderr gives
// the path and the reason. A file that core_nv_load refused for its size (not
// 128 bytes) is kept as "<path>.bad" by the first save that replaces it, with
// one line on stderr; when it cannot be kept, the save fails.
void core_nv_load(const char* path);
int core_nv_save(const char* path);
void core_eeprom_factory_reset();

// Debug aids.
uint32_t core_state_hash();
int cpu_dump_regs(char* buf, size_t size);
void entrylog_load(const char* path);
void entrylog_save();

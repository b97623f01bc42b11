// YMZ280B sound chip: eight voices of 4-bit ADPCM, 8-bit or 16-bit PCM from
// the sample ROM, generated lazily up to the CPU's cycle count at 88,200 Hz and
// decimated into a one-second ring of 44,100 Hz stereo frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board.h"

// One voice. The layout is fixed (76 bytes, natural alignment, no hidden
// padding) so the machine state can copy it field by field or as a block.
struct YmzVoice {
    uint8_t playing;   // the voice produces samples
    uint8_t ended;     // end address reached in this batch (handled at once)
    uint8_t keyon;     // key-on bit as last written
    uint8_t looping;   // loop bit
    uint8_t mode;      // 0 none, 1 ADPCM, 2 PCM8, 3 PCM16
    uint8_t pad0;
    uint16_t fnum;     // 9-bit frequency number
    uint8_t level;     // total level
    uint8_t pan;       // 0-15
    uint16_t pad1;
    int32_t start;     // nibble addresses (byte address x 2)
    int32_t end;
    int32_t loop_start;
    int32_t loop_end;
    int32_t position;
    int32_t signal;    // ADPCM decoder
    int32_t step;
    int32_t loop_signal;
    int32_t loop_step;
    int32_t loop_count;
    int32_t left_volume;
    int32_t right_volume;
    int32_t output_step;      // 1/512 source sample per output sample
    int32_t output_position;  // resampling phase, 0-511 (512 when idle)
    int16_t last_sample;
    int16_t current_sample;
    uint8_t reserved;
    uint8_t pad2[3];
};
static_assert(sizeof(YmzVoice) == 76, "voice layout is part of the machine state");

constexpr int YMZ_VOICES = 8;
constexpr int YMZ_RING_FRAMES = 44100;      // one second of output
constexpr int YMZ_BATCH = 4096;             // samples generated per pass
constexpr int YMZ_SCRATCH = 10000;          // decoded source samples per voice and batch
constexpr int64_t YMZ_SAMPLE_RATE = 88200;  // generation rate

extern YmzVoice ymz_voices[YMZ_VOICES];
extern uint8_t ymz_reg_latch;
extern uint8_t ymz_status;        // bit n: voice n reached its end
extern uint8_t ymz_irq_out;
extern uint8_t ymz_irq_mask;
extern uint8_t ymz_irq_enable;
extern uint8_t ymz_keyon_enable;
extern uint8_t ymz_mem_enable;    // stored only
extern int64_t ymz_last_cycle;
extern int64_t ymz_rate_remainder;
extern int32_t ymz_decim_phase;
extern int32_t ymz_acc_left;
extern int32_t ymz_acc_right;
extern int16_t ymz_ring[YMZ_RING_FRAMES][2];  // left, right
extern int32_t ymz_ring_count;
extern int32_t ymz_ring_read;
extern int32_t ymz_ring_write;

extern const uint8_t* ymz_rom;
extern uint32_t ymz_rom_mask;
extern int32_t ymz_diff_table[16];
extern const int32_t ymz_step_scale[8];

uint8_t ymz_read(int port);
void ymz_write(int port, uint8_t value);
void ymz_write_reg(uint8_t value);
void ymz_update(int64_t cycle);
int ymz_irq_line();
void ymz_rebase_time();
void ymz_set_rom(const uint8_t* data, size_t size);
void ymz_reset();

// Copies up to n frames (left in the low half) out of the ring, oldest first.
int core_audio_read(int32_t* out, int n);

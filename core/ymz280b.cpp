// YMZ280B: register interface, voice decoding, resampling and the output ring.
#include "ymz280b.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board.h"

YmzVoice ymz_voices[YMZ_VOICES];
uint8_t ymz_reg_latch;
uint8_t ymz_status;
uint8_t ymz_irq_out;
uint8_t ymz_irq_mask;
uint8_t ymz_irq_enable;
uint8_t ymz_keyon_enable;
uint8_t ymz_mem_enable;
int64_t ymz_last_cycle;
int64_t ymz_rate_remainder;
int32_t ymz_decim_phase;
int32_t ymz_acc_left;
int32_t ymz_acc_right;
int16_t ymz_ring[YMZ_RING_FRAMES][2];
int32_t ymz_ring_count;
int32_t ymz_ring_read;
int32_t ymz_ring_write;

// Without a sample ROM every read sees this one zero byte.
static const uint8_t ymz_no_rom[1] = {0};
const uint8_t* ymz_rom = ymz_no_rom;
uint32_t ymz_rom_mask = 0;
int32_t ymz_diff_table[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
const int32_t ymz_step_scale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

// Work buffers of one batch; not part of the machine state.
static int32_t ymz_mix_left[YMZ_BATCH];
static int32_t ymz_mix_right[YMZ_BATCH];
// A voice's source samples for one batch: its last and current samples, the
// decoded ones, then the last one repeated so the interpolation may read a
// few past.
static int16_t ymz_source[YMZ_SCRATCH + 6];

static void fill_diff_table() {
    for (int n = 0; n < 16; n++) {
        int mag = 2 * (n & 7) + 1;
        ymz_diff_table[n] = (n & 8) ? -mag : mag;
    }
}

void ymz_set_rom(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0) {
        ymz_rom = ymz_no_rom;
        ymz_rom_mask = 0;
    } else {
        // The mask addresses the ROM; a size that is not a power of two is
        // cut down to one so a masked address never leaves the buffer.
        size_t p = 1;
        while (p * 2 <= size && p * 2 <= (size_t(1) << 31)) p *= 2;
        ymz_rom = data;
        ymz_rom_mask = uint32_t(p - 1);
    }
    fill_diff_table();
}

static void update_irq_output() {
    uint8_t out = (ymz_irq_enable && (ymz_status & ymz_irq_mask)) ? 1 : 0;
    if (out != ymz_irq_out) {
        ymz_irq_out = out;
        irq_sound_changed();
    }
}

static void compute_output_step(YmzVoice& v) {
    v.output_step = (v.mode == 1) ? (v.fnum & 0xFF) + 1 : (v.fnum & 0x1FF) + 1;
}

static void compute_volumes(YmzVoice& v) {
    int32_t l = v.level;
    int32_t p = v.pan;
    if (p == 8) {
        v.left_volume = l;
        v.right_volume = l;
    } else if (p > 8) {
        v.left_volume = (15 - p) * l / 7;
        v.right_volume = l;
    } else {
        v.left_volume = l;
        v.right_volume = p >= 1 ? (p - 1) * l / 7 : 0;
    }
}

static void key_write(YmzVoice& v, uint8_t b) {
    v.fnum = uint16_t((v.fnum & 0xFF) | ((b & 1) << 8));
    v.looping = (b >> 4) & 1;
    if (b & 0x60) {
        v.mode = (b >> 5) & 3;
        if (!v.keyon && (b & 0x80) && ymz_keyon_enable) {
            v.playing = 1;
            v.position = v.start;
            v.signal = 0;
            v.step = 127;
            v.loop_signal = 0;
            v.loop_step = 127;
            v.loop_count = 0;
        } else if (v.keyon && !(b & 0x80)) {
            v.playing = 0;
        }
        v.keyon = (b >> 7) & 1;
    } else {
        if (v.keyon) v.playing = 0;
        v.keyon = 0;
    }
    compute_output_step(v);
}

void ymz_write_reg(uint8_t value) {
    uint8_t r = ymz_reg_latch;
    if (r >= 0x80) {
        if (r == 0xFE) {
            ymz_irq_mask = value;
            update_irq_output();
        } else if (r == 0xFF) {
            ymz_mem_enable = (value >> 6) & 1;
            ymz_irq_enable = (value >> 4) & 1;
            update_irq_output();
            uint8_t on = (value >> 7) & 1;
            if (ymz_keyon_enable && !on) {
                for (YmzVoice& v : ymz_voices) v.playing = 0;
            } else if (!ymz_keyon_enable && on) {
                for (YmzVoice& v : ymz_voices)
                    if (v.keyon && v.looping) v.playing = 1;
            }
            ymz_keyon_enable = on;
        }
        return;
    }
    YmzVoice& v = ymz_voices[(r >> 2) & 7];
    int32_t* fields[4] = {&v.start, &v.loop_start, &v.loop_end, &v.end};
    switch (r & 0x63) {
    case 0x00:
        v.fnum = uint16_t((v.fnum & 0x100) | value);
        compute_output_step(v);
        break;
    case 0x01:
        key_write(v, value);
        break;
    case 0x02:
        v.level = value;
        compute_volumes(v);
        break;
    case 0x03:
        v.pan = value & 0xF;
        compute_volumes(v);
        break;
    case 0x20: case 0x21: case 0x22: case 0x23: {
        int32_t* f = fields[r & 3];
        *f = (*f & 0x1FFFE) | (int32_t(value) << 17);
        break;
    }
    case 0x40: case 0x41: case 0x42: case 0x43: {
        int32_t* f = fields[r & 3];
        *f = (*f & 0x1FE01FE) | (int32_t(value) << 9);
        break;
    }
    case 0x60: case 0x61: case 0x62: case 0x63: {
        int32_t* f = fields[r & 3];
        *f = (*f & 0x1FFFE00) | (int32_t(value) << 1);
        break;
    }
    default:
        break;
    }
}

uint8_t ymz_read(int port) {
    if ((port & 1) == 0) return 0xFF;
    uint8_t s = ymz_status;
    ymz_status = 0;
    if (ymz_irq_out) {
        ymz_irq_out = 0;
        irq_sound_changed();
    }
    return s;
}

void ymz_write(int port, uint8_t value) {
    if ((port & 1) == 0)
        ymz_reg_latch = value;
    else
        ymz_write_reg(value);
}

int ymz_irq_line() { return ymz_irq_out; }

void ymz_rebase_time() { ymz_last_cycle -= CORE_CYCLES_PER_FRAME; }

// Decodes up to `need` source samples into `out`; returns how many were
// produced before the end address stopped the voice (need if not). The
// voice's fields stay in locals for the loop and are stored once.
static int decode_voice(YmzVoice& v, int16_t* out, int need) {
    if (!v.playing || v.mode == 0) {
        std::memset(out, 0, sizeof(int16_t) * size_t(need));
        return need;
    }
    const uint8_t* rom = ymz_rom;
    const uint32_t mask = ymz_rom_mask;
    const int32_t end = v.end, loop_start = v.loop_start, loop_end = v.loop_end;
    const bool looping = v.looping, loops = v.looping && v.keyon;
    int32_t pos = v.position;
    int i = 0;
    if (v.mode == 1) {
        int32_t sig = v.signal, st = v.step, count = v.loop_count;
        auto decode = [&](int nib) {
            sig += st * ymz_diff_table[nib] / 8;
            if (sig > 32767) sig = 32767;
            if (sig < -32768) sig = -32768;
            st = (st * ymz_step_scale[nib & 7]) >> 8;
            if (st < 127) st = 127;
            if (st > 24576) st = 24576;
            out[i++] = int16_t(sig);
        };
        auto next = [&]() {
            uint32_t p = uint32_t(pos);
            decode((rom[(p >> 1) & mask] >> ((p & 1) ? 0 : 4)) & 0xF);
            pos += 1;
        };
        while (i < need) {
            // The samples before the next position that needs a check (loop
            // start, loop end, end) are decoded without the checks, a whole
            // byte (high nibble first) at a time where they can.
            int32_t run = need - i;
            if (looping && count == 0 && loop_start > pos && loop_start - pos < run) run = loop_start - pos;
            if (loops && loop_end - pos < run) run = loop_end - pos;
            if (end - pos < run) run = end - pos;
            if (run > 1) {
                int32_t left = run - 1;
                if (pos & 1) next(), left--;
                for (; left >= 2; left -= 2) {
                    const uint8_t b = rom[(uint32_t(pos) >> 1) & mask];
                    decode(b >> 4);
                    decode(b & 0xF);
                    pos += 2;
                }
                if (left) next();
            }
            next();
            if (looping) {
                // The loop point's decoder state is taken even when not keyed.
                if (pos == loop_start && count == 0) {
                    v.loop_signal = sig;
                    v.loop_step = st;
                }
                if (loops && pos >= loop_end) {
                    sig = v.loop_signal;
                    st = v.loop_step;
                    if (count < INT32_MAX) count += 1;  // only ever compared with 0
                    pos = loop_start;
                }
            }
            if (pos >= end) {
                v.ended = 1;
                break;
            }
        }
        v.signal = sig;
        v.step = st;
        v.loop_count = count;
    } else if (v.mode == 2) {
        while (i < need) {
            out[i++] = int16_t(uint16_t(rom[(uint32_t(pos) >> 1) & mask] << 8));
            pos += 2;
            if (loops && pos >= loop_end) pos = loop_start;
            if (pos >= end) {
                v.ended = 1;
                break;
            }
        }
    } else {
        while (i < need) {
            uint32_t byte = uint32_t(pos) >> 1;
            out[i++] = int16_t(uint16_t((rom[(byte + 1) & mask] << 8) | rom[byte & mask]));
            pos += 4;
            if (loops && pos >= loop_end) pos = loop_start;
            if (pos >= end) {
                v.ended = 1;
                break;
            }
        }
    }
    v.position = pos;
    return i;
}

// Interpolates output samples j.. of a batch at phase p (1/512 source samples
// from src[0]) and adds them, scaled by each side's volume and halved, into
// the mix buffers (kFirst: stores them, for the first voice of a batch).
// Returns the phase after the last. With SSE2 the last group
// of four may run past the batch: the mix buffers have room (YMZ_BATCH is a
// multiple of four), nothing reads those lanes, and the source is padded.
template <bool kFirst>
static int32_t mix_span(const int16_t* src, int32_t p, int32_t stepv, int32_t lv, int32_t rv, int j, int batch) {
    int32_t* __restrict ml = ymz_mix_left;
    int32_t* __restrict mr = ymz_mix_right;
#ifdef __SSE2__
    // Four samples at a time: a sample's two source values are read as one
    // 32-bit pair and weighed with one multiply-add; the results and the
    // volumes fit 16 bits, so one more multiply-add scales them.
    const __m128i lvv = _mm_set1_epi32(lv), rvv = _mm_set1_epi32(rv);
    const __m128i m511 = _mm_set1_epi32(511), c512 = _mm_set1_epi32(512);
    const __m128i step4 = _mm_set1_epi32(4 * stepv);
    __m128i pv = _mm_add_epi32(_mm_set1_epi32(p), _mm_setr_epi32(0, stepv, 2 * stepv, 3 * stepv));
    const int32_t end = p + stepv * (batch - j);
    // The phase is never negative here: unsigned indices need no extension.
    uint32_t q = uint32_t(p);
    const uint32_t s = uint32_t(stepv);
    for (; j < batch; j += 4) {
        int32_t w0, w1, w2, w3;
        std::memcpy(&w0, src + (q >> 9), 4);
        std::memcpy(&w1, src + ((q + s) >> 9), 4);
        std::memcpy(&w2, src + ((q + 2 * s) >> 9), 4);
        std::memcpy(&w3, src + ((q + 3 * s) >> 9), 4);
        q += 4 * s;
        const __m128i pairs = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(w0), _mm_cvtsi32_si128(w1)),
                                                 _mm_unpacklo_epi32(_mm_cvtsi32_si128(w2), _mm_cvtsi32_si128(w3)));
        const __m128i ph = _mm_and_si128(pv, m511);
        pv = _mm_add_epi32(pv, step4);
        const __m128i wt = _mm_or_si128(_mm_sub_epi32(c512, ph), _mm_slli_epi32(ph, 16));
        const __m128i f = _mm_srai_epi32(_mm_madd_epi16(pairs, wt), 9);
        __m128i l = _mm_madd_epi16(f, lvv);
        __m128i r = _mm_madd_epi16(f, rvv);
        l = _mm_srai_epi32(_mm_add_epi32(l, _mm_srli_epi32(l, 31)), 1);
        r = _mm_srai_epi32(_mm_add_epi32(r, _mm_srli_epi32(r, 31)), 1);
        __m128i* dl = reinterpret_cast<__m128i*>(ml + j);
        __m128i* dr = reinterpret_cast<__m128i*>(mr + j);
        _mm_storeu_si128(dl, kFirst ? l : _mm_add_epi32(_mm_loadu_si128(dl), l));
        _mm_storeu_si128(dr, kFirst ? r : _mm_add_epi32(_mm_loadu_si128(dr), r));
    }
    return end;
#else
    for (; j < batch; j++) {
        const int k = p >> 9;
        const int32_t a = src[k];
        // (512 - phase) * a + phase * b, with one multiplication.
        int32_t f = (a * 512 + (p & 511) * (src[k + 1] - a)) >> 9;
        ml[j] = (kFirst ? 0 : ml[j]) + lv * f / 2;
        mr[j] = (kFirst ? 0 : mr[j]) + rv * f / 2;
        p += stepv;
    }
    return p;
#endif
}

// Adds the batch of output samples of a sounding voice (playing, or its
// last two samples not yet zero) into the mix buffers; the first voice of a
// batch stores them instead, so the buffers need no clearing.
static void generate_voice(int index, int batch, bool first) {
    YmzVoice& v = ymz_voices[index];
    const int32_t lv = v.left_volume, rv = v.right_volume, stepv = v.output_step;
    const int32_t t = v.output_position;
    int16_t* src = ymz_source;
    src[0] = v.last_sample;
    src[1] = v.current_sample;
    if (int64_t(t) + int64_t(stepv) * (batch - 1) <= 511) {
        // The whole batch lies between the last and the current sample.
        v.output_position = first ? mix_span<true>(src, t, stepv, lv, rv, 0, batch)
                                  : mix_span<false>(src, t, stepv, lv, rv, 0, batch);
        return;
    }
    // The sample the batch ends on becomes the current one. With the step at
    // most 512 and the phase at most 1023 the clamp never bites.
    int64_t want = (int64_t(t) + int64_t(stepv) * batch) >> 9;
    int need = int(want < YMZ_SCRATCH ? want : YMZ_SCRATCH);
    if (need < 1) need = 1;
    int got = decode_voice(v, src + 2, need);
    if (v.ended) {
        v.ended = 0;
        int32_t f = src[got + 1];
        for (int i = got; i < need; i++) {
            f = f >= 0 ? (15 * f) >> 4 : -((15 * -f) >> 4);
            src[i + 2] = int16_t(f);
        }
        v.playing = 0;
        ymz_status |= uint8_t(1u << index);
        update_irq_output();
    }
    const int16_t last = src[need + 1];
    src[need + 2] = last;
    src[need + 3] = last;
    src[need + 4] = last;
    src[need + 5] = last;
    const int32_t p = first ? mix_span<true>(src, t, stepv, lv, rv, 0, batch)
                            : mix_span<false>(src, t, stepv, lv, rv, 0, batch);
    const int k = p >> 9;
    v.last_sample = src[k];
    v.current_sample = src[k + 1];
    v.output_position = p & 511;
}

static inline int16_t to_output(int32_t acc) {
    int32_t s = acc / 512;
    if (s > 32767) s = 32767;
    if (s < -32768) s = -32768;
    return int16_t(s);
}

static inline void emit_frame(int32_t l, int32_t r) {
    if (ymz_ring_count < YMZ_RING_FRAMES) {
        ymz_ring[ymz_ring_write][0] = to_output(l);
        ymz_ring[ymz_ring_write][1] = to_output(r);
        if (++ymz_ring_write >= YMZ_RING_FRAMES) ymz_ring_write = 0;
        ymz_ring_count++;
    }
}

#ifdef __SSE2__
// x / 512 rounded towards zero in each lane.
static inline __m128i div512(__m128i x) {
    return _mm_srai_epi32(_mm_add_epi32(x, _mm_srli_epi32(_mm_srai_epi32(x, 31), 23)), 9);
}
#endif

// Writes n ring frames, each from two consecutive mix samples per side.
static void write_frames(const int32_t* ml, const int32_t* mr, int16_t* out, int n) {
    int q = 0;
#ifdef __SSE2__
    // Four frames at a time; the saturating pack is the clamp.
    for (; q + 4 <= n; q += 4) {
        const __m128 l0 = _mm_loadu_ps(reinterpret_cast<const float*>(ml + 2 * q));
        const __m128 l1 = _mm_loadu_ps(reinterpret_cast<const float*>(ml + 2 * q + 4));
        const __m128 r0 = _mm_loadu_ps(reinterpret_cast<const float*>(mr + 2 * q));
        const __m128 r1 = _mm_loadu_ps(reinterpret_cast<const float*>(mr + 2 * q + 4));
        const __m128i l = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(l0, l1, _MM_SHUFFLE(2, 0, 2, 0))),
                                        _mm_castps_si128(_mm_shuffle_ps(l0, l1, _MM_SHUFFLE(3, 1, 3, 1))));
        const __m128i r = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0))),
                                        _mm_castps_si128(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 1, 3, 1))));
        const __m128i lo = div512(_mm_unpacklo_epi32(l, r));
        const __m128i hi = div512(_mm_unpackhi_epi32(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * q), _mm_packs_epi32(lo, hi));
    }
#endif
    for (; q < n; q++) {
        out[2 * q] = to_output(ml[2 * q] + ml[2 * q + 1]);
        out[2 * q + 1] = to_output(mr[2 * q] + mr[2 * q + 1]);
    }
}

// Halves the rate: each pair of generated samples makes one ring frame; a
// pair split between two batches waits in the accumulators. With `silent`
// the mix buffers are taken as zeros without being read.
static void output_batch(int batch, bool silent) {
    const int32_t* ml = ymz_mix_left;
    const int32_t* mr = ymz_mix_right;
    int i = 0;
    int32_t l = ymz_acc_left, r = ymz_acc_right;
    if (ymz_decim_phase == 1 || (l | r) != 0) {
        // A pending sum (a restored state may hold one at phase 0 too).
        int take = 2 - ymz_decim_phase;
        if (batch < take) {
            if (!silent) l += ml[0], r += mr[0];
            ymz_acc_left = l;
            ymz_acc_right = r;
            ymz_decim_phase = 1;
            return;
        }
        if (!silent)
            for (int q = 0; q < take; q++) l += ml[q], r += mr[q];
        emit_frame(l, r);
        i = take;
    }
    int pairs = (batch - i) / 2;
    if (silent) {
        // Zeros up to the ring's free room; a full ring takes nothing.
        int room = YMZ_RING_FRAMES - ymz_ring_count;
        int n = pairs < room ? pairs : room;
        while (n > 0) {
            int run = YMZ_RING_FRAMES - ymz_ring_write;
            if (run > n) run = n;
            std::memset(ymz_ring[ymz_ring_write], 0, sizeof(ymz_ring[0]) * size_t(run));
            ymz_ring_write += run;
            if (ymz_ring_write >= YMZ_RING_FRAMES) ymz_ring_write = 0;
            ymz_ring_count += run;
            n -= run;
        }
        i += 2 * pairs;
    } else {
        // The first pairs up to the ring's free room are written, the rest
        // dropped.
        int room = YMZ_RING_FRAMES - ymz_ring_count;
        int n = pairs < room ? pairs : room;
        while (n > 0) {
            int run = YMZ_RING_FRAMES - ymz_ring_write;
            if (run > n) run = n;
            write_frames(ml + i, mr + i, ymz_ring[ymz_ring_write], run);
            ymz_ring_write += run;
            if (ymz_ring_write >= YMZ_RING_FRAMES) ymz_ring_write = 0;
            ymz_ring_count += run;
            i += 2 * run;
            n -= run;
        }
        i = batch - ((batch - i) & 1);
    }
    if (i < batch) {
        ymz_acc_left = silent ? 0 : ml[i];
        ymz_acc_right = silent ? 0 : mr[i];
        ymz_decim_phase = 1;
    } else {
        ymz_acc_left = ymz_acc_right = 0;
        ymz_decim_phase = 0;
    }
}

void ymz_update(int64_t cycle) {
    if (cycle <= ymz_last_cycle) return;
    ymz_rate_remainder += (cycle - ymz_last_cycle) * YMZ_SAMPLE_RATE;
    int64_t n = ymz_rate_remainder / CORE_CPU_CLOCK_HZ;
    ymz_rate_remainder -= n * CORE_CPU_CLOCK_HZ;
    ymz_last_cycle = cycle;
    while (n > 0) {
        int batch = int(n < YMZ_BATCH ? n : YMZ_BATCH);
        // Voices without sound are only marked idle; with none sounding the
        // mix would be all zeros.
        unsigned sounding = 0;
        for (int v = 0; v < YMZ_VOICES; v++) {
            YmzVoice& vo = ymz_voices[v];
            if (vo.playing | vo.last_sample | vo.current_sample)
                sounding |= 1u << v;
            else
                vo.output_position = 512;
        }
        for (unsigned m = sounding; m; m &= m - 1)
            generate_voice(__builtin_ctz(m), batch, m == sounding);
        output_batch(batch, sounding == 0);
        n -= batch;
    }
}

void ymz_reset() {
    std::memset(ymz_voices, 0, sizeof ymz_voices);
    ymz_keyon_enable = 0;
    ymz_irq_enable = 0;
    ymz_irq_mask = 0;
    for (int r = 0xFF; r >= 0; r--) {
        ymz_reg_latch = uint8_t(r);
        ymz_write_reg(0);
    }
    ymz_reg_latch = 0;
    ymz_status = 0;
    ymz_irq_out = 0;
    for (YmzVoice& v : ymz_voices) {
        v.output_position = 512;
        v.playing = 0;
    }
    ymz_last_cycle = 0;
    ymz_rate_remainder = 0;
    ymz_ring_count = ymz_ring_read = ymz_ring_write = 0;
    ymz_decim_phase = 0;
    ymz_acc_left = ymz_acc_right = 0;
}

int core_audio_read(int32_t* out, int n) {
    if (out == nullptr || n <= 0) return 0;
    int count = n < ymz_ring_count ? n : ymz_ring_count;
    for (int i = 0; i < count; i++) {
        const int16_t* f = ymz_ring[ymz_ring_read];
        out[i] = int32_t(uint32_t(uint16_t(f[0])) | (uint32_t(uint16_t(f[1])) << 16));
        ymz_ring_read = (ymz_ring_read + 1) % YMZ_RING_FRAMES;
    }
    ymz_ring_count -= count;
    return count;
}

/*
 * Converts the whole machine (board memories and timers, EEPROM, sound chip, sprite buffer and
 * CPU) to and from one little-endian byte stream. The same state_io_* calls serve both directions,
 * chosen by s.reading, so their call order is the layout. All bounds checks and buffer growth
 * happen in reserve. Once a stream has failed, every later transfer does nothing, so callers test
 * failed only at the end. core_load_state saves the running machine to a backup and reads the
 * input. It keeps the result only when the whole input was consumed and state_machine_in_range
 * accepts it; otherwise it reads the backup back.
 */
#include "state.h"

#include <cstdlib>
#include <cstring>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "video.h"
#include "ymz280b.h"

namespace {

// Room for n more bytes at pos: reading checks the input, writing grows the
// buffer. Null when the stream has failed.
uint8_t* reserve(StateStream& s, size_t n) {
    if (s.failed) return nullptr;
    if (s.reading) {
        // Both tests avoid overflow: pos > size is caught first, so size - pos cannot wrap, and
        // pos + n is never formed.
        if (s.pos > s.size || n > s.size - s.pos) {
            s.failed = 1;
            return nullptr;
        }
    } else if (s.data == nullptr || s.pos + n > s.size) {
        // A caller's buffer is never grown, so a write that overflows it fails the stream instead.
        if (s.fixed) {
            s.failed = 1;
            return nullptr;
        }
        // Capacity doubles until it fits. With size 1 MiB, pos 1 MiB - 10 and n 20, cap becomes 2
        // MiB.
        uint64_t cap = s.data == nullptr || s.size == 0 ? STATE_INITIAL_CAPACITY : s.size * 2;
        while (cap < s.pos + n) cap *= 2;
        uint8_t* p = static_cast<uint8_t*>(std::realloc(s.data, cap));
        // When realloc fails the old block is still valid and still in s.data, so the caller can
        // free it.
        if (p == nullptr) {
            s.failed = 1;
            return nullptr;
        }
        s.data = p;
        s.size = cap;
    }
    // The pointer holds only until the next reserve, which may move the buffer.
    uint8_t* p = s.data + s.pos;
    s.pos += n;
    return p;
}

// Low byte first: 0x1234 is stored as 34 12.
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
inline uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

void state_io_bytes(StateStream& s, uint8_t* v, size_t n) {
    uint8_t* p = reserve(s, n);
    if (p == nullptr) return;
    if (s.reading)
        std::memcpy(v, p, n);
    else
        std::memcpy(p, v, n);
}

void state_io_u8(StateStream& s, uint8_t& v) { state_io_bytes(s, &v, 1); }

void state_io_u16(StateStream& s, uint16_t& v) { state_io_u16_array(s, &v, 1); }

// The signed value travels as the unsigned of the same width, keeping its bits: -1 is stored as FF
// FF.
void state_io_i16(StateStream& s, int16_t& v) {
    uint16_t u = uint16_t(v);
    state_io_u16(s, u);
    v = int16_t(u);
}

void state_io_u32(StateStream& s, uint32_t& v) { state_io_u32_array(s, &v, 1); }

void state_io_i32(StateStream& s, int32_t& v) {
    uint32_t u = uint32_t(v);
    state_io_u32(s, u);
    v = int32_t(u);
}

// Low 32 bits first, then the high 32, each little-endian, so 8 bytes in all.
void state_io_i64(StateStream& s, int64_t& v) {
    uint8_t* p = reserve(s, 8);
    if (p == nullptr) return;
    if (s.reading) {
        v = int64_t(uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32));
    } else {
        put32(p, uint32_t(uint64_t(v)));
        put32(p + 4, uint32_t(uint64_t(v) >> 32));
    }
}

// One reserve covers the whole array, so either every element transfers or none does.
void state_io_u16_array(StateStream& s, uint16_t* a, size_t n) {
    uint8_t* p = reserve(s, 2 * n);
    if (p == nullptr) return;
    if (s.reading)
        for (size_t i = 0; i < n; i++) a[i] = get16(p + 2 * i);
    else
        for (size_t i = 0; i < n; i++) put16(p + 2 * i, a[i]);
}

void state_io_u32_array(StateStream& s, uint32_t* a, size_t n) {
    uint8_t* p = reserve(s, 4 * n);
    if (p == nullptr) return;
    if (s.reading)
        for (size_t i = 0; i < n; i++) a[i] = get32(p + 4 * i);
    else
        for (size_t i = 0; i < n; i++) put32(p + 4 * i, a[i]);
}

// On reading, these bytes are skipped without looking at their contents.
void state_io_zeros(StateStream& s, size_t n) {
    uint8_t* p = reserve(s, n);
    if (p != nullptr && !s.reading) std::memset(p, 0, n);
}

// The order and element counts here fix the layout and its part of STATE_SIZE. Changing any of
// them makes earlier states unreadable, because the total length check in core_load_state fails.
void state_io_board(StateStream& s) {
    if (s.failed) return;
    state_io_bytes(s, core_work_ram, sizeof core_work_ram);
    state_io_u16_array(s, video_sprite_ram, 32768);
    state_io_u16_array(s, video_tilemap_ram[0], 16384);
    state_io_u16_array(s, video_tilemap_ram[1], 16384);
    state_io_u16_array(s, video_regs, 64);
    state_io_u16_array(s, video_tilemap_regs[0], 3);
    state_io_u16_array(s, video_tilemap_regs[1], 3);
    state_io_u16_array(s, video_palette, 2048);
    state_io_u16_array(s, core_extra_ram, 512);
    state_io_u16_array(s, eeprom_words, 64);
    state_io_i64(s, core_cycles);
    state_io_i64(s, core_deadline);
    state_io_i64(s, core_frame_count);
    state_io_i32(s, core_vblank_pending);
    state_io_i32(s, core_in_vblank);
    state_io_i32(s, core_vblank_raised);
    state_io_i64(s, core_vblank_end);
    state_io_i64(s, core_next_sound_sync);
    state_io_i32(s, eeprom_state);
    state_io_i32(s, eeprom_cs);
    state_io_i32(s, eeprom_clk);
    state_io_i32(s, eeprom_di);
    state_io_i32(s, eeprom_bit_count);
    state_io_i32(s, eeprom_shift);
    state_io_i32(s, eeprom_write_protect);
    state_io_i32(s, eeprom_write_mode);
    state_io_i32(s, eeprom_address);
    state_io_u32(s, eeprom_dout);
}

// Each voice takes 76 bytes. The flag bytes and one pad take 6, fnum 2, level and pan 2, and two
// pads 2. The 14 words take 56, the two samples 4 and the final pad 4.
static void state_io_voice(StateStream& s, YmzVoice& v) {
    state_io_u8(s, v.playing);
    state_io_u8(s, v.ended);
    state_io_u8(s, v.keyon);
    state_io_u8(s, v.looping);
    state_io_u8(s, v.mode);
    state_io_zeros(s, 1);
    state_io_u16(s, v.fnum);
    state_io_u8(s, v.level);
    state_io_u8(s, v.pan);
    state_io_zeros(s, 2);
    // The order of this list is part of the layout.
    int32_t* words[] = {&v.start,     &v.end,        &v.loop_start,   &v.loop_end,    &v.position,
                        &v.signal,    &v.step,       &v.loop_signal,  &v.loop_step,   &v.loop_count,
                        &v.left_volume, &v.right_volume, &v.output_step, &v.output_position};
    for (int32_t* w : words) state_io_i32(s, *w);
    state_io_i16(s, v.last_sample);
    state_io_i16(s, v.current_sample);
    state_io_zeros(s, 4);
}

void state_io_sound(StateStream& s) {
    // Sound from before a load must never play after it, even when the load
    // is refused.
    if (s.reading) ymz_ring_count = ymz_ring_read = ymz_ring_write = 0;
    if (s.failed) return;
    for (YmzVoice& v : ymz_voices) state_io_voice(s, v);
    state_io_u8(s, ymz_reg_latch);
    state_io_u8(s, ymz_status);
    state_io_u8(s, ymz_irq_out);
    state_io_u8(s, ymz_irq_mask);
    state_io_u8(s, ymz_irq_enable);
    state_io_u8(s, ymz_keyon_enable);
    state_io_u8(s, ymz_mem_enable);
    state_io_i64(s, ymz_last_cycle);
    state_io_i64(s, ymz_rate_remainder);
    state_io_i32(s, ymz_decim_phase);
    state_io_i32(s, ymz_acc_left);
    state_io_i32(s, ymz_acc_right);
}

void state_io_spritebuf(StateStream& s) {
    if (s.failed) return;
    state_io_u16_array(s, video_sprite_buffer, VIDEO_WIDTH * VIDEO_HEIGHT);
    // A loaded buffer may hold pixels on any row, so the next sprite pass must clear every row.
    if (s.reading) sprites_mark_all_rows();
}

void state_io_cpu(StateStream& s) {
    if (s.failed) return;
    cpu68k_state& c = cpu68k;
    state_io_u32_array(s, c.d, 8);
    state_io_u32_array(s, c.a, 8);
    state_io_u32_array(s, c.da_backup, 16);
    state_io_u32(s, c.ppc);
    state_io_u32(s, c.pc);
    state_io_u32_array(s, c.sp_bank, 7);
    uint32_t* rest[] = {&c.vbr, &c.sfc, &c.dfc, &c.cacr, &c.caar, &c.ir, &c.t1, &c.t0, &c.s, &c.m,
                        &c.x, &c.n, &c.not_z, &c.v, &c.c, &c.int_mask, &c.int_level, &c.stopped,
                        &c.prefetch_addr, &c.prefetch_data};
    for (uint32_t* w : rest) state_io_u32(s, *w);
    // Stored with the CPU because irq_service compares it against int_mask.
    state_io_i32(s, core_irq_level);
}

namespace {

template <typename T>
bool in(T v, T lo, T hi) {
    return v >= lo && v <= hi;
}
bool flag(int32_t v) { return v == 0 || v == 1; }
bool flag8(uint8_t v) { return v <= 1; }

// Sample addresses are 25-bit nibble addresses; a playing voice runs a few
// nibbles past its end before it stops.
constexpr int32_t YMZ_ADDRESS_LIMIT = 0x3FFFFFF;
// Every cycle count of the board stays within a few frames of the frame start.
constexpr int64_t CYCLE_LIMIT = 4 * CORE_CYCLES_PER_FRAME;
// A frame count no session reaches (2^40 frames: over 600 years of play),
// far from where the next frame's increment would overflow.
constexpr int64_t FRAME_COUNT_LIMIT = int64_t(1) << 40;
// Eight voices at full level and volume, two samples accumulated.
constexpr int32_t ACC_LIMIT = 1 << 27;

// mode, fnum and pan must fit 2, 9 and 4 bits. Addresses must fit YMZ_ADDRESS_LIMIT, and the
// output step must lie between 1 and 512 inclusive.
bool voice_in_range(const YmzVoice& v) {
    return flag8(v.playing) && flag8(v.ended) && flag8(v.keyon) && flag8(v.looping) && v.mode <= 3 &&
           v.fnum <= 0x1FF && v.pan <= 15 && in(v.start, 0, YMZ_ADDRESS_LIMIT) &&
           in(v.end, 0, YMZ_ADDRESS_LIMIT) && in(v.loop_start, 0, YMZ_ADDRESS_LIMIT) &&
           in(v.loop_end, 0, YMZ_ADDRESS_LIMIT) && in(v.position, 0, YMZ_ADDRESS_LIMIT) &&
           in(v.signal, -32768, 32767) && in(v.step, 0, 24576) && in(v.loop_signal, -32768, 32767) &&
           in(v.loop_step, 0, 24576) && v.loop_count >= 0 && in(v.left_volume, 0, 255) &&
           in(v.right_volume, 0, 255) && in(v.output_step, 1, 512) && in(v.output_position, 0, 1023);
}

// The command and the data word count up to 8 and 16 and start over; a
// larger count would be incremented past them for ever.
bool bit_count_in_range() {
    switch (eeprom_state) {
    case EEPROM_COMMAND:
        return in<int32_t>(eeprom_bit_count, 0, 7);
    case EEPROM_WRITE_DATA:
        return in<int32_t>(eeprom_bit_count, 0, 15);
    default:
        // Other states only require a count that is not negative.
        return eeprom_bit_count >= 0;
    }
}

}  // namespace

// Checks run only after a full read. ymz_last_cycle may not lie past core_cycles, and
// core_vblank_end of -1 means no vertical blank end is pending.
int state_machine_in_range() {
    const bool board = in<int64_t>(core_cycles, 0, CYCLE_LIMIT) &&
                       in<int64_t>(core_deadline, 0, CORE_CYCLES_PER_FRAME) &&
                       in<int64_t>(core_frame_count, 0, FRAME_COUNT_LIMIT) &&
                       flag(core_vblank_pending) && flag(core_in_vblank) && flag(core_vblank_raised) &&
                       (core_vblank_end == -1 || in<int64_t>(core_vblank_end, 0, CORE_VBLANK_END)) &&
                       in<int64_t>(core_next_sound_sync, 0, CYCLE_LIMIT + 2 * CORE_SOUND_SYNC_CYCLES) &&
                       in<int32_t>(core_irq_level, 0, 7);
    const bool eeprom = in<int32_t>(eeprom_state, EEPROM_IDLE, EEPROM_DONE) && flag(eeprom_cs) &&
                        flag(eeprom_clk) && flag(eeprom_di) && bit_count_in_range() &&
                        in<int32_t>(eeprom_shift, 0, 0xFF) && flag(eeprom_write_protect) &&
                        in<int32_t>(eeprom_write_mode, 0, 2) && in<int32_t>(eeprom_address, 0, 63);
    bool sound = flag8(ymz_irq_out) && flag8(ymz_irq_enable) && flag8(ymz_keyon_enable) &&
                 flag8(ymz_mem_enable) && in<int64_t>(ymz_last_cycle, 0, core_cycles) &&
                 in<int64_t>(ymz_rate_remainder, 0, CORE_CPU_CLOCK_HZ - 1) && flag(ymz_decim_phase) &&
                 in(ymz_acc_left, -ACC_LIMIT, ACC_LIMIT) && in(ymz_acc_right, -ACC_LIMIT, ACC_LIMIT);
    for (const YmzVoice& v : ymz_voices) sound = sound && voice_in_range(v);
    const cpu68k_state& c = cpu68k;
    // Status bits are kept at their positions in the status word. compose_sr shifts s and m left
    // by 11, so s=4 gives 0x2000 and m=2 gives 0x1000. int_mask and int_level may use only bits 8
    // to 10.
    const bool cpu = (c.t1 == 0 || c.t1 == 0x8000) && (c.t0 == 0 || c.t0 == 0x4000) && (c.s == 0 || c.s == 4) &&
                     (c.m == 0 || c.m == 2) && (c.int_mask & ~0x700u) == 0 && (c.int_level & ~0x700u) == 0 &&
                     c.stopped <= 3;
    return board && eeprom && sound && cpu;
}

namespace {

// The magic comes first; reader starts past it because core_load_state checks it itself.
void write_all(StateStream& s) {
    uint32_t magic = STATE_MAGIC;
    state_io_u32(s, magic);
    state_io_board(s);
    state_io_sound(s);
    state_io_spritebuf(s);
    state_io_cpu(s);
}

}  // namespace

// On success the caller owns *out, a malloc block to free with std::free. The result is the byte
// count, not the capacity. On failure the result is 0 and *out is null.
uint64_t core_save_state(uint8_t** out) {
    StateStream s{};
    s.data = static_cast<uint8_t*>(std::malloc(STATE_INITIAL_CAPACITY));
    s.size = s.data ? STATE_INITIAL_CAPACITY : 0;
    if (s.data == nullptr) {
        *out = nullptr;
        return 0;
    }
    write_all(s);
    if (s.failed) {
        std::free(s.data);
        *out = nullptr;
        return 0;
    }
    *out = s.data;
    return s.pos;
}

uint64_t core_state_size() { return STATE_SIZE; }

// Returns 0 when buf is null or the state does not fit in cap; bytes may already have been written
// into buf.
uint64_t core_save_state_to(uint8_t* buf, uint64_t cap) {
    if (buf == nullptr) return 0;
    StateStream s{};
    s.data = buf;
    s.size = cap;
    s.fixed = 1;
    write_all(s);
    return s.failed ? 0 : s.pos;
}

static StateStream reader(const uint8_t* data, uint64_t size) {
    StateStream s{};
    s.data = const_cast<uint8_t*>(data);  // never written while reading
    s.pos = 4;
    s.size = size;
    s.reading = 1;
    return s;
}

static void read_all(StateStream& s) {
    state_io_board(s);
    state_io_sound(s);
    state_io_spritebuf(s);
    state_io_cpu(s);
}

int core_load_state(const uint8_t* data, uint64_t size) {
    // Fewer than 4 bytes cannot hold the magic.
    if (data == nullptr || size < 4) return 0;
    if (get32(data) != STATE_MAGIC) return 0;
    // Without a backup a refused state could not be undone: take one first,
    // into a buffer kept for the next load (rewinding loads every frame).
    static uint8_t* backup = nullptr;
    // Allocated once and kept for later loads; STATE_SIZE must match what write_all produces.
    if (backup == nullptr) backup = static_cast<uint8_t*>(std::malloc(STATE_SIZE));
    if (backup == nullptr) return 0;
    // The backup is taken before anything changes; if it fails, the load is refused with the
    // machine untouched.
    const uint64_t backup_size = core_save_state_to(backup, STATE_SIZE);
    if (backup_size == 0) return 0;
    StateStream s = reader(data, size);
    read_all(s);
    // Trailing bytes are refused just as a short input is: pos must equal size exactly.
    if (!s.failed && s.pos == size && state_machine_in_range()) return 1;
    // The failed read may already have overwritten earlier fields, so the backup is read over all
    // of them.
    StateStream b = reader(backup, backup_size);
    read_all(b);
    return 0;
}

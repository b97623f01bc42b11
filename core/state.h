// The machine-state stream: the whole board as one little-endian byte stream.
// One set of transfer functions serves both directions, so saving and loading
// can never disagree on the layout.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t STATE_MAGIC = 0x5A535331u;  // "ZSS1"
constexpr uint64_t STATE_SIZE = 356583;
constexpr uint64_t STATE_INITIAL_CAPACITY = 1048576;

struct StateStream {
    uint8_t* data;
    uint64_t pos;   // bytes transferred so far
    uint64_t size;  // capacity when writing, input length when reading
    int32_t reading;
    int32_t failed;
    int32_t fixed;  // writing into a caller's buffer: never grown
};

// Transfers of one value or an array; nothing happens once the stream failed.
void state_io_bytes(StateStream& s, uint8_t* p, size_t n);
void state_io_u8(StateStream& s, uint8_t& v);
void state_io_u16(StateStream& s, uint16_t& v);
void state_io_i16(StateStream& s, int16_t& v);
void state_io_u32(StateStream& s, uint32_t& v);
void state_io_i32(StateStream& s, int32_t& v);
void state_io_i64(StateStream& s, int64_t& v);
void state_io_u16_array(StateStream& s, uint16_t* a, size_t n);
void state_io_u32_array(StateStream& s, uint32_t* a, size_t n);
// Zero bytes on writing, skipped on reading.
void state_io_zeros(StateStream& s, size_t n);

void state_io_board(StateStream& s);
void state_io_sound(StateStream& s);
void state_io_spritebuf(StateStream& s);
void state_io_cpu(StateStream& s);

// 1 when every field that indexes a table, bounds a loop or selects a state
// lies in the range the running machine can produce.
int state_machine_in_range();

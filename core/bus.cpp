// Address map of the board and the memory interface of the interpreter.
#include "bigendian.h"
#include "board.h"
#include "cpu68k.h"

// Program ROM is stored as big-endian bytes. The decoders serve it for addresses 0x000000-0x0FFFFF
// and drop writes to that range.
uint8_t core_program_rom[CORE_PROGRAM_ROM_SIZE];
// Work RAM is stored as big-endian bytes, so byte and word accesses share one layout. The low 16
// bits of an address in 0x100000-0x10FFFF index it.
uint8_t core_work_ram[CORE_WORK_RAM_SIZE];
uint16_t video_sprite_ram[32768];
uint16_t video_tilemap_ram[2][16384];
uint16_t video_palette[2048];
uint16_t core_extra_ram[512];
uint16_t video_regs[64];
uint16_t video_tilemap_regs[2][3];
uint16_t core_input_words[2];
// When set, the hook receives each public bus access as a 24-bit address, a width in bits, a value
// and a write flag. Reads are reported after decoding, writes before.
BusTraceFn bus_trace_hook;

namespace {

// Replaces only the bits set in lane_mask. For example, word 0x1234 with value 0x00AB and mask
// 0x00FF becomes 0x12AB.
inline void masked(uint16_t& word, uint32_t value, uint32_t lane_mask) {
    word = uint16_t((word & ~lane_mask) | (value & lane_mask));
}

// Bit 1 always reads as set, and bit 0 is set while no vblank is pending. Bit 2 is set outside
// vblank, but only at 0x800000. With a vblank pending during vblank, 0x800000 reads 0x0002.
uint32_t irq_cause_read(uint32_t a) {
    uint32_t v = 0x0002;
    if (!core_vblank_pending) v |= 1;
    if (a == 0x800000 && !core_in_vblank) v |= 4;
    // v is built before the acknowledge clears the pending flag, so the acknowledging read still
    // reports the vblank it clears.
    if (a == 0x800004) {
        // The game's acknowledge: the line falls back to the sound chip alone
        // and the scheduler looks again at the next block end.
        core_vblank_pending = 0;
        irq_set_level(ymz_irq_line() != 0);
        core_deadline = 0;
    }
    return v;
}

// Inputs are held as 1 while pressed and returned inverted, so a pressed control reads 0. For
// example, in0 = 0x001 reads 0xFFFE at 0xB00000, and bit 10 of in0 shows as bit 9.
uint32_t input_read(uint32_t a) {
    uint32_t in0 = core_input_words[0], in1 = core_input_words[1];
    if (a == 0xB00000) {
        uint32_t v = (~in0 & 0x1FF) | 0xFC00;
        if (!(in0 & 0x400)) v |= 0x200;
        return v;
    }
    uint32_t v = (~in1 & 0x3FF) | 0x400 | 0xF000;
    // Bit 11 carries the EEPROM data line. It is clear only during a read whose next output bit is
    // 0, the same value eeprom_read_do gives.
    if (!(eeprom_state == EEPROM_READ && !(eeprom_dout & 0x80000000u))) v |= 0x800;
    return v;
}

}  // namespace

// The decoders proper; the public bus functions add the trace hook, so a
// long or byte read made of word reads is still one access in the trace.
static uint32_t decode_read16(uint32_t address) {
    // An odd address reads the word that contains it. Bits 20-23 pick the 1 MB region, and any
    // address outside a mapped window reads 0.
    const uint32_t a = address & 0xFFFFFE;
    switch (a >> 20) {
    case 0x0:
        return be16(core_program_rom + a);
    case 0x1:
        if (a < 0x110000) return be16(core_work_ram + (a & 0xFFFE));
        return 0;
    case 0x3:
        if ((a & 0xFFFFFC) == 0x300000) {
            // The sound chip is brought up to the current cycle before its port is read, so the
            // status reflects elapsed time.
            ymz_update(core_cycles);
            return ymz_read(int((a >> 1) & 1));
        }
        return 0;
    case 0x4:
        if (a < 0x410000) return video_sprite_ram[(a >> 1) & 0x7FFF];
        return 0;
    case 0x5:
    case 0x6:
        // Only offsets below 0x8000 are mapped; for example, 0x600010 reads bank 1, index 8.
        if ((a & 0xF8000) == 0) return video_tilemap_ram[(a >> 20) - 5][(a >> 1) & 0x3FFF];
        return 0;
    case 0x7:
        if ((a & 0xFFF000) == 0x708000) return video_palette[(a >> 1) & 0x7FF];
        if ((a & 0xFFFC00) == 0x710C00) return core_extra_ram[(a - 0x710C00) >> 1];
        return 0;
    case 0x8:
        if (a <= 0x800007) return irq_cause_read(a);
        return 0;  // the video registers are write-only
    case 0x9:
    case 0xA:
        if ((a & 0xFFFFE) <= 5) return video_tilemap_regs[(a >> 20) - 9][(a >> 1) & 3];
        return 0;
    case 0xB:
        if (a == 0xB00000 || a == 0xB00002) return input_read(a);
        return 0;
    default:
        return 0;  // 0xC00000 (EEPROM port) reads 0 too
    }
}

// lane_mask 0xFF00 writes the even byte, 0x00FF the odd byte and 0xFFFF both. No trace is made
// here; the public writers make it.
void bus_write16_masked(uint32_t address, uint32_t value, uint32_t lane_mask) {
    const uint32_t a = address & 0xFFFFFE;
    switch (a >> 20) {
    case 0x1:
        if (a < 0x110000) {
            uint8_t* p = core_work_ram + (a & 0xFFFE);
            if (lane_mask & 0xFF00) p[0] = uint8_t(value >> 8);
            if (lane_mask & 0x00FF) p[1] = uint8_t(value);
        }
        return;
    case 0x3:
        // The chip takes only the low lane, so a byte write to the even address of a port never
        // reaches it.
        if ((a & 0xFFFFFC) == 0x300000 && (lane_mask & 0x00FF)) {
            ymz_update(core_cycles);
            ymz_write(int((a >> 1) & 1), uint8_t(value & 0xFF));
        }
        return;
    case 0x4:
        if (a < 0x410000) masked(video_sprite_ram[(a >> 1) & 0x7FFF], value, lane_mask);
        return;
    case 0x5:
    case 0x6:
        if ((a & 0xF8000) == 0) masked(video_tilemap_ram[(a >> 20) - 5][(a >> 1) & 0x3FFF], value, lane_mask);
        return;
    case 0x7:
        if ((a & 0xFFF000) == 0x708000)
            masked(video_palette[(a >> 1) & 0x7FF], value, lane_mask);
        else if ((a & 0xFFFC00) == 0x710C00)
            masked(core_extra_ram[(a - 0x710C00) >> 1], value, lane_mask);
        return;
    case 0x8:
        // Writes to 0x800000-0x800006 land here; the vblank acknowledge happens only on a read of
        // 0x800004.
        if (a <= 0x80007F) masked(video_regs[(a >> 1) & 0x3F], value, lane_mask);
        return;
    case 0x9:
    case 0xA:
        if ((a & 0xFFFFE) <= 5) masked(video_tilemap_regs[(a >> 20) - 9][(a >> 1) & 3], value, lane_mask);
        return;
    case 0xC:
        // eeprom_port_write takes bits 9-11 of value. A byte write to 0xC00000 arrives shifted up
        // by 8, so its bits 1-3 drive the lines.
        if (a == 0xC00000 && (lane_mask & 0xFF00)) eeprom_port_write(value);
        return;
    default:
        return;  // ROM, inputs and unmapped space drop writes
    }
}

static uint32_t decode_read8(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a <= 0x0FFFFF) return core_program_rom[a];
    if ((a & 0xFF0000) == 0x100000) return core_work_ram[a & 0xFFFF];
    if ((a & 0xFFFFFC) == 0x300000) {
        // Only the odd byte of each sound port is wired; the even byte reads 0 without touching
        // the chip.
        if (!(a & 1)) return 0;
        ymz_update(core_cycles);
        return ymz_read(int((a >> 1) & 1));
    }
    // Even addresses give the high byte of the word and odd addresses the low byte. For example,
    // 0x708001 reads the low byte of palette word 0.
    const uint32_t w = decode_read16(a);
    return (a & 1) ? (w & 0xFF) : (w >> 8);
}

uint32_t bus_read8(uint32_t address) {
    const uint32_t v = decode_read8(address);
    if (bus_trace_hook) bus_trace_hook(address & 0xFFFFFF, 8, v, false);
    return v;
}

uint32_t bus_read16(uint32_t address) {
    const uint32_t v = decode_read16(address);
    if (bus_trace_hook) bus_trace_hook(address & 0xFFFFFF, 16, v, false);
    return v;
}

uint32_t bus_read32(uint32_t address) {
    // The high word is decoded first, then the low; the two decodes are reported as one 32-bit
    // access.
    const uint32_t v = (decode_read16(address) << 16) | decode_read16(address + 2);
    if (bus_trace_hook) bus_trace_hook(address & 0xFFFFFF, 32, v, false);
    return v;
}

void bus_write8(uint32_t address, uint32_t value) {
    if (bus_trace_hook) bus_trace_hook(address & 0xFFFFFF, 8, value & 0xFF, true);
    const uint32_t a = address & 0xFFFFFF;
    if ((a & 0xFFFFFC) == 0x300000) {
        if (a & 1) {
            ymz_update(core_cycles);
            ymz_write(int((a >> 1) & 1), uint8_t(value & 0xFF));
        }
        return;
    }
    if (a & 1)
        bus_write16_masked(a, value & 0xFF, 0x00FF);
    else
        bus_write16_masked(a, (value & 0xFF) << 8, 0xFF00);
}

void bus_write16(uint32_t address, uint32_t value) {
    if (bus_trace_hook) bus_trace_hook(address & 0xFFFFFF, 16, value & 0xFFFF, true);
    bus_write16_masked(address, value & 0xFFFF, 0xFFFF);
}

void bus_write32(uint32_t address, uint32_t value) {
    if (bus_trace_hook) bus_trace_hook(address & 0xFFFFFF, 32, value, true);
    bus_write16_masked(address, value >> 16, 0xFFFF);
    bus_write16_masked(address + 2, value & 0xFFFF, 0xFFFF);
}

// ---------------------------------------------------------------------------
// Memory interface: work RAM and program ROM without a call, the rest on the bus.

uint32_t cpu_read8(uint32_t a) {
    // Work RAM and ROM are served here without calling bus_read8, so these accesses never reach
    // the trace hook. Only bits 0-23 of the address are decoded.
    if ((a & 0xFF0000) == 0x100000) return core_work_ram[a & 0xFFFF];
    if ((a & 0xFFFFFF) <= 0x0FFFFF) return core_program_rom[a & 0xFFFFFF];
    return bus_read8(a & 0xFFFFFF);
}

uint32_t cpu_read16(uint32_t a) {
    if ((a & 0xFF0000) == 0x100000) return be16(core_work_ram + (a & 0xFFFE));
    if ((a & 0xFFFFFF) <= 0x0FFFFF) return be16(core_program_rom + (a & 0xFFFFFE));
    return bus_read16(a & 0xFFFFFF);
}

uint32_t cpu_read32(uint32_t a) {
    // The fast path needs all four bytes inside the 64 KB. At offset 0xFFFE the bus instead reads
    // 0x10FFFE and then 0x110000, which reads 0.
    if ((a & 0xFF0000) == 0x100000 && (a & 0xFFFF) < 0xFFFD) return be32(core_work_ram + (a & 0xFFFE));
    if ((a & 0xFFFFFF) <= 0x0FFFFB) return be32(core_program_rom + (a & 0xFFFFFE));
    return bus_read32(a & 0xFFFFFF);
}

void cpu_write8(uint32_t a, uint32_t v) {
    if ((a & 0xFF0000) == 0x100000) {
        core_work_ram[a & 0xFFFF] = uint8_t(v);
        return;
    }
    bus_write8(a & 0xFFFFFF, v);
}

void cpu_write16(uint32_t a, uint32_t v) {
    if ((a & 0xFF0000) == 0x100000) {
        put16(core_work_ram + (a & 0xFFFE), v);
        return;
    }
    bus_write16(a & 0xFFFFFF, v);
}

void cpu_write32(uint32_t a, uint32_t v) {
    if ((a & 0xFF0000) == 0x100000 && (a & 0xFFFF) < 0xFFFD) {
        put32(core_work_ram + (a & 0xFFFE), v);
        return;
    }
    bus_write32(a & 0xFFFFFF, v);
}

// Disassembler reads take the same path as CPU reads. Reading an I/O address here therefore has
// the same side effects, such as the vblank acknowledge at 0x800004.
uint32_t dasm_read8(uint32_t a) { return cpu_read8(a); }
uint32_t dasm_read16(uint32_t a) { return cpu_read16(a); }
uint32_t dasm_read32(uint32_t a) { return cpu_read32(a); }

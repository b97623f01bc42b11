// Address map decoding: every region, byte lanes, mirrors and unmapped space.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "core.h"
#include "cpu68k.h"

namespace {

void clear_board() {
    // Neighbouring ROM bytes differ. core_deadline starts at 12345 so that an acknowledge's reset
    // to 0 shows.
    for (size_t i = 0; i < CORE_PROGRAM_ROM_SIZE; i++) core_program_rom[i] = uint8_t(i * 7 + (i >> 8) + 3);
    std::memset(core_work_ram, 0, sizeof core_work_ram);
    std::memset(video_sprite_ram, 0, sizeof video_sprite_ram);
    std::memset(video_tilemap_ram, 0, sizeof video_tilemap_ram);
    std::memset(video_palette, 0, sizeof video_palette);
    std::memset(core_extra_ram, 0, sizeof core_extra_ram);
    std::memset(video_regs, 0, sizeof video_regs);
    std::memset(video_tilemap_regs, 0, sizeof video_tilemap_regs);
    core_input_words[0] = core_input_words[1] = 0;
    eeprom_reset_lines();
    core_vblank_pending = 0;
    core_in_vblank = 0;
    core_irq_level = 0;
    core_cycles = 0;
    core_deadline = 12345;
}

// Everything a stray write could touch, as one byte string.
std::string snapshot() {
    std::string s;
    auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    add(core_program_rom, sizeof core_program_rom);
    add(core_work_ram, sizeof core_work_ram);
    add(video_sprite_ram, sizeof video_sprite_ram);
    add(video_tilemap_ram, sizeof video_tilemap_ram);
    add(video_palette, sizeof video_palette);
    add(core_extra_ram, sizeof core_extra_ram);
    add(video_regs, sizeof video_regs);
    add(video_tilemap_regs, sizeof video_tilemap_regs);
    add(eeprom_words, sizeof eeprom_words);
    // The EEPROM serial lines are included, so a write that reaches the EEPROM shows up as a
    // change.
    int32_t lines[] = {eeprom_state, eeprom_cs, eeprom_clk, eeprom_di, eeprom_bit_count};
    add(lines, sizeof lines);
    return s;
}

class BusTest : public ::testing::Test {
protected:
    void SetUp() override { clear_board(); }
};

struct WordCell {
    uint32_t address;
    uint16_t* cell;
};

// Read/write word memories held in host order.
const std::vector<WordCell>& word_cells() {
    // First and last word of each region plus an inner one. Word index is (address - base) / 2, so
    // 0x401234 is sprite word 0x91A.
    static const std::vector<WordCell> cells = {
        {0x400000, &video_sprite_ram[0]},         {0x401234, &video_sprite_ram[0x91A]},
        {0x40FFFE, &video_sprite_ram[0x7FFF]},    {0x500000, &video_tilemap_ram[0][0]},
        {0x507FFE, &video_tilemap_ram[0][0x3FFF]}, {0x600002, &video_tilemap_ram[1][1]},
        {0x607FFE, &video_tilemap_ram[1][0x3FFF]}, {0x708000, &video_palette[0]},
        {0x708FFE, &video_palette[0x7FF]},        {0x710C00, &core_extra_ram[0]},
        {0x710FFE, &core_extra_ram[511]},         {0x900000, &video_tilemap_regs[0][0]},
        {0x900004, &video_tilemap_regs[0][2]},    {0xA00002, &video_tilemap_regs[1][1]},
        {0xA00004, &video_tilemap_regs[1][2]},
    };
    return cells;
}

TEST_F(BusTest, WordMemoriesReadWriteAndByteLanes) {
    for (const WordCell& c : word_cells()) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        *c.cell = 0xA5C3;
        EXPECT_EQ(bus_read16(c.address), 0xA5C3u);
        EXPECT_EQ(bus_read16(c.address | 1), 0xA5C3u) << "bit 0 is ignored by word reads";
        EXPECT_EQ(bus_read16(c.address | 0xFF000000), 0xA5C3u) << "only 24 address bits decode";
        EXPECT_EQ(bus_read8(c.address), 0xA5u);
        EXPECT_EQ(bus_read8(c.address + 1), 0xC3u);

        bus_write16(c.address, 0x1234);
        EXPECT_EQ(*c.cell, 0x1234);
        bus_write8(c.address, 0x56);
        EXPECT_EQ(*c.cell, 0x5634) << "even byte writes the high lane only";
        bus_write8(c.address + 1, 0x78);
        EXPECT_EQ(*c.cell, 0x5678) << "odd byte writes the low lane only";
        // Value 0xFFFF under mask 0x00FF changes only the low byte: 0x5678 becomes 0x56FF.
        bus_write16_masked(c.address, 0xFFFF, 0x00FF);
        EXPECT_EQ(*c.cell, 0x56FF);
        // Bit 0 and the top address bits are ignored on writes too.
        bus_write16(c.address | 0x7F000001, 0xBEEF);
        EXPECT_EQ(*c.cell, 0xBEEF);
    }
}

TEST_F(BusTest, LongAccessesSplitHighWordFirst) {
    bus_write32(0x400000, 0x11223344);
    EXPECT_EQ(video_sprite_ram[0], 0x1122);
    EXPECT_EQ(video_sprite_ram[1], 0x3344);
    EXPECT_EQ(bus_read32(0x400000), 0x11223344u);
    // At 0x40FFFE the second word falls at 0x410000, which is unmapped and reads 0.
    EXPECT_EQ(bus_read32(0x40FFFE), uint32_t(video_sprite_ram[0x7FFF]) << 16) << "second word is unmapped";
}

TEST_F(BusTest, VideoRegistersAreWriteOnly) {
    // Register index is (address & 0x7F) / 2: 0x800010 is 8, 0x80007E is 63. The odd byte 0x800003
    // fills register 1's low lane.
    bus_write16(0x800010, 0x1357);
    bus_write16(0x80007E, 0x2468);
    bus_write8(0x800003, 0x99);
    EXPECT_EQ(video_regs[8], 0x1357);
    EXPECT_EQ(video_regs[63], 0x2468);
    EXPECT_EQ(video_regs[1], 0x0099);
    EXPECT_EQ(bus_read16(0x800010), 0u);
    EXPECT_EQ(bus_read16(0x80007E), 0u);
    bus_write16(0x800000, 0xFFFF);
    EXPECT_EQ(video_regs[0], 0xFFFF);
    EXPECT_EQ(bus_read16(0x800000), 0x0007u) << "reads there give the interrupt cause";
}

TEST_F(BusTest, ProgramRomAndWorkRam) {
    EXPECT_EQ(bus_read16(0x000100), (uint32_t(core_program_rom[0x100]) << 8) | core_program_rom[0x101]);
    // An odd address reads the aligned word, so 0x0FFFFF gives the ROM's last word.
    EXPECT_EQ(bus_read16(0x0FFFFF), (uint32_t(core_program_rom[0xFFFFE]) << 8) | core_program_rom[0xFFFFF]);
    EXPECT_EQ(bus_read8(0x000101), core_program_rom[0x101]);
    EXPECT_EQ(bus_read8(0x0FFFFF), core_program_rom[0xFFFFF]);

    const std::string before = snapshot();
    bus_write16(0x000100, 0x0000);
    bus_write8(0x000101, 0x00);
    bus_write32(0x0FFFFC, 0);
    // The CPU interface drops ROM writes as well.
    cpu_write16(0x000100, 0);
    EXPECT_EQ(snapshot(), before) << "ROM ignores writes";

    bus_write16(0x100000, 0xCAFE);
    EXPECT_EQ(core_work_ram[0], 0xCA);
    EXPECT_EQ(core_work_ram[1], 0xFE);
    bus_write8(0x10FFFF, 0x42);
    EXPECT_EQ(core_work_ram[0xFFFF], 0x42);
    // Work RAM is stored as big-endian bytes: 0x41 at the even address is the high byte.
    bus_write8(0x10FFFE, 0x41);
    EXPECT_EQ(bus_read16(0x10FFFE), 0x4142u);
    EXPECT_EQ(bus_read8(0x10FFFE), 0x41u);
    bus_write32(0x100010, 0x01020304);
    EXPECT_EQ(bus_read32(0x100010), 0x01020304u);
    EXPECT_EQ(core_work_ram[0x13], 0x04);
}

TEST_F(BusTest, UnmappedSpaceReadsZeroAndDropsWrites) {
    const uint32_t unmapped[] = {0x110000, 0x1FFFFE, 0x200000, 0x2FFFFE, 0x300004, 0x3FFFFE, 0x410000,
                                 0x4FFFFE, 0x508000, 0x510000, 0x5F8000, 0x608000, 0x6FFFFE, 0x700000,
                                 0x707FFE, 0x709000, 0x710BFE, 0x711000, 0x7FFFFE, 0x800080, 0x880000,
                                 0x900006, 0x90FFFE, 0x910000, 0xA00006, 0xAFFFFE, 0xB00004, 0xB10000,
                                 0xBFFFFE, 0xC00002, 0xC10000, 0xD00000, 0xE12344, 0xFFFFFE};
    for (uint32_t a : unmapped) {
        SCOPED_TRACE(testing::Message() << std::hex << a);
        const std::string before = snapshot();
        EXPECT_EQ(bus_read16(a), 0u);
        EXPECT_EQ(bus_read8(a), 0u);
        EXPECT_EQ(bus_read8(a + 1), 0u);
        // A long at the end of a hole reaches into the next region.
        const bool long_inside = (a & 0xFFFF) != 0xFFFE && a != 0x707FFE && a != 0x710BFE;
        if (long_inside) {
            EXPECT_EQ(bus_read32(a), 0u);
        }
        bus_write16(a, 0xFFFF);
        bus_write8(a, 0xFF);
        bus_write8(a + 1, 0xFF);
        if (long_inside) bus_write32(a, 0xFFFFFFFF);
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(bus_read16(0x800008), 0u) << "above the cause registers";
}

struct InputCase {
    uint16_t in0, in1;
    uint32_t address;
    uint32_t expected;
};

TEST_F(BusTest, InputPortsAreActiveLow) {
    // Port 0 passes input bits 0-8 and moves the test switch from 0x400 to bit 9. Its 0x200 and
    // bits above 0x400 are unused. Port 1 passes bits 0-9 and ignores port 0's word.
    const InputCase cases[] = {
        {0x0000, 0x0000, 0xB00000, 0xFFFF}, {0x0400, 0x0000, 0xB00000, 0xFDFF},  // test switch
        {0x0001, 0x0000, 0xB00000, 0xFFFE}, {0x01FF, 0x0000, 0xB00000, 0xFE00},
        {0x0200, 0x0000, 0xB00000, 0xFFFF}, {0xF800, 0x0000, 0xB00000, 0xFFFF},  // unused bits
        {0x0000, 0x0000, 0xB00002, 0xFFFF}, {0x0000, 0x03FF, 0xB00002, 0xFC00},
        {0x0000, 0x0200, 0xB00002, 0xFDFF},  // service credit
        {0x0000, 0xFC00, 0xB00002, 0xFFFF}, {0x01FF, 0x0000, 0xB00002, 0xFFFF},
    };
    for (const InputCase& c : cases) {
        core_input_words[0] = c.in0;
        core_input_words[1] = c.in1;
        EXPECT_EQ(bus_read16(c.address), c.expected) << std::hex << c.in0 << " " << c.in1 << " @" << c.address;
        EXPECT_EQ(bus_read8(c.address), c.expected >> 8);
        EXPECT_EQ(bus_read8(c.address + 1), c.expected & 0xFF);
    }
    core_input_words[0] = 0;
    const std::string before = snapshot();
    bus_write16(0xB00000, 0);
    EXPECT_EQ(snapshot(), before);
    // The long read spans both ports. With nothing held, both read 0xFFFF.
    EXPECT_EQ(bus_read32(0xB00000), 0xFFFFFFFFu);
}

TEST_F(BusTest, InterruptCauseAndAcknowledge) {
    core_vblank_pending = 1;
    core_in_vblank = 1;
    core_irq_level = 1;
    // Bit 0 reads 0 while a vblank is pending. Bit 1 reads 1 in every case here.
    EXPECT_EQ(bus_read16(0x800000), 0x0002u);
    EXPECT_EQ(bus_read16(0x800002), 0x0002u);
    EXPECT_EQ(bus_read16(0x800006), 0x0002u);
    EXPECT_EQ(core_vblank_pending, 1) << "only 0x800004 acknowledges";
    EXPECT_EQ(core_deadline, 12345);

    EXPECT_EQ(bus_read16(0x800004), 0x0002u) << "value is formed before the acknowledge";
    EXPECT_EQ(core_vblank_pending, 0);
    EXPECT_EQ(core_irq_level, 0) << "line falls back to the sound chip's output";
    EXPECT_EQ(core_deadline, 0) << "scheduler forced at the next block end";
    EXPECT_EQ(bus_read16(0x800004), 0x0003u);

    core_in_vblank = 0;
    // Outside vblank, bit 2 reads 1 as well, giving 0x0007.
    EXPECT_EQ(bus_read16(0x800000), 0x0007u);
    EXPECT_EQ(bus_read16(0x800002), 0x0003u) << "bit 2 only at 0x800000";

    core_vblank_pending = 1;
    core_deadline = 500;
    EXPECT_EQ(bus_read8(0x800005), 0x02u) << "a byte read acknowledges too";
    EXPECT_EQ(core_vblank_pending, 0);
    EXPECT_EQ(core_deadline, 0);
}

TEST_F(BusTest, SoundChipPortsUseTheLowByte) {
    // Port 0 has no readable register and answers 0xFF; even bytes read 0.
    EXPECT_EQ(bus_read16(0x300000), 0x00FFu);
    EXPECT_EQ(bus_read8(0x300001), 0xFFu);
    EXPECT_EQ(bus_read8(0x300000), 0u);
    EXPECT_EQ(bus_read8(0x300002), 0u);
    EXPECT_EQ(bus_read16(0x300004), 0u);
}

TEST_F(BusTest, MemoryInterfaceFastPathsAndEdges) {
    // Neighbouring work RAM bytes differ, so a byte taken from the wrong offset shows.
    for (int i = 0; i < 0x10000; i++) core_work_ram[i] = uint8_t(i ^ (i >> 8));
    const auto ram16 = [](uint32_t o) { return (uint32_t(core_work_ram[o]) << 8) | core_work_ram[o + 1]; };
    const auto rom16 = [](uint32_t o) { return (uint32_t(core_program_rom[o]) << 8) | core_program_rom[o + 1]; };

    EXPECT_EQ(cpu_read32(0x10FFFC), (ram16(0xFFFC) << 16) | ram16(0xFFFE));
    EXPECT_EQ(cpu_read32(0x10FFFE), ram16(0xFFFE) << 16) << "the long's second word is unmapped";
    EXPECT_EQ(cpu_read32(0x0FFFFE), (rom16(0xFFFFE) << 16) | ram16(0)) << "ROM's last word, RAM's first";
    EXPECT_EQ(cpu_read32(0x0FFFF8), (rom16(0xFFFF8) << 16) | rom16(0xFFFFA));
    EXPECT_EQ(cpu_read16(0x10FFFF), ram16(0xFFFE));
    EXPECT_EQ(cpu_read16(0x000103), rom16(0x102));
    EXPECT_EQ(cpu_read8(0x10ABCD), core_work_ram[0xABCD]);
    EXPECT_EQ(cpu_read8(0x0ABCDE), core_program_rom[0xABCDE]);
    EXPECT_EQ(cpu_read16(0xFF100010), ram16(0x10)) << "upper address bits are not decoded";
    EXPECT_EQ(cpu_read16(0xFF000010), rom16(0x10));
    // The disassembler's readers return what the CPU's readers return.
    EXPECT_EQ(dasm_read32(0x10FFFC), cpu_read32(0x10FFFC));
    EXPECT_EQ(dasm_read16(0x000102), cpu_read16(0x000102));
    EXPECT_EQ(dasm_read8(0x10ABCD), cpu_read8(0x10ABCD));

    video_sprite_ram[3] = 0x1234;
    EXPECT_EQ(cpu_read16(0x400006), 0x1234u);
    EXPECT_EQ(cpu_read8(0x400007), 0x34u);
    // Sprite word 2 is still 0 from clear_board, so the long is 0x00001234.
    EXPECT_EQ(cpu_read32(0x400004), 0x1234u);

    // Only the first word lands. The second, at 0x110000, is unmapped.
    cpu_write32(0x10FFFE, 0xAABBCCDD);
    EXPECT_EQ(ram16(0xFFFE), 0xAABBu);
    cpu_write32(0x100020, 0x01020304);
    EXPECT_EQ(cpu_read32(0x100020), 0x01020304u);
    // The odd address writes the aligned word at 0x30.
    cpu_write16(0x100031, 0x5566);
    EXPECT_EQ(ram16(0x30), 0x5566u);
    cpu_write8(0x100033, 0x77);
    EXPECT_EQ(core_work_ram[0x33], 0x77);
    cpu_write16(0x400010, 0x9999);
    EXPECT_EQ(video_sprite_ram[8], 0x9999);
    // A byte at an odd sprite address fills the low lane of a zeroed word: 0x0088.
    cpu_write8(0x400013, 0x88);
    EXPECT_EQ(video_sprite_ram[9], 0x0088);
    cpu_write32(0x400020, 0x12345678);
    EXPECT_EQ(video_sprite_ram[0x10], 0x1234);
    EXPECT_EQ(video_sprite_ram[0x11], 0x5678);
}

}  // namespace

// The trace hook sees each bus call once, as the caller made it: a long
// access or a byte read built from word reads is one access, with the value
// and the cycle count of the moment.
namespace trace {

// One hook call, stamped with core_cycles at the moment it ran, and compared field by field.
struct Event {
    uint32_t address;
    int width;
    uint32_t value;
    bool write;
    int64_t cycles;
    bool operator==(const Event&) const = default;
};
std::vector<Event> events;
void record(uint32_t address, int width, uint32_t value, bool write) {
    events.push_back({address, width, value, write, core_cycles});
}

}  // namespace trace

TEST_F(BusTest, TraceHookSeesEachBusCallOnce) {
    video_palette[1] = 0x1234;
    video_palette[2] = 0x5678;
    core_work_ram[0xFFFE] = 0xAB;
    core_work_ram[0xFFFF] = 0xCD;
    core_vblank_pending = 1;
    bus_trace_hook = trace::record;
    trace::events.clear();
    core_cycles = 100;
    EXPECT_EQ(bus_read32(0x708002), 0x12345678u);
    core_cycles = 101;
    EXPECT_EQ(bus_read8(0x800005), 0x02u);  // acknowledges: pending was 1
    // Recorded as decoded, with the top address byte dropped: 0xB00000.
    EXPECT_EQ(bus_read16(0x10B00000), 0xFFFFu);
    EXPECT_EQ(bus_read32(0x10FFFE), 0xABCD0000u);
    // 0x1FF is recorded as 0xFF, only a byte's worth of the value.
    bus_write8(0x400001, 0x1FF);
    core_cycles = 102;
    // The value is cut to 0x2345. The odd address is recorded as given, yet the write lands in
    // palette word 1.
    bus_write16(0x708003, 0x12345);
    bus_write32(0x900000, 0xAAAABBBB);
    EXPECT_EQ(cpu_read16(0x100010), 0u);  // work RAM and ROM never reach the bus
    EXPECT_EQ(cpu_read8(0x000010), uint32_t(core_program_rom[0x10]));
    cpu_write32(0x100020, 1);
    // Clearing the hook before the last read keeps that read out of the record.
    bus_trace_hook = nullptr;
    bus_read16(0x800000);
    const std::vector<trace::Event> want = {
        {0x708002, 32, 0x12345678, false, 100}, {0x800005, 8, 0x02, false, 101},
        {0xB00000, 16, 0xFFFF, false, 101},     {0x10FFFE, 32, 0xABCD0000, false, 101},
        {0x400001, 8, 0xFF, true, 101},         {0x708003, 16, 0x2345, true, 102},
        {0x900000, 32, 0xAAAABBBB, true, 102},
    };
    EXPECT_EQ(trace::events, want);
    EXPECT_EQ(core_vblank_pending, 0);
    EXPECT_EQ(video_palette[1], 0x2345);
}

// The board test program run through its translated pages and through the
// interpreter alone, frame by frame from the same reset with the same inputs:
// every frame must end in the same machine state at the same cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "translated.h"

namespace {

struct Frame {
    uint32_t hash;
    int64_t cycles;
    uint32_t pc, sr;
    uint32_t d[8], a[8];
    std::vector<uint8_t> ram;
};

std::vector<Frame> run(bool pages, int frames) {
    EXPECT_EQ(core_load_romset(ZB_TESTROM_DIR), 1) << core_last_error();
    if (!pages)
        for (PageFn& f : page_table) f = nullptr;
    core_eeprom_factory_reset();
    // A reset keeps the data and address registers: both runs start from the same.
    std::memset(cpu68k.d, 0, sizeof cpu68k.d);
    std::memset(cpu68k.a, 0, sizeof cpu68k.a);
    core_reset();
    std::vector<Frame> out;
    uint32_t seed = 12345;
    for (int f = 0; f < frames; f++) {
        seed = seed * 1103515245u + 12345u;
        // Hold inputs for a while so the program's menus see them.
        core_input_words[0] = uint16_t((seed >> 16) & ((f / 60) % 3 ? 0x07FF : 0));
        core_input_words[1] = uint16_t((seed >> 8) & 0x03FF);
        core_run_frame(0);
        Frame fr{core_state_hash(), core_cycles, cpu68k.pc, cpu_compose_sr(), {}, {},
                 std::vector<uint8_t>(core_work_ram, core_work_ram + CORE_WORK_RAM_SIZE)};
        std::memcpy(fr.d, cpu68k.d, sizeof fr.d);
        std::memcpy(fr.a, cpu68k.a, sizeof fr.a);
        out.push_back(std::move(fr));
    }
    return out;
}

TEST(TranslatedProgram, BoardTestSetCarriesItsTable) {
    ASSERT_EQ(core_load_romset(ZB_TESTROM_DIR), 1) << core_last_error();
    const TranslatedTable* t = translated_active();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "testrom");
    EXPECT_EQ(t->program_crc, core_program_crc);
    EXPECT_NE(page_table[0], nullptr);
    EXPECT_GT(t->native_instructions, 1000u);
}

TEST(TranslatedProgram, PagesAndInterpreterAgreeEveryFrame) {
    constexpr int FRAMES = 600;
    const std::vector<Frame> interp = run(false, FRAMES);
    const std::vector<Frame> pages = run(true, FRAMES);
    ASSERT_EQ(pages.size(), interp.size());
    for (int f = 0; f < FRAMES; f++) {
        ASSERT_EQ(pages[f].cycles, interp[f].cycles) << "frame " << f;
        ASSERT_EQ(pages[f].pc, interp[f].pc) << "frame " << f;
        ASSERT_EQ(pages[f].sr, interp[f].sr) << "frame " << f;
        for (int i = 0; i < 8; i++) {
            ASSERT_EQ(pages[f].d[i], interp[f].d[i]) << "frame " << f << " D" << i;
            ASSERT_EQ(pages[f].a[i], interp[f].a[i]) << "frame " << f << " A" << i;
        }
        for (size_t i = 0; i < CORE_WORK_RAM_SIZE; i++)
            ASSERT_EQ(pages[f].ram[i], interp[f].ram[i]) << "frame " << f << " work RAM at " << std::hex << 0x100000 + i;
        ASSERT_EQ(pages[f].hash, interp[f].hash) << "frame " << f;
    }
}

}  // namespace

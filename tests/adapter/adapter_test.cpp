// The game adapter: cabinet inputs and their pulses, the state container and
// key, service commands, about rows, the embedded profile, and that a state
// saved mid-run continues identically in a fresh adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "board.h"
#include "core.h"
#include "cpu68k.h"
#include "fifo_reader.h"
#include "page_table.h"
#include "romset_maker.h"
#include "settings.h"
#include "video.h"
#include "ymz280b.h"
#include "translated.h"
#include "zanthera_adapter.h"

using namespace romtest;

namespace {

// A small game: plays a looping ADPCM sample, copies input port 0 and a
// counter into work RAM and the palette, and counts vertical blanks into
// tilemap RAM from its level-1 interrupt handler.
std::vector<uint8_t> test_program() {
    // A 4 KB zero-filled image. The vectors and both routines are stored as big-endian words.
    std::vector<uint8_t> rom(0x1000, 0);
    auto w16 = [&rom](uint32_t a, uint32_t v) {
        rom[a] = uint8_t(v >> 8);
        rom[a + 1] = uint8_t(v);
    };
    auto w32 = [&](uint32_t a, uint32_t v) {
        w16(a, v >> 16);
        w16(a + 2, v & 0xFFFF);
    };
    // Initial stack just past the end of work RAM, reset PC at 0x400, and the level-1 autovector
    // at 0x64 pointing to the handler at 0x600.
    w32(0, 0x110000);  // stack
    w32(4, 0x400);     // start
    w32(0x64, 0x600);  // level 1 autovector
    uint32_t pc = 0x400;
    auto op = [&](std::initializer_list<uint32_t> words) {
        for (uint32_t x : words) {
            w16(pc, x);
            pc += 2;
        }
    };
    // Supervisor bit with interrupt mask 0, so the level-1 interrupt is taken.
    op({0x46FC, 0x2000});  // MOVE.W #$2000,SR
    // Register and value pairs for the sound chip, written through its select port at 0x300001 and
    // data port at 0x300003.
    const uint8_t regs[][2] = {{0xFF, 0x80}, {0x00, 0x80}, {0x02, 0xFF}, {0x03, 0x08},
                               {0x22, 0x01}, {0x23, 0x01}, {0x01, 0xB0}};
    for (const auto& r : regs) {
        op({0x13FC, r[0], 0x0030, 0x0001});  // MOVE.B #reg,$300001
        op({0x13FC, r[1], 0x0030, 0x0003});  // MOVE.B #value,$300003
    }
    const uint32_t loop = pc;
    op({0x3039, 0x00B0, 0x0000});                  // MOVE.W $B00000,D0
    op({0x33C0, 0x0010, 0x0010});                  // MOVE.W D0,$100010
    op({0x5279, 0x0010, 0x0012});                  // ADDQ.W #1,$100012
    op({0x33F9, 0x0010, 0x0012, 0x0070, 0x8802});  // MOVE.W $100012,$708802 (tile pen 1)
    op({0x33F9, 0x0010, 0x0020, 0x0070, 0x87E0});  // MOVE.W $100020,$7087E0 (background)
    // The 8-bit displacement counts from the branch address plus 2. The loop body is 38 bytes, so
    // loop - (pc + 2) is -40, stored as 0xD8.
    op({0x6000 | ((loop - (pc + 2)) & 0xFF)});     // BRA.B loop
    pc = 0x600;
    // Reading 0x800004 acknowledges the vertical blank, clearing the pending interrupt before RTE.
    op({0x3239, 0x0080, 0x0004});                  // MOVE.W $800004,D1
    op({0x5279, 0x0010, 0x0020});                  // ADDQ.W #1,$100020
    op({0x33F9, 0x0010, 0x0020, 0x0050, 0x0002});  // MOVE.W $100020,$500002
    op({0x4E73});                                  // RTE
    return rom;
}

// Every opcode word test_program uses. Extension words are not listed.
const uint32_t kOpcodes[] = {0x46FC, 0x13FC, 0x3039, 0x33C0, 0x5279, 0x33F9, 0x6000, 0x3239, 0x4E73};

bool interpreter_ready() {
    // The tables are built first, since the lookups below read them.
    cpu_init_tables();
    for (uint32_t o : kOpcodes)
        if (cpu68k_op_table[o] == nullptr || cpu68k_op_table[o] == op68k_illegal) return false;
    return true;
}

// Built once for the whole test binary through shared(): the romset, its checksum reference and
// the zip on disk that every load reads.
struct Shared {
    RomSet set;
    RomReference ref;
    ScratchDir scratch{"adapter"};
    // Only a reference to scratch.path, valid as long as this Shared lives.
    const std::string& root = scratch.path;
    std::string path;
    Shared() {
        set = make_set(5);
        set_program(set, test_program());
        ref = reference_of(set);
        path = root + "/zanthera.zip";
        write_zip(path, entries_of(set));
    }
};

Shared& shared() {
    static Shared s;
    return s;
}

// Position of the action with this id, or -1 when no action has it.
int index_of(const ZantheraAdapter& a, const std::string& id) {
    for (size_t i = 0; i < a.actions.size(); i++)
        if (a.actions[i].id == id) return int(i);
    return -1;
}

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frames run on the interpreter alone: translated pages belong to
        // the real program, not to this test's.
        std::copy(std::begin(page_table), std::end(page_table), saved_pages);
        // An empty page table leaves every frame to the interpreter. TearDown puts the saved
        // entries back.
        std::fill(std::begin(page_table), std::end(page_table), nullptr);
        // held() and the input tests need the actions registered before any test body runs.
        register_cabinet_inputs(adapter);
    }
    void TearDown() override { std::copy(std::begin(saved_pages), std::end(saved_pages), page_table); }

    // Loads the test's set into the adapter and resets, as the front end does.
    void load(ZantheraAdapter& a) {
        // Load messages go to stderr. Capturing them keeps them out of the test output.
        testing::internal::CaptureStderr();
        // Without a genuine reference built in, the adapter's own load accepts the test set.
        // Otherwise the core loader is called with this set's own reference.
        if (!romset_genuine_reference.present) {
            std::string error;
            ASSERT_TRUE(a.load(shared().path, error)) << error;
        } else {
            // A build that verifies against the genuine set refuses this one.
            ASSERT_EQ(core_load_romset_with(shared().path.c_str(), &shared().ref), 1);
            // core_load_romset_with bypasses the adapter's load, so loaded is set by hand.
            a.loaded = true;
        }
        testing::internal::GetCapturedStderr();
        a.reset();
    }

    std::vector<uint8_t> held(std::initializer_list<const char*> ids) {
        // One byte per registered action, 1 for each listed id.
        std::vector<uint8_t> h(adapter.actions.size(), 0);
        for (const char* id : ids) h[size_t(index_of(adapter, id))] = 1;
        return h;
    }

    ZantheraAdapter adapter;
    PageFn saved_pages[PAGE_TABLE_SIZE];
};

TEST_F(AdapterTest, TwentyCabinetInputsInOrder) {
    const auto& a = adapter.input_actions();
    ASSERT_EQ(a.size(), 20u);
    // masks runs parallel to the actions, one bit mask each.
    ASSERT_EQ(adapter.masks.size(), 20u);
    const char* ids[] = {"p1.up", "p1.down", "p1.left", "p1.right", "p1.a", "p1.b", "p1.c",
                         "p1.start", "p1.coin", "p2.up", "p2.down", "p2.left", "p2.right", "p2.a",
                         "p2.b", "p2.c", "p2.start", "p2.coin", "service", "test"};
    for (size_t i = 0; i < 20; i++) EXPECT_EQ(a[i].id, ids[i]);
    EXPECT_EQ(a[4].label, "Button A (Shot)");
    EXPECT_EQ(a[4].short_label, "A");
    EXPECT_EQ(a[4].kind, int32_t(vl::InputKind::Button));
    EXPECT_EQ(a[13].label, "P2 Button A (Shot)");
    EXPECT_EQ(a[13].port, 1);
    EXPECT_EQ(a[17].kind, int32_t(vl::InputKind::Coin));
    // Coins use 0x100 in their player's word. Service credit is 0x200 in word 1, and the test
    // switch is 0x400 in word 0.
    EXPECT_EQ(adapter.masks[17], 0x100);
    EXPECT_EQ(a[18].label, "Service Credit");
    EXPECT_EQ(a[18].port, 1);
    EXPECT_EQ(a[18].kind, int32_t(vl::InputKind::Service));
    EXPECT_EQ(adapter.masks[18], 0x200);
    EXPECT_EQ(a[19].label, "Test Switch (service menu)");
    EXPECT_EQ(a[19].port, 0);
    EXPECT_EQ(a[19].kind, int32_t(vl::InputKind::Test));
    EXPECT_EQ(adapter.masks[19], 0x400);
    EXPECT_EQ(a[7].kind, int32_t(vl::InputKind::Start));
    EXPECT_EQ(a[12].kind, int32_t(vl::InputKind::Right));
}

TEST_F(AdapterTest, IdentityAndCommands) {
    const vl::GameInfo g = adapter.info();
    EXPECT_EQ(g.id, "zanthera");
    EXPECT_EQ(g.system, "Halvane 68000 arcade board (Tavorin Rush hardware)");
    EXPECT_DOUBLE_EQ(g.refresh_hz, 57.55064456721915);
    EXPECT_EQ(g.sample_rate, 44100);
    EXPECT_EQ(g.rotation, 270);
    const vl::GameCapabilities c = adapter.capabilities();
    EXPECT_TRUE(c.pause_menu && c.service_menu && c.save_states && c.dip_switches && c.attract_preview &&
                c.fast_forward);
    EXPECT_TRUE(c.gadgets.empty());
    const vl::RomRequirement r = adapter.rom_requirement();
    EXPECT_EQ(r.file_names, std::vector<std::string>{"zanthera.zip"});
    EXPECT_EQ(r.extensions, std::vector<std::string>{".zip"});
    const auto cmds = adapter.service_commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].id, "service");
    EXPECT_TRUE(cmds[0].returns_to_game && !cmds[0].confirm);
    EXPECT_EQ(cmds[2].id, "factory");
    EXPECT_TRUE(!cmds[2].returns_to_game && cmds[2].confirm);
    const vl::VideoFrame f = adapter.video();
    EXPECT_EQ(f.pixels, core_framebuffer());
    EXPECT_EQ(f.pitch, 1280);
}

TEST_F(AdapterTest, NothingLoadedRefusesEverything) {
    // 9, 9 is a marker: a refused save must leave the buffer untouched.
    std::vector<uint8_t> out = {9, 9};
    EXPECT_FALSE(adapter.save_state(out));
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9}));
    // The size a real container has (16-byte header plus core state), so only the missing game can
    // be the reason for refusal.
    std::vector<uint8_t> state(16 + 356583, 0);
    EXPECT_FALSE(adapter.load_state(state.data(), state.size()));
    std::string m = "unchanged";
    EXPECT_FALSE(adapter.run_command("service", m));
    EXPECT_EQ(m, "Game not loaded");
    EXPECT_FALSE(adapter.redraw());
    // While nothing is loaded, no frame runs and no coin pulse starts.
    const int64_t frames = core_frame_count;
    adapter.run_frame(held({"p1.coin"}));
    EXPECT_EQ(core_frame_count, frames);
    EXPECT_EQ(adapter.coin_pulse[0], 0);
}

TEST_F(AdapterTest, FailedLoadReportsTheCoreMessage) {
    std::string error;
    testing::internal::CaptureStderr();
    // A path that does not exist. The error text comes from the core.
    EXPECT_FALSE(adapter.load(shared().root + "/none.zip", error));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "cannot open the zip file");
    EXPECT_FALSE(adapter.loaded);
}

class LoadedAdapterTest : public AdapterTest {
protected:
    void SetUp() override {
        AdapterTest::SetUp();
        // Loaded tests run frames on the interpreter alone, so a missing opcode handler skips
        // rather than fails.
        if (!interpreter_ready()) GTEST_SKIP() << "the interpreter lacks an instruction of the test program";
        load(adapter);
    }
};

// The input words the adapter gives the board in each of n frames.
std::vector<uint16_t> run_words(ZantheraAdapter& a, const std::vector<uint8_t>& h, int n, int word) {
    // Records core_input_words[word] after each of n frames run with the same held vector.
    std::vector<uint16_t> w;
    for (int i = 0; i < n; i++) {
        a.run_frame(h);
        w.push_back(core_input_words[word]);
    }
    return w;
}

std::vector<int> frames_with(const std::vector<uint16_t>& words, uint16_t bit) {
    // 1-based numbers of the frames whose word has the bit set.
    std::vector<int> f;
    for (size_t i = 0; i < words.size(); i++)
        if (words[i] & bit) f.push_back(int(i) + 1);
    return f;
}

const std::vector<int> kFirstSix = {1, 2, 3, 4, 5, 6};

TEST_F(LoadedAdapterTest, CoinNeedsAReleaseAndLastsSixFrames) {
    const std::vector<uint8_t> none = held({});
    for (const auto& [id, word] : {std::pair<const char*, int>{"p1.coin", 0}, {"p2.coin", 1}}) {
        SCOPED_TRACE(id);
        // A 20-frame hold raises the coin bit in frames 1 to 6 only.
        EXPECT_EQ(frames_with(run_words(adapter, held({id}), 20, word), 0x100), kFirstSix);
        // Still held from the previous run, so there is no new press and no pulse.
        EXPECT_EQ(frames_with(run_words(adapter, held({id}), 5, word), 0x100), std::vector<int>{});
        // One released frame lets the next hold count as a new press.
        run_words(adapter, none, 1, word);
        EXPECT_EQ(frames_with(run_words(adapter, held({id}), 8, word), 0x100), kFirstSix);
        // Released mid-pulse, the pulse still runs out.
        run_words(adapter, none, 1, word);
        std::vector<uint16_t> w = run_words(adapter, held({id}), 2, word);
        const std::vector<uint16_t> rest = run_words(adapter, none, 8, word);
        w.insert(w.end(), rest.begin(), rest.end());
        EXPECT_EQ(frames_with(w, 0x100), kFirstSix);
    }
}

TEST_F(LoadedAdapterTest, ServiceCommandsPulseTheirSwitches) {
    std::string m;
    ASSERT_TRUE(adapter.run_command("service", m));
    EXPECT_EQ(m, "Opening the service menu...");
    // The test switch, 0x400 in word 0, stays up for ten frames.
    std::vector<uint16_t> w0 = run_words(adapter, held({}), 14, 0);
    EXPECT_EQ(frames_with(w0, 0x400), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(adapter.run_command("service_coin", m));
    EXPECT_EQ(m, "Service credit added");
    // Service credit, 0x200 in word 1, lasts six frames like a coin.
    EXPECT_EQ(frames_with(run_words(adapter, held({}), 10, 1), 0x200), kFirstSix);
    m = "kept";
    // An unknown id is refused and leaves the message as it was.
    EXPECT_FALSE(adapter.run_command("dip", m));
    EXPECT_EQ(m, "kept");
}

TEST_F(LoadedAdapterTest, HeldActionsSetTheirBitsDirectly) {
    adapter.run_frame(held({"p1.up", "p1.c", "test", "p2.a", "p2.start", "service"}));
    // Player action k (from 0) sets bit k of that player's word. p1.c is action 6, 0x040. p2.a is
    // player 2's action 4, 0x010. p2.start is action 7, 0x080.
    EXPECT_EQ(core_input_words[0], 0x001 | 0x040 | 0x400);
    EXPECT_EQ(core_input_words[1], 0x010 | 0x080 | 0x200);
    // Bytes past the game's actions (the front end's hotkeys) and a short
    // vector are both fine.
    std::vector<uint8_t> longer(25, 0);
    // Index 24 lies past the 20 actions and is ignored. Index 3 is p1.right, 0x008.
    longer[24] = 1;
    longer[3] = 1;
    adapter.run_frame(longer);
    EXPECT_EQ(core_input_words[0], 0x008);
    // Entries missing from a short vector count as released, so only index 1, p1.down, is held.
    adapter.run_frame(std::vector<uint8_t>{0, 1});
    EXPECT_EQ(core_input_words[0], 0x002);
    EXPECT_EQ(core_input_words[1], 0);
    adapter.run_frame(held({}));
    // The program copied the active-low port into work RAM.
    EXPECT_EQ((core_work_ram[0x10] << 8) | core_work_ram[0x11], 0xFFFF);
}

TEST_F(LoadedAdapterTest, StateContainerHeaderAndKey) {
    std::string m;
    // Two coin frames, then both commands arm their pulses before the third frame.
    adapter.run_frame(held({"p1.coin"}));
    adapter.run_frame(held({"p1.coin"}));
    adapter.run_command("service", m);
    adapter.run_command("service_coin", m);
    adapter.run_frame(held({"p1.coin"}));
    std::vector<uint8_t> s;
    ASSERT_TRUE(adapter.save_state(s));
    ASSERT_EQ(s.size(), 16u + 356583u);
    // Bytes 0-3 are container version 2, low byte first. Bytes 4-7 hold the program CRC and bytes
    // 8-15 the adapter's pulse bytes.
    EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(get32(s, 4), core_program_crc);
    // Pulses count down once per frame: the coin's 6 is 3 after three frames, the test's 10 is 9
    // after one, the service's 6 is 5.
    EXPECT_EQ(s[8], 3);   // coin pulse of player 1
    EXPECT_EQ(s[9], 0);
    EXPECT_EQ(s[10], 1);  // coin held
    EXPECT_EQ(s[11], 0);
    EXPECT_EQ(s[12], 9);  // test pulse
    EXPECT_EQ(s[13], 5);  // service pulse
    EXPECT_EQ(s[14], 0);
    EXPECT_EQ(s[15], 0);
    // The core's state starts at byte 16 with its own four-byte tag.
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 16, s.begin() + 20), (std::vector<uint8_t>{0x31, 0x53, 0x53, 0x5A}));
    char key[96];
    // The key embeds the program CRC as eight lowercase hex digits.
    std::snprintf(key, sizeof key, "zanthera/prog-%08x/core-1/adapter-2", core_program_crc);
    EXPECT_EQ(adapter.state_key(), key);

    // Loading restores the pulses; refused containers change nothing.
    adapter.reset();
    EXPECT_EQ(adapter.coin_pulse[0], 0);
    std::vector<uint8_t> before;
    ASSERT_TRUE(adapter.save_state(before));
    // Each refused container fails one check. 15 bytes is shorter than the header, v3 has an
    // unknown version, crc a wrong program CRC, and the last is one byte short.
    std::vector<uint8_t> v3 = s, crc = s;
    v3[0] = 3;
    crc[4] ^= 1;
    EXPECT_FALSE(adapter.load_state(s.data(), 15));
    EXPECT_FALSE(adapter.load_state(v3.data(), v3.size()));
    EXPECT_FALSE(adapter.load_state(crc.data(), crc.size()));
    EXPECT_FALSE(adapter.load_state(s.data(), s.size() - 1));
    std::vector<uint8_t> after;
    ASSERT_TRUE(adapter.save_state(after));
    EXPECT_EQ(after, before);
    // A buffer handed in again is reused: same storage, same bytes as a new one.
    const uint8_t* at = after.data();
    // Flipping the last byte shows that the save overwrites the whole reused buffer.
    after.back() ^= 0xFF;
    ASSERT_TRUE(adapter.save_state(after));
    EXPECT_EQ(after.data(), at);
    EXPECT_EQ(after, before);
    ASSERT_TRUE(adapter.load_state(s.data(), s.size()));
    EXPECT_EQ(adapter.coin_pulse[0], 3);
    EXPECT_TRUE(adapter.coin_prev[0]);
    EXPECT_EQ(adapter.test_pulse, 9);
    EXPECT_EQ(adapter.service_pulse, 5);
    ASSERT_TRUE(adapter.save_state(after));
    // Restoring and saving again reproduces the container byte for byte.
    EXPECT_EQ(after, s);
}

TEST_F(LoadedAdapterTest, AboutRowsAppendWithTheProgramCrc) {
    std::vector<std::pair<std::string, std::string>> rows = {{"Front end", "x"}};
    adapter.about_rows(rows);
    // The existing row plus the seven appended ones.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].first, "Front end");
    const char* labels[] = {"Version", "Program code", "Translation", "Video", "Sound", "Saving", "Program ROM CRC"};
    for (int i = 0; i < 7; i++) EXPECT_EQ(rows[size_t(i) + 1].first, labels[i]);
    // The code rows say what runs this set: its table, or the interpreter.
    std::vector<std::pair<std::string, std::string>> code;
    // translation_rows appends Program code then Translation, the same rows about_rows places at 2
    // and 3.
    translation_rows(translated_active(), code);
    EXPECT_EQ(rows[2], code[0]);
    EXPECT_EQ(rows[3], code[1]);
    if (!translated_active()) {
        EXPECT_EQ(rows[2].second, "Motorola 68000 interpreter");
    }
    char crc[16];
    // Eight uppercase hex digits over the whole program ROM.
    std::snprintf(crc, sizeof crc, "%08X", crc32_of(core_program_rom, CORE_PROGRAM_ROM_SIZE));
    EXPECT_EQ(rows[7].second, crc);
}

// Native code is claimed only with a table, and then with that table's own figures.
TEST(TranslationRows, StateWhatRunsTheLoadedSet) {
    // A table's Translation row quotes its last two figures: 34634 and 120 here, 517 and 3 for
    // small. With no table, the row shows the same figures as game.
    const TranslatedTable game{"zanthera", 0x12345678u, nullptr, 46, 11066, 34634, 120};
    const TranslatedTable small{"testrom", 1u, nullptr, 2, 40, 517, 3};
    struct Case { const TranslatedTable* table; const char* code; const char* translation; };
    const Case cases[] = {
        {nullptr, "Motorola 68000 interpreter", "34634 instructions native, 120 via interpreter"},
        {&game, "Motorola 68000 statically recompiled to native code", "34634 instructions native, 120 via interpreter"},
        {&small, "Motorola 68000 statically recompiled to native code", "517 instructions native, 3 via interpreter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table ? c.table->name : "none");
        std::vector<std::pair<std::string, std::string>> rows = {{"Version", "v"}};
        translation_rows(c.table, rows);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"Program code", c.code}));
        EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"Translation", c.translation}));
    }
}

TEST_F(LoadedAdapterTest, ReadAudioCopiesLeftThenRight) {
    for (int i = 0; i < 3; i++) adapter.run_frame(held({}));
    // Three frames of the looping sample leave more than 100 stereo frames in the ring.
    ASSERT_GT(ymz_ring_count, 100);
    std::vector<int16_t> expect;
    for (int i = 0; i < 100; i++) {
        // Expected samples start at ymz_ring_read and wrap modulo YMZ_RING_FRAMES, left then
        // right.
        const int16_t* f = ymz_ring[(ymz_ring_read + i) % YMZ_RING_FRAMES];
        expect.push_back(f[0]);
        expect.push_back(f[1]);
    }
    EXPECT_TRUE(std::any_of(expect.begin(), expect.end(), [](int16_t x) { return x != 0; }));
    // Two spare slots of 0x7777 catch any write past 100 stereo frames.
    std::vector<int16_t> out(200 + 2, 0x7777);
    EXPECT_EQ(adapter.read_audio(out.data(), 100), 100);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 200), expect);
    EXPECT_EQ(out[200], 0x7777);
    std::vector<int16_t> all(2 * 8192);
    // Draining until 0 empties the ring, so a further read returns 0.
    while (adapter.read_audio(all.data(), 8192) > 0) {
    }
    EXPECT_EQ(adapter.read_audio(all.data(), 8192), 0);
}

TEST_F(LoadedAdapterTest, FactoryResetRestoresTheEeprom) {
    // One word is corrupted and a test pulse is pending, so the test shows the EEPROM restored and
    // the pulse untouched.
    eeprom_words[3] ^= 0xFFFF;
    adapter.test_pulse = 4;
    std::string m;
    ASSERT_TRUE(adapter.run_command("factory", m));
    EXPECT_EQ(m, "High scores and settings reset");
    EXPECT_EQ(std::memcmp(eeprom_words, eeprom_factory, sizeof eeprom_words), 0);
    EXPECT_EQ(adapter.test_pulse, 4);
    EXPECT_EQ(core_frame_count, 0);
}

TEST_F(LoadedAdapterTest, NvFileInTheDataDirectory) {
    const std::string dir = shared().root + "/data/";
    fs::create_directories(dir);
    eeprom_words[0] = 0xABCD;
    adapter.save_nv(dir);
    const std::vector<uint8_t> nv = read_file(dir + "zanthera.nv");
    // 128 bytes, each word stored high byte first: 0xABCD is AB CD.
    ASSERT_EQ(nv.size(), 128u);
    EXPECT_EQ(nv[0], 0xAB);
    EXPECT_EQ(nv[1], 0xCD);
    eeprom_words[0] = 0;
    ZantheraAdapter fresh;
    // A fresh adapter reads the file even though it loaded nothing.
    fresh.load_nv(dir);
    EXPECT_EQ(eeprom_words[0], 0xABCD);
    // A missing file leaves the EEPROM as it is.
    fresh.load_nv(dir + "missing/");
    EXPECT_EQ(eeprom_words[0], 0xABCD);
    // With nothing loaded, save_nv writes no file and reports no failure.
    fresh.save_nv(dir + "other/");
    EXPECT_FALSE(fs::exists(dir + "other/zanthera.nv"));
    EXPECT_FALSE(fresh.nv_save_failed()) << "nothing loaded: nothing to write";
}

// The front end learns of a failed write (the core logs the path and why).
TEST_F(LoadedAdapterTest, FailedNvWriteIsReportedUntilAWriteSucceeds) {
    const std::string dir = shared().root + "/nvfail/";
    // A directory with the temporary file's name makes the write fail.
    fs::create_directories(dir + "zanthera.nv.tmp");
    testing::internal::CaptureStderr();
    adapter.save_nv(dir);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(adapter.nv_save_failed());
    EXPECT_EQ(log, "could not save " + dir + "zanthera.nv: Is a directory\n");
    fs::remove(dir + "zanthera.nv.tmp");
    // With the blocker gone, the next save succeeds and clears the failure flag.
    adapter.save_nv(dir);
    EXPECT_FALSE(adapter.nv_save_failed());
    EXPECT_EQ(read_file(dir + "zanthera.nv").size(), 128u);
}

TEST_F(AdapterTest, VerifiedOnlyWhenTheChecksumsWereChecked) {
    EXPECT_FALSE(adapter.content_verified());  // nothing loaded
    testing::internal::CaptureStderr();
    // A null reference loads without checksum checks, so nothing counts as verified.
    ASSERT_EQ(core_load_romset_with(shared().path.c_str(), nullptr), 1);
    adapter.loaded = true;
    EXPECT_FALSE(adapter.content_verified());
    // The same set loaded against its reference counts as verified.
    ASSERT_EQ(core_load_romset_with(shared().path.c_str(), &shared().ref), 1);
    EXPECT_TRUE(adapter.content_verified());
    testing::internal::GetCapturedStderr();
}

TEST_F(LoadedAdapterTest, NvFifoDoesNotHangTheLoad) {
    const std::string dir = shared().root + "/fifo/";
    fs::create_directories(dir);
    // A FIFO with no writer would block a plain open. load_nv must return anyway.
    ASSERT_TRUE(vltest::make_fifo(dir + "zanthera.nv"));
    EXPECT_TRUE(vltest::returns_without_a_writer(dir + "zanthera.nv", [this, dir] { adapter.load_nv(dir); }));
    fs::remove(dir + "zanthera.nv");
}

// What the player sees and hears over a run of frames.
struct Played {
    std::vector<uint32_t> frames;  // checksum per frame
    std::vector<int16_t> sound;
};

Played play(ZantheraAdapter& a, int n, uint32_t seed) {
    Played r;
    std::vector<int16_t> buf(2 * 8192);
    for (int i = 0; i < n; i++) {
        std::vector<uint8_t> h(a.actions.size(), 0);
        // Held bits are a fixed function of seed, frame i and action k: held when (seed * 31 + i *
        // 7 + k) % 11 is 0. So seed 1 in frame 0 holds actions 2 and 13.
        for (size_t k = 0; k < h.size(); k++) h[k] = ((seed * 31 + uint32_t(i) * 7 + uint32_t(k)) % 11) == 0;
        a.run_frame(h);
        const vl::VideoFrame f = a.video();
        // Checksum over the whole framebuffer, pitch bytes per row.
        r.frames.push_back(crc32_of(reinterpret_cast<const uint8_t*>(f.pixels), size_t(f.pitch) * size_t(f.height)));
        // Audio is drained after every frame, so both runs collect it at the same points.
        int64_t got;
        while ((got = a.read_audio(buf.data(), 8192)) > 0) r.sound.insert(r.sound.end(), buf.begin(), buf.begin() + 2 * got);
    }
    return r;
}

TEST_F(LoadedAdapterTest, StateSavedMidRunContinuesIdenticallyInAFreshAdapter) {
    play(adapter, 25, 1);
    std::vector<uint8_t> state;
    ASSERT_TRUE(adapter.save_state(state));
    const Played expected = play(adapter, 30, 2);
    // Non-silent sound and more than one distinct frame keep the comparison from passing
    // trivially.
    EXPECT_TRUE(std::any_of(expected.sound.begin(), expected.sound.end(), [](int16_t x) { return x != 0; }));
    EXPECT_GT(std::set<uint32_t>(expected.frames.begin(), expected.frames.end()).size(), 1u);

    ZantheraAdapter fresh;
    register_cabinet_inputs(fresh);
    load(fresh);
    // The fresh adapter runs different input first, so the state load has to replace all of it.
    play(fresh, 7, 3);  // somewhere else entirely
    ASSERT_TRUE(fresh.load_state(state.data(), state.size()));
    ASSERT_TRUE(fresh.redraw());
    // Same seed and frame count as expected, so frames and sound must match exactly.
    const Played got = play(fresh, 30, 2);
    EXPECT_EQ(got.frames, expected.frames);
    EXPECT_EQ(got.sound, expected.sound);
}

TEST(EmbeddedProfile, IsTheGamesProfile) {
    const vl::Json p = vl::parse_json(zb::embedded::zanthera_profile, zb::embedded::zanthera_profile_size);
    ASSERT_TRUE(p.is_object());
    // strlen equal to the size means no NUL occurs before the data's end.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(zb::embedded::zanthera_profile)),
              zb::embedded::zanthera_profile_size);
    EXPECT_EQ(p["game_id"], "zanthera");
    EXPECT_EQ(p["title"], "Zanthera Blitz");
    EXPECT_EQ(p["theme"], "azure");
    EXPECT_EQ(p["display"]["orientation"], "auto");
    EXPECT_EQ(p["features"].size(), 6u);
    EXPECT_EQ(p["content"]["search_paths"][1], "~/Emulation/roms/arcade");
    EXPECT_EQ(p["control_preset_names"]["triggers"], "Shot on triggers");
    EXPECT_EQ(p["gadgets"]["items"]["input"]["y"], 0.62);
    ZantheraAdapter a;
    register_cabinet_inputs(a);
    for (const char* preset : {"default", "triggers", "stick"}) {
        const vl::Json& ps = p["control_presets"][preset];
        // Every preset binds all 20 actions by id.
        EXPECT_EQ(ps.size(), 20u) << preset;
        for (const vl::InputAction& act : a.actions) EXPECT_TRUE(ps.contains(act.id)) << preset << " " << act.id;
    }
    const vl::Json& st = p["control_presets"]["stick"];
    EXPECT_EQ(st["p1.a"], vl::Json::parse(R"([{"key":"Left Ctrl"},{"button":"x"}])"));
    EXPECT_EQ(st["p2.up"], vl::Json::parse(R"([{"key":"R"},{"button":"dpup"},{"axis":"-lefty"}])"));
    EXPECT_EQ(p["control_presets"]["triggers"]["p2.b"],
              vl::Json::parse(R"([{"key":"K"},{"axis":"+lefttrigger"},{"button":"b"}])"));
    EXPECT_EQ(p["control_presets"]["default"]["test"], vl::Json::parse(R"([{"key":"F2"},{"button":"rightstick"}])"));
}

}  // namespace

/*
 * Unit tests for the front end's pure logic: command-line switches, the fullscreen and window-size
 * choices, the ordered list of places searched for game content, the frame pacer's tick budget,
 * the toast queue, modal dialog focus and callbacks, arrange-mode stepping, screenshot name
 * collisions and packing recorded inputs into bits. Each test calls one free function or small
 * struct directly with fixed inputs and compares against hand-worked values. The screenshot test
 * is the only one that touches the file system, in a per-process temporary folder it removes at
 * the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "frontend_logic.h"
#include "platform.h"

using namespace vl;
using nlohmann::json;

namespace {

// The strings live in a static vector so the char pointers handed to the parser stay valid after
// this returns; each call overwrites the previous arguments.
CommandLine parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    static std::vector<std::string> keep;
    keep = std::move(args);
    // The program name is inserted before any pointers are taken, because inserting later could
    // move the strings and leave argv dangling.
    keep.insert(keep.begin(), "zanthera");
    for (auto& a : keep) argv.push_back(a.data());
    return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

// Whichever of --fullscreen or --windowed comes last sets fullscreen, and windowed_asked records
// that --windowed appeared at all. The last non-switch argument becomes game_file, and unknown
// switches such as -x and --verbose are skipped.
TEST(CommandLine, LastSwitchAndLastPathWin) {
    struct Case {
        std::vector<std::string> args;
        std::optional<bool> fullscreen;
        bool windowed_asked;
        std::string file;
    } cases[] = {
        {{}, std::nullopt, false, ""},
        {{"--fullscreen", "--windowed"}, false, true, ""},
        {{"--windowed", "--fullscreen"}, true, true, ""},
        {{"a.zip", "-x", "--verbose", "b.zip"}, std::nullopt, false, "b.zip"},
        {{"/roms/dir", "--fullscreen"}, true, false, "/roms/dir"},
    };
    for (const auto& c : cases) {
        const CommandLine cmd = parse(c.args);
        EXPECT_EQ(cmd.fullscreen, c.fullscreen);
        EXPECT_EQ(cmd.windowed_asked, c.windowed_asked);
        EXPECT_EQ(cmd.game_file, c.file);
    }
}

// A handheld with nothing stored starts fullscreen, but a stored false overrides that. --windowed
// beats a stored true and --fullscreen beats a stored false. With both switches given, the later
// --fullscreen wins.
TEST(CommandLine, HandheldFullscreenRule) {
    CommandLine none;
    CommandLine windowed = parse({"--windowed"});
    CommandLine full = parse({"--fullscreen"});
    CommandLine both = parse({"--windowed", "--fullscreen"});
    // loaded value, user has value, command line, handheld -> fullscreen
    EXPECT_FALSE(decide_fullscreen(false, false, none, false));
    EXPECT_TRUE(decide_fullscreen(false, false, none, true));   // Deck, nothing stored
    EXPECT_FALSE(decide_fullscreen(false, true, none, true));   // Deck, stored false
    EXPECT_FALSE(decide_fullscreen(false, false, windowed, true));
    EXPECT_FALSE(decide_fullscreen(true, true, windowed, false));
    EXPECT_TRUE(decide_fullscreen(false, true, full, false));
    EXPECT_TRUE(decide_fullscreen(false, false, both, true));
    EXPECT_TRUE(decide_fullscreen(true, true, none, false));
}

// With the flag set, a 1024x700 screen gives a 984x640 window, while a 2560x1400 screen gives the
// 1280x800 default. The unset flag ignores the zero screen size and also gives 1280x800.
TEST(CommandLine, WindowSize) {
    int w = 0, h = 0;
    initial_window_size(true, 1024, 700, w, h);
    EXPECT_EQ(w, 984);
    EXPECT_EQ(h, 640);
    initial_window_size(true, 2560, 1400, w, h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    initial_window_size(false, 0, 0, w, h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
}

// The explicit argument comes first, then the remembered path, then each folder in turn with both
// name and name/name forms. The folders are the program folder and its roms, the AppImage's
// folder, five fixed home folders, and finally the profile's search_paths with ~ expanded to home.
// The non-string entry 7 adds nothing.
TEST(ContentSearch, CandidateOrder) {
    ContentEnv env{"/opt/zb/", "/home/u", std::string("/apps/Zanthera.AppImage")};
    const json profile = json::parse(R"({"content":{"search_paths":["~/games", "/mnt/arcade", 7]}})");
    const auto c = content_candidates("/tmp/arg.zip", "/remembered/z.zip", {"zanthera.zip"}, profile, env);
    const std::vector<std::string> want = {
        "/tmp/arg.zip",
        "/remembered/z.zip",
        "/opt/zb/zanthera.zip",
        "/opt/zb/zanthera/zanthera.zip",
        "/opt/zb/roms/zanthera.zip",
        "/opt/zb/roms/zanthera/zanthera.zip",
        "/apps/zanthera.zip",
        "/apps/zanthera/zanthera.zip",
        "/home/u/Downloads/zanthera.zip",
        "/home/u/Downloads/zanthera/zanthera.zip",
        "/home/u/roms/zanthera.zip",
        "/home/u/roms/zanthera/zanthera.zip",
        "/home/u/Emulation/roms/arcade/zanthera.zip",
        "/home/u/Emulation/roms/arcade/zanthera/zanthera.zip",
        "/home/u/Emulation/roms/zanthera.zip",
        "/home/u/Emulation/roms/zanthera/zanthera.zip",
        "/home/u/Documents/zanthera.zip",
        "/home/u/Documents/zanthera/zanthera.zip",
        "/home/u/games/zanthera.zip",
        "/home/u/games/zanthera/zanthera.zip",
        "/mnt/arcade/zanthera.zip",
        "/mnt/arcade/zanthera/zanthera.zip",
    };
    EXPECT_EQ(c, want);
}

// With no argument, no remembered path, no AppImage and an empty profile, the list opens at the
// program folder. Names vary inside each folder, and a name without an extension still gets the
// name/name form. That gives 7 folders × 2 names × 2 forms = 28 entries.
TEST(ContentSearch, NoArgumentsNoAppImageSeveralNames) {
    ContentEnv env{"/p/", "/h", std::nullopt};
    const auto c = content_candidates("", "", {"a.zip", "noext"}, json(), env);
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(c[0], "/p/a.zip");
    EXPECT_EQ(c[1], "/p/a/a.zip");
    EXPECT_EQ(c[2], "/p/noext");
    EXPECT_EQ(c[3], "/p/noext/noext");
    // program folder, roms, five home folders; two names, two forms each
    EXPECT_EQ(c.size(), 7u * 4u);
}

TEST(Pacing, TicksPerPassBacklogAndDrop) {
    FramePacer p;
    // The third argument is the start time, so the first tick is due at 0.
    p.start(1000.0, 50.0, 0.0);  // period 20
    EXPECT_DOUBLE_EQ(p.period, 20.0);
    EXPECT_EQ(p.plan(0.0), 1);     // the first tick is due at once
    EXPECT_FALSE(p.idle(0.0));
    EXPECT_EQ(p.plan(10.0), 0);    // next due at 20
    EXPECT_TRUE(p.idle(10.0));
    EXPECT_EQ(p.plan(20.0), 1);
    // 5 periods late: 3 ticks now, the rest in the next pass
    EXPECT_EQ(p.plan(140.0), 3);   // due 40, 60, 80 -> next 100
    EXPECT_EQ(p.plan(140.0), 3);   // 100, 120, 140 -> next 160
    EXPECT_EQ(p.plan(141.0), 0);
    // more than six periods behind: the backlog is dropped, one tick runs
    EXPECT_EQ(p.plan(160.0 + 6 * 20.0 + 1.0), 1);
    EXPECT_DOUBLE_EQ(p.next_tick, 160.0 + 6 * 20.0 + 1.0 + 20.0);
    // exactly six periods behind is still worked off
    FramePacer q;
    q.start(1000.0, 50.0, 0.0);
    // Ticks are due at 0 through 120 here, exactly six periods behind, so the backlog is kept and
    // three run in this pass.
    EXPECT_EQ(q.plan(120.0), 3);
}

TEST(Pacing, BadRefreshFallsBack) {
    FramePacer p;
    // A refresh rate of zero still yields a positive period, and a tick is due at the start time
    // of 5.
    p.start(1000.0, 0.0, 5.0);
    EXPECT_GT(p.period, 0.0);
    EXPECT_EQ(p.plan(5.0), 1);
}

TEST(Toasts, AtMostFourOldestFirstOut) {
    std::vector<Toast> t;
    // These build the names t0 to t3, pushed at times 0, 0.1, 0.2 and 0.3.
    for (int i = 0; i < 4; ++i) push_toast(t, std::string{'t', char('0' + i)}, i * 0.1, 0);
    // A fifth toast evicts the oldest, t0.
    push_toast(t, "t4", 0.5, 1);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, "t1");
    EXPECT_DOUBLE_EQ(t[0].time, 0.1);
    EXPECT_EQ(t[3].text, "t4");
    EXPECT_EQ(t[3].level, 1);
    // t1 was pushed at 0.1 and survives 2.79 seconds later but is gone after 2.81, so a toast's
    // lifetime lies between those bounds.
    expire_toasts(t, 0.1 + 2.79);
    EXPECT_EQ(t.size(), 4u);
    expire_toasts(t, 0.1 + 2.81);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "t2");
}

TEST(Modal, ConfirmFocusWrapAndChoices) {
    ModalDialog d;
    int yes = 0;
    d.confirm("Exit", "Quit?", [&] { ++yes; }, "Quit");
    EXPECT_TRUE(d.open);
    EXPECT_EQ(d.buttons, (std::vector<std::string>{"Quit", "Cancel"}));
    // The action button comes first and Cancel second, and focus starts on Cancel.
    EXPECT_EQ(d.focused, 1);
    // Left and Right wrap between the two buttons, while PageNext and Alt neither move focus nor
    // close the dialog.
    d.handle({UiEvent::Right});
    EXPECT_EQ(d.focused, 0);
    d.handle({UiEvent::Left});
    EXPECT_EQ(d.focused, 1);
    d.handle({UiEvent::PageNext});
    d.handle({UiEvent::Alt});
    EXPECT_TRUE(d.open);
    d.handle({UiEvent::Accept});  // Cancel focused
    EXPECT_FALSE(d.open);
    EXPECT_EQ(yes, 0);

    d.confirm("Exit", "Quit?", [&] { ++yes; }, "Quit");
    // Back closes the dialog without running the callback.
    d.handle({UiEvent::Back});
    EXPECT_EQ(yes, 0);
    d.confirm("Exit", "Quit?", [&] { ++yes; }, "Quit");
    // Down moves focus from Cancel to Quit, so the following Accept runs the callback once.
    d.handle({UiEvent::Down});
    d.handle({UiEvent::Accept});
    EXPECT_EQ(yes, 1);
    d.handle({UiEvent::Accept});  // closed: nothing
    EXPECT_EQ(yes, 1);
}

TEST(Modal, MessageAndReplacement) {
    ModalDialog d;
    int first = 0;
    d.confirm("A", "a", [&] { ++first; }, "Yes");
    // show_message replaces the open confirm, and its callback is dropped without running.
    d.show_message("Could not load", "x.zip: bad");
    EXPECT_EQ(d.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(d.focused, 0);
    d.handle({UiEvent::Accept});
    EXPECT_FALSE(d.open);
    EXPECT_EQ(first, 0);
    d.show_message("t", "m");
    // Menu closes the message as well.
    d.handle({UiEvent::Menu});
    EXPECT_FALSE(d.open);
}

TEST(Modal, CallbackMayOpenAnotherDialog) {
    ModalDialog d;
    int second = 0;
    // The first callback opens a second dialog from inside handle, so the Accept that ran it must
    // leave the replacement open.
    d.confirm("One", "first", [&] { d.confirm("Two", "second", [&] { ++second; }, "Sure"); }, "Yes");
    d.handle({UiEvent::Left});
    d.handle({UiEvent::Accept});
    ASSERT_TRUE(d.open);
    EXPECT_EQ(d.title, "Two");
    d.handle({UiEvent::Left});
    d.handle({UiEvent::Accept});
    EXPECT_EQ(second, 1);
}

TEST(Arrange, MoveClampAndScaleCycle) {
    // Results are held in range: 0.947 plus the repeat step ends at 0.95, and 0.003 minus a step
    // ends at 0.0. 0.5 plus one step gives 0.506.
    EXPECT_DOUBLE_EQ(arrange_move(0.947, kArrangeRepeatStep), 0.95);
    EXPECT_DOUBLE_EQ(arrange_move(0.003, -kArrangeStep), 0.0);
    EXPECT_DOUBLE_EQ(arrange_move(0.5, kArrangeStep), 0.506);
    // Scales cycle 0.75, 1, 1.25, 1.5, 2 and back to 0.75. The off-cycle values 1.1 and 2.5 go to
    // 1.0, while 1.995 goes to 0.75.
    const std::pair<double, double> steps[] = {
        {0.75, 1.0}, {1.0, 1.25}, {1.25, 1.5}, {1.5, 2.0}, {2.0, 0.75}, {1.1, 1.0}, {1.995, 0.75}, {2.5, 1.0},
    };
    for (auto [from, to] : steps) EXPECT_DOUBLE_EQ(next_gadget_scale(from), to) << from;
}

TEST(Screenshot, SecondInTheSameSecondGetsASuffix) {
    namespace fs = std::filesystem;
    // The process id keeps concurrent test runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("zb_shot_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string d = dir.string();
    const std::string p1 = screenshot_path(d, "zanthera", "20240101-120000");
    EXPECT_EQ(p1, (dir / "zanthera-20240101-120000.png").string());
    // Creating the file is what makes the next call add -2, and creating that file leads to -3.
    std::ofstream(p1) << "x";
    const std::string p2 = screenshot_path(d, "zanthera", "20240101-120000");
    EXPECT_EQ(p2, (dir / "zanthera-20240101-120000-2.png").string());
    std::ofstream(p2) << "x";
    EXPECT_EQ(screenshot_path(d, "zanthera", "20240101-120000"),
              (dir / "zanthera-20240101-120000-3.png").string());
    fs::remove_all(dir);
}

TEST(RecordingBits, PackAndUnpackTwentyActions) {
    std::vector<uint8_t> bits;
    std::vector<uint8_t> in(20, 0);
    in[0] = 1;
    in[9] = 1;
    in[19] = 1;
    // Three bytes hold one frame's 20 actions, so two appended frames take 6 bytes. Actions 0, 9
    // and 19 map to bit 0 of byte 0, bit 1 of byte 1 and bit 3 of byte 2.
    pack_input_bits(bits, 3, in);
    pack_input_bits(bits, 3, std::vector<uint8_t>(20, 0));
    ASSERT_EQ(bits.size(), 6u);
    EXPECT_EQ(bits[0], 0x01);
    EXPECT_EQ(bits[1], 0x02);
    EXPECT_EQ(bits[2], 0x08);  // bit 3 of byte 2; the high bits stay clear
    // Filling with 7 checks that unpacking writes every slot, not only the set ones.
    std::vector<uint8_t> out(20, 7);
    unpack_input_bits(bits, 3, 0, out);
    EXPECT_EQ(out, in);
    // The third argument selects the frame, and frame 1 was packed all clear.
    unpack_input_bits(bits, 3, 1, out);
    EXPECT_EQ(out, std::vector<uint8_t>(20, 0));
}

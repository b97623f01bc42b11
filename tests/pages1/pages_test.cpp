// The pages on a stand-in game over SDL's dummy drivers: what they show,
// when, and what their items and hooks do.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "fake_adapter.h"
#include "frontend.h"
#include "pages/page_helpers.h"
#include "platform.h"

namespace fs = std::filesystem;
using Mode = vl::Frontend::Mode;
using vl::UiEvent;

namespace {

using apptest::write_text;

// The stand-in game with service commands and about rows of its own.
class Game : public fake::FakeAdapter {
public:
    // service_commands returns these as they are. Tests fill them in the tune callback, before the
    // frontend first asks for them.
    std::vector<vl::ServiceCommand> commands;
    // Ids in the order run_command received them, so tests can check which command ran and how
    // often.
    std::vector<std::string> ran;
    std::vector<std::pair<std::string, std::string>> rows;
    // These become run_command's return value and output message, so each case chooses success or
    // failure and the text the frontend may show.
    bool command_ok = true;
    std::string command_message;

    std::vector<vl::ServiceCommand> service_commands() override { return commands; }
    bool run_command(const std::string& id, std::string& message) override {
        ran.push_back(id);
        message = command_message;
        return command_ok;
    }
    // Appends instead of assigning, so rows the caller already put in out stay ahead of this
    // game's rows.
    void about_rows(std::vector<std::pair<std::string, std::string>>& out) override {
        out.insert(out.end(), rows.begin(), rows.end());
    }
};

// Each test gets a fresh app root, SDL's dummy drivers and a games/fake.zip file with the content
// "OK", which loads successfully in these tests.
class MenuPages : public apptest::AppFixture<Game> {
protected:
    void SetUp() override {
        root = apptest::make_app_root("zb_pages1");
        apptest::use_dummy_sdl();
        game_file = root / "games" / "fake.zip";
        write_text(game_file, "OK");
    }

    // Starts the frontend with a fixed profile and the given arguments, then replaces its clock,
    // key and URL hooks so runs repeat exactly. The counter rises by one per call at 1000 per
    // second, ticks_ms is always 0, no key is ever down, and open_url records each URL and returns
    // url_result.
    void start(std::vector<std::string> args, std::function<void(Game&)> tune = nullptr) {
        const char* profile = "{\"id\":\"fakegame\",\"theme\":\"arcade_gold\"}";
        // SDL_GetError is streamed so that a failed start shows SDL's reason.
        ASSERT_EQ(apptest::start_app(fe, game, profile, std::move(args), tune), 0) << SDL_GetError();
        started = true;
        // The counter lambda keeps only a raw pointer. leak takes ownership below, so the value
        // lives as long as the fixture and is freed with it.
        uint64_t* clk = new uint64_t(0);
        fe->counter = [clk] { return (*clk)++; };
        fe->counter_freq = 1000;
        fe->ticks_ms = [] { return 0u; };
        fe->input.key_down = [](int) { return false; };
        fe->open_url = [this](const std::string& url) {
            urls.push_back(url);
            return url_result;
        };
        leak.reset(clk);
    }
    std::unique_ptr<uint64_t> leak;
    std::vector<std::string> urls;
    // Whatever open_url reports back; tests set -1 to make opening a folder fail.
    int url_result = 0;

    // Passing the game file as the only argument loads it at start. start({}) with no arguments
    // leaves the frontend in NoContent mode instead.
    void start_with_game(std::function<void(Game&)> tune = nullptr) { start({game_file.string()}, tune); }

    // Plays a few frames from power-on and pauses.
    void play_and_pause(int frames = 3) {
        // A few frames after start_game, playtime is fixed at 12 s, so slot help texts read "play
        // time 00:12". Then the pause menu must be open.
        fe->start_game();
        for (int i = 0; i < frames; ++i) fe->step_frame(true, false);
        fe->playtime = 12.0;
        fe->open_pause_menu();
        ASSERT_EQ(fe->mode, Mode::Paused);
    }

    // On an empty stack a failure is recorded but the test goes on with a static empty page, so
    // callers read no items instead of dereferencing null. The page is reset each time, so edits
    // from one lookup do not show in the next.
    vl::MenuPage& top() {
        static vl::MenuPage none;
        if (fe->menu.top()) return *fe->menu.top();
        ADD_FAILURE() << "no page on the menu stack";
        none = vl::MenuPage();
        return none;
    }
    // Labels of the rows the menu would show now.
    std::vector<std::string> shown() {
        // is_hidden is asked on each call, so rows that depend on a save file or a switch appear
        // or vanish without the page being rebuilt.
        std::vector<std::string> out;
        for (const auto& it : top().items)
            if (!it.is_hidden()) out.push_back(it.label);
        return out;
    }
    bool has(const std::string& label) {
        for (const auto& l : shown())
            if (l == label) return true;
        return false;
    }
    // Searches all items, hidden ones included, and returns the first index with that label, or
    // -1.
    int index_of(const std::string& label) {
        for (size_t i = 0; i < top().items.size(); ++i)
            if (top().items[i].label == label) return static_cast<int>(i);
        return -1;
    }
    // When the label is missing, the failure is recorded and index 0 is used, so the caller still
    // gets a reference.
    vl::MenuItem& item(const std::string& label) {
        const int i = index_of(label);
        EXPECT_GE(i, 0) << label;
        return top().items[static_cast<size_t>(i < 0 ? 0 : i)];
    }
    // Selects a row and accepts it through the application's event routing.
    void activate(const std::string& label) {
        const int i = index_of(label);
        ASSERT_GE(i, 0) << label;
        top().selected = i;
        fe->handle_ui_event({UiEvent::Accept});
    }
    void event(UiEvent::Kind k) { fe->handle_ui_event({k}); }
    void choose_yes() {
        ASSERT_TRUE(fe->modal.open);
        // The dialogs open with Cancel focused at index 1; button 0 is the confirming one (Quit,
        // Yes), so focus is moved there before Accept.
        fe->modal.focused = 0;
        fe->modal.handle({UiEvent::Accept});
    }
    std::vector<std::string> toast_texts() {
        std::vector<std::string> out;
        for (const auto& t : fe->toasts) out.push_back(t.text);
        return out;
    }
    // A negative level matches any level. In these tests level 0 goes with success messages and
    // level 1 with failures.
    bool toasted(const std::string& text, int level = -1) {
        for (const auto& t : fe->toasts)
            if (t.text == text && (level < 0 || t.level == level)) return true;
        return false;
    }
    fs::path data() const { return fs::path(fe->data_dir); }
    // With the error_code overload, a missing recordings folder gives an empty loop and a count of
    // 0 instead of an exception. Only names ending in .vlm count.
    size_t recording_files() {
        size_t n = 0;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(data() / "recordings", ec))
            n += e.path().extension() == ".vlm";
        return n;
    }
};

// Main menu -----------------------------------------------------------------

TEST_F(MenuPages, MainMenuRowsFollowTheSwitchesAndTheAutoSlot) {
    // Continue needs both the save-state switch and an automatic save file, Load State only the
    // save-state switch, and Gadgets only the gadget switch. In the first case the file exists but
    // there is still no Continue.
    struct Case {
        bool states, gadgets, auto_file;
        bool cont, load, gad;
    } cases[] = {
        {false, false, true, false, false, false},  // slot files on disk do not matter without save states
        {true, false, false, false, true, false},
        {true, true, true, true, true, true},
        {false, true, false, false, false, true},
    };
    start_with_game();
    for (const auto& c : cases) {
        fe->feature_save_states = c.states;
        fe->feature_gadgets = c.gadgets;
        std::error_code ec;
        // The automatic save is removed first, so only auto_file decides whether it exists in this
        // case.
        fs::remove(fe->saves.slot_path("auto"), ec);
        if (c.auto_file) write_text(fe->saves.slot_path("auto"), "x");
        fe->show_main_menu();
        EXPECT_EQ(has("Continue"), c.cont);
        EXPECT_EQ(has("Load State"), c.load);
        EXPECT_EQ(has("Gadgets"), c.gad);
        for (const char* always : {"Start Game", "ROM Selection", "Display Settings", "Audio Settings",
                                   "Controller Settings", "Gameplay Settings", "Extras", "About", "Exit"})
            EXPECT_TRUE(has(always)) << always;
    }
    // Deleting the automatic save hides Continue without a rebuild.
    fe->feature_save_states = true;
    // has re-reads each row's hidden state, so creating or deleting the file changes Continue at
    // once.
    write_text(fe->saves.slot_path("auto"), "x");
    EXPECT_TRUE(has("Continue"));
    fs::remove(fe->saves.slot_path("auto"));
    EXPECT_FALSE(has("Continue"));
    // The help names the game file and the set title shown elsewhere as the ROM subtitle.
    EXPECT_EQ(item("ROM Selection").help, "Choose the game file (fake.zip (test set)).");
    // Only rows that open another page carry the submenu flag.
    EXPECT_TRUE(item("Extras").submenu);
    EXPECT_FALSE(item("Start Game").submenu);
}

// On the main menu the hook takes Back and Menu and opens a Quit dialog with Cancel focused; every
// other kind is passed on.
TEST_F(MenuPages, MainMenuBackAndMenuAskBeforeQuitting) {
    start_with_game();
    struct Case {
        UiEvent::Kind kind;
        bool asks;
    } cases[] = {{UiEvent::Back, true},  {UiEvent::Menu, true},   {UiEvent::Down, false},
                 {UiEvent::Alt, false},  {UiEvent::Accept, false}, {UiEvent::PageNext, false}};
    for (const auto& c : cases) {
        fe->show_main_menu();
        fe->modal.open = false;
        fe->menu.top()->selected = 1;  // a row that does nothing on Accept: Continue is hidden here
        // Calling the hook directly, not through the routing, exposes its consumed result.
        const bool consumed = top().event_hook(UiEvent{c.kind});
        EXPECT_EQ(consumed, c.asks) << c.kind;
        EXPECT_EQ(fe->modal.open, c.asks) << c.kind;
        if (c.asks) {
            EXPECT_EQ(fe->modal.title, "Exit");
            EXPECT_EQ(fe->modal.message, "Quit Fake Game?");
            EXPECT_EQ(fe->modal.buttons, (std::vector<std::string>{"Quit", "Cancel"}));
            EXPECT_EQ(fe->modal.focused, 1);
        }
    }
    // Cancel leaves everything; Quit ends the program.
    fe->modal.handle({UiEvent::Accept});
    EXPECT_TRUE(fe->running);
    // Through the full routing, Back on the only page asks again instead of popping it, so one
    // page stays. choose_yes then picks Quit and running becomes false.
    event(UiEvent::Back);
    EXPECT_EQ(fe->menu.pages.size(), 1u);
    choose_yes();
    EXPECT_FALSE(fe->running);
}

// When the pause menu is alone, its hook takes Back and Menu and resumes play; other kinds leave
// the game paused. The no-content page takes the same two kinds.
TEST_F(MenuPages, PauseAndNoContentHooksByEventKind) {
    struct Case {
        UiEvent::Kind kind;
        bool pause_consumed;      // pause menu alone on the stack
        bool nocontent_consumed;
    } cases[] = {
        {UiEvent::Back, true, true},     {UiEvent::Menu, true, true},    {UiEvent::Up, false, false},
        {UiEvent::Down, false, false},   {UiEvent::Left, false, false},  {UiEvent::Right, false, false},
        {UiEvent::Accept, false, false}, {UiEvent::Alt, false, false},   {UiEvent::PagePrev, false, false},
    };
    start_with_game();
    for (const auto& c : cases) {
        // Each round starts from Playing, because the previous round may have resumed play or left
        // the game paused.
        fe->mode = Mode::Playing;
        fe->open_pause_menu();
        auto hook = top().event_hook;
        EXPECT_EQ(hook(UiEvent{c.kind}), c.pause_consumed) << c.kind;
        EXPECT_EQ(fe->mode, c.pause_consumed ? Mode::Playing : Mode::Paused) << c.kind;
        // With a page below it, the pause menu leaves Back and Menu to the menu.
        fe->mode = Mode::Playing;
        fe->open_pause_menu();
        // page_quick is pushed over the pause menu. Its hook takes none of the kinds, and the game
        // stays paused.
        auto page = fe->page_quick();
        auto* below = page.get();
        fe->menu.push(std::move(page));
        EXPECT_FALSE(below->event_hook(UiEvent{c.kind})) << c.kind;
        EXPECT_EQ(fe->mode, Mode::Paused);

        auto nc = fe->page_nocontent();
        // The no-content hook takes Back and Menu without opening a dialog, so neither one asks to
        // quit from that page.
        EXPECT_EQ(nc->event_hook(UiEvent{c.kind}), c.nocontent_consumed) << c.kind;
        EXPECT_FALSE(fe->modal.open);
    }
}

TEST_F(MenuPages, ExitQuitsWithoutAsking) {
    start_with_game();
    // Unlike Back and Menu on the main menu, the Exit row quits at once with no dialog.
    activate("Exit");
    EXPECT_FALSE(fe->modal.open);
    EXPECT_FALSE(fe->running);
}

// Starting over while recording, from either menu, first writes the recording (one more .vlm file
// each round). It then resets the game once, zeroes playtime and frame count, clears every page
// and returns to Playing with wait_for_release set.
TEST_F(MenuPages, StartGameWhileRecordingKeepsTheRecording) {
    start_with_game();
    fe->feature_save_states = true;
    struct Case {
        bool from_main_menu;
    } cases[] = {{true}, {false}};
    size_t files = 0;
    for (const auto& c : cases) {
        fe->start_game();
        fe->start_recording();
        ASSERT_EQ(fe->rec_state, vl::RecState::Recording);
        for (int i = 0; i < 4; ++i) fe->step_frame(true, false);
        fe->playtime = 9.0;
        if (c.from_main_menu) {
            // The main menu's own Start Game, reached with the recording still running.
            fe->mode = Mode::MainMenu;
            // Leaves page_main as the only page while the recording is still running, without
            // ending it.
            fe->pop_all_pages();
            fe->menu.push(fe->page_main());
        } else {
            fe->open_pause_menu();
        }
        const int resets = game->resets;
        if (c.from_main_menu) {
            activate("Start Game");
        } else {
            activate("Restart Game");
            // Restart asks first; choose_yes confirms it.
            choose_yes();
        }
        // Recordings are not removed between rounds, so the expected count grows by one each time.
        EXPECT_EQ(recording_files(), ++files);
        EXPECT_EQ(fe->rec_state, vl::RecState::None);
        EXPECT_EQ(game->resets, resets + 1);
        EXPECT_EQ(fe->playtime, 0.0);
        EXPECT_EQ(fe->frame_count, 0u);
        EXPECT_EQ(fe->mode, Mode::Playing);
        EXPECT_TRUE(fe->menu.empty());
        EXPECT_TRUE(fe->input.wait_for_release);
    }
}

// Pause menu ----------------------------------------------------------------

TEST_F(MenuPages, PauseMenuRowsFollowTheSwitchesAndTheRecordingState) {
    // The game offers two commands, but only the first appears among the pause rows below; Extras
    // lists both.
    start_with_game([](Game& g) {
        g.commands = {{"svc.test", "Service Menu (Test Mode)", "Operator menu", true, false},
                      {"svc.reset", "Reset High Scores", "Factory reset", false, true}};
    });
    // Save State, Load State and Quick Save appear only with the save-state switch. The recording
    // row reads Start Input Recording, Stop Recording or Stop Playback according to rec_state.
    // Quick Load is in none of the lists because no quick slot file exists yet.
    struct Case {
        bool states;
        vl::RecState rec;
        std::vector<std::string> rows;
    } cases[] = {
        {false, vl::RecState::None,
         {"Resume Game", "Restart Game", "Display Settings", "Audio Settings", "Controller Configuration",
          "Gameplay Settings", "Screenshot", "Service Menu (Test Mode)", "Return to Main Menu", "Exit Game"}},
        {true, vl::RecState::None,
         {"Resume Game", "Restart Game", "Save State", "Load State", "Quick Save", "Display Settings",
          "Audio Settings", "Controller Configuration", "Gameplay Settings", "Screenshot",
          "Service Menu (Test Mode)", "Start Input Recording", "Return to Main Menu", "Exit Game"}},
        {true, vl::RecState::Recording,
         {"Resume Game", "Restart Game", "Save State", "Load State", "Quick Save", "Display Settings",
          "Audio Settings", "Controller Configuration", "Gameplay Settings", "Screenshot",
          "Service Menu (Test Mode)", "Stop Recording", "Return to Main Menu", "Exit Game"}},
        {true, vl::RecState::Playback,
         {"Resume Game", "Restart Game", "Save State", "Load State", "Quick Save", "Display Settings",
          "Audio Settings", "Controller Configuration", "Gameplay Settings", "Screenshot",
          "Service Menu (Test Mode)", "Stop Playback", "Return to Main Menu", "Exit Game"}},
    };
    for (const auto& c : cases) {
        fe->feature_save_states = c.states;
        fe->feature_gadgets = false;
        fe->rec_state = vl::RecState::None;
        fe->mode = Mode::Playing;
        fe->open_pause_menu();
        // rec_state changes after the page is built, so which recording row shows is decided when
        // the rows are read.
        fe->rec_state = c.rec;
        EXPECT_EQ(shown(), c.rows);
    }
    // The recording rows are left out altogether when built without save states.
    fe->feature_save_states = false;
    fe->rec_state = vl::RecState::None;
    fe->mode = Mode::Playing;
    fe->open_pause_menu();
    // Without save states the recording rows are not just hidden but absent, since index_of also
    // searches hidden rows.
    EXPECT_EQ(index_of("Start Input Recording"), -1);
    // rec_state is reset so the fixture ends with no recording state set.
    fe->rec_state = vl::RecState::None;
}

TEST_F(MenuPages, PauseSubtitleHelpAndQuickLoad) {
    start_with_game();
    fe->feature_save_states = true;
    struct Case {
        double playtime;
        bool autosave;
        const char* subtitle;
        const char* help;
    } cases[] = {
        {75.9, true, "Fake Game  -  01:15", "Your progress is saved for Continue."},
        {3725.0, false, "Fake Game  -  1:02:05", "Unsaved progress is lost."},
    };
    // Playtime is cut to whole seconds: 75.9 s is 1 min 15 s, "01:15". From one hour on, unpadded
    // hours come first: 3725 s = 1 h 2 min 5 s, "1:02:05". The help of Return to Main Menu follows
    // the autosave switch.
    for (const auto& c : cases) {
        fe->autosave = c.autosave;
        fe->mode = Mode::Playing;
        fe->playtime = c.playtime;
        fe->open_pause_menu();
        EXPECT_EQ(top().subtitle, c.subtitle);
        EXPECT_EQ(item("Return to Main Menu").help, c.help);
    }
    EXPECT_FALSE(has("Quick Load"));
    // The Quick Load row appears as soon as the quick slot file exists, with no rebuild.
    write_text(fe->saves.slot_path("quick"), "x");
    EXPECT_TRUE(has("Quick Load"));
}

// Back on a page above the pause menu pops only that page and stays paused. Menu on the pause menu
// itself resumes play, empties the stack and sets wait_for_release.
TEST_F(MenuPages, PauseBackResumesOnlyFromThePauseMenuItself) {
    start_with_game();
    play_and_pause();
    activate("Audio Settings");
    ASSERT_EQ(fe->menu.pages.size(), 2u);
    event(UiEvent::Back);
    EXPECT_EQ(fe->menu.pages.size(), 1u);
    EXPECT_EQ(fe->mode, Mode::Paused);
    event(UiEvent::Menu);
    EXPECT_EQ(fe->mode, Mode::Playing);
    EXPECT_TRUE(fe->menu.empty());
    EXPECT_TRUE(fe->input.wait_for_release);
}

// "Recording saved" appears only when a file was written. With no frames nothing is written and
// there is no toast. With the folder replaced by a file there is an error toast. Every case ends
// the recording and keeps the pause menu open.
TEST_F(MenuPages, StopRecordingSaysSavedOnlyWhenTheFileWasWritten) {
    start_with_game();
    fe->feature_save_states = true;
    struct Case {
        int frames;
        bool block_folder;
        bool saved;
        bool error;
    } cases[] = {
        {4, false, true, false},   // written
        {0, false, false, false},  // nothing recorded, no file
        {4, true, false, true},    // the folder became a file while recording
    };
    for (const auto& c : cases) {
        std::error_code ec;
        // Each case starts without a recordings folder or any file left over from the previous
        // case.
        fs::remove_all(data() / "recordings", ec);
        fe->toasts.clear();
        fe->start_game();
        fe->start_recording();
        ASSERT_EQ(fe->rec_state, vl::RecState::Recording);
        for (int i = 0; i < c.frames; ++i) fe->step_frame(true, false);
        if (c.block_folder) {
            fs::remove_all(data() / "recordings", ec);
            // A regular file where the folder should be makes the write fail.
            write_text(data() / "recordings", "not a folder");
        }
        fe->open_pause_menu();
        // Toasts raised while opening the menu are cleared, so only those from Stop Recording are
        // checked.
        fe->toasts.clear();
        activate("Stop Recording");
        EXPECT_EQ(toasted("Recording saved", 0), c.saved) << c.frames << c.block_folder;
        EXPECT_EQ(toasted("Could not write the recording", 1), c.error);
        EXPECT_EQ(fe->rec_state, vl::RecState::None);
        EXPECT_EQ(fe->mode, Mode::Paused);  // the pause menu stays
        EXPECT_TRUE(has("Start Input Recording"));
        // The selection is on the row that took Stop Recording's place.
        EXPECT_EQ(top().items[static_cast<size_t>(top().selected)].label, "Start Input Recording");
        fs::remove_all(data() / "recordings", ec);
    }
}

// A recording that could not be written is told when it would start.
TEST_F(MenuPages, StartRecordingIntoAFolderThatCannotTakeItIsRefused) {
    // A regular file named recordings in place of the folder means the recording cannot start.
    // There is an error toast and no "Recording inputs" toast, rec_state stays None, and play
    // resumes anyway.
    start_with_game();
    fe->feature_save_states = true;
    write_text(data() / "recordings", "not a folder");
    fe->start_game();
    fe->step_frame(true, false);
    fe->open_pause_menu();
    fe->toasts.clear();
    activate("Start Input Recording");
    EXPECT_TRUE(toasted("Could not write the recording", 1));
    EXPECT_FALSE(toasted("Recording inputs", 0));
    EXPECT_EQ(fe->rec_state, vl::RecState::None);
    EXPECT_EQ(fe->mode, Mode::Playing);  // play resumes either way
}

TEST_F(MenuPages, PauseServiceCommandsResumeOnSuccessAndStayOnFailure) {
    // On success the command resumes play; on failure the pause menu stays. An empty message shows
    // no toast; otherwise the message appears at level 0 on success and level 1 on failure.
    start_with_game([](Game& g) { g.commands = {{"svc.credit", "Insert Service Credit", "Adds a credit", true, false}}; });
    struct Case {
        bool ok;
        const char* message;
        Mode after;
        int level;  // -1: no toast
    } cases[] = {
        {true, "Credit added", Mode::Playing, 0},
        {true, "", Mode::Playing, -1},
        {false, "Game not loaded", Mode::Paused, 1},
        {false, "", Mode::Paused, -1},
    };
    for (const auto& c : cases) {
        game->command_ok = c.ok;
        game->command_message = c.message;
        fe->mode = Mode::Playing;
        fe->open_pause_menu();
        fe->toasts.clear();
        activate("Insert Service Credit");
        // ran.back() is the last id received, so each round checks that this row ran svc.credit.
        EXPECT_EQ(game->ran.back(), "svc.credit");
        EXPECT_EQ(fe->mode, c.after);
        if (c.level < 0)
            EXPECT_TRUE(fe->toasts.empty());
        else
            EXPECT_TRUE(toasted(c.message, c.level));
    }
}

// Restart during playback asks with its own message. On Yes, playback ends and the game runs from
// power-on with playtime back at 0.
TEST_F(MenuPages, RestartDuringPlaybackEndsItAndStartsFromPowerOn) {
    start_with_game();
    play_and_pause();
    fe->rec_state = vl::RecState::Playback;
    activate("Restart Game");
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Restart");
    EXPECT_EQ(fe->modal.message, "Reset the game? Unsaved progress will be lost.");
    choose_yes();
    EXPECT_EQ(fe->rec_state, vl::RecState::None);
    EXPECT_EQ(fe->mode, Mode::Playing);
    EXPECT_EQ(fe->playtime, 0.0);
}

// Save-state slots ----------------------------------------------------------------

TEST_F(MenuPages, SlotPagesListTheRightRows) {
    start_with_game();
    fe->feature_save_states = true;
    play_and_pause();
    // The load page with no saves has one placeholder row with an empty value. Alt is consumed
    // even though there is nothing to delete, and Down is passed on to the menu.
    fe->menu.push(fe->page_slots(false));
    EXPECT_EQ(top().title, "LOAD STATE");
    EXPECT_EQ(top().subtitle, "Choose a save");
    EXPECT_EQ(shown(), std::vector<std::string>{"No saves yet"});
    EXPECT_EQ(top().items[0].value_text(), "");
    EXPECT_TRUE(top().event_hook(UiEvent{UiEvent::Alt}));  // consumed, nothing to delete
    EXPECT_FALSE(fe->modal.open);
    EXPECT_FALSE(top().event_hook(UiEvent{UiEvent::Down}));

    fe->save_to_slot("auto");
    fe->save_to_slot("2");
    fe->menu.replace(fe->page_slots(true), false);
    EXPECT_EQ(top().title, "SAVE STATE");
    EXPECT_EQ(top().subtitle, "Choose a slot");
    EXPECT_TRUE(top().wide);
    EXPECT_FALSE(top().event_hook);
    // The save page always lists the quick slot and slots 1 to 8, filled or empty, never the
    // automatic save, and has no event hook.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Quick slot", "Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5",
                                                 "Slot 6", "Slot 7", "Slot 8"}));
    EXPECT_EQ(item("Slot 1").help, "Empty");
    // Empty slots show "Empty" as help and "empty" as value. A filled slot shows its date from
    // slot_info, and its help adds the play time, 00:12 from play_and_pause.
    EXPECT_EQ(item("Slot 1").value_text(), "empty");
    EXPECT_EQ(item("Slot 2").value_text(), fe->saves.slot_info("2").date);
    EXPECT_EQ(item("Slot 2").help, "Saved " + fe->saves.slot_info("2").date + "  -  play time 00:12");

    fe->menu.replace(fe->page_slots(false), false);
    // The load page lists only slots that hold a save: here the automatic save and slot 2.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Continue (autosave)", "Slot 2"}));
}

// Saving to an empty slot happens at once, keeps the save page open and leaves the selection on
// that slot. The help shows the new play time, 3725 s as 1:02:05. A filled slot asks to overwrite
// first, and Cancel, which has focus, changes nothing.
TEST_F(MenuPages, SavingKeepsTheSelectionAndOverwriteAsks) {
    start_with_game();
    fe->feature_save_states = true;
    play_and_pause();
    fe->playtime = 3725.0;
    activate("Save State");
    activate("Slot 3");
    EXPECT_TRUE(toasted("Saved to slot 3", 0));
    EXPECT_EQ(top().title, "SAVE STATE");
    EXPECT_EQ(top().items[static_cast<size_t>(top().selected)].label, "Slot 3");
    EXPECT_EQ(item("Slot 3").help, "Saved " + fe->saves.slot_info("3").date + "  -  play time 1:02:05");
    EXPECT_EQ(fe->menu.pages.size(), 2u);
    // Now it holds a save: ask first; Cancel changes nothing.
    fe->toasts.clear();
    activate("Slot 3");
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Overwrite");
    EXPECT_EQ(fe->modal.message, "Replace the save in this slot?");
    fe->modal.handle({UiEvent::Accept});  // Cancel is focused
    EXPECT_TRUE(fe->toasts.empty());
    activate("Slot 3");
    choose_yes();
    EXPECT_TRUE(toasted("Saved to slot 3", 0));
    EXPECT_EQ(top().items[static_cast<size_t>(top().selected)].label, "Slot 3");
}

// Alt on the selected slot asks and Yes removes the file. The list shrinks but the selected index
// stays: index 1 was Slot 1 and is now Slot 4.
TEST_F(MenuPages, DeletingKeepsTheSelectionAndTheLastLeavesNoSavesYet) {
    start_with_game();
    fe->feature_save_states = true;
    play_and_pause();
    for (const char* s : {"quick", "1", "4"}) fe->save_to_slot(s);
    fe->menu.push(fe->page_slots(false));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Quick slot", "Slot 1", "Slot 4"}));
    top().selected = 1;
    event(UiEvent::Alt);
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Delete");
    EXPECT_EQ(fe->modal.message, "Delete this save?");
    choose_yes();
    EXPECT_FALSE(fs::exists(fe->saves.slot_path("1")));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Quick slot", "Slot 4"}));
    EXPECT_EQ(top().items[static_cast<size_t>(top().selected)].label, "Slot 4");
    // The first round deletes Slot 4 at index 1. With one row left the selection is at 0, so the
    // second round deletes the quick slot and leaves the placeholder with selection 0.
    for (int i = 0; i < 2; ++i) {
        event(UiEvent::Alt);
        choose_yes();
    }
    EXPECT_EQ(shown(), std::vector<std::string>{"No saves yet"});
    EXPECT_EQ(top().selected, 0);
}

// From the main menu, loading a slot leaves every menu, starts play and confirms with a toast.
TEST_F(MenuPages, LoadingASlotLeavesTheMenus) {
    start_with_game();
    fe->feature_save_states = true;
    play_and_pause();
    fe->save_to_slot("5");
    fe->quit_to_main_menu();
    activate("Load State");
    activate("Slot 5");
    EXPECT_EQ(fe->mode, Mode::Playing);
    EXPECT_TRUE(fe->menu.empty());
    EXPECT_TRUE(toasted("Loaded slot 5", 0));
}

// Calls the draw hook for a slot with a thumbnail, an empty slot and the no-saves placeholder.
// Slot 1's info must have a thumbnail width above zero.
TEST_F(MenuPages, SlotDrawHookRunsForThumbnailsEmptyRowsAndNoSaves) {
    start_with_game();
    fe->feature_save_states = true;
    play_and_pause();
    fe->save_to_slot("1");
    fe->menu.push(fe->page_slots(true));
    for (const char* row : {"Slot 1", "Slot 2"}) {
        top().selected = index_of(row);
        top().draw_hook(fe->gfx, fe->themes.front(), 500, 100, 300, 400);
    }
    const vl::SlotInfo s = fe->saves.slot_info("1");
    EXPECT_GT(s.tw, 0);
    fe->menu.replace(fe->page_slots(false), false);
    fe->saves.remove("1");
    // Slot 1 is removed before this rebuild, so the load page now holds only the "No saves yet"
    // row.
    fe->menu.replace(fe->page_slots(false), true);
    top().draw_hook(fe->gfx, fe->themes.front(), 500, 100, 300, 400);  // "No saves yet": nothing
}

// Input recordings ----------------------------------------------------------------

TEST_F(MenuPages, RecordingRowsNewestFirstWithLabelsAndSizes) {
    // Only regular .vlm files are listed: the .txt file and the folder named like a recording are
    // left out. Labels come from recording_label. The help starts with the size from
    // browser_size_text (10240 bytes is 10 KB, 2048 bytes is 2 KB), followed by the key hints.
    start_with_game();
    fe->feature_save_states = true;
    const fs::path dir = data() / "recordings";
    write_text(dir / "fakegame-20240101-120000.vlm", std::string(10240, 'x'));
    write_text(dir / "fakegame-20240301-080910.vlm", std::string(2048, 'x'));
    write_text(dir / "my-take.vlm", "x");
    write_text(dir / "notes.txt", "x");
    fs::create_directories(dir / "zzz-20990101-000000.vlm");  // a folder named like a recording
    fe->menu.push(fe->page_recordings());
    EXPECT_EQ(top().title, "INPUT RECORDINGS");
    EXPECT_EQ(top().subtitle, "Exact replays: a start snapshot plus every input");
    EXPECT_EQ(shown(), (std::vector<std::string>{"take", "2024-03-01  08:09:10", "2024-01-01  12:00:00"}));
    EXPECT_EQ(item("2024-01-01  12:00:00").help, "10 KB  -  A / Enter: play    X / Del: delete");
    EXPECT_EQ(item("2024-03-01  08:09:10").help, "2 KB  -  A / Enter: play    X / Del: delete");
}

// Of 41 recordings only 40 rows are built. The newest, 00:00:40, comes first, and the oldest,
// 00:00:00, is the one left out.
TEST_F(MenuPages, RecordingsShowAtMostFortyAndTheOldestIsLeftOut) {
    start_with_game();
    const fs::path dir = data() / "recordings";
    // %02d writes seconds 00 to 40 into the names, one file per second.
    for (int i = 0; i < 41; ++i) write_text(dir / vl::format("fakegame-20240101-0000%02d.vlm", i), "x");
    fe->menu.push(fe->page_recordings());
    EXPECT_EQ(top().items.size(), 40u);
    EXPECT_EQ(top().items.front().label, "2024-01-01  00:00:40");
    EXPECT_EQ(top().items.back().label, "2024-01-01  00:00:01");  // 00:00:00 is left out
}

TEST_F(MenuPages, RecordingsAltDeletesAndOnlyWhenThereIsSomething) {
    start_with_game();
    const fs::path dir = data() / "recordings";
    // Empty folder: Alt is not consumed.
    fe->menu.push(fe->page_recordings());
    EXPECT_EQ(shown(), std::vector<std::string>{"No recordings yet"});
    EXPECT_EQ(top().items[0].value_text(), "pause menu > Start Input Recording");
    // With nothing listed, Alt is not consumed, so it goes on to the menu.
    EXPECT_FALSE(top().event_hook(UiEvent{UiEvent::Alt}));
    // Only a folder: consumed, nothing happens.
    fs::create_directories(dir / "old");
    fe->menu.replace(fe->page_recordings(), true);
    // A folder alone is not a recording, so Alt is consumed without a dialog; Accept is passed on.
    EXPECT_TRUE(top().event_hook(UiEvent{UiEvent::Alt}));
    EXPECT_FALSE(fe->modal.open);
    EXPECT_FALSE(top().event_hook(UiEvent{UiEvent::Accept}));
    // Three files: delete the middle one, the selection stays on its row.
    for (const char* n : {"g-20240101-000001.vlm", "g-20240101-000002.vlm", "g-20240101-000003.vlm"})
        write_text(dir / n, "x");
    fe->menu.replace(fe->page_recordings(), true);
    top().selected = 1;
    event(UiEvent::Alt);
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Delete");
    EXPECT_EQ(fe->modal.message, "Delete this recording?");
    choose_yes();
    EXPECT_FALSE(fs::exists(dir / "g-20240101-000002.vlm"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"2024-01-01  00:00:03", "2024-01-01  00:00:01"}));
    // After the deletion the selected index stays 1, which is now the oldest row.
    EXPECT_EQ(top().selected, 1);
    // A file removed meanwhile: nothing to delete, the page is rebuilt.
    fs::remove(dir / "g-20240101-000001.vlm");
    // Row 1 names a file that is already gone, so confirming deletes nothing and the page is
    // rebuilt from disk with one row.
    event(UiEvent::Alt);
    choose_yes();
    EXPECT_EQ(shown(), (std::vector<std::string>{"2024-01-01  00:00:03"}));
}

// From the main menu, picking a recording starts playback at once and leaves every menu. While
// paused, it first asks to leave the current game.
TEST_F(MenuPages, PlayingARecordingAsksOnlyWhilePaused) {
    start_with_game();
    fe->feature_save_states = true;
    fe->start_game();
    fe->start_recording();
    for (int i = 0; i < 3; ++i) fe->step_frame(true, false);
    // stop_recording(true) must report success, so one recording file exists for the rows below.
    ASSERT_TRUE(fe->stop_recording(true));
    fe->show_main_menu();
    fe->menu.push(fe->page_recordings());
    activate(top().items[0].label);
    EXPECT_EQ(fe->rec_state, vl::RecState::Playback);
    EXPECT_EQ(fe->mode, Mode::Playing);
    EXPECT_TRUE(fe->menu.empty());

    fe->rec_state = vl::RecState::None;
    fe->open_pause_menu();
    fe->menu.push(fe->page_recordings());
    activate(top().items[0].label);
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Play Recording");
    EXPECT_EQ(fe->modal.message, "Leave the current game and play this recording?");
    choose_yes();
    EXPECT_EQ(fe->rec_state, vl::RecState::Playback);

    // A damaged file: the recording's own message, the page stays.
    fe->rec_state = vl::RecState::None;
    fe->show_main_menu();
    write_text(data() / "recordings" / "fakegame-29990101-000000.vlm", "garbage");
    fe->menu.push(fe->page_recordings());
    // The damaged file is opened by its label. Its own error appears in a "Recording" dialog and
    // the recordings page stays on top.
    activate("2999-01-01  00:00:00");
    EXPECT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Recording");
    EXPECT_EQ(top().title, "INPUT RECORDINGS");
}

// File browser --------------------------------------------------------------

TEST_F(MenuPages, BrowserRowsUpFoldersFilesAndPlaces) {
    // Rows go: the up row, bracketed folders, matching files, a PLACES header, then each browse
    // root that exists. Hidden files and folders, the pipe and the .7z are left out. The extension
    // matches regardless of case: 1048577 bytes is 1.0 MB and 500 bytes is 0 KB.
    start_with_game();
    const fs::path d = root / "pick";
    write_text(d / "Game.ZIP", std::string(1048577, 'x'));
    write_text(d / "abc.zip", std::string(500, 'x'));
    write_text(d / "game.7z", "x");
    write_text(d / ".hidden.zip", "x");
    fs::create_directories(d / "sub");
    fs::create_directories(d / ".git");
    ASSERT_EQ(::mkfifo((d / "pipe.zip").c_str(), 0600), 0);
    fe->menu.push(fe->page_browser(d.string(), {".zip"}, "SELECT GAME FILE", nullptr));
    EXPECT_EQ(top().title, "SELECT GAME FILE");
    EXPECT_EQ(top().subtitle, d.string());
    EXPECT_TRUE(top().wide);
    // abc.zip before Game.ZIP shows that case is ignored; sorting by byte value would put 'G'
    // first.
    std::vector<std::string> expect = {"..  (up one folder)", "[sub]", "abc.zip", "Game.ZIP", "PLACES"};
    // PLACES lists only roots that exist on this machine, so the expected rows are built the same
    // way.
    for (const auto& p : vl::browse_roots())
        if (vl::dir_exists(p)) expect.push_back(p);
    EXPECT_EQ(shown(), expect);
    EXPECT_EQ(item("..  (up one folder)").help, root.string());
    EXPECT_EQ(item("[sub]").help, (d / "sub").string());
    EXPECT_TRUE(item("[sub]").submenu);
    EXPECT_EQ(item("abc.zip").value_text(), "0 KB");
    EXPECT_EQ(item("Game.ZIP").value_text(), "1.0 MB");
    EXPECT_EQ(item("Game.ZIP").help, (d / "Game.ZIP").string());
    EXPECT_EQ(item("PLACES").kind, vl::MenuItem::Header);
}

// The no-matching-files row appears only when there are neither folders nor files. "/" has no up
// row. A missing folder falls back to home, which is root/home in this fixture; an empty extension
// list is accepted there.
TEST_F(MenuPages, BrowserEmptyFolderRootAndMissingFolder) {
    start_with_game();
    fs::create_directories(root / "empty");
    fe->menu.push(fe->page_browser((root / "empty").string(), {".zip"}, "T", nullptr));
    EXPECT_TRUE(has("(no matching files here)"));
    fs::create_directories(root / "onlydirs" / "a");
    fe->menu.replace(fe->page_browser((root / "onlydirs").string(), {".zip"}, "T", nullptr), false);
    EXPECT_FALSE(has("(no matching files here)"));
    fe->menu.replace(fe->page_browser("/", {".zip"}, "T", nullptr), false);
    EXPECT_FALSE(has("..  (up one folder)"));
    EXPECT_EQ(top().subtitle, "/");
    fe->menu.replace(fe->page_browser((root / "missing").string(), {}, "T", nullptr), false);
    EXPECT_EQ(top().subtitle, (root / "home").string());
}

// Moving between folders replaces the browser page in place, so the stack keeps three pages. Going
// up twice from b/c reaches a, and one Back leaves the browser for the page that opened it.
TEST_F(MenuPages, BrowserNavigationSwapsThePageAndBackReturnsToTheOpener) {
    start_with_game();
    const fs::path d = root / "a" / "b";
    fs::create_directories(d / "c");
    fe->menu.push(fe->page_rom());
    fe->menu.push(fe->page_browser(d.string(), {".zip"}, "SELECT GAME FILE", nullptr));
    activate("[c]");
    EXPECT_EQ(top().subtitle, (d / "c").string());
    activate("..  (up one folder)");
    activate("..  (up one folder)");
    EXPECT_EQ(top().subtitle, (root / "a").string());
    EXPECT_EQ(fe->menu.pages.size(), 3u);
    event(UiEvent::Back);
    EXPECT_EQ(top().title, "ROM SELECTION");
}

// The pick callback runs after the browser has been popped: at that moment ROM SELECTION is on top
// and the stack holds two pages. A relative start folder is shown and handed on as an absolute
// path.
TEST_F(MenuPages, BrowserPickRunsAfterTheBrowserIsGoneWithAnAbsolutePath) {
    start_with_game();
    write_text(root / "pick" / "x.zip", "OK");
    std::string picked;
    std::string top_at_pick;
    size_t depth_at_pick = 0;
    fe->menu.push(fe->page_rom());
    fe->menu.push(fe->page_browser((root / "pick").string(), {".zip"}, "SELECT GAME FILE",
                                   [&](const std::string& p) {
                                       picked = p;
                                       top_at_pick = fe->menu.top()->title;
                                       depth_at_pick = fe->menu.pages.size();
                                   }));
    activate("x.zip");
    EXPECT_EQ(picked, (root / "pick" / "x.zip").string());
    EXPECT_EQ(top_at_pick, "ROM SELECTION");
    EXPECT_EQ(depth_at_pick, 2u);

    // A relative folder (HOME unset gives ".") still hands on an absolute path.
    const fs::path old = fs::current_path();
    // The working folder is process-wide and is set back right after the pick.
    fs::current_path(root / "pick");
    fe->menu.push(fe->page_browser(".", {".zip"}, "T", [&](const std::string& p) { picked = p; }));
    EXPECT_EQ(top().subtitle, fs::current_path().string());
    activate("x.zip");
    fs::current_path(old);
    EXPECT_EQ(picked.front(), '/');
    EXPECT_TRUE(fs::equivalent(picked, root / "pick" / "x.zip"));
}

// No-content page ---------------------------------------------------------------

TEST_F(MenuPages, NoContentPageItemsAndAFailedPick) {
    // With no argument the frontend starts in NoContent mode. Back and Menu change nothing there.
    // Browse starts in Downloads when it exists, otherwise in home.
    start({});
    ASSERT_EQ(fe->mode, Mode::NoContent);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Browse for fake.zip...", "Search Again", "Exit"}));
    for (auto k : {UiEvent::Back, UiEvent::Menu}) {
        event(k);
        EXPECT_EQ(fe->menu.pages.size(), 1u);
        EXPECT_FALSE(fe->modal.open);
    }
    // Without a Downloads folder the browser starts at home.
    activate("Browse for fake.zip...");
    EXPECT_EQ(top().subtitle, (root / "home").string());
    event(UiEvent::Back);
    EXPECT_EQ(top().title, "GAME FILES NEEDED");

    write_text(root / "home" / "Downloads" / "broken.zip", "BAD");
    activate("Browse for fake.zip...");
    EXPECT_EQ(top().subtitle, (root / "home" / "Downloads").string());
    // A failed pick shows a "Could not load" dialog, closes the browser back to GAME FILES NEEDED
    // and stays in NoContent mode. last_load_error then adds its paragraph to the explanation.
    activate("broken.zip");
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Could not load");
    EXPECT_EQ(fe->modal.message, "broken.zip: not a game set");
    EXPECT_EQ(top().title, "GAME FILES NEEDED");
    EXPECT_EQ(fe->mode, Mode::NoContent);
    // The explanation now ends with the error.
    EXPECT_EQ(vl::nocontent_text("fake.zip", fe->last_load_error),
              vl::nocontent_text("fake.zip", "") + "\n\nLast error: broken.zip: not a game set");
    top().draw_hook(fe->gfx, fe->themes.front(), 600, 200, 400, 300);
}

// When the file is missing, Search Again shows an error toast and stays. Once it is in Downloads,
// it loads the file and shows the main menu with no toast.
TEST_F(MenuPages, NoContentSearchAndAGoodPick) {
    start({});
    activate("Search Again");
    EXPECT_TRUE(toasted("Not found", 1));
    EXPECT_EQ(fe->mode, Mode::NoContent);
    write_text(root / "home" / "Downloads" / "fake.zip", "OK");
    fe->toasts.clear();
    activate("Search Again");
    EXPECT_EQ(fe->mode, Mode::MainMenu);
    EXPECT_EQ(top().title, "MAIN MENU");
    EXPECT_TRUE(fe->toasts.empty());
}

// A good pick loads the game and shows the main menu as the only page, with no toast and no
// dialog.
TEST_F(MenuPages, NoContentPickLoadsAndShowsTheMainMenu) {
    start({});
    write_text(root / "home" / "Downloads" / "good.zip", "OK");
    activate("Browse for fake.zip...");
    activate("good.zip");
    EXPECT_TRUE(fe->loaded);
    EXPECT_EQ(fe->mode, Mode::MainMenu);
    EXPECT_EQ(fe->menu.pages.size(), 1u);
    EXPECT_EQ(top().title, "MAIN MENU");
    EXPECT_TRUE(fe->toasts.empty());
    EXPECT_FALSE(fe->modal.open);
}

// Extras ------------------------------------------------------------------------

TEST_F(MenuPages, ExtrasRowsHelpTextsAndSwitches) {
    // Rows for both commands and the folder, file and licence items are always there. Gadgets and
    // Input Recordings follow the switches at read time. Help texts name the game file, the
    // screenshots path and the data folder; with no file names the generic wording appears after a
    // rebuild.
    start_with_game([](Game& g) {
        g.commands = {{"svc.test", "Service Menu (Test Mode)", "Operator menu", true, false},
                      {"svc.reset", "Reset High Scores & Game Settings", "Factory reset", false, true}};
    });
    fe->feature_save_states = false;
    fe->feature_gadgets = false;
    fe->menu.push(fe->page_extras());
    EXPECT_EQ(shown(), (std::vector<std::string>{"Service Menu (Test Mode)", "Reset High Scores & Game Settings",
                                                 "Change Game File...", "Open Screenshots Folder",
                                                 "Open Data Folder", "Licences"}));
    fe->feature_save_states = true;
    fe->feature_gadgets = true;
    EXPECT_TRUE(has("Gadgets"));
    EXPECT_TRUE(has("Input Recordings"));
    EXPECT_EQ(item("Change Game File...").help, "Pick a different copy of fake.zip.");
    EXPECT_EQ(item("Open Screenshots Folder").help, vl::path_join(fe->data_dir, "screenshots"));
    EXPECT_EQ(item("Open Data Folder").help, "Settings, saves and high scores: " + fe->data_dir);
    EXPECT_EQ(item("Service Menu (Test Mode)").help, "Operator menu");
    fe->rom.file_names.clear();
    fe->menu.replace(fe->page_extras(), false);
    EXPECT_EQ(item("Change Game File...").help, "Pick a different copy of the game.");
}

TEST_F(MenuPages, ExtrasServiceCommands) {
    start_with_game([](Game& g) {
        g.commands = {{"svc.test", "Service Menu (Test Mode)", "Operator menu", true, false},
                      {"svc.reset", "Reset High Scores & Game Settings", "Factory reset", false, true}};
    });
    activate("Extras");
    // A command that returns to the game starts it from power-on first.
    game->command_message = "";
    // resets is read first, to prove that one reset happens before the command runs and play
    // resumes.
    const int resets = game->resets;
    activate("Service Menu (Test Mode)");
    EXPECT_EQ(game->ran, std::vector<std::string>{"svc.test"});
    EXPECT_EQ(game->resets, resets + 1);
    EXPECT_EQ(fe->mode, Mode::Playing);
    EXPECT_TRUE(fe->menu.empty());

    fe->show_main_menu();
    activate("Extras");
    game->command_message = "High scores and settings reset";
    // This command asks "Are you sure?" first. Cancel runs nothing; Yes runs it, shows a success
    // toast and stays on Extras in MainMenu mode. A failure shows an error toast and the page
    // stays.
    activate("Reset High Scores & Game Settings");
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Reset High Scores & Game Settings");
    EXPECT_EQ(fe->modal.message, "Are you sure?");
    EXPECT_EQ(fe->modal.buttons, (std::vector<std::string>{"Yes", "Cancel"}));
    fe->modal.handle({UiEvent::Accept});  // Cancel
    EXPECT_EQ(game->ran.size(), 1u);
    activate("Reset High Scores & Game Settings");
    choose_yes();
    EXPECT_EQ(game->ran.back(), "svc.reset");
    EXPECT_TRUE(toasted("High scores and settings reset", 0));
    EXPECT_EQ(top().title, "EXTRAS");
    EXPECT_EQ(fe->mode, Mode::MainMenu);

    // A failing command: an error toast, the page stays.
    game->command_ok = false;
    game->command_message = "Game not loaded";
    activate("Reset High Scores & Game Settings");
    choose_yes();
    EXPECT_TRUE(toasted("Game not loaded", 1));
    EXPECT_EQ(top().title, "EXTRAS");
}

// Each open creates the folder if missing and passes file_url of its canonical path to open_url.
// When open_url returns -1, a level-0 toast gives the folder's path instead.
TEST_F(MenuPages, ExtrasOpenFoldersByTheirEncodedCanonicalPath) {
    start_with_game();
    activate("Extras");
    activate("Open Screenshots Folder");
    const fs::path shots = fs::path(fe->data_dir) / "screenshots";
    EXPECT_TRUE(fs::is_directory(shots));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], vl::file_url(fs::canonical(shots).string()));
    activate("Open Data Folder");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[1], vl::file_url(fs::canonical(fe->data_dir).string()));
    EXPECT_TRUE(fe->toasts.empty());
    // No file manager can be opened: the toast says where the folder is.
    url_result = -1;
    activate("Open Data Folder");
    EXPECT_TRUE(toasted("Folder: " + fe->data_dir, 0));
    activate("Open Screenshots Folder");
    EXPECT_TRUE(toasted("Folder: " + shots.string(), 0));
    EXPECT_EQ(fe->toasts.size(), 2u);
    // A folder that cannot even be made is an error.
    url_result = 0;
    fs::remove_all(shots);
    write_text(shots, "a file where the folder goes");
    activate("Open Screenshots Folder");
    EXPECT_TRUE(toasted("Could not open " + shots.string(), 1));
    // The earlier four calls include the two that returned -1. A folder that cannot be made never
    // reaches open_url, so the count stays at four.
    EXPECT_EQ(urls.size(), 4u) << "nothing to open";
}

// The browser starts in the current game's folder. A bad pick bumps nv_saves before the load
// fails, shows a dialog, keeps content_path and loaded, and returns to Extras. A good pick shows a
// toast, switches content_path and leaves the main menu as the only page.
TEST_F(MenuPages, ExtrasChangeGameFile) {
    start_with_game();
    activate("Extras");
    activate("Change Game File...");
    EXPECT_EQ(top().title, "SELECT GAME FILE");
    EXPECT_EQ(top().subtitle, game_file.parent_path().string());
    write_text(game_file.parent_path() / "broken.zip", "BAD");
    fe->menu.replace(fe->page_extras(), false);  // list the new file
    activate("Change Game File...");
    const int nv = game->nv_saves;
    activate("broken.zip");
    EXPECT_EQ(game->nv_saves, nv + 1);
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Could not load");
    EXPECT_EQ(fe->modal.message, "broken.zip: not a game set");
    EXPECT_EQ(fe->content_path, game_file.string());
    EXPECT_TRUE(fe->loaded);
    EXPECT_EQ(top().title, "EXTRAS");
    // The dialog is closed directly so the next activate reaches the page and not the dialog.
    fe->modal.open = false;
    write_text(game_file.parent_path() / "other.zip", "OK");
    activate("Change Game File...");
    activate("other.zip");
    EXPECT_TRUE(toasted("Loaded other.zip", 0));
    EXPECT_EQ(fe->content_path, (game_file.parent_path() / "other.zip").string());
    EXPECT_EQ(fe->menu.pages.size(), 1u);
    EXPECT_EQ(top().title, "MAIN MENU");
}

TEST_F(MenuPages, ExtrasLicencesOpenTheTextPage) {
    start_with_game();
    activate("Extras");
    activate("Licences");
    EXPECT_EQ(top().title, "LICENCES");
}

// ROM selection ------------------------------------------------------------------

TEST_F(MenuPages, RomSelectionValuesAndSearch) {
    // Values are read when asked: Status changes with game->verified without a rebuild. Search
    // Again reloads the remembered path, shows "Found" and goes to the main menu. With the file
    // gone, nv_saves rises, a "Not found" dialog opens and the page stays.
    start_with_game();
    activate("ROM Selection");
    EXPECT_EQ(top().subtitle, "fake.zip (test set)");
    EXPECT_EQ(item("Current file").value_text(), "fake.zip");
    EXPECT_EQ(item("Current file").help, game_file.string());
    EXPECT_EQ(item("Status").value_text(), "verified and loaded");
    game->verified = false;  // no checksums to check against
    EXPECT_EQ(item("Status").value_text(), "loaded (not verified)");
    game->verified = true;
    EXPECT_EQ(item("Choose Game File...").help, "Browse for fake.zip. Drag-and-drop onto the window also works.");
    activate("Search Again");  // the remembered path loads again
    EXPECT_TRUE(toasted("Found fake.zip", 0));
    EXPECT_EQ(top().title, "MAIN MENU");

    fs::remove(game_file);
    activate("ROM Selection");
    const int nv = game->nv_saves;
    activate("Search Again");
    EXPECT_EQ(game->nv_saves, nv + 1);
    ASSERT_TRUE(fe->modal.open);
    EXPECT_EQ(fe->modal.title, "Not found");
    EXPECT_EQ(fe->modal.message, "fake.zip (test set) was not found in the usual folders.");
    EXPECT_EQ(top().title, "ROM SELECTION");

    // Without a loaded game: "none" and the error, or "not found".
    fe->loaded = false;
    fe->last_load_error = "";
    EXPECT_EQ(item("Current file").value_text(), "none");
    EXPECT_EQ(item("Status").value_text(), "not found");
    fe->last_load_error = "x.zip: bad";
    EXPECT_EQ(item("Status").value_text(), "x.zip: bad");
}

// Choose Game File starts in the current game's folder. Picking reloads, shows a toast and leaves
// the main menu as the only page.
TEST_F(MenuPages, RomSelectionPickStartsInTheGameFolderAndReloads) {
    start_with_game();
    activate("ROM Selection");
    activate("Choose Game File...");
    EXPECT_EQ(top().subtitle, game_file.parent_path().string());
    activate("fake.zip");
    EXPECT_TRUE(toasted("Loaded fake.zip", 0));
    EXPECT_EQ(top().title, "MAIN MENU");
    EXPECT_EQ(fe->menu.pages.size(), 1u);
}

// About ----------------------------------------------------------------------------

TEST_F(MenuPages, AboutRows) {
    // Title, release and hardware come first, then the game's own rows, then the file, frontend,
    // video and platform rows. "Video" appears twice: once from the game and once from the
    // frontend.
    start_with_game([](Game& g) {
        g.rows = {{"Version", "v1"}, {"Translation", "34634 instructions native"}, {"Video", "chips"}};
    });
    fe->menu.push(fe->page_about());
    EXPECT_EQ(top().title, "ABOUT");
    EXPECT_TRUE(top().wide);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Title", "Original release", "Hardware", "Version", "Translation",
                                                 "Video", "Game file", "Frontend", "Video", "Platform"}));
    auto& items = top().items;
    EXPECT_EQ(items[0].value_text(), "Fake Game");
    EXPECT_EQ(items[1].value_text(), "Tester  1998");
    EXPECT_EQ(items[2].value_text(), "Test board");
    EXPECT_EQ(items[3].value_text(), "v1");
    // Computed from this binary's (empty) table, not the adapter's figure.
    EXPECT_EQ(items[4].value_text(), vl::translation_text(0));
    EXPECT_EQ(items[5].value_text(), "chips");
    EXPECT_EQ(items[6].value_text(), "fake.zip");
    EXPECT_EQ(items[6].help, game_file.string());
    EXPECT_EQ(items[7].value_text(), "Vantorel 1.1.0");
    // The output size is set after the page is built and still appears, so the video value is read
    // when asked. It ends with two spaces and width x height.
    fe->gfx.out_w = 1280;
    fe->gfx.out_h = 800;
    const std::string video = items[8].value_text();
    EXPECT_GE(video.size(), 10u);
    EXPECT_EQ(video.substr(video.size() - 10), "  1280x800");
    EXPECT_EQ(items[9].value_text(), std::string(SDL_GetPlatform()));
    // The variable is checked on each read and adds a parenthesised suffix. It is removed
    // afterwards so later tests see the plain platform name.
    setenv("SteamDeck", "1", 1);
    EXPECT_EQ(items[9].value_text(), std::string(SDL_GetPlatform()) + "  (Steam Deck)");
    unsetenv("SteamDeck");
}

// Not part of the suite: run by hand in an X server to look at the pages, e.g.
//   xvfb-run -s "-screen 0 1280x800x24" build/tests/pages1/pages1_test
//     --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// It writes pages1_<page>.png into the current folder with ImageMagick's import.
TEST_F(MenuPages, DISABLED_ScreenshotsUnderX) {
    // Skipped without an X display; uses the x11 driver instead of the dummy one.
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    start_with_game();
    fe->feature_save_states = true;
    fe->feature_gadgets = true;
    // Runs the menu for 40 ticks of 1/30 s, drawing and pumping events with a 10 ms delay each,
    // before capturing the root window to pages1_<name>.png with an external import command that
    // must exit with 0.
    auto shoot = [&](const char* name) {
        for (int i = 0; i < 40; ++i) {
            fe->menu.tick(1.0 / 30);
            fe->draw_frame();
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        const std::string cmd = std::string("import -window root pages1_") + name + ".png";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    };
    write_text(fe->saves.slot_path("auto"), "x");
    fe->show_main_menu();
    for (int i = 0; i < 20; ++i) fe->step_frame(false, false);
    shoot("main");
    fe->start_game();
    for (int i = 0; i < 90; ++i) fe->step_frame(true, false);
    fe->playtime = 83.0;
    fe->save_to_slot("quick");
    for (int i = 0; i < 60; ++i) fe->step_frame(true, false);
    fe->save_to_slot("2");
    fe->open_pause_menu();
    fe->toasts.clear();
    shoot("pause");
    fe->menu.push(fe->page_slots(false));
    fe->menu.top()->selected = 1;
    shoot("slots");
}

}  // namespace

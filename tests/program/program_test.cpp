// The program as a process: start-up without a ROM set, a failing video
// driver, one-off switches, and a game played with keys in a real X server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// Holds the parent's environment, which start() copies into each child after filtering it.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Paths of the programs under test, fixed when the tests are built; an empty string means that
// program is absent, and the tests that need it skip.
const std::string kFakeGame = ZB_FAKE_GAME;
const std::string kZanthera = ZB_ZANTHERA;
const std::string kTestRom = ZB_TESTROM;

// A missing file gives a null json. Parsing with exceptions off turns malformed text into a
// discarded value, so is_object() is false in both cases and the test fails without throwing.
json read_json(const fs::path& p) {
    std::ifstream in(p);
    if (!in) return json();
    return json::parse(in, nullptr, false);
}

// Polls every 20 ms until the deadline, then tries cond once more, so a condition that became true
// during the last sleep still counts.
bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return cond();
}

// Compares the first 8 bytes with the fixed PNG signature; the gcount check rejects files shorter
// than the signature.
bool is_png(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char m[8] = {};
    in.read(m, 8);
    return in.gcount() == 8 && std::memcmp(m, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// Whether the process has a handler for SIGTERM (from /proc/<pid>/status).
bool catches_sigterm(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // An rfind from position 0 is a prefix test: only the "SigCgt:" line matters.
        if (line.rfind("SigCgt:", 0) != 0) continue;
        // The field is a hex bitmask in which signal n is bit n-1, so for SIGTERM (15) bit 14 is
        // tested.
        const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
        return (mask >> (SIGTERM - 1)) & 1u;
    }
    // Also false when /proc has no entry for the pid, for example once the process is gone.
    return false;
}

// One started program.
class Process {
public:
    pid_t pid = -1;
    int exit_code = -1;  // after wait(); 128 + signal when killed

    bool start(const std::string& exe, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const fs::path& log) {
        // The child gets the parent's environment minus the keys the test sets itself and the
        // handheld, launcher and DISPLAY variables, so only the test's map can switch those
        // behaviours on.
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            const std::string key = kv.substr(0, kv.find('='));
            if (env.count(key) || key == "SteamDeck" || key == "GAMESCOPE_WAYLAND_DISPLAY" ||
                key == "SteamGamepadUI" || key == "APPIMAGE" || key == "DISPLAY")
                continue;
            envs.push_back(kv);
        }
        for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
        std::vector<std::string> argv_s{exe};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        // The char pointers point into argv_s and envs, which stay unchanged until execve.
        // Building them before fork leaves the child only open, dup2 and execve to call.
        for (auto& s : argv_s) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : envs) envp.push_back(s.data());
        envp.push_back(nullptr);
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            // Each start truncates the log, and stdout and stderr both go to it, so log_text()
            // shows only this run.
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execve(exe.c_str(), argv.data(), envp.data());
            // Reached only when execve fails; record() then reports exit code 127.
            _exit(127);
        }
        return true;
    }

    // Reaps without blocking: a result of 0 means the child is still alive. Once it is reaped, or
    // waitpid fails, pid becomes -1, so later calls return false and kill_now() never signals a
    // pid that has been reused.
    bool running() {
        if (pid <= 0) return false;
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) return true;
        if (r == pid) record(status);
        pid = -1;
        return false;
    }

    // Waits for the end; false (and the process killed) after the limit.
    bool wait(std::chrono::milliseconds limit) {
        // Passes when running() has reaped the child within the limit, which also records
        // exit_code.
        if (wait_until([&] { return !running(); }, limit)) return true;
        kill_now();
        return false;
    }

    void terminate() {
        if (pid > 0) ::kill(pid, SIGTERM);
    }

    // Blocks until the killed child is reaped, so exit_code becomes 128 + 9 = 137.
    void kill_now() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        record(status);
        pid = -1;
    }

    // Makes sure no child outlives its test, even when an ASSERT leaves the test early.
    ~Process() { kill_now(); }

private:
    void record(int status) {
        if (WIFEXITED(status)) exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) exit_code = 128 + WTERMSIG(status);
    }
};

class ProgramTest : public ::testing::Test {
protected:
    fs::path root;
    std::map<std::string, std::string> env;

    void SetUp() override {
        // The pid plus a counter shared by all tests gives each test its own folder, even when
        // several test processes run at once.
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() / ("zb_prog_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::create_directories(root / "home");
        // HOME and XDG_DATA_HOME point into the temp root, so the program writes only there; the
        // dummy SDL drivers need no display or sound device.
        env = {{"HOME", (root / "home").string()},
               {"XDG_DATA_HOME", (root / "data").string()},
               {"SDL_VIDEODRIVER", "dummy"},
               {"SDL_AUDIODRIVER", "dummy"}};
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Where the program puts its files under XDG_DATA_HOME; launch() waits for the saves folder
    // inside it.
    fs::path data_dir(const std::string& game) const { return root / "data" / "Vantorel" / game; }
    fs::path log() const { return root / "log.txt"; }
    std::string log_text() const {
        std::ifstream in(log());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Starts the program and waits until it catches SIGTERM (so that the
    // signal arrives as a quit request) and has made its data folder.
    void launch(Process& p, const std::string& exe, const std::string& game, const std::vector<std::string>& args) {
        ASSERT_TRUE(p.start(exe, args, env, log()));
        // The wait also ends when the process exits, so a start-up failure is reported at once,
        // with its exit code and log, rather than after 10 s.
        ASSERT_TRUE(wait_until(
            [&] { return (catches_sigterm(p.pid) && fs::exists(data_dir(game) / "saves")) || !p.running(); }, 10s))
            << log_text();
        ASSERT_TRUE(p.running()) << "exit " << p.exit_code << "\n" << log_text();
    }

    void quit(Process& p) {
        p.terminate();
        // wait() kills the process if it has not ended after 15 s, which fails the test.
        ASSERT_TRUE(p.wait(15s)) << log_text();
        EXPECT_EQ(p.exit_code, 0) << log_text();
    }

    fs::path fake_game_file() {
        const fs::path f = root / "fake.zip";
        std::ofstream(f) << "OK";
        return f;
    }
};

// Expands to a bare if statement, so it must be used as a statement of its own at the top of a
// test.
#define REQUIRE_ZANTHERA() \
    if (kZanthera.empty()) GTEST_SKIP() << "the program is not part of this build"

// Headless: SDL's dummy drivers ---------------------------------------------------------

TEST_F(ProgramTest, WithoutARomSetItStartsAndQuitsCleanly) {
    REQUIRE_ZANTHERA();
    Process p;
    launch(p, kZanthera, "zanthera", {});
    // Lets the program run a few frames before the quit request.
    std::this_thread::sleep_for(300ms);
    quit(p);
    const json s = read_json(data_dir("zanthera") / "settings.json");
    ASSERT_TRUE(s.is_object()) << log_text();
    EXPECT_TRUE(s["display"].contains("filter"));
    EXPECT_TRUE(s["gameplay"].contains("ff_speed"));
    // There is no "content" section because no game was given.
    EXPECT_FALSE(s.contains("content"));
    EXPECT_FALSE(fs::exists(data_dir("zanthera") / "zanthera.nv"));  // no game, no EEPROM file
}

TEST_F(ProgramTest, ABadVideoDriverEndsWithExitCodeOneAndWritesNothing) {
    REQUIRE_ZANTHERA();
    // SDL cannot start this driver; the program must exit with code 1 before making its data
    // folder, so launch() would fail and only start() and wait() are used.
    env["SDL_VIDEODRIVER"] = "nonexistent";
    Process p;
    ASSERT_TRUE(p.start(kZanthera, {}, env, log()));
    ASSERT_TRUE(p.wait(15s));
    EXPECT_EQ(p.exit_code, 1) << log_text();
    EXPECT_FALSE(fs::exists(data_dir("zanthera") / "settings.json"));
}

TEST_F(ProgramTest, OneOffSwitchesAreNotStored) {
    REQUIRE_ZANTHERA();
    {
        Process p;
        // A one-off switch, a missing file and an unknown switch; the program must still start and
        // must not store the switch.
        launch(p, kZanthera, "zanthera", {"--fullscreen", "ignored-missing.zip", "--unknown"});
        quit(p);
        const json s = read_json(data_dir("zanthera") / "settings.json");
        ASSERT_TRUE(s.is_object());
        EXPECT_FALSE(s["display"].contains("fullscreen"));
    }
    {
        // A handheld starts fullscreen, but that is not the user's setting.
        env["SteamDeck"] = "1";
        Process p;
        launch(p, kZanthera, "zanthera", {});
        quit(p);
        EXPECT_FALSE(read_json(data_dir("zanthera") / "settings.json")["display"].contains("fullscreen"));
    }
}

TEST_F(ProgramTest, AGameFileIsRememberedAndQuitWritesTheNvFile) {
    const fs::path game = fake_game_file();
    Process p;
    launch(p, kFakeGame, "fakegame", {game.string()});
    // launch() only waits for the saves folder, so settings.json is waited for separately.
    ASSERT_TRUE(wait_until([&] { return fs::exists(data_dir("fakegame") / "settings.json"); }, 10s));
    quit(p);
    EXPECT_EQ(read_json(data_dir("fakegame") / "settings.json")["content"]["path"], game.string());
    EXPECT_TRUE(fs::exists(data_dir("fakegame") / "fakegame.nv"));

    // The remembered path is found again without an argument.
    Process again;
    launch(again, kFakeGame, "fakegame", {});
    // Deleting the NV file while the program runs shows that this second quit writes it again.
    fs::remove(data_dir("fakegame") / "fakegame.nv");
    quit(again);
    EXPECT_TRUE(fs::exists(data_dir("fakegame") / "fakegame.nv"));
}

TEST_F(ProgramTest, TheBoardTestSetRunsHeadless) {
    REQUIRE_ZANTHERA();
    if (kTestRom.empty()) GTEST_SKIP() << "no board test ROM set in this build";
    Process p;
    launch(p, kZanthera, "zanthera", {kTestRom});
    ASSERT_TRUE(wait_until([&] { return fs::exists(data_dir("zanthera") / "settings.json"); }, 10s));
    std::this_thread::sleep_for(500ms);  // attract frames
    quit(p);
    EXPECT_EQ(read_json(data_dir("zanthera") / "settings.json")["content"]["path"], kTestRom);
    // The NV file written at quit is 128 bytes.
    EXPECT_EQ(fs::file_size(data_dir("zanthera") / "zanthera.nv"), 128u);
}

// A real window: Xvfb and xdotool ----------------------------------------------------------

class XServer {
public:
    pid_t pid = -1;
    std::string display;

    bool start() {
        // Needs Xvfb at this fixed path and xdotool on PATH; false makes the whole window suite
        // skip.
        if (::access("/usr/bin/Xvfb", X_OK) != 0 || std::system("command -v xdotool >/dev/null 2>&1") != 0)
            return false;
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            // -displayfd makes Xvfb choose a free display and write its number to the pipe, so
            // parallel runs do not collide.
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                  "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string num;
        char c;
        // Xvfb writes the display number once it accepts clients.
        struct timeval tv{10, 0};
        fd_set set;
        while (true) {
            FD_ZERO(&set);
            FD_SET(fds[0], &set);
            // A timeout or an error ends the read; an empty number then counts as failure.
            if (select(fds[0] + 1, &set, nullptr, nullptr, &tv) <= 0) break;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            num += c;
        }
        close(fds[0]);
        if (num.empty()) {
            // Kills and reaps the Xvfb that never reported a display.
            stop();
            return false;
        }
        display = ":" + num;
        return true;
    }
    void stop() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int st = 0;
            waitpid(pid, &st, 0);
        }
        pid = -1;
    }
    ~XServer() { stop(); }

    int run(const std::string& cmd) const {
        // Nothing here may hang a test run: every tool gets a time limit.
        return std::system(("DISPLAY=" + display + " timeout 10 " + cmd + " >/dev/null 2>&1").c_str());
    }
    // Waits for the program's window and gives it the keyboard focus.
    bool focus_window(const std::string& title) const {
        for (int i = 0; i < 100; ++i) {
            // windowfocus --sync waits until the window has the focus. There are 100 tries 100 ms
            // apart, plus the time each command takes.
            if (run("xdotool search --name '" + title + "' windowfocus --sync") == 0) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    void key(const std::string& k) const { run("xdotool key " + k); }
    // Held long enough for a few frames to see it.
    void hold(const std::string& k) const {
        run("xdotool keydown " + k);
        std::this_thread::sleep_for(250ms);
        run("xdotool keyup " + k);
    }
    // Grabs the whole screen, not one window.
    bool screenshot(const fs::path& out) const { return run("import -window root '" + out.string() + "'") == 0; }
    // Number of distinct colours in a screenshot (0 when unreadable).
    long colours(const fs::path& png) const {
        // "%k" prints the number of distinct colours in the image.
        const std::string cmd = "timeout 10 convert '" + png.string() + "' -format '%k' info:";
        FILE* f = popen(cmd.c_str(), "r");
        if (!f) return 0;
        char buf[64] = {};
        const size_t n = fread(buf, 1, sizeof buf - 1, f);
        pclose(f);
        return n ? std::atol(buf) : 0;
    }
};

class WindowTest : public ProgramTest {
protected:
    // Shared by every test in the suite; null means Xvfb could not start, and each test skips.
    static inline XServer* x = nullptr;

    static void SetUpTestSuite() {
        x = new XServer;
        if (!x->start()) {
            delete x;
            x = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete x;
        x = nullptr;
    }
    void SetUp() override {
        ProgramTest::SetUp();
        // A skip in SetUp also skips the test body.
        if (!x) GTEST_SKIP() << "Xvfb or xdotool is not available";
        // Without the dummy driver SDL uses the X display below; start() drops the parent's
        // DISPLAY, so this is the only one the program sees.
        env.erase("SDL_VIDEODRIVER");
        env["DISPLAY"] = x->display;
        // One shader cache for every run keeps the first frame quick.
        env["XDG_CACHE_HOME"] = (fs::temp_directory_path() / "zb_program_test_cache").string();
    }

    // Plays a game with keys: start, quick save, screenshot, quick load,
    // pause; quitting while paused saves the "auto" slot and the NV file.
    void play_with_keys(Process& p, const std::string& exe, const std::string& game, const std::string& title,
                        const std::string& file, const std::string& nv_name) {
        launch(p, exe, game, {file});
        ASSERT_TRUE(x->focus_window(title)) << log_text();
        const fs::path menu_shot = root / "menu.png";
        // More than 50 colours tells a drawn menu apart from a blank or still-empty window.
        EXPECT_TRUE(wait_until([&] { return x->screenshot(menu_shot) && x->colours(menu_shot) > 50; }, 8s))
            << "the main menu never showed";

        x->key("Return");  // Start Game
        std::this_thread::sleep_for(300ms);
        const fs::path dir = data_dir(game);
        // Held, not tapped, so the key stays down across several frames.
        x->hold("F5");
        EXPECT_TRUE(wait_until([&] { return fs::exists(dir / "saves" / "slot_quick.vls"); }, 5s)) << log_text();
        x->hold("F12");
        EXPECT_TRUE(wait_until(
            [&] {
                if (!fs::exists(dir / "screenshots")) return false;
                for (const auto& e : fs::directory_iterator(dir / "screenshots"))
                    if (is_png(e.path())) return true;
                return false;
            },
            5s))
            << log_text();
        // Quick load, after which the program must still be running.
        x->hold("F8");
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(p.running()) << log_text();
        const fs::path play_shot = root / "play.png";
        ASSERT_TRUE(x->screenshot(play_shot));
        x->key("Escape");  // pause
        std::this_thread::sleep_for(300ms);
        // Quitting while paused is what writes the "auto" slot checked below.
        quit(p);
        EXPECT_TRUE(fs::exists(dir / "saves" / "slot_auto.vls")) << log_text();
        EXPECT_TRUE(fs::exists(dir / nv_name));
        const json s = read_json(dir / "settings.json");
        EXPECT_EQ(s["content"]["path"], file);
        EXPECT_TRUE(s["input"]["bindings"].contains("fe.quicksave"));
    }
};

TEST_F(WindowTest, NoContentPageAndExitWithTheKeyboard) {
    REQUIRE_ZANTHERA();
    Process p;
    launch(p, kZanthera, "zanthera", {});
    ASSERT_TRUE(x->focus_window("Vantorel")) << log_text();
    const fs::path shot = root / "nocontent.png";
    // Same colour test as the menu screenshot: more than 50 colours means the page has been drawn.
    EXPECT_TRUE(wait_until([&] { return x->screenshot(shot) && x->colours(shot) > 50; }, 8s))
        << "the page never showed";
    x->key("Escape");  // swallowed by the page: nothing happens
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(p.running());
    x->key("Down");
    x->key("Down");
    x->key("Return");  // Exit, below "Browse for ..." and "Search Again"
    ASSERT_TRUE(p.wait(10s)) << log_text();
    // Leaving through the Exit entry is a normal end, and settings are written even without a
    // game.
    EXPECT_EQ(p.exit_code, 0);
    EXPECT_TRUE(fs::exists(data_dir("zanthera") / "settings.json"));
}

TEST_F(WindowTest, AStandInGamePlayedWithKeys) {
    Process p;
    play_with_keys(p, kFakeGame, "fakegame", "Fake Game", fake_game_file().string(), "fakegame.nv");
}

TEST_F(WindowTest, TheBoardTestSetPlayedWithKeys) {
    REQUIRE_ZANTHERA();
    if (kTestRom.empty()) GTEST_SKIP() << "no board test ROM set in this build";
    Process p;
    play_with_keys(p, kZanthera, "zanthera", "Vantorel", kTestRom, "zanthera.nv");
}

}  // namespace

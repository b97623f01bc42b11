// The application on a stand-in game: a private home and data folder per
// test, and start-up with a chosen game type and command line.
#pragma once
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "frontend.h"

namespace apptest {

inline nlohmann::json read_json(const std::filesystem::path& p) {
    std::ifstream in(p);
    if (!in) return nlohmann::json();
    return nlohmann::json::parse(in, nullptr, false);
}

inline void write_text(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A new folder "<tag>_<pid>_<n>" under the temporary folder, made HOME (and
// its "data" the XDG data home), with the packaging hints cleared so the
// settings land there.
inline std::filesystem::path make_app_root(const std::string& tag) {
    static std::atomic<int> n{0};
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       (tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    for (const char* v : {"APPIMAGE", "SteamDeck", "GAMESCOPE_WAYLAND_DISPLAY", "SteamGamepadUI"}) unsetenv(v);
    return root;
}

inline void use_dummy_sdl() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Builds the application on a new Game (tuned first), then runs start-up
// with "fake" + args. Returns what init returned.
template <class Game>
int start_app(std::unique_ptr<vl::Frontend>& fe, Game*& game, const char* profile, std::vector<std::string> args,
              const std::function<void(Game&)>& tune) {
    auto a = std::make_unique<Game>();
    if (tune) tune(*a);
    game = a.get();
    fe = std::make_unique<vl::Frontend>();
    fe->adapter = std::move(a);
    fe->config.profile_json = profile;
    args.insert(args.begin(), "fake");
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    return fe->init(static_cast<int>(argv.size()), argv.data());
}

// The application on a stand-in Game, under a private root folder that
// TearDown removes again.
template <class Game>
class AppFixture : public ::testing::Test {
protected:
    std::filesystem::path root;
    std::filesystem::path game_file;
    std::unique_ptr<vl::Frontend> fe;
    Game* game = nullptr;
    bool started = false;

    void TearDown() override {
        stop();
        remove_root();
    }
    // Shuts the application down when it started, and drops it.
    void stop() {
        if (fe && started) fe->shutdown();
        started = false;
        fe.reset();
    }
    void remove_root() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

}  // namespace apptest

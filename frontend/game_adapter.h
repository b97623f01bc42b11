// The one interface between the generic front end and a game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vl {

struct Gadget;

struct GameInfo {
    std::string id;
    std::string title;
    std::string system;
    std::string year;
    std::string maker;
    double refresh_hz = 60.0;
    int32_t sample_rate = 48000;
    int32_t rotation = 0;  // degrees: 0, 90, 180, 270
};

struct GadgetDescriptor {
    std::string id;
    std::string label;
};

struct GameCapabilities {
    bool pause_menu = false;
    bool service_menu = false;  // set by the game, read by nothing
    bool save_states = false;
    bool dip_switches = false;  // set by the game, read by nothing
    bool attract_preview = false;
    bool fast_forward = false;
    std::vector<GadgetDescriptor> gadgets;
};

struct RomRequirement {
    std::string description;
    std::vector<std::string> file_names;
    std::vector<std::string> extensions;
};

enum class InputKind : int32_t {
    Button = 0, Up = 1, Down = 2, Left = 3, Right = 4,
    Start = 5, Coin = 6, Service = 7, Test = 8,
};

struct InputAction {
    std::string id;
    std::string label;
    int32_t port = 0;
    int32_t kind = static_cast<int32_t>(InputKind::Button);
    std::string short_label;
};

struct VideoFrame {
    const uint32_t* pixels = nullptr;  // 0x00RRGGBB, row after row
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // bytes per row
    int32_t reserved0 = 0;
    double aspect = 4.0 / 3.0;
    int64_t reserved1 = 0;
};

struct ServiceCommand {
    std::string id;
    std::string label;
    std::string description;
    bool returns_to_game = false;
    bool confirm = false;
};

struct GadgetText {
    std::string text;
    int64_t value = 0;  // zeroed by the front end, read by nothing
    bool has_text = false;
};

struct AppConfig {
    const char* profile_json = nullptr;
    const char* version = nullptr;
};

class GameAdapter {
public:
    virtual ~GameAdapter() = default;
    virtual GameInfo info() = 0;
    virtual GameCapabilities capabilities() = 0;
    virtual RomRequirement rom_requirement() = 0;
    virtual const std::vector<InputAction>& input_actions() = 0;
    virtual bool load(const std::string& path, std::string& error) = 0;
    virtual void reset() = 0;
    virtual void run_frame(const std::vector<uint8_t>& held) = 0;
    virtual VideoFrame video() = 0;
    virtual int64_t read_audio(int16_t* out, int max_frames) = 0;
    virtual bool save_state(std::vector<uint8_t>& out) = 0;
    virtual bool load_state(const uint8_t* data, size_t size) = 0;
    virtual std::string state_key() = 0;
    virtual bool redraw() = 0;
    virtual void load_nv(const std::string& dir) = 0;
    virtual void save_nv(const std::string& dir) = 0;
    virtual bool gadget_text(const Gadget& gadget, GadgetText& out) = 0;
    virtual std::vector<ServiceCommand> service_commands() = 0;
    virtual bool run_command(const std::string& id, std::string& message) = 0;
    virtual void about_rows(std::vector<std::pair<std::string, std::string>>& rows) = 0;
    // Whether the content last loaded was checked against known checksums;
    // a game that cannot check keeps the default.
    virtual bool content_verified() { return true; }
    // Whether the last save_nv could not write its file (the adapter logs
    // why); a game without such a file keeps the default.
    virtual bool nv_save_failed() { return false; }
};

// The front end's run entry: owns the adapter for the whole run.
int run(std::unique_ptr<GameAdapter> adapter, const AppConfig& config, int argc, char** argv);

}  // namespace vl

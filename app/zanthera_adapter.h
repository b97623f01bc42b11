// The game adapter of Zanthera Blitz: the front end's view of the game core.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/game_adapter.h"

namespace zb::embedded {
// The game profile handed to the front end (JSON text, NUL-terminated).
extern const unsigned char zanthera_profile[];
extern const std::size_t zanthera_profile_size;
}  // namespace zb::embedded

class ZantheraAdapter : public vl::GameAdapter {
public:
    static constexpr uint32_t kStateVersion = 2;
    static constexpr int kCoreStateVersion = 1;
    static constexpr size_t kStateHeaderSize = 16;

    std::vector<vl::InputAction> actions;
    std::vector<uint16_t> masks;
    bool loaded = false;
    int32_t coin_pulse[2] = {0, 0};
    bool coin_prev[2] = {false, false};
    int32_t test_pulse = 0;
    int32_t service_pulse = 0;
    bool nv_failed = false;  // the last save_nv did not write its file

    vl::GameInfo info() override;
    vl::GameCapabilities capabilities() override;
    vl::RomRequirement rom_requirement() override;
    const std::vector<vl::InputAction>& input_actions() override;
    bool load(const std::string& path, std::string& error) override;
    void reset() override;
    void run_frame(const std::vector<uint8_t>& held) override;
    vl::VideoFrame video() override;
    int64_t read_audio(int16_t* out, int max_frames) override;
    bool save_state(std::vector<uint8_t>& out) override;
    bool load_state(const uint8_t* data, size_t size) override;
    std::string state_key() override;
    bool redraw() override;
    void load_nv(const std::string& dir) override;
    void save_nv(const std::string& dir) override;
    bool gadget_text(const vl::Gadget& gadget, vl::GadgetText& out) override;
    std::vector<vl::ServiceCommand> service_commands() override;
    bool run_command(const std::string& id, std::string& message) override;
    void about_rows(std::vector<std::pair<std::string, std::string>>& rows) override;
    bool content_verified() override;
    bool nv_save_failed() override { return nv_failed; }
};

void add_input_action(ZantheraAdapter& adapter, const char* id, const char* label, int32_t port, vl::InputKind kind,
                      uint16_t mask, const char* short_label);

struct TranslatedTable;
// The "Program code" and "Translation" about rows for what runs the loaded
// set: the given table (translated_active()) or, when null, the interpreter.
void translation_rows(const TranslatedTable* table, std::vector<std::pair<std::string, std::string>>& rows);

// The cabinet's 20 inputs, registered in the order of the per-frame bytes.
void register_cabinet_inputs(ZantheraAdapter& adapter);

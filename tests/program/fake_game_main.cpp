// A whole program around the stand-in game: the application as shipped, with
// a game that needs no ROM set. Its non-volatile memory is a small file.
#include <fstream>
#include <memory>

#include "../fe_app/fake_adapter.h"

namespace {

class FileNvGame : public fake::FakeAdapter {
public:
    void save_nv(const std::string& dir) override {
        FakeAdapter::save_nv(dir);
        std::ofstream(vl::path_join(dir, "fakegame.nv"), std::ios::binary) << "NV" << counter;
    }
};

}  // namespace

int main(int argc, char** argv) {
    auto game = std::make_unique<FileNvGame>();
    vl::AppConfig config;
    config.profile_json = "{\"id\":\"fakegame\",\"title\":\"Fake Game\"}";
    config.version = "1.0";
    return vl::run(std::move(game), config, argc, argv);
}

// Program entry: the game adapter with the cabinet's inputs, handed to the
// front end together with the embedded game profile.
#include <memory>

#include "zanthera_adapter.h"

int main(int argc, char** argv) {
    auto adapter = std::make_unique<ZantheraAdapter>();
    register_cabinet_inputs(*adapter);
    vl::AppConfig config;
    config.profile_json = reinterpret_cast<const char*>(zb::embedded::zanthera_profile);
    config.version = "1.0";
    return vl::run(std::move(adapter), config, argc, argv);
}

// Audio: volume, mute, output device and latency, and the driver in use.
#include "frontend.h"
#include "page_util.h"
#include "platform.h"

namespace vl {

std::unique_ptr<MenuPage> Frontend::page_audio() {
    auto page = std::make_unique<MenuPage>();
    page->title = "AUDIO SETTINGS";
    auto& items = page->items;

    // Runs from 0 to 100 in steps of 5; the setter converts to int32_t, so a fractional value is
    // cut down to a whole number.
    items.push_back(MenuItem::slider(
        "Master Volume", "", [this] { return static_cast<double>(audio.volume); },
        [this](double v) {
            // The volume is stored and saved, with no call into the audio device here.
            audio.volume = static_cast<int32_t>(v);
            save_settings();
        },
        [](double v) { return format("%d", static_cast<int>(v)); }, 0.0, 100.0, 5.0));

    items.push_back(MenuItem::toggle("Mute", "", [this] { return audio.mute; },
                                     [this](bool on) {
                                         audio.mute = on;
                                         save_settings();
                                     }));

    // The empty id stands for the system default and is always the first choice; the names that
    // list_devices returns serve as both id and label.
    std::vector<Choice> devices{{"", "System default"}};
    for (const auto& name : AudioOut::list_devices()) devices.push_back({name, name});
    items.push_back(MenuItem::choice("Output Device", "Takes effect immediately.", devices,
                                     [this] { return audio.device; },
                                     [this](const std::string& v) {
                                         audio.device = v;
                                         // The stream is closed and reopened at the current rate
                                         // so the new device is used at once, and only then is the
                                         // choice saved.
                                         audio.close();
                                         audio.open(audio.rate);
                                         save_settings();
                                     }));

    items.push_back(MenuItem::choice(
        "Latency",
        "Low reacts fastest but may crackle on slow systems. The queue is capped, so audio never drifts behind the "
        "picture.",
        {{"0", "Low (512 samples)"}, {"1", "Normal (1024)"}, {"2", "Safe (2048)"}},
        [this] { return std::to_string(audio.latency); },
        [this](const std::string& v) {
            // The choice id is the latency index as text ("0", "1" or "2"); the current latency is
            // passed to parse_choice_int alongside it. The audio is reopened as for a device
            // change.
            audio.latency = parse_choice_int(v, audio.latency);
            audio.close();
            audio.open(audio.rate);
            save_settings();
        }));

    items.push_back(MenuItem::info("Audio driver", [this] {
        // A device_id of 0 is taken to mean that no output device is open.
        return AudioOut::driver_name() + (audio.device_id == 0 ? " (no device)" : "");
    }));
    return page;
}

}  // namespace vl

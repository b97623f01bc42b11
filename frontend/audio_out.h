// Sound output through one SDL playback device in queue mode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vl {

class AudioOut {
public:
    int32_t volume = 100;  // percent, 0..100
    bool mute = false;
    int32_t latency = 1;   // 0, 1 or 2
    std::string device;    // empty: the system's default device
    uint32_t device_id = 0;  // SDL_AudioDeviceID; 0 when closed
    int32_t rate = 48000;
    std::vector<int16_t> scratch;  // the last scaled block

    static int buffer_frames(int32_t latency);
    // Bytes above which a new block is dropped instead of queued.
    uint32_t queue_limit() const;

    bool open(int sample_rate);
    void close();
    void queue(const int16_t* samples, int frames);
    void clear();
    void pause(bool on);
    static std::vector<std::string> list_devices();
    static std::string driver_name();
};

}  // namespace vl

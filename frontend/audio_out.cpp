/*
 * Plays interleaved 16-bit stereo sound through one SDL playback device in queue mode, where the
 * program pushes blocks instead of SDL pulling them through a callback. open stores the rate,
 * opens the named device or falls back to the default one, and starts playback. queue scales each
 * block by the volume into a reused scratch buffer and appends it to SDL's queue, unless the queue
 * is already past queue_limit. Every operation on the device first checks device_id, so calls
 * before open or after close do nothing.
 */
#include "audio_out.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace vl {

int AudioOut::buffer_frames(int32_t latency) {
    switch (latency) {
    // Latency 0 asks for a 512-frame device buffer and 2 for 2048; 1 and any other value get 1024.
    case 0: return 512;
    case 2: return 2048;
    default: return 1024;
    }
}

uint32_t AudioOut::queue_limit() const {
    // A rate of zero or below adds no extra margin.
    const int64_t r = rate > 0 ? rate : 0;
    // Four bytes per stereo frame of two 16-bit samples; rate / 20 is 50 ms of frames. At latency
    // 1 and 48000 Hz: (1024 + 2400) * 4 = 13696 bytes.
    return static_cast<uint32_t>((buffer_frames(latency) + r / 20) * 4);
}

bool AudioOut::open(int sample_rate) {
    rate = sample_rate;
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = static_cast<Uint16>(buffer_frames(latency));
    want.callback = nullptr;  // queue mode
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 0, &want, &have, 0);
    if (id == 0 && !device.empty())  // the named device may have gone away
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    device_id = id;
    if (id == 0) return false;
    // SDL opens devices paused, so playback is started here.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioOut::close() {
    if (device_id) SDL_CloseAudioDevice(device_id);
    device_id = 0;
}

void AudioOut::queue(const int16_t* samples, int frames) {
    if (!device_id || frames <= 0 || !samples) return;
    // A queue past one device buffer plus 50 ms drops new sound rather than
    // letting the latency grow.
    if (SDL_GetQueuedAudioSize(device_id) > queue_limit()) return;
    int v = mute ? 0 : volume;
    if (v < 0) v = 0;
    if (v > 100) v = 100;
    // Two samples per frame, one for each channel.
    const size_t n = static_cast<size_t>(frames) * 2;
    if (scratch.size() < n) scratch.resize(n);
    if (v == 100) {
        std::memcpy(scratch.data(), samples, n * sizeof(int16_t));
    } else {
        // Integer division truncates toward zero: at volume 50 a sample of -3 becomes -1.
        for (size_t i = 0; i < n; ++i) scratch[i] = static_cast<int16_t>((v * samples[i]) / 100);
    }
    SDL_QueueAudio(device_id, scratch.data(), static_cast<Uint32>(n * sizeof(int16_t)));
}

void AudioOut::clear() {
    if (device_id) SDL_ClearQueuedAudio(device_id);
}

void AudioOut::pause(bool on) {
    if (device_id) SDL_PauseAudioDevice(device_id, on ? 1 : 0);
}

std::vector<std::string> AudioOut::list_devices() {
    std::vector<std::string> out;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name) out.emplace_back(name);
    }
    return out;
}

std::string AudioOut::driver_name() {
    const char* d = SDL_GetCurrentAudioDriver();
    return d ? d : "none";
}

}  // namespace vl

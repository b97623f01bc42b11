// Collects what goes to SDL's log while it lives.
#pragma once
#include <string>
#include <vector>

#include <SDL.h>

namespace vltest {

class LogCapture {
public:
    // Saves SDL's current log output function and its data pointer, then sends every later log
    // message to sink with this object as the data pointer.
    LogCapture() {
        SDL_LogGetOutputFunction(&old_fn_, &old_data_);
        SDL_LogSetOutputFunction(&LogCapture::sink, this);
    }
    // Puts the saved output function back; copying is deleted because SDL holds this object's
    // address until then.
    ~LogCapture() { SDL_LogSetOutputFunction(old_fn_, old_data_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;

    // The lines holding every one of the pieces.
    size_t count(std::initializer_list<std::string> pieces) const {
        // A line counts once when it contains every piece, in any order; an empty list of pieces
        // counts every line.
        size_t n = 0;
        for (const std::string& line : lines) {
            bool all = true;
            for (const std::string& p : pieces) all = all && line.find(p) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }

private:
    static void sink(void* self, int, SDL_LogPriority, const char* message) {
        static_cast<LogCapture*>(self)->lines.push_back(message);
    }
    SDL_LogOutputFunction old_fn_ = nullptr;
    void* old_data_ = nullptr;
};

}  // namespace vltest

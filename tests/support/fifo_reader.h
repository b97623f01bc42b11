// Runs a loader on a FIFO and tells whether it came back on its own. A loader
// that blocks in open() or read() is set free by a writer that opens and
// closes the FIFO, so a faulty loader fails the test instead of hanging it.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vltest {

inline bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

inline bool returns_without_a_writer(const std::string& fifo, std::function<void()> load) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread t([done, load] {
        load();
        *done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!*done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool returned = *done;
    while (!*done) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    t.join();
    return returned;
}

}  // namespace vltest

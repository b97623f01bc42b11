// 93C46-type serial EEPROM: 64 words of 16 bits, driven bit by bit through
// the port at 0xC00000; and the NV file that keeps its contents.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board.h"
#include "files.h"
#include "core.h"

uint16_t eeprom_words[64];
uint16_t eeprom_factory[64];
int32_t eeprom_state = EEPROM_IDLE;
int32_t eeprom_cs;
int32_t eeprom_clk;
int32_t eeprom_di;
int32_t eeprom_bit_count;
int32_t eeprom_shift;
int32_t eeprom_write_protect = 1;
int32_t eeprom_write_mode;
int32_t eeprom_address;
uint32_t eeprom_dout;

namespace {

void on_command_complete() {
    const int opcode = (eeprom_shift >> 6) & 3;
    switch (opcode) {
    case 2:  // READ
        eeprom_dout = 0;
        eeprom_state = EEPROM_READ;
        break;
    case 1:  // WRITE
        eeprom_write_mode = 1;
        eeprom_dout = 0;
        eeprom_state = EEPROM_WRITE_DATA;
        break;
    case 3:  // ERASE
        if (eeprom_write_protect) {
            eeprom_state = EEPROM_IDLE;
        } else {
            eeprom_words[eeprom_address] = 0xFFFF;
            eeprom_state = EEPROM_DONE;
        }
        break;
    default:
        switch ((eeprom_address >> 4) & 3) {
        case 0:  // EWDS
            eeprom_write_protect = 1;
            eeprom_state = EEPROM_IDLE;
            break;
        case 1:  // WRAL
            eeprom_write_mode = 2;
            eeprom_dout = 0;
            eeprom_state = EEPROM_WRITE_DATA;
            break;
        case 2:  // ERAL
            if (eeprom_write_protect) {
                eeprom_state = EEPROM_IDLE;
            } else {
                for (uint16_t& w : eeprom_words) w = 0xFFFF;
                eeprom_state = EEPROM_DONE;
            }
            break;
        default:  // EWEN
            eeprom_write_protect = 0;
            eeprom_state = EEPROM_IDLE;
            break;
        }
        break;
    }
}

void on_clock() {
    switch (eeprom_state) {
    case EEPROM_SELECTED:
        if (eeprom_di) {
            eeprom_bit_count = 0;
            eeprom_shift = 0;
            eeprom_state = EEPROM_COMMAND;
        }
        break;
    case EEPROM_COMMAND:
        eeprom_shift = (eeprom_shift << 1) | (eeprom_di & 1);
        if (++eeprom_bit_count == 8) {
            eeprom_bit_count = 0;
            eeprom_address = eeprom_shift & 0x3F;
            on_command_complete();
        }
        break;
    case EEPROM_READ:
        // After the word's 16 bits the register has shifted in 1s.
        if (eeprom_bit_count == 0)
            eeprom_dout = uint32_t(eeprom_words[eeprom_address]) << 16;
        else
            eeprom_dout = eeprom_dout * 2u + 1u;
        // The game may clock a read for ever; only the first clock counts.
        if (eeprom_bit_count < INT32_MAX) eeprom_bit_count++;
        break;
    case EEPROM_WRITE_DATA:
        eeprom_dout = (eeprom_dout << 1) | uint32_t(eeprom_di & 1);
        if (++eeprom_bit_count == 16) {
            if (eeprom_write_protect) {
                eeprom_state = EEPROM_IDLE;
                break;
            }
            const uint16_t v = uint16_t(eeprom_dout & 0xFFFF);
            if (eeprom_write_mode == 1) {
                eeprom_words[eeprom_address] = v;
            } else {
                for (uint16_t& w : eeprom_words) w &= v;
            }
            eeprom_state = EEPROM_DONE;
        }
        break;
    default:
        break;  // Idle and Done ignore clocks
    }
}

}  // namespace

void eeprom_set_lines(int di, int cs, int clk) {
    eeprom_di = di ? 1 : 0;
    cs = cs ? 1 : 0;
    clk = clk ? 1 : 0;
    if (cs != eeprom_cs) {
        eeprom_cs = cs;
        if (cs) {
            if (eeprom_state == EEPROM_IDLE) eeprom_state = EEPROM_SELECTED;
            // The write that selects the chip gives no clock edge.
            eeprom_clk = clk;
            return;
        }
        eeprom_state = EEPROM_IDLE;
    }
    if (clk == eeprom_clk) return;
    eeprom_clk = clk;
    if (clk) on_clock();
}

void eeprom_port_write(uint32_t value) {
    eeprom_set_lines((value >> 11) & 1, (value >> 9) & 1, (value >> 10) & 1);
}

int eeprom_read_do() {
    if (eeprom_state == EEPROM_READ) return (eeprom_dout >> 31) & 1;
    return 1;
}

void eeprom_reset_lines() {
    eeprom_state = EEPROM_IDLE;
    eeprom_di = eeprom_cs = eeprom_clk = 0;
    eeprom_write_protect = 1;
}

void core_eeprom_factory_reset() { std::memcpy(eeprom_words, eeprom_factory, sizeof eeprom_words); }

namespace {

// The NV file that the last load refused for its size (a damaged file, or one
// from elsewhere): it may be the player's only copy of the scores, so the
// first save that would replace it keeps it as "<path>.bad" first. Known by
// identity, so a file put there since is not taken for it.
struct NvRefused {
    int set;
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
};
NvRefused nv_refused;

bool nv_is_refused_file(const struct stat& st) {
    return nv_refused.set && st.st_dev == nv_refused.dev && st.st_ino == nv_refused.ino &&
           st.st_size == nv_refused.size && st.st_mtim.tv_sec == nv_refused.mtime.tv_sec &&
           st.st_mtim.tv_nsec == nv_refused.mtime.tv_nsec;
}

// Keeps the refused file before it is replaced: moved to "<path>.bad" unless
// an identical copy is already there. False, with the reason in why, when it
// cannot be kept, and then it must not be replaced.
bool nv_keep_refused(const char* path, std::string& why) {
    if (!nv_refused.set) return true;
    struct stat st;
    if (::stat(path, &st) != 0) {
        if (errno != ENOENT) {
            why = std::strerror(errno);
            return false;
        }
        nv_refused.set = 0;  // gone: nothing left to keep
        return true;
    }
    if (!nv_is_refused_file(st)) {
        nv_refused.set = 0;
        return true;
    }
    const std::string bad = std::string(path) + ".bad";
    if (core_same_contents(path, bad.c_str()) != 1 && std::rename(path, bad.c_str()) != 0) {
        why = "the unusable file (" + std::to_string(static_cast<long long>(st.st_size)) +
              " bytes) cannot be kept as " + bad + " (" + std::strerror(errno) + ")";
        return false;
    }
    std::fprintf(stderr, "unusable %s (%lld bytes, expected 128) kept as %s\n", path,
                 static_cast<long long>(st.st_size), bad.c_str());
    nv_refused.set = 0;
    return true;
}

}  // namespace

void core_nv_load(const char* path) {
    nv_refused.set = 0;
    const int fd = core_open_regular(path);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size != 128) {
        nv_refused.set = 1;
        nv_refused.dev = st.st_dev;
        nv_refused.ino = st.st_ino;
        nv_refused.size = st.st_size;
        nv_refused.mtime = st.st_mtim;
    }
    uint8_t buf[128];
    size_t n = 0;
    while (n < sizeof buf) {
        const ssize_t r = ::read(fd, buf + n, sizeof buf - n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        n += size_t(r);
    }
    ::close(fd);
    if (n != sizeof buf) return;  // a short file leaves the contents alone
    // A longer one gives its first 128 bytes (and is kept whole at the save).
    for (int k = 0; k < 64; k++) eeprom_words[k] = uint16_t((buf[2 * k] << 8) | buf[2 * k + 1]);
}

int core_nv_save(const char* path) {
    uint8_t buf[128];
    for (int k = 0; k < 64; k++) {
        buf[2 * k] = uint8_t(eeprom_words[k] >> 8);
        buf[2 * k + 1] = uint8_t(eeprom_words[k]);
    }
    // Written beside the target and moved over it, so a failed write never
    // costs the player the previous scores and settings. Every failure is
    // one line on stderr with the path and the reason.
    const std::string tmp = std::string(path) + ".tmp";
    std::string why;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
    } else {
        size_t done = 0;
        while (why.empty() && done < sizeof buf) {
            const ssize_t w = ::write(fd, buf + done, sizeof buf - done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) why = std::strerror(errno);
            else if (w == 0) why = std::strerror(ENOSPC);
            else done += size_t(w);
        }
        if (why.empty() && ::fsync(fd) != 0) why = std::strerror(errno);
        if (::close(fd) != 0 && why.empty()) why = std::strerror(errno);
        if (why.empty()) nv_keep_refused(path, why);
        if (why.empty() && std::rename(tmp.c_str(), path) != 0) why = std::strerror(errno);
        if (!why.empty()) ::unlink(tmp.c_str());
    }
    if (why.empty()) return 1;
    std::fprintf(stderr, "could not save %s: %s\n", path, why.c_str());
    return 0;
}

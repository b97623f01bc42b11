/*
 * Opens outside files only when they are regular files, and compares two such files byte by byte.
 * core_same_contents opens both paths through core_open_regular, so a FIFO or a device never
 * counts as equal. Both functions close every descriptor they open, except the one
 * core_open_regular hands back to its caller.
 */
#include "files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int core_open_regular(const char* path) {
    if (path == nullptr) return -1;
    // O_NONBLOCK lets opening a FIFO return at once, so that fstat can reject it.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Reads up to n bytes; fewer only at the end of the file. -1 on error.
ssize_t read_up_to(int fd, unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
    }
    return ssize_t(got);
}

}  // namespace

int core_same_contents(const char* a, const char* b) {
    const int fa = core_open_regular(a);
    if (fa < 0) return 0;
    const int fb = core_open_regular(b);
    if (fb < 0) {
        ::close(fa);
        return 0;
    }
    struct stat sa, sb;
    // Unequal sizes decide the answer before any byte is read.
    int same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
    unsigned char ba[4096], bb[4096];
    while (same) {
        const ssize_t na = read_up_to(fa, ba, sizeof ba);
        const ssize_t nb = read_up_to(fb, bb, sizeof bb);
        if (na < 0 || na != nb || std::memcmp(ba, bb, size_t(na)) != 0) same = 0;
        // When both files end together, each read returns 0 bytes and the loop stops with same
        // still 1.
        if (na <= 0) break;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

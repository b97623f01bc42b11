#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int core_open_regular(const char* path) {
    if (path == nullptr) return -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

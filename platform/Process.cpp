#include "platform/Process.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

bool FindProgramDirectory(std::string* dir) {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length < 0) return false;
    // A path that fills the buffer may have been cut short.
    if (static_cast<size_t>(length) >= sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        errno = ENOENT;
        return false;
    }
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    return true;
}

std::string ProgramDirectory() {
    std::string dir;
    return FindProgramDirectory(&dir) ? dir : ".";
}

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free number, which is this one.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void KeepFreedMemoryForReuse() {
    // Up to this much memory freed at the top of the heap is kept for the
    // next allocations instead of going back to the system.
    const int keptFreeHeap = 64 << 20;
    mallopt(M_TRIM_THRESHOLD, keptFreeHeap);
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

#include "ProcessEnd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace murlo_test {

namespace {

// This process's end of the watcher's socket (-1 before it is started).
int g_watcher = -1;

// One message a send: a packet socket keeps the messages of this process and
// of its forked children whole, however they interleave.
void Tell(const std::string& message) {
    if (g_watcher < 0) return;
    // MSG_NOSIGNAL: a watcher that is gone must not raise SIGPIPE in a test.
    while (send(g_watcher, message.data(), message.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

void CloseAllBut(int keep) {
    if (close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0 &&
        close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0)
        return;
    // A kernel without close_range: the numbers first, then the closes.
    std::vector<int> open;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != keep && fd != dirfd(fds)) open.push_back(fd);
        }
        closedir(fds);
    }
    for (const int fd : open) close(fd);
}

// The watcher itself, in a grandchild of the test process.
[[noreturn]] void Watch(int socket) {
    // Away from the signals sent to the test's process group (a ^C, a
    // runner's kill), which would end it before it cleaned up.
    setsid();
    for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) signal(s, SIG_IGN);
    // Only the socket and standard error stay open: no pipe of whoever runs
    // the tests is held past the test's end.
    const int kept = fcntl(socket, F_DUPFD, 10);
    CloseAllBut(kept);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        dup2(devnull, 0);
        dup2(devnull, 1);
        if (devnull > 2) close(devnull);
    }

    std::set<std::string> dirs;
    bool running = false, returned = false, inTest = false;
    std::string test;
    std::vector<char> buffer(16384);
    for (;;) {
        const ssize_t n = recv(kept, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // every holder of the other end has ended
        const std::string message(buffer.data(), static_cast<size_t>(n));
        if (message[0] == '+') {
            dirs.insert(message.substr(1));
        } else if (message[0] == '-') {
            dirs.erase(message.substr(1));
        } else if (message == "run") {
            running = true;
        } else if (message.compare(0, 5, "test ") == 0) {
            test = message.substr(5);
            inTest = true;
        } else if (message == "end") {
            inTest = false;
        } else if (message == "returned") {
            returned = true;
        }
    }
    for (const std::string& dir : dirs) {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
    if (running && !returned) {
        const std::string where = test.empty() ? "before its first test" : (inTest ? "in " : "after ") + test;
        std::fprintf(stderr, "%s: the test process ended before its tests' run returned, %s\n",
                     program_invocation_short_name, where.c_str());
        std::fflush(stderr);
    }
    _exit(0);
}

}  // namespace

void WatchProcessEnd() {
    if (g_watcher >= 0) return;
    int ends[2];
    // Close-on-exec: a program the tests start does not hold it.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    // Started in main or in a static initializer, before any thread: the
    // grandchild goes on as a copy of this process without an exec.
    const pid_t middle = fork();
    if (middle < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (middle == 0) {
        close(ends[0]);
        if (fork() == 0) Watch(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_watcher = ends[0];
}

void RemoveAtProcessEnd(const std::string& dir) {
    WatchProcessEnd();
    Tell("+" + dir);
}

void RemovedBeforeProcessEnd(const std::string& dir) { Tell("-" + dir); }

void NoteRunStarted() { Tell("run"); }
void NoteTestStarted(const std::string& name) { Tell("test " + name); }
void NoteTestEnded() { Tell("end"); }
void NoteRunReturned() { Tell("returned"); }

}  // namespace murlo_test

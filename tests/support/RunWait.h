// How long threads were ready to run but kept waiting for a processor, as
// the kernel counts it: the second field of /proc/PID/task/TID/schedstat, in
// nanoseconds. The tests that time the game read it to tell a machine too
// busy to give the game the processor (the other leg of CI beside it on two
// cores) from a game slow on its own. Header only: the test build of the
// program reads it too, and links none of the tests' support.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace murlo_test {

// One thread's (or a process's first thread's) schedstat file, kept open and
// read anew on each call.
class RunWaitFile {
public:
    explicit RunWaitFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~RunWaitFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    RunWaitFile(const RunWaitFile&) = delete;
    RunWaitFile& operator=(const RunWaitFile&) = delete;

    bool open() const { return fd_ >= 0; }
    // The thread's wait to run so far; false when the kernel did not say.
    bool Read(uint64_t* ns) const {
        char text[96];
        const ssize_t n = fd_ >= 0 ? ::pread(fd_, text, sizeof text - 1, 0) : -1;
        if (n <= 0) return false;
        text[n] = '\0';
        uint64_t ran = 0;
        return std::sscanf(text, "%" SCNu64 " %" SCNu64, &ran, ns) == 2;
    }

private:
    int fd_;
};

// The wait to run of every thread process `pid` has now, summed; false when
// the process is gone or the kernel keeps no such count. A thread that ended
// while the list was read counts for nothing.
inline bool ReadProcessRunWait(pid_t pid, uint64_t* ns) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) return false;
    uint64_t sum = 0;
    int read = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        uint64_t one = 0;
        if (RunWaitFile(tasks + "/" + entry->d_name + "/schedstat").Read(&one)) {
            sum += one;
            ++read;
        }
    }
    ::closedir(dir);
    *ns = sum;
    return read > 0;
}

// A bound on a wait for what a program is to do, counted in the time it had
// the processor: the time by the clock less what the threads of the program
// and of its X server waited to run meanwhile (a busy machine's doing, not the
// program's). The waits of several threads at once add up, so an eighth of
// the time by the clock always counts: a program that never does it still
// fails within eight times the bound, however busy the machine.
class ProgramDeadline {
public:
    // `processes`: the program and its X server (a process of -1 is none).
    ProgramDeadline(const std::vector<pid_t>& processes, std::chrono::milliseconds bound)
        : bound_(bound), started_(std::chrono::steady_clock::now()) {
        for (pid_t pid : processes) {
            if (pid <= 0) continue;
            uint64_t now = 0;
            known_ = ReadProcessRunWait(pid, &now) && known_;
            counts_.push_back({pid, now});
        }
    }

    // Reads the counts anew: true once the bound is spent.
    bool Passed() {
        for (Count& count : counts_) {
            uint64_t now = 0;
            if (!ReadProcessRunWait(count.pid, &now)) continue;  // gone: it waits no more
            // A thread that ended takes its count with it: the sum falls.
            if (now > count.last) waited_ += std::chrono::nanoseconds(now - count.last);
            count.last = now;
        }
        const std::chrono::nanoseconds elapsed = std::chrono::steady_clock::now() - started_;
        return elapsed - std::min(waited_, elapsed - elapsed / 8) >= bound_;
    }
    // False when the kernel did not say for a process that was there.
    bool known() const { return known_; }
    // The time the threads waited to run so far.
    std::chrono::milliseconds waited() const { return std::chrono::duration_cast<std::chrono::milliseconds>(waited_); }

private:
    struct Count {
        pid_t pid;
        uint64_t last;
    };
    std::chrono::milliseconds bound_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::nanoseconds waited_{0};
    std::vector<Count> counts_;
    bool known_ = true;
};

}  // namespace murlo_test

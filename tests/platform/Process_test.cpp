#include "platform/Process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

// In a child: the page faults of a frame's worth of blocks (160 x 64 KiB,
// each written), allocated again after the last frame's were freed.
long FaultsOfTheNextFrame(bool keep) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (keep) KeepFreedMemoryForReuse();
        auto frame = [] {
            std::vector<char*> blocks;
            for (int i = 0; i < 160; i++) {
                char* b = static_cast<char*>(std::malloc(64 * 1024));
                std::memset(b, i, 64 * 1024);
                blocks.push_back(b);
            }
            for (char* b : blocks) std::free(b);
        };
        frame();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        frame();
        getrusage(RUSAGE_SELF, &after);
        const long faults = after.ru_minflt - before.ru_minflt;
        const ssize_t written = write(fds[1], &faults, sizeof faults);
        _exit(written == static_cast<ssize_t>(sizeof faults) ? 0 : 1);
    }
    close(fds[1]);
    long faults = -1;
    if (read(fds[0], &faults, sizeof faults) != static_cast<ssize_t>(sizeof faults)) faults = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? faults : -1;
}

}  // namespace

// 10 MiB freed at the end of a frame: kept, the next frame writes it again
// without faulting; given back, most of its 2560 pages fault in again.
TEST(KeepFreedMemoryForReuse, TheNextFrameFindsItsPagesInPlace) {
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps its own counsel";
    const long kept = FaultsOfTheNextFrame(true);
    const long returned = FaultsOfTheNextFrame(false);
    ASSERT_GE(kept, 0);
    ASSERT_GE(returned, 0);
    EXPECT_LT(kept, 64) << "faults when the freed memory is kept";
    EXPECT_GT(returned, 1000) << "faults when it went back to the system (the case the setting avoids)";
}

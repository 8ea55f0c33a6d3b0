// Prints the page faults of a frame's worth of blocks (160 x 64 KiB, each
// written) allocated again after the last frame's were freed, in a process
// of its own: its heap holds nothing but the frames, so the freed frame lies
// at the heap's top, where the C library gives it back to the system unless
// told to keep it. A process that has run other code (a window's driver, say)
// may hold a block above a freed hole the next frame fills in place, and
// would show nothing either way. `FrameFaults keep` sets
// KeepFreedMemoryForReuse first; `FrameFaults return` does not.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Process.h"

namespace {

const int kBlocks = 160;
const size_t kBlockSize = 64 * 1024;

void Frame() {
    char* blocks[kBlocks];
    for (int i = 0; i < kBlocks; i++) {
        blocks[i] = static_cast<char*>(std::malloc(kBlockSize));
        if (blocks[i] == nullptr) std::exit(3);
        std::memset(blocks[i], i, kBlockSize);
    }
    for (char* b : blocks) std::free(b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "keep") != 0 && std::strcmp(argv[1], "return") != 0)) {
        std::fprintf(stderr, "usage: %s keep|return\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "keep") == 0) KeepFreedMemoryForReuse();
    Frame();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    Frame();
    getrusage(RUSAGE_SELF, &after);
    std::printf("%ld\n", after.ru_minflt - before.ru_minflt);
    return 0;
}

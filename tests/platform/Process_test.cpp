#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace {

// The page faults of a frame's worth of blocks (160 x 64 KiB, each written),
// allocated again after the last frame's were freed, in a fresh process
// (FrameFaults.cpp): this one's heap, after the tests before, may hold a hole
// the frame fills in place whatever the setting. -1 if it could not tell.
long FaultsOfTheNextFrame(bool keep) {
    murlo_test::ChildProcess::Options options;
    options.argv = {FRAME_FAULTS, keep ? "keep" : "return"};
    std::string out;
    if (murlo_test::RunCommand(options, std::chrono::seconds(30), &out) != 0) return -1;
    char* end = nullptr;
    const long faults = std::strtol(out.c_str(), &end, 10);
    return end != out.c_str() && std::string(end) == "\n" ? faults : -1;
}

}  // namespace

// 10 MiB freed at the end of a frame: kept, the next frame writes it again
// without faulting; given back, most of its 2560 pages fault in again.
TEST(KeepFreedMemoryForReuse, TheNextFrameFindsItsPagesInPlace) {
    if (murlo_test::kAddressSanitized) GTEST_SKIP() << "the sanitizer's allocator keeps its own counsel";
    const long kept = FaultsOfTheNextFrame(true);
    const long returned = FaultsOfTheNextFrame(false);
    ASSERT_GE(kept, 0);
    ASSERT_GE(returned, 0);
    EXPECT_LT(kept, 64) << "faults when the freed memory is kept";
    EXPECT_GT(returned, 1000) << "faults when it went back to the system (the case the setting avoids)";
}

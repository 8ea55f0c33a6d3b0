// The main of every test program: sane defaults for SDL before any test runs,
// and the check that each test leaves the process as it found it.
#include <cstdlib>
#include <cstdio>

#include <gtest/gtest.h>

#include "ProcessState.h"

int main(int argc, char** argv) {
    // Tests that care about sound pick the disk driver themselves; the rest
    // must never reach for a real sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    murlo_test::InstallProcessStateGuard();
    return RUN_ALL_TESTS();
}

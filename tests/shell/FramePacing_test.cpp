#include "shell/FramePacing.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacing, StretchesShortTurnsToSeventeenMilliseconds) {
    struct Case {
        uint32_t last, now, sleep;
    } cases[] = {
        {1000, 1000, 17},
        {1000, 1005, 12},
        {1000, 1016, 1},
        {1000, 1017, 0},
        {1000, 1100, 0},
        {0xFFFFFFFEu, 3, 12},        // the tick counter wrapped: 5 ms
        {0xFFFFFFF0u, 0x10, 0},      // 32 ms across the wrap
        {5, 0xFFFFFFFFu, 0},         // almost a full wrap is a long turn, not a short one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaceSleepMilliseconds(c.last, c.now), c.sleep) << c.last << " -> " << c.now;
    }
}

}  // namespace

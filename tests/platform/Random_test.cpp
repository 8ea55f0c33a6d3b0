#include "platform/Random.h"

#include <gtest/gtest.h>

#include <set>

// The classic runtime sequence for seed 1 starts 41, 18467, 6334, 26500.
TEST(GameRand, SeedOneGivesTheClassicSequence) {
    GameSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(GameRand(), v);
}

TEST(GameRand, StaysWithinFifteenBitsAndReseedRepeats) {
    GameSrand(12345);
    std::vector<int> first;
    int maxSeen = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = GameRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, GAME_RAND_MAX);
        maxSeen = std::max(maxSeen, v);
        if (i < 50) first.push_back(v);
    }
    EXPECT_GT(maxSeen, 32000);  // the whole range is reached
    GameSrand(12345);
    for (int v : first) EXPECT_EQ(GameRand(), v);
}

TEST(GameRand, ScriptedDrawsComeFirstThenTheGenerator) {
    GameSrand(1);
    GameRandScript({5, 32767, 0});
    EXPECT_EQ(GameRandScriptRemaining(), 3);
    EXPECT_EQ(GameRand(), 5);
    GameSrand(1);  // a seed does not drop the script
    EXPECT_EQ(GameRand(), 32767);
    EXPECT_EQ(GameRand(), 0);
    EXPECT_EQ(GameRandScriptRemaining(), 0);
    EXPECT_EQ(GameRand(), 41);  // back to the generator, seeded with 1
    GameRandScript({7});
    GameRandScript({});
    EXPECT_EQ(GameRand(), 18467);
}

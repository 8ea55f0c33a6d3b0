// The rules the loop applies to the run state: what a save starts, where a
// run resumes, and when the special mode is earned.
#include "shell/RunState.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(RunState, UnlockNeedsNinetyPercentOfAPositiveTotal) {
    struct Case {
        bool already;
        int total, kills;
        bool unlocked;
    } cases[] = {
        {false, 200, 180, true},            // 90 %
        {false, 200, 179, false},           // 89.5 % truncates to 89
        {false, 10, 10, true},
        {false, 0, 0, false},               // only an edited save: nothing earned
        {false, 0, 5, false},
        {false, -4, -4, false},
        {false, INT_MAX, INT_MAX, true},    // the product must not overflow
        {false, INT_MAX, INT_MAX - INT_MAX / 10, true},   // just above 90 %
        {false, INT_MAX, INT_MAX / 10 * 9, false},        // just below
        {false, INT_MAX, INT_MAX / 10 * 8, false},
        {true, 200, 0, true},               // once earned, kept
        {true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.already << " " << c.total << " " << c.kills);
        EXPECT_EQ(UnlockSpecialMode(c.already, c.total, c.kills), c.unlocked);
    }
}

TEST(RunState, BossFloorsResumeAtTheFloorBefore) {
    const int played[] = {1, 2, 9, 10, 11, 19, 20, 21, 29, 30};
    const int resumed[] = {1, 2, 9, 9, 11, 19, 19, 21, 29, 29};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ResumeFloor(played[i]), resumed[i]) << played[i];
}

TEST(RunState, StartsFromTheSaveAndWritesItBack) {
    SaveData save;
    save.floor = 5;
    save.total = 40;
    save.kills = 30;
    save.spUnlocked = true;
    save.reserved[0] = 0xAA;
    save.reserved[2] = 0xCC;
    RunState s = RunStateFromSave(save);
    EXPECT_EQ(s.floor, 5);
    EXPECT_TRUE(s.continueAvailable);
    EXPECT_TRUE(s.spUnlocked);
    EXPECT_FALSE(s.spMode);

    SaveData back = SaveFromRunState(s);
    EXPECT_EQ(back.floor, 5);
    EXPECT_EQ(back.total, 40);
    EXPECT_EQ(back.kills, 30);
    EXPECT_TRUE(back.spUnlocked);
    EXPECT_EQ(back.reserved[0], 0xAA);
    EXPECT_EQ(back.reserved[1], 0);
    EXPECT_EQ(back.reserved[2], 0xCC);

    EXPECT_FALSE(RunStateFromSave(SaveData()).continueAvailable);
}

// The game writes a boss floor as the floor before it; a save that holds a
// boss floor all the same continues the way the game would have saved it.
TEST(RunState, ASavedBossFloorContinuesFromTheFloorBefore) {
    const struct {
        int saved, resumed;
    } cases[] = {{9, 9}, {10, 9}, {11, 11}, {19, 19}, {20, 19}, {29, 29}, {30, 29}};
    for (const auto& c : cases) {
        unsigned char raw[SAVE_DATA_SIZE];
        SaveData save;
        save.floor = c.saved;
        save.total = 100;
        save.kills = 90;
        EncodeSaveData(save, raw);
        RunState s = RunStateFromSave(DecodeSaveData(raw, sizeof raw));
        EXPECT_EQ(s.floor, c.resumed) << c.saved;
        EXPECT_EQ(s.total, 100) << c.saved;
        EXPECT_EQ(s.kills, 90) << c.saved;
        EXPECT_TRUE(s.continueAvailable) << c.saved;
    }
}

}  // namespace

// The floor bosses on the fixed boss map: what they tell the enemy set and
// the play scene (bossMode, bossState), the big Boosy's shot, and the big
// Doosy's run-over, which tramples only while it charges and only what lies
// ahead of it.
#include <gtest/gtest.h>

#include <cmath>

#include "BehaviourFixture.h"

namespace {

using murlo_test::BehaviourWorld;

// The boss cell of the fixed map, (3, 5).
const float kBossX = 12.0f, kBossZ = -20.0f;

TEST(BehaviourFloorBosses, BigBoosyEngagesFiresAndSinks) {
    BehaviourWorld world(10);
    world.BossMode() = 1;
    EnemyData* boss = world.Add(kBossX, -0.8f, kBossZ, 180.0f, 10);
    world.eye[0] = kBossX, world.eye[1] = -1.0f, world.eye[2] = -10.0f;  // ahead, in the room
    world.Turn();
    EXPECT_EQ(world.BossMode(), 2);
    EXPECT_EQ(world.set.StateBoss(), 1);

    // Its shot: from height -1.6 whatever its own, 5 degrees above the head.
    boss->state = 3, boss->timer = 0, boss->headCur = -39.5f, boss->headTarget = -40.0f;
    world.Turn();
    ASSERT_EQ(world.shots.size(), 1u);
    EXPECT_EQ(world.shots[0].type, 20);
    EXPECT_EQ(world.shots[0].damage, 60);
    EXPECT_FLOAT_EQ(world.shots[0].pitch, -45.0f);
    EXPECT_NEAR(world.shots[0].pos[1], -1.6f, 1e-5);
    EXPECT_EQ(boss->timer, 60);
    EXPECT_EQ(world.SeReq(2, 0), 2);

    // Killed: 2 in the same frame, 3 once sunk below -4.
    boss->state = 100;
    world.Turn();
    EXPECT_EQ(world.set.StateBoss(), 2);
    EXPECT_EQ(world.BossMode(), 3);
    EXPECT_TRUE(boss->noFloorCol);
    int frames = 1;
    while (world.set.StateBoss() == 2 && frames < 1000) {
        world.Turn();
        ++frames;
    }
    EXPECT_EQ(world.set.StateBoss(), 3);
    EXPECT_LT(boss->pos[1], -4.0f);
    EXPECT_GT(boss->pos[1], -4.02f);  // reported in the first frame below -4
}

TEST(BehaviourFloorBosses, BigBoosyDropsItsAimOutOfSight) {
    BehaviourWorld world(10);
    EnemyData* boss = world.Add(kBossX, -0.8f, kBossZ, 180.0f, 10);
    world.eye[0] = 100.0f, world.eye[2] = 100.0f;
    boss->state = 3, boss->timer = 0, boss->headCur = -10.0f, boss->headTarget = -30.0f;
    world.Turn();
    EXPECT_EQ(boss->state, 0);
    EXPECT_FLOAT_EQ(boss->headCur, -11.0f);  // the head stays where it got to
    EXPECT_TRUE(world.shots.empty());
}

TEST(BehaviourFloorBosses, BigDoosyDeathReportsGoneAfterSixtyFrames) {
    BehaviourWorld world(20);
    EnemyData* boss = world.Add(kBossX, -0.2f, kBossZ, 180.0f, 11);
    boss->state = 100;
    for (int frame = 1; frame <= 60; ++frame) {
        world.Turn();
        EXPECT_EQ(world.set.StateBoss(), 1) << frame;
        EXPECT_FALSE(boss->noFloorCol);
    }
    EXPECT_FLOAT_EQ(boss->collision.shape.sphere.radius, 1.3f);
    EXPECT_EQ(world.BossMode(), 3);
    world.Turn();
    EXPECT_EQ(world.set.StateBoss(), 3);
    EXPECT_TRUE(boss->noFloorCol);
}

TEST(BehaviourFloorBosses, BigDoosyChargesAtEightTimesItsSpeed) {
    BehaviourWorld world(20);
    EnemyData* boss = world.Add(kBossX, -0.2f, -8.5f, 180.0f, 11);
    world.eye[0] = kBossX, world.eye[1] = -1.0f, world.eye[2] = -22.5f;  // seen, ahead
    boss->state = 3, boss->timer = 0;
    const float z0 = boss->pos[2];
    world.Turn();
    EXPECT_NEAR(z0 - boss->pos[2], 0.16f, 1e-5);
    EXPECT_EQ(boss->timer, -1);
    // Out of sight, the charge is dropped at once.
    world.eye[0] = 100.0f, world.eye[2] = 100.0f;
    world.Turn();
    EXPECT_EQ(boss->state, 0);
}

// Which touching minions the boss tramples: only while it charges, and only
// those its charge drives into (ahead of it), whichever way it heads.
TEST(BehaviourFloorBosses, RunOverTable) {
    const struct {
        const char* name;
        float heading;  // the boss's yaw
        float bearing;  // where the minion touches, relative to the heading
        int timer;      // state 3 throughout
        bool trampled;
    } cases[] = {
        {"charging, minion ahead", 180.0f, 0.0f, -10, true},
        {"charging, minion ahead to the side", 180.0f, 60.0f, -10, true},
        {"charging, minion at its back", 180.0f, 180.0f, -10, false},
        {"charging, minion at its flank", 180.0f, -100.0f, -10, false},
        {"charging the other way, minion ahead", 0.0f, 0.0f, -10, true},
        {"charging the other way, minion at its back", 0.0f, 180.0f, -10, false},
        {"charging across, minion ahead", 90.0f, 20.0f, -10, true},
        {"winding up, minion ahead", 180.0f, 0.0f, 20, false},
        {"resting, minion ahead", 180.0f, 0.0f, -250, false},
    };
    for (const auto& c : cases) {
        BehaviourWorld world(20);
        world.BossMode() = 2;
        EnemyData* boss = world.Add(kBossX, -0.2f, -16.0f, c.heading, 11);
        const double a = (c.heading + c.bearing) * M_PI / 180.0;
        EnemyData* minion = world.Add(kBossX + 2.8f * static_cast<float>(std::sin(a)), -0.2f,
                                      -16.0f + 2.8f * static_cast<float>(std::cos(a)), 0.0f, 2);
        minion->inactive = false, minion->itemKind = 10;
        boss->state = 3, boss->timer = c.timer;
        world.eye[0] = 4.0f, world.eye[1] = 0.0f, world.eye[2] = -25.0f;  // seen: the attack goes on
        world.ListenToSounds();
        world.Behave(boss);
        EXPECT_EQ(minion->state == 100, c.trampled) << c.name;
        EXPECT_EQ(world.Count("play big-doosy-run-over"), c.trampled ? 1 : 0) << c.name;
        if (c.trampled) {
            EXPECT_EQ(minion->itemKind, 0) << c.name;
            EXPECT_EQ(world.SeReq(0, 1), 2) << c.name;  // the doosy's death sound
        }
    }
}

}  // namespace

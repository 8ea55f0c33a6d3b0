// The Boosy's frame: its fire sequence by head target, the turn windows of
// its turning walk, and its death.
#include <gtest/gtest.h>

#include <cmath>

#include "BehaviourFixture.h"

namespace {

using murlo_test::BehaviourWorld;
using murlo_test::Room;

const float kRest = -1.68f;  // a Boosy's centre when its spheres rest on the floor

// A 3 x 6 room; the Boosy at cell (1, 1) faces -z; the eye is far outside
// the map, so it is never seen unless a test places it.
class BehaviourBoosy : public ::testing::Test {
protected:
    BehaviourBoosy() : world(Room(3, 6)) {
        b = world.Add(4.0f, kRest, -4.0f, 180.0f, 0);
        world.eye[0] = 100.0f, world.eye[1] = 0.0f, world.eye[2] = 100.0f;
    }
    BehaviourWorld world;
    EnemyData* b;
};

TEST_F(BehaviourBoosy, FireTimelineByHeadTarget) {
    // The head rises a degree a frame to its target (a level or lower target
    // at once), the shot leaves along it, 18 frames of hold, the head comes
    // back at a degree a frame, and state 0 one frame later.
    const struct {
        float target;
        int shotFrame;
        int idleFrame;
    } cases[] = {{-5.0f, 5, 29}, {0.0f, 1, 21}, {10.0f, 1, 21}, {-40.0f, 40, 99}};
    for (const auto& c : cases) {
        b->state = 3, b->timer = 0, b->headCur = 0.0f, b->headTarget = c.target;
        world.SeReq(2, 0) = 1;
        int shots = 0;
        for (int frame = 1; frame <= c.idleFrame; ++frame) {
            if (frame == c.idleFrame) GameRandScript({3});  // the wander draw: stay idle
            const float x = b->pos[0], y = b->pos[1], z = b->pos[2];
            world.Turn();
            for (const auto& s : world.shots) {
                ++shots;
                EXPECT_EQ(frame, c.shotFrame) << "target " << c.target;
                EXPECT_EQ(s.type, 10);
                EXPECT_EQ(s.damage, 30);
                EXPECT_FLOAT_EQ(s.pitch, c.target);
                EXPECT_FLOAT_EQ(s.yaw, 0.0f);  // 180 - body yaw 180: toward -z
                EXPECT_NEAR(s.pos[0], x, 1e-5);
                EXPECT_NEAR(s.pos[1], y - 0.2f, 1e-5);
                EXPECT_NEAR(s.pos[2], z - 0.4f, 1e-5);
                EXPECT_EQ(world.SeReq(2, 0), 2);
            }
            if (frame < c.idleFrame) {
                EXPECT_EQ(b->state, 3) << "target " << c.target << " frame " << frame;
            }
        }
        EXPECT_EQ(shots, 1) << "target " << c.target;
        EXPECT_EQ(b->state, 0) << "target " << c.target;
        EXPECT_EQ(b->headCur, 0.0f);
    }
}

TEST_F(BehaviourBoosy, AimFromWhereTheEyeIs) {
    // Far above (60 degrees up): the head stops at -40. Below: the head
    // takes the downward target and the shot leaves in the first frame.
    const struct {
        float dy, dz;
        float target;
        int shotFrame;
    } cases[] = {{3.17f, 1.83f, -40.0f, 40}, {-0.3f, 6.0f, 0.0f, 1}};
    for (const auto& c : cases) {
        b->pos[1] = kRest, b->state = 0, b->headCur = 0.0f, b->yaw = 180.0f;
        world.eye[0] = b->pos[0], world.eye[1] = b->pos[1] + c.dy, world.eye[2] = b->pos[2] - c.dz;
        world.Turn();
        ASSERT_EQ(b->state, 3);
        const float expected =
            c.target != 0.0f ? c.target
                             : static_cast<float>(std::atan2(-c.dy, c.dz) * 180.0 / M_PI);
        EXPECT_NEAR(b->headTarget, expected, 0.05f);
        int frame = 0;
        while (world.shots.empty() && frame < 60) {
            world.Turn();
            ++frame;
        }
        EXPECT_EQ(frame, c.shotFrame);
        ASSERT_EQ(world.shots.size(), 1u);
        EXPECT_FLOAT_EQ(world.shots[0].pitch, b->headTarget);
    }
}

TEST_F(BehaviourBoosy, TurningWalkTurnsOnlyInItsWindows) {
    const struct {
        int state;
        float phase, yaw;
        float yawAfter;
        int timerAfter;
    } cases[] = {
        {20, 80.0f, 10.0f, 10.0f, 60},    // outside the windows: straight on
        {20, 60.0f, 10.0f, 10.5f, 59},    // phase < 70
        {30, 200.0f, 10.0f, 9.5f, 59},    // 110 < phase < 250
        {20, 300.0f, 359.8f, 0.3f, 59},   // phase > 290, wrapping over 360
        {30, 250.0f, 0.2f, 0.2f, 60},     // 250 is not inside
        {30, 10.0f, 0.2f, 359.7f, 59},    // wrapping under 0
    };
    for (const auto& c : cases) {
        b->state = c.state, b->phase = c.phase, b->yaw = c.yaw, b->timer = 60;
        b->pos[0] = 4.0f, b->pos[2] = -8.0f;
        world.Behave(b);
        EXPECT_NEAR(b->yaw, c.yawAfter, 1e-4) << "phase " << c.phase;
        EXPECT_EQ(b->timer, c.timerAfter) << "phase " << c.phase;
        EXPECT_NEAR(b->phase, std::fmod(c.phase + 3.0f, 360.0f), 1e-4);
        const double r = c.yawAfter * M_PI / 180.0;
        EXPECT_NEAR(b->pos[0], 4.0 + 0.01 * std::sin(r), 1e-5);
        EXPECT_NEAR(b->pos[2], -8.0 + 0.01 * std::cos(r), 1e-5);
    }
}

TEST_F(BehaviourBoosy, DeathOnANormalFloor) {
    b->state = 100;
    b->itemKind = 10;
    b->yaw = 180.0f;  // slides toward yaw 90: +x
    const float x0 = b->pos[0], z0 = b->pos[2];
    for (int frame = 1; frame <= 60; ++frame) {
        world.Turn();
        EXPECT_FALSE(b->hasItem) << frame;
    }
    EXPECT_NEAR(b->pos[0] - x0, 1.2f, 1e-4);
    EXPECT_NEAR(b->pos[2] - z0, 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(b->roll, 180.0f);
    world.Turn();
    EXPECT_TRUE(b->hasItem);
    b->itemKind = 0;  // picked up
    for (int frame = 0; frame < 100; ++frame) world.Turn();
    EXPECT_FALSE(b->hasItem);
    EXPECT_FALSE(b->noFloorCol);  // never sinks on a normal floor
    EXPECT_NEAR(b->pos[1], kRest, 0.02f);
}

}  // namespace

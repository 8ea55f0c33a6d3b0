// The Doosy's frame: its turn on the spot, the attack's wind-up, call,
// charge and rest, what ends a charge, and its death on a boss floor.
#include <gtest/gtest.h>

#include <cmath>

#include "BehaviourFixture.h"

namespace {

using murlo_test::BehaviourWorld;
using murlo_test::Room;

const float kRest = -1.55f;  // the centre of its 0.45 sphere resting on the floor

// A 3 x 10 room (40 units along -z); the Doosy at cell (1, 1) faces -z.
class BehaviourDoosy : public ::testing::Test {
protected:
    BehaviourDoosy() : world(Room(3, 10)) {
        d = world.Add(4.0f, kRest, -4.0f, 180.0f, 2);
        Hide();
    }
    void Hide() { world.eye[0] = 100.0f, world.eye[1] = 0.0f, world.eye[2] = 100.0f; }
    BehaviourWorld world;
    EnemyData* d;
};

TEST_F(BehaviourDoosy, TurnsOnTheSpotThenWindsUp) {
    // The player 30 degrees off toward increasing yaw, 10 units away.
    d->yaw = 150.0f;
    const double a = 180.0 * M_PI / 180.0;
    world.eye[0] = d->pos[0] + 10.0f * static_cast<float>(std::sin(a));
    world.eye[1] = d->pos[1];
    world.eye[2] = d->pos[2] + 10.0f * static_cast<float>(std::cos(a));
    const float x0 = d->pos[0], z0 = d->pos[2];
    int frames = 0;
    while (d->state != 3 && frames < 100) {
        world.Turn();
        ++frames;
        if (d->state != 3) {
            EXPECT_EQ(d->state, 20) << frames;
            EXPECT_FLOAT_EQ(d->pos[0], x0);
            EXPECT_FLOAT_EQ(d->pos[2], z0);
        }
    }
    // 0.9 degree a frame: 33 turning frames take it 29.7 along, the 34th past.
    EXPECT_EQ(frames, 35);
    EXPECT_EQ(d->timer, 30);
    EXPECT_NEAR(d->yaw, 150.0f + 34 * 0.9f, 1e-3);
}

TEST_F(BehaviourDoosy, AttackTimelineAndAFreeCharge) {
    d->state = 3, d->timer = 30;
    const float z0 = d->pos[2];
    for (int frame = 1; frame <= 29; ++frame) world.Turn();
    // Backing away, 0.7 x speed a frame.
    EXPECT_NEAR(d->pos[2] - z0, 29 * 0.021f, 1e-4);
    EXPECT_EQ(world.SeReq(2, 1), 1);
    const float zWound = d->pos[2];
    world.Turn();  // the call
    EXPECT_EQ(world.SeReq(2, 1), 2);
    EXPECT_FLOAT_EQ(d->pos[2], zWound);
    EXPECT_EQ(d->timer, 0);
    // 200 frames of charge at 4 x speed, nothing met: 24 units.
    for (int frame = 1; frame <= 200; ++frame) {
        world.Turn();
        if (frame < 200) {
            ASSERT_GT(d->timer, -200) << "charge stopped in frame " << frame;
        }
    }
    EXPECT_EQ(d->timer, -200);
    EXPECT_NEAR(zWound - d->pos[2], 24.0f, 1e-3);
    EXPECT_NEAR(d->pos[1], kRest, 1e-4);
    // 100 frames of rest, the last back in state 0.
    const float zCharged = d->pos[2];
    for (int frame = 1; frame <= 99; ++frame) world.Turn();
    EXPECT_EQ(d->state, 3);
    GameRandScript({3});
    world.Turn();
    EXPECT_EQ(d->state, 0);
    EXPECT_FLOAT_EQ(d->pos[2], zCharged);
}

TEST_F(BehaviourDoosy, WhatEndsACharge) {
    using MURLO_COMMON::_Collision;
    enum Stop { WALL, LIVE_ENTRY, DEAD_ENTRY, PLAYER };
    const struct {
        const char* name;
        Stop stop;
        int maxFrames;
    } cases[] = {
        {"a wall right ahead", WALL, 1},
        {"a live entry ahead", LIVE_ENTRY, 6},
        {"a dead entry ahead", DEAD_ENTRY, 6},
        {"the player", PLAYER, 1},
    };
    for (const auto& c : cases) {
        BehaviourWorld w(Room(3, 10));
        EnemyData* e = w.Add(4.0f, kRest, -4.0f, 180.0f, 2);
        w.eye[0] = 100.0f, w.eye[2] = 100.0f;
        if (c.stop == WALL) e->pos[2] = -37.5f;  // the room ends at -38
        if (c.stop == LIVE_ENTRY || c.stop == DEAD_ENTRY) {
            EnemyData* o = w.Add(4.0f, -1.68f, -6.0f, 0.0f, 0);
            o->state = c.stop == DEAD_ENTRY ? 100 : 0;
            o->roll = 180.0f;
        }
        e->state = 3, e->timer = 0;
        int frames = 0;
        while (e->timer > -200 && frames < 50) {
            if (c.stop == PLAYER) {
                _Collision body{};
                body.kind = MURLO_COMMON::COL_CYLINDER;
                body.pos[0] = e->pos[0], body.pos[1] = -1.0f, body.pos[2] = e->pos[2] - 0.5f;
                body.shape.cylinder.radius = 0.4f, body.shape.cylinder.length = 2.0f;
                body.shape.cylinder.pitchOffset = 90.0f;
                MURLO_COMMON::_Item item{};
                float push[3] = {0, 0, 0};
                EXPECT_EQ(w.set.ImpacttoPlayer(&body, &item, push), 50) << c.name;
            }
            if (e->timer <= -200) break;
            w.Turn();
            ++frames;
        }
        EXPECT_LE(frames, c.maxFrames) << c.name;
        EXPECT_EQ(e->timer, -200) << c.name;
        // Then the rest, 100 frames, whatever ended the charge.
        int rest = 0;
        while (e->state == 3 && rest < 200) {
            w.Turn();
            ++rest;
        }
        EXPECT_EQ(rest, 100) << c.name;
    }
}

TEST(BehaviourDoosyBossFloor, DeathSinksWithoutSeparationAndParks) {
    BehaviourWorld world(20);
    world.BossMode() = 2;
    EnemyData* d = world.Add(12.0f, kRest, -12.0f, 0.0f, 2);
    EnemyData* other = world.Add(12.5f, kRest, -12.0f, 0.0f, 2);
    other->inactive = false, other->noFloorCol = false;
    d->inactive = false, d->noFloorCol = false;
    d->state = 100, d->itemKind = 11;
    world.eye[0] = 100.0f, world.eye[2] = 100.0f;
    world.Behave(d);
    EXPECT_FLOAT_EQ(d->collision.shape.sphere.radius, 0.4f);
    EXPECT_TRUE(d->hasItem);  // lies from the first dead frame
    EXPECT_TRUE(d->noFloorCol);
    EXPECT_FLOAT_EQ(d->pos[0], 12.0f);  // no separation from the one beside it
    // Sunk but the item lies: never parked.
    for (int i = 0; i < 200; ++i) world.Behave(d);
    EXPECT_LT(d->pos[1], -3.0f);
    EXPECT_FALSE(d->inactive);
    // Picked up: parked at once, with the bigger sphere a revival keeps.
    d->itemKind = 0, d->hasItem = false;
    world.Behave(d);
    EXPECT_TRUE(d->inactive);
    EXPECT_FLOAT_EQ(d->collision.shape.sphere.radius, 0.5f);
}

}  // namespace

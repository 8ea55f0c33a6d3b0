// The steps every kind shares: the turn test, sensing the player through the
// floor's rays, keeping apart, and parking a dead minion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BehaviourFixture.h"

namespace {

using murlo_test::BehaviourWorld;
using murlo_test::Room;

struct TurnCase {
    const char* name;
    float target, yaw, tolerance;
    int expected;
};

TEST(BehaviourSteps, TurnTestTable) {
    const TurnCase cases[] = {
        {"target 0.7 above: grow", 10.7f, 10.0f, 1.0f, 20},
        {"target 0.7 below: within tolerance", 9.3f, 10.0f, 1.0f, 0},
        {"exactly on target", 10.0f, 10.0f, 1.0f, 0},
        {"F = G = 180: shrink", 190.0f, 10.0f, 1.0f, 30},
        {"across 0 upward", 0.5f, 359.8f, 1.0f, 20},
        {"across 0 downward within tolerance", 359.5f, 0.2f, 1.0f, 0},
        {"across 0 downward beyond tolerance", 355.0f, 0.2f, 1.0f, 30},
        {"target 360 off: aligned", 370.0f, 10.0f, 1.0f, 0},
        {"body target below 0 (180 - 300)", -120.0f, 230.0f, 1.0f, 20},
        {"tau 2.5 takes G 2.4", 7.6f, 10.0f, 2.5f, 0},
        {"tau 2.5 refuses G 2.6", 7.4f, 10.0f, 2.5f, 30},
        {"tau never covers the growing side", 11.0f, 10.0f, 2.5f, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Enemy::TurnTest(c.target, c.yaw, c.tolerance), c.expected) << c.name;
}

// A heading that approaches its target from below overshoots by up to one
// step: 0.7 degree off takes a 0.9-degree turner one frame, a 0.5-degree
// turner two, each landing past the target.
TEST(BehaviourSteps, TurnStepsUntilAligned) {
    const struct {
        float step;
        float tolerance;
        int frames;
        float past;
    } kinds[] = {{0.9f, 1.0f, 1, 0.2f}, {0.5f, 1.0f, 2, 0.3f}, {2.0f, 2.5f, 1, 1.3f}};
    for (const auto& k : kinds) {
        float yaw = 100.0f;
        const float target = 100.7f;
        int frames = 0;
        while (Enemy::TurnTest(target, yaw, k.tolerance) == 20 && frames < 10) {
            yaw += k.step;
            ++frames;
        }
        EXPECT_EQ(frames, k.frames) << "step " << k.step;
        EXPECT_EQ(Enemy::TurnTest(target, yaw, k.tolerance), 0);
        EXPECT_NEAR(yaw - target, k.past, 1e-4) << "step " << k.step;
    }
}

// Angles that are not numbers, or so large that taking 360 off changes
// nothing, must not hang the turn test.
TEST(BehaviourSteps, TurnTestEndsOnAbsurdAngles) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Enemy::TurnTest(inf, 0.0f, 1.0f), 0);
    EXPECT_EQ(Enemy::TurnTest(0.0f, -inf, 1.0f), 0);
    EXPECT_EQ(Enemy::TurnTest(nan, 10.0f, 1.0f), 0);
    const int huge = Enemy::TurnTest(1e30f, 0.0f, 1.0f);
    EXPECT_TRUE(huge == 0 || huge == 20 || huge == 30);
}

// A room of 3 rows by 4 columns; the Boosy stands in cell (0, 0).
class BehaviourSense : public ::testing::Test {
protected:
    BehaviourSense() : world(Grid()) {
        e = world.Add(0.0f, -1.0f, 0.0f, 0.0f, 0);
    }
    static std::vector<std::vector<int>> Grid() {
        auto g = Room(3, 4);
        // A wall between rows 0 and 1 along column 0.
        g[0][0] |= DungeonConst::WALL_ROW_PLUS;
        g[1][0] |= DungeonConst::WALL_ROW_MINUS;
        return g;
    }
    BehaviourWorld world;
    EnemyData* e;
};

TEST_F(BehaviourSense, OpenWallAndTheWallsOwnPlane) {
    struct {
        const char* name;
        float eye[3];
        bool seen;
    } cases[] = {
        {"in the open, along the column", {0.0f, -1.0f, -9.0f}, true},
        {"behind the wall", {4.0f, -1.0f, 0.0f}, false},
        {"on the wall's plane: as far as the wall point", {2.0f, -1.0f, 0.0f}, true},
        {"a hair beyond the wall's plane", {2.001f, -1.0f, 0.0f}, false},
    };
    for (const auto& c : cases) {
        auto sight = EnemyProbe::Sense(world.set, c.eye, e);
        EXPECT_EQ(sight.seen, c.seen) << c.name;
    }
}

TEST_F(BehaviourSense, AnglesAndDistanceTowardTheEye) {
    // Eye 3 units toward -z and 1 above: view yaw 0 (toward -z), pitch up.
    float eye[3] = {0.0f, 0.0f, -3.0f};
    auto sight = EnemyProbe::Sense(world.set, eye, e);
    EXPECT_TRUE(sight.seen);
    EXPECT_NEAR(sight.yaw, 0.0f, 1e-4);
    EXPECT_NEAR(sight.pitch, -std::atan2(1.0, 3.0) * 180.0 / M_PI, 1e-4);
    EXPECT_FLOAT_EQ(sight.dist2, 10.0f);
    // The body turns toward 180 - sight yaw: yaw 180 faces -z.
    EXPECT_EQ(Enemy::TurnTest(180.0f - sight.yaw, 180.0f, 1.0f), 0);

    // The eye on the entry's own point: getAngles' (0, 90), finite throughout.
    float here[3] = {e->pos[0], e->pos[1], e->pos[2]};
    sight = EnemyProbe::Sense(world.set, here, e);
    EXPECT_TRUE(sight.seen);
    EXPECT_EQ(sight.yaw, 0.0f);
    EXPECT_EQ(sight.pitch, 90.0f);

    // An eye that is not a number is not seen.
    float lost[3] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    EXPECT_FALSE(EnemyProbe::Sense(world.set, lost, e).seen);
}

TEST(BehaviourSteps, SeparationRows) {
    BehaviourWorld world(Room(4, 4));
    // Boosy row: radius 0.8 + 0.8, pushed on x and z only.
    EnemyData* a = world.Add(4.0f, -1.0f, -4.0f, 0.0f, 0);
    EnemyData* b = world.Add(5.0f, -0.5f, -4.0f, 0.0f, 0);
    EXPECT_EQ(EnemyProbe::SeparateBoosy(world.set, a), 1);
    const double dy = 0.5, need = 1.6;
    // d = (-1, -0.5, 0), |d| = sqrt(1.25), pushed along d to a length of 1.6.
    const double D = std::sqrt(1.0 + dy * dy);
    EXPECT_NEAR(a->pos[0], 5.0 - 1.0 * need / D, 1e-5);
    EXPECT_FLOAT_EQ(a->pos[1], -1.0f);
    EXPECT_FLOAT_EQ(a->pos[2], -4.0f);
    EXPECT_FLOAT_EQ(a->collision.pos[0], a->pos[0]);

    // Poosy row pushes along y as well.
    EnemyData* p = world.Add(12.0f, 0.0f, -12.0f, 0.0f, 1);
    EnemyData* q = world.Add(12.0f, 0.4f, -12.0f, 0.0f, 1);
    EXPECT_EQ(EnemyProbe::SeparatePoosy(world.set, p), 1);
    EXPECT_NEAR(p->pos[1], 0.4 - 0.8, 1e-6);
    (void)q;

    // A Zoosy counts with its body sphere (0.375), against the other's radius;
    // a Boosy counts a Zoosy by that sphere too.
    EnemyData* z = world.Add(8.0f, -1.0f, -12.0f, 0.0f, 3);
    EnemyData* near = world.Add(9.0f, -1.0f, -12.0f, 0.0f, 0);
    EXPECT_EQ(EnemyProbe::SeparateZoosy(world.set, z), 1);
    EXPECT_NEAR(near->pos[0] - z->pos[0], 0.375 + 0.8, 1e-5);
    near->pos[0] = z->pos[0] + 1.1f;
    EXPECT_EQ(EnemyProbe::SeparateBoosy(world.set, near), 1);
    EXPECT_NEAR(near->pos[0] - z->pos[0], 1.175, 1e-5);

    // Parked entries are not there; dead ones are.
    b->inactive = true;
    a->pos[0] = 5.0f;
    EXPECT_EQ(EnemyProbe::SeparateBoosy(world.set, a), 0);
    b->inactive = false;
    b->state = 100;
    EXPECT_EQ(EnemyProbe::SeparateBoosy(world.set, a), 1);
}

// The final boss's five records stand on one point: no direction to push,
// and no division by a zero distance.
TEST(BehaviourSteps, SeparationSkipsCentresOnOnePoint) {
    BehaviourWorld world(Room(3, 3));
    EnemyData* a = world.Add(4.0f, -1.0f, -4.0f, 0.0f, 0);
    world.Add(4.0f, -1.0f, -4.0f, 0.0f, 0);
    EXPECT_EQ(EnemyProbe::SeparateBoosy(world.set, a), 1);
    EXPECT_EQ(a->pos[0], 4.0f);
    EXPECT_EQ(a->pos[1], -1.0f);
    EXPECT_EQ(a->pos[2], -4.0f);
}

// Parking draws the row, then the column, of the boss room.
TEST(BehaviourSteps, RecycleParksInTheBossRoomByTwoDraws) {
    BehaviourWorld world(10);
    world.BossMode() = 1;
    EnemyData* e = world.Add(12.0f, -2.5f, -20.0f, 0.0f, 0);
    e->inactive = false;
    e->noFloorCol = false;
    e->state = 100;

    EXPECT_FALSE(EnemyProbe::Recycle(world.set, e));  // still above -3
    EXPECT_TRUE(e->noFloorCol);
    e->hasItem = true;
    e->pos[1] = -3.5f;
    EXPECT_FALSE(EnemyProbe::Recycle(world.set, e));  // the item still lies there
    EXPECT_FALSE(e->inactive);

    e->hasItem = false;
    GameSrand(77);
    const int row = GameRand() % 5 + 1;
    const int col = GameRand() % 5 + 2;
    GameSrand(77);
    EXPECT_TRUE(EnemyProbe::Recycle(world.set, e));
    EXPECT_TRUE(e->inactive);
    EXPECT_FLOAT_EQ(e->pos[0], 4.0f * row);
    EXPECT_FLOAT_EQ(e->pos[2], -4.0f * col);
    EXPECT_FLOAT_EQ(e->pos[1], -3.5f);
}

}  // namespace

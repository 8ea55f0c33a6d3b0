// The enemy set's records: placement of a floor's enemies, the kinds' bodies,
// the end-of-floor count, the boss query and the collision record.
#include <cmath>
#include <set>
#include <utility>

#include "EnemyFixture.h"

using namespace MURLO_COMMON;

namespace {

// The cell an enemy stands on.
std::pair<int, int> CellOf(const EnemyData* e) {
    // Undoes the grid's 4-unit pitch: rows run along +x and columns along -z, so a body at (4, -4)
    // is on cell (1, 1). Rounding absorbs float error before the pair is used as a key.
    return {static_cast<int>(std::lround(e->pos[0] / 4.0f)), static_cast<int>(std::lround(-e->pos[2] / 4.0f))};
}

}  // namespace

// The request for 25 is above the cap, so the count may fall short of it. The seeds fix both the
// map and the draws, which makes a failure repeatable.
TEST_F(EnemyTest, EnemyPlacementStaysOnDistinctFloorCellsAndCapsAtTwenty) {
    t.Generated(1234567, 15);
    GameSrand(99);
    int placed = set.Add(25, 15);
    EXPECT_GT(placed, 0);
    EXPECT_LE(placed, Enemy::MaxEnemyNumber);
    // Add's return value has to match the list, since the checks below walk the list and not the
    // count.
    ASSERT_EQ(static_cast<int>(Enemies().size()), placed);
    std::set<std::pair<int, int>> cells;
    for (EnemyData* e : Enemies()) {
        auto c = CellOf(e);
        EXPECT_TRUE(t.floor.isFloor(c.first, c.second)) << c.first << "," << c.second;
        // insert reports false in its second member when the cell is already in the set, which is
        // how a shared cell shows up.
        EXPECT_TRUE(cells.insert(c).second) << "two enemies on " << c.first << "," << c.second;
        EXPECT_TRUE(e->type == 0 || e->type == 1 || e->type == 2) << e->type;
    }
    EXPECT_EQ(EnemyProbe::BossMode(set), 0);
}

TEST_F(EnemyTest, EnemyPlacementOnAFloorWithFewCellsPlacesOnePerCell) {
    const int N = DungeonConst::FLOOR_NONE;
    // Four floor cells, one of them the start: three can take an enemy.
    t.Grid({{0, 0, N}, {0, 0, N}, {N, N, N}}, 0, 0);
    GameSrand(5);
    // The result is the number placed, not the number asked for: ten are requested, but each enemy
    // takes a cell of its own and the start is barred.
    EXPECT_EQ(set.Add(10, 3), 3);
    std::set<std::pair<int, int>> cells;
    for (EnemyData* e : Enemies()) cells.insert(CellOf(e));
    // Comparing whole sets leaves the order of placement out of it, so the seed does not matter
    // here.
    EXPECT_EQ(cells, (std::set<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(EnemyTest, EnemyPlacementOnAFloorWithoutCellsDrawsNothing) {
    // The grids exist but no map was ever set: 0 x 0.
    GameRandScript({7});
    EXPECT_EQ(set.Add(5, 3), 0);
    EXPECT_TRUE(Enemies().empty());
    // The scripted 7 is still waiting, so Add returned before its first draw instead of looking
    // for a cell that cannot exist.
    EXPECT_EQ(GameRandScriptRemaining(), 1);
}

// The draws of one placed enemy: row and column per try, the type, the yaw,
// then the record's timer and item roll.
TEST_F(EnemyTest, EnemyPlacementDrawsInOrder) {
    struct Case {
        int floor, typeDraw, type;
    };
    // The same draw means different kinds on different floors: a 1 gives type 1 on floor 5 but
    // type 2 on floors 15 and 25.
    const Case cases[] = {{5, 0, 0}, {5, 1, 1}, {15, 0, 0}, {15, 1, 2}, {15, 2, 1},
                          {25, 1, 2}, {25, 2, 1}, {25, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor * 10 + c.typeDraw);
        OpenGrid(2, 2);
        // try 1: (0, 0), the start; try 2: (1, 1); type; yaw 123; timer 50 + 10;
        // item roll 0 (meat) with 30 + 5.
        GameRandScript({0, 0, 1, 1, c.typeDraw, 123, 10, 0, 5});
        ASSERT_EQ(set.Add(1, c.floor), 1);
        // All nine values are used up. The rejected start cell costs its row and column draws
        // only; the type is drawn once a cell has been accepted.
        EXPECT_EQ(GameRandScriptRemaining(), 0);
        EnemyData* e = Enemies().back();
        EXPECT_EQ(e->type, c.type);
        EXPECT_FLOAT_EQ(e->pos[0], 4.0f);
        EXPECT_FLOAT_EQ(e->pos[2], -4.0f);
        EXPECT_FLOAT_EQ(e->yaw, 123.0f);
        EXPECT_FLOAT_EQ(e->collision.yaw, 123.0f);
        EXPECT_EQ(e->timer, 60);
        EXPECT_EQ(e->itemKind, ITEM_MEAT);
        EXPECT_EQ(e->itemAmount, 35);
        // Placement only records what the roll gave. hasItem stays false, and it is this flag, not
        // itemKind, that marks an item as there to be taken.
        EXPECT_FALSE(e->hasItem);
        set.Clear();
    }
}

TEST_F(EnemyTest, EnemyItemRollGivesMeatBulletsOrNothing) {
    struct Case {
        int roll, kind, amount;
    };
    // Add with an explicit position and yaw draws only the timer, the roll and, for meat, an
    // amount: roll 1 with 29 gives 30 + 29 = 59. Rolls 2 and 3 give a single bullet without a
    // further draw.
    for (const Case& c : {Case{1, ITEM_MEAT, 59}, Case{2, ITEM_SP_BULLET, 1}, Case{3, ITEM_SP_BULLET, 1},
                          Case{4, ITEM_NONE, 0}, Case{9, ITEM_NONE, 0}}) {
        SCOPED_TRACE(c.roll);
        GameRandScript({0, c.roll, 29});
        EnemyData* e = Add(0, 0, 0, 0);
        EXPECT_EQ(e->itemKind, c.kind);
        EXPECT_EQ(e->itemAmount, c.amount);
        // Only meat (rolls 0 and 1) consumes the third value; for the other rolls the 29 must be
        // left over.
        EXPECT_EQ(GameRandScriptRemaining(), c.roll < 2 ? 0 : 1);
        GameRandScript({});
    }
}

TEST_F(EnemyTest, EnemyBossFloorTenMakesTheBossAndFiveParkedMinions) {
    t.Boss(10);
    GameSrand(42);
    // A boss floor returns 0 although six enemies are listed, so the result cannot serve as the
    // size of the list here.
    EXPECT_EQ(set.Add(15, 10), 0);
    // The draws: the boss's timer, then per minion its yaw and its timer.
    GameSrand(42);
    // Reseeding with 42 replays the sequence Add has just consumed. The calls must keep Add's
    // order, yaw before timer for each minion; an extra draw such as an item roll would shift
    // every later value.
    int bossTimer = GameRand() % 50 + 50;
    int yaws[5], timers[5];
    for (int i = 0; i < 5; ++i) {
        yaws[i] = GameRand() % 360;
        timers[i] = GameRand() % 50 + 50;
    }

    ASSERT_EQ(Enemies().size(), 6u);
    EnemyData* boss = Enemies().front();
    EXPECT_EQ(boss->type, 10);
    EXPECT_EQ(boss->bossState, 1);
    EXPECT_FALSE(boss->inactive);
    EXPECT_FALSE(boss->noFloorCol);
    EXPECT_EQ(boss->timer, bossTimer);
    EXPECT_FLOAT_EQ(boss->pos[0], 12.0f);
    EXPECT_FLOAT_EQ(boss->pos[2], -20.0f);
    int i = 0;
    // The boss is listed first, so the minions start at the second entry. They stand at x = 4, 8,
    // 12, 16 and 20 on the boss's own z.
    for (auto it = std::next(Enemies().begin()); it != Enemies().end(); ++it, ++i) {
        EnemyData* m = *it;
        SCOPED_TRACE(i);
        EXPECT_EQ(m->type, 0);
        EXPECT_TRUE(m->inactive);
        EXPECT_TRUE(m->noFloorCol);
        EXPECT_FALSE(m->hasItem);
        EXPECT_EQ(m->itemKind, ITEM_NONE);
        EXPECT_EQ(m->itemAmount, 0);
        EXPECT_FLOAT_EQ(m->pos[0], 4.0f * (i + 1));
        EXPECT_FLOAT_EQ(m->pos[2], -20.0f);
        EXPECT_FLOAT_EQ(m->yaw, static_cast<float>(yaws[i]));
        EXPECT_EQ(m->timer, timers[i]);
    }
    EXPECT_EQ(EnemyProbe::BossMode(set), 1);
    EXPECT_EQ(EnemyProbe::ReviveTimer(set), 0);
    EXPECT_EQ(set.StateBoss(), 1);

    // The next normal floor is normal again: items are rolled.
    set.Clear();
    OpenGrid(2, 2);
    // Cell (1, 1), type, yaw, timer, item roll, amount. Had the boss mode survived, the roll would
    // be skipped as it is for the minions and no meat would be recorded.
    GameRandScript({1, 1, 0, 0, 7, 0, 3});
    ASSERT_EQ(set.Add(1, 11), 1);
    EXPECT_EQ(EnemyProbe::BossMode(set), 0);
    EXPECT_EQ(Enemies().front()->itemKind, ITEM_MEAT);
    EXPECT_FALSE(Enemies().front()->inactive);
    EXPECT_EQ(set.StateBoss(), 0);
}

TEST_F(EnemyTest, EnemyFinalBossIsFivePartsAtOnePoint) {
    t.Boss(30);
    GameSrand(1);
    EXPECT_EQ(set.Add(35, 30), 0);
    ASSERT_EQ(Enemies().size(), 5u);
    int type = 20;
    for (EnemyData* e : Enemies()) {
        SCOPED_TRACE(type);
        // The increment checks the order as well as the kinds: the parts must be listed as 20, 21,
        // 22, 23, 24.
        EXPECT_EQ(e->type, type++);
        EXPECT_FLOAT_EQ(e->pos[0], 12.0f);
        EXPECT_FLOAT_EQ(e->pos[1], 0.8f);
        EXPECT_FLOAT_EQ(e->pos[2], -20.0f);
        EXPECT_FLOAT_EQ(e->yaw, 180.0f);
        EXPECT_FALSE(e->inactive);
        EXPECT_TRUE(e->noFloorCol);
        EXPECT_EQ(e->itemKind, ITEM_NONE);
        EXPECT_EQ(e->bossState, e->type == 20 ? 1 : 0);
    }
    EXPECT_EQ(Enemies().front()->shellLastAttack, 201);
    EXPECT_EQ(set.StateBoss(), 1);
    // StateBoss follows the boss's own record, so a change to bossState shows at the next query
    // with no update in between.
    Enemies().front()->bossState = 3;
    EXPECT_EQ(set.StateBoss(), 3);
}

// Every kind's numbers and the sphere groups of its body.
TEST_F(EnemyTest, EnemyKindTable) {
    struct Kind {
        int type, hp;
        float radius, speed, y;
        int shape;
        std::vector<float> radii, yawOffsets, pitchOffsets, distances;  // or the one radius
    };
    // Types 0 and 10 share proportions, 0.37, 0.4 and 0.35 of the radius, so 3.2 gives 1.184, 1.28
    // and 1.12. The distances do not scale: both keep 0.4, 0 and -0.4.
    const std::vector<Kind> kinds = {
        {0, 5, 0.8f, 0.01f, -4, COL_SPHERES, {0.296f, 0.32f, 0.28f}, {0, 0, 0}, {0, 0, 0}, {0.4f, 0, -0.4f}},
        {10, 100, 3.2f, 0.01f, -4, COL_SPHERES, {1.184f, 1.28f, 1.12f}, {0, 0, 0}, {0, 0, 0}, {0.4f, 0, -0.4f}},
        {1, 3, 0.4f, 0.01f, 1, COL_SPHERES, {0.14f, 0.2f, 0.14f}, {0, 0, 0}, {90, 90, 90}, {0.25f, 0, -0.25f}},
        {3, 6, 1.5f, 0.01f, -4, COL_SPHERES, {0.3f, 0.375f}, {0, 0}, {90, 0}, {1.2f, 0}},
        {2, 7, 0.65f, 0.03f, -4, COL_SPHERE, {0.45f}, {}, {}, {}},
        {11, 150, 2.5f, 0.02f, -4, COL_SPHERE, {1.8f}, {}, {}, {}},
        {20, 150, 2.0f, 0.0f, 0.8f, COL_SPHERES, {0.4f, 0.4f, 0.4f, 0.3f, 0.3f, 0.3f, 0.24f},
         std::vector<float>(7, 90), std::vector<float>(7, -90), {0, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 1.8f}},
        {23, 1, 2.0f, 0.0f, 0.8f, COL_SPHERES, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.12f},
         std::vector<float>(9, 90), std::vector<float>(9, -90), {0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f}},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.type);
        EnemyData* e = Add(8, -4, 30, k.type);
        EXPECT_EQ(e->HP, k.hp);
        EXPECT_FLOAT_EQ(e->radius, k.radius);
        EXPECT_FLOAT_EQ(e->speed, k.speed);
        EXPECT_FLOAT_EQ(e->pos[1], k.y);
        EXPECT_FLOAT_EQ(e->collision.pos[1], k.y);
        ASSERT_EQ(e->collision.kind, k.shape);
        if (k.shape == COL_SPHERE) {
            EXPECT_FLOAT_EQ(e->collision.shape.sphere.radius, k.radii[0]);
            continue;
        }
        const _ColSpheres& g = e->collision.shape.spheres;
        // Must stop the test on a mismatch, because the loop below indexes the expected vectors by
        // the body's own count.
        ASSERT_EQ(g.count, static_cast<int>(k.radii.size()));
        for (int i = 0; i < g.count; ++i) {
            EXPECT_NEAR(g.radii[i], k.radii[i], 1e-6f) << i;
            EXPECT_FLOAT_EQ(g.yawOffsets[i], k.yawOffsets[i]) << i;
            EXPECT_FLOAT_EQ(g.pitchOffsets[i], k.pitchOffsets[i]) << i;
            EXPECT_NEAR(g.distances[i], k.distances[i], 1e-6f) << i;
        }
    }
    // A type the game never makes gets the common fields and no body.
    EnemyData* odd = Add(0, 0, 0, 7);
    EXPECT_EQ(odd->collision.kind, 0);
    EXPECT_EQ(odd->HP, 0);
}

TEST_F(EnemyTest, EnemySetCollisionPitchByType) {
    struct Case {
        int type;
        float tilt, roll, pitchBefore, pitchAfter;
    };
    // Type 1 takes the negated tilt, 21 and 24 add the roll (180 - 33 = 147), 0 and 10 keep the
    // pitch they had, and the rest take the tilt alone.
    const Case cases[] = {{1, 10, 0, 0, -10}, {21, 30, 20, 0, 50}, {24, 180, -33, 0, 147},
                          {0, 10, 5, 7, 7},   {10, 10, 5, -3, -3}, {2, 15, 3, 0, 15},
                          {3, 12, 40, 0, 12}, {20, 8, 4, 0, 8},    {11, -5, 1, 0, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EnemyData* e = Add(0, 0, 0, c.type);
        // Moves the record after Add, so the collision still holds the old place until
        // setCollision copies the new one.
        e->pos[0] = 1.5f, e->pos[1] = -1.25f, e->pos[2] = -7.0f;
        e->yaw = 200.0f;
        e->tilt = c.tilt;
        e->roll = c.roll;
        e->collision.pitch = c.pitchBefore;
        EXPECT_EQ(set.setCollision(e), 0);
        EXPECT_FLOAT_EQ(e->collision.pitch, c.pitchAfter);
        EXPECT_FLOAT_EQ(e->collision.yaw, 200.0f);
        EXPECT_FLOAT_EQ(e->collision.pos[0], 1.5f);
        EXPECT_FLOAT_EQ(e->collision.pos[1], -1.25f);
        EXPECT_FLOAT_EQ(e->collision.pos[2], -7.0f);
    }
}

TEST_F(EnemyTest, EnemyClearCountsTheDeadOfNormalFloorsOnly) {
    EXPECT_EQ(set.Clear(), 0);  // nothing listed
    EXPECT_EQ(set.StateBoss(), 0);

    GameSrand(3);
    for (int i = 0; i < 5; ++i) Add(4.0f * i, 0, 0, i % 2);
    int i = 0;
    // The first three get state 100, which Clear counts as dead; the two in state 1 are removed
    // without being counted.
    for (EnemyData* e : Enemies()) e->state = (i++ < 3) ? 100 : 1;
    // The set takes ownership of the bullet: the test never deletes it and only checks that Clear
    // empties the list.
    Bullets().push_back(new Bullet());
    lines.clear();
    EXPECT_EQ(set.Clear(), 3);
    EXPECT_TRUE(Enemies().empty());
    EXPECT_TRUE(Bullets().empty());
    // Every voice of the floor is silenced, the final boss's are left.
    const std::vector<std::string> stops = {
        "stop boosy-attack",      "stop boosy-damaged",  "stop boosy-dead",         "stop poosy-attack",
        "stop poosy-damaged",     "stop poosy-dead",     "stop doosy-attack",       "stop doosy-damaged",
        "stop doosy-dead",        "stop zoosy-attack",   "stop zoosy-damaged",      "stop zoosy-dead",
        "stop big-boosy-damaged", "stop big-boosy-dead", "stop big-doosy-run-over", "stop big-doosy-damaged",
        "stop big-doosy-dead"};
    EXPECT_EQ(lines, stops);

    t.Boss(10);
    set.Add(15, 10);
    for (EnemyData* e : Enemies()) e->state = 100;
    // All six are dead, yet a boss floor adds nothing to the count, while the list is emptied just
    // the same.
    EXPECT_EQ(set.Clear(), 0);
    EXPECT_TRUE(Enemies().empty());
}

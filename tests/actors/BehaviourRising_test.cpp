// Minions that rise through the boss room's floor on floors 10 and 20, where
// the floor's push-out leaves them alone until they stand: the separation
// still touches them and pushes them off the boss, but never through the
// room's walls into solid cells, where no shot could reach them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "BehaviourFixture.h"

namespace {

using murlo_test::BehaviourWorld;

// The boss room of the fixed map: rows 1 to 5 and columns 2 to 6.
const float kRoomX[2] = {2.0f, 22.0f};
const float kRoomZ[2] = {-26.0f, -6.0f};

struct Rise {
    EnemyData* boss;
    EnemyData* minion;
};

// The floor's boss at (x, z) facing yaw, waiting unseen, and one minion of
// its floor parked at the centre of cell (row, col), due to rise at once.
Rise Engage(BehaviourWorld& world, int floor, float x, float z, float yaw, int row, int col) {
    world.BossMode() = 1;  // the floor's minions are added parked
    EnemyData* boss = world.Add(x, floor == 10 ? -0.8f : -0.2f, z, yaw, floor == 10 ? 10 : 11);
    EnemyData* minion = world.Add(0.0f, -3.0f, 0.0f, 0.0f, floor == 10 ? 0 : 2);
    int cell[3] = {row, 0, col};
    float at[3];
    EnemyProbe::Floor(world.set)->getMaptoWorld(cell, at);
    minion->pos[0] = at[0];
    minion->pos[2] = at[2];
    world.BossMode() = 2;
    EnemyProbe::ReviveTimer(world.set) = 0;
    world.eye[0] = 100.0f, world.eye[1] = 0.0f, world.eye[2] = 100.0f;  // out of every sight
    return {boss, minion};
}

// Whether (x, z) lies in an open cell of the map.
bool InOpenCell(BehaviourWorld& world, const float pos[3]) {
    const DungeonFloor* floor = EnemyProbe::Floor(world.set);
    float p[3] = {pos[0], pos[1], pos[2]};
    int cell[3];
    floor->getWorldtoMap(p, cell);
    int rows = 0, cols = 0;
    floor->MapSize(&rows, &cols);
    if (cell[0] < 0 || cell[0] >= rows || cell[2] < 0 || cell[2] >= cols) return false;
    return (floor->CellCode(cell[0], cell[2]) & DungeonConst::FLOOR_NONE) == 0;
}

bool InRoom(const float pos[3]) {
    return pos[0] > kRoomX[0] && pos[0] < kRoomX[1] && pos[2] > kRoomZ[0] && pos[2] < kRoomZ[1];
}

TEST(BehaviourRising, TheBossPushesARisingMinionAlongButNotThroughTheWall) {
    const struct {
        const char* name;
        int floor;
        float bossX, bossZ;
        int row, col;  // the parking cell
        int axis;      // the axis the push runs along (0 x, 2 z)
        float wall;    // the wall the push runs toward, or 0 mid room
    } cases[] = {
        // Cell (1, 4) at x 4, the wall at x 2; the boss 0.5 farther in.
        {"floor 10, by the wall at x 2", 10, 4.5f, -16.0f, 1, 4, 0, 2.0f},
        // Cell (3, 2) at z -8, the wall at z -6; the boss 0.3 farther in.
        {"floor 20, by the wall at z -6", 20, 12.0f, -8.3f, 3, 2, 2, -6.0f},
        {"floor 10, mid room", 10, 12.5f, -16.0f, 3, 4, 0, 0.0f},
        {"floor 20, mid room", 20, 12.0f, -16.3f, 3, 4, 2, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BehaviourWorld world(c.floor);
        GameSrand(5);
        const Rise r = Engage(world, c.floor, c.bossX, c.bossZ, 0.0f, c.row, c.col);
        const float start[3] = {r.minion->pos[0], -3.0f + 0.03f - 0.01f, r.minion->pos[2]};
        float risen = start[c.axis];  // where the last frame of the rise left it
        world.Turn();
        ASSERT_EQ(r.minion->state, 101) << "it rose this frame";
        ASSERT_TRUE(r.minion->noFloorCol);
        // The separation's push off the boss where it stood in this frame.
        double d[3], D2 = 0;
        for (int a = 0; a < 3; ++a) {
            d[a] = static_cast<double>(start[a]) - r.boss->pos[a];
            D2 += d[a] * d[a];
        }
        const double R = static_cast<double>(r.boss->radius) + r.minion->radius;
        ASSERT_GT(R * R, D2) << "they touch";
        const double push = d[c.axis] * (R - std::sqrt(D2)) / std::sqrt(D2);
        const int across = c.axis == 0 ? 2 : 0;
        EXPECT_FLOAT_EQ(r.minion->pos[across], start[across]) << "pushed straight off the boss";
        EXPECT_NEAR(r.minion->pos[c.axis], start[c.axis] + push, 1e-4) << "the first push is the whole push";
        bool inside = true;
        for (int frame = 2; frame <= 200 && inside; ++frame) {
            world.Turn();
            inside = InRoom(r.minion->pos);
            EXPECT_TRUE(inside) << "frame " << frame << " at " << r.minion->pos[0] << ", " << r.minion->pos[2];
            if (r.minion->state == 101) risen = r.minion->pos[c.axis];
        }
        if (!inside) continue;
        if (c.wall != 0.0f) {
            EXPECT_LT(std::fabs(risen - c.wall), 0.6f) << "pushed up to the wall";
        }
        EXPECT_NE(r.minion->state, 101) << "it stands on the floor";
        EXPECT_FALSE(r.minion->noFloorCol);
        EXPECT_TRUE(InRoom(r.minion->pos));
    }
}

// Random boss positions and headings in the room and random parking cells,
// a fixed seed: every minion rises and stands inside the room.
TEST(BehaviourRising, ASurveyOfBossPlacesAndParkingCellsLeavesEveryMinionInTheRoom) {
    for (int floor : {10, 20}) {
        std::mt19937 random(20261216u + floor);
        std::uniform_real_distribution<float> x(kRoomX[0] + 1.3f, kRoomX[1] - 1.3f), z(kRoomZ[0] + 1.3f, kRoomZ[1] - 1.3f),
            yaw(0.0f, 360.0f);
        std::uniform_int_distribution<int> row(1, 5), col(2, 6);
        int outside = 0;
        for (int trial = 0; trial < 300; ++trial) {
            BehaviourWorld world(floor);
            GameSrand(static_cast<unsigned>(trial));
            const float bx = x(random), bz = z(random), by = yaw(random);
            const int pr = row(random), pc = col(random);
            const Rise r = Engage(world, floor, bx, bz, by, pr, pc);
            bool left = false;
            for (int frame = 0; frame < 150 && !left; ++frame) {
                world.Turn();
                left = !InOpenCell(world, r.minion->pos) || !InRoom(r.minion->pos);
            }
            if (left) {
                ++outside;
                ADD_FAILURE() << "floor " << floor << ": the boss at " << bx << ", " << bz << " yaw " << by
                              << ", parked at (" << pr << ", " << pc << "), the minion ended at "
                              << r.minion->pos[0] << ", " << r.minion->pos[2];
            }
        }
        EXPECT_EQ(outside, 0) << "floor " << floor;
    }
}

}  // namespace

// What can be seen from the player's cell: rooms, corridors, doors, stairs.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "FloorFixture.h"

using namespace DungeonConst;
using murlo_test::CellPoint;
using murlo_test::TestFloor;

namespace {

const int N = FLOOR_NONE;
typedef std::set<std::pair<int, int>> Cells;

Cells VisibleFrom(TestFloor& t, int row, int col) {
    float p[3];
    CellPoint(row, col, 0.1f, -0.2f, -0.6f, p);
    t.floor.SetDrawArea(p, 123.0f);
    Cells seen;
    for (int r = 0; r < t.Rows(); ++r)
        for (int c = 0; c < t.Cols(); ++c)
            if (t.floor.VisibleCode(r, c) != FLOOR_NONE) seen.insert({r, c});
    return seen;
}

Cells Block(int r0, int r1, int c0, int c1) {
    Cells cells;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) cells.insert({r, c});
    return cells;
}

}  // namespace

TEST(DungeonFloorVisibility, BossFloorRoomCubicleAndStair) {
    TestFloor t;
    t.Boss();
    EXPECT_EQ(VisibleFrom(t, 3, 4), Block(1, 5, 2, 6));
    EXPECT_EQ(VisibleFrom(t, 1, 2), Block(1, 5, 2, 6));
    EXPECT_EQ(VisibleFrom(t, 3, 1), Cells({{3, 1}}));
    // From the stair only its access side is open; its entry keeps its own code.
    EXPECT_EQ(VisibleFrom(t, 3, 8), Cells({{3, 7}, {3, 8}}));
    EXPECT_EQ(t.floor.VisibleCode(3, 8), 0x201);
    EXPECT_EQ(t.floor.VisibleCode(3, 7), 0x2E);
    EXPECT_EQ(VisibleFrom(t, 3, 7), Cells({{3, 7}, {3, 8}}));

    // Visible entries are copies of the map's codes.
    VisibleFrom(t, 3, 4);
    EXPECT_EQ(t.floor.VisibleCode(3, 2), 0x22);
    EXPECT_EQ(t.floor.VisibleCode(5, 6), 0x05);
    float own[3], solid[3], behindDoor[3];
    CellPoint(3, 4, 0.0f, 0.0f, 0.0f, own);
    CellPoint(0, 0, 0.0f, 0.0f, 0.0f, solid);
    CellPoint(3, 7, 0.0f, 0.0f, 0.0f, behindDoor);
    EXPECT_TRUE(t.floor.isVisibleMap(own));
    EXPECT_FALSE(t.floor.isVisibleMap(solid));
    EXPECT_FALSE(t.floor.isVisibleMap(behindDoor));
}

TEST(DungeonFloorVisibility, DoorsStopTheScanOpenSidesDoNot) {
    TestFloor t;
    // A 2 x 2 room with a door into a corridor of three cells.
    t.Grid({{N, N, N, N, N, N, N},
            {N, 0x0A, 0x19, 0x2E, 0x0C, 0x0D, N},
            {N, 0x06, 0x05, N, N, N, N},
            {N, N, N, N, N, N, N}});
    EXPECT_EQ(VisibleFrom(t, 2, 1), Block(1, 2, 1, 2));
    EXPECT_EQ(VisibleFrom(t, 1, 4), Block(1, 1, 3, 5));

    // The same room opening onto the corridor: one area.
    t.Grid({{N, N, N, N, N, N, N},
            {N, 0x0A, 0x08, 0x0C, 0x0C, 0x0D, N},
            {N, 0x06, 0x05, N, N, N, N},
            {N, N, N, N, N, N, N}});
    Cells all = Block(1, 2, 1, 2);
    Cells corridor = Block(1, 1, 3, 5);
    all.insert(corridor.begin(), corridor.end());
    EXPECT_EQ(VisibleFrom(t, 2, 1), all);
    EXPECT_EQ(VisibleFrom(t, 1, 5), all);
}

TEST(DungeonFloorVisibility, StairSidesLeakFromTheAccessCellOnly) {
    TestFloor t;
    // Access corridor (2,1)-(2,2), stair (2,3) toward column + 1, and two closed
    // cells beside the stair behind its side walls.
    t.Grid({{N, N, N, N, N},
            {N, N, N, 0x0F, N},
            {N, 0x0E, 0x0C, 0x201, N},
            {N, N, N, 0x0F, N},
            {N, N, N, N, N}});
    EXPECT_EQ(VisibleFrom(t, 2, 1), Cells({{2, 1}, {2, 2}, {2, 3}, {1, 3}, {3, 3}}));
    EXPECT_EQ(VisibleFrom(t, 2, 3), Cells({{2, 1}, {2, 2}, {2, 3}}));
    EXPECT_EQ(t.floor.VisibleCode(2, 3), 0x201);
}

TEST(DungeonFloorVisibility, PositionsOffTheMapShowNothing) {
    TestFloor t;
    t.Boss();
    for (float x : {-100.0f, 40.0f, 1e9f}) {
        float p[3] = {x, 0.0f, -100.0f};
        t.floor.SetDrawArea(p, 0.0f);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 11; ++c) EXPECT_EQ(t.floor.VisibleCode(r, c), FLOOR_NONE);
    }
}

// On generated floors the scan never sees through a wall or a door except past
// a stair's sides, and always sees the open neighbours of the player's cell.
TEST(DungeonFloorVisibility, GeneratedFloorsSeeOnlyTheirOpenArea) {
    std::mt19937 rng(8);
    for (int clock = 0; clock < 40; ++clock) {
        TestFloor t;
        t.Generated(1000 + 7919 * clock);
        std::vector<std::pair<int, int>> floors;
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c)
                if (!(t.floor.CellCode(r, c) & (FLOOR_NONE | FLOOR_STEP))) floors.push_back({r, c});
        ASSERT_FALSE(floors.empty());
        for (int k = 0; k < 5; ++k) {
            auto [r0, c0] = floors[rng() % floors.size()];
            // Cells joined to the player's cell through open sides.
            Cells open;
            std::vector<std::pair<int, int>> todo = {{r0, c0}};
            while (!todo.empty()) {
                auto [r, c] = todo.back();
                todo.pop_back();
                if (!open.insert({r, c}).second) continue;
                int v = t.floor.CellCode(r, c);
                if (v & FLOOR_STEP) continue;
                if (!(v & WALL_COL_PLUS)) todo.push_back({r, c + 1});
                if (!(v & WALL_COL_MINUS)) todo.push_back({r, c - 1});
                if (!(v & WALL_ROW_PLUS)) todo.push_back({r + 1, c});
                if (!(v & WALL_ROW_MINUS)) todo.push_back({r - 1, c});
            }
            Cells seen = VisibleFrom(t, r0, c0);
            ASSERT_TRUE(seen.count({r0, c0}));
            for (auto cell : seen) {
                bool besideStair = false;
                for (auto o : open)
                    if ((t.floor.CellCode(o.first, o.second) & FLOOR_STEP) &&
                        std::abs(o.first - cell.first) + std::abs(o.second - cell.second) == 1)
                        besideStair = true;
                ASSERT_TRUE(open.count(cell) || besideStair)
                    << "clock " << clock << " from " << r0 << "," << c0 << " sees " << cell.first
                    << "," << cell.second;
            }
            int v = t.floor.CellCode(r0, c0);
            EXPECT_TRUE((v & WALL_COL_PLUS) || seen.count({r0, c0 + 1}));
            EXPECT_TRUE((v & WALL_COL_MINUS) || seen.count({r0, c0 - 1}));
            EXPECT_TRUE((v & WALL_ROW_PLUS) || seen.count({r0 + 1, c0}));
            EXPECT_TRUE((v & WALL_ROW_MINUS) || seen.count({r0 - 1, c0}));
        }
    }
}

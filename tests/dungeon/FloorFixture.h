// Floors for the dungeon tests, set up without a window: the grids alone,
// then a generated map under a fixed clock, the boss map, or a hand-made grid.
#pragma once

#include <cmath>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "dungeon/Collision.h"
#include "dungeon/DungeonConst.h"
#include "dungeon/DungeonFloor.h"
#include "dungeon/DungeonMake.h"

namespace murlo_test {

// A floor whose grids exist (no textures, no lists); freed on destruction.
class TestFloor {
public:
    TestFloor() { floor.AllocateGrids(); }
    ~TestFloor() { floor.ReleaseGrids(); }
    TestFloor(const TestFloor&) = delete;
    TestFloor& operator=(const TestFloor&) = delete;

    // SetMap of a generated floor with the generator's clock held at `clock`.
    void Generated(std::time_t clock, int floorNumber = 1) {
        DungeonMake::SetClockSource([clock] { return clock; });
        floor.SetMap(start, floorNumber);
        DungeonMake::SetClockSource(nullptr);
    }
    void Boss(int floorNumber = 10) { floor.SetMap(start, floorNumber); }
    // Rows of cell codes, all of the same length.
    void Grid(std::initializer_list<std::vector<int>> grid, int startRow = 0, int startCol = 0) {
        std::vector<int> cells;
        int rows = 0, cols = 0;
        for (const auto& row : grid) {
            cols = static_cast<int>(row.size());
            cells.insert(cells.end(), row.begin(), row.end());
            ++rows;
        }
        floor.SetCustomMap(cells.data(), rows, cols, startRow, startCol);
    }
    int Rows() const {
        int r, c;
        floor.MapSize(&r, &c);
        return r;
    }
    int Cols() const {
        int r, c;
        floor.MapSize(&r, &c);
        return c;
    }

    DungeonFloor floor;
    float start[3] = {0, 0, 0};
};

// World position of a cell-local point (r, s) of cell (row, col) at height y.
inline void CellPoint(int row, int col, float r, float s, float y, float out[3]) {
    out[0] = 4.0f * row + 2.0f * r;
    out[1] = y;
    out[2] = -(4.0f * col + 2.0f * s);
}

inline MURLO_COMMON::_Collision Sphere(const float pos[3], float radius, float yaw = 0.0f,
                                       unsigned char pass = 0) {
    MURLO_COMMON::_Collision q{};
    q.kind = MURLO_COMMON::COL_SPHERE;
    for (int i = 0; i < 3; ++i) q.pos[i] = pos[i];
    q.yaw = yaw;
    q.shape.sphere.radius = radius;
    q.passFlag = pass;
    return q;
}

// The player's body: radius 0.4, length 2, upright.
inline MURLO_COMMON::_Collision Body(const float pos[3], float yaw, unsigned char pass = 1) {
    MURLO_COMMON::_Collision q{};
    q.kind = MURLO_COMMON::COL_CYLINDER;
    for (int i = 0; i < 3; ++i) q.pos[i] = pos[i];
    q.yaw = yaw;
    q.shape.cylinder.radius = 0.4f;
    q.shape.cylinder.length = 2.0f;
    q.shape.cylinder.pitchOffset = 90.0f;
    q.passFlag = pass;
    return q;
}

inline MURLO_COMMON::_Collision Ray(const float pos[3], float yaw, float pitch) {
    MURLO_COMMON::_Collision q{};
    q.kind = MURLO_COMMON::COL_RAY;
    for (int i = 0; i < 3; ++i) q.pos[i] = pos[i];
    q.yaw = yaw;
    q.pitch = pitch;
    return q;
}

}  // namespace murlo_test

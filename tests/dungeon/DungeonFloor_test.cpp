// The floor's map set-up, cell conversions and the door, stair and floor
// queries, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FloorFixture.h"
#include "GeneratedFloor.h"

using namespace DungeonConst;
using murlo_test::CellPoint;
using murlo_test::TestFloor;

namespace {

const int N = FLOOR_NONE;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// In the low four bits 1, 2, 4 and 8 wall off column + 1, column - 1, row + 1 and row - 1, and the
// next four bits put a door on the same sides. A door is coded from both cells it joins: 0x1F at
// (3, 1) faces 0x22 at (3, 2), and 0x11 at (3, 6) faces 0x2E at (3, 7).
const int kBoss[7][11] = {
    {N, N, N, N, N, N, N, N, N, N, N},
    {N, N, 0x0A, 0x08, 0x08, 0x08, 0x09, N, N, N, N},
    {N, N, 0x02, 0x00, 0x00, 0x00, 0x01, N, N, N, N},
    {N, 0x1F, 0x22, 0x00, 0x00, 0x00, 0x11, 0x2E, 0x201, N, N},
    {N, N, 0x02, 0x00, 0x00, 0x00, 0x01, N, N, N, N},
    {N, N, 0x06, 0x04, 0x04, 0x04, 0x05, N, N, N, N},
    {N, N, N, N, N, N, N, N, N, N, N},
};

// The counting form's cell of pos: on a floor of closed cells only the
// player's own cell becomes visible.
void CountingCell(const float pos[3], int* row, int* col) {
    // The cell is read back from what SetDrawArea made visible. Code 0x0F walls all four sides, so
    // the scan cannot spread from where it starts. Both results stay at -100 when the position
    // lies past the last row or column, which callers can tell apart from cell (0, 0).
    TestFloor t;
    std::vector<int> closed(20 * 20, 0x0F);
    t.floor.SetCustomMap(closed.data(), 20, 20, 0, 0);
    float p[3] = {pos[0], pos[1], pos[2]};
    t.floor.SetDrawArea(p, 0.0f);
    *row = *col = -100;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            if (t.floor.VisibleCode(r, c) != FLOOR_NONE) {
                *row = r;
                *col = c;
            }
}

}  // namespace

TEST(DungeonFloorSetMap, BossFloorsGetTheFixedMapWithStrideEleven) {
    for (int floorNumber : {10, 20, 30}) {
        SCOPED_TRACE(floorNumber);
        TestFloor t;
        t.Generated(1000);  // something else first: the boss map replaces it whole
        t.Boss(floorNumber);
        EXPECT_EQ(t.Rows(), 7);
        EXPECT_EQ(t.Cols(), 11);
        // Cells are 4 units apart, rows along +x and columns along -z, so (12, 0, -4) is the
        // centre of row 3, column 1: the closed cubicle.
        EXPECT_FLOAT_EQ(t.start[0], 12.0f);
        EXPECT_FLOAT_EQ(t.start[1], 0.0f);
        EXPECT_FLOAT_EQ(t.start[2], -4.0f);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 11; ++c) {
                int expected = kBoss[r][c];
                // Floor 30 has no way down: the door at (3, 6) becomes a plain wall, and the two
                // cells behind it turn solid. That is why DownFloor answers 0 there at the stair's
                // position below.
                if (floorNumber == 30 && r == 3 && c == 6) expected = 0x01;
                if (floorNumber == 30 && r == 3 && (c == 7 || c == 8)) expected = N;
                EXPECT_EQ(t.floor.CellCode(r, c), expected) << r << "," << c;
            }
        // Row 3 column 8 is the stair on 10 and 20: a stride of 20 would put it elsewhere.
        EXPECT_EQ(t.floor.DownFloor(t.start), 0);
        float stair[3] = {12.0f, 0.0f, -32.0f};
        EXPECT_EQ(t.floor.DownFloor(stair), floorNumber == 30 ? 0 : 1);
    }
}

TEST(DungeonFloorSetMap, GeneratedFloorIsTheGeneratorsMapAndStartCell) {
    for (std::time_t clock : {std::time_t(5), std::time_t(86400), std::time_t(1700000000)}) {
        SCOPED_TRACE(clock);
        murlo_test::GeneratedFloor g = murlo_test::GenerateAt(clock);
        TestFloor t;
        t.Generated(clock, 7);
        ASSERT_EQ(t.Rows(), 20);
        ASSERT_EQ(t.Cols(), 20);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c) ASSERT_EQ(t.floor.CellCode(r, c), g.map[r * 20 + c]);
        // The generator's x is the column, y the row.
        EXPECT_FLOAT_EQ(t.start[0], 4.0f * g.params.startY);
        EXPECT_FLOAT_EQ(t.start[2], -4.0f * g.params.startX);
        // isFloor leaves out the start cell even though a player can stand on it.
        EXPECT_FALSE(t.floor.isFloor(g.params.startY, g.params.startX));
    }
}

TEST(DungeonFloorConversions, BothCellFormsAtTheirEdges) {
    struct Case {
        float coordinate;
        int mapCell;       // getWorldtoMap
        int countingCell;  // DownFloor, ThroughDoor, SetDrawArea
    };
    // A positive edge belongs to the lower cell: 6.0 is still cell 1, while 6.5 is cell 2. Below
    // zero the map form rounds toward zero in steps of 4, so -3 gives 0, -4 gives -1 and -9 gives
    // -2. The counting form stops at 0 instead.
    const Case cases[] = {
        {2.0f, 0, 0}, {2.01f, 1, 1}, {0.0f, 0, 0}, {-1.0f, 0, 0}, {-3.0f, 0, 0},
        {-4.0f, -1, 0}, {6.0f, 1, 1}, {6.5f, 2, 2}, {38.0f, 9, 9}, {-9.0f, -2, 0},
    };
    TestFloor t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinate);
        float onRow[3] = {c.coordinate, 0.0f, 0.0f};
        float onCol[3] = {0.0f, 0.0f, -c.coordinate};
        // Starting from 7 shows that all three entries are written, including the unused middle
        // one, which must come back as 0.
        int cell[3] = {7, 7, 7};
        t.floor.getWorldtoMap(onRow, cell);
        EXPECT_EQ(cell[0], c.mapCell);
        EXPECT_EQ(cell[1], 0);
        EXPECT_EQ(cell[2], 0);
        t.floor.getWorldtoMap(onCol, cell);
        EXPECT_EQ(cell[0], 0);
        EXPECT_EQ(cell[2], c.mapCell);
        int row, col;
        CountingCell(onRow, &row, &col);
        EXPECT_EQ(row, c.countingCell);
        EXPECT_EQ(col, 0);
        CountingCell(onCol, &row, &col);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, c.countingCell);
    }
    // The middle entry is ignored: 9 leaves the height at 0, while row 3 gives x = 12 and column 1
    // gives z = -4.
    int cell[3] = {3, 9, 1};
    float pos[3];
    t.floor.getMaptoWorld(cell, pos);
    EXPECT_FLOAT_EQ(pos[0], 12.0f);
    EXPECT_FLOAT_EQ(pos[1], 0.0f);
    EXPECT_FLOAT_EQ(pos[2], -4.0f);
}

TEST(DungeonFloorConversions, NonFinitePositionsLandOutsideTheMap) {
    TestFloor t;
    t.Boss();
    // Negating z pushes row and column off the same way. 3e38, the infinities and NaN have no int
    // value, and converting them directly is undefined in C++, so the conversion has to handle
    // them first.
    for (float bad : {1e9f, -1e9f, 3e38f, kInf, -kInf, kNaN}) {
        SCOPED_TRACE(bad);
        float p[3] = {bad, 0.0f, -bad};
        int cell[3];
        t.floor.getWorldtoMap(p, cell);
        bool inside = cell[0] >= 0 && cell[0] < 7 && cell[2] >= 0 && cell[2] < 11;
        EXPECT_FALSE(inside) << cell[0] << "," << cell[2];
        // The counting form never goes negative, and a NaN counts as 0.
        int row, col;
        CountingCell(p, &row, &col);
        // NaN needs its own test because NaN < 0 is false.
        if (std::isnan(bad) || bad < 0) {
            EXPECT_EQ(row, 0);
            EXPECT_EQ(col, 0);
        } else {
            EXPECT_EQ(row, -100);  // beyond the last row: nothing visible
        }
    }
}

TEST(DungeonFloorQueries, ThroughDoorByPassageZone) {
    TestFloor t;
    // A door on every side of cell (1, 1).
    t.Grid({{N, N, N}, {N, 0xFF, N}, {N, N, N}}, 0, 0);
    struct Case {
        float lx, lz;
        int expected;
    };
    // Local coordinates run from -1 to 1 across a cell, so one unit is 2 world units. A door
    // answers only near its own side and close to the middle of it: 0.8 deep counts but 0.5 does
    // not, and 0.3 sideways counts but 0.36 does not. The corner (0.8, 0.8) is too far sideways
    // for either door. Answers 1 to 4 stand for column + 1, column - 1, row + 1 and row - 1.
    const Case cases[] = {
        {0.0f, 0.8f, 1},   {0.0f, 0.5f, 0},   {0.36f, 0.8f, 0},  {0.3f, 0.8f, 1},
        {0.0f, -0.8f, 2},  {-0.3f, -0.8f, 2}, {0.8f, 0.0f, 3},   {0.8f, 0.36f, 0},
        {-0.8f, 0.2f, 4},  {-0.65f, 0.0f, 0}, {0.8f, 0.8f, 0},   {0.0f, 0.0f, 0},
        {-0.8f, -0.36f, 0}, {0.2f, -0.65f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lx << "," << c.lz);
        float p[3];
        CellPoint(1, 1, c.lx, c.lz, 0.0f, p);
        EXPECT_EQ(t.floor.ThroughDoor(p), c.expected);
    }
    // The boss cubicle's door into the room. (At exactly x = 12.7 single
    // precision leaves lx a hair below 0.35, inside the opening.)
    t.Boss();
    float door[3] = {12.0f, 0.0f, -4.0f - 1.6f};
    float middle[3] = {12.0f, 0.0f, -5.0f};
    // 0.72 units off the centre line is 0.36 in local terms, just outside the opening, though the
    // depth of 1.6 units (0.8) would do.
    float edge[3] = {12.72f, 0.0f, -5.6f};
    EXPECT_EQ(t.floor.ThroughDoor(door), 1);
    EXPECT_EQ(t.floor.ThroughDoor(middle), 0);
    EXPECT_EQ(t.floor.ThroughDoor(edge), 0);
    float roomSide[3] = {12.0f, 0.0f, -8.0f + 1.6f};  // (3, 2) has 0x20 toward the cubicle
    EXPECT_EQ(t.floor.ThroughDoor(roomSide), 2);
}

TEST(DungeonFloorQueries, IsFloorAndDownFloorOnTheBossMap) {
    TestFloor t;
    t.Boss();
    // Each index needs its own bound. With a stride of 11, (2, 13) would read entry 2 * 11 + 13 =
    // 35, which is (3, 2), an open room cell, so a check on the combined index alone would answer
    // true.
    EXPECT_FALSE(t.floor.isFloor(3, 1));  // start
    EXPECT_FALSE(t.floor.isFloor(3, 8));  // stair
    EXPECT_FALSE(t.floor.isFloor(7, 3));  // row = rows
    EXPECT_FALSE(t.floor.isFloor(3, 11));
    EXPECT_FALSE(t.floor.isFloor(-1, 3));
    EXPECT_FALSE(t.floor.isFloor(0, 0));  // solid
    // Column 11 of row 2 must not alias into row 3 column 0.
    EXPECT_FALSE(t.floor.isFloor(2, 13));
    EXPECT_TRUE(t.floor.isFloor(3, 5));
    EXPECT_TRUE(t.floor.isFloor(3, 7));
    int count = 0;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 11; ++c) count += t.floor.isFloor(r, c) ? 1 : 0;
    EXPECT_EQ(count, 26);  // the room and the cell before the stair

    // The three points differ in why they answer: the stair itself, the solid cell (3, 9) inside
    // the map, and row 10, past the last of seven rows.
    float onStair[3] = {12.0f, -0.6f, -32.0f};
    float beyond[3] = {12.0f, -0.6f, -36.0f};
    float farX[3] = {40.0f, 0.0f, -32.0f};
    EXPECT_EQ(t.floor.DownFloor(onStair), 1);
    EXPECT_EQ(t.floor.DownFloor(beyond), 0);
    EXPECT_EQ(t.floor.DownFloor(farX), 0);
}

TEST(DungeonFloorQueries, FarAndNonFinitePositionsGiveTheOutOfMapAnswers) {
    TestFloor t;
    t.Boss();
    // For DownFloor and ThroughDoor, negative and NaN coordinates count as row 0 or column 0, and
    // the boss map answers 0 there because both are solid. Large positive ones fall past the last
    // row or column. On axis 2 the signs swap, since columns run toward -z.
    const float values[] = {1e9f, -1e9f, kInf, -kInf, kNaN};
    for (float a : values)
        for (int axis : {0, 2}) {
            SCOPED_TRACE(::testing::Message() << a << " on axis " << axis);
            float p[3] = {12.0f, 0.0f, -32.0f};  // the stair, until moved
            p[axis] = a;
            EXPECT_EQ(t.floor.DownFloor(p), 0);
            EXPECT_EQ(t.floor.ThroughDoor(p), 0);
            EXPECT_FALSE(t.floor.isVisibleMap(p));
        }
}

TEST(DungeonFloorQueries, BeforeAnyMapEverythingIsOutside) {
    DungeonFloor floor;  // no grids at all
    float p[3] = {0.0f, 0.0f, 0.0f};
    // Starting from -1 proves that MapSize writes zeros rather than leaving its outputs alone.
    int rows = -1, cols = -1;
    floor.MapSize(&rows, &cols);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
    EXPECT_EQ(floor.DownFloor(p), 0);
    EXPECT_EQ(floor.ThroughDoor(p), 0);
    EXPECT_FALSE(floor.isFloor(0, 0));
    EXPECT_FALSE(floor.isVisibleMap(p));
    // With no grid to fill, this call has to return without touching one.
    floor.SetDrawArea(p, 0.0f);
    MURLO_COMMON::_Collision q = murlo_test::Ray(p, 0.0f, 0.0f);
    float out[3];
    // The two shapes report nothing found differently: a ray answers -1, a body 0.
    EXPECT_EQ(floor.Collision(&q, out), -1);
    q = murlo_test::Body(p, 0.0f);
    EXPECT_EQ(floor.Collision(&q, out), 0);
}

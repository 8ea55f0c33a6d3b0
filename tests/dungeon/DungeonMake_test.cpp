// The generator's driver: one whole floor under scripted draws, the clock
// seam, the refusal of parameters, the stair's placement and the choice of
// the far colour.
#include "dungeon/DungeonMake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratedFloor.h"
#include "dungeon/MapSegment.h"
#include "platform/Random.h"

using namespace DungeonConst;
using DungeonMake::DMParams;
using murlo_test::GenerateAt;

namespace {

// A whole 20 x 20 floor with 3 x 3 segments, draw by draw. The walk starts
// in grid cell (1, 1) and makes six moves: right; straight on at a draw of
// exactly 50; blocked by the frame, so no turn draw and a redrawn direction
// (3, then 2: left); a turn at 49 (down); a turn at 0 (left); blocked again
// (down). Segments 1, 2, 3, 4, 5 and 7 exist.
const std::vector<int> kFloorDraws = {
    0, 0,                        // walk start: column 1, row 1
    3, 50, 3, 2, 49, 1, 0, 2, 1,  // the six moves
    0, 1, 1, 0, 1,                // doorways: 1 right; 2 down, right; 4 down, right
    1,                            // segment 1: room
    0, 60, 30,                    // segment 2: corridors, Shrink top, then right
    0, 99, 0,                     // segment 3: corridors, Shrink bottom, then left
    1,                            // segment 4: room
    0, 25, 25,                    // segment 5: corridors, Shrink right, then bottom
    1,                            // segment 7: room
};

// The colour map that those draws make: '#' border, '.' no floor.
const char* const kFloorColors[20] = {
    "####################", "####################", "####################",
    "###..............###", "###.11122...33...###", "###.11..22233....###",
    "###......2.......###", "###......5.......###", "###.44..55.......###",
    "###.44455........###", "###.4............###", "###.7............###",
    "###.77...........###", "###.77...........###", "###..............###",
    "###..............###", "###..............###", "####################",
    "####################", "####################",
};

const int kSentinel = 4242;  // a draw that must be left over

void ExpectColorMap(const std::vector<int>& colors) {
    for (int y = 0; y < 20; ++y) {
        std::string row;
        for (int x = 0; x < 20; ++x) {
            const int c = colors[y * 20 + x];
            row += c == -1 ? '#' : c == 0 ? '.' : static_cast<char>('0' + c);
        }
        EXPECT_EQ(row, kFloorColors[y]) << "row " << y;
    }
}

class DungeonMakeTest : public ::testing::Test {
protected:
    void TearDown() override {
        GameRandScript({});
        DungeonMake::SetClockSource(nullptr);
    }
};

}  // namespace

TEST_F(DungeonMakeTest, ScriptedColorMapInDrawOrder) {
    std::vector<int> script = kFloorDraws;
    script.push_back(kSentinel);
    GameRandScript(script);

    DMParams params{20, 20, 2, 0, 0, 3, 3};
    std::vector<int> colors(400, -7);
    DungeonMake::JointPairList pairs;
    DungeonMake::SegmentList segments;
    DungeonMake::MakeColorMap(colors.data(), &params, &pairs, &segments);

    EXPECT_EQ(GameRandScriptRemaining(), 1);
    ExpectColorMap(colors);

    // Pairs in the order made, upper or left colour first.
    std::vector<std::pair<int, int>> madePairs;
    for (auto* p : pairs) madePairs.emplace_back(p->colorA, p->colorB);
    const std::vector<std::pair<int, int>> expectedPairs = {{1, 2}, {2, 5}, {2, 3}, {4, 7}, {4, 5}};
    EXPECT_EQ(madePairs, expectedPairs);

    // Rooms keep their rectangles; corridors end shrunk to their meeting cell.
    struct Rect {
        int color, left, top, right, bottom;
        bool operator==(const Rect& o) const {
            return color == o.color && left == o.left && top == o.top && right == o.right && bottom == o.bottom;
        }
    };
    std::vector<Rect> rects;
    for (auto* s : segments) rects.push_back({s->GetColor(), s->left, s->top, s->right, s->bottom});
    const std::vector<Rect> expectedRects = {{1, 3, 3, 6, 6},     {2, 8, 5, 8, 5},  {3, 13, 4, 13, 4},
                                             {4, 3, 7, 6, 10},    {5, 8, 8, 8, 8},  {7, 3, 11, 6, 14}};
    EXPECT_TRUE(rects == expectedRects);

    for (auto* p : pairs) delete p;
    for (auto* s : segments) delete s;
}

TEST_F(DungeonMakeTest, ScriptedFloorPlacesStairAndStart) {
    // 14 candidates on ring 4: row 4 gives columns 4 5 6 7 8 12 13, column 4
    // gives rows 13 12 11 10 9 8 5. Draw 33 picks number 5, (12, 4). Its
    // segment 3 is four hops from segment 7, whose five cells are listed
    // column by column: draw 8 picks number 3, (5, 12).
    std::vector<int> script = kFloorDraws;
    script.insert(script.end(), {33, 8, kSentinel});
    GameRandScript(script);

    DMParams params{20, 20, 2, -1, -1, 3, 3};
    std::vector<int> map(400, -7);
    DungeonMake::MakeNewDungeon(map.data(), &params);
    EXPECT_EQ(GameRandScriptRemaining(), 1);

    auto at = [&](int x, int y) { return map[y * 20 + x]; };
    EXPECT_EQ(at(12, 3), FLOOR_STEP + WALL_ROW_MINUS);
    EXPECT_EQ(at(12, 2), FLOOR_NONE);
    EXPECT_EQ(at(12, 4), WALL_COL_MINUS);  // its row - 1 wall opened toward the stair
    EXPECT_EQ(params.startX, 5);
    EXPECT_EQ(params.startY, 12);

    // Codes follow the colours: a door where two colours meet, a wall
    // toward no floor, nothing between cells of one colour.
    EXPECT_EQ(at(6, 4), WALL_COL_PLUS | DOOR_COL_PLUS | WALL_ROW_MINUS | WALL_ROW_PLUS);
    EXPECT_EQ(at(7, 4), WALL_COL_MINUS | DOOR_COL_MINUS | WALL_ROW_MINUS | WALL_ROW_PLUS);
    EXPECT_EQ(at(9, 6), WALL_COL_PLUS | WALL_COL_MINUS | WALL_ROW_PLUS | DOOR_ROW_PLUS);
    EXPECT_EQ(at(9, 7), WALL_COL_PLUS | WALL_COL_MINUS | WALL_ROW_MINUS | DOOR_ROW_MINUS);
    EXPECT_EQ(at(4, 4), WALL_COL_MINUS | WALL_ROW_MINUS);
    EXPECT_EQ(at(8, 5), WALL_COL_MINUS | WALL_ROW_PLUS);  // open to (8,4) and (9,5)
    int none = 0;
    for (int code : map) none += code == FLOOR_NONE;
    EXPECT_EQ(none, 400 - 32);  // 31 floor cells and the stair
}

TEST_F(DungeonMakeTest, SameClockSameMapAndSecondsApartDiffer) {
    for (std::time_t clock : {0L, 1L, 1234567L, 2000000000L}) {
        auto a = GenerateAt(clock);
        auto b = GenerateAt(clock);
        EXPECT_EQ(a.map, b.map) << clock;
        EXPECT_EQ(a.params.startX, b.params.startX);
        EXPECT_EQ(a.params.startY, b.params.startY);
    }
    int same = 0;
    auto previous = GenerateAt(1600000000);
    for (std::time_t clock = 1600000001; clock <= 1600001000; ++clock) {
        auto next = GenerateAt(clock);
        if (next.map == previous.map) ++same;
        previous = next;
    }
    EXPECT_LE(same, 10) << "of 1000 neighbouring seconds";
}

TEST_F(DungeonMakeTest, SeedComesFromTheClockReadBeforeTheFirstDraw) {
    // The driver seeds, then the colour map seeds again: the second reading
    // of the clock is the one that shapes the floor.
    int reads = 0;
    DungeonMake::SetClockSource([&reads]() -> std::time_t { return ++reads == 1 ? 100 : 200; });
    DMParams params{20, 20, 2, -1, -1, 3, 3};
    std::vector<int> map(400);
    DungeonMake::MakeNewDungeon(map.data(), &params);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(map, GenerateAt(200).map);
    EXPECT_NE(map, GenerateAt(100).map);
}

TEST_F(DungeonMakeTest, DefaultClockIsTimeInSeconds) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        DMParams params{20, 20, 2, -1, -1, 3, 3};
        std::vector<int> map(400);
        const std::time_t before = std::time(nullptr);
        DungeonMake::MakeNewDungeon(map.data(), &params);
        const std::time_t after = std::time(nullptr);
        if (before != after) continue;  // crossed a second: try again
        EXPECT_EQ(map, GenerateAt(before).map);
        return;
    }
    FAIL() << "the clock never held still for one floor";
}

TEST_F(DungeonMakeTest, ParametersOutsideTheLimitsAreRefused) {
    struct Case {
        int w, h, sx, sy;
        bool refused;
    };
    const Case cases[] = {
        {20, 20, 3, 3, false}, {9, 12, 1, 2, false},  {15, 15, 3, 3, false},
        {14, 20, 3, 3, true},  {20, 14, 3, 3, true}, {20, 20, 1, 1, true},
        {20, 20, 0, 3, true},  {20, 20, 3, 0, true}, {20, 20, -1, 3, true},
        {11, 20, 2, 3, true},  {8, 9, 1, 2, true},
    };
    for (const Case& c : cases) {
        DMParams params{c.w, c.h, 2, -1, -1, c.sx, c.sy};
        std::vector<int> map(static_cast<size_t>(c.w) * c.h, -7);
        testing::internal::CaptureStdout();
        DungeonMake::MakeNewDungeon(map.data(), &params);
        const std::string out = testing::internal::GetCapturedStdout();
        int stairs = 0, none = 0;
        for (int code : map) {
            stairs += code > FLOOR_STEP;
            none += code == FLOOR_NONE;
        }
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.sx) + "x" +
                     std::to_string(c.sy));
        if (c.refused) {
            EXPECT_EQ(none, c.w * c.h);
            EXPECT_EQ(out, "DungeonMake:Parameter Error: width " + std::to_string(c.w) + " height " +
                               std::to_string(c.h) + " segments " + std::to_string(c.sx) + " x " +
                               std::to_string(c.sy) + "\n");
        } else {
            EXPECT_EQ(stairs, 1);
            EXPECT_EQ(out, "");
        }
    }
    // A map of no cells is left alone.
    DMParams empty{0, 20, 2, -1, -1, 3, 3};
    int untouched = -7;
    testing::internal::CaptureStdout();
    DungeonMake::MakeNewDungeon(&untouched, &empty);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(untouched, -7);
}

namespace {

// A 20 x 20 map of solid cells with closed floor cells (all four walls) at
// the given columns and rows.
std::vector<int> SolidMapWithFloor(const std::vector<std::pair<int, int>>& cells) {
    std::vector<int> map(400, FLOOR_NONE);
    for (auto [x, y] : cells) map[y * 20 + x] = 0x0F;
    return map;
}

}  // namespace

TEST_F(DungeonMakeTest, StairCandidatesCountTheHighColumnCornersTwice) {
    // Ring 4 runs over columns and rows 4 to 15. (9, 9) lies on an inner
    // ring and is never a candidate while ring 4 holds floor.
    const std::vector<std::pair<int, int>> floor = {{4, 4},  {6, 4},   {15, 4}, {15, 10}, {15, 15},
                                                    {8, 15}, {4, 15},  {4, 9},  {9, 9}};
    const std::pair<int, int> order[] = {{4, 4},   {6, 4},  {15, 4}, {15, 4}, {15, 10},
                                         {15, 15}, {15, 15}, {8, 15}, {4, 15}, {4, 9}};
    for (int pick = 0; pick < 10; ++pick) {
        for (int draw : {pick, pick + 10 * 3000}) {
            std::vector<int> map = SolidMapWithFloor(floor);
            DMParams params{20, 20, 2, -1, -1, 3, 3};
            GameRandScript({draw});
            int x = -1, y = -1;
            DungeonMake::MakeStair(map.data(), &params, &x, &y);
            EXPECT_EQ(std::make_pair(x, y), order[pick]) << "draw " << draw;
            EXPECT_EQ(GameRandScriptRemaining(), 0);
        }
    }
}

TEST_F(DungeonMakeTest, StairDirectionIsTheFirstWithTwoSolidCells) {
    struct Case {
        std::vector<std::pair<int, int>> floor;
        int draw;           // picks the access cell among the candidates
        int x, y, bit;      // access cell and the stair's direction bit
    };
    const Case cases[] = {
        {{{8, 4}}, 0, 8, 4, WALL_ROW_MINUS},                     // outward, upward
        {{{8, 15}}, 0, 8, 15, WALL_ROW_MINUS},                   // inward, but both cells above are solid
        {{{8, 15}, {8, 13}}, 0, 8, 15, WALL_ROW_PLUS},           // the cell beyond is floor: downward
        {{{4, 9}, {4, 8}, {4, 11}}, 1, 4, 9, WALL_COL_MINUS},    // up and down blocked
        {{{15, 10}, {15, 9}, {15, 12}, {14, 10}}, 1, 15, 10, WALL_COL_PLUS},
    };
    for (const Case& c : cases) {
        std::vector<int> map = SolidMapWithFloor(c.floor);
        std::vector<int> before = map;
        DMParams params{20, 20, 2, -1, -1, 3, 3};
        GameRandScript({c.draw});
        int x = -1, y = -1;
        DungeonMake::MakeStair(map.data(), &params, &x, &y);
        ASSERT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y));
        const int sx = c.bit == WALL_COL_PLUS ? 1 : c.bit == WALL_COL_MINUS ? -1 : 0;
        const int sy = c.bit == WALL_ROW_PLUS ? 1 : c.bit == WALL_ROW_MINUS ? -1 : 0;
        EXPECT_EQ(map[y * 20 + x], 0x0F & ~c.bit);
        EXPECT_EQ(map[(y + sy) * 20 + x + sx], FLOOR_STEP + c.bit);
        EXPECT_EQ(map[(y + 2 * sy) * 20 + x + 2 * sx], FLOOR_NONE);
        int changed = 0;
        for (int i = 0; i < 400; ++i) changed += map[i] != before[i];
        EXPECT_EQ(changed, 2);  // the access cell and the stair; beyond was solid already
    }
}

TEST_F(DungeonMakeTest, StairGuardsWhenNoFloorOrNoRoom) {
    // Floor only on the innermost ring, which the walk never reaches.
    std::vector<int> map = SolidMapWithFloor({{9, 9}, {10, 10}});
    const std::vector<int> before = map;
    DMParams params{20, 20, 2, -1, -1, 3, 3};
    GameRandScript({kSentinel});
    int x = 0, y = 0;
    DungeonMake::MakeStair(map.data(), &params, &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(map, before);
    EXPECT_EQ(GameRandScriptRemaining(), 1);

    // A 6 x 6 map of floor: the corner cell has no two cells on any side
    // inside the map that are solid. No stair, but the cell is returned.
    std::vector<int> full(36, 0);
    DMParams small{6, 6, 2, -1, -1, 1, 1};
    GameRandScript({0});
    DungeonMake::MakeStair(full.data(), &small, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(full, std::vector<int>(36, 0));
}

TEST_F(DungeonMakeTest, FarColourByHopsWithTiesToTheSmaller) {
    struct Case {
        std::vector<std::pair<int, int>> pairs;
        int start, far;
    };
    const Case cases[] = {
        {{{2, 5}, {4, 5}, {5, 6}, {5, 8}}, 5, 2},                  // four at one hop: the smallest
        {{{1, 2}, {1, 4}, {2, 3}, {4, 7}}, 1, 3},                  // 3 and 7 at two hops
        {{{1, 2}, {1, 4}, {2, 3}, {4, 7}}, 3, 7},                  // the chain's other end
        {{{1, 2}, {1, 4}, {2, 5}, {4, 5}, {5, 6}}, 1, 6},          // a loop: hops, not pair order
        {{{1, 2}, {2, 3}, {2, 5}, {3, 6}, {5, 8}}, 2, 6},          // 6 and 8 at two hops
        {{{4, 5}}, 5, 4},
    };
    for (const Case& c : cases) {
        DungeonMake::JointPairList pairs;
        for (auto [a, b] : c.pairs) pairs.push_back(new DungeonMake::JointPair(a, b));
        EXPECT_EQ(DungeonMake::GetMostFarFloor(pairs, c.start), c.far) << "start " << c.start;
        for (auto* p : pairs) delete p;
    }
    // No pairs: the only segment there is.
    EXPECT_EQ(DungeonMake::GetMostFarFloor({}, 3), 3);
}

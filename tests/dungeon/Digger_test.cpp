// The walk over the segment grid: the turn chance, directions redrawn until
// open, the connection bits and the walk's length.
#include "dungeon/Digger.h"

#include <gtest/gtest.h>

#include <vector>

#include "dungeon/DungeonMake.h"
#include "platform/Random.h"

using DungeonMake::Digger;

namespace {

const int kSentinel = 4242;

// A grid of inner w x h cells inside a frame of -1.
std::vector<int> EmptyGrid(int w, int h) {
    std::vector<int> grid((w + 2) * (h + 2), 0);
    for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x)
            if (x == 0 || y == 0 || x == w + 1 || y == h + 1) grid[y * (w + 2) + x] = -1;
    return grid;
}

class DiggerTest : public ::testing::Test {
protected:
    void TearDown() override { GameRandScript({}); }
};

}  // namespace

TEST_F(DiggerTest, TurnChanceAndRedrawnDirections) {
    struct Move {
        int x, y, turnChance;
    };
    struct Case {
        const char* what;
        int startX, startY;
        std::vector<int> draws;
        std::vector<Move> moves;
    };
    // On a 5 x 5 grid; the first move of a walk draws only a direction.
    const Case cases[] = {
        {"49 turns afresh", 3, 1, {1, 49, 3}, {{3, 2, 50}, {4, 2, 50}}},
        {"50 goes straight and doubles the chance, 99 then turns",
         3, 1, {1, 50, 99, 0}, {{3, 2, 50}, {3, 3, 100}, {3, 2, 50}}},
        {"at chance 100 only a draw of 100 goes straight; the chance stays capped",
         3, 1, {1, 50, 100, 100}, {{3, 2, 50}, {3, 3, 100}, {3, 4, 100}, {3, 5, 100}}},
        {"a draw modulo 101", 3, 1, {1, 151}, {{3, 2, 50}, {3, 3, 100}}},
        {"last direction blocked: no turn draw", 3, 4, {1, 2}, {{3, 5, 50}, {2, 5, 50}}},
        {"blocked directions are drawn again", 3, 4, {1, 1, 5, 2}, {{3, 5, 50}, {2, 5, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> grid = EmptyGrid(5, 5);
        std::vector<int> script = c.draws;
        script.push_back(kSentinel);
        GameRandScript(script);
        Digger digger(c.startX, c.startY, static_cast<int>(c.moves.size()), 50);
        for (const Move& m : c.moves) {
            ASSERT_TRUE(digger.WalkMap(grid.data(), 7));
            EXPECT_EQ(digger.x, m.x);
            EXPECT_EQ(digger.y, m.y);
            EXPECT_EQ(digger.turnChance, m.turnChance);
        }
        EXPECT_FALSE(digger.WalkMap(grid.data(), 7));  // no steps left
        EXPECT_EQ(GameRandScriptRemaining(), 1);
        EXPECT_EQ(digger.steps, 0);
        EXPECT_EQ(digger.baseTurnChance, 50);
    }
}

TEST_F(DiggerTest, MovesSetTheBitOnBothCells) {
    // Down, straight down, back up: the middle cell is joined both ways.
    std::vector<int> grid = EmptyGrid(5, 5);
    GameRandScript({1, 50, 99, 0});
    Digger digger(3, 1, 3, 50);
    while (digger.WalkMap(grid.data(), 7)) {
    }
    EXPECT_EQ(digger.lastDir, 0);
    EXPECT_EQ(grid[1 * 7 + 3], Digger::DOWN);
    EXPECT_EQ(grid[2 * 7 + 3], Digger::UP | Digger::DOWN);
    EXPECT_EQ(grid[3 * 7 + 3], Digger::UP);
    int joined = 0;
    for (int v : grid) joined += v > 0;
    EXPECT_EQ(joined, 3);

    // Sideways: right then left.
    grid = EmptyGrid(5, 5);
    GameRandScript({3, 0, 2});
    Digger side(2, 2, 2, 50);
    while (side.WalkMap(grid.data(), 7)) {
    }
    EXPECT_EQ(grid[2 * 7 + 2], Digger::RIGHT);
    EXPECT_EQ(grid[2 * 7 + 3], Digger::LEFT);
}

TEST_F(DiggerTest, NoOpenDirectionEndsTheWalkWithoutADraw) {
    std::vector<int> grid = EmptyGrid(1, 1);
    GameRandScript({kSentinel});
    Digger digger(1, 1, 5, 50);
    EXPECT_FALSE(digger.WalkMap(grid.data(), 3));
    EXPECT_EQ(digger.steps, 5);
    EXPECT_EQ(grid[1 * 3 + 1], 0);
    EXPECT_EQ(GameRandScriptRemaining(), 1);
}

TEST_F(DiggerTest, SegmentMapStartsColumnFirstAndWalksTwoThirdsOfTheCells) {
    // 4 x 1 segments: (2 * 4) / 3 = 2 moves. Column first: 2 % 4 + 1 = 3;
    // the row draw 3 % 1 + 1 = 1. Were the row drawn first, the walk
    // would start in column 4.
    DungeonMake::DMParams params{30, 9, 2, 0, 0, 4, 1};
    std::vector<int> grid(6 * 3, 77);
    GameRandScript({2, 3, 2, 50, kSentinel});
    int column = 0, row = 0;
    DungeonMake::MakeSegmentMap(grid.data(), &params, &column, &row);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(GameRandScriptRemaining(), 1);
    const std::vector<int> expected = {
        -1, -1, -1, -1, -1, -1,
        -1, Digger::RIGHT, Digger::LEFT | Digger::RIGHT, Digger::LEFT, 0, -1,
        -1, -1, -1, -1, -1, -1,
    };
    EXPECT_EQ(grid, expected);
}

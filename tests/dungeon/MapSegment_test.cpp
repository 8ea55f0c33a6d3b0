// Carving one segment: the Shrink ranges, corridors from the doorways to a
// meeting cell, and the choice of a cell with Somewhere.
#include "dungeon/MapSegment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Random.h"

using DungeonMake::MapSegment;

namespace {

// Put last in a script as a draw that must stay unused: the count that remains then shows whether
// the code drew more often than expected.
const int kSentinel = 4242;

class MapSegmentTest : public ::testing::Test {
protected:
    // The script outlives a test, so it is emptied here; a sentinel left over would otherwise be
    // the next test's first draw.
    void TearDown() override { GameRandScript({}); }
};

// Rows 3 to 6, columns 3 to 6 of a 10 x 10 colour map.
std::vector<std::string> Picture(const std::vector<int>& colors) {
    // A cell shows as 1 for any nonzero value, so the picture tells carved from empty but not one
    // colour from another.
    std::vector<std::string> rows;
    for (int y = 3; y <= 6; ++y) {
        std::string row;
        for (int x = 3; x <= 6; ++x) row += colors[y * 10 + x] ? '1' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST_F(MapSegmentTest, ShrinkRanges) {
    // The result names the way an edge moved, not the edge: RIGHT raises left, LEFT lowers right,
    // DOWN raises top and UP lowers bottom.
    struct Case {
        int left, top, right, bottom, draw;
        int result, newLeft, newTop, newRight, newBottom;
    };
    // Draws on both sides of each limit pin the ranges. With one row, 74 % 50 = 24 still gives
    // RIGHT; with one column, 25 % 50 + 50 = 75 gives UP.
    const Case cases[] = {
        // Both ways: rand() % 100.
        {4, 4, 5, 5, 24, MapSegment::RIGHT, 5, 4, 5, 5},
        {4, 4, 5, 5, 25, MapSegment::LEFT, 4, 4, 4, 5},
        {4, 4, 5, 5, 49, MapSegment::LEFT, 4, 4, 4, 5},
        {4, 4, 5, 5, 50, MapSegment::DOWN, 4, 5, 5, 5},
        {4, 4, 5, 5, 74, MapSegment::DOWN, 4, 5, 5, 5},
        {4, 4, 5, 5, 75, MapSegment::UP, 4, 4, 5, 4},
        {4, 4, 5, 5, 99, MapSegment::UP, 4, 4, 5, 4},
        {4, 4, 5, 5, 100, MapSegment::RIGHT, 5, 4, 5, 5},
        // One row high: rand() % 50, only the columns move.
        {4, 5, 5, 5, 24, MapSegment::RIGHT, 5, 5, 5, 5},
        {4, 5, 5, 5, 25, MapSegment::LEFT, 4, 5, 4, 5},
        {4, 5, 5, 5, 74, MapSegment::RIGHT, 5, 5, 5, 5},
        {4, 5, 5, 5, 99, MapSegment::LEFT, 4, 5, 4, 5},
        // One column wide: rand() % 50 + 50, only the rows move.
        {4, 4, 4, 5, 0, MapSegment::DOWN, 4, 5, 4, 5},
        {4, 4, 4, 5, 24, MapSegment::DOWN, 4, 5, 4, 5},
        {4, 4, 4, 5, 25, MapSegment::UP, 4, 4, 4, 4},
        {4, 4, 4, 5, 74, MapSegment::DOWN, 4, 5, 4, 5},
    };
    for (const Case& c : cases) {
        // Shrink changes the segment's own edges, so each case needs a new one.
        MapSegment seg(c.left, c.top, c.right, c.bottom, 1);
        GameRandScript({c.draw});
        EXPECT_EQ(seg.Shrink(), c.result) << "draw " << c.draw;
        EXPECT_EQ(seg.left, c.newLeft);
        EXPECT_EQ(seg.top, c.newTop);
        EXPECT_EQ(seg.right, c.newRight);
        EXPECT_EQ(seg.bottom, c.newBottom);
    }
    // A single cell cannot shrink and draws nothing.
    MapSegment cell(5, 5, 5, 5, 1);
    GameRandScript({kSentinel});
    EXPECT_EQ(cell.Shrink(), -1);
    EXPECT_EQ(GameRandScriptRemaining(), 1);
    EXPECT_TRUE(cell.Include(5, 5));
    EXPECT_FALSE(cell.Include(4, 5));
}

TEST_F(MapSegmentTest, CorridorsMeetInOneCellThatSomewhereReturns) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> doorways;  // column, row on the rim
        std::vector<int> shrinkDraws;
        int meetX, meetY;
        std::vector<std::string> picture;
    };
    // The rim stays out of the shrinking, which leaves columns and rows 4 to 5. In the first case
    // draw 0 moves left to 5; the segment is then one column wide, so the next 0 counts as 50 and
    // moves top to 5, and the corridors meet at (5, 5).
    const Case cases[] = {
        {"bottom doorway, left then top", {{4, 6}}, {0, 0}, 5, 5, {"....", "....", ".11.", ".1.."}},
        {"bottom doorway, bottom then left", {{4, 6}}, {99, 0}, 5, 4, {"....", ".11.", ".1..", ".1.."}},
        {"left and right doorways, right then top", {{3, 4}, {6, 5}}, {25, 50}, 4, 5,
         {"....", "11..", ".111", "...."}},
        {"top and bottom doorways, top then right", {{5, 3}, {4, 6}}, {74, 49}, 4, 5,
         {"..1.", "..1.", ".11.", ".1.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> colors(100, 0);
        MapSegment seg(3, 3, 6, 6, 1);
        seg.Fill(colors.data(), 10);
        // The doorways must be cleared between Fill and Inverse: the inversion then leaves the
        // colour on them alone, as the starting points of the corridors.
        for (auto [x, y] : c.doorways) colors[y * 10 + x] = 0;
        seg.Inverse(colors.data(), 10);

        std::vector<int> script = c.shrinkDraws;
        script.push_back(kSentinel);
        GameRandScript(script);
        seg.DrawRoute(colors.data(), 10);
        EXPECT_EQ(GameRandScriptRemaining(), 1);  // exactly two edges moved
        EXPECT_EQ(Picture(colors), c.picture);
        // DrawRoute leaves the segment shrunk to the meeting cell, and the choice below depends on
        // that.
        EXPECT_EQ(seg.left, c.meetX);
        EXPECT_EQ(seg.right, c.meetX);
        EXPECT_EQ(seg.top, c.meetY);
        EXPECT_EQ(seg.bottom, c.meetY);

        // With one cell to choose from any draw gives the same answer, yet the draw is still used
        // up.
        GameRandScript({31337});
        int x = -1, y = -1;
        seg.Somewhere(colors.data(), 10, &x, &y);
        EXPECT_EQ(x, c.meetX);
        EXPECT_EQ(y, c.meetY);
        EXPECT_EQ(GameRandScriptRemaining(), 0);
    }
}

TEST_F(MapSegmentTest, RoomOffersItsCellsColumnByColumn) {
    // A room with a doorway on its right rim at row 5.
    std::vector<int> colors(100, 0);
    MapSegment seg(3, 3, 6, 6, 1);
    seg.Fill(colors.data(), 10);
    colors[5 * 10 + 6] = 0;
    seg.Inverse(colors.data(), 10);
    seg.DrawRoom(colors.data(), 10);
    EXPECT_EQ(Picture(colors), (std::vector<std::string>{"....", ".11.", ".111", "...."}));

    // The doorway is on offer too, as the last of five cells, since DrawRoom keeps the rim within
    // the segment. Draw 7 wraps round: 7 % 5 = 2 gives (5, 4).
    const std::pair<int, int> order[] = {{4, 4}, {4, 5}, {5, 4}, {5, 5}, {6, 5}};
    for (int draw : {0, 1, 2, 3, 4, 7}) {
        GameRandScript({draw});
        int x = -1, y = -1;
        seg.Somewhere(colors.data(), 10, &x, &y);
        EXPECT_EQ(std::make_pair(x, y), order[draw % 5]) << "draw " << draw;
    }

    // A segment without a cell of its colour leaves the outputs and the
    // draws alone.
    MapSegment empty(3, 3, 6, 6, 2);
    GameRandScript({kSentinel});
    int x = -1, y = -1;
    // The map still holds the room in colour 1, so this shows that cells are matched by colour and
    // not by area alone.
    empty.Somewhere(colors.data(), 10, &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(GameRandScriptRemaining(), 1);
}

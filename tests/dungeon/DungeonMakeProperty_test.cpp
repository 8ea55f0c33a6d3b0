// Properties that every generated floor must keep, checked over many fixed
// clocks: the cell codes, the stair, the borders, the agreement of walls and
// doors between neighbours, reachability and the choice of the start cell.
#include "dungeon/DungeonMake.h"
#include "GeneratedFloor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace DungeonConst;
using DungeonMake::DMParams;

namespace {

// Each test generates floors one clock at a time and hands them to a checker that recomputes what
// it expects from cell positions alone. The checker's stages build on each other. A first pass
// settles codes and bounds, which lets later stages read neighbours without range checks. A second
// pass compares the sides of adjacent cells and records which segments share a door, and the last
// stages search the cells and then those links. The first fault ends the check and comes back as
// text, which the tests print with the clock that reproduces it.
struct Side {
    int dx, dy, wall, door, oppWall, oppDoor;
};
// Column + 1, column - 1, row + 1, row - 1.
const Side kSides[4] = {
    {1, 0, WALL_COL_PLUS, DOOR_COL_PLUS, WALL_COL_MINUS, DOOR_COL_MINUS},
    {-1, 0, WALL_COL_MINUS, DOOR_COL_MINUS, WALL_COL_PLUS, DOOR_COL_PLUS},
    {0, 1, WALL_ROW_PLUS, DOOR_ROW_PLUS, WALL_ROW_MINUS, DOOR_ROW_MINUS},
    {0, -1, WALL_ROW_MINUS, DOOR_ROW_MINUS, WALL_ROW_PLUS, DOOR_ROW_PLUS},
};

bool IsFloor(int code) { return code >= 0 && code <= 255; }
bool IsStair(int code) { return code >= FLOOR_STEP && code <= FLOOR_STEP + 15; }

struct Floor : murlo_test::GeneratedFloor {
    int segments = 0;  // distinct colours that hold floor
};

Floor Generate(std::time_t clock, int w, int h, int sx, int sy) {
    Floor f;
    // Assigning through the base reference fills only the generated part; segments stays 0 until
    // CheckFloor gets past the side checks.
    static_cast<murlo_test::GeneratedFloor&>(f) = murlo_test::GenerateAt(clock, w, h, sx, sy);
    return f;
}

// Returns "" when the floor keeps every property, else the first fault.
std::string CheckFloor(Floor& f) {
    const int w = f.params.width, h = f.params.height;
    const int sx = f.params.segmentsX, sy = f.params.segmentsY;
    // Three border cells on each side are taken off and the division drops the remainder: width 20
    // with 3 segments gives cw 4, so floor may use columns 4 to 13 and the stair 3 to 14.
    const int cw = (w - 6) / sx, ch = (h - 6) / sy;
    // Floor stays off the outer rim of the segment area; the stair may
    // stand on that rim.
    const int floorLastCol = sx * cw + 1, floorLastRow = sy * ch + 1;
    std::ostringstream why;
    auto at = [&](int x, int y) { return f.map[y * w + x]; };
    // Colours count from 1, row by row. On the 20 x 20 floor, cell (12, 4) gives 0 * 3 + 9 / 4 + 1
    // = 3. This holds only inside the segment area, so it is called after the bounds checks.
    auto colorOf = [&](int x, int y) { return ((y - 3) / ch) * sx + (x - 3) / cw + 1; };

    int stairs = 0, stairX = -1, stairY = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int c = at(x, y);
            if (c == FLOOR_NONE) continue;
            if (IsStair(c)) {
                const int d = c - FLOOR_STEP;
                // IsStair lets through all sixteen offsets; a stair must carry exactly one
                // direction bit, so 0 and sums such as 3 are faults.
                if (d != 1 && d != 2 && d != 4 && d != 8) {
                    why << "stair code " << c << " at " << x << "," << y;
                    return why.str();
                }
                if (x < 3 || x > floorLastCol + 1 || y < 3 || y > floorLastRow + 1) {
                    why << "stair out of bounds at " << x << "," << y;
                    return why.str();
                }
                ++stairs;
                stairX = x;
                stairY = y;
                continue;
            }
            if (!IsFloor(c)) {
                why << "bad code " << c << " at " << x << "," << y;
                return why.str();
            }
            // The shift puts each door bit over the wall bit of the same side. 0x11 passes, while
            // 0x10 leaves 1 and fails.
            if (((c >> 4) & ~c & 0xF) != 0) {
                why << "door without wall " << c << " at " << x << "," << y;
                return why.str();
            }
            // These bounds also keep all four neighbours of a floor cell inside the map, which the
            // unchecked reads further down depend on.
            if (x < 4 || x > floorLastCol || y < 4 || y > floorLastRow) {
                why << "floor out of bounds at " << x << "," << y;
                return why.str();
            }
        }
    }
    if (stairs != 1) {
        why << stairs << " stairs";
        return why.str();
    }

    // The stair, its access cell and the solid cell beyond it.
    const int d = at(stairX, stairY) - FLOOR_STEP;
    // The pointer refers into kSides, so the side loop can later recognise this side by address. A
    // match is found because the stair offset was already limited to single bits.
    const Side* toStair = nullptr;
    for (const Side& s : kSides)
        if (s.wall == d) toStair = &s;
    // One step back against the stair's direction: a stair at (12, 3) pointing to row - 1 has its
    // access cell at (12, 4).
    const int ax = stairX - toStair->dx, ay = stairY - toStair->dy;
    if (!IsFloor(at(ax, ay)) || (at(ax, ay) & (toStair->wall | toStair->door))) {
        why << "access cell " << ax << "," << ay << " code " << at(ax, ay);
        return why.str();
    }
    if (at(stairX + toStair->dx, stairY + toStair->dy) != FLOOR_NONE) return "cell beyond the stair not solid";

    // Sides of every floor cell; colours by position link through doors.
    std::map<int, std::set<int>> doorsBetween;
    std::set<int> colors;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int c = at(x, y);
            if (!IsFloor(c)) continue;
            colors.insert(colorOf(x, y));
            for (const Side& s : kSides) {
                const int n = at(x + s.dx, y + s.dy);
                const bool wall = c & s.wall, door = c & s.door;
                if (IsFloor(n)) {
                    const bool nWall = n & s.oppWall, nDoor = n & s.oppDoor;
                    // Between two floor cells a side is either fully open or a wall with a door,
                    // and both cells must say the same. A plain wall between them is a fault.
                    if (wall != nWall || door != nDoor || wall != door) {
                        why << "sides disagree at " << x << "," << y;
                        return why.str();
                    }
                    const bool sameColor = colorOf(x, y) == colorOf(x + s.dx, y + s.dy);
                    // Equal values mean a fault both ways: same colour with a door, or different
                    // colours without one.
                    if (sameColor == door) {
                        why << (door ? "door inside a segment" : "open side between segments") << " at " << x
                            << "," << y;
                        return why.str();
                    }
                    // The neighbour adds the reverse link on its own turn, so the links can be
                    // followed in both directions.
                    if (door) doorsBetween[colorOf(x, y)].insert(colorOf(x + s.dx, y + s.dy));
                } else {
                    // Only the access cell's side toward the stair may be open. Another floor cell
                    // that touches the stair must keep its wall there.
                    const bool accessSide = x == ax && y == ay && &s == toStair;
                    if (!accessSide && (!wall || door)) {
                        why << "side toward solid or stair not a plain wall at " << x << "," << y;
                        return why.str();
                    }
                }
            }
        }
    }
    f.segments = static_cast<int>(colors.size());

    // Start cell: floor, reaches everything, in the farthest colour.
    const int sxp = f.params.startX, syp = f.params.startY;
    if (sxp < 0 || sxp >= w || syp < 0 || syp >= h || !IsFloor(at(sxp, syp))) {
        why << "start " << sxp << "," << syp << " not floor";
        return why.str();
    }
    std::vector<bool> seen(f.map.size(), false);
    std::queue<int> q;
    q.push(syp * w + sxp);
    seen[syp * w + sxp] = true;
    while (!q.empty()) {
        const int i = q.front();
        q.pop();
        const int x = i % w, y = i / w;
        // The stair is marked as reached but not expanded, so no route may lead through it.
        if (!IsFloor(f.map[i])) continue;
        for (const Side& s : kSides) {
            if ((f.map[i] & s.wall) && !(f.map[i] & s.door)) continue;
            const int j = (y + s.dy) * w + x + s.dx;
            if (f.map[j] == FLOOR_NONE || seen[j]) continue;
            seen[j] = true;
            q.push(j);
        }
    }
    // The stair counts here too, so it must be reachable just like the floor.
    for (size_t i = 0; i < f.map.size(); ++i) {
        if (f.map[i] != FLOOR_NONE && !seen[i]) {
            why << "cell " << i % w << "," << i / w << " unreachable from the start";
            return why.str();
        }
    }

    // Breadth-first over the door links, counting hops from the access cell's segment. With a
    // single segment the map holds just that colour, which is then the farthest.
    std::map<int, int> hops;
    std::queue<int> cq;
    hops[colorOf(ax, ay)] = 0;
    cq.push(colorOf(ax, ay));
    while (!cq.empty()) {
        const int c = cq.front();
        cq.pop();
        for (int n : doorsBetween[c])
            if (!hops.count(n)) {
                hops[n] = hops[c] + 1;
                cq.push(n);
            }
    }
    int farthest = -1;
    for (const auto& kv : hops)  // ascending colours: the smaller wins ties
        if (farthest == -1 || kv.second > hops[farthest]) farthest = kv.first;
    if (colorOf(sxp, syp) != farthest) {
        why << "start colour " << colorOf(sxp, syp) << " but farthest " << farthest;
        return why.str();
    }
    return "";
}

}  // namespace

TEST(DungeonMakeProperty, TenThousandClocksOnTheGamesFloor) {
    std::map<int, int> histogram;
    for (std::time_t clock = 1700000000; clock < 1700000000 + 10000; ++clock) {
        Floor f = Generate(clock, 20, 20, 3, 3);
        const std::string fault = CheckFloor(f);
        // The assertion leaves the test at the first faulty floor, so the histogram checks below
        // run only on a full count.
        ASSERT_EQ(fault, "") << "clock " << clock;
        ++histogram[f.segments];
    }
    std::printf("segments per floor over 10000 clocks:");
    for (const auto& kv : histogram) std::printf(" %d:%d", kv.first, kv.second);
    std::printf("\n");
    // The walk of six moves on a 3 x 3 grid joins 2 to 7 segments.
    EXPECT_GE(histogram.begin()->first, 2);
    EXPECT_LE(histogram.rbegin()->first, 7);
    // At least four different segment counts must turn up, so a generator stuck on a few layouts
    // fails even if each floor is valid.
    EXPECT_GE(histogram.size(), 4u);
}

// Other shapes within the limits keep the same properties: uneven sizes
// leave unused columns and rows, long segments take more Shrink calls.
TEST(DungeonMakeProperty, OtherShapesWithinTheLimits) {
    struct Shape {
        int w, h, sx, sy;
    };
    // The first shape has segments three cells wide, which leaves column 4 alone for floor. At 40
    // x 23 with 5 x 3 segments, 34 / 5 = 6 and 17 / 3 = 5 leave four columns and two rows unused.
    const Shape shapes[] = {{9, 12, 1, 2}, {12, 9, 2, 1}, {25, 31, 2, 4}, {40, 23, 5, 3}, {33, 33, 4, 4}};
    for (const Shape& s : shapes) {
        for (std::time_t clock = 5000; clock < 5300; ++clock) {
            Floor f = Generate(clock, s.w, s.h, s.sx, s.sy);
            const std::string fault = CheckFloor(f);
            ASSERT_EQ(fault, "") << s.w << "x" << s.h << " segments " << s.sx << "x" << s.sy << " clock "
                                 << clock;
        }
    }
}

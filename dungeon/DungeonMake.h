// The generator of a floor's map: rooms and corridors on a grid of segments.
#pragma once

#include <ctime>
#include <functional>
#include <list>
#include <vector>

#include "dungeon/DungeonConst.h"

namespace DungeonMake {

// Parameters of one generation; the caller keeps it on its stack.
struct DMParams {
    int width;      // in: columns, also the map's row stride
    int height;     // in: rows
    int tier;       // in: floor / 10 + 2 (not read by the generator)
    int startX;     // out: column of the start cell
    int startY;     // out: row of the start cell
    int segmentsX;  // in: segments across
    int segmentsY;  // in: segments down
};

// Fills every one of width x height cells of map with a new floor and
// chooses the start cell. Parameters whose segments would be smaller than
// 3 x 3 cells, or that give fewer than two segments, are refused with one
// line on standard output; the map is then all FLOOR_NONE.
void MakeNewDungeon(int* map, DMParams* params);

// The clock that seeds every floor, in seconds. An empty function restores
// the default, time(NULL). Tests fix it so that a second fixes a map.
void SetClockSource(std::function<std::time_t()> source);

// ---------------------------------------------------------------------------
// The generator's own steps, declared here so that tests can drive them.

class MapSegment;

// A map cell: column x, row y.
struct DMPoint {
    DMPoint(int x_, int y_) : x(x_), y(y_) {}
    int x;
    int y;
};

// Two segments joined by a doorway, the upper or left one first.
struct JointPair {
    JointPair(int a, int b) : colorA(a), colorB(b) {}
    int colorA;
    int colorB;
};

typedef std::vector<JointPair*> JointPairList;
typedef std::list<MapSegment*> SegmentList;

// Colour map of a floor: -1 border, 0 no floor, k >= 1 floor of segment k.
// Fills pairs and segments (created with new; the caller deletes them).
void MakeColorMap(int* colorMap, DMParams* params, JointPairList* pairs, SegmentList* segments);

// Segment grid of (segmentsX + 2) x (segmentsY + 2) cells: -1 frame, inner
// cells the connection bits of the walk. Returns where the walk started.
void MakeSegmentMap(int* grid, DMParams* params, int* startColumn, int* startRow);

// Turns one floor cell next to solid ground into the stair's access cell and
// returns it (column x, row y), or -1, -1 when the map offers no floor.
void MakeStair(int* map, DMParams* params, int* x, int* y);

// The colour farthest in doorway hops from color, the smaller on ties.
int GetMostFarFloor(const JointPairList& pairs, int color);

}  // namespace DungeonMake

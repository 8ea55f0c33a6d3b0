// The generator of a floor's map: rooms and corridors on a grid of segments.
#pragma once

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
// chooses the start cell.
void MakeNewDungeon(int* map, DMParams* params);

}  // namespace DungeonMake

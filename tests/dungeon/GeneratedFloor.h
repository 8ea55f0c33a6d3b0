// A floor made by the generator under a fixed clock, for the dungeon tests.
#pragma once

#include <ctime>
#include <vector>

#include "dungeon/DungeonMake.h"

namespace murlo_test {

struct GeneratedFloor {
    DungeonMake::DMParams params;
    std::vector<int> map;
};

// Generates one floor with the clock held at `clock` seconds; the clock is
// back at its default afterwards. Cells start at a value no cell code has,
// so a cell that the generator skipped shows.
inline GeneratedFloor GenerateAt(std::time_t clock, int w = 20, int h = 20, int sx = 3, int sy = 3) {
    DungeonMake::SetClockSource([clock] { return clock; });
    GeneratedFloor f;
    f.params = DungeonMake::DMParams{w, h, 2, -1, -1, sx, sy};
    f.map.assign(static_cast<size_t>(w) * h, -12345);
    DungeonMake::MakeNewDungeon(f.map.data(), &f.params);
    DungeonMake::SetClockSource(nullptr);
    return f;
}

}  // namespace murlo_test

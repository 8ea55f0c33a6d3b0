// The random walker that decides which segments of a floor exist and which
// neighbouring segments are joined.
#pragma once

namespace DungeonMake {

class Digger {
public:
    // Connection bits of a segment-grid cell.
    static constexpr int UP = 1;     // grid row - 1
    static constexpr int DOWN = 2;   // grid row + 1
    static constexpr int LEFT = 4;   // grid column - 1
    static constexpr int RIGHT = 8;  // grid column + 1

    Digger(int x_, int y_, int steps_, int chance);

    // One move on the grid (stride = columns of the grid, frame included).
    // False when the walk is over.
    bool WalkMap(int* grid, int stride);

    int x;
    int y;
    int steps;
    int turnChance;      // percent
    int baseTurnChance;  // turnChance returns here after every fresh choice
    int lastDir;         // -1 before the first move
};

}  // namespace DungeonMake

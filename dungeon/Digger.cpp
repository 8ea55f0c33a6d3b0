#include "dungeon/Digger.h"

#include "platform/Random.h"

namespace DungeonMake {

namespace {

// Direction index 0 up, 1 down, 2 left, 3 right.
const int add_x[4] = {0, 0, -1, 1};
const int add_y[4] = {-1, 1, 0, 0};
// The bit the cell reached gets: the way back.
const int back_bit[4] = {Digger::DOWN, Digger::UP, Digger::RIGHT, Digger::LEFT};

}  // namespace

Digger::Digger(int x_, int y_, int steps_, int chance)
    : x(x_), y(y_), steps(steps_), turnChance(chance), baseTurnChance(chance), lastDir(-1) {}

bool Digger::WalkMap(int* grid, int stride) {
    if (steps <= 0) return false;

    bool open[4];
    bool any = false;
    for (int d = 0; d < 4; ++d) {
        open[d] = grid[(y + add_y[d]) * stride + (x + add_x[d])] != -1;
        if (open[d]) any = true;
    }
    if (!any) return false;

    int d = -1;
    if (lastDir != -1 && open[lastDir]) {
        int draw = GameRand() % 101;
        if (draw >= turnChance) {
            // Straight on; each straight move makes the next one less likely.
            d = lastDir;
            turnChance *= 2;
            if (turnChance > 100) turnChance = 100;
        }
    }
    if (d == -1) {
        do {
            d = GameRand() % 4;
        } while (!open[d]);
        turnChance = baseTurnChance;
    }

    lastDir = d;
    grid[y * stride + x] |= 1 << d;
    x += add_x[d];
    y += add_y[d];
    grid[y * stride + x] |= back_bit[d];
    --steps;
    return true;
}

}  // namespace DungeonMake

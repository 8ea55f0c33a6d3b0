#include "dungeon/DungeonMake.h"

#include <cstdio>

#include "dungeon/Digger.h"
#include "dungeon/MapSegment.h"
#include "platform/Random.h"

namespace DungeonMake {

namespace {

std::function<std::time_t()> g_clock;

// Every floor is seeded from the clock in seconds: two floors made within
// the same second are the same floor.
void SeedFromClock() {
    std::time_t now = g_clock ? g_clock() : std::time(nullptr);
    GameSrand(static_cast<unsigned int>(now));
}

// Segments narrower than 3 cells leave no room for a doorway off the corners
// (rand() % (cw - 2)), and a single segment leaves the walk nowhere to go.
bool ParamsInLimits(const DMParams* p) {
    if (p->width <= 0 || p->height <= 0) return false;
    if (p->segmentsX <= 0 || p->segmentsY <= 0) return false;
    if ((p->width - 6) / p->segmentsX < 3) return false;
    if ((p->height - 6) / p->segmentsY < 3) return false;
    return static_cast<long long>(p->segmentsX) * p->segmentsY >= 2;
}

// Distance value of a colour that no pair has led to.
const int UNREACHED = 999;

}  // namespace

void SetClockSource(std::function<std::time_t()> source) { g_clock = std::move(source); }

void MakeSegmentMap(int* grid, DMParams* params, int* startColumn, int* startRow) {
    const int sx = params->segmentsX;
    const int sy = params->segmentsY;
    const int stride = sx + 2;
    for (int j = 0; j < sy + 2; ++j) {
        for (int k = 0; k < stride; ++k) {
            bool frame = j == 0 || j == sy + 1 || k == 0 || k == sx + 1;
            grid[j * stride + k] = frame ? -1 : 0;
        }
    }

    // Column first, then row: each draw in its own statement.
    int column = GameRand() % sx + 1;
    int row = GameRand() % sy + 1;
    *startColumn = column;
    *startRow = row;

    Digger digger(column, row, (2 * sx * sy) / 3, 50);
    while (digger.WalkMap(grid, stride)) {
    }
}

void MakeColorMap(int* colorMap, DMParams* params, JointPairList* pairs, SegmentList* segments) {
    const int w = params->width;
    const int h = params->height;
    const int sx = params->segmentsX;
    const int sy = params->segmentsY;

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool border = y < 3 || y >= h - 3 || x < 3 || x >= w - 3;
            colorMap[y * w + x] = border ? -1 : 0;
        }
    }

    SeedFromClock();

    const int gridStride = sx + 2;
    std::vector<int> grid(static_cast<size_t>(gridStride) * (sy + 2));
    int walkColumn, walkRow;
    MakeSegmentMap(grid.data(), params, &walkColumn, &walkRow);

    const int cw = (w - 6) / sx;
    const int ch = (h - 6) / sy;

    for (int j = 1; j <= sy; ++j) {
        for (int k = 1; k <= sx; ++k) {
            if (grid[j * gridStride + k] == 0) continue;
            int color = (j - 1) * sx + k;
            MapSegment* seg =
                new MapSegment((k - 1) * cw + 3, (j - 1) * ch + 3, k * cw + 2, j * ch + 2, color);
            seg->Fill(colorMap, w);
            segments->push_back(seg);
        }
    }

    // One doorway per connection: the upper or left segment makes it and
    // clears the bit on the other side so that it is not made twice.
    for (MapSegment* seg : *segments) {
        int color = seg->GetColor();
        int j = (color - 1) / sx + 1;
        int k = (color - 1) % sx + 1;
        int& cell = grid[j * gridStride + k];
        if (cell & Digger::DOWN) {
            int c = GameRand() % (cw - 2);
            c += seg->left + 1;
            colorMap[seg->bottom * w + c] = 0;
            colorMap[(seg->bottom + 1) * w + c] = 0;
            grid[(j + 1) * gridStride + k] &= ~Digger::UP;
            pairs->push_back(new JointPair(color, color + sx));
        }
        if (cell & Digger::RIGHT) {
            int r = GameRand() % (ch - 2);
            r += seg->top + 1;
            colorMap[r * w + seg->right] = 0;
            colorMap[r * w + seg->right + 1] = 0;
            grid[j * gridStride + k + 1] &= ~Digger::LEFT;
            pairs->push_back(new JointPair(color, color + 1));
        }
    }

    for (MapSegment* seg : *segments) {
        seg->Inverse(colorMap, w);
        if ((GameRand() & 1) == 1) {
            seg->DrawRoom(colorMap, w);
        } else {
            seg->DrawRoute(colorMap, w);
        }
    }
}

void MakeStair(int* map, DMParams* params, int* x, int* y) {
    using DungeonConst::FLOOR_NONE;
    const int w = params->width;
    const int h = params->height;

    // Rings from the outside in; the first ring that holds floor gives the
    // candidates. The two corners on the highest column are listed twice.
    std::vector<DMPoint*> candidates;
    int a = 0;
    int b = 0;
    for (;;) {
        const int l = a, r = w - 1 - a, t = b, btm = h - 1 - b;
        for (int c = l; c <= r; ++c)
            if (map[t * w + c] != FLOOR_NONE) candidates.push_back(new DMPoint(c, t));
        for (int row = t; row <= btm; ++row)
            if (map[row * w + r] != FLOOR_NONE) candidates.push_back(new DMPoint(r, row));
        for (int c = r; c >= l; --c)
            if (map[btm * w + c] != FLOOR_NONE) candidates.push_back(new DMPoint(c, btm));
        for (int row = btm - 1; row >= t + 1; --row)
            if (map[row * w + l] != FLOOR_NONE) candidates.push_back(new DMPoint(l, row));
        if (!candidates.empty()) break;

        bool grew = false;
        if (a < w / 2 - 1) {
            ++a;
            grew = true;
        }
        if (b < h / 2 - 1) {
            ++b;
            grew = true;
        }
        if (!grew || (a >= w / 2 - 1 && b >= h / 2 - 1)) break;
    }

    if (candidates.empty()) {
        // No floor on any ring: nothing to put a stair beside.
        *x = -1;
        *y = -1;
        return;
    }

    int pick = GameRand() % static_cast<int>(candidates.size());
    const int px = candidates[pick]->x;
    const int py = candidates[pick]->y;
    for (DMPoint* p : candidates) delete p;

    // Row - 1, row + 1, column - 1, column + 1, with their wall bits.
    const int step_x[4] = {0, 0, -1, 1};
    const int step_y[4] = {-1, 1, 0, 0};
    const int bit[4] = {DungeonConst::WALL_ROW_MINUS, DungeonConst::WALL_ROW_PLUS,
                        DungeonConst::WALL_COL_MINUS, DungeonConst::WALL_COL_PLUS};
    for (int i = 0; i < 4; ++i) {
        const int nx = px + step_x[i], ny = py + step_y[i];
        const int fx = px + 2 * step_x[i], fy = py + 2 * step_y[i];
        // The stair and the solid cell beyond it must both fit in the map.
        if (fx < 0 || fx >= w || fy < 0 || fy >= h) continue;
        if (map[ny * w + nx] != FLOOR_NONE || map[fy * w + fx] != FLOOR_NONE) continue;
        map[py * w + px] &= ~bit[i];
        map[ny * w + nx] = DungeonConst::FLOOR_STEP + bit[i];
        map[fy * w + fx] = FLOOR_NONE;
        break;
    }
    *x = px;
    *y = py;
}

int GetMostFarFloor(const JointPairList& pairs, int color) {
    // A lone segment has no other to be far from.
    if (pairs.empty()) return color;

    int m = 0;
    for (const JointPair* p : pairs) {
        if (p->colorA > m) m = p->colorA;
        if (p->colorB > m) m = p->colorB;
    }
    if (color < 0 || color > m) return color;

    std::vector<int> dist(m + 1, UNREACHED);
    std::vector<bool> open(m + 1, true);
    dist[color] = 0;
    for (int left = m + 1; left > 0; --left) {
        int c = -1;
        for (int i = 0; i <= m; ++i)
            if (open[i] && (c == -1 || dist[i] < dist[c])) c = i;
        open[c] = false;
        for (const JointPair* p : pairs) {
            int other;
            if (p->colorA == c) {
                other = p->colorB;
            } else if (p->colorB == c) {
                other = p->colorA;
            } else {
                continue;
            }
            if (dist[c] + 1 < dist[other]) dist[other] = dist[c] + 1;
        }
    }

    int result = pairs.front()->colorA;
    for (int i = 0; i <= m; ++i)
        if (dist[i] != UNREACHED && dist[i] > dist[result]) result = i;
    return result;
}

void MakeNewDungeon(int* map, DMParams* params) {
    if (!ParamsInLimits(params)) {
        std::printf("DungeonMake:Parameter Error: width %d height %d segments %d x %d\n",
                    params->width, params->height, params->segmentsX, params->segmentsY);
        if (params->width > 0 && params->height > 0) {
            for (long long i = 0; i < static_cast<long long>(params->width) * params->height; ++i)
                map[i] = DungeonConst::FLOOR_NONE;
        }
        return;
    }

    SeedFromClock();

    const int w = params->width;
    const int h = params->height;
    std::vector<int> colorMap(static_cast<size_t>(w) * h);
    JointPairList pairs;
    SegmentList segments;
    MakeColorMap(colorMap.data(), params, &pairs, &segments);

    // Neighbours in the order column + 1, column - 1, row - 1, row + 1.
    const int nx[4] = {1, -1, 0, 0};
    const int ny[4] = {0, 0, -1, 1};
    const int wall[4] = {DungeonConst::WALL_COL_PLUS, DungeonConst::WALL_COL_MINUS,
                         DungeonConst::WALL_ROW_MINUS, DungeonConst::WALL_ROW_PLUS};
    const int door[4] = {DungeonConst::DOOR_COL_PLUS, DungeonConst::DOOR_COL_MINUS,
                         DungeonConst::DOOR_ROW_MINUS, DungeonConst::DOOR_ROW_PLUS};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int k = colorMap[y * w + x];
            if (k == 0 || k == -1) {
                map[y * w + x] = DungeonConst::FLOOR_NONE;
                continue;
            }
            // Floor never reaches the border, so every neighbour is in the map.
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int n = colorMap[(y + ny[i]) * w + (x + nx[i])];
                if (n == 0) {
                    code |= wall[i];
                } else if (n != k) {
                    code |= wall[i] | door[i];
                }
            }
            map[y * w + x] = code;
        }
    }

    int ax, ay;
    MakeStair(map, params, &ax, &ay);
    const int farColor = (ax >= 0) ? GetMostFarFloor(pairs, colorMap[ay * w + ax]) : -1;

    for (MapSegment* seg : segments) {
        if (seg->GetColor() == farColor) seg->Somewhere(colorMap.data(), w, &params->startX, &params->startY);
        delete seg;
    }
    segments.clear();
    for (JointPair* p : pairs) delete p;
    pairs.clear();
}

}  // namespace DungeonMake

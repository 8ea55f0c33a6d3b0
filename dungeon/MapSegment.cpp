#include "dungeon/MapSegment.h"

#include <vector>

#include "dungeon/DungeonMake.h"
#include "platform/Random.h"

namespace DungeonMake {

namespace {

// Steps of the Shrink results UP, DOWN, LEFT, RIGHT.
const int move_x[4] = {0, 0, -1, 1};
const int move_y[4] = {-1, 1, 0, 0};

}  // namespace

MapSegment::MapSegment(int left_, int top_, int right_, int bottom_, int color_)
    : left(left_), top(top_), right(right_), bottom(bottom_), color(color_) {}

void MapSegment::Fill(int* colorMap, int stride) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) colorMap[y * stride + x] = color;
}

void MapSegment::Inverse(int* colorMap, int stride) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            int& cell = colorMap[y * stride + x];
            cell = (cell == 0) ? color : 0;
        }
    }
}

void MapSegment::DrawRoom(int* colorMap, int stride) {
    for (int y = top + 1; y <= bottom - 1; ++y)
        for (int x = left + 1; x <= right - 1; ++x) colorMap[y * stride + x] = color;
}

bool MapSegment::Include(int x, int y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
}

int MapSegment::Shrink() {
    bool canX = left != right;
    bool canY = top != bottom;
    if (!canX && !canY) return -1;

    int a;
    if (canX && canY) {
        a = GameRand() % 100;
    } else if (canX) {
        a = GameRand() % 50;
    } else {
        a = GameRand() % 50 + 50;
    }

    if (a < 25) {
        ++left;
        return RIGHT;
    }
    if (a < 50) {
        --right;
        return LEFT;
    }
    if (a < 75) {
        ++top;
        return DOWN;
    }
    --bottom;
    return UP;
}

namespace {

// Every point that the last edge move left outside the rectangle steps back
// in by one cell, leaving its trail in the colour.
void FollowEdge(const MapSegment& seg, std::vector<DMPoint*>& points, int dir, int* colorMap,
                int stride) {
    for (DMPoint* p : points) {
        if (seg.Include(p->x, p->y)) continue;
        p->x += move_x[dir];
        p->y += move_y[dir];
        colorMap[p->y * stride + p->x] = seg.color;
    }
}

}  // namespace

void MapSegment::DrawRoute(int* colorMap, int stride) {
    // After Inverse the coloured cells on the rim are the doorways.
    std::vector<DMPoint*> points;
    for (int x = left; x <= right; ++x) {
        if (colorMap[top * stride + x] == color) points.push_back(new DMPoint(x, top));
        if (colorMap[bottom * stride + x] == color) points.push_back(new DMPoint(x, bottom));
    }
    for (int y = top + 1; y <= bottom - 1; ++y) {
        if (colorMap[y * stride + left] == color) points.push_back(new DMPoint(left, y));
        if (colorMap[y * stride + right] == color) points.push_back(new DMPoint(right, y));
    }

    ++left;
    FollowEdge(*this, points, RIGHT, colorMap, stride);
    --right;
    FollowEdge(*this, points, LEFT, colorMap, stride);
    ++top;
    FollowEdge(*this, points, DOWN, colorMap, stride);
    --bottom;
    FollowEdge(*this, points, UP, colorMap, stride);

    for (;;) {
        int dir = Shrink();
        if (dir == -1) break;
        FollowEdge(*this, points, dir, colorMap, stride);
    }

    // Every trail has arrived here.
    colorMap[top * stride + left] = color;

    for (DMPoint* p : points) delete p;
}

void MapSegment::Somewhere(int* colorMap, int stride, int* outX, int* outY) {
    std::vector<DMPoint*> candidates;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            if (colorMap[y * stride + x] == color) candidates.push_back(new DMPoint(x, y));

    // A segment always keeps floor of its own colour; should it ever not,
    // the outputs stay as they were rather than drawing modulo zero.
    if (!candidates.empty()) {
        int pick = GameRand() % static_cast<int>(candidates.size());
        *outX = candidates[pick]->x;
        *outY = candidates[pick]->y;
    }
    for (DMPoint* p : candidates) delete p;
}

}  // namespace DungeonMake

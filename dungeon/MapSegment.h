// One segment of a floor's grid: a rectangle of the colour map carved as a
// room or as corridors.
#pragma once

namespace DungeonMake {

class MapSegment {
public:
    // Results of Shrink: where cells left outside the rectangle move.
    static constexpr int UP = 0;     // row - 1
    static constexpr int DOWN = 1;   // row + 1
    static constexpr int LEFT = 2;   // column - 1
    static constexpr int RIGHT = 3;  // column + 1

    MapSegment(int left_, int top_, int right_, int bottom_, int color_);
    ~MapSegment() {}

    void Fill(int* colorMap, int stride);
    void Inverse(int* colorMap, int stride);
    void DrawRoom(int* colorMap, int stride);
    void DrawRoute(int* colorMap, int stride);
    int Shrink();
    bool Include(int x, int y) const;
    void Somewhere(int* colorMap, int stride, int* outX, int* outY);
    int GetColor() const { return color; }

    int left;
    int top;
    int right;   // inclusive
    int bottom;  // inclusive
    int color;
};

}  // namespace DungeonMake

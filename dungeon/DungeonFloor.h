// The world of the floor being played: its map, what can be seen from where
// the player stands, its drawing, and where its walls leave everything that
// moves.
//
// World placement: a cell is 2 * halfCell = 4 units wide; cell (row r,
// column c) is centred at (4r, 0, -4c), row + 1 toward +x, column + 1 toward
// -z; floor at y = -2, ceiling at y = +2.
//
// The map, the conversions, the door and stair queries, visibility and the
// collision queries use no OpenGL (DungeonFloor.cpp, DungeonFloorCollision.cpp);
// Init, Finalize, LoadTexture, SetMaterial and DrawMap need a current context
// (DungeonFloorDraw.cpp).
#pragma once

#include <vector>

#include "dungeon/Collision.h"

class DungeonFloor {
public:
    DungeonFloor();
    ~DungeonFloor();

    // Textures of set 1, display lists and the grids. 0 or GLOBAL_ERROR.
    int Init(float viewAngle);
    void Finalize();
    int LoadTexture(int set);
    void SetMaterial(int material);

    // Builds the map of `floor` (the fixed boss map on 10, 20 and 30, else a
    // generated one) and writes the world centre of its start cell. Always 0.
    int SetMap(float startOut[3], int floor);

    // {row, 0, column} of the cell of pos. Positions that are not numbers or
    // lie absurdly far away land on a cell outside every map.
    int getWorldtoMap(float pos[3], int cell[3]) const;
    // World centre of the cell {row, ignored, column}.
    int getMaptoWorld(int cell[3], float pos[3]) const;

    int DownFloor(float pos[3]);    // 1 on the stair
    int ThroughDoor(float pos[3]);  // 1..4 the door whose passage zone pos is in, 0 none
    bool isFloor(int row, int col) const;  // the cell can take an enemy
    void MapSize(int* rows, int* cols) const;

    void SetDrawArea(float pos[3], float yaw);
    void ScanDisplayArea(int col, int row, int dir, int depth);
    bool isVisibleMap(float pos[3]) const;
    void DrawMap();

    // Pushes a shape out of the walls, or finds where a ray meets one.
    int Collision(MURLO_COMMON::_Collision* query, float out[3]) const;

    // The grids without any OpenGL: Init uses these, and so do tests and tools
    // that need a floor without a window. AllocateGrids returns 0 or
    // GLOBAL_ERROR; ReleaseGrids frees them (Finalize does it for an
    // initialised floor).
    int AllocateGrids();
    void ReleaseGrids();
    // Replaces the map with a rows x cols grid of cell codes (row stride cols,
    // at most maxRows x maxCols) and the start cell. For hand-made floors.
    void SetCustomMap(const int* cells, int rows, int cols, int startRow, int startCol);
    // The code of a cell, FLOOR_NONE outside the current map.
    int CellCode(int row, int col) const;
    // The visible grid's entry of a cell, FLOOR_NONE outside the current map.
    int VisibleCode(int row, int col) const;
    // The map's size and the whole visible grid, row by row: everything
    // DrawMap draws from besides the floor's lists and textures.
    void VisibleCells(std::vector<int>* out) const;

private:
    int Col_Sphere(MURLO_COMMON::_Collision* query, float out[3]) const;
    int Col_Spheres(MURLO_COMMON::_Collision* query, float out[3]) const;
    int Col_Cylinder(MURLO_COMMON::_Collision* query, float out[3]) const;
    int Col_Cube(MURLO_COMMON::_Collision* query, float out[3]) const;
    int Col_Ray(MURLO_COMMON::_Collision* query, float out[3]) const;

    // The counting form of a position's cell, used by the door, stair and
    // visibility queries: never negative.
    void CountingCell(const float pos[3], int* row, int* col) const;
    // Where a position lies in its cell, in half-cell units: r toward row + 1,
    // s toward column + 1, y up, each -1..1 inside the cell. The cell comes
    // from getWorldtoMap; with clampToMap it is moved to the nearest map cell
    // (r and s stay measured from the unclamped one).
    struct LocalPoint {
        int row, col;
        float r, s, y;
    };
    LocalPoint Localise(const float pos[3], bool clampToMap) const;
    bool InMap(int row, int col) const;
    void CompileLists();

    int initialized;
    int* map;
    int* visible;
    int maxRows;
    int maxCols;
    int rows;
    int cols;
    int startRow;
    int startCol;
    int halfCell;
    unsigned int textures[4];  // GLuint: walls (and ceilings, stairs), floors, doors, unused
    bool opaqueSet;            // every texel of the three loaded images is opaque
    unsigned int wallList;
    unsigned int floorList;
    unsigned int doorList;
    unsigned int doorMirrorList;
    unsigned int stairList;
};

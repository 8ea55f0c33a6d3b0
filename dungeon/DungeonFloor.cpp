// The floor's map, its cell conversions, door and stair queries, and what can
// be seen from the player's cell. No OpenGL here.
#include "dungeon/DungeonFloor.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "dungeon/DungeonConst.h"
#include "dungeon/DungeonMake.h"
#include "shell/MurloCommon.h"

using namespace DungeonConst;

namespace {

// Cell-unit coordinates beyond this lie far outside every map; clamping keeps
// the float-to-int conversions defined and every later product within int.
const float kFarCells = 67108864.0f;  // 2^26

const int kNoCell = -1;  // where a position that is not a number lands

// getWorldtoMap's form on one axis, u = coordinate / halfCell: ceil(u) / 2
// for positive u, truncating toward zero for negative ones.
int MapAxis(float u) {
    if (std::isnan(u)) return kNoCell;
    if (u > kFarCells) u = kFarCells;
    if (u < -kFarCells) u = -kFarCells;
    int k = static_cast<int>(u);
    if (u - static_cast<float>(k) > 0.0f) ++k;
    return k / 2;
}

// The counting form on one axis: the smallest k >= 0 with k >= u, halved.
// It never goes below 0 and turns a NaN into 0, as counting up from 0 would.
int CountingAxis(float u) {
    if (!(u > 0.0f)) return 0;
    if (u > kFarCells) u = kFarCells;
    return static_cast<int>(std::ceil(u)) / 2;
}

// Sides of the scan: for each walking direction, the two branch directions in
// the order they are tried.
void SideDirections(int dir, int* first, int* second) {
    switch (dir) {
    case WALL_COL_PLUS: *first = WALL_ROW_PLUS; *second = WALL_ROW_MINUS; break;
    case WALL_COL_MINUS: *first = WALL_ROW_MINUS; *second = WALL_ROW_PLUS; break;
    case WALL_ROW_PLUS: *first = WALL_COL_MINUS; *second = WALL_COL_PLUS; break;
    default: *first = WALL_COL_PLUS; *second = WALL_COL_MINUS; break;
    }
}

void Step(int dir, int* row, int* col) {
    switch (dir) {
    case WALL_COL_PLUS: ++*col; break;
    case WALL_COL_MINUS: --*col; break;
    case WALL_ROW_PLUS: ++*row; break;
    default: --*row; break;
    }
}

// The fixed map of the boss floors (10 and 20; 30 closes the exit): a start
// cubicle at (3, 1), the 5 x 5 boss room, and the stair at (3, 8).
const int N = FLOOR_NONE;
const int kBossMap[7][11] = {
    {N, N, N, N, N, N, N, N, N, N, N},
    {N, N, 0x0A, 0x08, 0x08, 0x08, 0x09, N, N, N, N},
    {N, N, 0x02, 0x00, 0x00, 0x00, 0x01, N, N, N, N},
    {N, 0x1F, 0x22, 0x00, 0x00, 0x00, 0x11, 0x2E, FLOOR_STEP + WALL_COL_PLUS, N, N},
    {N, N, 0x02, 0x00, 0x00, 0x00, 0x01, N, N, N, N},
    {N, N, 0x06, 0x04, 0x04, 0x04, 0x05, N, N, N, N},
    {N, N, N, N, N, N, N, N, N, N, N},
};

}  // namespace

DungeonFloor::DungeonFloor()
    : initialized(0), map(nullptr), visible(nullptr), maxRows(0), maxCols(0), rows(0), cols(0),
      startRow(0), startCol(0), halfCell(2), textures{0, 0, 0, 0}, opaqueSet(false), wallList(0), floorList(0),
      doorList(0), doorMirrorList(0), stairList(0) {}

DungeonFloor::~DungeonFloor() {}

int DungeonFloor::AllocateGrids() {
    ReleaseGrids();
    maxRows = 20;
    maxCols = 20;
    halfCell = 2;
    map = new (std::nothrow) int[maxRows * maxCols];
    if (map) visible = new (std::nothrow) int[maxRows * maxCols];
    if (!map || !visible) {
        printf("Dungeon:Memory Alloc Error\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    // Until the first SetDrawArea nothing is visible.
    for (int i = 0; i < maxRows * maxCols; ++i) visible[i] = FLOOR_NONE;
    return 0;
}

void DungeonFloor::ReleaseGrids() {
    delete[] map;
    delete[] visible;
    map = nullptr;
    visible = nullptr;
    // No map is left to look cells up in.
    rows = 0;
    cols = 0;
}

void DungeonFloor::SetCustomMap(const int* cells, int newRows, int newCols, int newStartRow,
                                int newStartCol) {
    if (!map) return;
    for (int i = 0; i < maxRows * maxCols; ++i) map[i] = FLOOR_NONE;
    rows = newRows < 0 ? 0 : (newRows > maxRows ? maxRows : newRows);
    cols = newCols < 0 ? 0 : (newCols > maxCols ? maxCols : newCols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) map[r * cols + c] = cells[r * newCols + c];
    startRow = newStartRow;
    startCol = newStartCol;
}

int DungeonFloor::SetMap(float startOut[3], int floor) {
    if (floor == 10 || floor == 20 || floor == 30) {
        for (int i = 0; i < maxRows * maxCols; ++i) map[i] = FLOOR_NONE;
        rows = 7;
        cols = 11;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) map[r * cols + c] = kBossMap[r][c];
        if (floor == 30) {
            // The last boss room has no way out.
            map[3 * cols + 6] = WALL_COL_PLUS;
            map[3 * cols + 7] = FLOOR_NONE;
            map[3 * cols + 8] = FLOOR_NONE;
        }
        startRow = 3;
        startCol = 1;
    } else {
        rows = floor / 5 + 20;
        cols = floor / 5 + 20;
        if (rows > maxRows) rows = maxRows;
        if (cols > maxCols) cols = maxCols;
        DungeonMake::DMParams params;
        params.width = cols;
        params.height = rows;
        params.tier = floor / 10 + 2;
        params.startX = 0;
        params.startY = 0;
        params.segmentsX = 3;
        params.segmentsY = 3;
        DungeonMake::MakeNewDungeon(map, &params);
        // The generator calls a column x and a row y.
        startRow = params.startY;
        startCol = params.startX;
    }

    int start[3] = {startRow, 0, startCol};
    getMaptoWorld(start, startOut);

    // A floor without texture names (no Init, no window) has nothing to load into.
    if (textures[0] != 0) {
        if (floor == 6) LoadTexture(2);
        else if (floor == 11) LoadTexture(3);
        else if (floor == 21) LoadTexture(4);
        else if (floor == 27) LoadTexture(5);
    }
    return 0;
}

int DungeonFloor::getWorldtoMap(float pos[3], int cell[3]) const {
    float h = static_cast<float>(halfCell);
    cell[0] = MapAxis(pos[0] / h);
    cell[1] = 0;
    cell[2] = MapAxis(-pos[2] / h);
    return 0;
}

int DungeonFloor::getMaptoWorld(int cell[3], float pos[3]) const {
    pos[0] = static_cast<float>(2 * halfCell * cell[0]);
    pos[1] = 0.0f;
    pos[2] = static_cast<float>(-2 * halfCell * cell[2]);
    return 0;
}

void DungeonFloor::CountingCell(const float pos[3], int* row, int* col) const {
    float h = static_cast<float>(halfCell);
    *row = CountingAxis(pos[0] / h);
    *col = CountingAxis(-pos[2] / h);
}

bool DungeonFloor::InMap(int row, int col) const {
    return map != nullptr && row >= 0 && row < rows && col >= 0 && col < cols;
}

int DungeonFloor::CellCode(int row, int col) const {
    return InMap(row, col) ? map[row * cols + col] : FLOOR_NONE;
}

int DungeonFloor::VisibleCode(int row, int col) const {
    return InMap(row, col) && visible ? visible[row * cols + col] : FLOOR_NONE;
}

int DungeonFloor::DownFloor(float pos[3]) {
    int row, col;
    CountingCell(pos, &row, &col);
    return (CellCode(row, col) & FLOOR_STEP) ? 1 : 0;
}

int DungeonFloor::ThroughDoor(float pos[3]) {
    int row, col;
    CountingCell(pos, &row, &col);
    if (!InMap(row, col)) return 0;
    int v = map[row * cols + col];
    if (!(v & 0xF0)) return 0;
    float h = static_cast<float>(halfCell);
    float lx = pos[0] / h - static_cast<float>(2 * row);
    float lz = -pos[2] / h - static_cast<float>(2 * col);
    const float lo = DoorPos, hi = DoorPos + DoorSize;
    if ((v & DOOR_COL_PLUS) && lz > 0.7f && lo < lx && lx < hi) return 1;
    if ((v & DOOR_COL_MINUS) && lz < -0.7f && lo < lx && lx < hi) return 2;
    if ((v & DOOR_ROW_PLUS) && lx > 0.7f && lo < lz && lz < hi) return 3;
    if ((v & DOOR_ROW_MINUS) && lx < -0.7f && lo < lz && lz < hi) return 4;
    return 0;
}

bool DungeonFloor::isFloor(int row, int col) const {
    if (!InMap(row, col)) return false;
    if (row == startRow && col == startCol) return false;
    return (map[row * cols + col] & (FLOOR_NONE | FLOOR_STEP)) == 0;
}

void DungeonFloor::MapSize(int* outRows, int* outCols) const {
    *outRows = rows;
    *outCols = cols;
}

void DungeonFloor::SetDrawArea(float pos[3], float /*yaw*/) {
    int row, col;
    CountingCell(pos, &row, &col);
    if (visible)
        for (int i = 0; i < rows * cols; ++i) visible[i] = FLOOR_NONE;
    if (!InMap(row, col)) return;

    int v = map[row * cols + col];
    visible[row * cols + col] = v;
    // The stair is seen only from its access side; visible keeps its own code.
    if (v & FLOOR_STEP) {
        if (v & (WALL_COL_PLUS | WALL_COL_MINUS)) v |= WALL_ROW_PLUS | WALL_ROW_MINUS;
        else if (v & (WALL_ROW_MINUS | WALL_ROW_PLUS)) v |= WALL_COL_PLUS | WALL_COL_MINUS;
    }
    if (!(v & WALL_COL_PLUS)) ScanDisplayArea(col + 1, row, WALL_COL_PLUS, 99);
    if (!(v & WALL_COL_MINUS)) ScanDisplayArea(col - 1, row, WALL_COL_MINUS, 99);
    if (!(v & WALL_ROW_PLUS)) ScanDisplayArea(col, row + 1, WALL_ROW_PLUS, 99);
    if (!(v & WALL_ROW_MINUS)) ScanDisplayArea(col, row - 1, WALL_ROW_MINUS, 99);
}

void DungeonFloor::ScanDisplayArea(int col, int row, int dir, int depth) {
    // Outside the map counts as solid.
    if (!InMap(row, col)) return;
    if (visible[row * cols + col] != FLOOR_NONE) return;
    int code = map[row * cols + col];
    visible[row * cols + col] = code;
    if (code & (FLOOR_STEP | FLOOR_NONE)) return;

    int first, second;
    SideDirections(dir, &first, &second);
    bool walled;
    do {
        int v = map[row * cols + col];
        visible[row * cols + col] = v;
        if (depth >= 0) {
            int r1 = row, c1 = col;
            if (!(v & first)) {
                Step(first, &r1, &c1);
                ScanDisplayArea(c1, r1, first, depth - 1);
            }
            int r2 = row, c2 = col;
            if (!(v & second)) {
                Step(second, &r2, &c2);
                ScanDisplayArea(c2, r2, second, depth - 1);
            }
        }
        walled = (v & dir) != 0;
        Step(dir, &row, &col);
    } while (!walled && InMap(row, col));
}

void DungeonFloor::VisibleCells(std::vector<int>* out) const {
    out->assign({rows, cols});
    if (visible != nullptr) out->insert(out->end(), visible, visible + rows * cols);
}

bool DungeonFloor::isVisibleMap(float pos[3]) const {
    int cell[3];
    getWorldtoMap(pos, cell);
    return InMap(cell[0], cell[2]) && visible[cell[0] * cols + cell[2]] != FLOOR_NONE;
}

// Where the walls leave a shape: push-out of spheres, sphere groups,
// cylinders and boxes, and the first wall a ray meets. Push-out is local: the
// cell that holds the shape's centre and the walls ending at its corners.
#include <cmath>

#include "dungeon/DungeonConst.h"
#include "dungeon/DungeonFloor.h"
#include "shell/Geometry.h"

using namespace DungeonConst;
using MURLO_COMMON::_Collision;

namespace {


// The own cell's code and its four neighbours' (toward column + 1, column - 1,
// row + 1, row - 1).
struct CellFrame {
    int v, n1, n2, n4, n8;
};

// A stair beside the cell is a wall unless the shape may pass and heads
// toward it. Bits combine with OR: an add could carry into the next side.
int CloseStairNeighbours(const CellFrame& f, bool pass, float heading) {
    int v = f.v;
    if ((f.n1 & FLOOR_STEP) && !(pass && (heading <= 90.0f || heading > 270.0f))) v |= WALL_COL_PLUS;
    if ((f.n2 & FLOOR_STEP) && !(pass && (heading > 90.0f && heading <= 270.0f))) v |= WALL_COL_MINUS;
    if ((f.n4 & FLOOR_STEP) && !(pass && (heading < 180.0f || heading >= 360.0f))) v |= WALL_ROW_PLUS;
    if ((f.n8 & FLOOR_STEP) && !(pass && (heading >= 180.0f || heading < 0.0f))) v |= WALL_ROW_MINUS;
    return v;
}

// A stair is open only toward its access cell.
int CloseStairSides(int v) {
    if (!(v & FLOOR_STEP)) return v;
    if (v & (WALL_COL_PLUS | WALL_COL_MINUS)) return v | WALL_ROW_PLUS | WALL_ROW_MINUS;
    if (v & (WALL_ROW_MINUS | WALL_ROW_PLUS)) return v | WALL_COL_PLUS | WALL_COL_MINUS;
    return v;
}

// The two corners on a column side (colBit 1: s = +1, colBit 2: s = -1), the
// row - 1 corner first. A corner is tested only where the own cell is open on
// both sides that meet there, and only where a neighbour's wall ends at it.
// Calls push(dx, dz) in world units for each corner that overlaps the circle
// of radius R (cell units) around (r, s).
template <typename Push>
void CornerPosts(const CellFrame& f, int v, int colBit, float r, float s, float R, float h,
                 Push push) {
    const int nCol = colBit == WALL_COL_PLUS ? f.n1 : f.n2;
    const float cs = colBit == WALL_COL_PLUS ? 1.0f : -1.0f;
    const int rowBits[2] = {WALL_ROW_MINUS, WALL_ROW_PLUS};
    const int nRows[2] = {f.n8, f.n4};
    const float crs[2] = {-1.0f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        if (v & (colBit | rowBits[i])) continue;
        if (!((nCol & rowBits[i]) || (nRows[i] & colBit))) continue;
        float dr = r - crs[i], ds = s - cs;
        float D = std::sqrt(dr * dr + ds * ds);
        if (R > D && D > 0.0f) push(h * (R - D) * dr / D, -h * (R - D) * ds / D);
    }
}

// A single sphere with the pass flag goes through a door that it faces, inside
// the opening.
bool PassesDoor(const _Collision* q, int v, int doorBit, float along) {
    if (!q->passFlag || !(v & doorBit)) return false;
    if (!(along >= DoorPos && along <= DoorPos + DoorSize)) return false;
    float yaw = q->yaw;
    switch (doorBit) {
    case DOOR_COL_PLUS: return yaw <= 45.0f || yaw > 315.0f;
    case DOOR_COL_MINUS: return yaw > 135.0f && yaw <= 225.0f;
    case DOOR_ROW_PLUS: return yaw > 45.0f && yaw <= 135.0f;
    default: return yaw > 225.0f && yaw <= 315.0f;
    }
}

}  // namespace

int DungeonFloor::Collision(_Collision* query, float out[3]) const {
    switch (static_cast<unsigned>(query->kind)) {
    case MURLO_COMMON::COL_SPHERE: return Col_Sphere(query, out);
    case MURLO_COMMON::COL_SPHERES: return Col_Spheres(query, out);
    case MURLO_COMMON::COL_CYLINDER: return Col_Cylinder(query, out);
    case MURLO_COMMON::COL_CUBE: return Col_Cube(query, out);
    case MURLO_COMMON::COL_RAY: return Col_Ray(query, out);
    default: return 0;
    }
}

DungeonFloor::LocalPoint DungeonFloor::Localise(const float pos[3], bool clampToMap) const {
    const float h = static_cast<float>(halfCell);
    float p[3] = {pos[0], pos[1], pos[2]};
    int cell[3];
    getWorldtoMap(p, cell);
    LocalPoint lp;
    lp.row = cell[0];
    lp.col = cell[2];
    lp.r = pos[0] / h - static_cast<float>(2 * cell[0]);
    lp.s = -pos[2] / h - static_cast<float>(2 * cell[2]);
    lp.y = pos[1] / h;
    if (clampToMap) {
        if (lp.row >= rows) lp.row = rows - 1;
        if (lp.col >= cols) lp.col = cols - 1;
        if (lp.row < 0) lp.row = 0;
        if (lp.col < 0) lp.col = 0;
    }
    return lp;
}

int DungeonFloor::Col_Sphere(_Collision* q, float out[3]) const {
    const float h = static_cast<float>(halfCell);
    const LocalPoint lp = Localise(q->pos, false);
    const int row = lp.row, col = lp.col;
    const float r = lp.r, s = lp.s, yq = lp.y;
    const float R = q->shape.sphere.radius / h;
    CellFrame f = {CellCode(row, col), CellCode(row, col + 1), CellCode(row, col - 1),
                   CellCode(row + 1, col), CellCode(row - 1, col)};
    const int v = CloseStairNeighbours(f, q->passFlag != 0, q->yaw);

    out[0] = q->pos[0];
    out[1] = q->pos[1];
    out[2] = q->pos[2];
    int result = 0;
    auto addCorner = [&](float dx, float dz) {
        out[0] += dx;
        out[2] += dz;
        result = 1;
    };

    if (v & WALL_COL_PLUS) {
        if (s + R > 1.0f && !PassesDoor(q, v, DOOR_COL_PLUS, r)) {
            out[2] += h * (s + R - 1.0f);
            result = 1;
        }
    } else {
        CornerPosts(f, v, WALL_COL_PLUS, r, s, R, h, addCorner);
    }
    if (v & WALL_COL_MINUS) {
        if (s - R < -1.0f && !PassesDoor(q, v, DOOR_COL_MINUS, r)) {
            out[2] -= h * (R - s - 1.0f);
            result = 1;
        }
    } else {
        CornerPosts(f, v, WALL_COL_MINUS, r, s, R, h, addCorner);
    }
    if ((v & WALL_ROW_PLUS) && r + R > 1.0f && !PassesDoor(q, v, DOOR_ROW_PLUS, s)) {
        out[0] -= h * (r + R - 1.0f);
        result = 1;
    }
    if ((v & WALL_ROW_MINUS) && r - R < -1.0f && !PassesDoor(q, v, DOOR_ROW_MINUS, s)) {
        out[0] += h * (R - r - 1.0f);
        result = 1;
    }
    if (yq + R > 1.0f) {
        out[1] -= h * (yq + R - 1.0f);
        result = 1;
    }
    if (yq - R < -1.0f) {
        out[1] += h * (R - yq - 1.0f);
        result = 1;
    }
    return result;
}

int DungeonFloor::Col_Spheres(_Collision* q, float out[3]) const {
    float best[3] = {0.0f, 0.0f, 0.0f};
    int result = 0;
    const _Collision group = *q;
    for (int i = 0; i < group.shape.spheres.count; ++i) {
        double Y = (group.yaw + group.shape.spheres.yawOffsets[i]) * kDegToRad;
        double P = (group.pitch + group.shape.spheres.pitchOffsets[i]) * kDegToRad;
        float dist = group.shape.spheres.distances[i];
        _Collision one;
        one.kind = MURLO_COMMON::COL_SPHERE;
        one.pos[0] = group.pos[0] + dist * static_cast<float>(std::sin(Y) * std::cos(P));
        one.pos[1] = group.pos[1] + dist * static_cast<float>(std::sin(P));
        one.pos[2] = group.pos[2] + dist * static_cast<float>(std::cos(Y) * std::cos(P));
        one.yaw = 0.0f;
        one.pitch = 0.0f;
        one.shape.sphere.radius = group.shape.spheres.radii[i];
        one.passFlag = 0;
        float moved[3];
        if (!Col_Sphere(&one, moved)) continue;
        result = 1;
        // Each axis takes the largest correction any sphere needs; the
        // earlier sphere keeps it on equal sizes.
        for (int a = 0; a < 3; ++a) {
            float c = moved[a] - one.pos[a];
            if (std::fabs(c) > std::fabs(best[a])) best[a] = c;
        }
    }
    for (int a = 0; a < 3; ++a) out[a] = group.pos[a] + best[a];
    return result;
}

int DungeonFloor::Col_Cylinder(_Collision* q, float out[3]) const {
    const float h = static_cast<float>(halfCell);
    const float heading = q->yaw + q->shape.cylinder.yawOffset;
    const double Y = heading * kDegToRad;
    const double P = (q->pitch + q->shape.cylinder.pitchOffset) * kDegToRad;
    const float hh = q->shape.cylinder.length / 2.0f / h;
    const float R = q->shape.cylinder.radius / h;
    // Axis offsets in cell units: (along r, along yq, along s).
    const float axis[3] = {hh * static_cast<float>(std::sin(Y) * std::cos(P)),
                           hh * static_cast<float>(std::sin(P)),
                           hh * static_cast<float>(std::cos(Y) * std::cos(P))};
    const float points[3][3] = {{axis[0], axis[1], axis[2]}, {0.0f, 0.0f, 0.0f},
                                {-axis[0], -axis[1], -axis[2]}};

    const LocalPoint lp = Localise(q->pos, true);
    const int row = lp.row, col = lp.col;
    const float r = lp.r, s = lp.s, yq = lp.y;
    CellFrame f = {CloseStairSides(CellCode(row, col)), CellCode(row, col + 1),
                   CellCode(row, col - 1), CellCode(row + 1, col), CellCode(row - 1, col)};
    const int v = CloseStairNeighbours(f, q->passFlag != 0, heading);

    float c[3] = {0.0f, 0.0f, 0.0f};
    int result = 0;
    auto setCorner = [&](float dx, float dz) {
        c[0] = dx;
        c[2] = dz;
        result = 1;
    };
    for (const auto& p : points) {
        const float pr = r + p[0], py = yq + p[1], ps = s + p[2];
        if (v & WALL_COL_PLUS) {
            if (ps + R > 1.0f && -1.0f < pr && pr < 1.0f) {
                c[2] = h * (ps + R - 1.0f);
                result = 1;
            }
        } else {
            CornerPosts(f, v, WALL_COL_PLUS, pr, ps, R, h, setCorner);
        }
        if (v & WALL_COL_MINUS) {
            if (ps - R < -1.0f && -1.0f < pr && pr < 1.0f) {
                c[2] = -h * (R - ps - 1.0f);
                result = 1;
            }
        } else {
            CornerPosts(f, v, WALL_COL_MINUS, pr, ps, R, h, setCorner);
        }
        if ((v & WALL_ROW_PLUS) && pr + R > 1.0f && -1.0f < ps && ps < 1.0f) {
            c[0] = -h * (pr + R - 1.0f);
            result = 1;
        }
        if ((v & WALL_ROW_MINUS) && pr - R < -1.0f && -1.0f < ps && ps < 1.0f) {
            c[0] = h * (R - pr - 1.0f);
            result = 1;
        }
        if (py + R > 1.0f) {
            c[1] = -h * (py + R - 1.0f);
            result = 1;
        }
        if (py - R < -1.0f) {
            c[1] = h * (R - py - 1.0f);
            result = 1;
        }
    }
    for (int a = 0; a < 3; ++a) out[a] = q->pos[a] + c[a];
    return result;
}

int DungeonFloor::Col_Cube(_Collision* q, float out[3]) const {
    const float h = static_cast<float>(halfCell);
    const LocalPoint lp = Localise(q->pos, true);
    const int row = lp.row, col = lp.col;
    const float r = lp.r, s = lp.s, yq = lp.y;
    const int v = CellCode(row, col);
    // A box meets only the plain walls of its own cell, its floor and ceiling.
    const bool wall1 = (v & WALL_COL_PLUS) && !(v & DOOR_COL_PLUS);
    const bool wall2 = (v & WALL_COL_MINUS) && !(v & DOOR_COL_MINUS);
    const bool wall4 = (v & WALL_ROW_PLUS) && !(v & DOOR_ROW_PLUS);
    const bool wall8 = (v & WALL_ROW_MINUS) && !(v & DOOR_ROW_MINUS);

    float c[3] = {0.0f, 0.0f, 0.0f};
    int result = 0;
    for (const auto& corner : q->shape.cube.corners) {
        const float pr = r + corner[0] / h, py = yq + corner[1] / h, ps = s + corner[2] / h;
        if (wall1 && ps > 1.0f) { c[2] = h * (ps - 1.0f); result = 1; }
        if (wall2 && ps < -1.0f) { c[2] = h * (ps + 1.0f); result = 1; }
        if (wall4 && pr > 1.0f) { c[0] = -h * (pr - 1.0f); result = 1; }
        if (wall8 && pr < -1.0f) { c[0] = -h * (pr + 1.0f); result = 1; }
        if (py > 1.0f) { c[1] = -h * (py - 1.0f); result = 1; }
        if (py < -1.0f) { c[1] = -h * (py + 1.0f); result = 1; }
    }
    for (int a = 0; a < 3; ++a) out[a] = q->pos[a] + c[a];
    return result;
}

int DungeonFloor::Col_Ray(_Collision* q, float out[3]) const {
    out[0] = q->pos[0];
    out[1] = q->pos[1];
    out[2] = q->pos[2];

    // Work in (x, y, -z), where the column axis grows positively.
    float o[3] = {q->pos[0], q->pos[1], -q->pos[2]};
    const float Y = q->yaw + q->shape.ray.yawOffset;
    const double yr = Y * kDegToRad;
    const double pr = (q->pitch + q->shape.ray.pitchOffset) * kDegToRad;
    float d[3] = {static_cast<float>(std::sin(yr) * std::cos(pr)),
                  static_cast<float>(-std::sin(pr)),
                  static_cast<float>(std::cos(yr) * std::cos(pr))};
    // A heading that is not a number has no way to go.
    if (!std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2])) return -1;

    int cell[3];
    getWorldtoMap(q->pos, cell);
    const int row0 = cell[0], col0 = cell[2];
    if (!InMap(row0, col0)) return -1;
    const int rowStep = (Y > 0.0f && Y < 180.0f) ? 1 : ((Y > 180.0f && Y < 360.0f) ? -1 : 0);
    const int colStep = (Y < 90.0f || Y > 270.0f) ? 1 : ((Y > 90.0f && Y < 270.0f) ? -1 : 0);

    static const float kNormals[6][3] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1},
                                         {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    static const int kFaceBits[6] = {0, 0, WALL_COL_PLUS, WALL_COL_MINUS, WALL_ROW_PLUS,
                                     WALL_ROW_MINUS};
    const int hc = halfCell;
    int row = row0, col = col0;
    for (;;) {
        const int v = CloseStairSides(map[row * cols + col]);
        if (!(v & FLOOR_NONE)) {
            const float h = static_cast<float>(hc);
            const float xm = static_cast<float>(2 * hc * row - hc);
            const float xp = static_cast<float>(2 * hc * row + hc);
            const float sm = static_cast<float>(2 * hc * col - hc);
            const float sp = static_cast<float>(2 * hc * col + hc);
            float faces[6][4][3] = {
                {{xm, h, sm}, {xm, h, sp}, {xp, h, sp}, {xp, h, sm}},
                {{xm, -h, sm}, {xm, -h, sp}, {xp, -h, sp}, {xp, -h, sm}},
                {{xm, -h, sp}, {xm, h, sp}, {xp, h, sp}, {xp, -h, sp}},
                {{xm, -h, sm}, {xm, h, sm}, {xp, h, sm}, {xp, -h, sm}},
                {{xp, -h, sm}, {xp, -h, sp}, {xp, h, sp}, {xp, h, sm}},
                {{xm, -h, sm}, {xm, -h, sp}, {xm, h, sp}, {xm, h, sm}},
            };
            for (int i = 0; i < 6; ++i) {
                if (kFaceBits[i] && !(v & kFaceBits[i])) continue;
                const float* n = kNormals[i];
                // Only the faces that the ray leaves the cell through.
                if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] <= 0.0f) continue;
                float normal[3] = {n[0], n[1], n[2]};
                if (MURLO_COMMON::ImpactRayFace(o, d, faces[i][0], normal, faces[i], out)) return 1;
            }
        }
        // Walk the row from the origin's column outward, then the next row.
        if (colStep != 0) {
            col += colStep;
            if (col >= 0 && col < cols) continue;
            col = col0;
            if (rowStep == 0) return -1;
            row += rowStep;
        } else {
            if (rowStep == 0) return -1;  // neither step moves
            row += rowStep;
        }
        if (row < 0 || row >= rows) return -1;
    }
}

// Where a ray first meets a wall, the floor or the ceiling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "FloorFixture.h"

using namespace DungeonConst;
using MURLO_COMMON::_Collision;
using murlo_test::CellPoint;
using murlo_test::Ray;
using murlo_test::TestFloor;

namespace {

const int N = FLOOR_NONE;
const double kPi = 3.14159265358979323846;

// The nearest point ahead where the ray meets any closed face of any cell,
// in double precision; false when it meets none.
bool NearestHit(const DungeonFloor& f, int rows, int cols, const float pos[3], float yaw,
                float pitch, double hit[3]) {
    const double Y = yaw * kPi / 180, P = pitch * kPi / 180;
    const double o[3] = {pos[0], pos[1], -pos[2]};
    const double d[3] = {std::sin(Y) * std::cos(P), -std::sin(P), std::cos(Y) * std::cos(P)};
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](int axis, double plane, const double lo[3], const double hi[3]) {
        if (d[axis] == 0) return;
        double t = (plane - o[axis]) / d[axis];
        if (!(t > 1e-9) || t >= best) return;
        for (int a = 0; a < 3; ++a) {
            double p = o[a] + t * d[a];
            if (a != axis && (p < lo[a] - 1e-9 || p > hi[a] + 1e-9)) return;
        }
        best = t;
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int v = f.CellCode(r, c);
            if (v & FLOOR_NONE) continue;
            if (v & FLOOR_STEP) v |= (v & 3) ? 0x0C : 0x03;
            const double lo[3] = {4.0 * r - 2, -2, 4.0 * c - 2}, hi[3] = {4.0 * r + 2, 2, 4.0 * c + 2};
            consider(1, 2, lo, hi);
            consider(1, -2, lo, hi);
            if (v & WALL_COL_PLUS) consider(2, hi[2], lo, hi);
            if (v & WALL_COL_MINUS) consider(2, lo[2], lo, hi);
            if (v & WALL_ROW_PLUS) consider(0, hi[0], lo, hi);
            if (v & WALL_ROW_MINUS) consider(0, lo[0], lo, hi);
        }
    if (std::isinf(best)) return false;
    hit[0] = o[0] + best * d[0];
    hit[1] = o[1] + best * d[1];
    hit[2] = -(o[2] + best * d[2]);
    return true;
}

// A room of rows 1..h and columns 1..w inside a solid frame.
void Room(TestFloor& t, int h, int w) {
    std::vector<int> cells((h + 2) * (w + 2), N);
    for (int r = 1; r <= h; ++r)
        for (int c = 1; c <= w; ++c)
            cells[r * (w + 2) + c] =
                (c == w ? 1 : 0) | (c == 1 ? 2 : 0) | (r == h ? 4 : 0) | (r == 1 ? 8 : 0);
    t.floor.SetCustomMap(cells.data(), h + 2, w + 2, 1, 1);
}

}  // namespace

TEST(DungeonFloorRay, MatchesTheNearestFaceOnGeneratedAndBossFloors) {
    std::mt19937 rng(4104);
    std::uniform_real_distribution<float> local(-0.9f, 0.9f), height(-1.8f, 1.8f);
    std::uniform_real_distribution<float> yaw(0.0f, 360.0f), pitch(-80.0f, 80.0f);
    int checked = 0;
    for (int k = 0; k < 6; ++k) {
        TestFloor t;
        if (k == 5) t.Boss();
        else t.Generated(777 + 65537 * k);
        std::vector<std::pair<int, int>> cells;
        for (int r = 0; r < t.Rows(); ++r)
            for (int c = 0; c < t.Cols(); ++c)
                if (!(t.floor.CellCode(r, c) & (FLOOR_NONE | FLOOR_STEP))) cells.push_back({r, c});
        for (int i = 0; i < 3000; ++i) {
            auto [row, col] = cells[rng() % cells.size()];
            float pos[3];
            CellPoint(row, col, local(rng), local(rng), height(rng), pos);
            float y = yaw(rng);
            if (std::fabs(std::remainder(y, 90.0f)) < 0.5f) continue;
            float p = pitch(rng);
            _Collision q = Ray(pos, y, p);
            float out[3];
            double hit[3];
            ASSERT_TRUE(NearestHit(t.floor, t.Rows(), t.Cols(), pos, y, p, hit));
            ASSERT_EQ(t.floor.Collision(&q, out), 1) << "floor " << k << " yaw " << y << " pitch " << p;
            for (int a = 0; a < 3; ++a)
                ASSERT_NEAR(out[a], hit[a], 1e-3) << "floor " << k << " axis " << a << " from " << pos[0]
                                                  << "," << pos[1] << "," << pos[2] << " yaw " << y
                                                  << " pitch " << p;
            ++checked;
        }
    }
    EXPECT_GT(checked, 15000);
}

TEST(DungeonFloorRay, WorkedCases) {
    TestFloor t;
    t.Boss();
    struct Case {
        float x, y, z, yaw, pitch;
        int result;
        float ox, oy, oz;
    };
    const Case cases[] = {
        {12, 0.5f, -4, 0, 0, 1, 12, 0.5f, -6},      // closed cubicle: its column + 1 wall's middle
        {12, -0.6f, -4, 0, 90, 1, 12, -2, -4},      // straight down onto the floor
        {12, -0.6f, -4, 0, -90, 1, 12, 2, -4},      // straight up
        {12, 0, -28, 0, 0, 1, 12, 0, -34},          // into the stair: its far end stops it
        {12, 0, 0, 0, 0, 1, 12, 0, -6},             // from a solid cell: on to the next cell
        {12, 0, -16, 90, 0, 1, 22, 0, -16},         // along the room's rows to its row + 1 wall
        {12, 0, -16, 180, 0, 1, 12, 0, -6},         // toward lower columns: the door wall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.z << " yaw " << c.yaw
                                          << " pitch " << c.pitch);
        float pos[3] = {c.x, c.y, c.z}, out[3];
        _Collision q = Ray(pos, c.yaw, c.pitch);
        EXPECT_EQ(t.floor.Collision(&q, out), c.result);
        EXPECT_NEAR(out[0], c.ox, 1e-4);
        EXPECT_NEAR(out[1], c.oy, 1e-4);
        EXPECT_NEAR(out[2], c.oz, 1e-4);
    }
    // The offsets add to the heading and pitch.
    float pos[3] = {12.0f, -0.6f, -4.0f}, out[3];
    _Collision q = Ray(pos, 30.0f, 40.0f);
    q.shape.ray.yawOffset = -30.0f;
    q.shape.ray.pitchOffset = 50.0f;
    EXPECT_EQ(t.floor.Collision(&q, out), 1);
    EXPECT_NEAR(out[1], -2.0f, 1e-4);
    EXPECT_NEAR(out[0], 12.0f, 1e-4);
}

TEST(DungeonFloorRay, HeadingsOutsideTheCircleSearchOnlyTheOriginsRow) {
    TestFloor t;
    Room(t, 3, 8);
    struct Case {
        float r, yaw;
        int result;
    };
    // Just off the middle row, a ray of heading 1 degree off the column axis
    // leaves the row within two cells, long before the end wall.
    const Case cases[] = {{-0.95f, -1.0f, -1}, {0.95f, 361.0f, -1}, {-0.95f, 359.0f, 1}, {0.95f, 1.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        float pos[3], out[3];
        CellPoint(2, 2, c.r, 0.0f, 0.0f, pos);
        _Collision q = Ray(pos, c.yaw, 0.0f);
        EXPECT_EQ(t.floor.Collision(&q, out), c.result);
        if (c.result == 1) {
            EXPECT_NEAR(out[2], -34.0f, 1e-4);  // the end wall of the row it reached
        }
    }
}

TEST(DungeonFloorRay, NoWayToGoAnswersMinusOneAtTheOrigin) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TestFloor t;
    t.Boss();
    struct Case {
        float x, y, z, yaw, pitch;
    };
    const Case cases[] = {
        {-10, 0, 5, 0, 0},       {12, 0, -16, nan, 0},  {12, 0, -16, 0, nan},  {12, 0, -16, inf, 0},
        {12, 0, -16, -inf, 10},  {1e9f, 0, -16, 0, 0},  {12, 0, -1e9f, 45, 0}, {-1e9f, 0, 1e9f, 45, 0},
        {inf, 0, -16, 0, 0},     {12, 0, -inf, 0, 0},   {nan, 0, -16, 0, 0},   {12, 0, nan, 0, 0},
        {12, nan, -16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.z << " yaw " << c.yaw
                                          << " pitch " << c.pitch);
        float pos[3] = {c.x, c.y, c.z}, out[3] = {1, 2, 3};
        _Collision q = Ray(pos, c.yaw, c.pitch);
        if (std::isnan(c.y)) {
            // A NaN height meets no face: the search walks off the map.
            EXPECT_EQ(t.floor.Collision(&q, out), -1);
            continue;
        }
        EXPECT_EQ(t.floor.Collision(&q, out), -1);
        for (int a = 0; a < 3; ++a)
            EXPECT_TRUE(out[a] == pos[a] || (std::isnan(out[a]) && std::isnan(pos[a]))) << a;
    }
}

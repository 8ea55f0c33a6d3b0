// Push-out of spheres, sphere groups, cylinders and boxes against the walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "FloorFixture.h"

using namespace DungeonConst;
using MURLO_COMMON::_Collision;
using murlo_test::Body;
using murlo_test::CellPoint;
using murlo_test::Sphere;
using murlo_test::TestFloor;

namespace {

const int N = FLOOR_NONE;

// The cell frame of a position, as the floor sees it.
struct Frame {
    int row, col;
    float r, s, yq;
};

Frame FrameOf(const DungeonFloor& floor, const float pos[3]) {
    int cell[3];
    float p[3] = {pos[0], pos[1], pos[2]};
    floor.getWorldtoMap(p, cell);
    return {cell[0], cell[2], pos[0] / 2 - 2 * cell[0], -pos[2] / 2 - 2 * cell[2], pos[1] / 2};
}

bool Faces(int side, float heading) {
    switch (side) {
    case WALL_COL_PLUS: return heading <= 90 || heading > 270;
    case WALL_COL_MINUS: return heading > 90 && heading <= 270;
    case WALL_ROW_PLUS: return heading < 180;
    default: return heading >= 180;
    }
}

// How deep a circle of radius R at (r, s) and a vertical extent [ylo, yhi]
// reach into the walls, floor, ceiling and corner posts of cell (row, col);
// negative when clear of all of them.
float Penetration(const DungeonFloor& f, int row, int col, int v, float r, float s, float ylo,
                  float yhi, float R) {
    const int n1 = f.CellCode(row, col + 1), n2 = f.CellCode(row, col - 1);
    const int n4 = f.CellCode(row + 1, col), n8 = f.CellCode(row - 1, col);
    float pen = std::max(yhi + R - 1, -1 - (ylo - R));
    if (v & WALL_COL_PLUS) pen = std::max(pen, s + R - 1);
    if (v & WALL_COL_MINUS) pen = std::max(pen, -1 - (s - R));
    if (v & WALL_ROW_PLUS) pen = std::max(pen, r + R - 1);
    if (v & WALL_ROW_MINUS) pen = std::max(pen, -1 - (r - R));
    struct Post {
        float cr, cs;
        int sides;
        bool exists;
    };
    const Post posts[4] = {{-1, 1, 1 | 8, (n1 & 8) || (n8 & 1)}, {1, 1, 1 | 4, (n1 & 4) || (n4 & 1)},
                           {-1, -1, 2 | 8, (n2 & 8) || (n8 & 2)}, {1, -1, 2 | 4, (n2 & 4) || (n4 & 2)}};
    for (const Post& p : posts)
        if (!(v & p.sides) && p.exists) pen = std::max(pen, R - std::hypot(r - p.cr, s - p.cs));
    return pen;
}

// The own code with stairs beside it closed, unless passing toward them.
int Closed(const DungeonFloor& f, int row, int col, int v, bool pass, float heading) {
    const int sides[4] = {WALL_COL_PLUS, WALL_COL_MINUS, WALL_ROW_PLUS, WALL_ROW_MINUS};
    const int dr[4] = {0, 0, 1, -1}, dc[4] = {1, -1, 0, 0};
    for (int i = 0; i < 4; ++i)
        if ((f.CellCode(row + dr[i], col + dc[i]) & FLOOR_STEP) && !(pass && Faces(sides[i], heading)))
            v |= sides[i];
    return v;
}

struct Floors {
    // Three generated floors and the boss map.
    static void Each(const std::function<void(TestFloor&)>& body) {
        for (int k = 0; k < 4; ++k) {
            TestFloor t;
            if (k == 3) t.Boss();
            else t.Generated(424242 + 100003 * k);
            SCOPED_TRACE(k);
            body(t);
        }
    }
};

// Anywhere on the map; heights up to `height` from the middle of the cell.
void RandomPosition(std::mt19937& rng, const TestFloor& t, float pos[3], float height = 2.2f) {
    std::uniform_real_distribution<float> x(-2.0f, 4.0f * t.Rows() - 2.0f);
    std::uniform_real_distribution<float> z(-2.0f, 4.0f * t.Cols() - 2.0f);
    std::uniform_real_distribution<float> y(-height, height);
    pos[0] = x(rng);
    pos[1] = y(rng);
    pos[2] = -z(rng);
}

// The push-out's answer against the overlap it started from: a shape clear of
// every wall comes back unchanged with result 0, an overlapping one with 1.
void CheckAnswer(float before, int result, const float pos[3], const float out[3], int* touched,
                 int* untouched) {
    if (before < -1e-4f) {
        ++*untouched;
        ASSERT_EQ(result, 0);
        ASSERT_EQ(out[0], pos[0]);
        ASSERT_EQ(out[1], pos[1]);
        ASSERT_EQ(out[2], pos[2]);
    } else if (before > 1e-4f) {
        ++*touched;
        ASSERT_EQ(result, 1);
    }
}

}  // namespace

TEST(DungeonFloorCollision, SpherePushOutProperties) {
    std::mt19937 rng(4103);
    std::uniform_real_distribution<float> radius(0.05f, 1.9f);
    int touched = 0, untouched = 0;
    Floors::Each([&](TestFloor& t) {
        for (int i = 0; i < 20000; ++i) {
            float pos[3];
            RandomPosition(rng, t, pos);
            _Collision q = Sphere(pos, radius(rng), 0.0f, 0);
            float out[3];
            int result = t.floor.Collision(&q, out);
            Frame f = FrameOf(t.floor, pos);
            int v = Closed(t.floor, f.row, f.col, t.floor.CellCode(f.row, f.col), false, 0);
            float R = q.shape.sphere.radius / 2;
            float before = Penetration(t.floor, f.row, f.col, v, f.r, f.s, f.yq, f.yq, R);
            float after = Penetration(t.floor, f.row, f.col, v, out[0] / 2 - 2 * f.row,
                                      -out[2] / 2 - 2 * f.col, out[1] / 2, out[1] / 2, R);
            ASSERT_LE(after, 1e-4f) << pos[0] << "," << pos[1] << "," << pos[2] << " R " << R;
            CheckAnswer(before, result, pos, out, &touched, &untouched);
            if (::testing::Test::HasFatalFailure()) return;
        }
    });
    EXPECT_GT(touched, 1000);
    EXPECT_GT(untouched, 1000);
}

TEST(DungeonFloorCollision, BodyCylinderPushOutProperties) {
    std::mt19937 rng(6104);
    std::uniform_real_distribution<float> heading(0.0f, 360.0f);
    int touched = 0, untouched = 0;
    Floors::Each([&](TestFloor& t) {
        for (int i = 0; i < 20000; ++i) {
            // The body's centre stays where the body fits between floor and
            // ceiling: its middle axis point, tested last, would otherwise
            // replace the top point's correction with its own.
            float pos[3];
            RandomPosition(rng, t, pos, 1.55f);
            const bool pass = (i % 2) == 0;
            _Collision q = Body(pos, heading(rng), pass ? 1 : 0);
            float out[3];
            int result = t.floor.Collision(&q, out);
            Frame f = FrameOf(t.floor, pos);
            int v = t.floor.CellCode(f.row, f.col);
            if (v & FLOOR_STEP) v |= (v & 3) ? 0x0C : 0x03;
            v = Closed(t.floor, f.row, f.col, v, pass, q.yaw);
            const float R = 0.2f, half = 0.5f;
            float before = Penetration(t.floor, f.row, f.col, v, f.r, f.s, f.yq - half, f.yq + half, R);
            float oy = out[1] / 2;
            float after = Penetration(t.floor, f.row, f.col, v, out[0] / 2 - 2 * f.row,
                                      -out[2] / 2 - 2 * f.col, oy - half, oy + half, R);
            ASSERT_LE(after, 1e-4f) << pos[0] << "," << pos[1] << "," << pos[2] << " yaw " << q.yaw;
            CheckAnswer(before, result, pos, out, &touched, &untouched);
            if (::testing::Test::HasFatalFailure()) return;
        }
    });
    EXPECT_GT(touched, 1000);
    EXPECT_GT(untouched, 1000);
}

TEST(DungeonFloorCollision, SphereWorkedCases) {
    TestFloor t;
    t.Grid({{0, 0, 0, 0}, {0, 0x01, 0x02, 0}, {0, 0x04, 0, 0}, {0, 0, 0, 0}});
    struct Case {
        int row, col;
        float r, s, y, radius;
        int result;
        float dx, dy, dz;
    };
    const Case cases[] = {
        {1, 1, 0.0f, 0.75f, 0.0f, 1.0f, 1, 0.0f, 0.0f, 0.5f},   // into the column + 1 wall
        {1, 1, 0.0f, 0.5f, 0.0f, 1.0f, 0, 0.0f, 0.0f, 0.0f},    // exactly touching: not pushed
        {1, 2, 0.0f, -0.75f, 0.0f, 1.0f, 1, 0.0f, 0.0f, -0.5f}, // the column - 1 wall
        {2, 1, 0.8f, 0.0f, 1.6f, 1.0f, 1, -0.6f, -0.6f, 0.0f},  // row + 1 wall and ceiling at once
        {2, 1, 0.0f, 0.0f, -1.75f, 0.5f, 1, 0.0f, 0.25f, 0.0f}, // floor
        {2, 1, -0.9f, 0.0f, 0.0f, 0.5f, 0, 0.0f, 0.0f, 0.0f},   // open row - 1 side, no post
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.col << " r " << c.r << " s " << c.s);
        float pos[3], out[3];
        CellPoint(c.row, c.col, c.r, c.s, c.y, pos);
        _Collision q = Sphere(pos, c.radius);
        EXPECT_EQ(t.floor.Collision(&q, out), c.result);
        EXPECT_NEAR(out[0] - pos[0], c.dx, 1e-5);
        EXPECT_NEAR(out[1] - pos[1], c.dy, 1e-5);
        EXPECT_NEAR(out[2] - pos[2], c.dz, 1e-5);
    }
}

TEST(DungeonFloorCollision, CornerPostPushesStraightAwayByTheOverlap) {
    TestFloor t;
    // The column + 1 neighbour's row - 1 wall ends at the corner (-1, +1) of (1, 1).
    t.Grid({{0, 0, 0}, {0, 0, 0x08}, {0, 0, 0}});
    float pos[3], out[3];
    CellPoint(1, 1, -0.8f, 0.8f, 0.0f, pos);
    _Collision q = Sphere(pos, 1.0f);
    ASSERT_EQ(t.floor.Collision(&q, out), 1);
    const float post[2] = {2.0f, -6.0f};  // world x, z of the corner
    EXPECT_NEAR(std::hypot(out[0] - post[0], out[2] - post[1]), 1.0f, 1e-5);
    // Along the same diagonal, away from the post.
    EXPECT_NEAR((out[0] - post[0]) / (pos[0] - post[0]), (out[2] - post[1]) / (pos[2] - post[1]), 1e-5);
    EXPECT_GT(out[0], pos[0]);
    EXPECT_GT(out[2], pos[2]);

    // No wall ends there: nothing to meet.
    t.Grid({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(t.floor.Collision(&q, out), 0);
    // The post seen from the row - 1 neighbour's column + 1 wall works the same.
    t.Grid({{0, 0x01, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(t.floor.Collision(&q, out), 1);
    EXPECT_NEAR(std::hypot(out[0] - post[0], out[2] - post[1]), 1.0f, 1e-5);
}

TEST(DungeonFloorCollision, StairBesideClosesOnlyItsOwnSide) {
    TestFloor t;
    // (1, 1) walls its column + 1 side toward a stair; an add of that side's bit
    // would carry into the column - 1 bit and wall the wrong side.
    t.Grid({{0, 0, 0, N}, {0, 0x01, 0x201, N}, {0, 0, 0, N}});
    float pos[3], out[3];
    CellPoint(1, 1, 0.0f, -0.9f, 0.0f, pos);
    _Collision q = Sphere(pos, 0.5f);
    EXPECT_EQ(t.floor.Collision(&q, out), 0);
    EXPECT_EQ(out[2], pos[2]);
    q = Body(pos, 0.0f, 0);
    EXPECT_EQ(t.floor.Collision(&q, out), 0);
    CellPoint(1, 1, 0.0f, 0.9f, 0.0f, pos);
    q = Sphere(pos, 0.5f);
    EXPECT_EQ(t.floor.Collision(&q, out), 1);
    EXPECT_NEAR(out[2] - pos[2], 0.3f, 1e-5);
}

TEST(DungeonFloorCollision, SphereDoorPassageByFacing) {
    TestFloor t;
    t.Grid({{0, 0, 0}, {0, 0x11, 0x22}, {0, 0, 0}});
    struct Case {
        float yaw, r;
        unsigned char pass;
        bool pushed;
    };
    const Case cases[] = {
        {10, 0.3f, 1, false}, {10, 0.4f, 1, true},   {50, 0.3f, 1, true},  {10, 0.3f, 0, true},
        {350, -0.34f, 1, false}, {316, 0.0f, 1, false}, {315, 0.0f, 1, true}, {45, 0.0f, 1, false},
        {46, 0.0f, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "yaw " << c.yaw << " r " << c.r);
        float pos[3], out[3];
        CellPoint(1, 1, c.r, 0.9f, 0.0f, pos);
        _Collision q = Sphere(pos, 0.5f, c.yaw, c.pass);
        EXPECT_EQ(t.floor.Collision(&q, out), c.pushed ? 1 : 0);
        EXPECT_NEAR(out[2] - pos[2], c.pushed ? 0.3f : 0.0f, 1e-5);
    }
    // The cylinder meets a door as a wall, whatever it faces.
    float pos[3], out[3];
    CellPoint(1, 1, 0.0f, 0.9f, 0.0f, pos);
    _Collision body = Body(pos, 0.0f);
    EXPECT_EQ(t.floor.Collision(&body, out), 1);
}

TEST(DungeonFloorCollision, SphereGroupTakesTheLargestCorrectionPerAxis) {
    TestFloor t;
    t.Grid({{0, 0, 0}, {0, 0x0C, 0}, {0, 0, 0}});
    // Two spheres at r = -0.875 and +0.875 need x corrections of +0.25 and -0.25.
    float radii[2] = {0.5f, 0.5f};
    float pitches[2] = {0.0f, 0.0f};
    float distances[2] = {1.75f, 1.75f};
    for (bool towardMinusFirst : {true, false}) {
        float yaws[2] = {towardMinusFirst ? 270.0f : 90.0f, towardMinusFirst ? 90.0f : 270.0f};
        _Collision q{};
        q.kind = MURLO_COMMON::COL_SPHERES;
        CellPoint(1, 1, 0.0f, 0.0f, 0.0f, q.pos);
        q.shape.spheres = {2, radii, yaws, pitches, distances};
        float out[3];
        EXPECT_EQ(t.floor.Collision(&q, out), 1);
        EXPECT_NEAR(out[0] - q.pos[0], towardMinusFirst ? 0.25f : -0.25f, 1e-6);
        EXPECT_NEAR(out[1], q.pos[1], 1e-6);
        EXPECT_NEAR(out[2], q.pos[2], 1e-6);
    }
    // Forward is +cos yaw on z for a group: yaw 0 places a sphere toward +z,
    // into the column - 1 side of the cell.
    t.Grid({{0, 0, 0}, {0, 0x02, 0}, {0, 0, 0}});
    float one[1] = {0.5f}, zero[1] = {0.0f}, dist[1] = {1.8f};
    _Collision q{};
    q.kind = MURLO_COMMON::COL_SPHERES;
    CellPoint(1, 1, 0.0f, 0.0f, 0.0f, q.pos);
    q.shape.spheres = {1, one, zero, zero, dist};
    float out[3];
    EXPECT_EQ(t.floor.Collision(&q, out), 1);
    EXPECT_NEAR(out[2] - q.pos[2], -0.3f, 1e-5);
    // No spheres: nothing moves.
    q.shape.spheres.count = 0;
    EXPECT_EQ(t.floor.Collision(&q, out), 0);
    EXPECT_EQ(out[2], q.pos[2]);
}

TEST(DungeonFloorCollision, BodyCylinderCases) {
    TestFloor t;
    // Access cell (1, 2) with the stair (1, 1) on its column - 1 side, and a
    // stair cell (3, 2) of code 0x201.
    t.Grid({{N, N, 0x0F, N, N},
            {N, 0x202, 0x0D, N, N},
            {N, N, 0x0E, N, N},
            {N, 0x0E, 0x0C, 0x201, N},
            {N, N, N, N, N}});
    struct Case {
        int row, col;
        float r, s, y, yaw;
        unsigned char pass;
        int result;
        float dx, dy, dz;
    };
    const Case cases[] = {
        {1, 2, 0.0f, -0.9f, -0.5f, 180, 1, 0, 0, 0, 0},      // enters the stair it faces
        {1, 2, 0.0f, -0.9f, -0.5f, 0, 1, 1, 0, 0, -0.2f},    // held at the wall line
        {1, 2, 0.0f, -0.9f, -0.5f, 180, 0, 1, 0, 0, -0.2f},  // no pass flag: always held
        {1, 2, 0.0f, 0.0f, -0.7f, 0, 1, 1, 0, 0.1f, 0},      // the floor holds the centre at -0.6
        {3, 3, 0.9f, 0.0f, -0.5f, 0, 1, 1, -0.2f, 0, 0},     // stair: row + 1 side closed
        {3, 3, -0.9f, 0.0f, -0.5f, 0, 1, 1, 0.2f, 0, 0},     // row - 1 side closed
        {3, 3, 0.0f, 0.9f, -0.5f, 0, 1, 1, 0, 0, 0.2f},      // far end closed
        {3, 3, 0.0f, -0.9f, -0.5f, 0, 1, 0, 0, 0, 0},        // open toward its access cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.col << " r " << c.r << " s " << c.s
                                          << " yaw " << c.yaw);
        float pos[3], out[3];
        CellPoint(c.row, c.col, c.r, c.s, c.y, pos);
        _Collision q = Body(pos, c.yaw, c.pass);
        EXPECT_EQ(t.floor.Collision(&q, out), c.result);
        EXPECT_NEAR(out[0] - pos[0], c.dx, 1e-5);
        EXPECT_NEAR(out[1] - pos[1], c.dy, 1e-5);
        EXPECT_NEAR(out[2] - pos[2], c.dz, 1e-5);
    }

    // A cylinder lying along the column axis, pushed off both end walls: the
    // last axis point's correction decides.
    t.Grid({{0, 0, 0}, {0, 0x03, 0}, {0, 0, 0}});
    _Collision q{};
    q.kind = MURLO_COMMON::COL_CYLINDER;
    CellPoint(1, 1, 0.0f, 0.05f, 0.0f, q.pos);
    q.shape.cylinder = {0.2f, 4.0f, 0.0f, 0.0f};
    float out[3];
    EXPECT_EQ(t.floor.Collision(&q, out), 1);
    EXPECT_NEAR(out[2] - q.pos[2], -0.1f, 1e-5);
    EXPECT_NEAR(out[0] - q.pos[0], 0.0f, 1e-6);
}

TEST(DungeonFloorCollision, BoxMeetsPlainWallsFloorAndCeiling) {
    TestFloor t;
    t.Grid({{0, 0, 0}, {0, 0x01 | 0x08 | 0x80 | 0x04, 0}, {0, 0, 0}});
    _Collision q{};
    q.kind = MURLO_COMMON::COL_CUBE;
    const float half = 0.5f;
    for (int k = 0; k < 8; ++k) {
        q.shape.cube.corners[k][0] = (k & 1) ? half : -half;
        q.shape.cube.corners[k][1] = (k & 2) ? half : -half;
        q.shape.cube.corners[k][2] = (k & 4) ? half : -half;
    }
    struct Case {
        float r, s, y;
        int result;
        float dx, dy, dz;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0, 0, 0, 0},
        {0.0f, 0.9f, 0.0f, 1, 0, 0, 0.3f},      // plain wall at column + 1
        {0.0f, -0.9f, 0.0f, 0, 0, 0, 0},        // no wall at column - 1
        {-0.9f, 0.0f, 0.0f, 0, 0, 0, 0},        // a door's wall is no wall for a box
        {0.9f, 0.0f, 1.8f, 1, -0.3f, -0.3f, 0}, // row + 1 wall and ceiling
        {0.0f, 0.0f, -1.8f, 1, 0, 0.3f, 0},     // floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.s << "," << c.y);
        CellPoint(1, 1, c.r, c.s, c.y, q.pos);
        float out[3];
        EXPECT_EQ(t.floor.Collision(&q, out), c.result);
        EXPECT_NEAR(out[0] - q.pos[0], c.dx, 1e-5);
        EXPECT_NEAR(out[1] - q.pos[1], c.dy, 1e-5);
        EXPECT_NEAR(out[2] - q.pos[2], c.dz, 1e-5);
    }
}

TEST(DungeonFloorCollision, UnknownKindsLeaveOutUntouched) {
    TestFloor t;
    t.Boss();
    for (int kind : {0, 5, 7, -1, 1 << 20}) {
        SCOPED_TRACE(kind);
        float pos[3] = {12.0f, -1.9f, -16.0f};  // deep in the floor: any shape would move
        _Collision q = Sphere(pos, 1.0f);
        q.kind = kind;
        float out[3] = {7.0f, 8.0f, 9.0f};
        EXPECT_EQ(t.floor.Collision(&q, out), 0);
        EXPECT_EQ(out[0], 7.0f);
        EXPECT_EQ(out[1], 8.0f);
        EXPECT_EQ(out[2], 9.0f);
    }
}

TEST(DungeonFloorCollision, FarAndNonFinitePositionsReturnAtOnce) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Floors::Each([&](TestFloor& t) {
        for (float a : {1e9f, -1e9f, inf, -inf, nan})
            for (int axis : {0, 2}) {
                SCOPED_TRACE(::testing::Message() << a << " on axis " << axis);
                float pos[3] = {12.0f, 0.0f, -16.0f};
                pos[axis] = a;
                float radii[1] = {1.0f}, zero[1] = {0.0f}, dist[1] = {0.5f};
                _Collision shapes[4] = {Sphere(pos, 1.0f), Body(pos, 0.0f), Body(pos, 0.0f),
                                        Sphere(pos, 1.0f)};
                shapes[2].kind = MURLO_COMMON::COL_CUBE;
                for (auto& c : shapes[2].shape.cube.corners) c[0] = c[1] = c[2] = 0.25f;
                shapes[3].kind = MURLO_COMMON::COL_SPHERES;
                shapes[3].shape.spheres = {1, radii, zero, zero, dist};
                for (_Collision& q : shapes) {
                    float out[3];
                    // Outside the map there are no walls, and y = 0 clears floor and ceiling.
                    EXPECT_EQ(t.floor.Collision(&q, out), 0) << "kind " << q.kind;
                    if (q.kind != MURLO_COMMON::COL_SPHERES) {
                        EXPECT_EQ(std::isnan(out[axis]), std::isnan(a));
                        EXPECT_TRUE(std::isnan(a) || out[axis] == a);
                    }
                }
            }
    });
}

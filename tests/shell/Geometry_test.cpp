// The four vector routines, on the cases that show their conventions: an
// unbounded line, the mirrored z of the face test, edges counting as inside,
// the parallel-lines fallback and the yaw and pitch directions.
#include "shell/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float kTol = 1e-5f;

TEST(Geometry, LineMeetsPlaneEvenBehindItsStart) {
    float P[3] = {0, 5, 0}, D[3] = {0, 1, 0}, Q[3] = {0, 0, 0}, N[3] = {0, 1, 0};
    float out[3] = {7, 7, 7};
    EXPECT_EQ(MURLO_COMMON::ClossPointRayFace(P, D, Q, N, out), 1);
    EXPECT_NEAR(out[0], 0, kTol);
    EXPECT_NEAR(out[1], 0, kTol);
    EXPECT_NEAR(out[2], 0, kTol);

    // An oblique line onto a plane away from the origin.
    float P2[3] = {1, 2, 3}, D2[3] = {1, -1, 2}, Q2[3] = {0, -2, 0};
    EXPECT_EQ(MURLO_COMMON::ClossPointRayFace(P2, D2, Q2, N, out), 1);
    EXPECT_NEAR(out[0], 5, kTol);
    EXPECT_NEAR(out[1], -2, kTol);
    EXPECT_NEAR(out[2], 11, kTol);
}

TEST(Geometry, ParallelLineLeavesOutputAlone) {
    float P[3] = {0, 5, 0}, Q[3] = {0, 0, 0}, N[3] = {0, 1, 0};
    const float directions[][3] = {{1, 0, 0}, {0, 5e-9f, 1}, {0, 0, 0}};
    for (const auto& d : directions) {
        float D[3] = {d[0], d[1], d[2]};
        float out[3] = {7, 8, 9};
        EXPECT_EQ(MURLO_COMMON::ClossPointRayFace(P, D, Q, N, out), 0);
        EXPECT_EQ(out[0], 7);
        EXPECT_EQ(out[1], 8);
        EXPECT_EQ(out[2], 9);
        float V[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        EXPECT_EQ(MURLO_COMMON::ImpactRayFace(P, D, Q, N, V, out), 0);
        EXPECT_EQ(out[0], 7);
    }
}

// The threshold is the float nearest 1e-8, a hair below it: a line whose
// N.D is exactly that float still meets the plane.
TEST(Geometry, ParallelThresholdIsTheFloatEpsilon) {
    float P[3] = {0, 5, 0}, Q[3] = {0, 0, 0}, N[3] = {0, 1, 0};
    float D[3] = {0, 1e-8f, 1};
    float out[3] = {7, 7, 7};
    ASSERT_LT(static_cast<double>(1e-8f), 1e-8);
    EXPECT_EQ(MURLO_COMMON::ClossPointRayFace(P, D, Q, N, out), 1);
    EXPECT_NEAR(out[1], 0, kTol);
    D[1] = std::nextafter(1e-8f, 0.0f);
    EXPECT_EQ(MURLO_COMMON::ClossPointRayFace(P, D, Q, N, out), 0);
}

TEST(Geometry, FaceTestCountsEdgesAndCornersInsideInEitherWinding) {
    float Q[3] = {0, 0, 0}, N[3] = {0, 0, 1}, D[3] = {0, 0, -1};
    float square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    float reversed[4][3] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    struct Case {
        float x, y;
        int hit;
    } cases[] = {
        {0.5f, 0.5f, 1}, {2, 0.5f, 0}, {-0.1f, 0.5f, 0}, {0.5f, 1.2f, 0},
        {1, 0.5f, 1},    // on an edge
        {0.5f, 0, 1},    // on another edge
        {1, 1, 1},       // on a corner
        {0, 0, 1},       // on the first corner
        {2, 0, 0},       // on an edge's line, outside the face
    };
    for (auto* V : {square, reversed}) {
        for (const Case& c : cases) {
            float P[3] = {c.x, c.y, 3};
            float out[3] = {7, 7, 7};
            EXPECT_EQ(MURLO_COMMON::ImpactRayFace(P, D, Q, N, V, out), c.hit) << c.x << "," << c.y;
            // The plane point comes back with z mirrored, hit or miss.
            EXPECT_NEAR(out[0], c.x, kTol);
            EXPECT_NEAR(out[1], c.y, kTol);
            EXPECT_EQ(out[2], 0.0f);
            EXPECT_TRUE(std::signbit(out[2]));
        }
    }
    // A face away from the origin shows the mirroring as a sign.
    float Qz[3] = {0, 0, 2};
    float Vz[4][3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    float P[3] = {0.25f, 0.75f, 5};
    float out[3];
    EXPECT_EQ(MURLO_COMMON::ImpactRayFace(P, D, Qz, N, Vz, out), 1);
    EXPECT_NEAR(out[2], -2, kTol);
}

TEST(Geometry, ClosestPointsOfTwoLines) {
    struct Case {
        float P1[3], D1[3], P2[3], D2[3];
        float s, t;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}, 0, -1},
        {{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {2, 0, 0}, 0, -3},     // parallel: t = e / a
        {{0, 0, 0}, {2, 0, 0}, {3, 1, -5}, {0, 0, 1}, 1.5f, 5},  // skew lines
        {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0, 0},      // zero first direction: finite
    };
    for (auto& c : cases) {
        float out[2] = {9, 9};
        EXPECT_EQ(MURLO_COMMON::diffTwoLines(c.P1, c.D1, c.P2, c.D2, out), 0);
        EXPECT_NEAR(out[0], c.s, kTol);
        EXPECT_NEAR(out[1], c.t, kTol);
    }
}

TEST(Geometry, AnglesOfDirections) {
    struct Case {
        float v[3];
        float yaw, pitch;
    } cases[] = {
        {{0, 0, 0}, 0, 90},       {{0, -1, 0}, 270, 90},   {{1, 0, 1}, 45, 0},
        {{0, 1, -1}, 180, -45},   {{0, 0, 1}, 0, 0},       {{1, 0, 0}, 90, 0},
        {{0, 0, -1}, 180, 0},     {{-1, 0, 0}, 270, 0},    {{0, 1, 0}, 270, -90},
        {{-1, 0, -1}, 225, 0},    {{1, 0, -1}, 135, 0},
        {{-1e-7f, 0, 1}, 360, 0},            // a hair below 0 wraps to exactly 360
        {{3, -4, 0}, 90, 53.130102f},
    };
    for (auto& c : cases) {
        float out[2] = {-1, -1};
        getAngles(c.v, out);
        SCOPED_TRACE(testing::Message() << c.v[0] << "," << c.v[1] << "," << c.v[2]);
        EXPECT_NEAR(out[0], c.yaw, 1e-4);
        EXPECT_NEAR(out[1], c.pitch, 1e-4);
    }
    float v[3] = {-1e-7f, 0, 1};
    float out[2];
    getAngles(v, out);
    EXPECT_EQ(out[0], 360.0f);  // exactly, in float
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_TRUE(std::signbit(out[1]));  // asin(-0 / len): the pitch is kept as -0
}

}  // namespace

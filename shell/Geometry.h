// Small vector routines shared by the collision code and the behaviours.
// Single precision throughout; no state, no allocation, no output.
#pragma once

#include <cmath>

namespace MURLO_COMMON {

// Point where the line P + t D meets the plane through Q with normal N.
// Returns 1 and writes out[0..2], or 0 (line parallel to the plane) leaving
// out untouched. t is not limited to t >= 0.
int ClossPointRayFace(float* P, float* D, float* Q, float* N, float* out);

// As ClossPointRayFace, then tests the plane point against the convex
// quadrilateral V (corners in order, either winding). When the plane point
// exists, out receives it with z negated, hit or miss. Returns 1 on a hit
// (points on an edge count as inside), else 0.
int ImpactRayFace(float* P, float* D, float* Q, float* N, float V[4][3], float* out);

// Parameters of the closest points of the lines P1 + s D1 and P2 + t D2:
// out[0] = s, out[1] = t. For (nearly) parallel lines s is 0 and t is the
// projection of P1 - P2 onto D1 over |D1|^2. Always returns 0.
int diffTwoLines(float* P1, float* D1, float* P2, float* D2, float* out);

}  // namespace MURLO_COMMON

// Degrees to radians, through pi/180 in double precision as every angle of
// the collision code and the behaviours is taken.
constexpr double kDegToRad = 3.141592653589793 / 180.0;
inline double SinDeg(double deg) { return std::sin(deg * kDegToRad); }
inline double CosDeg(double deg) { return std::cos(deg * kDegToRad); }

// Yaw (from +z toward +x, 0..360) and pitch (positive downward, -90..90) of
// the direction v, in degrees: out[0] = yaw, out[1] = pitch. A zero vector
// gives (0, 90).
void getAngles(float* v, float* out);

/*
 * Intersects lines with planes and quadrilaterals, finds where two lines come closest, and turns a
 * direction into yaw and pitch. The quadrilateral test builds on the plane test and gives up when
 * that finds no point. Small thresholds guard the divisions against near-zero divisors.
 */
#include "shell/Geometry.h"

#include <cmath>

namespace {

const float kEps8 = 1e-8f;
const float kEps10 = 1e-10f;
const float kEps12 = 1e-12f;
const double kPi = 3.141592653589793;

}  // namespace

namespace MURLO_COMMON {

int ClossPointRayFace(float* P, float* D, float* Q, float* N, float* out) {
    float nd = 0.0f, np = 0.0f, nq = 0.0f;
    for (int i = 0; i < 3; ++i) {
        nd += N[i] * D[i];
        np += N[i] * P[i];
        nq += N[i] * Q[i];
    }
    if (std::fabs(nd) < kEps8) return 0;
    // Solves N . (P + t D - Q) = 0: with P at z = 5, D = (0, 0, -1), Q at the origin and N = (0,
    // 0, 1), t is -(5 - 0) / -1 = 5.
    float t = -(np - nq) / nd;
    for (int i = 0; i < 3; ++i) out[i] = P[i] + t * D[i];
    return 1;
}

int ImpactRayFace(float* P, float* D, float* Q, float* N, float V[4][3], float* out) {
    float X[3];
    if (!ClossPointRayFace(P, D, Q, N, X)) return 0;
    // The ray collision works with z mirrored, so the point is handed back so.
    out[0] = X[0];
    out[1] = X[1];
    out[2] = -X[2];

    // The point is inside when it lies on the same side of all four edges, whichever way they
    // wind; this uses the unmirrored X, in the same space as V.
    bool allNegative = true, allPositive = true;
    for (int k = 0; k < 4; ++k) {
        const float* v0 = V[k];
        const float* v1 = V[(k + 1) % 4];
        float a[3] = {X[0] - v0[0], X[1] - v0[1], X[2] - v0[2]};
        float b[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
        float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        // A zero cross product (point on the edge's line, or two equal corners) must rule out
        // neither sign.
        bool zero = (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) == 0.0f;
        float d = c[0] * N[0] + c[1] * N[1] + c[2] * N[2];
        if (!(d < 0.0f || zero)) allNegative = false;
        if (!(d > 0.0f || zero)) allPositive = false;
    }
    return (allNegative || allPositive) ? 1 : 0;
}

int diffTwoLines(float* P1, float* D1, float* P2, float* D2, float* out) {
    float a = static_cast<float>(std::pow(D1[0], 2.0) + std::pow(D1[1], 2.0) + std::pow(D1[2], 2.0));
    float c = static_cast<float>(std::pow(D2[0], 2.0) + std::pow(D2[1], 2.0) + std::pow(D2[2], 2.0));
    float b = D1[0] * D2[0] + D1[1] * D2[1] + D1[2] * D2[2];
    float w[3] = {P1[0] - P2[0], P1[1] - P2[1], P1[2] - P2[2]};
    float e = w[0] * D1[0] + w[1] * D1[1] + w[2] * D1[2];
    float f = w[0] * D2[0] + w[1] * D2[1] + w[2] * D2[2];
    float det = b * b - a * c;
    if (std::fabs(det) < kEps10) {
        out[0] = 0.0f;
        // A zero first direction has no projection; callers never pass one,
        // and 0 keeps the answer finite.
        out[1] = (a != 0.0f) ? e / a : 0.0f;
        return 0;
    }
    // For the x axis from the origin and a y-direction line through (3, 4, 0), e = -3, f = -4 and
    // det = -1, giving s = 3 and t = -4: both reach (3, 0, 0).
    out[0] = (c * e - b * f) / det;
    out[1] = (b * e - a * f) / det;
    return 0;
}

}  // namespace MURLO_COMMON

void getAngles(float* v, float* out) {
    double x = v[0], y = v[1], z = v[2];
    float len = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    if (len <= kEps12) {
        out[0] = 0.0f;
        out[1] = 90.0f;
        return;
    }
    float yaw;
    if (std::fabs(v[2]) > kEps12) {
        yaw = static_cast<float>(std::atan2(x, z) * 180.0 / kPi);
        // atan2 gives -180 to 180, so x = -1, z = 1 comes out as -45 and becomes 315.
        if (yaw < 0.0f) yaw += 360.0f;
    } else {
        // With z near zero only the sign of x decides, so a vertical vector (x = 0) gets 270.
        yaw = v[0] > 0.0f ? 90.0f : 270.0f;
    }
    float ratio = -v[1] / len;
    out[0] = yaw;
    out[1] = static_cast<float>(std::asin(static_cast<double>(ratio)) * 180.0 / kPi);
}

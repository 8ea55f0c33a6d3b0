// The body tests of a bullet: the player's ray against spheres and sphere
// groups, the capsule projectiles against a cylinder, and the homing and
// contact test of the sphere projectiles.
#include <cmath>

#include "actors/Bullet.h"
#include "shell/Geometry.h"

using MURLO_COMMON::_Collision;

namespace {


float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Squared, so callers compare it with a squared reach and need no square root.
float Dist2(const float a[3], const float b[3]) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot(d, d);
}

// Sphere-group centres are placed by the body convention (forward +z at yaw
// 0, pitch up), as the floor's push-out places them.
void BodyDir(float yaw, float pitch, float out[3]) {
    double y = yaw * kDegToRad;
    double p = pitch * kDegToRad;
    out[0] = static_cast<float>(std::sin(y) * std::cos(p));
    // ViewDir has the opposite signs in y and z: pitch 90 gives (0, 1, 0) here and (0, -1, 0)
    // there, so the two cannot be exchanged.
    out[1] = static_cast<float>(std::sin(p));
    out[2] = static_cast<float>(std::cos(y) * std::cos(p));
}

// The ray from o along d against the sphere (c, r): 1 and the entry point
// when it hits, 0 when it misses, -1 when the centre is not ahead.
int RaySphere(const float o[3], const float d[3], const float c[3], float r, float hit[3]) {
    float oc[3] = {c[0] - o[0], c[1] - o[1], c[2] - o[2]};
    // d must have unit length: p is then the distance along the ray to f, the point nearest the
    // centre, and stepping back from f by half the chord gives the entry. From the origin along
    // (0, 0, -1), a sphere of radius 1 at (0, 0, -5) has p 5, back 1 and hit (0, 0, -4).
    float p = Dot(d, oc);
    if (p <= 0.0f) return -1;
    float f[3] = {o[0] + p * d[0], o[1] + p * d[1], o[2] + p * d[2]};
    float q = Dist2(f, c);
    // A ray that only grazes the surface misses. hit is written on the last path alone.
    if (!(q < r * r)) return 0;
    float back = std::sqrt(r * r - q);
    for (int i = 0; i < 3; i++) hit[i] = f[i] - back * d[i];
    return 1;
}

}  // namespace

// Dispatches on the bullet's type. Only the homing branch changes the bullet; stopping it through
// HitEnemy is left to the caller. The damage doubles as the hit signal, so a bullet with damage 0
// cannot be told from a miss.
int Bullet::Collision(_Collision* target, float hit[3]) {
    // The scratch record starts zeroed: getCollision writes only the members
    // this type uses.
    _Collision own = {};
    getCollision(&own);

    switch (type) {
        case 0: {
            float d[3];
            ViewDir(yaw + own.shape.ray.yawOffset, pitch + own.shape.ray.pitchOffset, d);
            if (target->kind == MURLO_COMMON::COL_SPHERE) {
                return RaySphere(pos, d, target->pos, target->shape.sphere.radius, hit) == 1 ? damage
                                                                                             : 0;
            }
            if (target->kind == MURLO_COMMON::COL_SPHERES) {
                const MURLO_COMMON::_ColSpheres& g = target->shape.spheres;
                for (int i = 0; i < g.count; i++) {
                    float b[3];
                    BodyDir(target->yaw + g.yawOffsets[i], target->pitch + g.pitchOffsets[i], b);
                    float c[3];
                    for (int k = 0; k < 3; k++) c[k] = target->pos[k] + g.distances[i] * b[k];
                    int r = RaySphere(pos, d, c, g.radii[i], hit);
                    if (r < 0) return 0;  // a centre not ahead ends the group
                    // The first sphere hit in list order decides, so hit is the entry into that
                    // sphere even if a later one lies nearer.
                    if (r == 1) return damage;
                }
            }
            return 0;
        }
        case 10: case 12: case 20: case 30: {
            if (target->kind != MURLO_COMMON::COL_CYLINDER) return 0;
            float h = own.shape.cylinder.length / 2.0f;
            float d[3];
            ViewDir(yaw + own.shape.cylinder.yawOffset, pitch + own.shape.cylinder.pitchOffset, d);
            float A0[3], D1[3];
            for (int i = 0; i < 3; i++) {
                // A0 is the front end and D1 runs back over the whole length, so s from 0 to 1
                // covers the axis. Type 10 at the origin with yaw and pitch 0 has h 0.2, A0 (0, 0,
                // -0.2) and D1 (0, 0, 0.4).
                A0[i] = pos[i] + h * d[i];
                D1[i] = -2.0f * h * d[i];
            }
            const MURLO_COMMON::_ColCylinder& cyl = target->shape.cylinder;
            float h2 = cyl.length / 2.0f;
            float r2 = cyl.radius;
            float e[3];
            ViewDir(target->yaw + cyl.yawOffset, target->pitch + cyl.pitchOffset, e);
            float B0[3], D2[3];
            for (int i = 0; i < 3; i++) {
                B0[i] = target->pos[i] + h2 * e[i];
                D2[i] = -2.0f * h2 * e[i];
            }
            float st[2];
            MURLO_COMMON::diffTwoLines(A0, D1, B0, D2, st);
            float s = st[0], t = st[1];
            if (s < 0.0f || s > 1.0f) return 0;
            float reach = r2 + radius;
            float reach2 = reach * reach;
            if (t > 0.0f && t < 1.0f) {
                float a[3], b[3];
                for (int i = 0; i < 3; i++) {
                    a[i] = A0[i] + s * D1[i];
                    b[i] = B0[i] + t * D2[i];
                }
                return Dist2(a, b) < reach2 ? damage : 0;
            }
            // Here t lies at or beyond an end of the target's axis, so the four pairs of end
            // points are compared instead.
            float A1[3], B1[3];
            for (int i = 0; i < 3; i++) {
                A1[i] = A0[i] + D1[i];
                B1[i] = B0[i] + D2[i];
            }
            if (Dist2(B0, A0) < reach2 || Dist2(B0, A1) < reach2 || Dist2(B1, A0) < reach2 ||
                Dist2(B1, A1) < reach2)
                return damage;
            return 0;
        }
        case 11: case 31: {
            float v[3] = {target->pos[0] - pos[0], target->pos[1] + 0.5f - pos[1],
                          target->pos[2] - pos[2]};
            float D = Dot(v, v);
            if (homing) {
                // Farther than 2 units away, the course is set anew at each call while the speed
                // stays the same: v = (3, 0, 4) gives D 25, n 5 and, at speed 0.08, the velocity
                // (0.048, 0, 0.064).
                if (D > 4.0f) {
                    float n = std::sqrt(D);
                    for (int i = 0; i < 3; i++) vel[i] = speed * v[i] / n;
                } else {
                    // The bullet flies on with its last velocity, and the contact test starts with
                    // the next call, not this one.
                    homing = false;
                }
                return 0;
            }
            if (target->kind != MURLO_COMMON::COL_SPHERE && target->kind != MURLO_COMMON::COL_CYLINDER)
                return 0;
            // A sphere target carries its axis in the slots after its radius.
            const MURLO_COMMON::_ColCylinder& cyl = target->shape.cylinder;
            // With length 0 both ends fall on target->pos and the test becomes sphere against
            // sphere.
            float h2 = cyl.length / 2.0f;
            float r2 = cyl.radius;
            float e[3];
            ViewDir(target->yaw + cyl.yawOffset, target->pitch + cyl.pitchOffset, e);
            float B0[3], u[3], w[3];
            for (int i = 0; i < 3; i++) {
                B0[i] = target->pos[i] + h2 * e[i];
                u[i] = -e[i];
                w[i] = pos[i] - B0[i];
            }
            float p = Dot(u, w);
            float nearest[3];
            for (int i = 0; i < 3; i++) {
                if (p > 0.0f && p < 2.0f * h2)
                    nearest[i] = B0[i] + p * u[i];
                else if (p < 0.0f)
                    nearest[i] = B0[i];
                else
                    nearest[i] = B0[i] - 2.0f * h2 * e[i];
            }
            float reach = radius + r2;
            return Dist2(pos, nearest) < reach * reach ? damage : 0;
        }
        default:
            return 0;
    }
}

// The body tests of every bullet kind, as one table of cases: the ray against
// spheres and sphere groups, the capsules against a cylinder, the sphere
// projectiles' homing and contact. Pure arithmetic: no window needed, the
// bullets are set up through the probe instead of Init.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "actors/Bullet.h"
#include "actors/BulletProbe.h"
#include "dungeon/Collision.h"

namespace {

using MURLO_COMMON::_Collision;

struct Vec {
    float x, y, z;
};

struct GroupSphere {
    float radius, yawOffset, pitchOffset, distance;
};

struct Target {
    int kind;
    Vec pos;
    float yaw, pitch;
    float radius, length, yawOffset, pitchOffset;  // sphere, cylinder
    std::vector<GroupSphere> group;                // sphere group
};

Target Sphere(Vec pos, float radius, float length = 0.0f) {
    return {MURLO_COMMON::COL_SPHERE, pos, 0, 0, radius, length, 0, 0, {}};
}
// Vertical, as the player's body: pitchOffset 90, the axis centred on pos.
Target Upright(Vec pos, float radius, float length) {
    return {MURLO_COMMON::COL_CYLINDER, pos, 0, 0, radius, length, 0, 90, {}};
}
Target Group(Vec pos, float yaw, std::vector<GroupSphere> spheres) {
    return {MURLO_COMMON::COL_SPHERES, pos, yaw, 0, 0, 0, 0, 0, spheres};
}
Target Ray(Vec pos) { return {MURLO_COMMON::COL_RAY, pos, 0, 0, 0, 0, 0, 0, {}}; }

struct Shot {
    int type;
    Vec pos;
    float yaw, pitch;
    float radius, length;
    int damage;
    bool homing;
    float speed;
};

Shot RayShot(Vec pos, float yaw, float pitch, int damage = 7) {
    return {0, pos, yaw, pitch, 0, 0, damage, false, 0};
}
Shot Capsule(Vec pos, float yaw, float pitch, int type = 10, float radius = 0.1f,
             float length = 0.4f, int damage = 30) {
    return {type, pos, yaw, pitch, radius, length, damage, false, 0.13f};
}
Shot Orb(Vec pos, bool homing, int damage = 60, int type = 11) {
    return {type, pos, 0, 0, 0.1f, 0, damage, homing, 0.08f};
}

const Vec kUntouched = {-99, -99, -99};

struct Case {
    const char* name;
    Shot shot;
    Target target;
    int result;
    Vec hit;              // kUntouched: `hit` must stay as passed
    bool homingAfter;
    Vec velAfter;         // the sphere projectiles' steering
};

// A case reads as its name in the test runner's listing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Vec kVel0 = {0.01f, 0.02f, 0.03f};  // a launch velocity the steering would overwrite

const Case kCases[] = {
    // The player's ray (yaw 0: toward -z; yaw 90: toward +x).
    {"RayHitsSphereAtEntryPoint", RayShot({0, 0, 0}, 90, 0), Sphere({5, 0.6f, 0}, 1), 7, {4.2f, 0, 0}, false, kVel0},
    {"RayCentreAbeamIsMissEvenFromInside", RayShot({0, 0, 0}, 0, 0), Sphere({1, 0, 0}, 2), 0, kUntouched, false, kVel0},
    {"RayCentreBehindIsMiss", RayShot({0, 0, 0}, 0, 0), Sphere({0, 0, 1}, 2), 0, kUntouched, false, kVel0},
    {"RayFromInsideEntersBehindOrigin", RayShot({0, 0, 0}, 0, 0), Sphere({0, 0, -0.5f}, 1), 7, {0, 0, 0.5f}, false, kVel0},
    {"RayTangentIsMiss", RayShot({0, 0, 0}, 0, 0), Sphere({0, 1, -5}, 1), 0, kUntouched, false, kVel0},
    {"RayPitchDownHitsBelow", RayShot({0, 0, 0}, 0, 90), Sphere({0, -3, 0}, 1), 7, {0, -2, 0}, false, kVel0},
    {"RayWithDamageZeroIsMiss", RayShot({0, 0, 0}, 90, 0, 0), Sphere({5, 0, 0}, 1), 0, {4, 0, 0}, false, kVel0},
    // Sphere groups: centres by the body convention (yaw 0 toward +z, pitch up).
    {"GroupFirstSphereBehindEndsTest", RayShot({0, 0, 0}, 0, 0),
     Group({0, 0, -5}, 0, {{0.5f, 0, 0, 6}, {1, 0, 0, 0}}), 0, kUntouched, false, kVel0},
    {"GroupFirstHitInOrderWinsOverNearer", RayShot({0, 0, 0}, 0, 0),
     Group({0, 0, -5}, 0, {{1, 180, 0, 3}, {1, 0, 0, 0}}), 7, {0, 0, -7}, false, kVel0},
    {"GroupCentrePitchIsUpward", RayShot({0, 0, 0}, 0, 0),
     Group({0, -2, -5}, 0, {{0.5f, 0, 90, 2}}), 7, {0, 0, -4.5f}, false, kVel0},
    {"GroupTargetYawTurnsCentres", RayShot({0, 0, 0}, 90, 0),
     Group({0, 0, 0}, 90, {{0.5f, 0, 0, 4}}), 7, {3.5f, 0, 0}, false, kVel0},
    {"RayAgainstCylinderIsMiss", RayShot({0, 0, 0}, 0, 0), Upright({0, 0, -3}, 1, 2), 0, kUntouched, false, kVel0},
    // Capsules against the upright body cylinder; flying +x at height 1.
    {"CapsuleCrossingAxisHits", Capsule({0, 1, 0}, 90, 0), Upright({0, 1, 0.25f}, 0.2f, 2), 30, kUntouched, false, kVel0},
    {"CapsuleCrossingAxisOutOfReach", Capsule({0, 1, 0}, 90, 0), Upright({0, 1, 0.35f}, 0.2f, 2), 0, kUntouched, false, kVel0},
    {"CapsuleLengthFromOwnRecord", Capsule({0, 1, 0}, 90, 0, 20, 0.2f, 0.8f, 60), Upright({0, 1, 0.35f}, 0.2f, 2), 60, kUntouched, false, kVel0},
    {"CapsuleClosestBeyondFrontIsMissThoughEndTouches", Capsule({-1, 1, 0}, 90, 0), Upright({0, 1, 0}, 0.75f, 2), 0, kUntouched, false, kVel0},
    {"CapsuleClosestBehindRearIsMiss", Capsule({1, 1, 0}, 90, 0), Upright({0, 1, 0}, 0.75f, 2), 0, kUntouched, false, kVel0},
    {"CapsuleBeyondCylinderTopHitsByEnds", Capsule({0.1f, 2.45f, 0}, 0, 90), Upright({0, 1, 0}, 0.2f, 2), 30, kUntouched, false, kVel0},
    {"CapsuleParallelAboveTopOutOfReach", Capsule({0, 2.6f, 0}, 0, 90), Upright({0, 1, 0}, 0.2f, 2), 0, kUntouched, false, kVel0},
    // Past the cylinder's top only the end points are compared: the middle
    // passes within reach, the ends do not.
    {"CapsuleAboveTopComparesOnlyEnds", Capsule({0, 2.25f, 0}, 90, 0), Upright({0, 1, 0}, 0.2f, 2), 0, kUntouched, false, kVel0},
    {"CapsuleAboveTopEndWithinReach", Capsule({0, 2.15f, 0}, 90, 0), Upright({0, 1, 0}, 0.2f, 2), 30, kUntouched, false, kVel0},
    {"CapsuleWithDamageZeroIsMiss", Capsule({0, 1, 0}, 90, 0, 12, 0.05f, 0.13f, 0), Upright({0, 1, 0}, 0.2f, 2), 0, kUntouched, false, kVel0},
    {"CapsuleAgainstSphereIsMiss", Capsule({0, 1, 0}, 90, 0), Sphere({0, 1, 0}, 1), 0, kUntouched, false, kVel0},
    {"CapsuleAgainstGroupIsMiss", Capsule({0, 1, 0}, 90, 0), Group({0, 1, 0}, 0, {{1, 0, 0, 0}}), 0, kUntouched, false, kVel0},
    // Sphere projectiles: the aim point is the target position + 0.5 up.
    {"OrbFarHomesAtUnchangedSpeed", Orb({0, 0.5f, -10}, true), Upright({0, 0, 0}, 0.3f, 2), 0, kUntouched, true, {0, 0, 0.08f}},
    {"OrbTwoUnitsAwayStopsHomingWithoutHit", Orb({0, 0.5f, -2}, true), Upright({0, 0, 0}, 0.3f, 2), 0, kUntouched, false, kVel0},
    {"OrbTouchingWhileHomingIsMiss", Orb({0, 0.5f, 0}, true), Upright({0, 0, 0}, 0.3f, 2), 0, kUntouched, false, kVel0},
    {"OrbBesideAxisHits", Orb({0.35f, 1, 0}, false), Upright({0, 1, 0}, 0.3f, 2), 60, kUntouched, false, kVel0},
    {"OrbBesideAxisOutOfReach", Orb({0.45f, 1, 0}, false, 60, 31), Upright({0, 1, 0}, 0.3f, 2), 0, kUntouched, false, kVel0},
    {"OrbAboveTopMeetsFarEnd", Orb({0, 2.35f, 0}, false), Upright({0, 1, 0}, 0.3f, 2), 60, kUntouched, false, kVel0},
    {"OrbAboveTopOutOfReach", Orb({0, 2.45f, 0}, false), Upright({0, 1, 0}, 0.3f, 2), 0, kUntouched, false, kVel0},
    {"OrbBelowBottomMeetsBottomEnd", Orb({0, -0.35f, 0}, false), Upright({0, 1, 0}, 0.3f, 2), 60, kUntouched, false, kVel0},
    {"OrbAgainstSphereOfLengthZero", Orb({0, 0, -3.55f}, false), Sphere({0, 0, -3}, 0.5f), 60, kUntouched, false, kVel0},
    {"OrbAgainstSphereOfLengthZeroOutOfReach", Orb({0, 0, -3.65f}, false), Sphere({0, 0, -3}, 0.5f), 0, kUntouched, false, kVel0},
    {"OrbWithDamageZeroIsMiss", Orb({0.35f, 1, 0}, false, 0), Upright({0, 1, 0}, 0.3f, 2), 0, kUntouched, false, kVel0},
    {"OrbAgainstGroupIsMiss", Orb({0, 0, 0}, false), Group({0, 0, 0}, 0, {{1, 0, 0, 0}}), 0, kUntouched, false, kVel0},
    {"OrbAgainstRayIsMiss", Orb({0, 0, 0}, false), Ray({0, 0, 0}), 0, kUntouched, false, kVel0},
    // A type without a shape never hits.
    {"UnknownTypeIsMiss", {5, {0, 0, 0}, 0, 0, 1, 1, 9, false, 0}, Sphere({0, 0, -1}, 1), 0, kUntouched, false, kVel0},
};

class BulletCollisionTable : public ::testing::TestWithParam<Case> {};

TEST_P(BulletCollisionTable, Case) {
    const Case& c = GetParam();
    Bullet b;
    BulletProbe::Type(b) = c.shot.type;
    float* pos = BulletProbe::Pos(b);
    pos[0] = c.shot.pos.x, pos[1] = c.shot.pos.y, pos[2] = c.shot.pos.z;
    BulletProbe::Yaw(b) = c.shot.yaw;
    BulletProbe::Pitch(b) = c.shot.pitch;
    BulletProbe::Radius(b) = c.shot.radius;
    BulletProbe::Length(b) = c.shot.length;
    BulletProbe::Damage(b) = c.shot.damage;
    BulletProbe::Homing(b) = c.shot.homing;
    BulletProbe::Speed(b) = c.shot.speed;
    float* vel = BulletProbe::Vel(b);
    vel[0] = kVel0.x, vel[1] = kVel0.y, vel[2] = kVel0.z;

    std::vector<float> radii, yaws, pitches, distances;
    for (const GroupSphere& s : c.target.group) {
        radii.push_back(s.radius);
        yaws.push_back(s.yawOffset);
        pitches.push_back(s.pitchOffset);
        distances.push_back(s.distance);
    }
    _Collision t = {};
    t.kind = c.target.kind;
    t.pos[0] = c.target.pos.x, t.pos[1] = c.target.pos.y, t.pos[2] = c.target.pos.z;
    t.yaw = c.target.yaw;
    t.pitch = c.target.pitch;
    if (c.target.kind == MURLO_COMMON::COL_SPHERES) {
        t.shape.spheres = {static_cast<int>(radii.size()), radii.data(), yaws.data(), pitches.data(),
                           distances.data()};
    } else if (c.target.kind != MURLO_COMMON::COL_RAY) {
        t.shape.cylinder = {c.target.radius, c.target.length, c.target.yawOffset, c.target.pitchOffset};
    }

    float hit[3] = {kUntouched.x, kUntouched.y, kUntouched.z};
    EXPECT_EQ(b.Collision(&t, hit), c.result);
    const float kTol = 1e-4f;
    EXPECT_NEAR(hit[0], c.hit.x, kTol);
    EXPECT_NEAR(hit[1], c.hit.y, kTol);
    EXPECT_NEAR(hit[2], c.hit.z, kTol);
    EXPECT_EQ(BulletProbe::Homing(b), c.homingAfter);
    EXPECT_NEAR(vel[0], c.velAfter.x, 1e-6f);
    EXPECT_NEAR(vel[1], c.velAfter.y, 1e-6f);
    EXPECT_NEAR(vel[2], c.velAfter.z, 1e-6f);
    // The test never moves the shot, nor stops it, nor reorients it.
    EXPECT_EQ(pos[0], c.shot.pos.x);
    EXPECT_EQ(pos[1], c.shot.pos.y);
    EXPECT_EQ(pos[2], c.shot.pos.z);
    EXPECT_EQ(BulletProbe::Yaw(b), c.shot.yaw);
    EXPECT_EQ(BulletProbe::Pitch(b), c.shot.pitch);
    EXPECT_EQ(b.isHited(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bullet, BulletCollisionTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Homing is re-aimed on every call while far, ends for good within two
// units, and only the call after that can report the contact.
TEST(BulletHoming, SteersEachCallThenHitsOnlyAfterHomingEnds) {
    Bullet b;
    BulletProbe::Type(b) = 31;
    BulletProbe::Radius(b) = 0.1f;
    BulletProbe::Damage(b) = 60;
    BulletProbe::Homing(b) = true;
    BulletProbe::Speed(b) = 0.08f;
    BulletProbe::Yaw(b) = 30;
    float* pos = BulletProbe::Pos(b);
    pos[0] = 3, pos[1] = 0.5f, pos[2] = 4;  // 5 units from the aim point
    _Collision body = {};
    body.kind = MURLO_COMMON::COL_CYLINDER;
    body.shape.cylinder = {0.3f, 2.0f, 0.0f, 90.0f};
    body.pos[1] = 0;  // aim point (0, 0.5, 0)
    float hit[3] = {0, 0, 0};

    ASSERT_EQ(b.Collision(&body, hit), 0);
    float* vel = BulletProbe::Vel(b);
    EXPECT_NEAR(vel[0], -0.048f, 1e-6f);
    EXPECT_NEAR(vel[2], -0.064f, 1e-6f);
    body.pos[0] = 6;  // the target moved: the next call re-aims
    ASSERT_EQ(b.Collision(&body, hit), 0);
    EXPECT_NEAR(vel[0], 0.048f, 1e-6f);
    EXPECT_NEAR(vel[2], -0.064f, 1e-6f);
    EXPECT_TRUE(BulletProbe::Homing(b));

    // Now on the target: homing ends in this call, still without a hit.
    body.pos[0] = 3, body.pos[2] = 4;
    EXPECT_EQ(b.Collision(&body, hit), 0);
    EXPECT_FALSE(BulletProbe::Homing(b));
    EXPECT_NEAR(vel[0], 0.048f, 1e-6f);  // flies on with its last velocity
    EXPECT_EQ(b.Collision(&body, hit), 60);
    // Homing stays off even when the target moves away again.
    body.pos[2] = 40;
    EXPECT_EQ(b.Collision(&body, hit), 0);
    EXPECT_FALSE(BulletProbe::Homing(b));
    EXPECT_EQ(BulletProbe::Yaw(b), 30.0f);
}

}  // namespace

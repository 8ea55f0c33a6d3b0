// The steps every kind's frame is built from: the angle wraps, the turn test,
// sensing the player, walking, gravity, keeping apart, parking a dead minion,
// and the requests for an attack sound or a shot.
#include <algorithm>
#include <cmath>

#include "actors/Bullet.h"
#include "actors/Enemy.h"
#include "dungeon/DungeonFloor.h"
#include "platform/Random.h"
#include "shell/Geometry.h"

using MURLO_COMMON::_Collision;

namespace {

const int kAttackRow = 2;

// Beyond this an angle gap is folded with fmod first: subtracting 360 from a
// huge float changes nothing, and the while loops below would never end.
const float kFoldAbove = 36000.0f;

// Into [0, 360] as the game has always done it: 360 itself stays 360.
float IntoTurn(float a) {
    if (std::fabs(a) > kFoldAbove) a = std::fmod(a, 360.0f);
    while (a < 0.0f) a += 360.0f;
    while (a > 360.0f) a -= 360.0f;
    return a;
}

}  // namespace

float Enemy::WrapUp(float angle) { return angle > 360.0f ? angle - 360.0f : angle; }
float Enemy::WrapDown(float angle) { return angle < 0.0f ? angle + 360.0f : angle; }

Enemy::TurnGaps Enemy::Gaps(float target, float yaw) {
    float f = target - yaw;
    return TurnGaps{IntoTurn(f), IntoTurn(-f)};
}

int Enemy::TurnVerdict(TurnGaps gaps, float tolerance) {
    const float F = gaps.grow, G = gaps.shrink;
    if (G > F) return F == 0.0f ? 0 : 20;
    return G <= tolerance ? 0 : 30;
}

int Enemy::TurnTest(float target, float yaw, float tolerance) {
    // No heading reaches a target that is not a number: nothing to turn to.
    if (!std::isfinite(target) || !std::isfinite(yaw) || !std::isfinite(tolerance)) return 0;
    return TurnVerdict(Gaps(target, yaw), tolerance);
}

bool Enemy::TurnTowardEye(EnemyData* e, const Sight& sight, float tolerance) {
    const int turn = TurnTest(180.0f - sight.yaw, e->yaw, tolerance);
    if (turn == 0) return true;
    e->state = turn;
    return false;
}

Enemy::Sight Enemy::Sense(const float* eye, const EnemyData* e) const {
    Sight sight{false, 0.0f, 0.0f, 0.0f};
    float v[3] = {eye[0] - e->pos[0], eye[1] - e->pos[1], eye[2] - e->pos[2]};
    // An eye or a position that is not a number is nowhere to be seen.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return sight;
    float dir[3] = {v[0], v[1], -v[2]};
    float angles[2];
    getAngles(dir, angles);  // a zero vector takes getAngles' own (0, 90)
    sight.yaw = angles[0];
    sight.pitch = angles[1];

    _Collision ray{};
    ray.kind = MURLO_COMMON::COL_RAY;
    for (int a = 0; a < 3; ++a) ray.pos[a] = e->pos[a];
    ray.yaw = sight.yaw;
    ray.pitch = sight.pitch;
    float wall[3];
    floor->Collision(&ray, wall);  // the point it leaves counts, whatever it reports

    double d2 = 0.0, w2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        d2 += static_cast<double>(v[a]) * v[a];
        double w = static_cast<double>(wall[a]) - e->pos[a];
        w2 += w * w;
    }
    sight.dist2 = static_cast<float>(d2);
    sight.seen = !(sight.dist2 > static_cast<float>(w2));
    return sight;
}

void Enemy::Walk(EnemyData* e, float distance) {
    const double y = e->yaw * kDegToRad;
    e->pos[0] += distance * static_cast<float>(std::sin(y));
    e->pos[2] += distance * static_cast<float>(std::cos(y));
}

void Enemy::Gravity(EnemyData* e, float amount) { e->pos[1] -= amount; }

namespace {

// A push off another entry goes in steps of at least this (a shape of no
// size), and in no more than this many.
const float kNoSphere = 1e9f;
const double kSmallestHeldStep = 0.05;
const double kMostHeldSteps = 400.0;

// The body sphere of a Zoosy: the size the others keep away from.
float ZoosyBody(const EnemyData* o) { return o->collision.shape.spheres.radii[1]; }
const int kZoosy = 3;

}  // namespace

int Enemy::Separate(EnemyData* e, SeparationRow row) {
    setCollision(e);
    const float own = row == SeparationRow::Zoosy ? ZoosyBody(e) : e->radius;
    const bool pushY = row == SeparationRow::Poosy;
    int overlaps = 0;
    for (EnemyData* o : enemies) {
        if (o->inactive || o == e) continue;
        const float other =
            (row != SeparationRow::Zoosy && o->type == kZoosy) ? ZoosyBody(o) : o->radius;
        double d[3];
        double D2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            d[a] = static_cast<double>(e->pos[a]) - o->pos[a];
            D2 += d[a] * d[a];
        }
        const double R = static_cast<double>(own) + other;
        if (!(R * R > D2)) continue;
        ++overlaps;
        // Two centres on one point give no direction to push along (the
        // final boss's five records stand so): leave them be.
        if (D2 == 0.0) continue;
        const double D = std::sqrt(D2);
        const double k = (R - D) / D;
        if (pushY) e->pos[1] += static_cast<float>(d[1] * k);
        PushHeld(e, d[0] * k, d[2] * k);
    }
    setCollision(e);
    return overlaps;
}

void Enemy::PushHeld(EnemyData* e, double dx, double dz) {
    // Steps no longer than the smallest sphere: after each the walls push the
    // shape back out on x and z, so a centre never passes a wall. The height
    // is left to the floor's push-out after the behaviour, which a minion
    // rising through the floor skips.
    const _Collision& shape = e->collision;
    float smallest = shape.kind == MURLO_COMMON::COL_SPHERES ? kNoSphere : shape.shape.sphere.radius;
    if (shape.kind == MURLO_COMMON::COL_SPHERES) {
        for (int i = 0; i < shape.shape.spheres.count; ++i) {
            smallest = std::min(smallest, shape.shape.spheres.radii[i]);
        }
    }
    const double step = std::max(static_cast<double>(smallest), kSmallestHeldStep);
    const int steps = static_cast<int>(std::min(std::ceil(std::hypot(dx, dz) / step), kMostHeldSteps));
    for (int i = 0; i < steps; ++i) {
        e->pos[0] += static_cast<float>(dx / steps);
        e->pos[2] += static_cast<float>(dz / steps);
        setCollision(e);
        float out[3];
        floor->Collision(&e->collision, out);
        e->pos[0] = out[0];
        e->pos[2] = out[2];
    }
}

bool Enemy::Recycle(EnemyData* e) {
    e->noFloorCol = true;
    if (e->hasItem || !(e->pos[1] < -3.0f)) return false;
    e->inactive = true;
    // Row first, then column: cells (1..5, 2..6), the boss room of the fixed map.
    const int row = GameRand() % 5 + 1;
    const int col = GameRand() % 5 + 2;
    int cell[3] = {row, 0, col};
    float world[3];
    floor->getMaptoWorld(cell, world);
    e->pos[0] = world[0];
    e->pos[2] = world[2];
    return true;
}

void Enemy::RequestAttack(const EnemyData* e, int column) {
    seReq[kAttackRow][column] = 2;
    for (int a = 0; a < 3; ++a) sePos[kAttackRow][column][a] = e->pos[a];
}

void Enemy::Shoot(int bulletType, const float point[3], float yaw, float pitch, int damage) {
    float at[3] = {point[0], point[1], point[2]};
    Bullet* shot = new Bullet();
    shot->Init(bulletType, at, yaw, pitch, damage);  // appended whatever it reports
    bullets.push_back(shot);
}

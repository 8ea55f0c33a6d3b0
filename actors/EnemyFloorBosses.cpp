// The bosses of floors 10 and 20: a big Boosy that fires a large shot and a
// big Doosy that charges and tramples its own minions. Both tell the enemy
// set when they are engaged and dead, and the play scene when they are gone.
#include <cmath>

#include "actors/Enemy.h"
#include "shell/SoundEffects.h"
#include "shell/Geometry.h"

namespace {



namespace bigBoosy {
using namespace enemy_state;

const float TOLERANCE = 1.0f;
const float HEAD_LIMIT = -40.0f;
const float GRAVITY = 0.01f;
const float SUNK_BELOW = -4.0f;  // gone once the body is this far down

const int HOLD = 60;
const float HEAD_LOWER_STEP = 0.5f;
const float MUZZLE_AHEAD = 0.3f;
const float MUZZLE_HEIGHT = -1.6f;  // fixed, whatever the body's height
const float AIM_ABOVE_HEAD = 5.0f;
const int BULLET_TYPE = 20;
const int DAMAGE = 60;
}  // namespace bigBoosy

namespace bigDoosy {
using namespace enemy_state;

const float TOLERANCE = 1.0f;
const int WIND_UP = 30;
const float CHARGE_FACTOR = 8.0f;
const int CHARGE_END = -200;
const float GRAVITY = 0.02f;
const float LIVING_SPHERE_ABOVE = 1.4f;  // a sphere this big has not yet shrunk in death
const float DEAD_SPHERE = 1.3f;
const int DEATH_FRAMES = 60;
const char* const RUN_OVER_SOUND = "big-doosy-run-over";
}  // namespace bigDoosy

}  // namespace

bool Enemy::FloorBossDecides(EnemyData* e, const Sight& sight, float tolerance) {
    using namespace enemy_state;
    if (!sight.seen) {
        e->state = IDLE;
        return false;
    }
    bossMode = boss_mode::ENGAGED;
    if (e->state == ATTACK || !TurnTowardEye(e, sight, tolerance)) return false;
    e->state = ATTACK;
    return true;
}

int Enemy::ActionBossBoosy(float* eye, EnemyData* e) {
    using namespace bigBoosy;
    if (e->state == DEAD) {
        bossMode = boss_mode::BEATEN;
        e->noFloorCol = true;
        e->bossState = boss_state::DYING;
        if (e->pos[1] < SUNK_BELOW) e->bossState = boss_state::GONE;
        Gravity(e, GRAVITY);
        setCollision(e);
        return 0;
    }

    const Sight sight = Sense(eye, e);

    if (e->state == TURN_UP || e->state == TURN_DOWN) {
        BoosyTurningWalk(e);
    } else if (e->state == ATTACK) {
        BoosyFire(e, MUZZLE_HEIGHT, {MUZZLE_AHEAD, BULLET_TYPE, DAMAGE, AIM_ABOVE_HEAD, HOLD, HEAD_LOWER_STEP});
    }

    // The spheres sway a little with the gait; the front one goes with the
    // head the other way round from the small Boosy's.
    float* distances = e->collision.shape.spheres.distances;
    const double phi = e->phase;
    distances[0] = static_cast<float>(1.6 + 0.05 * (SinDeg(phi) + 1.0));
    distances[1] = static_cast<float>(-0.2 + 0.05 * (SinDeg(phi - 30.0) + 1.0));
    distances[2] = static_cast<float>(-1.8 + 0.05 * (SinDeg(phi - 70.0) + 1.0));
    e->collision.shape.spheres.pitchOffsets[0] = e->headCur;

    if (FloorBossDecides(e, sight, TOLERANCE)) {
        e->timer = boosy_fire::AIMING;
        e->headTarget = sight.pitch < HEAD_LIMIT ? HEAD_LIMIT : sight.pitch;
    }

    Gravity(e, GRAVITY);
    setCollision(e);  // no separation: the others keep away from the boss
    return 0;
}

int Enemy::ActionBossDoosy(float* eye, EnemyData* e) {
    using namespace bigDoosy;
    if (e->state == DEAD) {
        float& sphere = e->collision.shape.sphere.radius;
        if (sphere > LIVING_SPHERE_ABOVE) {
            sphere = DEAD_SPHERE;
            e->timer = DEATH_FRAMES;
        } else {
            --e->timer;
        }
        if (e->timer == 0) {
            e->bossState = boss_state::GONE;
            e->noFloorCol = true;
        }
        bossMode = boss_mode::BEATEN;
        Gravity(e, GRAVITY);
        RunOver(e);
        return 0;
    }

    const Sight sight = Sense(eye, e);

    DoosyTurnAndAttack(e, CHARGE_FACTOR);

    if (FloorBossDecides(e, sight, TOLERANCE)) e->timer = WIND_UP;

    Gravity(e, GRAVITY);
    RunOver(e);
    return 0;
}

void Enemy::RunOver(EnemyData* boss) {
    using namespace bigDoosy;
    setCollision(boss);
    const bool charging =
        boss->state == ATTACK && boss->timer > CHARGE_END && boss->timer < 0;
    const float ahead[2] = {static_cast<float>(SinDeg(boss->yaw)),
                            static_cast<float>(CosDeg(boss->yaw))};
    for (EnemyData* o : enemies) {
        if (o->inactive || o->state == DEAD || o == boss) continue;
        float d[3];
        float D2 = 0.0f;
        for (int a = 0; a < 3; ++a) {
            d[a] = o->pos[a] - boss->pos[a];
            D2 += d[a] * d[a];
        }
        const float R = boss->radius + o->radius;
        if (!(R * R > D2) || !charging) continue;
        // Only what the charge drives into is trampled: an entry touching
        // the boss's back or flank (it walked into the boss) is spared,
        // whichever way the boss heads.
        if (d[0] * ahead[0] + d[2] * ahead[1] <= 0.0f) continue;
        o->itemKind = 0;
        o->state = DEAD;
        SetSE(o);
        SoundEffects::Restart(RUN_OVER_SOUND);
    }
    setCollision(boss);
}

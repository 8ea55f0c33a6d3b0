// The Boosy: wanders while it does not see the player, turns toward the
// player while walking, raises its head to aim and fires one shot along it.
#include <cmath>

#include "actors/Enemy.h"
#include "platform/Random.h"
#include "shell/Geometry.h"

namespace {


namespace boosy {
using namespace enemy_state;

// Applied only while the gait phase is in a window, so a wander turn of WANDER_FRAMES covers 60 *
// 0.5 = 30 degrees.
const float TURN_STEP = 0.5f;    // degrees per turning frame inside a window
const float PHASE_STEP = 3.0f;   // gait degrees per walking frame
const int WANDER_FRAMES = 60;
const float TOLERANCE = 1.0f;
const float HEAD_LIMIT = -40.0f;  // the highest the head aims
const float GRAVITY = 0.01f;
// Gravity still takes 0.01 in the same frame, so a rising minion gains 0.02 net: from -3.0 it
// takes about 75 frames to pass RISEN_ABOVE.
const float RISE = 0.03f;
const float RISEN_ABOVE = -1.5f;

const int HOLD = 20;  // set at the shot; counts down to LOWERING
const float HEAD_LOWER_STEP = 1.0f;
const float MUZZLE_AHEAD = 0.4f;
const float MUZZLE_DROP = 0.2f;
const int BULLET_TYPE = 10;
const int DAMAGE = 30;
const int SOUND_COLUMN = 0;

const float DEATH_ROLL_STEP = 3.0f;
const float DEATH_ROLL_END = 180.0f;
const float DEATH_SLIDE = 0.02f;
}  // namespace boosy

// The gait swings its turns into these phase windows (strict bounds).
bool InTurnWindow(float phase) {
    // Starting from phase 0 in steps of 3, phases 72 to 108 and 252 to 288 fall outside: 26 of the
    // 120 frames in a cycle walk straight.
    return phase < 70.0f || phase > 290.0f || (phase > 110.0f && phase < 250.0f);
}


}  // namespace

void Enemy::BoosyTurningWalk(EnemyData* e) {
    using namespace boosy;
    if (InTurnWindow(e->phase)) {
        e->yaw = e->state == TURN_UP ? WrapUp(e->yaw + TURN_STEP) : WrapDown(e->yaw - TURN_STEP);
        --e->timer;
    }
    Walk(e, e->speed);
    e->phase = WrapUp(e->phase + PHASE_STEP);
    // Sight picks a turn without setting the timer. A spent timer therefore drops to IDLE here,
    // and ActionBoosy's sight check chooses again in the same frame while the player stays
    // visible.
    if (e->timer <= 0) e->state = IDLE;
}

// During an attack the timer doubles as the phase: three reserved values select a case, and any
// other value is a hold counting down. A hold must therefore start where single steps down reach
// LOWERING.
void Enemy::BoosyFire(EnemyData* e, float muzzleY, const BoosyShot& shot) {
    using namespace boosy_fire;
    switch (e->timer) {
    case AIMING:
        e->headCur -= 1.0f;
        // Negative pitch is up. A target of -40 takes 40 frames to reach from 0, while a target of
        // 10 is already passed at -1, so the head snaps to it and fires at once.
        if (e->headCur <= e->headTarget) {
            e->headCur = e->headTarget;
            const float muzzle[3] = {e->pos[0] + shot.muzzleAhead * static_cast<float>(SinDeg(e->yaw)), muzzleY,
                                     e->pos[2] + shot.muzzleAhead * static_cast<float>(CosDeg(e->yaw))};
            // Shots use the mirrored heading that Sense also reports, hence 180 minus yaw: a yaw
            // of 30 fires at 150.
            Shoot(shot.bulletType, muzzle, 180.0f - e->yaw, e->headCur - shot.aimAbove, shot.damage);
            RequestAttack(e, boosy::SOUND_COLUMN);
            e->timer = shot.hold;
        }
        break;
    case DONE:
        e->headCur = 0.0f;
        e->state = enemy_state::IDLE;
        break;
    case LOWERING:
        e->headCur += shot.lowerStep;
        if (e->headCur >= 0.0f) {
            e->headCur = 0.0f;
            e->timer = DONE;
        }
        break;
    default:
        --e->timer;
        break;
    }
}

int Enemy::ActionBoosy(float* eye, EnemyData* e) {
    using namespace boosy;
    float* distances = e->collision.shape.spheres.distances;
    float* pitchOffsets = e->collision.shape.spheres.pitchOffsets;

    if (e->state == DEAD) {
        if (e->headCur < 0.0f) {
            e->headCur -= 1.0f;
            pitchOffsets[0] = -e->headCur;
        }
        e->headCur = 0.0f;
        // The roll takes 60 frames at 3 degrees each and slides the body 1.2 units in total. Only
        // after that does the item appear.
        if (e->roll < DEATH_ROLL_END) {
            e->roll += DEATH_ROLL_STEP;
            // Rolls onto its side, sliding that way.
            e->pos[0] += DEATH_SLIDE * static_cast<float>(SinDeg(e->yaw - 90.0));
            e->pos[2] += DEATH_SLIDE * static_cast<float>(CosDeg(e->yaw - 90.0));
        } else {
            e->roll = DEATH_ROLL_END;
            e->hasItem = e->itemKind != 0;
            // Recycle also switches off the floor's push-out, so the body sinks under Gravity. It
            // is parked only once its item is gone and it is below -3.
            if (bossMode != boss_mode::NORMAL) Recycle(e);
        }
        Gravity(e, GRAVITY);
        Separate(e, SeparationRow::Boosy);
        return 0;
    }

    // Taken before the body moves, so the aim set further down uses the position at the start of
    // the frame.
    const Sight sight = Sense(eye, e);

    switch (e->state) {
    case WALK:
        Walk(e, e->speed);
        e->phase = WrapUp(e->phase + PHASE_STEP);
        if (--e->timer <= 0) e->state = IDLE;
        break;
    case TURN_UP:
    case TURN_DOWN:
        BoosyTurningWalk(e);
        break;
    case ATTACK:
        BoosyFire(e, e->pos[1] - MUZZLE_DROP, {MUZZLE_AHEAD, BULLET_TYPE, DAMAGE, 0.0f, HOLD, HEAD_LOWER_STEP});
        break;
    case RISING:
        e->pos[1] += RISE;
        if (e->pos[1] > RISEN_ABOVE) {
            e->state = IDLE;
            // From here Enemy::Action pushes the body out of the floor again.
            e->noFloorCol = false;
        }
        break;
    default:
        break;
    }

    // The spheres follow the gait; the front one follows the head.
    const double phi = e->phase;
    // Each sphere swings over 0.4, the rear two lagging by 30 and 70 degrees. At phase 0 they sit
    // at 0.6, 0.05 and about -0.44.
    distances[0] = static_cast<float>(0.4 + 0.2 * (SinDeg(phi) + 1.0));
    distances[1] = static_cast<float>(-0.05 + 0.2 * (SinDeg(phi - 30.0) + 1.0));
    distances[2] = static_cast<float>(-0.45 + 0.2 * (SinDeg(phi - 70.0) + 1.0));
    pitchOffsets[0] = -e->headCur;

    if (!sight.seen) {
        if (e->state == IDLE) {
            switch (GameRand() % 4) {
            case 0: e->state = WALK; e->timer = WANDER_FRAMES; break;
            case 1: e->state = TURN_DOWN; e->timer = WANDER_FRAMES; break;
            case 2: e->state = TURN_UP; e->timer = WANDER_FRAMES; break;
            default: break;
            }
        }
    } else if (e->state != ATTACK && e->state != RISING) {
        if (TurnTowardEye(e, sight, TOLERANCE)) {
            e->state = ATTACK;
            e->timer = boosy_fire::AIMING;
            e->headTarget = sight.pitch < HEAD_LIMIT ? HEAD_LIMIT : sight.pitch;
        }
    }

    Gravity(e, GRAVITY);
    Separate(e, SeparationRow::Boosy);
    return 0;
}

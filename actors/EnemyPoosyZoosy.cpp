// The Poosy, a hovering shooter that faces the player within 8 units and
// fires a homing shot, and the Zoosy, a lurching walker whose head leads its
// body toward the player and which fires a volley of five.
#include <cmath>

#include "actors/Enemy.h"
#include "platform/Random.h"
#include "shell/Geometry.h"

namespace {


namespace poosy {
using namespace enemy_state;
const int UNDECIDED = 0;
const int DRIFT = 1;
const int SPIN = 2;

const float REACH2 = 64.0f;  // engages the player seen within 8 units
const float BOB = 0.005f;
const float PHASE_STEP = 5.0f;
const float SPIN_STEP = 5.0f;
const int DRIFT_FRAMES = 60;
const int SPIN_FRAMES = 10;
const float DRIFT_TILT = -5.0f;
const int COOLDOWN = 100;
const int BULLET_TYPE = 11;
const int DAMAGE = 60;
const int SOUND_COLUMN = 2;
const float FALL = 0.04f;
const float DEAD_TILT = 90.0f;
}  // namespace poosy

namespace zoosy {
using namespace enemy_state;
const int VOLLEY = 3;

const float TURN_STEP = 2.0f;
const float PHASE_STEP = 2.0f;
const int WANDER_FRAMES = 60;
const float TOLERANCE = 2.5f;
const float HEAD_REACH = 60.0f;   // the head turns at most this far off the body
const float FIRE_WITHIN = 40.0f;  // and fires only at a target this close to straight
const float SNAP = 2.5f;
const float HEAD_STEP = 2.0f;
const int HEAD_STILL_ABOVE = 110;  // the head holds still while the timer is above
const int RECOVERY = 120;          // timer after a volley
const int WALK_ON_AT = 60;
const float GRAVITY = 0.01f;

const int BULLET_TYPE = 12;
const int DAMAGE = 20;
const int SOUND_COLUMN = 3;

const float PHASE_UNWIND = 2.0f;
const float TIP_STEP = 3.0f;
const float TIP_END = 90.0f;
}  // namespace zoosy

// The gait's stride, -0.2 .. 1.8 over one cycle.
double Stride(float phase) { return 0.8 - CosDeg(phase - 30.0); }

}  // namespace

int Enemy::ActionPoosy(float* eye, EnemyData* e) {
    using namespace poosy;
    if (e->state == DEAD) {
        e->pos[1] -= FALL;
        if (e->tilt < DEAD_TILT)
            e->tilt += 1.0f;
        else if (e->itemKind != 0)
            e->hasItem = true;
        Separate(e, SeparationRow::Poosy);
        return 0;
    }

    const Sight sight = Sense(eye, e);
    e->pos[1] += BOB * static_cast<float>(SinDeg(e->phase));
    e->phase = WrapUp(e->phase + PHASE_STEP);

    // The drift: backward, the reverse of a walk.
    auto drift = [e] {
        e->pos[0] -= e->speed * static_cast<float>(SinDeg(e->yaw));
        e->pos[2] -= e->speed * static_cast<float>(CosDeg(e->yaw));
    };

    if (sight.seen && sight.dist2 <= REACH2) {
        e->tilt = 0.0f;
        e->yaw = sight.yaw;  // the view yaw as it comes, not turned into the body's
        if (e->timer != 0) {
            --e->timer;
        } else {
            Shoot(BULLET_TYPE, e->pos, sight.yaw, sight.pitch, DAMAGE);
            RequestAttack(e, SOUND_COLUMN);
            e->timer = COOLDOWN;
        }
    } else {
        switch (e->state) {
        case UNDECIDED: {
            const int r = GameRand() % 10;
            if (r == 1 || r == 2) {
                e->tilt = DRIFT_TILT;
                drift();
                e->state = DRIFT;
                e->timer = DRIFT_FRAMES;
            } else {
                e->yaw = WrapUp(e->yaw + SPIN_STEP);
                e->tilt = 0.0f;
                e->state = SPIN;
                e->timer = SPIN_FRAMES;
            }
            break;
        }
        case DRIFT:
            drift();
            if (--e->timer <= 0) e->state = UNDECIDED;
            break;
        case SPIN:
            e->yaw = WrapUp(e->yaw + SPIN_STEP);
            e->tilt = 0.0f;
            if (--e->timer <= 0) e->state = UNDECIDED;
            break;
        default:
            break;
        }
    }

    Separate(e, SeparationRow::Poosy);
    return 0;
}

int Enemy::ActionZoosy(float* eye, EnemyData* e) {
    using namespace zoosy;
    float* pitchOffsets = e->collision.shape.spheres.pitchOffsets;

    if (e->state == DEAD) {
        // The gait unwinds to 0 the short way, then the body tips over.
        if (e->phase > 180.0f) e->phase = 360.0f - e->phase;
        if (e->phase > 0.0f) {
            e->phase -= PHASE_UNWIND;
            pitchOffsets[0] = static_cast<float>(90.0 - 10.0 * (SinDeg(e->phase) + 1.0));
        } else if (e->roll < TIP_END) {
            e->roll += TIP_STEP;
            pitchOffsets[0] = static_cast<float>(90.0 + 40.0 * (SinDeg(e->roll) + 1.0));
        } else {
            e->roll = TIP_END;
            if (e->itemKind != 0) e->hasItem = true;
        }
        Gravity(e, GRAVITY);
        Separate(e, SeparationRow::Zoosy);
        return 0;
    }

    const Sight sight = Sense(eye, e);

    // The lurch: the walk step by the gait's stride.
    auto gait = [e] { Walk(e, static_cast<float>(Stride(e->phase) * e->speed)); };

    switch (e->state) {
    case WALK:
        gait();
        e->phase = WrapUp(e->phase + PHASE_STEP);
        if (--e->timer <= 0) e->state = IDLE;
        break;
    case TURN_UP:
    case TURN_DOWN:
        e->yaw = e->state == TURN_UP ? WrapUp(e->yaw + TURN_STEP) : WrapDown(e->yaw - TURN_STEP);
        --e->timer;
        gait();
        e->phase = WrapUp(e->phase + PHASE_STEP);
        if (e->timer <= 0) e->state = IDLE;
        break;
    case VOLLEY:
        if (e->timer <= 0) {
            const float B = 180.0f - e->yaw - e->headTarget;  // along the head
            const float s = static_cast<float>(0.05 * Stride(e->phase));
            const float muzzle[3] = {e->pos[0] + 0.15f * static_cast<float>(SinDeg(e->yaw)),
                                     e->pos[1] + 1.2f - s,
                                     e->pos[2] + 0.15f * static_cast<float>(CosDeg(e->yaw))};
            for (int k = -1; k <= 1; ++k) {
                const float A = B + 3.0f * k;
                const float point[3] = {muzzle[0] + 0.5f * static_cast<float>(SinDeg(A)),
                                        muzzle[1],
                                        muzzle[2] - 0.5f * static_cast<float>(CosDeg(A))};
                const float yaw = A + 3.0f * k + static_cast<float>(GameRand() % 5);
                Shoot(BULLET_TYPE, point, yaw, 0.0f, DAMAGE);
            }
            for (int j = -1; j <= 1; j += 2) {
                const float point[3] = {muzzle[0], muzzle[1] - 0.1f * j, muzzle[2]};
                const float yaw = B + static_cast<float>(GameRand() % 5) - 2.0f;
                const float pitch = 3.0f * j + static_cast<float>(GameRand() % 5) - 2.0f;
                Shoot(BULLET_TYPE, point, yaw, pitch, DAMAGE);
            }
            RequestAttack(e, SOUND_COLUMN);
            e->timer = RECOVERY;
        } else if (e->timer == WALK_ON_AT) {
            e->state = WALK;
        }
        break;
    default:
        break;
    }

    // Every living frame counts down, the walks' own countdown besides.
    --e->timer;

    pitchOffsets[0] = static_cast<float>(90.0 - 12.0 * Stride(e->phase));

    auto snap = [e] {
        if (std::fabs(e->headCur - e->headTarget) < SNAP) {
            e->headCur = e->headTarget;
            return true;
        }
        return false;
    };
    auto headStep = [e] {
        if (e->timer > HEAD_STILL_ABOVE) return;
        e->headCur += e->headTarget > e->headCur ? HEAD_STEP : -HEAD_STEP;
    };

    if (!sight.seen) {
        if (e->state == IDLE) {
            switch (GameRand() % 4) {
            case 0: e->state = WALK; e->timer = WANDER_FRAMES; break;
            case 1: e->state = TURN_DOWN; e->timer = WANDER_FRAMES; break;
            case 2: e->state = TURN_UP; e->timer = WANDER_FRAMES; break;
            default: break;
            }
        }
        e->headTarget = 0.0f;
        snap();
        headStep();
    } else {
        if (e->state != VOLLEY) {
            const TurnGaps gaps = Gaps(180.0f - sight.yaw, e->yaw);
            const int turn = TurnVerdict(gaps, TOLERANCE);
            if (turn == TURN_UP) {
                e->headTarget = std::fmin(gaps.grow, HEAD_REACH);
                e->state = TURN_UP;
            } else if (turn == TURN_DOWN) {
                e->headTarget = std::fmax(-gaps.shrink, -HEAD_REACH);
                e->state = TURN_DOWN;
            } else {
                // Aligned: the smaller gap as it stands, even when that gap
                // lies toward decreasing yaw.
                e->headTarget = std::fmin(gaps.grow, gaps.shrink);
                e->state = WALK;
            }
        }
        if (std::fabs(e->headTarget) <= FIRE_WITHIN && snap() && e->timer <= 0) {
            e->state = VOLLEY;
            e->timer = 0;
        }
        headStep();
    }

    Gravity(e, GRAVITY);
    Separate(e, SeparationRow::Zoosy);
    return 0;
}

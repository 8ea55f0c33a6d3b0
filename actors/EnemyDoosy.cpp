// The Doosy: turns on the spot toward the player, backs away, calls out and
// charges in a straight line until it meets something or runs out of breath.
#include <cmath>

#include "actors/Enemy.h"
#include "dungeon/DungeonFloor.h"
#include "platform/Random.h"
#include "shell/Geometry.h"

namespace {

namespace doosy {
using namespace enemy_state;

const float TURN_STEP = 0.9f;
const float PHASE_STEP = 3.0f;
const int WANDER_FRAMES = 60;
const float TOLERANCE = 1.0f;
const float GRAVITY = 0.01f;
const float RISE = 0.03f;
const float RISEN_ABOVE = -1.6f;

// The attack's phases by timer: wind-up from WIND_UP down to 2, the call
// at CALL, the charge from 0 down to CHARGE_END + 1, the rest from
// CHARGE_END (also the mark of a charge that hit) down to REST_END + 1.
const int WIND_UP = 30;
const int CALL = 1;
const int CHARGE_END = -200;
const int REST_END = -300;
const float BACK_STEP = 0.7f;      // times speed, per wind-up frame
const float CHARGE_FACTOR = 4.0f;  // times speed, per charge frame
const int SOUND_COLUMN = 1;

const float DEAD_SPHERE = 0.4f;
const float PARKED_SPHERE = 0.5f;
}  // namespace doosy


// The floor's push-out of a sphere that merely rests on it corrects y by a
// rounding's worth; only a real push counts as meeting a wall.
const float kRestingSlack = 1e-4f;

bool Charging(const EnemyData* e) {
    return e->state == doosy::ATTACK && e->timer > doosy::CHARGE_END && e->timer < 0;
}

}  // namespace

void Enemy::DoosyTurnAndAttack(EnemyData* e, float chargeFactor) {
    using namespace doosy;
    switch (e->state) {
    case TURN_UP:
    case TURN_DOWN:
        e->yaw = e->state == TURN_UP ? WrapUp(e->yaw + TURN_STEP) : WrapDown(e->yaw - TURN_STEP);
        --e->timer;
        e->phase = WrapUp(e->phase + PHASE_STEP);
        if (e->timer <= 0) e->state = IDLE;
        break;
    case ATTACK:
        e->phase = WrapUp(e->phase + PHASE_STEP);
        if (e->timer <= CHARGE_END) {
            if (--e->timer <= REST_END) e->state = IDLE;
        } else if (e->timer <= 0) {
            Walk(e, chargeFactor * e->speed);
            --e->timer;
            // The wall test: did the walls push the sphere where it now is?
            setCollision(e);
            float p[3];
            floor->Collision(&e->collision, p);
            if (p[0] != e->pos[0] || p[2] != e->pos[2] ||
                std::fabs(p[1] - e->pos[1]) > kRestingSlack)
                e->timer = CHARGE_END;
        } else if (e->timer == CALL) {
            RequestAttack(e, SOUND_COLUMN);
            --e->timer;
        } else {
            --e->timer;
            const double y = e->yaw * kDegToRad;
            e->pos[0] -= BACK_STEP * e->speed * static_cast<float>(std::sin(y));
            e->pos[2] -= BACK_STEP * e->speed * static_cast<float>(std::cos(y));
        }
        break;
    default:
        break;
    }
}

int Enemy::ActionDoosy(float* eye, EnemyData* e) {
    using namespace doosy;
    if (e->state == DEAD) {
        e->collision.shape.sphere.radius = DEAD_SPHERE;
        if (e->itemKind != 0) e->hasItem = true;
        if (bossMode != boss_mode::NORMAL && Recycle(e)) e->collision.shape.sphere.radius = PARKED_SPHERE;
        Gravity(e, GRAVITY);
        if (bossMode == boss_mode::NORMAL) Separate(e, SeparationRow::Boosy);
        return 0;
    }

    const Sight sight = Sense(eye, e);

    switch (e->state) {
    case WALK:
        Walk(e, e->speed);
        e->phase = WrapUp(e->phase + PHASE_STEP);
        if (--e->timer <= 0) e->state = IDLE;
        break;
    case RISING:
        e->pos[1] += RISE;
        if (e->pos[1] > RISEN_ABOVE) {
            e->state = IDLE;
            e->noFloorCol = false;
        }
        break;
    default:
        DoosyTurnAndAttack(e, CHARGE_FACTOR);
        break;
    }

    if (!sight.seen) {
        // Unseen it only ever walks straight: draws 1 and 2 just rewind the timer.
        if (e->state == IDLE) {
            switch (GameRand() % 4) {
            case 0: e->state = WALK; e->timer = WANDER_FRAMES; break;
            case 1:
            case 2: e->timer = WANDER_FRAMES; break;
            default: break;
            }
        }
    } else if (e->state != ATTACK && e->state != RISING) {
        if (TurnTowardEye(e, sight, TOLERANCE)) {
            e->state = ATTACK;
            e->timer = WIND_UP;
        }
    }

    Gravity(e, GRAVITY);
    // Bumping into another entry ends a charge.
    if (Separate(e, SeparationRow::Boosy) > 0 && Charging(e)) e->timer = CHARGE_END;
    return 0;
}

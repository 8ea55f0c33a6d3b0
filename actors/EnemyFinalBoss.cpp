// The final boss: a shell that watches the player and chooses among a volley
// of homing shots, opening its core for beam bursts and digging for needles
// that rise under the player; and the four core parts, which only follow the
// shell's state.
#include <cmath>

#include "actors/Enemy.h"
#include "platform/Random.h"
#include "shell/SoundEffects.h"
#include "shell/Geometry.h"

namespace {


namespace shell {
using namespace enemy_state;
const int UNSEEN = 0;
const int VOLLEY = 3;
// ActionMelCore switches on these state values as plain numbers, so a value changed here must be
// changed there too.
const int WATCH = 201;
const int OPEN = 202;
const int BEAM = 203;
const int CLOSE = 204;
const int DIG = 209;
const int NEEDLE_FIRST = 210;  // stages 210 .. 213
const int NEEDLE_LAST = 213;
const int RISE = 215;

// Facing steps and tolerances, degrees.
const float WATCH_STEP = 2.8f, WATCH_TOLERANCE = 3.0f;
// Each step is smaller than its tolerance, so a turn from just outside the tolerance does not
// carry the yaw past the target.
const float BEAM_STEP = 1.8f, BEAM_TOLERANCE = 2.0f;
const float CLOSE_STEP = 2.5f, CLOSE_TOLERANCE = 3.0f;

// Timers of the states entered.
const int VOLLEY_FRAMES = 210;
// Longer than the 35 frames a part needs to roll out, so the parts are holding before the beam
// state begins.
const int OPEN_FRAMES = 40;
const int BEAM_FRAMES = 100;
const int CLOSE_FRAMES = 90;
const int DIG_FRAMES = 50;
const int STAGE_FRAMES = 50;
const int RISE_FRAMES = 100;
const int AFTER_VOLLEY = 40;
const int AFTER_CLOSE = 40;
const int AFTER_RISE = 90;

const int VOLLEY_SHOTS[] = {200, 150, 100, 50};
const int VOLLEY_BULLET = 31;
const int VOLLEY_DAMAGE = 60;
const int VOLLEY_SOUND_COLUMN = 2;  // the poosy's attack sound

// SINK over DIG_FRAMES and LIFT over RISE_FRAMES both come to 1.5 units. Changing one alone shifts
// the height the shell comes back to.
const float SINK = 0.03f;
const float LIFT = 0.015f;
const int DIG_SOUND_AT = 20;

const int DEATH_FIRST = 120;
const int DEATH_SECOND = 300;
const int DROP_AT = 200;
const float DROP_TO = -5.0f;
const float SHAKE = 0.03f;
}  // namespace shell

namespace core {
// A part's own states.
const int IDLE = 0;
const int MOVING = 1;
const int HOLDING = 3;

// A needle starts at this height and climbs on the nine frames with timer 10 down to 2, so it
// stops at -4.5 + 9 * 0.3 = -1.8.
const float HIDDEN = -4.5f;
const int ROLL_FRAMES = 35;
const int BEAM_CYCLE = 80;
const float BEAM_DROP = 0.85f;
const int BEAM_BULLET = 30;
const int BEAM_DAMAGE = 60;
const int NEEDLE_FRAMES = 30;
const int NEEDLE_SOUND_AT = 11;
const int NEEDLE_RISE_WITHIN = 10;
const float NEEDLE_RISE = 0.3f;
const int RETRACT_WITHIN = 25;
const float RETRACT = 0.08f;
const float RETRACT_RISING = 0.1f;
const float NEEDLE_TILT = 180.0f;

// Per part, by type 21 .. 24: the opening roll per frame, the side and
// distance of its beam origin, and the base of its spread.
struct PartRow {
    float rollStep;
    float side;
    float distance;
    int spread;
};
// Indexed by type - 21. The first two rows are a wide pair and the last two a narrow pair, each
// mirrored left and right.
const PartRow PARTS[4] = {
    {2.0f, -1.0f, 1.5f, -10},
    {-2.0f, 1.0f, 1.5f, 10},
    {1.0f, -1.0f, 0.7f, -5},
    {-1.0f, 1.0f, 0.7f, 5},
};
}  // namespace core

// True at 70, 60 and so on down to 10: seven bursts in one countdown from BEAM_CYCLE.
bool BeamBurstFrame(int timer) { return timer >= 10 && timer <= 70 && timer % 10 == 0; }

}  // namespace

// Snaps to the target once TurnTest reports 0, otherwise turns one step up or down and wraps the
// angle.
void Enemy::FaceStep(EnemyData* e, float target, float step, float tolerance) {
    switch (TurnTest(target, e->yaw, tolerance)) {
    case 0: e->yaw = target; break;
    case 20: e->yaw = WrapUp(e->yaw + step); break;
    default: e->yaw = WrapDown(e->yaw - step); break;
    }
}

// Runs the current state on the timer left by the last frame, then checks sight, counts down, and
// only then tests for death or picks an attack. A timer set inside the switch therefore loses one
// in the same frame, while one set by the pick does not.
int Enemy::ActionMelShell(float* eye, EnemyData* e) {
    using namespace shell;
    if (e->state == DEAD) {
        --e->timer;
        bossMode = boss_mode::BEATEN;
        // DrawShell feeds these three angles through a sine and multiplies by speed, which gives a
        // new random offset on each axis every frame.
        e->roll = static_cast<float>(GameRand() % 180 - 90);
        e->headCur = static_cast<float>(GameRand() % 180 - 90);
        e->headTarget = static_cast<float>(GameRand() % 180 - 90);
        e->speed = SHAKE;
        // Death runs on one timer in two parts: 120 frames alive in name, then 300 dying. The
        // shell drops out of view 100 frames into the second part and is gone at its end.
        if (e->timer == 0 && e->bossState == boss_state::ALIVE) {
            e->bossState = boss_state::DYING;
            e->timer = DEATH_SECOND;
            SoundEffects::Restart("boss3-dying2");
        }
        if (e->timer <= DROP_AT && e->bossState == boss_state::DYING) e->pos[1] = DROP_TO;
        if (e->timer == 0 && e->bossState == boss_state::DYING) e->bossState = boss_state::GONE;
        setCollision(e);
        return 0;
    }

    const Sight sight = Sense(eye, e);
    const float facing = -sight.yaw;

    switch (e->state) {
    case UNSEEN:
        e->state = WATCH;
        break;
    case VOLLEY:
        e->yaw = facing;
        for (int at : VOLLEY_SHOTS) {
            if (e->timer != at) continue;
            // Shots take the sight's sign of yaw, the negative of the body's, hence the minus.
            Shoot(VOLLEY_BULLET, e->pos, -e->yaw, 0.0f, VOLLEY_DAMAGE);
            RequestAttack(e, VOLLEY_SOUND_COLUMN);
        }
        if (e->timer == 0) {
            e->state = WATCH;
            e->timer = AFTER_VOLLEY;
        }
        break;
    case OPEN:
        if (e->timer == 0) {
            e->state = BEAM;
            e->timer = BEAM_FRAMES;
        }
        e->yaw = facing;
        break;
    case BEAM:
        FaceStep(e, facing, BEAM_STEP, BEAM_TOLERANCE);
        if (e->timer == 0) {
            e->state = CLOSE;
            e->timer = CLOSE_FRAMES;
        }
        break;
    case CLOSE:
        if (e->timer == 0) {
            e->state = WATCH;
            e->timer = AFTER_CLOSE;
        }
        FaceStep(e, facing, CLOSE_STEP, CLOSE_TOLERANCE);
        break;
    case DIG:
        e->pos[1] -= SINK;
        if (e->timer == 0) {
            e->state = NEEDLE_FIRST;
            e->timer = STAGE_FRAMES;
        } else if (e->timer == DIG_SOUND_AT) {
            SoundEffects::Restart("boss3-digging");
        }
        break;
    case NEEDLE_FIRST:
    case NEEDLE_FIRST + 1:
    case NEEDLE_FIRST + 2:
        if (e->timer == 0) {
            ++e->state;
            e->timer = STAGE_FRAMES;
        }
        break;
    case NEEDLE_LAST:
        if (e->timer == 0) {
            // The four needle stages run twice: the flag sends the first pass back to the start
            // and lets the second go on to the rise, which clears it.
            if (e->shellSecondPass == 0) {
                e->state = NEEDLE_FIRST;
                e->timer = STAGE_FRAMES;
                e->shellSecondPass = 1;
            } else {
                e->state = RISE;
                e->timer = RISE_FRAMES;
            }
        }
        break;
    case RISE:
        e->pos[1] += LIFT;
        if (e->timer == 0) {
            e->state = WATCH;
            e->timer = AFTER_RISE;
            e->shellSecondPass = 0;
        }
        break;
    default:  // watching, and any other value
        FaceStep(e, facing, WATCH_STEP, WATCH_TOLERANCE);
        break;
    }

    // Returning here skips the countdown and the death test, so the boss can enter DEAD only in a
    // frame when it sees the player.
    if (!sight.seen) {
        // Whatever attack stood where it stood is dropped.
        e->state = UNSEEN;
        setCollision(e);
        return 0;
    }

    bossMode = boss_mode::ENGAGED;
    --e->timer;
    // A shell out of HP in the middle of an attack finishes it first; death waits for the return
    // to WATCH.
    if (e->HP < 1 && e->state == WATCH) {
        e->state = DEAD;
        e->timer = DEATH_FIRST;
        SoundEffects::Restart("boss3-dying1");
    }
    if (e->timer < 1 && e->state == WATCH) {
        // The draw asks; the rule spares the player a third opening or dig
        // in a row and a second volley in a row.
        static const int ASKED[3] = {OPEN, DIG, VOLLEY};
        const int asked = ASKED[GameRand() % 3];
        int taken = asked;
        // Three OPEN draws in a row: the first sets the count to 1, the second raises it to 2, the
        // third is replaced by VOLLEY or DIG at even odds. A second VOLLEY is replaced at once.
        if (asked != e->shellLastAttack) {
            e->shellRepeat = 1;
        } else if (asked != VOLLEY && e->shellRepeat <= 1) {
            ++e->shellRepeat;
        } else {
            const int m = GameRand() % 2;
            if (asked == OPEN)
                taken = m == 0 ? VOLLEY : DIG;
            else if (asked == DIG)
                taken = m == 0 ? VOLLEY : OPEN;
            else
                taken = m == 0 ? OPEN : DIG;
            e->shellRepeat = 1;
        }
        // The attack taken is remembered, not the one asked for, so the next draw is compared with
        // what really happened.
        e->shellLastAttack = taken;
        e->state = taken;
        e->timer = taken == OPEN ? OPEN_FRAMES : (taken == DIG ? DIG_FRAMES : VOLLEY_FRAMES);
    }
    setCollision(e);
    return 0;
}

// Poses one core part from the shell's state. The shell must be the first entry in enemies, and
// the type must be 21 to 24 or the row lookup leaves the table.
int Enemy::ActionMelCore(float* eye, EnemyData* p) {
    using namespace core;
    const EnemyData* sh = enemies.front();
    const int index = p->type - 21;
    const PartRow& row = PARTS[index];

    // The part that rises as a needle in this stage, and the one that goes down.
    auto riser = [&] {
        if (p->state != HOLDING) {
            if (p->timer == 0) {
                p->timer = NEEDLE_FRAMES;
                // The spot is fixed when the countdown starts, 20 frames before the needle first
                // moves, so a player who keeps walking is missed.
                p->pos[0] = eye[0];
                p->pos[1] = HIDDEN;
                p->pos[2] = eye[2];
                p->tilt = NEEDLE_TILT;
                p->yaw = static_cast<float>(GameRand() % 360);
            } else if (p->timer == 1) {
                p->state = HOLDING;
            } else if (p->timer <= NEEDLE_RISE_WITHIN) {
                p->state = MOVING;
                p->pos[1] += NEEDLE_RISE;
            } else if (p->timer == NEEDLE_SOUND_AT) {
                SoundEffects::Restart("boss3-needle");
            }
            --p->timer;
        }
    };
    // Sinks a part on the frames with timer 25 down to 2, then sets IDLE, which DrawCorePart does
    // not draw. A part already idle is left alone.
    auto retracter = [&](float speed) {
        if (p->state != IDLE) {
            if (p->timer == 0) {
                p->timer = NEEDLE_FRAMES;
            } else if (p->timer == 1) {
                p->state = IDLE;
                p->tilt = 0.0f;
            } else if (p->timer <= RETRACT_WITHIN) {
                p->state = MOVING;
                p->pos[1] -= speed;
            }
            --p->timer;
        }
    };

    switch (sh->state) {
    case 0:
    case 201:
        p->state = IDLE;
        p->timer = 0;
        p->pos[1] = HIDDEN;
        p->tilt = 0.0f;  // a dig cut short must not leave a needle's pose behind
        break;
    case 209:
        p->timer = 0;
        p->pos[1] = HIDDEN;
        p->tilt = 0.0f;
        break;
    case 202:  // opening
        p->yaw = sh->yaw;
        // Leaving before the countdown keeps the timer at 0, so the beam state starts with a full
        // cycle.
        if (p->state == HOLDING) break;
        if (p->timer == 0) {
            p->timer = ROLL_FRAMES;
            for (int a = 0; a < 3; ++a) p->pos[a] = sh->pos[a];
            // Starting from 0 keeps whatever roll the last closing left from adding up over
            // several openings.
            p->roll = 0.0f;
        } else if (p->timer == 1) {
            p->state = HOLDING;
        } else if (p->timer <= ROLL_FRAMES) {
            p->state = MOVING;
            p->roll += row.rollStep;
        }
        --p->timer;
        break;
    case 203:  // beam
        p->yaw = sh->yaw;
        // The beam state outlasts one cycle: after 80 of its 100 frames the timer reloads and
        // gives one more burst at 70.
        if (p->timer == 0) p->timer = BEAM_CYCLE;
        if (BeamBurstFrame(p->timer)) {
            const double y = p->yaw * kDegToRad;
            // Sideways by cos and sin of the heading, as the part was always built.
            const float origin[3] = {
                p->pos[0] + row.side * row.distance * static_cast<float>(std::cos(y)),
                p->pos[1] - BEAM_DROP,
                p->pos[2] + row.side * row.distance * static_cast<float>(std::sin(y))};
            // The four parts count down together, so one of them sounds for all.
            if (p->type == 21) SoundEffects::Restart("boss3-beam");
            for (int i = 0; i < 3; ++i) {
                // A spread of -10 gives -20 to -1 degrees around the heading, and 10 gives 0 to
                // 19, so the wide pair fires to opposite sides.
                const float yaw = static_cast<float>(GameRand() % 20 + row.spread - 10) - p->yaw;
                const float pitch = static_cast<float>(GameRand() % 10 - 5);
                Shoot(BEAM_BULLET, origin, yaw, pitch, BEAM_DAMAGE);
            }
        }
        --p->timer;
        break;
    case 204:  // closing
        p->yaw = sh->yaw;
        if (p->state == IDLE) break;
        // After a full beam the timer still holds 60, so a part waits 25 frames before it rolls
        // back and is idle well within CLOSE_FRAMES.
        if (p->timer == 0) {
            p->timer = ROLL_FRAMES;
        } else if (p->timer == 1) {
            p->state = IDLE;
        } else if (p->timer <= ROLL_FRAMES) {
            p->state = MOVING;
            p->roll -= row.rollStep;
        }
        --p->timer;
        break;
    case 210:
    case 211:
    case 212:
    case 213: {
        const int stage = sh->state - 210;
        // In stage 3 part 3 rises while part 0 goes down, ready to rise again in stage 0 of the
        // second pass. Parts in neither role hold still with the timer at 0, because both moves
        // begin from 0.
        if (index == stage)
            riser();
        else if (index == (stage + 1) % 4)
            retracter(RETRACT);
        else
            p->timer = 0;
        break;
    }
    case 215:
        retracter(RETRACT_RISING);
        break;
    default:
        break;
    }
    setCollision(p);
    return 0;
}

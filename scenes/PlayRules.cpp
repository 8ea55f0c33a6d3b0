/*
 * The rules of a play turn change a PlayState and add the sounds, shots and pointer warp they want
 * to a PlayEffects, which the caller carries out. Input sets the walking steps and starts actions;
 * the movement, contact and life rules then work on the position and on the life still owed.
 * Shots, reloads, the stairs and death share one timer, and the flags tell what it counts for, so
 * EndCountdown has to run after the rules that read the timer. The lookups at the end pick music
 * and boss files by floor.
 */
#include "scenes/PlayRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dungeon/DungeonFloor.h"
#include "platform/Random.h"
#include "shell/Geometry.h"
#include "shell/SceneIds.h"

using namespace gamemain_const;

// Added to the body's position to get the point a shot starts from.
const float Looking[3] = {0.0f, 0.6f, 0.0f};
const float BoardZ = 0.50002f;

const PlaySoundFile kPlaySounds[PLAY_SOUND_COUNT] = {
    {"shot", "SE/shot.wav"},
    {"sp-shot", "SE/sp-shot.wav"},
    {"empty", "SE/empty.wav"},
    {"reload1", "SE/reload1.wav"},
    {"reload2", "SE/reload2.wav"},
    {"himei1", "SE/player/ugh.wav"},
    {"himei2", "SE/player/dead.wav"},
    {"eat1", "SE/player/eating.wav"},
    {"eat2", "SE/player/geeeeeppu.wav"},
    {"sp-bullet-get", "SE/sp-bullet-get.wav"},
    {"door-open", "SE/door-open.wav"},
    {"door-locked", "SE/locked-door.wav"},
    {"door-unlock", "SE/unlock.wav"},
    {"downstairs", "SE/downstairs.wav"},
};

namespace {

const float WALK_STEP = 0.05f;

// Only starts the countdown: the rounds arrive when EndCountdown brings the timer to 0 and calls
// Refill.
void StartReload(PlayState& s, PlayEffects* fx) {
    s.timer = RELOAD_TIME;
    s.flags |= FLAG_RELOAD;
    fx->Play(SOUND_RELOAD1);
}

}  // namespace

// ---- Input ----

bool InputFiltered(const PlayState& s, bool paused) {
    // Death is tested by equality because LifeStep assigns FLAG_DEAD over all other flags, while
    // the stairs flag is added to whatever is set and needs a bit test.
    return paused || s.eventLock != 0 || s.flags == FLAG_DEAD || (s.flags & FLAG_STAIRS) != 0;
}

bool InputEnds(const InputEvent& event) {
    return (event.kind == INPUT_KEY_DOWN && event.code == KEY_ESCAPE) || event.kind == INPUT_QUIT;
}

int ApplyInput(PlayState& s, const PlayInput& input, int current, PlayEffects* fx) {
    int next = current;
    // A quit request of the turn wins over its Esc, before it or after it.
    const bool quitRequested = std::any_of(input.events.begin(), input.events.end(),
                                           [](const InputEvent& e) { return e.kind == INPUT_QUIT; });
    for (const InputEvent& e : input.events) {
        if (e.kind == INPUT_KEY_DOWN && e.code == KEY_ESCAPE && !quitRequested) return SCENE_TITLE;
        // With a quit in the turn an Esc ends up here too, so the events after it are not applied.
        if (InputEnds(e)) {
            next = SCENE_QUIT;
            break;
        }
        if (e.kind == INPUT_KEY_DOWN && e.code == KEY_Z) s.paused = !s.paused;
        // Held input leaves the pointer where the player puts it.
        if (s.paused) {
            // Key releases are skipped during a pause, so a step left set here would keep the body
            // walking once the pause ends.
            s.forward = s.strafe = 0;
            continue;
        }
        if (InputFiltered(s, false)) continue;
        switch (e.kind) {
            case INPUT_KEY_DOWN:
                switch (e.code) {
                    case KEY_W: s.forward = -WALK_STEP; break;
                    case KEY_S: s.forward = WALK_STEP; break;
                    case KEY_A: s.strafe = -WALK_STEP; break;
                    case KEY_D: s.strafe = WALK_STEP; break;
                    case KEY_R: ReloadRequest(s, fx); break;
                    case KEY_F: WeaponSwitch(s, fx); break;
                    default: break;
                }
                break;
            case INPUT_KEY_UP:
                // A release clears only its own direction: with W pressed, then S, letting go of W
                // leaves the backward step in force.
                if (e.code == KEY_W && s.forward < 0) s.forward = 0;
                if (e.code == KEY_S && s.forward > 0) s.forward = 0;
                if (e.code == KEY_A && s.strafe < 0) s.strafe = 0;
                if (e.code == KEY_D && s.strafe > 0) s.strafe = 0;
                break;
            case INPUT_MOTION:
                MouseLook(s, e, fx);
                break;
            case INPUT_BUTTON_DOWN:
                if (e.code == BUTTON_LEFT) Trigger(s, fx);
                if (e.code == BUTTON_RIGHT) ReloadRequest(s, fx);
                break;
            default:
                break;
        }
    }
    if (s.flags & FLAG_STAIRS) s.forward = s.strafe = 0;
    return next;
}

// Reports a change once, on the turn it happens, and records it in pointerFree; while the pointer
// already suits the state the answer is POINTER_KEEP.
PointerChange PointerStep(PlayState& s, bool playing, bool looking) {
    if (!playing) {
        // The scene after play finds the cursor as play found it.
        if (!s.pointerFree) return POINTER_KEEP;
        s.pointerFree = false;
        return POINTER_HIDE;
    }
    if (looking != s.pointerFree) return POINTER_KEEP;  // held and looking, or free and not
    s.pointerFree = !looking;
    return looking ? POINTER_HOLD : POINTER_FREE;
}

void MouseLook(PlayState& s, const InputEvent& m, PlayEffects* fx) {
    // Until the turn's end takes it back to the centre, the pointer of a
    // pause just ended is still free: its reports are not looks.
    if (s.pointerFree) return;
    // The report of the pointer's own move to the centre, and the first
    // report after the pointer entered (its x equals its motion), are not looks.
    if (m.x == s.screenW / 2 && m.y == s.screenH / 2) return;
    // The unsigned cast keeps x at 0 or above, so a leftward motion, which is negative, never
    // matches and is always taken as a look.
    if (static_cast<int>(static_cast<uint16_t>(m.x)) == static_cast<int>(static_cast<int16_t>(m.xrel))) return;
    // Ten counts of motion turn the view by one degree.
    s.yaw = static_cast<float>(s.yaw + m.xrel / 10.0);
    s.pitch = static_cast<float>(s.pitch + m.yrel / 10.0);
    // One correction is enough for motions up to 3600 counts. A yaw of exactly 360 stays as it is,
    // and FacingDoor accepts it for side 1.
    if (s.yaw > 360) s.yaw -= 360;
    if (s.yaw < 0) s.yaw += 360;
    if (s.pitch > 60) s.pitch = 60;
    if (s.pitch < -60) s.pitch = -60;
    fx->warp = true;
}

// Standing at a door does not block actions, but any other flag does. FLAG_SHOT therefore limits
// the rate of fire: the next shot waits until EndCountdown clears it.
bool ActionGateOpen(int flags) { return (flags & ~FLAG_DOOR) == 0; }

void ReloadRequest(PlayState& s, PlayEffects* fx) {
    if (!ActionGateOpen(s.flags) || s.ammo == s.capacity) return;
    // A special magazine with rounds left but no stock matches neither branch, and the request
    // does nothing.
    if (s.weapon == 0 || s.stock != 0) {
        StartReload(s, fx);
    } else if (s.ammo == 0) {
        // An empty special magazine with no stock falls back to normal bullets.
        s.weapon = 0;
        StartReload(s, fx);
    }
}

void WeaponSwitch(PlayState& s, PlayEffects* fx) {
    if (!ActionGateOpen(s.flags)) return;
    if (s.weapon == 0) {
        if (s.stock == 0) return;
        s.ammo = 0;  // the normal rounds are dropped
        s.weapon = 1;
    } else {
        // Unused special rounds go back to the stock: 4 rounds and a stock of 10 make 14, and what
        // exceeds stockMax is lost.
        s.stock = std::min(s.stock + s.ammo, s.stockMax);
        s.ammo = 0;
        s.weapon = 0;
    }
    StartReload(s, fx);
}

// Maps a draw of 0 to -2 degrees and 32767 to +2, evenly in between.
float SpreadOf(int draw) { return static_cast<float>(draw) * 4.0f / 32767.0f - 2.0f; }

void Trigger(PlayState& s, PlayEffects* fx) {
    if (!ActionGateOpen(s.flags)) return;
    if (s.ammo > 0) {
        s.flags |= FLAG_SHOT;
        s.ammo -= 1;
        PlayerShot shot;
        for (int i = 0; i < 3; i++) shot.origin[i] = s.pos[i] + Looking[i];
        // Two statements fix the order of the draws, yaw first. Drawing them in another order
        // would change where the shots of a replay go.
        const float u = SpreadOf(GameRand());
        const float v = SpreadOf(GameRand());
        shot.yaw = s.yaw + u;
        shot.pitch = s.pitch + v;
        shot.damage = s.weapon == 1 ? BULLET_DAMAGE : 1;
        fx->shots.push_back(shot);
        s.timer = SHOT_TIME;
        fx->Play(s.weapon == 1 ? SOUND_SP_SHOT : SOUND_SHOT);
    } else if (s.timer == 0) {
        s.timer = SHOT_TIME;
        s.flags |= FLAG_SHOT;
        fx->Play(SOUND_EMPTY);
    }
}

// Normal bullets and the special mode refill without touching the stock. Otherwise the stock pays
// for the missing rounds: capacity 10, 3 loaded and a stock of 5 end as 8 loaded and none in
// stock.
void Refill(PlayState& s) {
    const int missing = s.capacity - s.ammo;
    if (s.weapon == 0 || s.spMode) {
        s.ammo = s.capacity;
    } else if (s.stock >= missing) {
        s.ammo = s.capacity;
        s.stock -= missing;
    } else {
        s.ammo += s.stock;
        s.stock = 0;
    }
}

// ---- Movement ----

void KnockBack(PlayState& s, const DungeonFloor& floor) {
    if (s.knockFrames <= 0) return;
    const float kx = s.knockStep[0], kz = s.knockStep[2];
    // The ray looks along the coming step to measure the distance to the wall. The step is
    // subtracted from the position, hence the minus sign on x.
    MURLO_COMMON::_Collision ray = {};
    ray.kind = MURLO_COMMON::COL_RAY;
    ray.pos[0] = s.pos[0];
    ray.pos[1] = 0;
    ray.pos[2] = s.pos[2];
    // Rays take the view convention: z is negated for getAngles.
    float direction[3] = {-kx, 0, kz};
    float angles[2];
    getAngles(direction, angles);
    ray.yaw = angles[0];
    ray.pitch = angles[1];
    ray.shape.ray.yawOffset = 0;
    ray.shape.ray.pitchOffset = 0;
    ray.passFlag = 0;
    // Starts at the body's own place, so a hit left unchanged reads as a wall at distance 0 and
    // the push turns round.
    float hit[3] = {s.pos[0], 0, s.pos[2]};
    floor.Collision(&ray, hit);
    const float dx = hit[0] - s.pos[0], dz = hit[2] - s.pos[2];
    // Squared lengths are compared, which needs no square root.
    if (kx * kx + kz * kz > dx * dx + dz * dz) {
        // The step would cross the wall: the push bounces for the turns left.
        s.knockStep[0] = -s.knockStep[0];
        s.knockStep[2] = -s.knockStep[2];
    }
    s.pos[0] -= s.knockStep[0];
    s.pos[2] -= s.knockStep[2];
    s.knockFrames -= 1;
    // The push fades by a tenth each turn: a step of 0.2 is followed by 0.18, then 0.162.
    s.knockStep[0] *= 0.9f;
    s.knockStep[2] *= 0.9f;
}

MURLO_COMMON::_Collision BodyQuery(const PlayState& s) {
    MURLO_COMMON::_Collision body = {};
    body.kind = MURLO_COMMON::COL_CYLINDER;
    for (int i = 0; i < 3; i++) body.pos[i] = s.pos[i];
    body.yaw = s.yaw;
    // The view's pitch is left out, so looking up or down does not tilt the body.
    body.pitch = 0;
    body.shape.cylinder.radius = 0.4f;
    body.shape.cylinder.length = 2.0f;
    body.shape.cylinder.yawOffset = 0;
    body.shape.cylinder.pitchOffset = 90;
    body.passFlag = 1;
    return body;
}

void Walk(PlayState& s, const DungeonFloor& floor) {
    // A single direction counts double: W alone moves 0.1 a turn, while W with D moves 0.05 along
    // each, about 0.07 in all. At yaw 0, W leads toward negative z.
    const int m = (s.forward == 0 || s.strafe == 0) ? 2 : 1;
    const double y = s.yaw * M_PI / 180.0;
    s.pos[0] -= std::sin(y) * m * s.forward;
    s.pos[2] += std::cos(y) * m * s.forward;
    s.pos[0] += std::cos(y) * m * s.strafe;
    s.pos[2] += std::sin(y) * m * s.strafe;
    // The body sinks before every query, and the query's result becomes its position. Height is
    // left out of the comparison below, so being lifted back does not end a knock-back.
    s.pos[1] -= 0.1f;
    MURLO_COMMON::_Collision body = BodyQuery(s);
    float out[3] = {s.pos[0], s.pos[1], s.pos[2]};
    floor.Collision(&body, out);
    // Any correction, a NaN included, ends the knock-back.
    if (!(out[0] == s.pos[0]) || !(out[2] == s.pos[2])) {
        s.knockStep[0] = s.knockStep[1] = s.knockStep[2] = 0;
        s.knockFrames = 0;
    }
    for (int i = 0; i < 3; i++) s.pos[i] = out[i];
}

// ---- Contact, items, life ----

int CountContact(PlayState& s, int damage, const float push[3]) {
    // The damage is added first and taken back below if the player is still invulnerable, so a
    // blocked hit leaves pendingLife as it was. Invulnerability runs down by one per call, not by
    // the timer. A hit without a sideways push grants none, so the next call counts in full again.
    s.pendingLife += damage;
    if (s.invuln == 0) {
        if (push[0] * push[0] + push[2] * push[2] != 0) {
            for (int i = 0; i < 3; i++) s.knockStep[i] = push[i];
            s.forward = s.strafe = 0;
            s.knockFrames = HIT_MOVE_CNT;
            s.invuln = HIT_MOVE_CNT;
        }
        return damage;
    }
    s.pendingLife -= damage;
    s.invuln -= 1;
    return 0;
}

void TakeItem(PlayState& s, const MURLO_COMMON::_Item& item, PlayEffects* fx) {
    if (item.type == MURLO_COMMON::ITEM_MEAT) {
        // Healing is negative pending life, so it first cancels damage still owed: 30 owed and a
        // meal of 50 leave -20, which LifeStep pays out as 20 points.
        s.pendingLife -= item.amount;
        fx->Play(s.life == MaxHitPoint && s.pendingLife <= 0 ? SOUND_EAT2 : SOUND_EAT1);
    } else if (item.type == MURLO_COMMON::ITEM_SP_BULLET) {
        s.stock = std::min(s.stock + item.amount, s.stockMax);
        fx->Play(SOUND_SP_BULLET_GET);
    }
}

// Life moves by at most one point per call, so a hit of 30 drains over 30 calls. The result tells
// the caller which paint the overlay needs.
LifePaint LifeStep(PlayState& s, int damage, bool* flashDamage, PlayEffects* fx) {
    if (s.pendingLife > 0) {
        s.pendingLife -= 1;
        s.life -= 1;
        if (s.life <= 0) {
            s.life = 0;
            s.pendingLife = 0;
            // Further damage after death must not restart the fade or the cry.
            if (s.flags != FLAG_DEAD) {
                // Assigning drops a reload or stairs flag, so the timer set next counts for death
                // alone.
                s.flags = FLAG_DEAD;
                s.timer = DEAD_FADE_TIME;
                s.forward = s.strafe = 0;
                fx->Stop(SOUND_HIMEI1);
                fx->Play(SOUND_HIMEI2);
            }
        }
    } else if (s.pendingLife < 0) {
        if (s.flags == FLAG_DEAD) {
            // The dead are not healed: life stays 0 and the fade runs on.
            s.pendingLife = 0;
        } else {
            s.pendingLife += 1;
            s.life += 1;
            // At full life the rest of the meal is dropped and does not wait to heal later damage.
            if (s.life > MaxHitPoint) {
                s.life = MaxHitPoint;
                s.pendingLife = 0;
            }
        }
    }
    if (s.life > 0) {
        if (damage != 0) {
            fx->Play(SOUND_HIMEI1);
            *flashDamage = true;
            return PAINT_DAMAGE_FLASH;
        }
        // The flag remembers that a flash is showing, so its end is reported once and later turns
        // leave the overlay alone.
        if (*flashDamage) {
            *flashDamage = false;
            return PAINT_FLASH_END;
        }
        return PAINT_KEEP;
    }
    // The same limit of 80 at which DeathFadeAlpha turns opaque.
    return s.timer > 80 ? PAINT_DEATH_FADE : PAINT_DEATH_OPAQUE;
}

void EndCountdown(PlayState& s, PlayEffects* fx) {
    if (s.timer <= 0) return;
    s.timer -= 1;
    if (s.timer != 0) return;
    if (s.flags == FLAG_DEAD) {
        // Life 0 means the fade is still running; -1 marks it as finished.
        s.life = -1;
        return;
    }
    if (s.flags & FLAG_RELOAD) {
        fx->Play(SOUND_RELOAD2);
        Refill(s);
        s.flags &= ~FLAG_RELOAD;
    }
    // Any countdown that ends with the player alive reopens the trigger, while the door and stairs
    // flags stay.
    s.flags &= ~FLAG_SHOT;
}

// ---- Doors and stairs ----

bool FacingDoor(int side, float yaw) {
    // Yaw 0 faces negative z and 90 faces positive x. The ranges are half open, so a yaw on a
    // corner belongs to one side only: 45 is side 3, not side 1.
    switch (side) {
        case 1: return yaw < 45 || yaw >= 315;
        case 2: return yaw >= 135 && yaw < 225;
        case 3: return yaw >= 45 && yaw < 135;
        case 4: return yaw >= 225 && yaw < 315;
        default: return false;
    }
}

// Returns true only when this step starts a boss fight. FLAG_DOOR stays set until the body leaves
// the door, so the sound plays once per visit.
bool DoorStep(PlayState& s, int side, int bossState, float p[3], PlayEffects* fx) {
    if (side == 0) {
        s.flags &= ~FLAG_DOOR;
        return false;
    }
    if (!FacingDoor(side, s.yaw)) return false;
    if (s.bossDoorLocked == 0) {
        // The body meets doors as walls: it crosses them by this jump.
        const int axis = side <= 2 ? 2 : 0;
        const double jump = (side == 1 || side == 4) ? -1.2 : 1.2;
        s.pos[axis] = static_cast<float>(s.pos[axis] + jump);
        // The caller's position gets the same jump so that both agree: through side 3, an x of 4.0
        // becomes 5.2.
        p[axis] = static_cast<float>(p[axis] + jump);
    }
    if (s.flags & FLAG_DOOR) return false;
    s.flags |= FLAG_DOOR;
    if (s.bossDoorLocked) {
        fx->Play(SOUND_DOOR_LOCKED);
        return false;
    }
    fx->Play(SOUND_DOOR_OPEN);
    if (bossState != 1) return false;
    // Locking comes after the jump, so the player is already through the door when it shuts.
    s.bossDoorLocked = 1;
    s.eventLock = 1;
    s.frozen = 1;
    s.forward = s.strafe = 0;
    s.talkDelay = 50;
    return true;
}

StairsAction StairsStep(PlayState& s, bool onStair, PlayEffects* fx) {
    if (!onStair) return STAIRS_NONE;
    s.forward = s.strafe = 0;
    if ((s.flags & FLAG_STAIRS) == 0) {
        s.flags |= FLAG_STAIRS;
        fx->Play(SOUND_DOWNSTAIRS);
        // This replaces a reload's countdown but leaves FLAG_RELOAD set; ArriveOnFloor completes
        // that reload.
        s.timer = DOWN_STAIRS_TIME;
        // A push that went on would carry the body off the stair during the fade.
        s.knockFrames = 0;
        s.knockStep[0] = s.knockStep[1] = s.knockStep[2] = 0;
        return STAIRS_BEGIN;
    }
    // The countdown runs later in the turn, so 1 is the last value seen here before the timer
    // reaches 0.
    return s.timer != 1 ? STAIRS_FADE : STAIRS_CHANGE;
}

void ArriveOnFloor(PlayState& s, const float start[3]) {
    s.floorDisp = FLOOR_DISP_TIME;
    s.pos[0] = start[0];
    s.pos[2] = start[2];
    s.yaw = 0;
    s.pitch = 0;
    // Must come before the flags are cleared, or a reload cut short by the stairs would be lost.
    if (s.flags & FLAG_RELOAD) Refill(s);
    s.flags = 0;
}

// ---- Floors and music ----

int AddToRunCount(int count, int added) {
    // The sum is made in 64 bits because two large int values could overflow before the cap is
    // applied.
    const int64_t sum = static_cast<int64_t>(count) + added;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
}

int ValidFloor(int floor) { return floor >= 1 && floor <= 30 ? floor : 1; }

// Gives the first floor of the music segment a floor lies in: 14 gives 11, and 30 gives 27.
int SegmentFloor(int floor) {
    if (floor >= 27) return 27;
    if (floor >= 21) return 21;
    if (floor >= 11) return 11;
    if (floor >= 6) return 6;
    return 1;
}

const char* SegmentMusic(int floor) {
    switch (SegmentFloor(floor)) {
        case 27: return "sounds/MOT_5.mp3";
        case 21: return "sounds/MOT_4.mp3";
        case 11: return "sounds/MOT_3.mp3";
        case 6: return "sounds/MOT_2.mp3";
        default: return "sounds/MOT_1.mp3";
    }
}

const char* FloorChangeMusic(int floor) {
    // Only a segment's first floor changes the track, so 6, 11, 21 and 27 name one and the floors
    // between let the music play on. Floor 1 gives null as well.
    return SegmentFloor(floor) == floor && floor != 1 ? SegmentMusic(floor) : nullptr;
}

// Floors without a boss give boss number 0. The second track of floors 10 and 20 is the one
// SegmentMusic names for them, so a change to either table has to be made in both.
BossFloor BossOfFloor(int floor) {
    switch (floor) {
        case 10: return {1, 2, 2, "sounds/Ancient_MurderLp.mp3", "sounds/MOT_2.mp3"};
        case 20: return {2, 2, 4, "sounds/Ancient_OrderLp.mp3", "sounds/MOT_3.mp3"};
        case 30: return {3, 1, 3, "sounds/Ancient_PromiseLp.mp3", nullptr};
        default: return {0, 0, 0, nullptr, nullptr};
    }
}

std::string BossVoicePath(int boss, int line) {
    return "SE/enemy/boss" + std::to_string(boss) + "-voice" + std::to_string(line) + ".mp3";
}

std::string BossWordPath(int boss, int line) {
    return "img/fonts/boss" + std::to_string(boss) + "-word" + std::to_string(line) + ".png";
}

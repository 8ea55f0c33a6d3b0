// The enemies of the floor being played: their models and sounds, one record
// per enemy, the enemies' bullets, and everything that passes between them and
// the player in one turn.
//
// The play scene makes one set per play scene: Init once, then for every floor
// Add(floor + 5, floor) ... turns ... Clear, and Finalize at the end. Each turn
// it calls ImpacttoPlayer (items, contact, enemy bullets, the sound step),
// Action (revivals, behaviours, wall push-out, enemy bullets), ImpactfromPlayer
// for each flying player shot, Draw and TurnItems.
//
// Enemy kinds (EnemyData::type): 0 boosy, 1 poosy, 2 doosy, 3 zoosy, 10 the
// big boosy of floor 10, 11 the big doosy of floor 20, 20 the final boss's
// shell, 21 to 24 its four core parts.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "actors/Item.h"
#include "dungeon/Collision.h"

class Bullet;
class DungeonFloor;
class MQOModel;

// The states every kind shares (EnemyData::state); each kind adds its own.
namespace enemy_state {
const int IDLE = 0;
const int WALK = 1;
const int ATTACK = 3;
const int TURN_UP = 20;    // turning toward increasing yaw
const int TURN_DOWN = 30;  // turning toward decreasing yaw
const int DEAD = 100;      // dead or dying
const int RISING = 101;    // rising after a revival
}  // namespace enemy_state

// The timer of a Boosy's attack (state 3), which the floor-10 boss shares:
// aiming, done, lowering the head; any higher value counts down the hold
// after the shot.
namespace boosy_fire {
const int AIMING = 0;
const int DONE = 1;
const int LOWERING = 2;
}  // namespace boosy_fire

// The enemy set's bossMode.
namespace boss_mode {
const int NORMAL = 0;   // a normal floor
const int WAITING = 1;  // a boss floor whose boss has not seen the player
const int ENGAGED = 2;  // the boss has seen the player: parked minions revive
const int BEATEN = 3;   // the boss is dead
}  // namespace boss_mode

// A boss's bossState, which the play scene reads through StateBoss.
namespace boss_state {
const int NONE = 0;  // not a boss
const int ALIVE = 1;
const int DYING = 2;
const int GONE = 3;
}  // namespace boss_state

// One enemy. Value-initialised by Enemy::Add, deleted by Enemy::Clear; its
// sphere-group arrays belong to it.
struct EnemyData {
    bool inactive;      // parked on a boss floor: no behaviour, no walls, not drawn
    float pos[3];
    float yaw;          // body convention: forward (sin yaw, cos yaw) in x, z
    float tilt;
    float roll;
    float headCur;
    float headTarget;
    float phase;
    int type;
    float radius;       // draw scale, separation and pickup reach
    bool hasItem;       // a dropped item lies here
    int itemKind;       // ITEM_NONE, ITEM_MEAT, ITEM_SP_BULLET
    int itemAmount;
    float itemSpin;
    int HP;
    int state;          // 0 idle, 1 walk, 20 / 30 turning, 3 attack, 100 dead, 101 rising
    int timer;
    int shellSecondPass;
    int shellLastAttack;
    int shellRepeat;
    float speed;
    MURLO_COMMON::_Collision collision;
    int bossState;      // 0 not a boss, 1 alive, 2 collapsing, 3 gone
    bool noFloorCol;
};

class Enemy {
public:
    static const int EnemyTypeNum = 6;
    static const int ItemTypeNum = 2;
    static const int MaxEnemyNumber = 20;
    static const int EnemyCreateInterval = 1500;

    Enemy();
    ~Enemy();
    Enemy(const Enemy&) = delete;
    Enemy& operator=(const Enemy&) = delete;

    // Models and sound aliases (needs the current OpenGL context). 0 or
    // GLOBAL_ERROR.
    int Init(DungeonFloor* floor);
    void Finalize();

    // Places the enemies of `floorNumber`; the number placed that counts
    // toward the run (0 on boss floors).
    int Add(int count, int floorNumber);
    // One enemy of `type` at (x, -4, z), heading `yaw`. Always 0.
    int Add(float x, float z, float yaw, int type);
    // Ends the floor: the enemies killed on it (0 on boss floors).
    int Clear();
    // The first entry's bossState when it is 1, 2 or 3, else 0.
    int StateBoss();
    // Brings e's collision record up to date with its position and angles.
    int setCollision(EnemyData* e);

    // What the enemies did to the player this turn: the damage; `item` and
    // `push` (zero-filled by the caller) receive a pickup and the knock-back.
    int ImpacttoPlayer(MURLO_COMMON::_Collision* player, MURLO_COMMON::_Item* item, float push[3]);
    // Resolves one flying player shot against the visible enemies. Always 0.
    int ImpactfromPlayer(Bullet* shot);

    // One turn of every enemy and enemy bullet. Always 0.
    int Action(float eye[3]);
    void Draw();
    // The items Draw shows turn by a degree, and age toward going (see
    // ImpacttoPlayer): once a turn, after its drawing, so that a turn whose
    // drawing is skipped leaves them as a drawn one does.
    void TurnItems();
    // What Draw draws the enemies from, for telling whether it would draw
    // the same as before: false when there is an enemy bullet to draw (not
    // described); else each entry it would draw, its address and every
    // field (an item's spin included), appended to `out` in drawing order.
    bool DrawnState(std::vector<unsigned char>* out) const;

    // Requests the damage or death sound of e.
    void SetSE(EnemyData* e);

    // A stand-in for the kinds' routines: when set, Action calls it for every
    // active entry in place of the routine of its kind. For tests of the
    // frame update that must not depend on what the kinds do.
    using BehaviourHook = std::function<int(float* eye, EnemyData* e)>;
    void SetBehaviourHook(BehaviourHook hook) { behaviourHook = std::move(hook); }

    // ---- The behaviours of the kinds (actors/EnemyBehaviour*.cpp) ----
    int ActionBoosy(float* eye, EnemyData* e);
    int ActionPoosy(float* eye, EnemyData* e);
    int ActionDoosy(float* eye, EnemyData* e);
    int ActionZoosy(float* eye, EnemyData* e);
    int ActionBossBoosy(float* eye, EnemyData* e);
    int ActionBossDoosy(float* eye, EnemyData* e);
    int ActionMelShell(float* eye, EnemyData* e);
    int ActionMelCore(float* eye, EnemyData* e);

    // The turn test: 0 when `yaw` is aligned with `target` within
    // `tolerance`, else the turning state, 20 (increase) or 30 (decrease).
    static int TurnTest(float target, float yaw, float tolerance);

private:
    friend struct EnemyProbe;  // tests read and set the set's fields

    // An entry Draw draws: active and in a visible cell.
    bool Shown(EnemyData* e) const;

    // Runs the routine of e's kind (or the hook).
    int Behave(float* eye, EnemyData* e);
    // The positional sound step, heard from `listener`.
    void SoundStep(const float listener[3]);
    // Rolls the item an enemy of a normal floor (or a revived minion) will drop.
    static void RollItem(EnemyData* e);
    // Deletes every listed bullet and record.
    void ReleaseLists();

    // ---- The steps the behaviours share (actors/EnemyBehaviour*.cpp) ----
    // Nothing outside the behaviours calls them.

    // What the sense step found, from the entry's position of the last frame.
    struct Sight {
        bool seen;
        float yaw;    // view convention: the direction to the eye
        float pitch;  // positive when the eye lies below
        float dist2;  // squared distance to the eye
    };
    // How far a heading must grow (grow) or shrink (shrink) to reach a
    // target, each 0 .. 360.
    struct TurnGaps {
        float grow;
        float shrink;
    };
    static TurnGaps Gaps(float target, float yaw);
    // The turn test on gaps already measured: 0 aligned, else 20 or 30.
    static int TurnVerdict(TurnGaps gaps, float tolerance);
    // The angle wraps: once, after an increase or after a decrease.
    static float WrapUp(float angle);
    static float WrapDown(float angle);

    Sight Sense(const float* eye, const EnemyData* e) const;
    // The turn test toward the eye that was seen (the body yaw 180 - sight
    // yaw): true when aligned; otherwise e takes the turning state and the
    // answer is false.
    static bool TurnTowardEye(EnemyData* e, const Sight& sight, float tolerance);
    static void Walk(EnemyData* e, float distance);
    static void Gravity(EnemyData* e, float amount);
    // Who counts how much in the separation step: the Boosy's row (also the
    // Doosy's), the Poosy's (which also pushes along y) and the Zoosy's.
    enum class SeparationRow { Boosy, Poosy, Zoosy };
    // Pushes e out of the other active entries; the number of overlaps found.
    int Separate(EnemyData* e, SeparationRow row);
    // Moves e by (dx, dz) as the walls allow, never through one: the
    // separation's push. A minion rising under the floor of a boss room, which
    // the wall push-out skips, can gather an overlap with the boss as wide as
    // the two of them; pushed at once, it would leave the room.
    void PushHeld(EnemyData* e, double dx, double dz);
    // Lets a dead minion of a boss floor sink and parks it once it is down
    // and no item lies there; true when it was parked in this frame.
    bool Recycle(EnemyData* e);
    // Column: 0 boosy, 1 doosy, 2 poosy, 3 zoosy.
    void RequestAttack(const EnemyData* e, int column);
    // Appends a new enemy bullet (view-convention yaw and pitch).
    void Shoot(int bulletType, const float point[3], float yaw, float pitch, int damage);

    // The machines two kinds share: the Boosy's turning walk (states 20 and
    // 30, also the floor-10 boss's) and the Doosy's turn on the spot and
    // attack (states 20, 30 and 3, also the floor-20 boss's, whose charge
    // runs at its own multiple of the speed).
    static void BoosyTurningWalk(EnemyData* e);
    // The Boosy's attack (state 3, also the floor-10 boss's), one frame of
    // it on the boosy_fire timer: the head rises a degree a frame to its
    // target and fires from the muzzle (ahead of the body, at muzzleY),
    // holds, then is lowered. Its sound is the Boosy's.
    struct BoosyShot {
        float muzzleAhead;
        int bulletType;
        int damage;
        float aimAbove;   // the shot's pitch, in degrees above the head's
        int hold;         // frames the head stays up after the shot
        float lowerStep;  // degrees a frame the head comes down
    };
    void BoosyFire(EnemyData* e, float muzzleY, const BoosyShot& shot);
    void DoosyTurnAndAttack(EnemyData* e, float chargeFactor);
    // The shell's turn toward the player: a step of `step` degrees, or onto
    // the target once within `tolerance`.
    static void FaceStep(EnemyData* e, float target, float step, float tolerance);
    // The floor bosses' decision after their state step: unseen, a boss drops
    // what it was doing; seen, it engages its floor and, unless attacking,
    // turns toward the eye. True when it is aligned and begins its attack.
    bool FloorBossDecides(EnemyData* e, const Sight& sight, float tolerance);
    // The charging floor-20 boss tramples the minions it drives into.
    void RunOver(EnemyData* boss);

    // ---- end of the behaviours' steps ----

    std::vector<MQOModel*> models;
    std::vector<MQOModel*> itemModels;
    DungeonFloor* floor;
    std::list<Bullet*> bullets;
    std::list<EnemyData*> enemies;
    int bossMode;     // 0 normal, 1 boss not engaged, 2 engaged, 3 boss dead
    int reviveTimer;
    int seReq[3][4];  // rows: 0 dead, 1 damaged, 2 attack; columns: boosy, doosy, poosy, zoosy
    float sePos[3][4][3];
    BehaviourHook behaviourHook;
    bool initialized;
};

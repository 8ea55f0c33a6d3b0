// The rules of one play turn over plain values: the player's input as one
// value per turn, walking and knock-back, the magazine and the weapons,
// contact and items, life and death, doors and stairs, the music segments
// and the bosses' timelines. GameMain holds a PlayState, calls these in the
// turn's order and alone touches SDL, OpenGL and sound; tests and benchmarks
// script whole turns through the same functions.
#pragma once

#include <string>
#include <vector>

#include "actors/Item.h"
#include "dungeon/Collision.h"

class DungeonFloor;

namespace gamemain_const {

const int RELOAD_TIME = 120;       // turns a reload takes
const int SHOT_TIME = 15;          // turns between two shots
const int DOWN_STAIRS_TIME = 100;  // turns of the stairs fade before the floor changes
const int DEAD_FADE_TIME = 160;    // turns of the death fade
const int FLOOR_DISP_TIME = 180;   // turns the floor number shows after arriving
const int FLOOR_FADE_STAT = 60;    // the floor number fades over the last 60 of them
const int ENEMY_NUMBER = 5;        // enemies asked for on a floor: floor + 5
const int MaxHitPoint = 290;       // full life
const int BULLET_DAMAGE = 5;       // a special shot; a normal one does 1
const int NUM_XSIZE = 41;          // declared digit-glyph width (stands in for a missing glyph)
const int NUM_YSIZE = 50;          // declared digit-glyph height

}  // namespace gamemain_const

// The eye above the body centre; also where the player's shots start and
// what the enemies aim at.
extern const float Looking[3];
// Distance of the head-up display quad in front of the eye.
extern const float BoardZ;
// Turns of knock-back after a contact hit.
const int HIT_MOVE_CNT = 15;

// Bits of PlayState::flags.
const int FLAG_SHOT = 1;     // shot cooldown (timer counts it)
const int FLAG_RELOAD = 2;   // reloading (timer counts it)
const int FLAG_STAIRS = 4;   // going down the stairs (timer counts the fade)
const int FLAG_DOOR = 8;     // door latch: the faced door's sound has played
const int FLAG_DEAD = 0x80;  // the whole value while the death fade runs

// The player's sounds, in the order GameMain opens them.
enum PlaySound {
    SOUND_SHOT,
    SOUND_SP_SHOT,
    SOUND_EMPTY,
    SOUND_RELOAD1,
    SOUND_RELOAD2,
    SOUND_HIMEI1,
    SOUND_HIMEI2,
    SOUND_EAT1,
    SOUND_EAT2,
    SOUND_SP_BULLET_GET,
    SOUND_DOOR_OPEN,
    SOUND_DOOR_LOCKED,
    SOUND_DOOR_UNLOCK,
    SOUND_DOWNSTAIRS,
    PLAY_SOUND_COUNT
};
struct PlaySoundFile {
    const char* alias;
    const char* path;
};
extern const PlaySoundFile kPlaySounds[PLAY_SOUND_COUNT];

// Every plain field of the play scene.
struct PlayState {
    int screenW = 800;
    int screenH = 600;
    int life = gamemain_const::MaxHitPoint;  // -1 once the death fade has run out
    int pendingLife = 0;     // still to apply, one point a turn: > 0 damage, < 0 healing
    int knockFrames = 0;
    float knockStep[3] = {0, 0, 0};
    int flags = 0;
    int floor = 1;           // shown, saved and counted from
    int floorDisp = gamemain_const::FLOOR_DISP_TIME;
    float yaw = 0;           // view convention, 0..360
    float pitch = 0;         // -60..60, positive looks down
    float pos[3] = {0, 0, 0};  // the body centre; the eye is pos + Looking
    float strafe = 0;        // -0.05, 0, +0.05
    float forward = 0;       // -0.05 walks toward the view
    int ammo = 8;
    int timer = 0;           // the one countdown of every timed sequence
    int invuln = 0;
    int capacity = 8;
    int paused = 0;
    bool spMode = false;
    int bossDoorLocked = 0;
    int bgmHold = 0;         // the music loop does not restart the track
    int eventLock = 0;       // input is ignored (boss sequences)
    // The boss sequences' freeze. The pause freezes on its own (paused), so
    // that neither can end the other.
    int frozen = 0;
    int talkDelay = 0;
    int total = 0;
    int kills = 0;
    int stockMax = 999;
    int stock = 0;
    int weapon = 0;          // 0 normal, 1 special
    int voiceCounter = 0;
    // The pointer as the last turn left it: held (hidden, and put back at the
    // centre after each look) while play takes mouse-look; free (shown, never
    // warped) while it does not, so the player can take it to another window.
    bool pointerFree = false;
};

// ---- Input: one value per turn ----

// SDL 1.2's key values of the keys the scene reads.
const int KEY_ESCAPE = 27;
const int KEY_A = 97;
const int KEY_D = 100;
const int KEY_F = 102;
const int KEY_R = 114;
const int KEY_S = 115;
const int KEY_W = 119;
const int KEY_Z = 122;
const int BUTTON_LEFT = 1;
const int BUTTON_RIGHT = 3;

enum InputKind {
    INPUT_KEY_DOWN,
    INPUT_KEY_UP,
    INPUT_MOTION,
    INPUT_BUTTON_DOWN,
    INPUT_QUIT,   // a window close
    INPUT_OTHER,  // anything else, button releases included
};
struct InputEvent {
    int kind = INPUT_OTHER;
    int code = 0;  // the key or the button
    int x = 0, y = 0, xrel = 0, yrel = 0;  // a motion as SDL reports it
};
// The turn's events, in the order they arrived. Reading stops at a quit
// request; after an Esc it looks on only for one.
struct PlayInput {
    std::vector<InputEvent> events;
};

// Whether the filter drops the keyboard and the mouse: paused, locked,
// dead or on the stairs. A quit request is never filtered.
bool InputFiltered(const PlayState& s, bool paused);
// Whether the turn's events end with `event`: at Esc and at a quit request,
// in every state. A quit request of the turn wins over its Esc, whichever
// came first: the turn returns SCENE_QUIT.
bool InputEnds(const InputEvent& event);

// What the pointer does at the end of a turn (PointerStep).
enum PointerChange {
    POINTER_KEEP,
    POINTER_FREE,  // show it: play no longer takes mouse-look
    POINTER_HOLD,  // warp it to the centre, drop the motion reported so far,
                   // then hide it: mouse-look resumes
    POINTER_HIDE,  // hide it: play ends with it free, and leaves it as it found it
};
// At the end of each turn, with whether play goes on and whether it takes
// mouse-look (the filter lets the mouse through). When looking resumes, no
// motion reported before the warp back to the centre reaches MouseLook, so
// the view does not jump from wherever the free pointer was.
PointerChange PointerStep(PlayState& s, bool playing, bool looking);

// What a turn's rules ask the scene to do.
struct PlayerShot {
    float origin[3];
    float yaw, pitch;
    int damage;
};
struct SoundRequest {
    PlaySound sound;
    bool stopOnly;  // "stop <alias>" alone
};
struct PlayEffects {
    std::vector<SoundRequest> sounds;
    std::vector<PlayerShot> shots;
    bool warp = false;  // move the pointer to the screen centre
    void Play(PlaySound s) { sounds.push_back({s, false}); }
    void Stop(PlaySound s) { sounds.push_back({s, true}); }
};

// Step 1: every event of the turn. Returns the next scene id: `current`,
// SCENE_TITLE at Esc (no later step runs) or SCENE_QUIT at a quit request,
// which the filter never holds back: the player who closes the window while
// paused, dead, on the stairs or while a boss speaks still quits.
int ApplyInput(PlayState& s, const PlayInput& input, int current, PlayEffects* fx);

// The parts of the event step, each for one event.
void MouseLook(PlayState& s, const InputEvent& motion, PlayEffects* fx);
bool ActionGateOpen(int flags);
void ReloadRequest(PlayState& s, PlayEffects* fx);
void WeaponSwitch(PlayState& s, PlayEffects* fx);
void Trigger(PlayState& s, PlayEffects* fx);
// The magazine after a reload (by the weapon, the stock and the mode).
void Refill(PlayState& s);

// Spread of a shot in degrees, [-2, 2], from one 15-bit draw.
float SpreadOf(int draw);

// ---- Movement ----

// Step 2: the knock-back along the last push, bounced off a wall it would cross.
void KnockBack(PlayState& s, const DungeonFloor& floor);
// The body's collision query at pos.
MURLO_COMMON::_Collision BodyQuery(const PlayState& s);
// Step 3: walking, gravity and the body's push-out; a correction ends the knock-back.
void Walk(PlayState& s, const DungeonFloor& floor);

// ---- Contact, items, life ----

// Counts the contact damage of the turn (with the push); the damage that counted.
int CountContact(PlayState& s, int damage, const float push[3]);
void TakeItem(PlayState& s, const MURLO_COMMON::_Item& item, PlayEffects* fx);

// What the overlay shows after the life step.
enum LifePaint {
    PAINT_KEEP,
    PAINT_DAMAGE_FLASH,
    PAINT_FLASH_END,
    PAINT_DEATH_FADE,       // for the current timer
    PAINT_DEATH_OPAQUE,     // the last 80 turns: the music stops too
};
// Step 10: one point of pending damage or healing, death; then the paint.
// *flashDamage records that the overlay shows the damage flash.
LifePaint LifeStep(PlayState& s, int damage, bool* flashDamage, PlayEffects* fx);

// Step 11's countdown: the end of a reload, a cooldown or the death fade.
void EndCountdown(PlayState& s, PlayEffects* fx);

// ---- Doors and stairs ----

// Door sides as DungeonFloor::ThroughDoor reports them.
bool FacingDoor(int side, float yaw);
// Step 4. `p` (pos with y 0) moves with a jump. Returns true when the boss
// room closed behind the player.
bool DoorStep(PlayState& s, int side, int bossState, float p[3], PlayEffects* fx);

enum StairsAction { STAIRS_NONE, STAIRS_BEGIN, STAIRS_FADE, STAIRS_CHANGE };
// Step 5 on or off the stair cell. The stairs end any knock-back, so the
// body stays on the stair until the floor changes.
StairsAction StairsStep(PlayState& s, bool onStair, PlayEffects* fx);
// The player's part of the floor change: floor + 1 done by the caller;
// places the body at the start point, shows the floor number, completes a
// running reload without a sound and clears the flags.
void ArriveOnFloor(PlayState& s, const float start[3]);

// ---- Floors and music ----

// `count` (a run's enemies placed or killed, never negative) plus `added`,
// held at INT_MAX: a run continued from a save with a huge total goes on
// instead of wrapping round into a run the next start drops. Holding both
// counts the same way keeps kills at most total.
int AddToRunCount(int count, int added);

// A floor from a caller outside 1..30 is floor 1, like a bad save.
int ValidFloor(int floor);
// The first floor of the music segment of `floor`: 1, 6, 11, 21 or 27.
int SegmentFloor(int floor);
// That segment's track.
const char* SegmentMusic(int floor);
// The track a floor change onto `floor` opens, or null to keep the one playing.
const char* FloorChangeMusic(int floor);

// A boss floor's sequence.
struct BossFloor {
    int boss;              // 1, 2, 3; 0 when the floor has none
    int openingLines;      // lines 1 .. openingLines open the fight
    int lastClosingLine;   // the closing lines run up to this one
    const char* music;     // the fight
    const char* after;     // the track after the closing lines; null on the last floor
};
BossFloor BossOfFloor(int floor);
// "SE/enemy/boss<b>-voice<n>.mp3" and "img/fonts/boss<b>-word<n>.png".
std::string BossVoicePath(int boss, int line);
std::string BossWordPath(int boss, int line);

// The play turn's rules without a window: the magazine and the weapons, the
// trigger, items and life, contact and knock-back, the view, the music
// segments, doors and stairs, and the input filter.
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dungeon/FloorFixture.h"
#include "platform/Random.h"
#include "scenes/PlayRules.h"
#include "shell/SceneIds.h"

namespace {

// Renders the sound requests in the order they were made, so one comparison checks order, count
// and kind at once. A request that only stops a sound gets the prefix, as in "stop himei1"
// followed by "himei2" at death.
std::vector<std::string> Aliases(const PlayEffects& fx) {
    std::vector<std::string> out;
    for (const SoundRequest& r : fx.sounds) {
        out.push_back(std::string(r.stopOnly ? "stop " : "") + kPlaySounds[r.sound].alias);
    }
    return out;
}

InputEvent Key(int kind, int code) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    return e;
}

// x and y are the pointer's position, xrel and yrel its motion. MouseLook needs both: the position
// tells the pointer's own reports from a player's move, the motion turns the view.
InputEvent Motion(int x, int y, int xrel, int yrel) {
    InputEvent e;
    e.kind = INPUT_MOTION;
    e.x = x;
    e.y = y;
    e.xrel = xrel;
    e.yrel = yrel;
    return e;
}

TEST(PlayWeapons, ReloadAndSwitchFollowTheMagazineTable) {
    enum Request { RELOAD, SWITCH };
    // Weapon 0 is the normal one with a magazine of 8, weapon 1 the special one. Rounds left in a
    // special magazine go back to the stock on a switch, so 3 left with stock 0 gives stock 3, and
    // 6 left with 995 would give 1001 and is cut to 999. A partial refill takes what there is: 2
    // in the magazine and 3 in stock give 5 and 0.
    const struct {
        const char* what;
        int weapon, ammo, stock;
        bool spMode;
        Request request;
        bool reloads;
        int weaponAfter, ammoAfter, stockAfter;  // once the reload has run
    } cases[] = {
        {"normal, empty: refills 8", 0, 0, 0, false, RELOAD, true, 0, 8, 0},
        {"full magazine: r does nothing", 0, 8, 5, false, RELOAD, false, 0, 8, 5},
        {"special, empty, no stock: falls back to normal", 1, 0, 0, false, RELOAD, true, 0, 8, 0},
        {"special, 3 left, no stock: nothing", 1, 3, 0, false, RELOAD, false, 1, 3, 0},
        {"special, 3 left, no stock: f goes back to normal", 1, 3, 0, false, SWITCH, true, 0, 8, 3},
        {"f with stock 5 drops the normal 8", 0, 8, 5, false, SWITCH, true, 1, 5, 0},
        {"f with no stock: nothing", 0, 4, 0, false, SWITCH, false, 0, 4, 0},
        {"f back with 6 and stock 995: capped at 999", 1, 6, 995, false, SWITCH, true, 0, 8, 999},
        {"special mode: a special reload fills 8, stock stays", 1, 2, 999, true, RELOAD, true, 1, 8, 999},
        {"special, stock 3 of 6 missing: takes them all", 1, 2, 3, false, RELOAD, true, 1, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayState s;
        s.weapon = c.weapon;
        s.ammo = c.ammo;
        s.stock = c.stock;
        s.spMode = c.spMode;
        PlayEffects fx;
        if (c.request == RELOAD) {
            ReloadRequest(s, &fx);
        } else {
            WeaponSwitch(s, &fx);
        }
        // The flag tells an accepted request from a refused one. A refused one must also leave
        // weapon, magazine and stock as they were, which the checks at the end of the loop cover.
        EXPECT_EQ((s.flags & FLAG_RELOAD) != 0, c.reloads);
        if (c.reloads) {
            EXPECT_EQ(s.timer, gamemain_const::RELOAD_TIME);
            EXPECT_EQ(Aliases(fx), std::vector<std::string>{"reload1"});
            // A second request during the reload is shut out by the gate.
            ReloadRequest(s, &fx);
            // Both kinds of request are tried, because either one getting through would restart
            // the countdown or swap the weapon halfway. The sound count staying at 1 shows that
            // neither did.
            WeaponSwitch(s, &fx);
            EXPECT_EQ(fx.sounds.size(), 1u);
            int turns = 0;
            // The reload takes effect through EndCountdown alone: the call that brings the timer
            // to 0 fills the magazine, adds "reload2" and clears the flag.
            while (s.timer > 0) {
                EndCountdown(s, &fx);
                turns++;
            }
            // The literal pins the length in turns, while the timer check above compares with the
            // constant. A change to RELOAD_TIME shows up here.
            EXPECT_EQ(turns, 120);
            EXPECT_EQ(Aliases(fx), (std::vector<std::string>{"reload1", "reload2"}));
        } else {
            EXPECT_TRUE(fx.sounds.empty());
        }
        EXPECT_EQ(s.flags, 0);
        EXPECT_EQ(s.weapon, c.weaponAfter);
        EXPECT_EQ(s.ammo, c.ammoAfter);
        EXPECT_EQ(s.stock, c.stockAfter);
    }
}

TEST(PlayWeapons, TheTriggerFiresOncePerPressWithAFifteenTurnCooldownAndTheSpreadDraws) {
    PlayState s;
    s.pos[0] = 4;
    s.pos[1] = -0.6f;
    s.yaw = 90;
    s.pitch = 10;
    // The same seed is set twice: first to draw the two numbers the first shot should use, then so
    // that Trigger draws the same ones. The order matters, yaw before pitch, and any extra draw
    // inside Trigger ahead of them would break the match.
    GameSrand(77);
    const float u = SpreadOf(GameRand());
    const float v = SpreadOf(GameRand());
    GameSrand(77);
    int fired = 0, firstAgain = 0;
    std::vector<PlayerShot> shots;
    // Shots come in turns 0, 15 and 30, and the next would be turn 45, outside the loop. That
    // makes 3 shots and leaves 5 of the 8 rounds a fresh state holds.
    for (int turn = 0; turn < 40; turn++) {
        PlayEffects fx;
        Trigger(s, &fx);  // the button pressed in every turn
        if (!fx.shots.empty()) {
            fired++;
            shots.insert(shots.end(), fx.shots.begin(), fx.shots.end());
            if (fired == 2) firstAgain = turn;
        }
        // The countdown runs after the trigger in the same turn, so the shot's own turn counts.
        // The timer goes from 15 to 0 over turns 0 to 14, and turn 15 is free again.
        EndCountdown(s, &fx);
    }
    EXPECT_EQ(firstAgain, 15) << "the 15th turn after a shot fires again";
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(s.ammo, 5);
    // An assertion rather than an expectation, since the lines below index the first shot.
    ASSERT_FALSE(shots.empty());
    EXPECT_FLOAT_EQ(shots[0].yaw, 90 + u);
    EXPECT_FLOAT_EQ(shots[0].pitch, 10 + v);
    EXPECT_FLOAT_EQ(shots[0].origin[0], 4);
    // The shot starts 0.6 above the body's own height: -0.6 becomes 0, while x is taken over
    // unchanged.
    EXPECT_FLOAT_EQ(shots[0].origin[1], 0.0f);
    EXPECT_EQ(shots[0].damage, 1);
    // The spread's ends: 0 is -2 degrees, 32767 is +2.
    EXPECT_FLOAT_EQ(SpreadOf(0), -2.0f);
    EXPECT_FLOAT_EQ(SpreadOf(32767), 2.0f);

    // Empty: a click and the cooldown, no shot; special shots do 5.
    PlayState empty;
    empty.ammo = 0;
    PlayEffects fx;
    Trigger(empty, &fx);
    EXPECT_TRUE(fx.shots.empty());
    EXPECT_EQ(Aliases(fx), std::vector<std::string>{"empty"});
    EXPECT_EQ(empty.timer, 15);
    EXPECT_EQ(empty.flags, FLAG_SHOT);
    PlayState special;
    special.weapon = 1;
    PlayEffects sp;
    Trigger(special, &sp);
    ASSERT_EQ(sp.shots.size(), 1u);
    EXPECT_EQ(sp.shots[0].damage, 5);
    EXPECT_EQ(Aliases(sp), std::vector<std::string>{"sp-shot"});
}

TEST(PlayLife, MeatHealsOnePointPerTurnAndTheRestIsLostAtFullLife) {
    PlayState s;
    s.life = 270;
    PlayEffects fx;
    // Healing and damage share pendingLife, with healing negative. The meat's 40 points are owed
    // as -40, and each LifeStep pays out one of them.
    TakeItem(s, {MURLO_COMMON::ITEM_MEAT, 40, 0}, &fx);
    EXPECT_EQ(Aliases(fx), std::vector<std::string>{"eat1"});
    bool flash = false;
    for (int turn = 1; turn <= 20; turn++) {
        LifeStep(s, 0, &flash, &fx);
        ASSERT_EQ(s.life, 270 + turn);
    }
    // 20 of the 40 points took life from 270 to 290, the maximum. The remainder is still owed at
    // this point and goes in the next step.
    EXPECT_EQ(s.pendingLife, -20);
    LifeStep(s, 0, &flash, &fx);
    EXPECT_EQ(s.life, 290);
    EXPECT_EQ(s.pendingLife, 0) << "the 20 left over are dropped";

    PlayEffects full;
    TakeItem(s, {MURLO_COMMON::ITEM_MEAT, 40, 0}, &full);
    // The sound depends on the life at the moment of eating: "eat2" at full life, "eat1" below it.
    EXPECT_EQ(Aliases(full), std::vector<std::string>{"eat2"});
    LifeStep(s, 0, &flash, &full);
    EXPECT_EQ(s.life, 290);

    PlayState stock;
    stock.stock = 999;
    PlayEffects pick;
    TakeItem(stock, {MURLO_COMMON::ITEM_SP_BULLET, 1, 0}, &pick);
    // A pick-up at the cap still plays its sound, but the count does not pass 999.
    EXPECT_EQ(stock.stock, 999);
    EXPECT_EQ(Aliases(pick), std::vector<std::string>{"sp-bullet-get"});
}

TEST(PlayLife, ContactHurtsOnePointPerTurnWithFifteenTurnsOfProtectionAndAFlashEachHit) {
    PlayState s;
    s.life = 100;
    s.forward = -0.05f;
    const float push[3] = {0.3f, 0, 0.1f};
    bool flash = false;
    PlayEffects fx;
    // CountContact returns the damage that counts, and the caller hands it to LifeStep. It also
    // starts the knock-back and the protection, so it has to run before the life step of the same
    // turn.
    EXPECT_EQ(CountContact(s, 10, push), 10);
    EXPECT_EQ(s.knockFrames, HIT_MOVE_CNT);
    EXPECT_EQ(s.invuln, 15);
    EXPECT_EQ(s.forward, 0);
    EXPECT_FLOAT_EQ(s.knockStep[0], 0.3f);
    // The step that receives the damage already takes its first point, hence 99 and not 100
    // afterwards. The other nine stay in pendingLife.
    EXPECT_EQ(LifeStep(s, 10, &flash, &fx), PAINT_DAMAGE_FLASH);
    EXPECT_EQ(Aliases(fx), std::vector<std::string>{"himei1"});
    EXPECT_EQ(s.life, 99);
    EXPECT_EQ(LifeStep(s, 0, &flash, &fx), PAINT_FLASH_END) << "the flash lasts one turn";
    EXPECT_EQ(LifeStep(s, 0, &flash, &fx), PAINT_KEEP);
    // The next 15 contacts in turns where contact runs count nothing.
    const float other[3] = {-1, 0, 0};
    // The protection is counted down by CountContact, not by LifeStep: the two life steps above
    // used up none of it. All 15 calls here return 0, and the last of them brings invuln to 0.
    for (int turn = 0; turn < 15; turn++) {
        EXPECT_EQ(CountContact(s, 7, other), 0);
        LifeStep(s, 0, &flash, &fx);
    }
    EXPECT_FLOAT_EQ(s.knockStep[0], 0.3f) << "no new push while protected";
    EXPECT_EQ(s.invuln, 0);
    // Eighteen life steps have run by now, more than the ten points need. Ten further ones show
    // that life stays at 90 once nothing is owed.
    for (int turn = 0; turn < 10; turn++) LifeStep(s, 0, &flash, &fx);
    EXPECT_EQ(s.life, 90) << "ten points, one a turn";
    EXPECT_EQ(s.pendingLife, 0);
    // A hit without a push counts but does not protect.
    EXPECT_EQ(CountContact(s, 3, std::array<float, 3>{0, 1, 0}.data()), 3);
    // The push in that call has a y part alone. Height does not count as a push, so no protection
    // starts and a contact in the next turn could hurt again.
    EXPECT_EQ(s.invuln, 0);
}

TEST(PlayLife, DeathFadesFor160TurnsAndTheDeadAreNotHealed) {
    PlayState s;
    s.life = 1;
    // Five points are owed with one point of life left. The first step kills, and the four points
    // left over are dropped with the rest of the pending life.
    s.pendingLife = 5;
    s.flags = FLAG_RELOAD | FLAG_DOOR;
    s.strafe = 0.05f;
    bool flash = false;
    PlayEffects fx;
    std::vector<LifePaint> paints;
    int turns = 0;
    // Life stays at 0 during the fade and becomes -1 when it is over, which is what tells the
    // caller that the death has run its course.
    while (s.life >= 0) {
        turns++;
        if (turns == 10) s.pendingLife = -40;  // meat eaten during the fade
        // LifeStep comes before EndCountdown, so the paint of turn n is chosen with the timer at
        // 161 - n. Turn 79 sees 82 and turn 81 sees 80, where the fade has become opaque.
        paints.push_back(LifeStep(s, 0, &flash, &fx));
        if (turns == 1) {
            // Death replaces the whole flag word. The reload and the door latch are gone, so the
            // shared timer now counts the fade and cannot finish a reload.
            EXPECT_EQ(s.flags, FLAG_DEAD);
            EXPECT_EQ(s.pendingLife, 0);
            EXPECT_EQ(s.strafe, 0);
            EXPECT_EQ(Aliases(fx), (std::vector<std::string>{"stop himei1", "himei2"}));
        }
        ASSERT_LE(s.life, 0) << "turn " << turns;
        EndCountdown(s, &fx);
        // A bound, so that a fade that never ends fails the test instead of hanging it.
        ASSERT_LT(turns, 1000);
    }
    EXPECT_EQ(turns, 160) << "the 160th turn counting the death turn ends the fade";
    EXPECT_EQ(s.life, -1);
    EXPECT_EQ(paints[0], PAINT_DEATH_FADE);
    EXPECT_EQ(paints[78], PAINT_DEATH_FADE);   // timer 82 -> 81
    EXPECT_EQ(paints[80], PAINT_DEATH_OPAQUE);  // timer 80
    EXPECT_EQ(paints.back(), PAINT_DEATH_OPAQUE);
}

TEST(PlayMovement, KnockBackBouncesOffAWallAndABodyCorrectionEndsIt) {
    murlo_test::TestFloor floor;
    floor.Grid({{0x0F}});  // one closed cell centred on the origin, walls at x = +-2
    PlayState s;
    s.pos[0] = 1.8f;
    s.pos[1] = -0.6f;
    s.knockFrames = 15;
    s.knockStep[0] = -0.3f;  // a step of 0.3 toward +x, the wall 0.2 away
    KnockBack(s, floor.floor);
    // The body moves by minus the knock step. 1.8 + 0.3 = 2.1 would cross the wall at 2, so the
    // step is turned round and the body goes to 1.8 - 0.3 = 1.5. The step kept for later turns is
    // reversed and cut to nine tenths, 0.27, which gives 1.23 next.
    EXPECT_NEAR(s.pos[0], 1.5f, 1e-5);
    EXPECT_NEAR(s.knockStep[0], 0.27f, 1e-5) << "the remaining steps run the other way";
    EXPECT_EQ(s.knockFrames, 14);
    KnockBack(s, floor.floor);
    EXPECT_NEAR(s.pos[0], 1.23f, 1e-5);

    PlayState w;
    w.pos[0] = 1.4f;
    w.pos[1] = -0.6f;
    w.knockFrames = 15;
    w.knockStep[0] = -0.3f;
    KnockBack(w, floor.floor);
    // Here the full step fits, 1.4 + 0.3 = 1.7, so there is no bounce although the body ends up
    // closer to the wall than walking allows.
    EXPECT_NEAR(w.pos[0], 1.7f, 1e-5);
    // With no walking speed set, the change in x comes from the wall correction alone. It keeps
    // the body 0.4 from the wall at 2, and a correction cancels what is left of the push.
    Walk(w, floor.floor);
    EXPECT_NEAR(w.pos[0], 1.6f, 1e-4) << "the body is held off the wall";
    EXPECT_EQ(w.knockFrames, 0);
    EXPECT_EQ(w.knockStep[0], 0);
}

TEST(PlayMovement, WalkingMovesATenthStraightAndAHalfOfThatDiagonally) {
    murlo_test::TestFloor floor;
    floor.Grid({{0x0F}});
    // The speeds are half the distance covered: 0.05 on one axis moves the body 0.1. With both
    // axes set each gives 0.05, a diagonal of about 0.07. A negative forward value walks ahead.
    const struct {
        float forward, strafe, yaw;
        float dx, dz;
    } cases[] = {
        {-0.05f, 0, 0, 0, -0.1f},      // w at yaw 0: toward -z
        {-0.05f, 0, 90, 0.1f, 0},      // w at yaw 90: toward +x
        {0, 0.05f, 0, 0.1f, 0},        // d: to the right of the view
        {-0.05f, 0.05f, 0, 0.05f, -0.05f},
    };
    for (const auto& c : cases) {
        PlayState s;
        s.pos[1] = -0.6f;
        s.forward = c.forward;
        s.strafe = c.strafe;
        s.yaw = c.yaw;
        Walk(s, floor.floor);
        EXPECT_NEAR(s.pos[0], c.dx, 1e-5);
        EXPECT_NEAR(s.pos[2], c.dz, 1e-5);
        EXPECT_NEAR(s.pos[1], -0.6f, 1e-5) << "the floor holds the body against gravity";
    }
}

TEST(PlayInputRules, TheViewWrapsAndClampsAndIgnoresThePointersOwnReports) {
    // One unit of pointer motion turns the view by 0.1 degree. 359.95 + 0.2 = 360.15 wraps to
    // 0.15, and 0.1 - 0.3 = -0.2 wraps to 359.8. Pitch does not wrap: 59.9 + 0.5 = 60.4 is held at
    // 60.
    const struct {
        float yaw, pitch;
        InputEvent motion;
        float yawAfter, pitchAfter;
        bool warp;
    } cases[] = {
        {359.95f, 0, Motion(500, 300, 2, 0), 0.15f, 0, true},
        {0.1f, 0, Motion(100, 300, -3, 0), 359.8f, 0, true},
        {360, 0, Motion(500, 300, 0, 0), 360, 0, true},  // exactly 360 stays
        {0, 59.9f, Motion(500, 305, 1, 5), 0.1f, 60, true},
        {0, -59.9f, Motion(500, 295, 1, -5), 0.1f, -60, true},
        {10, 0, Motion(400, 300, 50, 0), 10, 0, false},  // the move to the centre itself
        {10, 0, Motion(30, 200, 30, 4), 10, 0, false},   // x equals its motion
    };
    for (const auto& c : cases) {
        PlayState s;
        s.yaw = c.yaw;
        s.pitch = c.pitch;
        PlayEffects fx;
        MouseLook(s, c.motion, &fx);
        EXPECT_NEAR(s.yaw, c.yawAfter, 1e-4) << c.yaw << " + " << c.motion.xrel;
        EXPECT_NEAR(s.pitch, c.pitchAfter, 1e-4);
        // A look asks for the pointer to be put back at the centre, (400, 300). The report of that
        // move must not ask again, or every warp would call for another.
        EXPECT_EQ(fx.warp, c.warp);
    }
}

TEST(PlayInputRules, KeysWalkAndTheFilterDropsInputWhilePausedLockedDeadOrOnTheStairs) {
    PlayState s;
    PlayEffects fx;
    PlayInput in;
    // The events are applied in order. Pressing s overwrites the forward speed w had set, so w's
    // later release finds a speed that is not its own and must leave it alone.
    in.events = {Key(INPUT_KEY_DOWN, KEY_W), Key(INPUT_KEY_DOWN, KEY_D), Key(INPUT_KEY_DOWN, KEY_S),
                 Key(INPUT_KEY_UP, KEY_W)};
    EXPECT_EQ(ApplyInput(s, in, SCENE_PLAY, &fx), SCENE_PLAY);
    EXPECT_FLOAT_EQ(s.forward, 0.05f) << "s wins over a held w, and w's release changes nothing";
    EXPECT_FLOAT_EQ(s.strafe, 0.05f);

    // Esc ends the turn at once, in any state, unless a quit request came
    // with it: the request wins, before the Esc or after it.
    const struct {
        const char* what;
        std::vector<InputEvent> events;
        int next;
    } endings[] = {
        {"Esc", {Key(INPUT_KEY_DOWN, KEY_ESCAPE), Key(INPUT_KEY_DOWN, KEY_W)}, SCENE_TITLE},
        {"Esc, then a quit", {Key(INPUT_KEY_DOWN, KEY_ESCAPE), Key(INPUT_KEY_DOWN, KEY_W), Key(INPUT_QUIT, 0)},
         SCENE_QUIT},
        {"a quit, then Esc", {Key(INPUT_QUIT, 0), Key(INPUT_KEY_DOWN, KEY_ESCAPE), Key(INPUT_KEY_DOWN, KEY_W)},
         SCENE_QUIT},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.what);
        // The dead state is included because the filter holds back other keys there, while Esc has
        // to get through.
        for (const int flags : {0, FLAG_DEAD}) {
            PlayState t;
            t.flags = flags;
            in.events = e.events;
            EXPECT_EQ(ApplyInput(t, in, SCENE_PLAY, &fx), e.next);
            // In the second row the list is still searched for a quit after the Esc, but the w
            // between the two has no effect on the movement.
            EXPECT_EQ(t.forward, 0) << "nothing after the Esc or the request is read";
        }
    }

    // The filter holds back the keyboard and the mouse, never a quit request.
    const struct {
        const char* what;
        int flags, eventLock, paused;
        bool filtered;
    } filters[] = {
        {"free", 0, 0, 0, false},
        {"paused", 0, 0, 1, true},
        {"boss talk", 0, 1, 0, true},
        {"dead", FLAG_DEAD, 0, 0, true},
        {"stairs", FLAG_STAIRS, 0, 0, true},
        {"reloading", FLAG_RELOAD, 0, 0, false},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.what);
        PlayState t;
        t.flags = f.flags;
        t.eventLock = f.eventLock;
        t.paused = f.paused;
        // The pause is passed in beside the state, so the caller decides which pause value
        // applies. The lock and the dead and stairs flags are read from the state.
        EXPECT_EQ(InputFiltered(t, t.paused != 0), f.filtered);
        EXPECT_TRUE(InputEnds(Key(INPUT_QUIT, 0)));
        // The a before the quit shows through strafe whether the filter let it in. The w after it
        // shows that reading stopped.
        in.events = {Key(INPUT_KEY_DOWN, KEY_A), Key(INPUT_QUIT, 0), Key(INPUT_KEY_DOWN, KEY_W)};
        PlayEffects e;
        EXPECT_EQ(ApplyInput(t, in, SCENE_PLAY, &e), SCENE_QUIT);
        EXPECT_EQ(t.strafe != 0, !f.filtered);
        EXPECT_EQ(t.forward, 0) << "nothing after the quit request is read";
        EXPECT_FALSE(e.warp) << "held input leaves the pointer where it is";
    }
    EXPECT_FALSE(InputEnds(Key(INPUT_KEY_DOWN, KEY_Z)));
    EXPECT_FALSE(InputEnds(Key(INPUT_OTHER, 0)));
}

// The pointer is the player's while play takes no mouse-look: shown and
// never warped. When looking resumes it is warped back to the centre and
// hidden; the scene drops what was reported before (the real program's
// PointerGrab tests), so the next motion is a look.
TEST(PlayInputRules, ThePointerIsFreeWhileInputIsHeldAndComesBackToTheCentreWhenLookingResumes) {
    const struct {
        const char* what;
        bool free;              // the pointer as the last turn left it
        bool playing, looking;  // this turn
        PointerChange change;
        bool freeAfter;
    } cases[] = {
        {"looking goes on", false, true, true, POINTER_KEEP, false},
        {"a pause, the stairs, a boss's lines or death begin", false, true, false, POINTER_FREE, true},
        {"input stays held", true, true, false, POINTER_KEEP, true},
        {"looking resumes", true, true, true, POINTER_HOLD, false},
        {"play ends with the pointer free", true, false, false, POINTER_HIDE, false},
        {"play ends with the pointer held", false, false, false, POINTER_KEEP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayState s;
        s.pointerFree = c.free;
        // PointerStep returns a change only when the pointer has to switch, and remembers the new
        // situation in pointerFree. Steady turns give POINTER_KEEP, so the pointer is not warped
        // or hidden again every turn.
        EXPECT_EQ(PointerStep(s, c.playing, c.looking), c.change);
        EXPECT_EQ(s.pointerFree, c.freeAfter);
    }

    // Turn by turn: play, a pause with the pointer moved far, the pause ended.
    PlayState s;
    EXPECT_FALSE(s.pointerFree) << "play starts with the pointer held at the centre";
    PlayEffects fx;
    PlayInput in;
    // The pause key comes first in the list, so the two motions after it in the same turn already
    // count as paused.
    in.events = {Key(INPUT_KEY_DOWN, KEY_Z), Motion(700, 500, 300, 200), Motion(790, 590, 90, 90)};
    ApplyInput(s, in, SCENE_PLAY, &fx);
    EXPECT_FALSE(fx.warp) << "the paused pointer moves freely";
    // The pointer step follows the input of the same turn, because it needs the pause state that
    // input has just set.
    EXPECT_EQ(PointerStep(s, true, !InputFiltered(s, s.paused != 0)), POINTER_FREE);
    // The filter is off once z is read, yet the motion after it is dropped. pointerFree is still
    // set until the pointer step below, and without that check the stray position would turn the
    // view.
    in.events = {Key(INPUT_KEY_DOWN, KEY_Z), Motion(780, 580, -10, -10)};
    ApplyInput(s, in, SCENE_PLAY, &fx);
    EXPECT_EQ(s.paused, 0);
    EXPECT_FALSE(fx.warp);
    EXPECT_EQ(s.yaw, 0) << "the pointer is still free in the turn the pause ends";
    EXPECT_EQ(PointerStep(s, true, !InputFiltered(s, s.paused != 0)), POINTER_HOLD);
    in.events = {Motion(410, 300, 10, 0)};
    ApplyInput(s, in, SCENE_PLAY, &fx);
    // 10 units at 0.1 degree each give 1.0. The position 410 differs from the motion and from the
    // centre, so this is no report of the pointer's own.
    EXPECT_NEAR(s.yaw, 1.0f, 1e-4) << "the first motion after the warp is a look";
    EXPECT_EQ(s.pitch, 0);
    EXPECT_TRUE(fx.warp);
}

TEST(PlayInputRules, PauseAndTheBossFreezeAreKeptApart) {
    PlayState s;
    s.frozen = 1;  // a boss is talking
    s.eventLock = 1;
    PlayEffects fx;
    PlayInput z;
    z.events = {Key(INPUT_KEY_DOWN, KEY_Z)};
    // The pause key is read even though eventLock holds back the other keys, so a talk can be
    // paused and resumed.
    ApplyInput(s, z, SCENE_PLAY, &fx);
    EXPECT_EQ(s.paused, 1);
    ApplyInput(s, z, SCENE_PLAY, &fx);
    EXPECT_EQ(s.paused, 0);
    EXPECT_EQ(s.frozen, 1) << "unpausing does not let the enemies go during the talk";

    // And a sequence that ends clears its own freeze only: the pause holds.
    PlayState p;
    ApplyInput(p, z, SCENE_PLAY, &fx);
    // Stands for the end of a boss sequence, which clears frozen. The pause has its own field and
    // still filters input.
    p.frozen = 0;
    EXPECT_EQ(p.paused, 1);
    EXPECT_TRUE(InputFiltered(p, p.paused != 0));
}

// The run's counts grow floor by floor; near the top of an int they stop
// there, the kills never passing the total.
TEST(PlayFloors, TheRunsCountsStopAtTheLargestIntAndKillsStayWithinTheTotal) {
    const struct {
        int total, kills, placed, killed;
        int newTotal, newKills;
    } cases[] = {
        {0, 0, 6, 6, 6, 6},
        {40, 30, 11, 0, 51, 30},
        {INT_MAX - 3, 10, 6, 2, INT_MAX, 12},
        {INT_MAX - 3, INT_MAX - 3, 20, 20, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX - 1, 20, 20, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " + " + std::to_string(c.placed));
        // Both counts are capped at the same limit. As long as kills start no higher than the
        // total and no more are killed than placed, the cap keeps that order: INT_MAX - 3 plus 6
        // stops at INT_MAX, while 10 + 2 is simply 12.
        const int total = AddToRunCount(c.total, c.placed);
        const int kills = AddToRunCount(c.kills, c.killed);
        EXPECT_EQ(total, c.newTotal);
        EXPECT_EQ(kills, c.newKills);
        EXPECT_LE(kills, total);
    }
}

TEST(PlayFloors, TheContinueRuleBuildsTheFirstFloorOfTheSegment) {
    // The segments are floors 1-5, 6-10, 11-20, 21-26 and 27-30. A request outside 1 to 30 becomes
    // floor 1. The requested floor is shown, but the segment's first is built: 20 is shown as 20,
    // built as 11 and plays the third track.
    const struct {
        int requested, shown, built;
        const char* music;
    } cases[] = {
        {1, 1, 1, "sounds/MOT_1.mp3"},   {5, 5, 1, "sounds/MOT_1.mp3"},   {6, 6, 6, "sounds/MOT_2.mp3"},
        {10, 10, 6, "sounds/MOT_2.mp3"}, {11, 11, 11, "sounds/MOT_3.mp3"}, {20, 20, 11, "sounds/MOT_3.mp3"},
        {21, 21, 21, "sounds/MOT_4.mp3"}, {26, 26, 21, "sounds/MOT_4.mp3"}, {27, 27, 27, "sounds/MOT_5.mp3"},
        {30, 30, 27, "sounds/MOT_5.mp3"}, {0, 1, 1, "sounds/MOT_1.mp3"},   {-3, 1, 1, "sounds/MOT_1.mp3"},
        {31, 1, 1, "sounds/MOT_1.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        const int shown = ValidFloor(c.requested);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(SegmentFloor(shown), c.built);
        EXPECT_STREQ(SegmentMusic(shown), c.music);
    }
    // Arriving on a segment's first floor changes the track; other floors keep it.
    for (int floor = 2; floor <= 30; floor++) {
        // Null means that the current track goes on. The loop starts at 2, the first floor that
        // can be reached from another by going down.
        const char* track = FloorChangeMusic(floor);
        const bool changes = floor == 6 || floor == 11 || floor == 21 || floor == 27;
        EXPECT_EQ(track != nullptr, changes) << floor;
        if (changes) {
            EXPECT_STREQ(track, SegmentMusic(floor));
        }
    }
    EXPECT_EQ(BossVoicePath(2, 3), "SE/enemy/boss2-voice3.mp3");
    EXPECT_EQ(BossWordPath(2, 3), "img/fonts/boss2-word3.png");
    EXPECT_EQ(BossOfFloor(20).lastClosingLine, 4);
    EXPECT_EQ(BossOfFloor(30).after, nullptr);
    // Boss number 0 marks a floor without a boss.
    EXPECT_EQ(BossOfFloor(9).boss, 0);
}

TEST(PlayDoors, FacingBoundariesJumpsAndTheLatch) {
    // Each side owns a quarter turn that includes its lower end and excludes its upper one: side 1
    // from 315 up to 45, side 3 from 45 to 135, side 2 from 135 to 225, side 4 from 225 to 315. So
    // a yaw on a boundary faces one side, not two or none. Side 0 is no door.
    const struct {
        int side;
        float yaw;
        bool facing;
    } facing[] = {
        {1, 45, false}, {1, 44.9f, true}, {1, 315, true}, {1, 314.9f, false}, {2, 135, true}, {2, 225, false},
        {3, 45, true},  {3, 135, false},  {4, 225, true}, {4, 315, false},     {0, 0, false},
    };
    for (const auto& f : facing) EXPECT_EQ(FacingDoor(f.side, f.yaw), f.facing) << f.side << " at " << f.yaw;

    const struct {
        int side;
        float yaw;
        float dx, dz;
    } jumps[] = {{1, 0, 0, -1.2f}, {2, 180, 0, 1.2f}, {3, 90, 1.2f, 0}, {4, 270, -1.2f, 0}};
    for (const auto& j : jumps) {
        PlayState s;
        s.yaw = j.yaw;
        float p[3] = {0, 0, 0};
        PlayEffects fx;
        EXPECT_FALSE(DoorStep(s, j.side, 0, p, &fx));
        EXPECT_NEAR(s.pos[0], j.dx, 1e-6);
        EXPECT_NEAR(s.pos[2], j.dz, 1e-6);
        // The caller's position is moved along with the state's, so both agree for the rest of the
        // turn.
        EXPECT_NEAR(p[0], j.dx, 1e-6);
        EXPECT_NEAR(p[2], j.dz, 1e-6);
        EXPECT_EQ(Aliases(fx), std::vector<std::string>{"door-open"});
        // Still in the zone: the latch keeps the sound from repeating.
        DoorStep(s, j.side, 0, p, &fx);
        EXPECT_EQ(fx.sounds.size(), 1u);
        DoorStep(s, 0, 0, p, &fx);
        EXPECT_EQ(s.flags & FLAG_DOOR, 0) << "a turn at no door releases the latch";
    }

    // Facing away: nothing at all, the latch included.
    PlayState away;
    away.yaw = 180;
    away.flags = FLAG_DOOR;
    float p[3] = {0, 0, 0};
    PlayEffects fx;
    // The latch is set and the boss is alive, and still nothing changes: the facing check comes
    // before both.
    DoorStep(away, 1, 1, p, &fx);
    EXPECT_EQ(away.pos[2], 0);
    EXPECT_TRUE(fx.sounds.empty());
    EXPECT_EQ(away.flags, FLAG_DOOR);

    // The boss alive: the door locks behind the player, later doors are locked.
    PlayState boss;
    boss.forward = -0.05f;
    // True is returned for the passage that starts the boss sequence and false for ordinary or
    // refused ones, so the caller can tell when to begin it.
    EXPECT_TRUE(DoorStep(boss, 1, 1, p, &fx));
    EXPECT_EQ(boss.bossDoorLocked, 1);
    EXPECT_EQ(boss.eventLock, 1);
    EXPECT_EQ(boss.frozen, 1);
    EXPECT_EQ(boss.talkDelay, 50);
    EXPECT_EQ(boss.forward, 0);
    // A turn at no door releases the latch first. Otherwise the next try would count as the same
    // visit and "door-locked" would not be heard.
    DoorStep(boss, 0, 1, p, &fx);
    const float z = boss.pos[2];
    PlayEffects locked;
    EXPECT_FALSE(DoorStep(boss, 1, 1, p, &locked));
    EXPECT_EQ(boss.pos[2], z) << "no way through";
    EXPECT_EQ(Aliases(locked), std::vector<std::string>{"door-locked"});
}

TEST(PlayStairs, TheFadeRunsNinetyNineTurnsToTheFloorChangeAndStopsAKnockBack) {
    PlayState s;
    s.knockFrames = 10;
    s.knockStep[0] = 0.3f;
    s.forward = -0.05f;
    // A reload is under way with 50 turns left. The stairs use the same timer for their fade, so
    // they have to take it over.
    s.flags = FLAG_RELOAD;
    s.ammo = 2;
    s.timer = 50;
    PlayEffects fx;
    std::vector<StairsAction> actions;
    std::vector<int> fadeTimers;
    for (int turn = 0; turn < 200; turn++) {
        // StairsStep runs before the countdown. The first turn begins the fade, the next 98 see
        // the timer go from 99 to 2, and the change comes in the turn after: 1 + 98 + 1 = 100.
        const StairsAction a = StairsStep(s, true, &fx);
        actions.push_back(a);
        if (a == STAIRS_FADE) fadeTimers.push_back(s.timer);
        if (a == STAIRS_CHANGE) break;
        EndCountdown(s, &fx);
    }
    ASSERT_EQ(actions.size(), 100u) << "the change comes in the 100th stairs turn";
    EXPECT_EQ(actions.front(), STAIRS_BEGIN);
    EXPECT_EQ(fadeTimers.size(), 98u);
    EXPECT_EQ(fadeTimers.front(), 99);
    EXPECT_EQ(fadeTimers.back(), 2);
    EXPECT_EQ(s.knockFrames, 0) << "the stairs end the push";
    EXPECT_EQ(s.knockStep[0], 0);
    EXPECT_EQ(s.forward, 0);
    EXPECT_EQ(Aliases(fx), std::vector<std::string>{"downstairs"}) << "the reload is cut short, silently";

    const float start[3] = {8, 5, -12};
    s.pos[1] = -0.6f;
    s.yaw = 200;
    s.floorDisp = 0;
    // Only x and z come from the start position. Its height of 5 is ignored, and the body keeps
    // its -0.6.
    ArriveOnFloor(s, start);
    EXPECT_EQ(s.ammo, 8) << "the reload completes on arrival";
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.pos[0], 8);
    EXPECT_FLOAT_EQ(s.pos[1], -0.6f);
    EXPECT_EQ(s.pos[2], -12);
    EXPECT_EQ(s.yaw, 0);
    EXPECT_EQ(s.floorDisp, 180);
    // Arrival cleared the stairs flag, so a turn off the stair cell starts nothing.
    EXPECT_EQ(StairsStep(s, false, &fx), STAIRS_NONE);
}

}  // namespace

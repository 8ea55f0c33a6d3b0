// The real play scene in a window of the test process, driven turn by turn
// with scripted input and the probe in place of a player: its set-up and
// teardown, the stairs and the floor changes, the boss sequences with their
// lines and captions, and the final flash that leads to the ending.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "PlayProbe.h"
#include "SceneFixtures.h"
#include "SceneWindow.h"
#include "scenes/GameMain.h"
#include "scenes/PlayHud.h"
#include "shell/SceneIds.h"
#include "support/RecordingVBMP3.h"

namespace {

// Tests here step a GameMain by hand. An empty PlayInput passed to Action is one turn without
// player input, and GameMainProbe reads or sets the state between turns. Because turns are counted
// and not timed, a test can name the exact turn in which a fade or a line must change.
class PlayWindow : public SceneWindow {
protected:
    // One turn without input.
    int Turn(GameMain& g) { return g.Action(SCENE_PLAY, PlayInput()); }
    // Turns until `done` holds (true) or `limit` turns pass (false); every
    // result must be "stay".
    template <class Done>
    bool TurnUntil(GameMain& g, int limit, Done done) {
        // The condition is asked before each turn, so one that already holds costs no turn, and it
        // is asked once more after the last. A scene that leaves early does not stop the loop:
        // every later turn reports its own failure, which is why callers keep `limit` close to the
        // turns they expect.
        for (int i = 0; i < limit; i++) {
            if (done()) return true;
            EXPECT_EQ(Turn(g), SCENE_PLAY);
        }
        return done();
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // The overlay's colour on screen at its centre: (alpha byte, b, g, r) of
    // the convention, its alpha scaled as the overlay is drawn.
    static scene_test::Rgba OverlayPixel(GameMain& g) {
        // Only the pixel at half the height and half the width is read, so it speaks for the
        // overlay as long as the overlay has one colour throughout. The row offset uses the pitch
        // because a surface's rows may be longer than its width times 4.
        SDL_Surface* s = GameMainProbe::Overlay(g);
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + (s->h / 2) * s->pitch + (s->w / 2) * 4;
        const long alpha = std::lround(p[3] * GameMainProbe::PaintAlpha(g));
        return {p[0], p[1], p[2], static_cast<int>(alpha)};
    }
    // Takes the stairs from wherever the scene stands; the floor after.
    int TakeStairs(GameMain& g) {
        // The old floor is kept before the player is moved, so the wait ends on a change and not
        // on a given number. 150 turns leave room for the stairs' fade of about a hundred. If the
        // floor never changes the old number comes back, and the caller's comparison with the
        // expected floor fails too.
        const int before = GameMainProbe::State(g).floor;
        EXPECT_TRUE(GameMainProbe::PlaceOnStairs(g));
        EXPECT_TRUE(TurnUntil(g, 150, [&] { return GameMainProbe::State(g).floor != before; }));
        return GameMainProbe::State(g).floor;
    }
    // Mean colour of a picture's region, alpha left out.
    struct Mean {
        double r = 0, g = 0, b = 0;
    };
    static Mean MeanOf(const scene_test::Picture& p, int left, int top, int right, int bottom) {
        Mean m;
        int n = 0;
        // `right` and `bottom` are exclusive: 150 to 650 by 120 to 220 is 500 x 100 pixels.
        for (int y = top; y < bottom; y++) {
            for (int x = left; x < right; x++) {
                m.r += p.at(x, y).r;
                m.g += p.at(x, y).g;
                m.b += p.at(x, y).b;
                n++;
            }
        }
        // An empty region, or a picture that did not load, keeps the zero mean instead of dividing
        // by zero. Likeness then gives 0 for it.
        if (n > 0) m = {m.r / n, m.g / n, m.b / n};
        return m;
    }
    static Mean MeanOf(const scene_test::Picture& p) { return MeanOf(p, 0, 0, p.width, p.height); }
    // The cosine between two colours: the floor's light is grey, so it
    // scales every channel of a texture alike and keeps its colour's direction.
    static double Likeness(const Mean& a, const Mean& b) {
        // Worked through: (10, 20, 30) against the twice as bright (20, 40, 60) has the dot
        // product 2800 and the norms sqrt(1400 * 5600) = 2800, so the likeness is 1. A different
        // hue gives less. Black has no direction and gives 0, so it cannot win a strict
        // comparison.
        const double dot = a.r * b.r + a.g * b.g + a.b * b.b;
        const double norms = std::sqrt((a.r * a.r + a.g * a.g + a.b * a.b) * (b.r * b.r + b.g * b.g + b.b * b.b));
        return norms > 0 ? dot / norms : 0;
    }
    // What the window shows of a plain wall half a cell ahead, with every
    // enemy asleep and the floor number gone: the mean over a band of the
    // view above the sight and one below it, where nothing of the head-up
    // display lies.
    Mean WallAhead(GameMain& g) {
        // The order matters: the player is placed, the enemies put to sleep and the floor number
        // cleared before the one turn that draws them, and the window is grabbed after it. A
        // change made after that turn would not be in the picture.
        EXPECT_TRUE(GameMainProbe::PlaceFacingWall(g));
        for (EnemyData* e : EnemyProbe::Enemies(GameMainProbe::Enemies(g))) e->inactive = true;
        GameMainProbe::State(g).floorDisp = 0;
        EXPECT_EQ(Turn(g), SCENE_PLAY);
        const scene_test::Picture shot = scene_test::GrabWindow(WindowId());
        EXPECT_EQ(shot.width, 800);
        // A grab that failed or has another size ends here with a black mean, before the bands
        // below read pixels the picture does not have.
        if (shot.width != 800 || shot.height != 600) return Mean();
        // Both bands are 500 x 100 pixels, so the plain average of their two means is the mean
        // over all their pixels.
        const Mean above = MeanOf(shot, 150, 120, 650, 220);
        const Mean below = MeanOf(shot, 150, 380, 650, 480);
        return {(above.r + below.r) / 2, (above.g + below.g) / 2, (above.b + below.b) / 2};
    }
    // A scene on the floor before boss floor `floor`, down its stairs and
    // into the fight.
    void EnterBossFight(GameMain& g, murlo_test::RecordingVBMP3& player, int floor) {
        // Init builds the floor before, 19 for boss floor 20, so that the boss floor is entered by
        // its stairs as in play. A fatal assertion returns from this helper alone, so the tests
        // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(g.Init(800, 600, floor - 1, false, 0, 0), 0);
        ASSERT_EQ(TakeStairs(g), floor);
        const BossFloor boss = BossOfFloor(floor);
        OpenBossFight(g, player, boss.boss, boss.openingLines);
    }
    // Locks the boss room and plays the opening lines to the fight.
    void OpenBossFight(GameMain& g, murlo_test::RecordingVBMP3& player, int boss, int lines) {
        PlayState& s = GameMainProbe::State(g);
        // The boss must be there and waiting before the player is put at the door, since the turn
        // below is the one that has to start the sequence.
        ASSERT_EQ(GameMainProbe::Enemies(g).StateBoss(), 1);
        ASSERT_TRUE(GameMainProbe::PlaceAtDoor(g));
        // Cleared here so that a voice or a vbmp3_play found below belongs to the sequence and not
        // to the stairs before it.
        player.Clear();
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        ASSERT_EQ(s.bossDoorLocked, 1) << "the door locks behind the player";
        ASSERT_EQ(s.frozen, 1);
        // With the door's turn before it this makes 1 + 49 = 50 turns in which no voice may start;
        // the first line belongs to turn 51.
        for (int i = 0; i < 49; i++) ASSERT_EQ(Turn(g), SCENE_PLAY);
        EXPECT_FALSE(Has(player.Calls(), "vbmp3_play")) << "50 silent turns, the door's turn the first";
        for (int line = 1; line <= lines; line++) {
            // A line takes two turns here. The first must open its voice and show its caption. The
            // second runs while the recorded player still reports playing, and must stay on the
            // same line.
            ASSERT_EQ(Turn(g), SCENE_PLAY);
            const std::string voice = "vbmp3_open SE/enemy/boss" + std::to_string(boss) + "-voice" +
                                      std::to_string(line) + ".mp3";
            EXPECT_TRUE(Has(player.Calls(), voice)) << voice;
            ASSERT_NE(GameMainProbe::BossText(g), nullptr);
            // The caption is recognised by its width, compared with the image file of the same
            // boss and line.
            const scene_test::Picture word = scene_test::LoadPicture(
                "img/fonts/boss" + std::to_string(boss) + "-word" + std::to_string(line) + ".png");
            EXPECT_EQ(GameMainProbe::BossText(g)->w, word.width) << "the caption of line " << line;
            ASSERT_EQ(Turn(g), SCENE_PLAY);
            EXPECT_EQ(s.voiceCounter, line) << "the line goes on while its voice plays";
            // State 0 stands for a voice that has ended. Without it the sequence would wait on
            // this line; with it the next turn goes on to the next line, or after the last one to
            // the fight.
            player.SetState(0);
        }
        // The calls of the turn below stay in the log on return, so a test can look there for the
        // fight's music. Clearing the log after that turn would break those checks.
        player.Clear();
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        EXPECT_EQ(GameMainProbe::BossText(g), nullptr);
        EXPECT_EQ(s.eventLock, 0);
        EXPECT_EQ(s.frozen, 0) << "the fight begins";
        EXPECT_EQ(s.bgmHold, 0);
    }
};

// A turn that changes nothing the display shows leaves the display as it
// is; a change of anything it shows composes it again, whatever else holds.
TEST_F(PlayWindow, TheDisplayIsComposedAgainWhenAnythingItShowsChanges) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    ASSERT_EQ(g.Init(800, 600, 1, false, 0, 0), 0);
    PlayState& s = GameMainProbe::State(g);
    GameMainProbe::Enemies(g).Clear();  // nothing to hurt the body between the changes
    // A copy of every byte of the surface, not a pointer to it: the display is composed again in
    // place, and a pointer would compare the surface with itself.
    auto hud = [&] {
        SDL_Surface* work = GameMainProbe::Hud(g);
        const Uint8* p = static_cast<const Uint8*>(work->pixels);
        return std::vector<Uint8>(p, p + static_cast<size_t>(work->pitch) * work->h);
    };
    // Held still, with the floor number gone, so only the changes below move the display.
    auto settle = [&] {
        // Damage still pending would lower the life during the waiting turns, so both are reset
        // before them.
        s.life = 200;
        s.pendingLife = 0;
        for (int i = 0; i < 200 && s.floorDisp > 0; i++) ASSERT_EQ(Turn(g), SCENE_PLAY);
        ASSERT_EQ(s.floorDisp, 0);
        // The life is set again after the wait, whatever those turns made of it, and one more turn
        // lets the display show it before the caller takes its copy.
        s.life = 200;
        ASSERT_EQ(Turn(g), SCENE_PLAY);
    };
    // One change for each round of the loop below. Those of the magazine, the weapon and the stock
    // stay in force for the later rounds, which does no harm because each round takes a fresh copy
    // to compare with.
    const struct {
        const char* what;
        void (*change)(PlayState&);
    } changes[] = {
        {"life", [](PlayState& st) { st.life = 120; }},
        {"rounds in the magazine", [](PlayState& st) { st.ammo = 3; }},
        {"magazine size", [](PlayState& st) { st.capacity = 5; }},
        {"weapon", [](PlayState& st) { st.weapon = 1 - st.weapon; }},
        {"stock", [](PlayState& st) { st.stock = 123; }},
        {"pause", [](PlayState& st) { st.paused = !st.paused; }},
        {"floor number shown", [](PlayState& st) { st.floorDisp = 100; }},
        {"floor number fading", [](PlayState& st) { st.floorDisp = 30; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        settle();
        // Each round proves both halves: a quiet turn must leave the bytes equal, then the change
        // and one turn must make them differ. Without the quiet turn, a display that moved by
        // itself would pass for one that noticed the change.
        const std::vector<Uint8> before = hud();
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        EXPECT_TRUE(hud() == before) << "a turn with nothing changed";
        c.change(s);
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        EXPECT_FALSE(hud() == before);
        // settle resets the life and the floor number but not the pause, so the pause is taken
        // back here before the next round's turns.
        s.paused = false;
    }
    g.Finalize();
}

TEST_F(PlayWindow, InitBuildsTheFirstFloorWithItsSoundsAndMusicAndFinalizeReleasesThemOnce) {
    murlo_test::RecordingVBMP3 player;
    murlo_test::SoundCommandLog effects;
    GameMain g;
    // The last two arguments are the counts carried in: 3 enemies met and 2 killed. The total
    // below is therefore 3 plus the enemies this floor placed, while the kills stay at 2.
    ASSERT_EQ(g.Init(800, 600, 1, false, 3, 2), 0);
    PlayState& s = GameMainProbe::State(g);
    EXPECT_EQ(s.floor, 1);
    EXPECT_EQ(s.life, 290);
    EXPECT_EQ(s.ammo, 8);
    EXPECT_EQ(s.stock, 0);
    EXPECT_EQ(s.total, 3 + static_cast<int>(EnemyProbe::Enemies(GameMainProbe::Enemies(g)).size()))
        << "the enemies the first floor placed are counted";
    EXPECT_EQ(s.kills, 2);
    // The whole list is compared, so the absence of vbmp3_play is part of the check: Init opens
    // the track and leaves the start to the first turn.
    const std::vector<std::string> music = {"vbmp3_init", "vbmp3_setVbmp3Option 30 5 5 0",
                                            "vbmp3_setSoftVolume 100 100",
                                            "vbmp3_open sounds/MOT_1.mp3"};
    EXPECT_EQ(player.Calls(), music) << "the turn starts the music";
    const std::vector<std::string> commands = effects.Commands();
    // The search finds where the run of opens begins. From there the sounds must follow one
    // another in the order of kPlaySounds, each with its own path and alias.
    auto shot = std::find(commands.begin(), commands.end(), "open \"SE/shot.wav\" alias shot");
    ASSERT_NE(shot, commands.end());
    for (int i = 0; i < PLAY_SOUND_COUNT; i++) {
        EXPECT_EQ(*(shot + i), std::string("open \"") + kPlaySounds[i].path + "\" alias " + kPlaySounds[i].alias);
    }
    // The empty slot is at most a third opaque.
    SDL_Surface* empty = GameMainProbe::Icon(g, 2);
    // The highest alpha of the whole icon is sought, byte 3 of each 4-byte pixel. A single pixel
    // left more opaque would show.
    Uint8 most = 0;
    for (int y = 0; y < empty->h; y++) {
        const Uint8* row = static_cast<const Uint8*>(empty->pixels) + y * empty->pitch;
        for (int x = 0; x < empty->w; x++) most = std::max(most, row[x * 4 + 3]);
    }
    // 0x55 is 85, a third of 255. Equality also proves that the icon is not simply blank, which a
    // mere upper limit would let through.
    EXPECT_EQ(most, 0x55);

    player.Clear();
    EXPECT_EQ(Turn(g), SCENE_PLAY);
    EXPECT_TRUE(Has(player.Calls(), "vbmp3_play"));

    // Entering again releases the first set before building the second.
    effects.Clear();
    // There is no Finalize before this second Init, so the two commands at the head of the cleared
    // log can only come from Init releasing the first set. The fourth argument, now true, gives
    // the stock of 999 checked below.
    ASSERT_EQ(g.Init(800, 600, 8, true, 0, 0), 0);
    ASSERT_GE(effects.Commands().size(), 2u);
    EXPECT_EQ(effects.Commands()[0], "stop all");
    EXPECT_EQ(effects.Commands()[1], "close all");
    EXPECT_EQ(s.floor, 8) << "floor 6 is built, 8 shown";
    EXPECT_EQ(s.stock, 999);
    effects.Clear();
    player.Clear();
    g.Finalize();
    ASSERT_GE(effects.Commands().size(), 2u);
    EXPECT_EQ(effects.Commands()[0], "stop all") << "every sound of the process stops";
    EXPECT_EQ(effects.Commands()[1], "close all");
    // The exact list shows that the player is stopped and closed before it is freed, each once.
    EXPECT_EQ(player.Calls(), (std::vector<std::string>{"vbmp3_stop", "vbmp3_close", "vbmp3_free"}));
    g.Finalize();
    // The log is not cleared between the two calls, so a count still at 3 means that the second
    // one reached the player with nothing.
    EXPECT_EQ(player.Calls().size(), 3u) << "a second Finalize does nothing";
}

TEST_F(PlayWindow, AnEnemyInViewIsDrawn) {
    GameMain g;
    ASSERT_EQ(g.Init(800, 600, 1, false, 0, 0), 0);
    PlayState& s = GameMainProbe::State(g);
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    // The floor's own enemies out of the way; one of the first floors' kind
    // of the test's own in the view (yaw 0 looks to -z).
    for (EnemyData* e : EnemyProbe::Enemies(GameMainProbe::Enemies(g))) e->inactive = true;
    // The new enemy starts on the player's own cell, which is known to be open floor; shotWith
    // then moves it along z.
    EnemyData* enemy = GameMainProbe::AddEnemy(g, 0, s.pos[0], s.pos[2]);
    s.pitch = 0;
    // The enemy is placed again before the second turn, since the first may have moved it or
    // changed its state. The grab then shows it near the wanted place. A positive `ahead` lowers z
    // and lies in front: 1.5 puts it at z - 1.5, while -40 puts it at z + 40, behind the player.
    auto shotWith = [&](float ahead) {
        enemy->pos[0] = s.pos[0];
        enemy->pos[2] = s.pos[2] - ahead;
        EXPECT_EQ(g.Action(SCENE_PLAY, PlayInput()), SCENE_PLAY);
        enemy->pos[0] = s.pos[0];
        enemy->pos[2] = s.pos[2] - ahead;
        enemy->state = 0;
        EXPECT_EQ(g.Action(SCENE_PLAY, PlayInput()), SCENE_PLAY);
        return scene_test::GrabWindow(WindowId());
    };
    const scene_test::Picture empty = shotWith(-40);  // behind the player, out of sight
    const scene_test::Picture seen = shotWith(1.5f);
    ASSERT_EQ(seen.width, 800);
    ASSERT_EQ(empty.width, 800);
    // Every second pixel of a 400 x 300 region is compared, 200 x 150 = 30000 samples. One counts
    // as changed when its channels differ by more than 30 in sum, which passes over slight changes
    // of light, and 500 of them are a sixtieth of the region.
    int changed = 0;
    for (int y = 150; y < 450; y += 2) {
        for (int x = 200; x < 600; x += 2) {
            const auto& a = seen.at(x, y);
            const auto& b = empty.at(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 500) << "the enemy covers part of the view";
    g.Finalize();
}

TEST_F(PlayWindow, StairsFadeForNinetyNineTurnsToTheNextFloorAndFloorSixChangesTheWallsAndTheMusic) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    ASSERT_EQ(g.Init(800, 600, 1, false, 0, 0), 0);
    PlayState& s = GameMainProbe::State(g);
    ASSERT_TRUE(GameMainProbe::PlaceOnStairs(g));
    // The turn that finds the player on the stairs already counts as the first of the fade, so the
    // timer reads 99 after it.
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    ASSERT_EQ(s.flags & FLAG_STAIRS, FLAG_STAIRS);
    EXPECT_EQ(s.timer, 99);
    for (int i = 0; i < 50; i++) ASSERT_EQ(Turn(g), SCENE_PLAY);
    EXPECT_EQ(OverlayPixel(g).a, 127) << "half way through the fade, at t 50";
    // 50 of the 99 turns are gone, so a limit of 60 covers the rest with a little to spare.
    EXPECT_TRUE(TurnUntil(g, 60, [&] { return s.floor == 2; }));
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.floorDisp, 179);
    EXPECT_EQ(OverlayPixel(g).a, 0) << "the floor change clears the overlay";

    // Five floors on, the walls and the music change.
    player.Clear();
    // The log is cleared once, before floor 3, so it holds the music calls of all the changes up
    // to floor 6. The check after the loop would find a track opened again on any of the floors
    // between.
    for (int floor = 3; floor <= 5; floor++) ASSERT_EQ(TakeStairs(g), floor);
    EXPECT_FALSE(Has(player.Calls(), "vbmp3_open sounds/MOT_1.mp3")) << "the track plays on";
    const scene_test::Picture rockImage = scene_test::LoadPicture("img/walls/rock.png");
    const scene_test::Picture clayImage = scene_test::LoadPicture("img/walls/clay.png");
    ASSERT_FALSE(rockImage.empty());
    ASSERT_FALSE(clayImage.empty());
    const Mean rock = MeanOf(rockImage), clay = MeanOf(clayImage);
    // Floor 5 has to be pictured before the stairs are taken, as there is no way back to it.
    const Mean onFive = WallAhead(g);
    ASSERT_EQ(TakeStairs(g), 6);
    const Mean onSix = WallAhead(g);
    // Taken after WallAhead's turn on floor 6, so the list covers both the floor change and a turn
    // played there.
    const std::vector<std::string> calls = player.Calls();
    auto open = std::find(calls.begin(), calls.end(), "vbmp3_open sounds/MOT_2.mp3");
    ASSERT_NE(open, calls.end());
    // The two calls before the open are read next, so the open must be at least the third entry.
    // Together the checks fix the order: stop, close, open, play.
    ASSERT_GE(open - calls.begin(), 2);
    EXPECT_EQ(*(open - 1), "vbmp3_close");
    EXPECT_EQ(*(open - 2), "vbmp3_stop");
    EXPECT_EQ(*(open + 1), "vbmp3_play");
    // Each view leans to its own floor's wall image.
    EXPECT_GT(Likeness(onFive, rock), Likeness(onFive, clay))
        << "floor 5 shows " << onFive.r << " " << onFive.g << " " << onFive.b;
    EXPECT_GT(Likeness(onSix, clay), Likeness(onSix, rock))
        << "floor 6 shows " << onSix.r << " " << onSix.g << " " << onSix.b << "; rock " << rock.r << " "
        << rock.g << " " << rock.b << ", clay " << clay.r << " " << clay.g << " " << clay.b;
    g.Finalize();
}

TEST_F(PlayWindow, FloorTenLocksTheBossRoomAndUnlocksItOnceTheBossIsGone) {
    murlo_test::RecordingVBMP3 player;
    murlo_test::SoundCommandLog effects;
    GameMain g;
    ASSERT_EQ(g.Init(800, 600, 9, false, 0, 0), 0);
    PlayState& s = GameMainProbe::State(g);
    // Kept from floor 9, so that the comparison after the stairs shows whether the boss floor
    // added to the count.
    const int total = s.total;
    player.Clear();
    ASSERT_EQ(TakeStairs(g), 10);
    EXPECT_EQ(s.total, total) << "a boss floor places nothing that counts";
    // The music is held back from the arrival until the opening lines are over; OpenBossFight
    // checks that the hold is gone by then.
    EXPECT_EQ(s.bgmHold, 1);
    EXPECT_TRUE(Has(player.Calls(), "vbmp3_close"));
    OpenBossFight(g, player, 1, 2);
    EXPECT_TRUE(Has(player.Calls(), "vbmp3_open sounds/Ancient_MurderLp.mp3"));

    ASSERT_TRUE(GameMainProbe::EndFight(g));
    // Both logs are emptied after the fight is ended, so what is found below belongs to the
    // collapse and the unlocking.
    player.Clear();
    effects.Clear();
    EXPECT_TRUE(TurnUntil(g, 600, [&] { return s.bossDoorLocked == 0; }));
    // One copy is searched and stepped through, since iterators from two separate lists could not
    // be compared.
    const std::vector<std::string> calls = player.Calls();
    EXPECT_TRUE(Has(calls, "vbmp3_setSoftVolume 50 50")) << "the collapse at half volume";
    auto open = std::find(calls.begin(), calls.end(), "vbmp3_open sounds/MOT_2.mp3");
    ASSERT_NE(open, calls.end());
    ASSERT_LT(open + 2, calls.end());
    // The collapse was played at 50, so the volume has to go back to 100 before the floor's music
    // starts, or that would play at half volume too.
    EXPECT_EQ(*(open + 1), "vbmp3_setSoftVolume 100 100");
    EXPECT_EQ(*(open + 2), "vbmp3_play");
    EXPECT_TRUE(Has(effects.Commands(), "play door-unlock"));
    EXPECT_EQ(s.eventLock, 0);
    EXPECT_EQ(s.frozen, 0);
    EXPECT_EQ(s.bgmHold, 0);
    g.Finalize();
}

TEST_F(PlayWindow, FloorTwentyPlaysBothOpeningAndBothClosingLinesWithTheirCaptions) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    ASSERT_NO_FATAL_FAILURE(EnterBossFight(g, player, 20));
    PlayState& s = GameMainProbe::State(g);
    EXPECT_TRUE(Has(player.Calls(), "vbmp3_open sounds/Ancient_OrderLp.mp3"));

    ASSERT_TRUE(GameMainProbe::EndFight(g));
    // The hold on the music is the sign that the collapse has ended. The closing lines begin with
    // the very next turn, so the wait must not run past it.
    ASSERT_TRUE(TurnUntil(g, 600, [&] { return s.bgmHold == 1; })) << "the boss is gone";
    for (int line = 3; line <= 4; line++) {
        player.Clear();
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        const std::vector<std::string> calls = player.Calls();
        EXPECT_TRUE(Has(calls, "vbmp3_open SE/enemy/boss2-voice" + std::to_string(line) + ".mp3")) << line;
        EXPECT_TRUE(Has(calls, "vbmp3_setSoftVolume 100 100"));
        ASSERT_NE(GameMainProbe::BossText(g), nullptr);
        const scene_test::Picture word =
            scene_test::LoadPicture("img/fonts/boss2-word" + std::to_string(line) + ".png");
        EXPECT_EQ(GameMainProbe::BossText(g)->w, word.width);
        EXPECT_EQ(s.frozen, 1);
        player.SetState(0);
    }
    player.Clear();
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    EXPECT_TRUE(Has(player.Calls(), "vbmp3_open sounds/MOT_3.mp3"));
    EXPECT_EQ(s.bossDoorLocked, 0);
    EXPECT_EQ(GameMainProbe::BossText(g), nullptr);
    g.Finalize();
}

TEST_F(PlayWindow, TheLastBossCollapsesUnderAWhiteFlashAndTheFadeLeadsToTheEnding) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    ASSERT_NO_FATAL_FAILURE(EnterBossFight(g, player, 30));
    PlayState& s = GameMainProbe::State(g);
    EXPECT_TRUE(Has(player.Calls(), "vbmp3_open sounds/Ancient_PromiseLp.mp3"));

    ASSERT_TRUE(GameMainProbe::EndFight(g));
    ASSERT_TRUE(TurnUntil(g, 50, [&] { return s.eventLock == 1; })) << "the collapse begins";
    EXPECT_EQ(s.frozen, 0) << "the enemies move on under the flash";
    // The flash is looked at on one exact turn, because the overlay's alpha changes as the timer
    // runs down.
    ASSERT_TRUE(TurnUntil(g, 200, [&] { return s.timer == 199; }));
    EXPECT_EQ(OverlayPixel(g).a, 255) << "opaque white";
    EXPECT_EQ(OverlayPixel(g).b, 255);
    ASSERT_TRUE(TurnUntil(g, 400, [&] { return s.bgmHold == 1; })) << "the boss is gone";
    EXPECT_EQ(OverlayPixel(g).a, 0) << "the flash has cleared";
    // This boss has one opening line, so its closing ones are 2 and 3.
    for (int line = 2; line <= 3; line++) {
        player.Clear();
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        EXPECT_TRUE(Has(player.Calls(), "vbmp3_open SE/enemy/boss3-voice" + std::to_string(line) + ".mp3"));
        player.SetState(0);
    }
    // The first turn of the final fade stands at t 220 and turn n at t 221 - n, so turn 51 is t
    // 170 and turn 220, the one that leaves, is t 1. The limit of 400 only keeps a fade that never
    // ends from hanging the test.
    int turns = 0, result = SCENE_PLAY;
    while (result == SCENE_PLAY && turns < 400) {
        result = Turn(g);
        turns++;
        if (turns == 51) {
            EXPECT_EQ(OverlayPixel(g).a, 127) << "the final fade at t 170";
        }
    }
    EXPECT_EQ(result, SCENE_ENDING);
    EXPECT_EQ(turns, 220);
    g.Finalize();
}

TEST_F(PlayWindow, ADeadPlayersFadeRunsOnceWhenTheLastBossCollapsesAfterTheDeath) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    ASSERT_NO_FATAL_FAILURE(EnterBossFight(g, player, 30));
    PlayState& s = GameMainProbe::State(g);

    // The player dies; a few turns later a shot still in flight finishes the boss.
    s.life = 1;
    // One point of damage against one of life: the first turn of the loop is the death turn.
    s.pendingLife = 1;
    std::vector<int> alphas;
    int result = SCENE_PLAY, turns = 0;
    while (result == SCENE_PLAY && turns < 400) {
        // Five turns of the red fade have passed here, so the collapse begins in the middle of it.
        // The flags must hold FLAG_DEAD and nothing else at that point.
        if (turns == 5) {
            ASSERT_EQ(s.flags, FLAG_DEAD);
            ASSERT_TRUE(GameMainProbe::EndFight(g));
        }
        result = Turn(g);
        turns++;
        // Read after the leaving turn as well, so the list has an entry for each of the 160 turns.
        alphas.push_back(OverlayPixel(g).a);
    }
    EXPECT_EQ(s.eventLock, 1) << "the collapse began";
    EXPECT_EQ(result, SCENE_TITLE);
    EXPECT_EQ(turns, 160) << "the fade runs once, counting the death turn as the first";
    for (size_t i = 0; i < alphas.size(); i++) {
        // Entry 0 is the death turn at t 160 and entry 159 the last at t 1. A collapse that
        // restarted the timer or painted its white flash over the red would break the sequence at
        // the turn where it happened.
        ASSERT_EQ(alphas[i], DeathFadeAlpha(160 - static_cast<int>(i))) << "turn " << i + 1;
        if (i > 0) {
            ASSERT_GE(alphas[i], alphas[i - 1]) << "the red never falls back, turn " << i + 1;
        }
    }
    g.Finalize();
}

TEST_F(PlayWindow, EscapeLeavesAtOnceAndAQuitRequestEndsTheTurn) {
    murlo_test::RecordingVBMP3 player;
    murlo_test::SoundCommandLog effects;
    GameMain g;
    ASSERT_EQ(g.Init(800, 600, 1, false, 0, 0), 0);
    SDL_Event quit = scene_test::Quit();
    SDL_Event z = scene_test::Key(SDLK_z);
    SDL_Event escape = scene_test::Key(SDLK_ESCAPE);
    // Paused, the quit request is still heard.
    ASSERT_EQ(SDL_PushEvent(&z), 0);
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    EXPECT_EQ(g.Action(SCENE_PLAY), SCENE_QUIT);
    EXPECT_EQ(GameMainProbe::State(g).paused, 1);
    // This z ends the pause. The Esc behind the quit must stay unread, which the poll below shows
    // by taking it out; that also empties the queue for the next case.
    ASSERT_EQ(SDL_PushEvent(&z), 0);
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    ASSERT_EQ(SDL_PushEvent(&escape), 0);
    EXPECT_EQ(g.Action(SCENE_PLAY), SCENE_QUIT);
    SDL_Event left;
    ASSERT_EQ(SDL_PollEvent(&left), 1) << "the events after the quit stay queued";
    EXPECT_EQ(left.type, SDL_KEYDOWN);
    // A quit request queued after an Esc, as SDL 2 queues a signal's after
    // the X input of its pump, still wins: play does not leave for the title.
    SDL_Event w = scene_test::Key(SDLK_w);
    effects.Clear();
    ASSERT_EQ(SDL_PushEvent(&escape), 0);
    ASSERT_EQ(SDL_PushEvent(&w), 0);
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    EXPECT_EQ(g.Action(SCENE_PLAY), SCENE_QUIT);
    // Leaving for the title releases the sounds, so the missing "stop all" shows that the Esc in
    // front of the quit was not acted upon.
    EXPECT_FALSE(Has(effects.Commands(), "stop all"));
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "the turn read the queue to its request";
    effects.Clear();
    // With no quit behind it the same Esc leaves at once, and the scene releases its sounds and
    // music in that turn without waiting for Finalize.
    ASSERT_EQ(SDL_PushEvent(&escape), 0);
    EXPECT_EQ(g.Action(SCENE_PLAY), SCENE_TITLE);
    ASSERT_GE(effects.Commands().size(), 2u);
    EXPECT_EQ(effects.Commands()[0], "stop all");
    EXPECT_EQ(effects.Commands()[1], "close all");
    EXPECT_TRUE(Has(player.Calls(), "vbmp3_stop"));
    g.Finalize();
}

// A quit request in the very turn in which the death fade or the final fade
// runs out still ends the program: it is not lost to the title or the ending.
TEST_F(PlayWindow, AQuitInTheLastTurnOfAFadeWinsOverTheSceneItLeadsTo) {
    murlo_test::RecordingVBMP3 player;
    // The request is handed over in the input and not through the SDL queue, so it falls in
    // exactly the turn chosen.
    PlayInput quit;
    InputEvent request;
    request.kind = INPUT_QUIT;
    quit.events = {request};
    {
        SCOPED_TRACE("the death fade");
        GameMain g;
        ASSERT_EQ(g.Init(800, 600, 1, false, 0, 0), 0);
        PlayState& s = GameMainProbe::State(g);
        s.life = 1;
        s.pendingLife = 1;
        // With the enemies asleep nothing but the damage set above acts on the player.
        for (EnemyData* e : EnemyProbe::Enemies(GameMainProbe::Enemies(g))) e->inactive = true;
        ASSERT_TRUE(TurnUntil(g, 5, [&] { return s.flags == FLAG_DEAD; }));
        // A timer of 1 after a turn means that the next one is the last of the fade, the turn
        // under test.
        ASSERT_TRUE(TurnUntil(g, 200, [&] { return s.timer == 1; }));
        EXPECT_EQ(g.Action(SCENE_PLAY, quit), SCENE_QUIT);
        // This proves that the fade really ended in the same turn. Otherwise SCENE_QUIT might only
        // show a quit during an ordinary turn of the fade.
        EXPECT_EQ(s.life, -1) << "the fade ran out in that turn";
        g.Finalize();
    }
    {
        SCOPED_TRACE("the final fade");
        GameMain g;
        ASSERT_EQ(g.Init(800, 600, 29, false, 0, 0), 0);
        PlayState& s = GameMainProbe::State(g);
        ASSERT_EQ(TakeStairs(g), 30);
        OpenBossFight(g, player, 3, 1);
        ASSERT_TRUE(GameMainProbe::EndFight(g));
        ASSERT_TRUE(TurnUntil(g, 400, [&] { return s.bgmHold == 1; }));
        for (int line = 2; line <= 3; line++) {
            // Each closing line is opened by one turn and then reported as ended; the first turn
            // of the wait below starts the final fade.
            ASSERT_EQ(Turn(g), SCENE_PLAY);
            player.SetState(0);
        }
        ASSERT_TRUE(TurnUntil(g, 300, [&] { return s.timer == 1; }));
        EXPECT_EQ(g.Action(SCENE_PLAY, quit), SCENE_QUIT);
        g.Finalize();
    }
}

// A template argument cannot be a string literal, so the path is a named array with static
// storage.
constexpr char kWithoutSeven[] = "img/fonts/floor/7.png";
using PlayWithoutSeven = SceneWindowWithout<kWithoutSeven>;

// A digit that cannot be loaded is reported but does not fail Init. Its slot stays in the glyph
// list as null, so the other glyphs keep their places and the turn has to draw the number around
// the gap.
TEST_F(PlayWithoutSeven, AMissingDigitIsReportedAndTheFloorNumberStillLaysOut) {
    GameMain g;
    int result = -1;
    const std::string out = StdoutOf([&] { result = g.Init(800, 600, 7, false, 0, 0); });
    ASSERT_EQ(result, 0);
    EXPECT_NE(out.find("Gamemain:Number surface Load error img/fonts/floor/7.png\n"), std::string::npos) << out;
    ASSERT_EQ(GameMainProbe::FloorGlyphs(g), 12u);
    EXPECT_EQ(GameMainProbe::FloorGlyph(g, 7), nullptr);
    EXPECT_EQ(g.Action(SCENE_PLAY, PlayInput()), SCENE_PLAY) << "B7F is drawn without its 7";
    g.Finalize();
    g.Finalize();
}

constexpr char kWithoutB[] = "img/fonts/floor/B.png";
using PlayWithoutB = SceneWindowWithout<kWithoutB>;

// Unlike a digit, the letter B is needed for every floor number, so Init gives up with -1. The
// exact command list shows that no sound had been opened by then, and that Finalize still does its
// release after an Init that stopped half way.
TEST_F(PlayWithoutB, AMissingLetterFailsInitAndFinalizeReleasesWhatWasMade) {
    murlo_test::SoundCommandLog effects;
    GameMain g;
    int result = 0;
    const std::string out = StdoutOf([&] { result = g.Init(800, 600, 1, false, 0, 0); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("Gamemain:Number surface Load error img/fonts/floor/B.png\n"), std::string::npos) << out;
    g.Finalize();
    EXPECT_EQ(effects.Commands(), (std::vector<std::string>{"stop all", "close all"}));
    g.Finalize();
}

}  // namespace

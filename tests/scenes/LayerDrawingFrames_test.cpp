// The scenes' frames drawn the fast way (each layer cut into the parts that
// hold pixels, opaque parts unblended, unchanged rows not uploaded again,
// the title's light composed once and scaled as it is drawn;
// the floor without the alpha test that drops none of its texels and with
// fewer material changes) are byte for byte the frames of the plain way (see
// shell/PlainDrawing.h): the same state drawn both ways in one window, the
// whole 800 x 600 buffer read back after each swap. The plain way composes
// and draws everything afresh from the game's state, so a fast frame put
// back or left from a key that misses something the picture shows differs
// from it: each thing a kept view or the kept display is keyed on changes
// alone in some case below.
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "PlayProbe.h"
#include "SceneProbes.h"
#include "SceneWindow.h"
#include "scenes/Endrole.h"
#include "scenes/GameMain.h"
#include "scenes/Title.h"
#include "shell/PlainDrawing.h"
#include "shell/SceneIds.h"
#include "support/RecordingVBMP3.h"

namespace {

const int W = 800, H = 600;

std::vector<unsigned char> FrontBuffer() {
    std::vector<unsigned char> pixels(static_cast<size_t>(W) * H * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A failed assertion leaves the scene's test early: its sounds and music
// are let go all the same, for the tests after it.
struct FinalizedAtEnd {
    GameMain& g;
    ~FinalizedAtEnd() { g.Finalize(); }
};

class LayerFrames : public SceneWindow {
protected:
    void TearDown() override {
        SetPlainDrawing(false);
        SceneWindow::TearDown();
    }

    // `draw` the fast way, then the plain way; both frames must be the same
    // bytes, and show something.
    template <class Draw>
    void ExpectSameBothWays(const std::string& frame, Draw draw, bool black = false) {
        SCOPED_TRACE(frame);
        SetPlainDrawing(false);
        draw();
        const std::vector<unsigned char> fast = FrontBuffer();
        SetPlainDrawing(true);
        draw();
        const std::vector<unsigned char> plain = FrontBuffer();
        SetPlainDrawing(false);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < fast.size(); i += 4) {
            if (fast[i] != plain[i] || fast[i + 1] != plain[i + 1] || fast[i + 2] != plain[i + 2] ||
                fast[i + 3] != plain[i + 3]) {
                if (differ++ == 0) first = i / 4;
            }
        }
        EXPECT_EQ(differ, 0u) << "pixels differ, the first at x " << first % W << ", y " << first / W
                              << " from the bottom";
        size_t lit = 0;
        for (size_t i = 0; i < plain.size(); i += 4) lit += (plain[i] | plain[i + 1] | plain[i + 2]) != 0;
        if (!black) {
            EXPECT_GT(lit, 0u) << "a black frame";
        }
        frames_++;
    }

    // The play scene's last turn drawn again both ways: the fast frame from
    // what the fast way keeps (views, the display's and the paint's textures
    // as the turns left them), the plain one composed and drawn afresh.
    void ExpectPlayFrame(GameMain& g, const std::string& frame, bool black = false) {
        ExpectSameBothWays(frame, [&] { GameMainProbe::Draw(g); }, black);
    }

    // With `heldLife_` set, the floor's enemies cannot end a scripted run
    // early: before each turn the body is given that life back, with no
    // damage pending and no push under way (a hit taken between frames
    // would otherwise kill it, or carry it off the stair, on some floors).
    int Turn(GameMain& g) {
        if (heldLife_ > 0) {
            PlayState& s = GameMainProbe::State(g);
            s.life = heldLife_;
            s.pendingLife = 0;
            s.knockFrames = 0;
        }
        return g.Action(SCENE_PLAY, PlayInput());
    }
    void Turns(GameMain& g, int n) {
        for (int i = 0; i < n; i++) ASSERT_EQ(Turn(g), SCENE_PLAY);
    }
    // Turns until the floor below `floor` is reached (false after 200).
    bool DownFrom(GameMain& g, int floor) {
        for (int i = 0; i < 200 && GameMainProbe::State(g).floor == floor; i++) {
            if (Turn(g) != SCENE_PLAY) return false;
        }
        return GameMainProbe::State(g).floor == floor + 1;
    }

    int frames_ = 0;
    int heldLife_ = 0;
};

// Each menu's picture is kept in its second turn and put back in the next.
TEST_F(LayerFrames, TheTitleAtTurnsOfItsLightFade) {
    Title title;
    ASSERT_EQ(title.Init(W, H, false, true), 0);
    // The light's alpha and direction before the turn steps it, and the menu.
    const struct {
        int alpha;
        bool rising, continueAvailable, spMode;
    } cases[] = {
        {0, true, false, false},    {120, true, false, false}, {250, true, false, false},
        {255, false, true, false},  {130, false, true, true},  {10, false, false, true},
        {0, false, false, false},   {60, true, true, false},
    };
    for (const auto& c : cases) {
        ExpectSameBothWays("light " + std::to_string(c.alpha) + (c.continueAvailable ? ", continue" : "") +
                               (c.spMode ? ", special" : ""),
                           [&] {
                               // The fast way draws the turn three times: the third time the
                               // picture is put back from the second.
                               for (int i = PlainDrawing() ? 2 : 0; i < 3; i++) {
                                   TitleProbe::SetLight(title, c.alpha, c.rising, c.continueAvailable, c.spMode);
                                   ASSERT_EQ(title.Action(SCENE_TITLE), SCENE_TITLE);
                               }
                               if (!PlainDrawing()) {
                                   EXPECT_TRUE(TitleProbe::PictureKept(title));
                               }
                           });
    }
    title.Finalize();
    EXPECT_EQ(frames_, 8);
}

// The fast way draws the light at full strength scaled by the colour's
// alpha; the plain way composes it at the pulse's strength: every strength
// of a whole pulse, up and down, must give the same bytes.
TEST_F(LayerFrames, TheTitleAtEveryStrengthOfItsLight) {
    Title title;
    ASSERT_EQ(title.Init(W, H, true, false), 0);
    int alpha = 0, steps = 0;
    bool rising = true;
    do {
        const int before = alpha;
        const bool up = rising;
        ExpectSameBothWays("light " + std::to_string(before) + (up ? " rising" : " falling"), [&] {
            TitleProbe::SetLight(title, before, up, true, false);
            ASSERT_EQ(title.Action(SCENE_TITLE), SCENE_TITLE);
        });
        Title::StepLight(&alpha, &rising);
        steps++;
    } while ((alpha != 0 || !rising) && steps < 100);
    title.Finalize();
    EXPECT_EQ(frames_, 52) << "a pulse of 26 steps up and 26 down";
}

TEST_F(LayerFrames, ThePlayViewWithEveryHeadUpDisplayElementAndEachPaint) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    const FinalizedAtEnd end{g};
    ASSERT_EQ(g.Init(W, H, 1, true, 0, 0), 0);
    PlayState& s = GameMainProbe::State(g);
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    ExpectPlayFrame(g, "the first play frame: sight, life, magazine, stock, floor number");
    // Each thing the display shows changed alone between two turns, the
    // floor number still at full strength.
    const struct {
        const char* what;
        void (*change)(PlayState&);
    } changes[] = {
        {"a shorter life bar", [](PlayState& st) { st.life = 200; }},
        {"a round fired", [](PlayState& st) { st.ammo -= 1; }},
        {"a smaller magazine", [](PlayState& st) { st.capacity -= 2; }},
        {"the special weapon", [](PlayState& st) { st.weapon = 1; }},
        {"a smaller stock", [](PlayState& st) { st.stock = 25; }},
        {"another floor's number", [](PlayState& st) { st.floor = 2; }},
        {"the first floor's number again", [](PlayState& st) { st.floor = 1; }},
        {"paused", [](PlayState& st) { st.paused = 1; }},
        {"resumed", [](PlayState& st) { st.paused = 0; }},
    };
    for (const auto& c : changes) {
        c.change(s);
        heldLife_ = s.life;
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        ASSERT_GE(s.floorDisp, gamemain_const::FLOOR_FADE_STAT) << c.what;
        ExpectPlayFrame(g, c.what);
    }
    s.ammo = 2;  // empty slots beside full ones
    s.life = 60;
    heldLife_ = 60;
    Turns(g, 150);
    ASSERT_GT(s.floorDisp, 0);
    ExpectPlayFrame(g, "the floor number fading");
    Turns(g, 40);
    ASSERT_EQ(s.floorDisp, 0);
    ExpectPlayFrame(g, "the floor number gone");
    s.paused = true;
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    ExpectPlayFrame(g, "paused");
    s.paused = false;
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    GameMainProbe::ApplyLifePaint(g, PAINT_DAMAGE_FLASH);
    ExpectPlayFrame(g, "the damage flash");
    GameMainProbe::ApplyLifePaint(g, PAINT_FLASH_END);
    ExpectPlayFrame(g, "the damage flash over");

    // The stairs' fade to black, half way and near its end.
    ASSERT_TRUE(GameMainProbe::PlaceOnStairs(g));
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    ASSERT_EQ(s.flags & FLAG_STAIRS, FLAG_STAIRS);
    Turns(g, 50);
    ExpectPlayFrame(g, "the stairs fade at half");
    Turns(g, 45);
    ExpectPlayFrame(g, "the stairs fade near black");

    // The death fade to red and then opaque red.
    ASSERT_TRUE(DownFrom(g, 1));
    heldLife_ = 0;
    s.life = 1;
    s.pendingLife = 1;
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    ASSERT_EQ(s.flags, FLAG_DEAD);
    Turns(g, 20);
    ExpectPlayFrame(g, "the death fade");
    while (s.timer > 70) ASSERT_EQ(Turn(g), SCENE_PLAY);
    ExpectPlayFrame(g, "the death fade opaque");
    g.Finalize();
    EXPECT_EQ(frames_, 10 + static_cast<int>(sizeof changes / sizeof changes[0]));
}

// Paused, and on the stairs, with nothing that moves in sight, a view drawn
// twice is kept and put back in the turns after instead of drawn: the frames
// must be the bytes the drawing gives, at both of the stairs' body heights,
// with an enemy in sight too; a camera moved or turned a little, the grid
// of cells seen otherwise, or an enemy posed otherwise, is drawn afresh.
TEST_F(LayerFrames, KeptViewsWhilePausedAndOnTheStairs) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    const FinalizedAtEnd end{g};
    ASSERT_EQ(g.Init(W, H, 1, true, 0, 0), 0);
    PlayState& s = GameMainProbe::State(g);
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    heldLife_ = s.life;
    for (EnemyData* e : EnemyProbe::Enemies(GameMainProbe::Enemies(g))) e->inactive = true;
    ASSERT_TRUE(EnemyProbe::Bullets(GameMainProbe::Enemies(g)).empty());
    ASSERT_TRUE(GameMainProbe::Shots(g).empty());
    // Each fast frame below must come from a kept view (one more put back),
    // or must not, as `kept` says.
    auto expectFrame = [&](const std::string& frame, bool kept) {
        const unsigned before = GameMainProbe::ViewsPutBack(g);
        ExpectPlayFrame(g, frame);
        EXPECT_EQ(GameMainProbe::ViewsPutBack(g) - before, kept ? 1u : 0u) << frame;
    };

    Turns(g, 40);  // the body has come down onto the floor
    s.paused = true;
    // Each thing a view is drawn from changed alone, from a kept view; only
    // the last changes the grid of cells seen.
    const struct {
        const char* what;
        void (*change)(GameMain&);
        bool cells;
    } changes[] = {
        {"moved a hundredth across", [](GameMain& gm) { GameMainProbe::State(gm).pos[0] += 0.01f; }, false},
        {"a hundredth higher", [](GameMain& gm) { GameMainProbe::State(gm).pos[1] += 0.01f; }, false},
        {"moved a hundredth along", [](GameMain& gm) { GameMainProbe::State(gm).pos[2] -= 0.01f; }, false},
        {"turned by half a degree", [](GameMain& gm) { GameMainProbe::State(gm).yaw += 0.5f; }, false},
        {"looking down by half a degree", [](GameMain& gm) { GameMainProbe::State(gm).pitch += 0.5f; }, false},
        // The grid worked out from outside the map: no cell is seen.
        {"the cells seen from elsewhere",
         [](GameMain& gm) {
             float outside[3] = {-400, 0, 400};
             GameMainProbe::Floor(gm).SetDrawArea(outside, 0);
         },
         true},
    };
    for (const auto& c : changes) {
        // The body's height goes back and forth between two values as it
        // stands: each view drawn, drawn again and kept, then put back.
        Turns(g, 5);
        expectFrame(std::string("paused, from a kept view, before ") + c.what, true);
        std::vector<int> cells;
        GameMainProbe::Floor(g).VisibleCells(&cells);
        c.change(g);
        expectFrame(std::string("paused, ") + c.what, false);
        std::vector<int> after;
        GameMainProbe::Floor(g).VisibleCells(&after);
        EXPECT_EQ(cells != after, c.cells) << c.what;
    }
    // An enemy a step in front of the eye (the test's own: a floor may place
    // none): frozen with the world, its view is kept too; posed otherwise,
    // it is drawn afresh.
    EnemyData* shown = GameMainProbe::AddEnemy(g, 0, s.pos[0], s.pos[2]);
    shown->pos[0] = s.pos[0] + 1.0f * std::sin(s.yaw * 3.14159265f / 180.0f);
    shown->pos[1] = s.pos[1];
    shown->pos[2] = s.pos[2] - 1.5f * std::cos(s.yaw * 3.14159265f / 180.0f);
    Turns(g, 5);
    expectFrame("paused, an enemy in sight, from a kept view", true);
    shown->phase += 45.0f;
    shown->pos[0] += 0.3f;
    expectFrame("paused, the enemy posed otherwise", false);
    shown->inactive = true;
    s.paused = false;

    ASSERT_TRUE(GameMainProbe::PlaceOnStairs(g));
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    ASSERT_EQ(s.flags & FLAG_STAIRS, FLAG_STAIRS);
    Turns(g, 6);
    const float height = s.pos[1];
    expectFrame("the stairs fade from a kept view", true);
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    expectFrame("the stairs fade from a kept view, the turn after", true);
    EXPECT_NE(s.pos[1], height) << "the body's two heights on the stairs";
    Turns(g, 40);
    expectFrame("the stairs fade further on", true);
    g.Finalize();
    EXPECT_EQ(frames_, 5 + 2 * static_cast<int>(sizeof changes / sizeof changes[0]));
}

// The fast way fills the overlay with a paint's colour opaque and scales it
// by the colour's alpha as it is drawn; the plain way fills it at the
// paint's alpha: every alpha of each paint's colour must give the same bytes.
TEST_F(LayerFrames, EveryAlphaOfEachPaint) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    const FinalizedAtEnd end{g};
    ASSERT_EQ(g.Init(W, H, 1, false, 0, 0), 0);
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    // Paint's arguments without the alpha: black (the fades), red (the
    // damage flash and the death fade), white (the last boss's flash).
    const struct {
        const char* name;
        int blue, green, red;
    } colours[] = {{"black", 0, 0, 0}, {"red", 0, 0, 255}, {"white", 255, 255, 255}};
    for (const auto& c : colours) {
        for (int alpha = 1; alpha <= 255; alpha++) {
            GameMainProbe::Paint(g, alpha, c.blue, c.green, c.red);
            ExpectPlayFrame(g, std::string(c.name) + " at " + std::to_string(alpha), c.red == 0 && alpha == 255);
            if (HasFailure()) return;
        }
    }
    g.Finalize();
    EXPECT_EQ(frames_, 3 * 255);
}

// Each boss floor's opening lines, one caption after another in the same
// place, a caption made at the address of the one before it, and the
// caption gone as the fight begins; the last boss's white flash.
TEST_F(LayerFrames, TheBossFloorsCaptionsAndTheLastBossWhiteFlash) {
    murlo_test::RecordingVBMP3 player;
    for (const int floor : {20, 30}) {
        SCOPED_TRACE(floor);
        GameMain g;
        const FinalizedAtEnd end{g};
        ASSERT_EQ(g.Init(W, H, floor - 1, false, 0, 0), 0);
        PlayState& s = GameMainProbe::State(g);
        ASSERT_TRUE(GameMainProbe::PlaceOnStairs(g));
        ASSERT_TRUE(DownFrom(g, floor - 1));
        ASSERT_EQ(GameMainProbe::Enemies(g).StateBoss(), 1);
        ASSERT_TRUE(GameMainProbe::PlaceAtDoor(g));
        ASSERT_EQ(Turn(g), SCENE_PLAY);
        ASSERT_EQ(s.bossDoorLocked, 1);
        Turns(g, 50);
        ASSERT_NE(GameMainProbe::BossText(g), nullptr);
        ExpectPlayFrame(g, "the boss's first line");
        {
            // A freed caption's address may or may not go to the next one:
            // at the same address, the new caption must show all the same.
            SDL_Surface* const first = GameMainProbe::BossText(g);
            ASSERT_TRUE(GameMainProbe::ShowBossLineInPlace(g, BossOfFloor(floor).boss, 2));
            ASSERT_EQ(GameMainProbe::BossText(g), first);
            ASSERT_EQ(Turn(g), SCENE_PLAY);  // the first line's voice plays on: no line is shown
            ASSERT_EQ(GameMainProbe::BossText(g), first);
            ExpectPlayFrame(g, "the second line at the first one's address");
        }
        for (int i = 0; i < 10 && s.frozen != 0; i++) {
            player.SetState(0);
            ASSERT_EQ(Turn(g), SCENE_PLAY);
            ExpectPlayFrame(g, s.frozen != 0 ? "the boss's line " + std::to_string(s.voiceCounter)
                                             : std::string("the fight begun, no caption"));
        }
        ASSERT_EQ(s.frozen, 0) << "the fight begins";
        ASSERT_EQ(GameMainProbe::BossText(g), nullptr);
        if (floor == 30) {
            ASSERT_TRUE(GameMainProbe::EndFight(g));
            for (int i = 0; i < 50 && s.eventLock != 1; i++) ASSERT_EQ(Turn(g), SCENE_PLAY);
            ASSERT_EQ(s.eventLock, 1) << "the collapse begins";
            for (int i = 0; i < 200 && s.timer != 250; i++) ASSERT_EQ(Turn(g), SCENE_PLAY);
            ExpectPlayFrame(g, "the white flash rising");
            while (s.timer > 199) ASSERT_EQ(Turn(g), SCENE_PLAY);
            ExpectPlayFrame(g, "the white flash opaque");
            while (s.timer > 100) ASSERT_EQ(Turn(g), SCENE_PLAY);
            ExpectPlayFrame(g, "the white flash fading");
        }
        g.Finalize();
    }
    EXPECT_EQ(frames_, 3 + 2 + 3 + 2)
        << "two lines on floor 20, one on floor 30, each followed by the fight, and one line in place on each";
}

// An item lying in sight turns by a degree a turn (its age, see
// Enemy::ImpacttoPlayer): a turn whose drawing is skipped under an opaque
// paint turns it as a drawn one does, and drawing it again turns it no more.
TEST_F(LayerFrames, AnItemInSightTurnsUnderEveryPaintAsWhenDrawn) {
    murlo_test::RecordingVBMP3 player;
    GameMain g;
    const FinalizedAtEnd end{g};
    ASSERT_EQ(g.Init(W, H, 1, false, 0, 0), 0);
    PlayState& s = GameMainProbe::State(g);
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    heldLife_ = s.life;
    Turns(g, 40);  // the body has come down onto the floor
    for (EnemyData* e : EnemyProbe::Enemies(GameMainProbe::Enemies(g))) e->inactive = true;
    // Paused, nothing else moves: a meat a step and a half in front of the
    // eye, dropped by an enemy of the test's own (a floor may place none),
    // its body out of sight under the floor.
    s.paused = true;
    EnemyData* dropper = GameMainProbe::AddEnemy(g, 0, s.pos[0], s.pos[2]);
    dropper->pos[0] = s.pos[0] + 1.5f * std::sin(s.yaw * 3.14159265f / 180.0f);
    dropper->pos[1] = -6.0f;
    dropper->pos[2] = s.pos[2] - 1.5f * std::cos(s.yaw * 3.14159265f / 180.0f);
    dropper->hasItem = true;
    dropper->itemKind = MURLO_COMMON::ITEM_MEAT;
    dropper->itemSpin = 0;
    ASSERT_EQ(Turn(g), SCENE_PLAY);
    // The item shows: turned otherwise, it is drawn otherwise.
    GameMainProbe::Draw(g);
    const std::vector<unsigned char> shown = FrontBuffer();
    dropper->itemSpin += 45;
    GameMainProbe::Draw(g);
    dropper->itemSpin -= 45;
    ASSERT_TRUE(FrontBuffer() != shown) << "the item is not in sight";

    const struct {
        const char* what;
        int alpha, blue, green, red;
    } paints[] = {{"no paint", 0, 0, 0, 0},
                  {"a damage flash", 85, 0, 0, 255},
                  {"opaque red", 255, 0, 0, 255},
                  {"opaque black", 255, 0, 0, 0},
                  {"opaque white", 255, 255, 255, 255},
                  {"no paint again", 0, 0, 0, 0}};
    const int turns = 5;
    for (const auto& p : paints) {
        GameMainProbe::Paint(g, p.alpha, p.blue, p.green, p.red);
        const float before = dropper->itemSpin;
        Turns(g, turns);
        EXPECT_FLOAT_EQ(dropper->itemSpin - before, static_cast<float>(turns)) << p.what;
        ExpectPlayFrame(g, std::string("the item after turns under ") + p.what, p.alpha == 255 && p.red == 0);
        EXPECT_FLOAT_EQ(dropper->itemSpin - before, static_cast<float>(turns)) << p.what << ", drawn again";
    }
    g.Finalize();
}

TEST_F(LayerFrames, TheEndingsPages) {
    Endrole ending;
    ASSERT_EQ(ending.Init(W, H, 120, 100), 0);
    const struct {
        int page, timer;
    } cases[] = {{0, 290}, {0, 150}, {3, 20}, {Endrole::MaxPage, 200}};
    for (const auto& c : cases) {
        ExpectSameBothWays("page " + std::to_string(c.page) + " at " + std::to_string(c.timer), [&] {
            EndroleProbe::SetPage(ending, c.page, c.timer);
            ASSERT_EQ(ending.Action(SCENE_ENDING), SCENE_ENDING);
        });
    }
    ending.Finalize();
    EXPECT_EQ(frames_, 4);
}

}  // namespace

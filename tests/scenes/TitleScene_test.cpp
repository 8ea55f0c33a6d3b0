// The real title in a window of the test process: what its Init makes and
// what Finalize releases, after a success and after each kind of failure.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "SceneProbes.h"
#include "SceneWindow.h"
#include "platform/SoundCommand.h"
#include "scenes/Title.h"
#include "shell/SceneIds.h"
#include "support/RecordingVBMP3.h"

namespace {

// The missing-icon test sends this same text itself, and every later close names the alias given
// at its end.
const char* const OPEN_SP = "open \"SE/sp-bullet-get.wav\" alias sp-bullet-get";

class TitleWindow : public SceneWindow {};

using scene_test::Picture;
using scene_test::Point;

// The largest difference of one colour channel between two pixels.
int Distance(const scene_test::Rgba& a, const scene_test::Rgba& b) {
    // Alpha takes no part. Channel differences of 5, 60 and 5 give 60, which does not pass a
    // margin of 60 because LitPoints asks for more.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Points where the light picture is opaque and every pixel around them differs
// from every pixel of the title picture around them by more than `margin`, so
// that a screenshot tells which of the two (or what blend) shows there.
std::vector<Point> LitPoints(const Picture& title, const Picture& light, int margin) {
    // The points come out row by row, on a grid of every fifth pixel. Starting at 1 and stopping
    // one short of the far edge keeps the 3 by 3 block around each point inside the light picture.
    // The bounds come from the light alone, so the title must be at least as large.
    std::vector<Point> points;
    for (int y = 1; y + 1 < light.height; y += 5) {
        for (int x = 1; x + 1 < light.width; x += 5) {
            bool usable = true;
            for (int i = 0; i < 9 && usable; i++) {
                // The index i walks the block: 0 is (-1, -1), 4 the point itself, 8 is (+1, +1).
                const scene_test::Rgba& lit = light.at(x + i % 3 - 1, y + i / 3 - 1);
                usable = lit.a == 255;
                for (int j = 0; j < 9 && usable; j++) {
                    // Each light pixel is held against all nine title pixels, not just the one
                    // beneath it, so up to 81 pairs are compared. The first failure ends both
                    // loops.
                    usable = Distance(lit, title.at(x + j % 3 - 1, y + j / 3 - 1)) > margin;
                }
            }
            if (usable) points.push_back({x, y});
        }
    }
    return points;
}

// The screen the title should show with the light layer at `alpha`: the light
// blended by its alpha over the opaque title picture.
Picture Blend(const Picture& title, const Picture& light, int alpha) {
    Picture blended = title;
    // The two pictures are matched by index, so they must have the same dimensions.
    for (size_t i = 0; i < blended.pixels.size(); i++) {
        scene_test::Rgba& p = blended.pixels[i];
        const scene_test::Rgba& l = light.pixels[i];
        // The light's own alpha only decides whether a pixel takes part: 0 leaves the title as it
        // is, anything else gets the full layer alpha.
        const int a = l.a == 0 ? 0 : alpha;
        // Integer division rounds down: light 200 over title 100 at alpha 130 is (26000 + 12500) /
        // 255 = 150.
        p.r = (l.r * a + p.r * (255 - a)) / 255;
        p.g = (l.g * a + p.g * (255 - a)) / 255;
        p.b = (l.b * a + p.b * (255 - a)) / 255;
    }
    return blended;
}

// Checks the pulse twice at three moments: the alpha held by the scene, then a grab of the window
// against a picture blended here from the same alpha.
TEST_F(TitleWindow, TheLightLayerPulsesOverTheTitlePictureOnScreen) {
    const Picture title = scene_test::LoadPicture("img/MURLO-title.png");
    const Picture light = scene_test::LoadPicture("img/MURLO-title-light.png");
    ASSERT_EQ(title.width, 800);
    ASSERT_EQ(light.width, 800);
    const std::vector<Point> points = LitPoints(title, light, 60);
    ASSERT_GT(points.size(), 100u) << "the light differs from the picture under it";

    Title scene;
    ASSERT_EQ(scene.Init(800, 600, false, false), 0);
    // Turns from entry and the light's alpha after them.
    const struct {
        // Counted from entry, not from the case before. The figures fit steps of 10 kept within 0
        // to 255: 13 turns give 130, 26 would give 260 and stop at 255, and 26 more lead back to
        // 0.
        int turns;
        int alpha;
    } cases[] = {{13, 130}, {26, 255}, {52, 0}};
    // Carried across the cases, so a single scene runs on: 13 turns, then 13 more, then 26 more.
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "after " << c.turns << " turns");
        for (; done < c.turns; done++) ASSERT_EQ(scene.Action(SCENE_TITLE), SCENE_TITLE);
        ASSERT_EQ(TitleProbe::LightAlpha(scene), c.alpha);
        const Picture expected = Blend(title, light, c.alpha);
        const Picture shot = scene_test::GrabWindow(WindowId());
        ASSERT_EQ(shot.width, 800);
        ASSERT_EQ(shot.height, 600);
        size_t shown = 0;
        for (const Point& p : points) {
            if (scene_test::ShowsNear(shot, p.x, p.y, expected, p.x, p.y, 10)) shown++;
        }
        // More than 95 percent must match, reckoned without division: of 200 points 191 pass
        // (19100 > 19000) and 190 do not.
        EXPECT_GT(shown * 100, points.size() * 95) << shown << " of " << points.size();
    }
    scene.Finalize();
}

TEST_F(TitleWindow, EscapeThroughActionQuitsAtOnceWithoutDrawing) {
    Title title;
    ASSERT_EQ(title.Init(800, 600, true, false), 0);
    ASSERT_EQ(title.Action(SCENE_TITLE), SCENE_TITLE);
    // One turn moves the light off 0, so the later check for 10 can tell a turn that stopped early
    // from one that moved it again.
    ASSERT_EQ(TitleProbe::LightAlpha(title), 10);

    SDL_Event click = scene_test::Click(100, 550);
    SDL_Event escape = scene_test::Key(SDLK_ESCAPE);
    ASSERT_EQ(SDL_PushEvent(&click), 0);
    ASSERT_EQ(SDL_PushEvent(&escape), 0);
    ASSERT_EQ(SDL_PushEvent(&click), 0);
    EXPECT_EQ(title.Action(SCENE_TITLE), SCENE_QUIT) << "Esc wins over the click before it";
    EXPECT_EQ(TitleProbe::LightAlpha(title), 10) << "the turn ends before the light moves";
    SDL_Event left;
    ASSERT_EQ(SDL_PollEvent(&left), 1) << "the click after Esc stays queued";
    EXPECT_EQ(left.type, SDL_MOUSEBUTTONDOWN);
    title.Finalize();
}

TEST_F(TitleWindow, UnlockedTitleOpensItsSoundAndMusicAndFinalizeReleasesBoth) {
    // Both recorders are declared before the scene, so they are destroyed after it.
    murlo_test::RecordingVBMP3 player;
    murlo_test::SoundCommandLog effects;
    Title title;
    ASSERT_EQ(title.Init(800, 600, false, true), 0);
    ASSERT_FALSE(effects.Entries().empty());
    EXPECT_EQ(effects.Entries()[0].first, OPEN_SP);
    EXPECT_EQ(effects.Entries()[0].second, 0);
    // The whole list is compared, so an extra, absent or reordered player call fails the test.
    const std::vector<std::string> start = {"vbmp3_init", "vbmp3_setVbmp3Option 30 20 5 0",
                                            "vbmp3_setSoftVolume 100 100",
                                            "vbmp3_open sounds/Murlo_title.mp3", "vbmp3_play"};
    EXPECT_EQ(player.Calls(), start);
    EXPECT_EQ(title.Action(SCENE_TITLE), SCENE_TITLE);
    EXPECT_EQ(TitleProbe::LightAlpha(title), 10);

    // Entering again finalises first: the alias is closed before it reopens.
    effects.Clear();
    ASSERT_EQ(title.Init(800, 600, true, true), 0);
    ASSERT_GE(effects.Commands().size(), 2u);
    EXPECT_EQ(effects.Commands()[0], "close sp-bullet-get");
    EXPECT_EQ(effects.Commands()[1], OPEN_SP);
    EXPECT_EQ(TitleProbe::LightAlpha(title), 0) << "the pulse restarts on every entry";
    EXPECT_TRUE(title.getUseContinue()) << "the continue item is preselected when available";

    // Emptied so that what follows is Finalize's work alone. The player's list is not emptied
    // again before the second Finalize, so an unchanged list proves that no call was added.
    effects.Clear();
    player.Clear();
    title.Finalize();
    EXPECT_EQ(effects.Commands(), std::vector<std::string>{"close sp-bullet-get"});
    const std::vector<std::string> release = {"vbmp3_stop", "vbmp3_close", "vbmp3_free"};
    EXPECT_EQ(player.Calls(), release);
    title.Finalize();
    EXPECT_EQ(player.Calls(), release) << "a second Finalize does nothing";
}

TEST_F(TitleWindow, FailedMusicOpenFailsInitAndFinalizeReleasesTheSoundAndPlayer) {
    murlo_test::RecordingVBMP3 player;
    murlo_test::SoundCommandLog effects;
    Title title;
    ASSERT_EQ(title.Init(800, 600, false, false), 0);  // binds the recording player
    title.Finalize();
    // An open result of 0 counts as failure, and the 4 set next must reappear at the end of the
    // printed line.
    player.SetOpenResult(0);
    player.SetLastErrorNo(4);
    int result = 0;
    const std::string out = StdoutOf([&] { result = title.Init(800, 600, false, true); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("Gamemain:BGM Load Error:4\n"), std::string::npos) << out;
    // Drops what the failed Init sent. The close seen afterwards is therefore Finalize's: this
    // failure leaves the sound open until then, unlike a missing icon.
    effects.Clear();
    player.Clear();
    title.Finalize();
    EXPECT_EQ(effects.Commands(), std::vector<std::string>{"close sp-bullet-get"});
    EXPECT_EQ(player.Calls(), (std::vector<std::string>{"vbmp3_stop", "vbmp3_close", "vbmp3_free"}));
    EXPECT_FALSE(TitleProbe::Initialized(title));
}

// A named array because a string literal cannot be a template argument.
constexpr char kTitleWithoutIconFile[] = "img/bullet_sp.png";
using TitleWithoutIcon = SceneWindowWithout<kTitleWithoutIconFile>;

TEST_F(TitleWithoutIcon, AMissingIconFailsInitAndClosesTheSoundItOpened) {
    murlo_test::SoundCommandLog effects;
    Title title;
    int result = 0;
    const std::string out = StdoutOf([&] { result = title.Init(800, 600, false, true); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("png load error:img/bullet_sp.png\nTitle:title SpBullet load error\n"),
              std::string::npos)
        << out;
    // Nothing was cleared and Finalize has not run, so Init itself sent the close.
    EXPECT_EQ(effects.Commands(), (std::vector<std::string>{OPEN_SP, "close sp-bullet-get"}));
    // The alias is free again: nothing of the failed entry stays open.
    EXPECT_EQ(SendSoundCommand(OPEN_SP), 0);
    // Undoes the open made by the test just above.
    SendSoundCommand("close sp-bullet-get");
    title.Finalize();

    // Without the special mode the icon is never needed.
    EXPECT_EQ(title.Init(800, 600, false, false), 0);
    title.Finalize();
}

constexpr char kTitleWithoutContinueItemFile[] = "img/fonts/continue.png";
using TitleWithoutContinueItem = SceneWindowWithout<kTitleWithoutContinueItemFile>;

TEST_F(TitleWithoutContinueItem, InitFailsWithItsLineAndFinalizeReleasesTheRest) {
    murlo_test::SoundCommandLog effects;
    Title title;
    int result = 0;
    const std::string out = StdoutOf([&] { result = title.Init(800, 600, true, true); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("Title:title text img 2 Load error\n"), std::string::npos) << out;
    // The failed scene still counts as initialized, which leaves the release to Finalize. The null
    // pointers below show that it happened.
    EXPECT_TRUE(TitleProbe::Initialized(title));
    effects.Clear();
    title.Finalize();
    EXPECT_EQ(effects.Commands(), std::vector<std::string>{"close sp-bullet-get"});
    EXPECT_EQ(TitleProbe::Work(title), nullptr);
    EXPECT_EQ(TitleProbe::SpBulletImg(title), nullptr);
}

}  // namespace

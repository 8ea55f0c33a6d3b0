// The real title in a window of the test process: what its Init makes and
// what Finalize releases, after a success and after each kind of failure.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneProbes.h"
#include "SceneWindow.h"
#include "platform/SoundCommand.h"
#include "scenes/Title.h"
#include "shell/SceneIds.h"
#include "support/RecordingVBMP3.h"

namespace {

const char* const OPEN_SP = "open \"SE/sp-bullet-get.wav\" alias sp-bullet-get";

class TitleWindow : public SceneWindow {};

TEST_F(TitleWindow, UnlockedTitleOpensItsSoundAndMusicAndFinalizeReleasesBoth) {
    murlo_test::RecordingVBMP3 player;
    murlo_test::SoundCommandLog effects;
    Title title;
    ASSERT_EQ(title.Init(800, 600, false, true), 0);
    ASSERT_FALSE(effects.Entries().empty());
    EXPECT_EQ(effects.Entries()[0].first, OPEN_SP);
    EXPECT_EQ(effects.Entries()[0].second, 0);
    const std::vector<std::string> start = {"vbmp3_init", "vbmp3_setVbmp3Option 30 20 5 0",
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
    player.SetOpenResult(0);
    player.SetLastErrorNo(4);
    int result = 0;
    const std::string out = StdoutOf([&] { result = title.Init(800, 600, false, true); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("Gamemain:BGM Load Error:4\n"), std::string::npos) << out;
    effects.Clear();
    player.Clear();
    title.Finalize();
    EXPECT_EQ(effects.Commands(), std::vector<std::string>{"close sp-bullet-get"});
    EXPECT_EQ(player.Calls(), (std::vector<std::string>{"vbmp3_stop", "vbmp3_close", "vbmp3_free"}));
    EXPECT_FALSE(TitleProbe::Initialized(title));
}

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
    EXPECT_EQ(effects.Commands(), (std::vector<std::string>{OPEN_SP, "close sp-bullet-get"}));
    // The alias is free again: nothing of the failed entry stays open.
    EXPECT_EQ(SendSoundCommand(OPEN_SP), 0);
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
    EXPECT_TRUE(TitleProbe::Initialized(title));
    effects.Clear();
    title.Finalize();
    EXPECT_EQ(effects.Commands(), std::vector<std::string>{"close sp-bullet-get"});
    EXPECT_EQ(TitleProbe::Work(title), nullptr);
    EXPECT_EQ(TitleProbe::SpBulletImg(title), nullptr);
}

}  // namespace

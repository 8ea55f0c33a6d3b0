// The music's volume after a boss fight left half way: the floor-10 boss's
// collapse plays its music at half volume, and the player is left there by
// Esc or by a death whose fade ends inside the collapse. The title that
// follows and a new game's first floor play at full volume again, as the
// game's own MP3 player keeps it and as it has the mixer mix the track.
#include <gtest/gtest.h>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SaveRecord;
using seam_test::SeamRun;

// Sends "volume" and returns what it logged.
std::string Volume(SeamRun& run) {
    const size_t from = run.LogLines().size();
    if (!run.Command("volume")) return "";
    const std::string line = run.WaitLog(" volume ", 10s, from);
    return line.empty() ? line : line.substr(line.find("volume "));
}

struct LeaveCase {
    const char* name;
    bool death;  // leave by a death (else by Esc)
};

TEST(BossMusicVolume, TheTitleAndANewGamePlayAtFullVolumeAfterACollapseWasLeft) {
    const LeaveCase cases[] = {{"a death during the collapse", true}, {"Esc during the collapse", false}};
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeamRun run;
        // Saved on floor 9: the continued run's stairs lead to the first boss.
        ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), SaveRecord(9, 50, 40, false)));
        ASSERT_TRUE(run.Start());
        ASSERT_NE(run.WaitLog("title init 0", 30s), "");
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Click(600, 550));
        size_t at = 0;
        ASSERT_NE(run.WaitLog("play init 0 floor 9", 20s, 0, &at), "");
        ASSERT_TRUE(run.Command("guard"));
        ASSERT_TRUE(run.Command("stairs"));
        ASSERT_NE(run.WaitLog("floor 10", 30s, at, &at), "");
        ASSERT_TRUE(run.Command("door"));
        ASSERT_NE(run.WaitLog("mp3 vbmp3_open sounds/Ancient_MurderLp.mp3 = 1", 60s, at, &at), "")
            << "the opening lines end and the fight begins";

        ASSERT_TRUE(run.Command("killboss"));
        ASSERT_NE(run.WaitLog("mp3 vbmp3_setSoftVolume 50 50", 10s, at, &at), "");
        ASSERT_EQ(Volume(run), "volume 50 50 mixer 64") << "the collapse plays at half volume";
        if (c.death) {
            ASSERT_TRUE(run.Command("die"));
            ASSERT_NE(run.WaitLog(" dead", 10s, at), "");
        } else {
            ASSERT_TRUE(run.Key("Escape"));
        }
        size_t left = 0;
        ASSERT_NE(run.WaitLog("play action 1", 20s, at, &left), "");
        const std::vector<std::string> lines = run.LogLines();
        for (size_t i = at; i < left; ++i) {
            ASSERT_EQ(lines[i].find("vbmp3_setSoftVolume 0 0"), std::string::npos)
                << "the boss was gone before play was left: " << lines[i];
        }

        ASSERT_NE(run.WaitLog("title init 0", 20s, left), "");
        EXPECT_EQ(Volume(run), "volume 100 100 mixer 128") << "the title's music";
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Click(100, 550));
        ASSERT_NE(run.WaitLog("play init 0 floor 1 ", 20s, left, &at), "");
        EXPECT_NE(run.WaitLog("mp3 vbmp3_open sounds/MOT_1.mp3 = 1", 10s, left), "");
        EXPECT_EQ(Volume(run), "volume 100 100 mixer 128") << "a new game's first floor";

        ASSERT_TRUE(run.Key("Escape"));
        ASSERT_NE(run.WaitLog("play action 1", 20s, at, &at), "");
        ASSERT_NE(run.WaitLog("title init 0", 20s, at), "");
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Key("Escape"));
        EXPECT_EQ(run.Wait(20s), 0) << run.Stdout();
    }
}

}  // namespace

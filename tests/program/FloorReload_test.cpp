// Files that play opens only on a later floor, broken (missing, or cut to
// half) in the game directory before the program starts: the run continues
// on the floor before, says nothing there, and goes down; the file fails
// only when that floor loads it. A track or a boss line's word image that
// fails ends the program with status 1, after its message; a wall set that
// fails is reported and the floor plays on with the textures it has; what
// is left of a cut MP3 opens and plays.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SeamRun;

struct ReloadCase {
    const char* name;
    const char* path;
    bool half;        // cut to half its size; otherwise missing
    int floor;        // the floor that loads it
    bool door;        // loaded once the boss room's door closes behind the player
    bool fatal;       // the turn that loads it ends the program
    const char* awaited;  // when it plays on: the log line of its load, if any
    std::vector<std::string> said;  // everything the program prints from then on
};

void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.name; }

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += (all.empty() ? "" : " | ") + l;
    return all;
}

class FloorReload : public testing::TestWithParam<ReloadCase> {};

TEST_P(FloorReload, FailsOnlyWhereItIsLoaded) {
    const ReloadCase& c = GetParam();
    SeamRun run({c.path});
    if (c.half) {
        std::string bytes = murlo_test::ReadFile(std::string(MURLO_GAME_DIR) + "/" + c.path);
        ASSERT_GT(bytes.size(), 2u) << c.path;
        bytes.resize(bytes.size() / 2);
        ASSERT_TRUE(murlo_test::WriteFile(run.Dir() / c.path, bytes));
    }
    // Continued from the floor before: play starts on the first floor of
    // that floor's music segment, which opens nothing of the next floor's.
    ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), seam_test::SaveRecord(c.floor - 1, 0, 0, false)));
    // The game's own MP3 player, which fails on a file it cannot open.
    ASSERT_TRUE(run.Start());

    ASSERT_NE(run.WaitLog("title init 0", 30s), "") << run.Stdout();
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Click(600, 550));  // continue
    size_t at = 0;
    ASSERT_NE(run.WaitLog("play init 0 floor " + std::to_string(c.floor - 1), 30s, 0, &at), "") << run.Stdout();
    const size_t playing = at;
    ASSERT_TRUE(run.Command("guard"));
    ASSERT_TRUE(run.Command("stairs"));
    EXPECT_EQ(Joined(run.Messages()), "") << "nothing said on the floor before";

    ASSERT_NE(run.WaitLog("floor " + std::to_string(c.floor), 30s, at, &at), "") << run.Stdout();
    if (c.door) {
        ASSERT_NE(run.Mark(), "");
        EXPECT_EQ(Joined(run.Messages()), "") << "nothing said on arrival, before the door";
        ASSERT_TRUE(run.Command("door"));
    }

    if (c.fatal) {
        EXPECT_NE(run.WaitLog("play action -1", 10s, at), "") << Joined(run.Messages());
        EXPECT_EQ(run.Wait(10s), 1) << "no crash, no hang: status 1\n" << run.Stderr();
    } else {
        // Still turning in play, with what it could load.
        if (c.awaited != nullptr) {
            EXPECT_NE(run.WaitLog(c.awaited, 30s, playing), "") << c.awaited;
        }
        const std::string mark = run.Mark();
        EXPECT_NE(mark.find(" scene 2"), std::string::npos) << mark;
        EXPECT_TRUE(run.Key("Escape"));
        EXPECT_NE(run.WaitLog("title init 0", 30s, at), "");
        EXPECT_NE(run.Mark(), "");
        EXPECT_TRUE(run.Key("Escape"));
        EXPECT_EQ(run.Wait(20s), 0) << run.Stderr();
    }
    EXPECT_EQ(Joined(run.Messages()), Joined(c.said));
}

// The error number of the game's own player for a file it cannot open.
const std::string kMissingTrack = "Gamemain:BGM Load Error:4";
// The image reader's own line: no file, or a file whose data ends early.
const std::string kNoFile = "file open error";
const std::string kCutShort = "png error";

const ReloadCase kCases[] = {
    {"TrackOfFloor6Missing", "sounds/MOT_2.mp3", false, 6, false, true, nullptr, {kMissingTrack}},
    // What is left of an MP3 stream still plays.
    {"TrackOfFloor6Half", "sounds/MOT_2.mp3", true, 6, false, false, "mp3 vbmp3_open sounds/MOT_2.mp3 = 1", {}},
    {"WallOfFloor6Missing", "img/walls/clay.png", false, 6, false, false, nullptr,
     {kNoFile, "dungeon:img/walls/clay.png load error"}},
    {"WallOfFloor6Half", "img/walls/clay.png", true, 6, false, false, nullptr,
     {kCutShort, "dungeon:img/walls/clay.png load error"}},
    {"BossWordMissing", "img/fonts/boss1-word1.png", false, 10, true, true, nullptr,
     {kNoFile, "png load error:img/fonts/boss1-word1.png", "Gamemain:Text surface Load error"}},
    {"BossWordHalf", "img/fonts/boss1-word1.png", true, 10, true, true, nullptr,
     {kCutShort, "png load error:img/fonts/boss1-word1.png", "Gamemain:Text surface Load error"}},
    {"BossVoiceMissing", "SE/enemy/boss1-voice1.mp3", false, 10, true, true, nullptr, {kMissingTrack}},
    {"BossVoiceHalf", "SE/enemy/boss1-voice1.mp3", true, 10, true, false,
     "mp3 vbmp3_open SE/enemy/boss1-voice1.mp3 = 1", {}},
};

INSTANTIATE_TEST_SUITE_P(Later, FloorReload, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

}  // namespace

// A whole run of the real loop and scenes (murlo-seam, unpaced under Xvfb,
// the recording MP3 player standing in for the music and the lines): the
// title, a new game, every floor from 1 to 30 with each floor change and
// each boss sequence with its lines, the ending's pages and result, the
// title again with the save written and the special mode earned; then a
// run continued from a saved floor with the special mode switched on.
// The seam only places the player and ends fights; the clicks and keys are
// real X events.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "SeamRun.h"
#include "scenes/PlayRules.h"

namespace {

using namespace std::chrono_literals;
using scene_test::Picture;
using seam_test::SaveHex;
using seam_test::SaveRecord;
using seam_test::SeamRun;

const std::string kImg = std::string(MURLO_GAME_DIR) + "/img/";

// Every floor made from the same second (MURLO_SEAM_FLOORSEED): the same
// floors in every run, the first of them with enemies on it.
std::map<std::string, std::string> RecordingPlayer() {
    return {{"MURLO_SEAM_VBMP3", std::string(MURLO_TEST_LIB_DIR) + "/libvbmp3_recording.so"},
            {"MURLO_SEAM_FLOORSEED", "0"}};
}

// The enemies every floor of the log placed, as the seam reports them.
long long PlacedOnEveryFloor(const SeamRun& run) {
    long long placed = 0;
    for (const std::string& line : run.LogLines()) placed += std::max(0, seam_test::PlacedOf(line));
    return placed;
}

// The share of an image's opaque pixels (every `step`) that the screen shows
// at (left, top), within `tolerance` per channel.
double Shows(const Picture& shot, const Picture& image, int left, int top, int step, int tolerance) {
    if (shot.width < 800 || shot.height < 600 || image.empty()) return 0;
    int tried = 0, shown = 0;
    for (int y = 1; y + 1 < image.height; y += step) {
        for (int x = 1; x + 1 < image.width; x += step) {
            if (image.at(x, y).a < 255) continue;
            ++tried;
            if (scene_test::ShowsNear(shot, left + x, top + y, image, x, y, tolerance)) ++shown;
        }
    }
    return tried > 0 ? static_cast<double>(shown) / tried : 0;
}

bool Lit(const Picture& shot) {
    long sum = 0;
    for (const auto& p : shot.pixels) sum += p.r + p.g + p.b;
    return !shot.empty() && sum > static_cast<long>(shot.pixels.size()) * 6;
}

// Takes screenshots until `done` holds for one.
Picture ScreenWhen(SeamRun& run, const std::function<bool(const Picture&)>& done) {
    Picture shot;
    for (murlo_test::ProgramDeadline deadline = run.Deadline(20s); !deadline.Passed();) {
        shot = run.Screenshot();
        if (done(shot)) return shot;
        std::this_thread::sleep_for(100ms);
    }
    return shot;
}

TEST(WholeRun, TitleToEndingAndBackThenAContinuedRunInTheSpecialMode) {
    const Picture title = scene_test::LoadPicture(kImg + "MURLO-title.png");
    const Picture staff1 = scene_test::LoadPicture(kImg + "staff/1.png");
    const Picture pushF = scene_test::LoadPicture(kImg + "fonts/push-F.png");
    ASSERT_FALSE(title.empty());

    SeamRun run;
    ASSERT_TRUE(run.Start(RecordingPlayer()));
    // Title: the picture on screen, its music, the first save written.
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    EXPECT_NE(run.WaitLog("mp3 vbmp3_open sounds/Murlo_title.mp3", 10s), "");
    EXPECT_NE(run.WaitLog("save " + SaveHex(1, 0, 0, false), 10s), "");
    EXPECT_GT(Shows(ScreenWhen(run, [&](const Picture& s) { return Shows(s, title, 0, 0, 37, 40) > 0.6; }), title,
                    0, 0, 37, 40),
              0.6);
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Click(100, 550));
    size_t from = 0;
    ASSERT_NE(run.WaitLog("play init 0 floor 1 total 0 kills 0", 20s, 0, &from), "");
    ASSERT_NE(run.WaitLog("mp3 vbmp3_open sounds/MOT_1.mp3", 10s, from), "");
    ASSERT_TRUE(run.Command("guard"));
    ASSERT_TRUE(run.Command("tracks 20"));
    EXPECT_TRUE(Lit(ScreenWhen(run, Lit))) << "the first floor is drawn";

    for (int floor = 1; floor < 30; ++floor) {
        SCOPED_TRACE("floor " + std::to_string(floor));
        const BossFloor here = BossOfFloor(floor);
        if (here.boss == 0) {
            ASSERT_TRUE(run.Command("killall"));
        }
        ASSERT_TRUE(run.Command("stairs"));
        size_t at = 0;
        ASSERT_NE(run.WaitLog("se play downstairs", 20s, from, &at), "");
        ASSERT_NE(run.WaitLog("floor " + std::to_string(floor + 1), 30s, at, &at), "") << run.Stdout();
        from = at;
        const char* track = FloorChangeMusic(floor + 1);
        if (track != nullptr && BossOfFloor(floor + 1).boss == 0) {
            EXPECT_NE(run.WaitLog(std::string("mp3 vbmp3_open ") + track, 10s, from), "");
        }
        const BossFloor boss = BossOfFloor(floor + 1);
        if (boss.boss == 0) continue;

        // The boss floor: through the start cell's door, the room locks and
        // the boss speaks its opening lines, each with its words in the middle
        // of the screen (looked at on the first boss's, which stay until the
        // test ends each line), then its music starts the fight.
        const bool look = boss.boss == 1;
        if (look) {
            ASSERT_TRUE(run.Command("tracks 0"));
        }
        ASSERT_TRUE(run.Command("door"));
        ASSERT_NE(run.WaitLog("se play door-open", 10s, from, &at), "");
        for (int line = 1; line <= boss.openingLines; ++line) {
            ASSERT_NE(run.WaitLog("mp3 vbmp3_open " + BossVoicePath(boss.boss, line), 30s, at, &at), "")
                << "opening line " << line;
            if (!look) continue;
            const Picture words = scene_test::LoadPicture(std::string(MURLO_GAME_DIR) + "/" + BossWordPath(1, line));
            ASSERT_FALSE(words.empty());
            const int left = (800 - words.width) / 2, top = (600 - words.height) / 2;
            EXPECT_GT(Shows(ScreenWhen(run, [&](const Picture& s) { return Shows(s, words, left, top, 3, 60) > 0.7; }),
                            words, left, top, 3, 60),
                      0.7)
                << "the words of line " << line;
            ASSERT_TRUE(run.Command("endtrack"));
        }
        if (look) {
            ASSERT_TRUE(run.Command("tracks 20"));
        }
        ASSERT_NE(run.WaitLog(std::string("mp3 vbmp3_open ") + boss.music, 30s, at, &at), "");
        ASSERT_TRUE(run.Command("killboss"));
        for (int line = boss.openingLines + 1; line <= boss.lastClosingLine; ++line) {
            ASSERT_NE(run.WaitLog("mp3 vbmp3_open " + BossVoicePath(boss.boss, line), 60s, at, &at), "")
                << "closing line " << line;
        }
        if (boss.after != nullptr) {
            ASSERT_NE(run.WaitLog("se play door-unlock", 30s, at, &at), "");
            ASSERT_NE(run.WaitLog(std::string("mp3 vbmp3_open ") + boss.after, 10s, at, &at), "");
        }
        from = at;
    }

    // The last boss beaten: the final fade, then the ending with the run's share.
    size_t at = 0;
    std::string ending = run.WaitLog("ending init 0 total ", 60s, from, &at);
    ASSERT_NE(ending, "") << run.Stdout();
    int total = 0, kills = 0;
    ASSERT_EQ(std::sscanf(ending.c_str(), "%*d ending init 0 total %d kills %d", &total, &kills), 2) << ending;
    // The seam killed every enemy of the normal floors: all that they placed.
    ASSERT_GT(PlacedOnEveryFloor(run), 0) << "the run meets enemies";
    EXPECT_EQ(total, PlacedOnEveryFloor(run));
    ASSERT_EQ(kills, total) << "the seam killed every enemy of the normal floors";
    EXPECT_NE(run.WaitLog("mp3 vbmp3_open sounds/quiet_snow_field.mp3", 10s, at), "");
    EXPECT_GT(Shows(ScreenWhen(run, [&](const Picture& s) { return Shows(s, staff1, 0, 0, 29, 40) > 0.8; }), staff1,
                    0, 0, 29, 40),
              0.8)
        << "the first staff page fades in";
    // Fourteen pages turned by clicks, then the result page with the hint.
    for (int page = 0; page < 14; ++page) ASSERT_TRUE(run.Click(400, 300));
    EXPECT_GT(Shows(ScreenWhen(run, [&](const Picture& s) { return Shows(s, pushF, 150, 380, 3, 40) > 0.8; }), pushF,
                    150, 380, 3, 40),
              0.8)
        << "the result page shows the hint at 90 % or more";
    ASSERT_TRUE(run.Click(400, 300));
    ASSERT_NE(run.WaitLog("ending action 1", 20s, at, &at), "");
    ASSERT_NE(run.WaitLog("save " + SaveHex(1, 0, 0, true), 10s, at), "") << "the special mode is earned and saved";
    ASSERT_NE(run.WaitLog("title init 0", 10s, at), "");
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Key("Escape"));
    EXPECT_EQ(run.Wait(20s), 0);
    EXPECT_EQ(murlo_test::ReadFile(run.SavePath()), SaveRecord(1, 0, 0, true));

    // A run saved on floor 12: F switches the special mode on the title (its
    // icon and sound), the continue item takes the saved floor and totals.
    SeamRun again;
    ASSERT_TRUE(murlo_test::WriteFile(again.SavePath(), SaveRecord(12, 100, 95, true)));
    ASSERT_TRUE(again.Start(RecordingPlayer()));
    ASSERT_NE(again.WaitLog("title init 0", 30s), "");
    ASSERT_NE(again.Mark(), "");
    ASSERT_TRUE(again.Key("f"));
    EXPECT_NE(again.WaitLog("se play sp-bullet-get", 10s), "");
    const Picture icon = scene_test::LoadPicture(kImg + "bullet_sp.png");
    EXPECT_GT(Shows(ScreenWhen(again, [&](const Picture& s) { return Shows(s, icon, 10, 500, 2, 60) > 0.7; }), icon,
                    10, 500, 2, 60),
              0.7)
        << "the special-mode icon shows";
    ASSERT_TRUE(again.Click(600, 550));
    ASSERT_NE(again.WaitLog("title action 2 continue sp", 20s), "");
    ASSERT_NE(again.WaitLog("play init 0 floor 12 sp total 100 kills 95", 20s, 0, &from), "");
    EXPECT_NE(again.WaitLog("mp3 vbmp3_open sounds/MOT_3.mp3", 10s, from), "");
    const int placed = seam_test::PlacedOf(again.WaitLog(" placed ", 10s, from));
    ASSERT_GE(placed, 0);
    ASSERT_NE(again.Mark(), "");
    ASSERT_TRUE(again.Key("Escape"));
    ASSERT_NE(again.WaitLog("play action 1", 20s, from, &at), "");
    std::string saved = again.WaitLog("save ", 10s, at);
    ASSERT_NE(saved, "");
    // Floor 12 again, the special mode kept, the total grown by the enemies
    // of the floor built.
    EXPECT_EQ(saved.substr(saved.find("save ") + 5), SaveHex(12, 100 + placed, 95, true)) << saved;
    ASSERT_NE(again.WaitLog("title init 0", 10s, at), "");
    ASSERT_NE(again.Mark(), "");
    ASSERT_TRUE(again.Close());
    EXPECT_EQ(again.Wait(20s), 0);
}

}  // namespace

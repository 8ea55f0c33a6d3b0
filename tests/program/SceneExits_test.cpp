// Leaving the title, the ending and play's sequences every way the player
// can: Esc, the window's close, SIGTERM and SIGINT, and the ending's last
// click. Each ends cleanly with the status the shell gives and leaves the
// save the scene loop promises.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <functional>

#include "SeamRun.h"
#include "scenes/PlayRules.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SaveHex;
using seam_test::SaveRecord;
using seam_test::SeamRun;

// From the title into a new game and through the seam into the ending.
void EnterEnding(SeamRun& run, int total, int kills) {
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Click(100, 550));
    ASSERT_NE(run.WaitLog("play init 0 floor 1", 20s), "");
    ASSERT_TRUE(run.Command("ending " + std::to_string(total) + " " + std::to_string(kills)));
    ASSERT_NE(run.WaitLog("ending init 0 total " + std::to_string(total) + " kills " + std::to_string(kills), 20s),
              "");
    ASSERT_NE(run.Mark(), "");
}

struct ExitCase {
    const char* name;
    bool ending;       // leave from the ending (else from the title)
    int total, kills;  // the run's totals handed to the ending
    const char* how;   // "esc", "close" or "clicks"
    bool backToTitle;  // the way out leads to the title (then Esc quits)
    std::string saved; // the save file once the program has ended
};

TEST(SceneExits, TitleAndEndingLeaveCleanlyWithTheirSave) {
    const std::string atStart = SaveRecord(5, 40, 30, false);
    const ExitCase cases[] = {
        {"Esc on the title", false, 0, 0, "esc", false, atStart},
        {"the window closed on the title", false, 0, 0, "close", false, atStart},
        {"Esc in the ending, 90 % killed", true, 200, 180, "esc", true, SaveRecord(1, 0, 0, true)},
        {"the last page clicked, 89 % killed", true, 200, 179, "clicks", true, SaveRecord(1, 0, 0, false)},
        // Nothing is saved since the title was last entered: the unlock is lost.
        {"the window closed in the ending", true, 200, 190, "close", false, atStart},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeamRun run;
        ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), atStart));
        ASSERT_TRUE(run.Start());
        if (c.ending) {
            EnterEnding(run, c.total, c.kills);
        } else {
            ASSERT_NE(run.WaitLog("title init 0", 30s), "");
            ASSERT_NE(run.Mark(), "");
        }
        size_t before = run.LogLines().size();
        const std::string how = c.how;
        if (how == "esc") {
            ASSERT_TRUE(run.Key("Escape"));
        } else if (how == "close") {
            ASSERT_TRUE(run.Close());
        } else {
            // Fourteen staff pages and the result page, one click each.
            for (int page = 0; page < 15; ++page) ASSERT_TRUE(run.Click(400, 300));
        }
        if (c.backToTitle) {
            ASSERT_NE(run.WaitLog("ending action 1", 20s, before), "");
            EXPECT_NE(run.WaitLog("save " + seam_test::SaveHex(1, 0, 0, c.saved[12] != 0), 20s, before), "");
            ASSERT_NE(run.WaitLog("title init 0", 20s, before), "");
            ASSERT_NE(run.Mark(), "");
            ASSERT_TRUE(run.Key("Escape"));
        }
        EXPECT_EQ(run.Wait(20s), 0) << run.Stdout();
        EXPECT_EQ(murlo_test::ReadFile(run.SavePath()), c.saved);
        EXPECT_TRUE(run.Messages().empty()) << run.Stdout();
    }
}

// A quit request and a click (or Esc) that land in the same turn: the
// program stands stopped (SIGSTOP) while SIGTERM and the X input wait, and
// takes both on SIGCONT, in one turn (SDL 1.2 queues SIGTERM's SDL_QUIT as
// the signal arrives, before the X input; SDL 2 under sdl12-compat after the
// X input it reads in the same pump). The request wins either way, in every
// scene: the program ends with status 0, no game starts, the title is not
// entered again and nothing is saved.
TEST(SceneExits, AQuitRequestWinsOverTheClickOrKeyOfItsTurn) {
    struct Case {
        const char* name;
        const char* scene;  // "title", "play" (a new game's first floor) or "ending" (its result page)
        std::function<bool(SeamRun&)> input;
    };
    const Case cases[] = {
        {"the new-game item clicked", "title", [](SeamRun& run) { return run.Click(100, 550); }},
        {"the continue item clicked", "title", [](SeamRun& run) { return run.Click(600, 550); }},
        {"Esc in play", "play", [](SeamRun& run) { return run.Key("Escape"); }},
        {"Esc in the ending", "ending", [](SeamRun& run) { return run.Key("Escape"); }},
        {"the ending's last page clicked", "ending", [](SeamRun& run) { return run.Click(400, 300); }},
    };
    const std::string atStart = SaveRecord(5, 40, 30, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scene = c.scene;
        SeamRun run;
        ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), atStart));
        // Play's floor is the same in every run, one with no enemy in view
        // at the start (see PlayWithXEvents_test.cpp).
        ASSERT_TRUE(run.Start({{"MURLO_SEAM_FLOORSEED", "5"}}));
        if (scene == "ending") {
            EnterEnding(run, 200, 100);
            // Fourteen staff pages: the result page shows, the next click leaves.
            for (int page = 0; page < 14; ++page) ASSERT_TRUE(run.Click(400, 300));
            ASSERT_NE(run.Mark(), "");
            ASSERT_NE(run.Mark(), "");
            ASSERT_EQ(run.WaitLog("ending action", 0ms), "") << "still in the ending";
        } else if (scene == "play") {
            ASSERT_NE(run.WaitLog("title frame", 30s), "");
            ASSERT_TRUE(run.Click(100, 550));
            ASSERT_NE(run.WaitLog("play init 0 floor 1", 20s), "");
            ASSERT_NE(run.Mark(), "");
            ASSERT_NE(run.Mark(), "");
            ASSERT_EQ(run.WaitLog("play action", 0ms), "") << "still in play";
        } else {
            ASSERT_NE(run.WaitLog("title frame", 30s), "");
            ASSERT_NE(run.Mark(), "");
        }
        ASSERT_NE(run.WindowId(), "");
        const size_t before = run.LogLines().size();
        ASSERT_TRUE(run.Signal(SIGSTOP));
        ASSERT_TRUE(run.Signal(SIGTERM));
        const bool sent = c.input(run);
        ASSERT_TRUE(run.Signal(SIGCONT));
        ASSERT_TRUE(sent);
        EXPECT_EQ(run.Wait(20s), 0) << "the request was lost";
        EXPECT_NE(run.WaitLog(scene + " action 99", 0ms, before), "");
        EXPECT_EQ(run.WaitLog("play init", 0ms, before), "") << "a game started";
        EXPECT_EQ(run.WaitLog("title init", 0ms, before), "") << "the title came back";
        EXPECT_EQ(run.WaitLog("save ", 0ms, before), "");
        EXPECT_EQ(murlo_test::ReadFile(run.SavePath()), atStart);
        EXPECT_TRUE(run.Messages().empty()) << run.Stdout();
    }
}

}  // namespace

namespace {

// Into play through the title: a new game, or the continue of a run saved
// on `floor` (> 1); the recording player ends each track after 10 turns.
void StartPlay(SeamRun& run, int floor, size_t* from) {
    ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), SaveRecord(floor, 0, 0, false)));
    ASSERT_TRUE(run.Start({{"MURLO_SEAM_VBMP3", std::string(MURLO_TEST_LIB_DIR) + "/libvbmp3_recording.so"}}));
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(floor > 1 ? run.Click(600, 550) : run.Click(100, 550));
    ASSERT_NE(run.WaitLog("play init 0 floor " + std::to_string(floor), 20s, 0, from), "");
    ASSERT_TRUE(run.Command("guard"));
    ASSERT_TRUE(run.Command("tracks 10"));
}

// Down the stairs onto the boss floor after `floor` and through its door.
// With `holdLines` the recording player ends no track by itself from then
// on, so the boss's first line lasts until the test is done.
void EnterBossRoom(SeamRun& run, int floor, size_t* from, bool holdLines = false) {
    StartPlay(run, floor, from);
    ASSERT_TRUE(run.Command("stairs"));
    ASSERT_NE(run.WaitLog("floor " + std::to_string(floor + 1), 20s, *from, from), "");
    if (holdLines) {
        ASSERT_TRUE(run.Command("tracks 0"));
    }
    ASSERT_TRUE(run.Command("door"));
}

// The turn a seam log line was written in.
int TurnOf(const std::string& line) { return std::atoi(line.c_str()); }

struct SequenceCase {
    const char* name;
    int floor;             // the floor saved at the start (1: a new game)
    // Brings play into the sequence; returns with the sequence running.
    std::function<void(SeamRun&, size_t*)> enter;
    bool filtered;         // the sequence drops the keyboard and the mouse
};

// How the player leaves: Esc, or a quit request as a window manager or the
// system sends it.
enum Leave { ESC, CLOSE, TERM, INTERRUPT };

class Sequences : public testing::TestWithParam<std::pair<SequenceCase, Leave>> {};

// Esc returns to the title from every sequence, saving the floor (a boss
// floor as the one before). A quit request ends the program from every
// sequence, those that drop all other input included, on the very next
// turn, with status 0 and nothing saved.
TEST_P(Sequences, EscReturnsToTheTitleAndAQuitRequestQuitsOnTheNextTurn) {
    const SequenceCase& c = GetParam().first;
    const Leave leave = GetParam().second;
    SeamRun run;
    size_t from = 0;
    c.enter(run, &from);
    if (testing::Test::HasFatalFailure()) return;
    const std::string atStart = SaveRecord(c.floor, 0, 0, false);
    if (leave == ESC) {
        ASSERT_TRUE(run.Key("Escape"));
        ASSERT_NE(run.WaitLog("play action 1", 20s, from, &from), "");
        std::string saved = run.WaitLog("save ", 10s, from);
        ASSERT_NE(saved, "");
        char floorHex[3];
        std::snprintf(floorHex, sizeof floorHex, "%02x", c.floor);
        EXPECT_EQ(saved.substr(saved.find("save ") + 5, 8), std::string(floorHex) + "000000") << saved;
        ASSERT_NE(run.WaitLog("title init 0", 10s, from), "");
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Key("Escape"));
        EXPECT_EQ(run.Wait(20s), 0);
        EXPECT_EQ(murlo_test::ReadFile(run.SavePath()).substr(0, 4), SaveRecord(c.floor, 0, 0, false).substr(0, 4));
        return;
    }
    // The loop stands still between two turns until the request is pending.
    ASSERT_TRUE(run.Send("hold turn"));
    size_t held = 0;
    const std::string hold = run.WaitLog("turn holds", 20s, from, &held);
    ASSERT_NE(hold, "");
    EXPECT_NE(hold.find(c.filtered ? "filtered 1" : "filtered 0"), std::string::npos) << hold;
    ASSERT_TRUE(leave == CLOSE ? run.Close() : run.Signal(leave == TERM ? SIGTERM : SIGINT));
    const std::string quit = run.WaitLog("play action 99", 10s, held);
    EXPECT_NE(quit, "") << "the request was dropped";
    if (!quit.empty()) {
        EXPECT_EQ(TurnOf(quit), TurnOf(hold) + 1) << quit;
    }
    const int status = run.Wait(20s);
    EXPECT_EQ(status, 0) << run.Stdout();
    if (status != 0) {
        std::vector<std::string> lines = run.LogLines();
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) std::printf("%s\n", lines[i].c_str());
    }
    EXPECT_EQ(run.WaitLog("save ", 0ms, held), "") << "a quit saves nothing";
    EXPECT_EQ(murlo_test::ReadFile(run.SavePath()), atStart) << "a quit saves nothing";
}

std::vector<std::pair<SequenceCase, Leave>> SequenceCases() {
    const SequenceCase cases[] = {
        {"paused", 1,
         [](SeamRun& run, size_t* from) {
             StartPlay(run, 1, from);
             ASSERT_TRUE(run.Key("z"));
             ASSERT_TRUE(run.AwaitState("paused 1"));
         },
         true},
        {"stairs", 1,
         [](SeamRun& run, size_t* from) {
             StartPlay(run, 1, from);
             ASSERT_TRUE(run.Command("stairs"));
             ASSERT_NE(run.WaitLog("se play downstairs", 10s, *from, from), "");
         },
         true},
        {"boss_lines", 9,
         [](SeamRun& run, size_t* from) {
             EnterBossRoom(run, 9, from, true);
             ASSERT_NE(run.WaitLog("mp3 vbmp3_open " + BossVoicePath(1, 1), 20s, *from, from), "");
         },
         true},
        {"collapse", 9,
         [](SeamRun& run, size_t* from) {
             EnterBossRoom(run, 9, from);
             ASSERT_NE(run.WaitLog(std::string("mp3 vbmp3_open ") + BossOfFloor(10).music, 30s, *from, from), "");
             ASSERT_TRUE(run.Command("killboss"));
             ASSERT_NE(run.WaitLog("mp3 vbmp3_setSoftVolume 50 50", 10s, *from, from), "");
         },
         false},
        {"closing_lines", 19,
         [](SeamRun& run, size_t* from) {
             EnterBossRoom(run, 19, from);
             ASSERT_NE(run.WaitLog(std::string("mp3 vbmp3_open ") + BossOfFloor(20).music, 30s, *from, from), "");
             ASSERT_TRUE(run.Command("tracks 0"));
             ASSERT_TRUE(run.Command("killboss"));
             ASSERT_NE(run.WaitLog("mp3 vbmp3_open " + BossVoicePath(2, 3), 30s, *from, from), "");
         },
         true},
        {"death", 1,
         [](SeamRun& run, size_t* from) {
             StartPlay(run, 1, from);
             ASSERT_TRUE(run.Command("die"));
             ASSERT_NE(run.WaitLog("dead", 10s, *from, from), "");
         },
         true},
        {"final_flash", 29,
         [](SeamRun& run, size_t* from) {
             EnterBossRoom(run, 29, from);
             ASSERT_NE(run.WaitLog(std::string("mp3 vbmp3_open ") + BossOfFloor(30).music, 30s, *from, from), "");
             ASSERT_TRUE(run.Command("killboss"));
             ASSERT_NE(run.WaitLog("mp3 vbmp3_setSoftVolume 50 50", 20s, *from, from), "");
             ASSERT_TRUE(run.AwaitState("lock 1"));
         },
         true},
    };
    std::vector<std::pair<SequenceCase, Leave>> all;
    for (const SequenceCase& c : cases) {
        for (Leave leave : {ESC, CLOSE, TERM, INTERRUPT}) all.push_back({c, leave});
    }
    return all;
}

std::string SequenceName(const testing::TestParamInfo<std::pair<SequenceCase, Leave>>& info) {
    static const char* const ways[] = {"esc", "close", "sigterm", "sigint"};
    return std::string(info.param.first.name) + "_" + ways[info.param.second];
}

INSTANTIATE_TEST_SUITE_P(Play, Sequences, testing::ValuesIn(SequenceCases()), SequenceName);

}  // namespace

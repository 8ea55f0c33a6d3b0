// The scene loop's transitions, driven by scripted scenes and a host that
// records what the loop asks of it: what each way of leaving a scene saves,
// which scene is finalised, when events are discarded and the cursor shown.
#include "app/SceneLoop.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Renders one log entry. Bools passed through the variadic list promote to int, so %d prints them
// as 1 or 0. Text beyond 159 characters is cut off, which the short entries here never reach.
std::string Format(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A scene whose Action returns scripted ids (then stays where it is).
class ScriptedScene {
public:
    // The log is held by reference and shared with the other scenes and the host, so one list
    // shows the order of calls across all of them.
    ScriptedScene(Log& log, const char* name) : log_(log), name_(name) {}
    std::deque<int> actions;
    int initResult = 0;

    // Each call uses up one scripted id. With none left it hands back the current scene id, which
    // the loop takes as staying put.
    int Action(int current) {
        log_.push_back(name_ + "::Action");
        if (actions.empty()) return current;
        int next = actions.front();
        actions.pop_front();
        return next;
    }
    void Finalize() { log_.push_back(name_ + "::Finalize"); }

protected:
    // Logs before returning, so a scripted failure still leaves its Init entry. The derived scenes
    // declare their own Init, which hides this one, so they have to call it by its qualified name.
    int Init(const std::string& args) {
        log_.push_back(name_ + "::Init " + args);
        return initResult;
    }

private:
    Log& log_;
    std::string name_;
};

class FakeTitle : public ScriptedScene {
public:
    explicit FakeTitle(Log& log) : ScriptedScene(log, "Title") {}
    bool useContinue = false;
    bool useSpMode = false;
    int Init(int w, int h, bool continueAvailable, bool spUnlocked) {
        return ScriptedScene::Init(Format("%d %d %d %d", w, h, continueAvailable, spUnlocked));
    }
    bool getUseContinue() { return useContinue; }
    bool getUseSpMode() { return useSpMode; }
};

class FakeGameMain : public ScriptedScene {
public:
    explicit FakeGameMain(Log& log) : ScriptedScene(log, "GameMain") {}
    int floor = 1;
    int total = 0;
    int kills = 0;
    // The parameters hide the fields of the same names: the entry shows what the loop passed in,
    // not what this fake will later report as played.
    int Init(int w, int h, int floor, bool spMode, int total, int kills) {
        return ScriptedScene::Init(Format("%d %d %d %d %d %d", w, h, floor, spMode, total, kills));
    }
    int GetFloor() { return floor; }
    void getKillData(int* total, int* kills) {
        *total = this->total;
        *kills = this->kills;
    }
};

class FakeEndrole : public ScriptedScene {
public:
    explicit FakeEndrole(Log& log) : ScriptedScene(log, "Endrole") {}
    int Init(int w, int h, int total, int kills) {
        return ScriptedScene::Init(Format("%d %d %d %d", w, h, total, kills));
    }
};

class RecordingHost : public SceneLoopHost {
public:
    explicit RecordingHost(Log& log) : log_(log) {}
    std::vector<SaveData> saves;
    // Keeps a copy for counting saves and logs the same data for checking its order. The reserved
    // bytes print as two hex digits each, so 0xAA, 0xBB, 0xCC become aabbcc.
    void WriteSave(const SaveData& s) override {
        saves.push_back(s);
        log_.push_back(Format("save %d %d %d %d %02x%02x%02x", s.floor, s.total, s.kills, s.spUnlocked,
                              s.reserved[0], s.reserved[1], s.reserved[2]));
    }
    void ShowCursor(bool show) override { log_.push_back(Format("cursor %d", show)); }
    void DiscardEvents() override { log_.push_back("discard"); }
    void ReportErrors() override { log_.push_back("report"); }
    void PaceTurn() override { log_.push_back("pace"); }

private:
    Log& log_;
};

class SceneLoopTest : public testing::Test {
protected:
    SceneLoopTest() : title(log), play(log), ending(log), host(log) {}

    // A save holding a run on floor 5 and an earned special mode.
    static RunState SavedRun() {
        // Every value differs from a fresh run's floor 1 with zero counts, so a test can tell a
        // run that was carried over from one that was reset.
        SaveData save;
        save.floor = 5;
        save.total = 40;
        save.kills = 30;
        save.spUnlocked = true;
        save.reserved[0] = 0xAA;
        save.reserved[1] = 0xBB;
        save.reserved[2] = 0xCC;
        return RunStateFromSave(save);
    }

    using Loop = SceneLoop<FakeTitle, FakeGameMain, FakeEndrole>;

    // Runs turns until the loop ends (or `limit` turns); returns the status.
    int RunTurns(Loop& loop, int limit, bool* ended) {
        // Neither 0 nor 1, the statuses the tests expect, so a status the loop never wrote cannot
        // pass for a real one.
        int status = -100;
        *ended = false;
        for (int i = 0; i < limit; ++i) {
            if (!loop.Turn(&status)) {
                *ended = true;
                break;
            }
        }
        return status;
    }

    // Runs one turn and returns what it logged.
    Log OneTurn(Loop& loop, bool expectGoOn = true) {
        // Drops what earlier turns logged, so the returned copy holds this turn alone and can be
        // compared whole, order included.
        log.clear();
        int status = -100;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a Log.
        EXPECT_EQ(loop.Turn(&status), expectGoOn);
        lastStatus = status;
        return log;
    }

    // Declared ahead of the scenes and the host, which keep references to it, so it is destroyed
    // after them.
    Log log;
    FakeTitle title;
    FakeGameMain play;
    FakeEndrole ending;
    RecordingHost host;
    int lastStatus = -100;
};

TEST_F(SceneLoopTest, FirstTurnWritesTheSaveBackAndEntersTheTitle) {
    Loop loop(title, play, ending, host, SavedRun());
    EXPECT_EQ(loop.current(), SCENE_START);
    // The first turn calls no Action. It saves the loaded run unchanged, and the title's last two
    // arguments are continueAvailable, 1 for the floor 5 run, and spUnlocked.
    EXPECT_EQ(OneTurn(loop), (Log{"save 5 40 30 1 aabbcc", "cursor 1", "GameMain::Finalize",
                                  "Endrole::Finalize", "Title::Init 800 600 1 1", "discard", "report"}));
    EXPECT_EQ(loop.current(), SCENE_TITLE);
    EXPECT_EQ(OneTurn(loop), (Log{"Title::Action", "report"}));
}

TEST_F(SceneLoopTest, RunPacesEveryTurnButTheLastAndQuitsFromTheTitleWithoutSaving) {
    // The first turn only enters the title, so these ids serve turns two to four: 1 stays on the
    // title twice, then 99 quits.
    title.actions = {1, 1, 99};
    Loop loop(title, play, ending, host, SavedRun());
    EXPECT_EQ(loop.Run(), 0);
    // The one save is the write-back of the first turn; quitting adds none.
    EXPECT_EQ(host.saves.size(), 1u);
    // Seven entries cover the last two turns and the pace between them. No pace follows the final
    // report, since the loop is ending. Pacing belongs to Run: logs taken from Turn alone never
    // contain it.
    Log tail(log.end() - 7, log.end());
    EXPECT_EQ(tail, (Log{"Title::Action", "report", "pace", "Title::Action", "report",
                         "Title::Finalize", "GameMain::Finalize"}));
}

// The two title choices are independent. Continue decides whether floor, total and kills are kept
// (5, 40, 30) or reset (1, 0, 0), while special mode is passed on as chosen in either case.
TEST_F(SceneLoopTest, NewGameResetsTheRunAndContinueKeepsIt) {
    struct Case {
        bool useContinue, spMode;
        const char* playInit;
    } cases[] = {
        {false, false, "GameMain::Init 800 600 1 0 0 0"},
        {false, true, "GameMain::Init 800 600 1 1 0 0"},
        {true, true, "GameMain::Init 800 600 5 1 40 30"},
        {true, false, "GameMain::Init 800 600 5 0 40 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playInit);
        // A new loop for each row starts again from SCENE_START, though the fakes are shared, so
        // the first turn must be run again before the title's script is read.
        Loop loop(title, play, ending, host, SavedRun());
        OneTurn(loop);
        title.actions = {2};
        title.useContinue = c.useContinue;
        title.useSpMode = c.spMode;
        EXPECT_EQ(OneTurn(loop), (Log{"Title::Action", "cursor 0", "Title::Finalize", c.playInit, "discard",
                                      "report"}));
        EXPECT_EQ(loop.current(), SCENE_PLAY);
        EXPECT_EQ(loop.state().spMode, c.spMode);
    }
}

TEST_F(SceneLoopTest, PlayTracksTheFloorEveryTurn) {
    Loop loop(title, play, ending, host, RunStateFromSave(SaveData()));
    title.actions = {2};
    // One turn enters the title and the next takes the scripted 2 into play. A new game on floor 1
    // does not yet count as a run to continue.
    OneTurn(loop);
    OneTurn(loop);
    EXPECT_FALSE(loop.state().continueAvailable);
    const int floors[] = {2, 10, 11, 30};
    // Floors 10 and 30 are kept as the floor before, 9 and 29, while 2 and 11 are kept as they
    // are. The next test shows the same for 20, saved as 19.
    const int kept[] = {2, 9, 11, 29};
    for (int i = 0; i < 4; ++i) {
        play.floor = floors[i];
        EXPECT_EQ(OneTurn(loop), (Log{"GameMain::Action", "report"}));
        EXPECT_EQ(loop.state().floor, kept[i]);
        EXPECT_TRUE(loop.state().continueAvailable);
    }
}

// Result 1 returns to the title and saves. 99 and -1 end the program with status 0 and 1 and have
// no save entry. A return from floor 1 gives the title continueAvailable 0, while one from floor
// 10, saved as 9, gives 1.
TEST_F(SceneLoopTest, EachWayOutOfPlaySavesWhatItShould) {
    struct Case {
        int floorPlayed, result;
        bool goesOn;
        // Compared only in rows that end the program; in the others the 0 is a filler.
        int status;
        std::vector<std::string> turn;  // the leaving turn's log
    } cases[] = {
        {20, 1, true, 0,
         {"GameMain::Action", "save 19 120 77 1 aabbcc", "cursor 1", "GameMain::Finalize", "Endrole::Finalize",
          "Title::Init 800 600 1 1", "discard", "report"}},
        {1, 1, true, 0,
         {"GameMain::Action", "save 1 120 77 1 aabbcc", "cursor 1", "GameMain::Finalize", "Endrole::Finalize",
          "Title::Init 800 600 0 1", "discard", "report"}},
        {10, 1, true, 0,
         {"GameMain::Action", "save 9 120 77 1 aabbcc", "cursor 1", "GameMain::Finalize", "Endrole::Finalize",
          "Title::Init 800 600 1 1", "discard", "report"}},
        {7, 99, false, 0, {"GameMain::Action", "report", "Title::Finalize", "GameMain::Finalize"}},
        {7, -1, false, 1, {"GameMain::Action", "report", "Title::Finalize", "GameMain::Finalize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floorPlayed << " " << c.result);
        Loop loop(title, play, ending, host, SavedRun());
        title.actions = {2};
        title.useContinue = true;
        OneTurn(loop);
        OneTurn(loop);
        play.floor = c.floorPlayed;
        // Unlike the 40 and 30 the run was continued with, so the expected 120 and 77 in the save
        // can only come from the play scene on leaving.
        play.total = 120;
        play.kills = 77;
        play.actions = {c.result};
        EXPECT_EQ(OneTurn(loop, c.goesOn), c.turn);
        if (!c.goesOn) {
            EXPECT_EQ(lastStatus, c.status);
        }
    }
}

// With a total of 200, 180 kills unlock the special mode and 179 do not, which puts the mark at
// nine tenths. A mode already unlocked stays so even with 0 kills.
TEST_F(SceneLoopTest, TheEndingUnlocksResetsTheRunAndSavesOnlyWhenLeftForTheTitle) {
    struct Case {
        bool already;
        int total, kills;
        int endingResult;
        const char* save;  // nullptr: the ending quits, nothing saved
    } cases[] = {
        {false, 200, 180, 1, "save 1 0 0 1 000000"},
        {false, 200, 179, 1, "save 1 0 0 0 000000"},
        {true, 200, 0, 1, "save 1 0 0 1 000000"},
        {false, 200, 190, 99, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.kills);
        SaveData save;
        save.floor = 29;
        save.spUnlocked = c.already;
        Loop loop(title, play, ending, host, RunStateFromSave(save));
        // The host outlives each row, so its saves are emptied here. The first turn then adds one,
        // and leaving the ending for the title adds the second.
        host.saves.clear();
        title.actions = {2};
        title.useContinue = true;
        OneTurn(loop);
        OneTurn(loop);
        play.floor = 30;
        play.total = c.total;
        play.kills = c.kills;
        play.actions = {3};
        // The ending receives the run's real totals, although the loop's own state is already back
        // to floor 1 and zero counts when the turn is over. Entering it neither saves nor touches
        // the cursor.
        EXPECT_EQ(OneTurn(loop), (Log{"GameMain::Action", "GameMain::Finalize",
                                      Format("Endrole::Init 800 600 %d %d", c.total, c.kills), "discard",
                                      "report"}));
        EXPECT_EQ(loop.state().floor, 1);
        EXPECT_EQ(loop.state().total, 0);
        EXPECT_EQ(loop.state().kills, 0);
        EXPECT_FALSE(loop.state().continueAvailable);
        EXPECT_EQ(OneTurn(loop), (Log{"Endrole::Action", "report"}));

        ending.actions = {c.endingResult};
        Log turn = OneTurn(loop, c.save != nullptr);
        EXPECT_EQ(host.saves.size(), c.save != nullptr ? 2u : 1u);
        // The expected log is built only for a non-null save, because making a std::string from a
        // null pointer is undefined.
        if (c.save != nullptr) {
            EXPECT_EQ(turn, (Log{"Endrole::Action", c.save, "cursor 1", "GameMain::Finalize", "Endrole::Finalize",
                                 Format("Title::Init 800 600 0 %d", loop.state().spUnlocked), "discard",
                                 "report"}));
        } else {
            EXPECT_EQ(turn, (Log{"Endrole::Action", "report", "Title::Finalize", "GameMain::Finalize"}));
            EXPECT_EQ(lastStatus, 0);
        }
    }
}

TEST_F(SceneLoopTest, ASceneThatCannotStartEndsTheProgramWithStatusOne) {
    struct Case {
        int failing;  // 1 title, 2 play, 3 ending
        const char* message;
    } cases[] = {
        {1, "title initialize error \n"},
        {2, "game initialize error \n"},
        {3, "endrole initialize error \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // All three results are set in every row, since the fakes are shared and a failure from
        // the row before would otherwise persist.
        title.initResult = c.failing == 1 ? MURLO_COMMON::GLOBAL_ERROR : 0;
        play.initResult = c.failing == 2 ? MURLO_COMMON::GLOBAL_ERROR : 0;
        ending.initResult = c.failing == 3 ? MURLO_COMMON::GLOBAL_ERROR : 0;
        title.actions = {2};
        play.actions = {3};
        Loop loop(title, play, ending, host, SavedRun());
        testing::internal::CaptureStdout();
        bool ended = false;
        // Five turns are enough: a failing title ends the loop in turn one, play in turn two and
        // the ending in turn three.
        int status = RunTurns(loop, 5, &ended);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ended);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(printed, c.message);
        // The pending events are still discarded, then the turn ends the program.
        Log tail(log.end() - 5, log.end());
        // The entry before this one, tail[0], is the failing scene's Init, whose text differs from
        // row to row, so it is left unchecked.
        EXPECT_EQ(tail[1], "discard");
        EXPECT_EQ(tail[2], "report");
        EXPECT_EQ(tail[3], "Title::Finalize");
        EXPECT_EQ(tail[4], "GameMain::Finalize");
        // RunTurns does not clear the log as OneTurn does, so it is emptied here before the next
        // row.
        log.clear();
    }
}

}  // namespace

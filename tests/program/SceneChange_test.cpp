// What a scene change owes the player beyond the new scene: a quit request
// that came while the scene loaded still quits, and the turn's error report
// speaks only of that turn.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SaveRecord;
using seam_test::SeamRun;

// The turn a seam log line was written in.
int TurnOf(const std::string& line) { return std::atoi(line.c_str()); }

struct QuitCase {
    const char* name;
    const char* scene;  // the scene that loads: "title", "play" or "ending"
    bool sigterm;       // SIGTERM, else the window's close
};

// A new game from the title, and the request sent while `c.scene` loads.
void QuitWhileLoading(const QuitCase& c) {
    const std::string scene = c.scene;
    SeamRun run;
    ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), SaveRecord(5, 40, 30, false)));
    ASSERT_TRUE(run.Start());
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    if (scene == "play") {
        ASSERT_TRUE(run.Command("hold play"));
    }
    ASSERT_TRUE(run.Click(100, 550));
    if (scene != "play") {
        ASSERT_NE(run.WaitLog("play init 0 floor 1", 20s), "");
        ASSERT_TRUE(run.Command("hold " + scene));
        if (scene == "ending") {
            ASSERT_TRUE(run.Command("ending 100 95"));
        } else {
            ASSERT_TRUE(run.Key("Escape"));
        }
    }
    size_t held = 0;
    ASSERT_NE(run.WaitLog(scene + " init holds", 20s, 0, &held), "");
    ASSERT_TRUE(c.sigterm ? run.Signal(SIGTERM) : run.Close());

    // The scene starts, and its first turn takes the request as any turn would.
    size_t started = 0;
    const std::string init = run.WaitLog(scene + " init 0", 20s, held, &started);
    ASSERT_NE(init, "");
    const std::string quit = run.WaitLog(scene + " action 99", 10s, started);
    ASSERT_NE(quit, "") << "the game stays up after the request";
    EXPECT_EQ(TurnOf(quit), TurnOf(init) + 1) << quit;
    EXPECT_EQ(run.Wait(20s), 0) << run.Stdout() << run.Stderr();
    EXPECT_EQ(run.WaitLog("save ", 0ms, held), "") << "a quit saves nothing";
    EXPECT_TRUE(run.Messages().empty()) << run.Stdout();
}

TEST(SceneChange, AQuitWhileASceneLoadsQuitsOnTheNextTurn) {
    const QuitCase cases[] = {
        {"the window closed while play loads", "play", false},
        {"SIGTERM while play loads", "play", true},
        {"the window closed while the ending loads", "ending", false},
        {"SIGTERM while the title loads again", "title", true},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuitWhileLoading(c);
    }
}

// The start-up report asks for attributes a display may not know (swap
// control under Xvfb with SDL 1.2 leaves an error text; SDL 2 under
// sdl12-compat none): the title's failed first turn reports no SDL error,
// whichever the display.
TEST(SceneChange, ATitleThatCannotStartReportsNoErrorOfTheStartUp) {
    SeamRun run({"img/MURLO-title.png"});
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Wait(30s), 1) << run.Stdout();
    EXPECT_NE(run.Stdout().find("\nSDL_GL_SWAP_CONTROL: requested 1, got "), std::string::npos) << run.Stdout();
    const std::vector<std::string> said = run.Messages();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "title initialize error ") << run.Stdout();
    EXPECT_EQ(run.Stderr().find("SDL error"), std::string::npos) << run.Stderr();
}

}  // namespace

// The pointer stays in the window while play looks around with the mouse,
// and is let go whenever it does not: on the title, in the ending, paused,
// on the stairs, dead and while a scene loads. The X server is asked who
// holds the pointer and where it is.
#include <gtest/gtest.h>

#include <functional>
#include <algorithm>

#include "SeamRun.h"
#include "support/PointerProbe.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SeamRun;

// The view's yaw in the play state; -1 when none is told.
float Yaw(SeamRun& run) {
    const std::string line = run.State();
    const size_t at = line.find(" yaw ");
    return at == std::string::npos ? -1 : std::stof(line.substr(at + 5));
}

// Waits until the game has read every X report of the input sent so far:
// xdotool ends only once the X server has taken its input (it waits for the
// server's reply as it closes), and the server has sent the reports by then.
// The turn that logs a mark may have read its events before the mark was
// asked for; the next mark's turn began after that, so it read them.
bool InputRead(SeamRun& run) { return !run.Mark().empty() && !run.Mark().empty(); }

// Whether the X server shows the cursor; a probe that cannot ask fails the test.
void ExpectCursor(bool shown) {
    bool now = !shown;
    ASSERT_TRUE(murlo_test::CursorShown(&now)) << "the X server was not asked";
    EXPECT_EQ(now, shown);
}

// Flicks of 500 and 400 pixels from the centre, each far past an edge of
// the 800 x 600 window: the pointer stays inside, and the mouse still
// turns the view after it.
void FlicksStayInside(SeamRun& run) {
    const struct {
        int dx, dy;
    } flicks[] = {{500, 0}, {-500, 0}, {0, 400}, {0, -400}, {500, 400}};
    for (const auto& f : flicks) {
        SCOPED_TRACE(testing::Message() << "a flick of " << f.dx << ", " << f.dy);
        ASSERT_TRUE(run.Flick(f.dx, f.dy));
        ASSERT_TRUE(InputRead(run));
        murlo_test::PointerPlace place;
        ASSERT_TRUE(murlo_test::PointerInWindow(run.WindowId(), &place));
        EXPECT_TRUE(place.inside) << "the pointer is at " << place.x << ", " << place.y;
        const float before = Yaw(run);
        ASSERT_GE(before, 0);
        ASSERT_TRUE(run.MovePointer(f.dx > 0 ? -30 : 30, 0));
        ASSERT_TRUE(InputRead(run));
        EXPECT_NE(Yaw(run), before) << "the mouse still looks around";
    }
}

struct GrabStep {
    const char* name;
    std::function<void(SeamRun&)> enter;  // brings the game into the state
    bool grabbed;
};

TEST(PointerGrab, HeldWhilePlayLooksAroundAndLetGoEverywhereElse) {
    const GrabStep steps[] = {
        {"the title",
         [](SeamRun& run) {
             ASSERT_NE(run.WaitLog("title init 0", 30s), "");
             ASSERT_NE(run.Mark(), "");
         },
         false},
        {"play",
         [](SeamRun& run) {
             ASSERT_TRUE(run.Click(100, 550));
             ASSERT_NE(run.WaitLog("play init 0 floor 1", 20s), "");
             ASSERT_TRUE(run.Command("guard"));
             ASSERT_TRUE(run.AwaitState("filtered 0 grab 1"));
             FlicksStayInside(run);
         },
         true},
        {"paused",
         [](SeamRun& run) {
             ASSERT_TRUE(run.Key("z"));
             ASSERT_TRUE(run.AwaitState("paused 1"));
         },
         false},
        {"play again",
         [](SeamRun& run) {
             ASSERT_TRUE(run.Key("z"));
             ASSERT_TRUE(run.AwaitState("paused 0"));
             FlicksStayInside(run);
         },
         true},
        {"the stairs",
         [](SeamRun& run) {
             ASSERT_TRUE(run.Command("stairs"));
             ASSERT_TRUE(run.AwaitState("flags 4 "));
         },
         false},
        {"the next floor",
         [](SeamRun& run) {
             ASSERT_NE(run.WaitLog("floor 2", 20s), "");
             ASSERT_TRUE(run.AwaitState("filtered 0"));
         },
         true},
        {"the ending",
         [](SeamRun& run) {
             ASSERT_TRUE(run.Command("ending 100 95"));
             ASSERT_NE(run.WaitLog("ending init 0", 20s), "");
             ASSERT_NE(run.Mark(), "");
         },
         false},
        {"the title after the ending",
         [](SeamRun& run) {
             const size_t from = run.LogLines().size();
             ASSERT_TRUE(run.Key("Escape"));
             ASSERT_NE(run.WaitLog("title init 0", 20s, from), "");
             ASSERT_NE(run.Mark(), "");
         },
         false},
        {"dead",
         [](SeamRun& run) {
             const size_t from = run.LogLines().size();
             ASSERT_TRUE(run.Click(100, 550));
             ASSERT_NE(run.WaitLog("play init 0 floor 1", 20s, from), "");
             ASSERT_TRUE(run.AwaitState("grab 1"));
             ASSERT_TRUE(run.Command("die"));
             ASSERT_NE(run.WaitLog("dead", 10s, from), "");
             ASSERT_TRUE(run.AwaitState("flags 128 "));
         },
         false},
        {"the title loading after play",
         [](SeamRun& run) {
             const size_t from = run.LogLines().size();
             ASSERT_TRUE(run.Command("hold title"));
             ASSERT_NE(run.WaitLog("title init holds", 20s, from), "");
         },
         false},
    };
    SeamRun run;
    ASSERT_TRUE(run.Start());
    for (const GrabStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.enter(run);
        if (HasFatalFailure()) return;
        bool grabbed = !step.grabbed;
        ASSERT_TRUE(murlo_test::PointerGrabbedByAClient(&grabbed)) << "the X server was not asked";
        EXPECT_EQ(grabbed, step.grabbed);
    }
    ASSERT_TRUE(run.Close());
    EXPECT_EQ(run.Wait(20s), 0);
}

// X input that leaves the pointer where it is: the pointer put at (x, y) of
// the window (outside it past its size), moved on by (dx, dy) in `steps`
// motions as a hand moves a mouse, and a key for the window under it.
bool PointerTo(SeamRun& run, int x, int y) {
    murlo_test::ChildProcess::Options options;
    options.argv = {"xdotool", "mousemove", "--window", run.WindowId(), std::to_string(x), std::to_string(y)};
    return murlo_test::RunCommand(options, 20s) == 0;
}
bool PointerSteps(SeamRun& run, int dx, int dy, int steps) {
    for (int i = 0; i < steps; i++) {
        if (!run.MovePointer(dx, dy) || run.Mark().empty()) return false;
    }
    return true;
}
bool KeyWherePointerIs(const std::string& key) {
    murlo_test::ChildProcess::Options options;
    options.argv = {"xdotool", "key", key};
    return murlo_test::RunCommand(options, 20s) == 0;
}

// The program started and a new game begun from its title, the player's
// life kept full and the mouse looking around.
void StartPlaying(SeamRun& run) {
    ASSERT_TRUE(run.Start());
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Click(100, 550));
    ASSERT_NE(run.WaitLog("play init 0 floor 1", 20s), "");
    ASSERT_TRUE(run.Command("guard"));
    ASSERT_TRUE(run.AwaitState("filtered 0 grab 1"));
}

// While paused the pointer is shown and goes where the player takes it, out
// of the window too; play resumed, it is hidden and back at the centre, and
// the view does not turn until the mouse moves again.
TEST(PointerGrab, FreeAndShownWhilePausedAndBackAtTheCentreWithoutAJumpOnResuming) {
    SeamRun run;
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run));
    ASSERT_TRUE(InputRead(run));
    {
        SCOPED_TRACE("looking around, the pointer is hidden");
        ExpectCursor(false);
    }

    ASSERT_TRUE(run.Key("z"));
    ASSERT_TRUE(run.AwaitState("paused 1"));
    murlo_test::PointerPlace place;
    const struct {
        int x, y;
    } far[] = {{20, 20}, {780, 580}, {700, 100}, {60, 540}};
    for (const auto& p : far) {
        SCOPED_TRACE(testing::Message() << "the pointer taken to " << p.x << ", " << p.y);
        ASSERT_TRUE(PointerTo(run, p.x, p.y));
        ASSERT_TRUE(InputRead(run));
        ASSERT_TRUE(murlo_test::PointerInWindow(run.WindowId(), &place));
        EXPECT_EQ(place.x, p.x) << "the pointer is at " << place.x << ", " << place.y;
        EXPECT_EQ(place.y, p.y);
        ExpectCursor(true);
    }
    // Out past the right edge, ten pixels a motion.
    ASSERT_TRUE(PointerTo(run, 770, 300));
    ASSERT_TRUE(PointerSteps(run, 10, 0, 6));
    ASSERT_TRUE(InputRead(run));
    ASSERT_TRUE(murlo_test::PointerInWindow(run.WindowId(), &place));
    EXPECT_FALSE(place.inside) << "the pointer is at " << place.x << ", " << place.y;
    EXPECT_EQ(place.x, 830);

    // Back in at a far point, where z resumes play.
    ASSERT_TRUE(PointerTo(run, 700, 500));
    ASSERT_TRUE(InputRead(run));
    const float before = Yaw(run);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(KeyWherePointerIs("z"));
    ASSERT_TRUE(run.AwaitState("paused 0"));
    ASSERT_TRUE(run.AwaitState("grab 1"));
    ASSERT_TRUE(InputRead(run));
    ASSERT_TRUE(murlo_test::PointerInWindow(run.WindowId(), &place));
    EXPECT_EQ(place.x, 400) << "the pointer is at " << place.x << ", " << place.y;
    EXPECT_EQ(place.y, 300);
    ExpectCursor(false);
    EXPECT_EQ(Yaw(run), before) << "the warp back to the centre is no look";
    ASSERT_TRUE(run.MovePointer(30, 0));
    ASSERT_TRUE(InputRead(run));
    const float after = Yaw(run);
    EXPECT_GT(after, before) << "the mouse looks around again";
    EXPECT_LT(after, before + 10) << "by its own motion only";

    ASSERT_TRUE(run.Close());
    EXPECT_EQ(run.Wait(20s), 0);
}


// The turn of the view in degrees from `from` to `to`, the short way round.
float Turned(float from, float to) {
    float d = to - from;
    while (d > 180) d -= 360;
    while (d <= -180) d += 360;
    return d;
}

// Resumed with a flick made at the same moment as the z, from wherever the
// free pointer was left: the view turns by no more than the flick itself,
// never by the parked pointer's distance from the centre. The program is
// stopped while the z and the flick are sent, so that it takes them in one
// go when it goes on: play resumes with the flick's reports already read
// and the warp's still to come, as it does when the mouse moves just as z
// is pressed, on every run rather than when the timing happens to fall so.
// (xdotool talks only to the X server, so it ends while the game is stopped.)
TEST(PointerGrab, ResumingWithAFlickTurnsTheViewByNoMoreThanTheFlick) {
    const struct {
        int x, y;  // where the pointer is parked while paused
        int dx;    // the flick sent with the z
    } cases[] = {
        {700, 300, 150},   // out past the right edge
        {600, 300, 200},   // out past the right edge
        {100, 300, -150},  // out past the left edge
        {700, 450, 50},    // inside the window
        {150, 200, -40},   // inside the window
    };
    SeamRun run;
    ASSERT_NO_FATAL_FAILURE(StartPlaying(run));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parked at " << c.x << ", " << c.y << ", a flick of " << c.dx);
        ASSERT_TRUE(run.Key("z"));
        ASSERT_TRUE(run.AwaitState("paused 1 "));
        ASSERT_TRUE(run.AwaitState("grab 0"));
        ASSERT_TRUE(PointerTo(run, c.x, c.y));
        ASSERT_TRUE(InputRead(run));
        const float before = Yaw(run);
        ASSERT_GE(before, 0);
        ASSERT_TRUE(run.Stop()) << "the program did not stop";
        murlo_test::ChildProcess::Options options;
        options.argv = {"xdotool", "key", "z", "mousemove_relative", "--", std::to_string(c.dx), "0"};
        ASSERT_EQ(murlo_test::RunCommand(options, 20s), 0);
        ASSERT_TRUE(run.Continue());
        ASSERT_TRUE(run.AwaitState("paused 0 "));
        ASSERT_TRUE(run.AwaitState("grab 1"));
        ASSERT_TRUE(InputRead(run));
        const float resumed = Yaw(run);
        const float turned = Turned(before, resumed);
        const float flick = c.dx / 10.0f;
        EXPECT_GE(turned, std::min(0.0f, flick) - 0.01f);
        EXPECT_LE(turned, std::max(0.0f, flick) + 0.01f);
        // A motion after the resume is a look of its own size.
        ASSERT_TRUE(run.MovePointer(30, 0));
        ASSERT_TRUE(InputRead(run));
        EXPECT_NEAR(Turned(resumed, Yaw(run)), 3.0f, 0.01f);
    }
    ASSERT_TRUE(run.Close());
    EXPECT_EQ(run.Wait(20s), 0);
}

}  // namespace

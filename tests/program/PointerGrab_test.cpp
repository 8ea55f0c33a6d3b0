// The pointer stays in the window while play looks around with the mouse,
// and is let go whenever it does not: on the title, in the ending, paused,
// on the stairs, dead and while a scene loads. The X server is asked who
// holds the pointer and where it is.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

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
        std::this_thread::sleep_for(200ms);
        murlo_test::PointerPlace place;
        ASSERT_TRUE(murlo_test::PointerInWindow(run.WindowId(), &place));
        EXPECT_TRUE(place.inside) << "the pointer is at " << place.x << ", " << place.y;
        const float before = Yaw(run);
        ASSERT_GE(before, 0);
        ASSERT_TRUE(run.MovePointer(f.dx > 0 ? -30 : 30, 0));
        std::this_thread::sleep_for(200ms);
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
        EXPECT_EQ(murlo_test::PointerGrabbedByAClient(), step.grabbed);
    }
    ASSERT_TRUE(run.Close());
    EXPECT_EQ(run.Wait(20s), 0);
}

}  // namespace

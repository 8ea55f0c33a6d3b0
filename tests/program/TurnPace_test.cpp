// The game keeps its own pace of a turn every 17 ms (58.8 a second) on the
// real program under Xvfb, with "vsync" and without, whether the display
// refuses swap control (as Xvfb does) or grants it at 60, 120 or 144 Hz (the
// seam makes each swap wait for the refresh of such a display). On a display
// slower than the turn (50 or 30 Hz) with "vsync", each swap waits longer
// than a turn and the pace is the display's, as the README says.
//
// The machine may be busy (the other leg of CI on the same two cores, other
// binaries run whole): the seam counts how much later the turns came because
// the game's thread or its X server was ready to run but kept waiting for a
// processor (the kernel's schedstat), and that time does not count against
// the game. The turns are drawn on the game's own thread (LP_NUM_THREADS=0),
// so that every wait of a turn's work is one of those two. Two cases make
// such a machine on purpose: the game on one processor beside a thread of
// the test's that keeps it busy, at a lower priority (nice 10 or 5) than
// that thread; the pace must hold there, and a game slow on its own there
// (each turn planted to take twice its time on the processor) must still
// fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "SeamRun.h"
#include "support/BusyProcessor.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SeamRun;

struct PaceCase {
    const char* name;
    bool vsync;
    int refreshHz;  // 0: the swap does not wait
    // The turns a second expected: at most this in every window, as the
    // clock gives it (a turn that overruns by more than a turn is not made
    // up), and above this in the fastest once the time the game was kept
    // from the processor is taken out: three quarters of the pace, clear of
    // the half that a pace halved or waiting for every other refresh gives.
    double atMost;
    double above;
    // Above 0: the game runs on one processor kept busy by a thread of the
    // test's, at this niceness (a lower priority than the thread's).
    int busyNice = 0;
    int slowTurnMs = 0;   // each turn's work planted to take this long on the processor
};

class TurnPace : public testing::TestWithParam<PaceCase> {};

struct Clock {
    long turn = 0;
    long ms = 0;    // SDL's milliseconds
    long kept = 0;  // of them, what the turns lost to waiting for a processor
};

// A "clock" line.
bool ReadClock(SeamRun& run, size_t* from, Clock* clock) {
    if (!run.Send("clock")) return false;
    size_t at = 0;
    const std::string line = run.WaitLog(" clock ", 10s, *from, &at);
    if (line.empty()) return false;
    *from = at + 1;
    if (line.find(" kept unknown") != std::string::npos) {
        ADD_FAILURE() << "the kernel does not say how long the game waited for a processor (schedstat): " << line;
        return false;
    }
    return std::sscanf(line.c_str(), "%ld clock %ld kept %ld", &clock->turn, &clock->ms, &clock->kept) == 3;
}

TEST_P(TurnPace, TheTitleTurnsAtTheGamesPaceOrASlowerDisplays) {
    const PaceCase& c = GetParam();
    SeamRun run;
    std::map<std::string, std::string> env;
    if (c.refreshHz > 0) env["MURLO_SEAM_REFRESH"] = std::to_string(c.refreshHz);
    std::vector<std::string> args;
    if (c.vsync) args.push_back("vsync");
    env["LP_NUM_THREADS"] = "0";
    if (c.slowTurnMs > 0) env["MURLO_SEAM_SLOWTURN"] = std::to_string(c.slowTurnMs);
    std::unique_ptr<murlo_test::BusyProcessor> busy;
    if (c.busyNice > 0) {
        const int cpu = murlo_test::FirstProcessor();
        ASSERT_GE(cpu, 0) << "cannot tell which processors this process may run on";
        busy = std::make_unique<murlo_test::BusyProcessor>(cpu);
        ASSERT_TRUE(busy->pinned()) << "cannot keep processor " << cpu << " busy";
        run.SetLauncher({"taskset", "-c", std::to_string(cpu), "nice", "-n", std::to_string(c.busyNice)});
    }
    ASSERT_TRUE(run.Start(env, args));
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    // The start-up report says what was asked and obtained, as always.
    EXPECT_NE(run.Stdout().find("\nSDL_GL_SWAP_CONTROL: requested 1, got 0\n"), std::string::npos) << run.Stdout();

    // The pace over windows of six seconds of the game's own time: a window
    // lasts until it holds six seconds in which the game was not kept from
    // the processor (a minute at most). A busy machine only slows the turns,
    // so none may come faster than the game's pace by the clock, and the
    // fastest of at most four, the time lost to waiting taken out, is the
    // pace itself. A window's ends are read in turns that may each be late
    // by up to a turn; over six seconds that moves the pace by under 0.6%.
    size_t from = 0;
    Clock start;
    ASSERT_TRUE(ReadClock(run, &from, &start));
    double fastest = 0, slowestByTheClock = c.atMost;
    // A game slow on its own is slow in every window: one shows it.
    const int windows = c.slowTurnMs > 0 ? 1 : 4;
    for (int window = 0; window < windows && fastest <= c.above; ++window) {
        Clock end;
        do {
            std::this_thread::sleep_for(1s);
            ASSERT_TRUE(ReadClock(run, &from, &end));
        } while ((end.ms - start.ms) - (end.kept - start.kept) < 6000 && end.ms - start.ms < 60000);
        const long ms = end.ms - start.ms, own = ms - (end.kept - start.kept);
        ASSERT_GT(own, 0);
        const double byTheClock = (end.turn - start.turn) * 1000.0 / static_cast<double>(ms);
        const double perSecond = (end.turn - start.turn) * 1000.0 / static_cast<double>(own);
        std::printf("%s: %.2f turns a second (%.2f by the clock, %ld of %ld ms lost to waiting for a processor)\n",
                    c.name, perSecond, byTheClock, ms - own, ms);
        EXPECT_LE(byTheClock, c.atMost) << "window " << window;
        fastest = std::max(fastest, perSecond);
        slowestByTheClock = std::min(slowestByTheClock, byTheClock);
        start = end;
    }
    RecordProperty("turns_per_second", std::to_string(fastest));
    if (c.slowTurnMs > 0) {
        EXPECT_LT(fastest, c.above) << "a game slow on its own passes for one kept from the processor";
    } else {
        EXPECT_GT(fastest, c.above);
    }
    if (c.busyNice > 0) {
        // The processor was busy enough to matter: by the clock the game fell
        // below the bar, and only the time it was kept waiting made it up.
        EXPECT_LT(slowestByTheClock, c.above) << "the busy processor did not keep the game waiting";
    }

    ASSERT_TRUE(run.Key("Escape"));
    EXPECT_EQ(run.Wait(20s), 0);
}

// 1000 / 17 = 58.8: a pace that followed a display of 60 Hz or more would
// show above 59.4; one kept at 58.8 on a slower display would show above
// its refresh.
const PaceCase kPaces[] = {
    {"without_vsync", false, 0, 59.4, 44.0},
    {"vsync_swap_control_refused", true, 0, 59.4, 44.0},
    {"vsync_granted_at_60_Hz", true, 60, 59.4, 44.0},
    {"vsync_granted_at_120_Hz", true, 120, 59.4, 44.0},
    {"vsync_granted_at_144_Hz", true, 144, 59.4, 44.0},
    {"vsync_granted_at_50_Hz", true, 50, 50.5, 37.5},
    {"vsync_granted_at_30_Hz", true, 30, 30.5, 22.5},
    {"on_a_busy_processor", false, 0, 59.4, 44.0, 10},
    {"slow_on_its_own_on_a_busy_processor", false, 0, 59.4, 44.0, 5, 34},
};

INSTANTIATE_TEST_SUITE_P(Program, TurnPace, testing::ValuesIn(kPaces),
                         [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

}  // namespace

// The game keeps its own pace of a turn every 17 ms (58.8 a second) on the
// real program under Xvfb, with "vsync" and without, whether the display
// refuses swap control (as Xvfb does) or grants it at 60, 120 or 144 Hz (the
// seam makes each swap wait for the refresh of such a display). On a display
// slower than the turn (50 or 30 Hz) with "vsync", each swap waits longer
// than a turn and the pace is the display's, as the README says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SeamRun;

struct PaceCase {
    const char* name;
    bool vsync;
    int refreshHz;  // 0: the swap does not wait
    // The turns a second expected: at most this in every window (a turn that
    // overruns by more than a turn is not made up), and above this in the
    // fastest, clear of the half that waiting for every other refresh gives.
    double atMost;
    double above;
};

class TurnPace : public testing::TestWithParam<PaceCase> {};

// The turn and SDL's milliseconds of a "clock" line.
bool ReadClock(SeamRun& run, size_t* from, long* turn, long* ms) {
    if (!run.Send("clock")) return false;
    size_t at = 0;
    const std::string line = run.WaitLog(" clock ", 10s, *from, &at);
    if (line.empty()) return false;
    *from = at + 1;
    return std::sscanf(line.c_str(), "%ld clock %ld", turn, ms) == 2;
}

TEST_P(TurnPace, TheTitleTurnsAtTheGamesPaceOrASlowerDisplays) {
    const PaceCase& c = GetParam();
    SeamRun run;
    std::map<std::string, std::string> env;
    if (c.refreshHz > 0) env["MURLO_SEAM_REFRESH"] = std::to_string(c.refreshHz);
    std::vector<std::string> args;
    if (c.vsync) args.push_back("vsync");
    ASSERT_TRUE(run.Start(env, args));
    ASSERT_NE(run.WaitLog("title init 0", 30s), "");
    ASSERT_NE(run.Mark(), "");
    // The start-up report says what was asked and obtained, as always.
    EXPECT_NE(run.Stdout().find("\nSDL_GL_SWAP_CONTROL: requested 1, got 0\n"), std::string::npos) << run.Stdout();

    // The pace over windows of six seconds. A busy machine (other tests,
    // other binaries run whole) only slows the turns, so none may be faster
    // than the game's pace, and the fastest of at most four is the pace
    // itself: a game that waited for every other refresh shows none above
    // the half. A window's ends are read in turns that may each be late by
    // up to a turn; over six seconds that moves the pace by under 0.6%.
    size_t from = 0;
    long turn0 = 0, ms0 = 0;
    ASSERT_TRUE(ReadClock(run, &from, &turn0, &ms0));
    double fastest = 0;
    for (int window = 0; window < 4 && fastest <= c.above; ++window) {
        std::this_thread::sleep_for(6s);
        long turn1 = 0, ms1 = 0;
        ASSERT_TRUE(ReadClock(run, &from, &turn1, &ms1));
        ASSERT_GT(ms1, ms0);
        const double perSecond = (turn1 - turn0) * 1000.0 / static_cast<double>(ms1 - ms0);
        std::printf("%s: %.2f turns a second\n", c.name, perSecond);
        EXPECT_LE(perSecond, c.atMost) << "window " << window;
        fastest = std::max(fastest, perSecond);
        turn0 = turn1;
        ms0 = ms1;
    }
    RecordProperty("turns_per_second", std::to_string(fastest));
    EXPECT_GT(fastest, c.above);

    ASSERT_TRUE(run.Key("Escape"));
    EXPECT_EQ(run.Wait(20s), 0);
}

// 1000 / 17 = 58.8: a pace that followed a display of 60 Hz or more would
// show above 59.4; one kept at 58.8 on a slower display would show above
// its refresh.
const PaceCase kPaces[] = {
    {"without_vsync", false, 0, 59.4, 31.0},
    {"vsync_swap_control_refused", true, 0, 59.4, 31.0},
    {"vsync_granted_at_60_Hz", true, 60, 59.4, 31.0},
    {"vsync_granted_at_120_Hz", true, 120, 59.4, 31.0},
    {"vsync_granted_at_144_Hz", true, 144, 59.4, 31.0},
    {"vsync_granted_at_50_Hz", true, 50, 50.5, 26.0},
    {"vsync_granted_at_30_Hz", true, 30, 30.5, 16.0},
};

INSTANTIATE_TEST_SUITE_P(Program, TurnPace, testing::ValuesIn(kPaces),
                         [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

}  // namespace

#include "shell/FramePacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(FramePacing, SleepsToTheDeadlineAndStartsAfreshOnlyAfterAnOverrunOfMoreThanATurn) {
    struct Case {
        const char* what;
        uint32_t deadline, now, sleep, next;
    } cases[] = {
        {"no work at all", 1017, 1000, 17, 1034},
        {"5 ms of work", 1017, 1005, 12, 1034},
        {"16 ms", 1017, 1016, 1, 1034},
        {"on the deadline", 1017, 1017, 0, 1034},
        {"late by 1 ms: the next turn makes it up", 1017, 1018, 0, 1034},
        {"late by a whole turn: still made up", 1017, 1034, 0, 1034},
        {"late by more than a turn: afresh", 1017, 1035, 0, 1052},
        {"a scene that loaded for 300 ms", 1017, 1317, 0, 1334},
        {"the counter wrapped: 5 ms of work", 0xFFFFFFFEu + 17, 3, 12, 0xFFFFFFFEu + 34},
        {"late by 10 ms across the wrap", 0xFFFFFFFAu, 4, 0, 0xFFFFFFFAu + 17},
        {"late by 24 ms across the wrap: afresh", 0xFFFFFFF8u, 0x10, 0, 0x21},
        {"half the counter late is a long turn, not an early one", 22, 5 + 0x80000000u, 0, 22 + 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PaceStep step = PaceAfterTurn(c.deadline, c.now);
        EXPECT_EQ(step.sleep, c.sleep);
        EXPECT_EQ(step.deadline, c.next);
    }
}

// The loop on a scripted clock: each turn works, swaps (waiting for the
// display's next refresh when swap control is granted) and is paced. The
// millisecond counter reads the clock rounded down, and every sleep lasts a
// little longer than asked, as on a real system.
class ScriptedLoop {
public:
    // refreshHz 0: swap control refused, the swap never waits.
    explicit ScriptedLoop(double refreshHz) : refresh_(refreshHz > 0 ? 1000.0 / refreshHz : 0) {}

    // One turn of `workMs`; returns the time at which it started.
    double Turn(double workMs) {
        const double started = clock_;
        clock_ += workMs;
        if (refresh_ > 0) clock_ = std::ceil(clock_ / refresh_) * refresh_;
        const PaceStep step = PaceAfterTurn(deadline_, Ticks());
        clock_ += step.sleep + kOversleep;
        deadline_ = step.deadline;
        return started;
    }
    double clock() const { return clock_; }

private:
    static constexpr double kOversleep = 0.08;
    uint32_t Ticks() const { return static_cast<uint32_t>(std::floor(clock_)); }

    double refresh_;
    double clock_ = 3.3;  // out of step with the refresh
    uint32_t deadline_ = 3 + TURN_MILLISECONDS;
};

TEST(FramePacing, KeepsFiftyEightTurnsASecondWhateverTheSwapWaitsFor) {
    // Each display with turns whose work leaves room for the swap's wait
    // within 17 ms: up to a whole refresh at 60 Hz.
    const struct {
        double hz;
        std::vector<double> works;
    } displays[] = {
        {0, {0.5, 3, 9, 15, 16.5}},
        {60, {0.5, 3, 9, 15, 16.5}},
        {120, {0.5, 3, 8}},
        {144, {0.5, 3, 9}},
    };
    for (const auto& display : displays) {
        const double hz = display.hz;
        for (double work : display.works) {
            SCOPED_TRACE(testing::Message() << (hz > 0 ? "swap control granted at " : "swap control refused ")
                                            << hz << " Hz, " << work << " ms of work a turn");
            ScriptedLoop loop(hz);
            int turns = 0;
            while (loop.Turn(work) < 10000) ++turns;
            // 10 s at 17 ms a turn: 588.
            EXPECT_NEAR(turns, 588, 2);
        }
    }
}

TEST(FramePacing, ALateTurnIsMadeUpAndATrulySlowOneIsNot) {
    const double displays[] = {0, 60, 144};
    for (double hz : displays) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        {
            // Now and then a turn of 25 ms: the schedule holds.
            ScriptedLoop loop(hz);
            int turns = 0;
            while (loop.Turn(turns % 50 == 25 ? 25 : 4) < 10000) ++turns;
            EXPECT_NEAR(turns, 588, 2);
        }
        {
            // One turn of 200 ms: the second after it holds its 58 turns, no burst.
            ScriptedLoop loop(hz);
            for (int i = 0; i < 100; ++i) loop.Turn(4);
            loop.Turn(200);
            const double after = loop.clock();
            std::vector<double> starts;
            while (starts.empty() || starts.back() < after + 1000) starts.push_back(loop.Turn(4));
            EXPECT_NEAR(starts.size() - 1, 59, 1);
            EXPECT_GE(starts[1] - starts[0], 16.0) << "the turn after the slow one is not squeezed";
        }
    }
}

}  // namespace

// The guard of tests/support/ProcessState.h, seen from outside: a probe
// whose tests leave their process changed, run whole as a maintainer runs it.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

std::string Dir(const std::string& path) { return path.substr(0, path.rfind('/')); }

struct ProbeRun {
    int code = -1;
    std::string out;
};

ProbeRun RunProbe(const std::string& filter) {
    murlo_test::ChildProcess::Options options;
    options.argv = {GUARD_PROBE, "--gtest_filter=" + filter};
    options.cwd = Dir(GUARD_PROBE);
    options.env = {{"GUARD_PROBE_START", Dir(GUARD_PROBE)}};
    ProbeRun run;
    run.code = murlo_test::RunCommand(options, std::chrono::seconds(60), &run.out);
    return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ProcessStateGuard, FailsEachTestThatLeavesItsProcessChangedAndPutsItBackForTheNext) {
    const ProbeRun run = RunProbe("Leaves.*:Changes.*:After.*");
    EXPECT_EQ(run.code, 1) << run.out;
    const struct {
        const char* test;
        const char* message;
    } leaks[] = {
        {"Leaves.TheWorkingDirectoryElsewhere", "the test left the working directory in / (it was "},
        {"Leaves.SdlAndTheMixerOpen", "the test left SDL_mixer open"},
        {"Leaves.APlayerBoundAsTheScenesDo", "the test left the MP3 player library bound (1 Init without Finalize"},
        {"Leaves.APlayerBoundAsTheScenesDo", "the test left VBMP3Wrap pointed at "},
        {"Leaves.ASignalHandler", "the test left a changed handler for signal 10"},
        {"Leaves.TheSignalMaskChanged", "the test left the signal mask changed"},
        {"Leaves.PlainDrawingOn", "the test left plain drawing on"},
        {"Leaves.TheBulletsSharedModelsHeld", "the test left the bullets' shared models held (1 bullets active"},
    };
    for (const auto& leak : leaks) {
        SCOPED_TRACE(leak.test);
        const size_t start = run.out.find(std::string("[ RUN      ] ") + leak.test + "\n");
        ASSERT_NE(start, std::string::npos) << run.out;
        const size_t end = run.out.find(std::string("[  FAILED  ] ") + leak.test + " (", start);
        ASSERT_NE(end, std::string::npos) << "it failed\n" << run.out;
        EXPECT_TRUE(Has(run.out.substr(start, end - start), leak.message)) << run.out.substr(start, end - start);
    }
    EXPECT_TRUE(Has(run.out, "[       OK ] Changes.TheEnvironment (")) << run.out;
    EXPECT_TRUE(Has(run.out, "[       OK ] Changes.TheRandomNumbers (")) << run.out;
    EXPECT_TRUE(Has(run.out, "[       OK ] After.EverythingIsBack (")) << run.out;
}

TEST(ProcessStateGuard, PassesATestWhoseFixturePutsBackWhatItChanged) {
    const ProbeRun run = RunProbe("Clean.*:After.*");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "[  PASSED  ] 2 tests.")) << run.out;
}

}  // namespace

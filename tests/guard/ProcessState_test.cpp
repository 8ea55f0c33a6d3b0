// The guard of tests/support/ProcessState.h, seen from outside: a probe
// whose tests leave their process changed, run whole as a maintainer runs it.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using std::chrono::seconds;

std::string Dir(const std::string& path) { return path.substr(0, path.rfind('/')); }

struct ProbeRun {
    int code = -1;
    std::string out;
    std::string err;
};

murlo_test::ChildProcess::Options ProbeOptions(const std::string& filter,
                                               const std::map<std::string, std::string>& env = {}) {
    murlo_test::ChildProcess::Options options;
    options.argv = {GUARD_PROBE, "--gtest_filter=" + filter};
    options.cwd = Dir(GUARD_PROBE);
    options.env = env;
    options.env["GUARD_PROBE_START"] = Dir(GUARD_PROBE);
    return options;
}

ProbeRun RunProbe(const std::string& filter, const std::map<std::string, std::string>& env = {}) {
    ProbeRun run;
    run.code = murlo_test::RunCommand(ProbeOptions(filter, env), seconds(60), &run.out, &run.err);
    return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the watcher of a process's end does comes a moment after the end.
bool Eventually(const std::function<bool()>& done) { return murlo_test::WaitUntil(done, seconds(10)); }

// A process that runs still: its /proc entry is there under the same name,
// and it is no zombie (a parent that died leaves its children to init).
bool Runs(int pid, const std::string& name) {
    std::string named;
    const std::string fields = murlo_test::ProcessStat(pid, &named);
    return !fields.empty() && named == name && fields[0] != 'Z' && fields[0] != 'X';
}

TEST(ProcessStateGuard, FailsEachTestThatLeavesItsProcessChangedAndPutsItBackForTheNext) {
    const ProbeRun run = RunProbe("Leaves.*:Changes.*:After.*");
    EXPECT_EQ(run.code, 1) << run.out;
    // The probe starts with this process's umask and leaves another one.
    const mode_t mask = murlo_test::CurrentUmask();
    const std::string umaskLeft =
        "the test left the umask at " + murlo_test::OctalMode(mask == 027 ? 022 : 027) + " (it was " + murlo_test::OctalMode(mask) + ")";
    const struct {
        const char* test;
        std::string message;
    } leaks[] = {
        {"Leaves.TheWorkingDirectoryElsewhere", "the test left the working directory in / (it was "},
        {"Leaves.SdlAndTheMixerOpen", "the test left SDL_mixer open"},
        {"Leaves.APlayerBoundAsTheScenesDo", "the test left the MP3 player library bound (1 Init without Finalize"},
        {"Leaves.APlayerBoundAsTheScenesDo", "the test left VBMP3Wrap pointed at "},
        {"Leaves.ASignalHandler", "the test left a changed handler for signal 10"},
        {"Leaves.AHandlerOnTheFirstConsoleSignal",
         "the test left a changed handler for signal " + std::to_string(SIGRTMIN + 2) + " ("},
        {"Leaves.TheSignalMaskChanged", "the test left the signal mask changed"},
        {"Leaves.PlainDrawingOn", "the test left plain drawing on"},
        {"Leaves.TheBulletsSharedModelsHeld", "the test left the bullets' shared models held (1 bullets active"},
        {"Leaves.TheUmaskChanged", umaskLeft},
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
    EXPECT_TRUE(Has(run.out, "[       OK ] Changes.TheConsoleSignalsOfTheDummyVideoDriver (")) << run.out;
    EXPECT_TRUE(Has(run.out, "[       OK ] After.EverythingIsBack (")) << run.out;
}

TEST(ProcessStateGuard, PassesATestWhoseFixturePutsBackWhatItChanged) {
    murlo_test::TempDir dir;
    const std::string marker = dir / "premature";
    const ProbeRun run = RunProbe("Clean.*:After.*", {{"TEST_PREMATURE_EXIT_FILE", marker}});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(Has(run.out, "[  PASSED  ] 2 tests.")) << run.out;
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a run that returned removes GoogleTest's premature-exit file";
}

// Code under test may end the process on a quit path; the run then fails
// whatever status it ended with, and says which test ended it.
TEST(ProcessStateGuard, FailsARunThatATestEndsWithExit) {
    const ProbeRun run = RunProbe("Ends.ByExitAfterAFailure");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(run.out, "a failure the exit must not hide")) << run.out;
    EXPECT_TRUE(Has(run.out, "guard_probe: the program ended (exit status 0) before its tests' run returned, "
                             "in the test Ends.ByExitAfterAFailure\n"))
        << run.out;
}

// An _exit passes no check of the process's own: GoogleTest's premature-exit
// file stays (scripts/test-whole looks for it) and the watcher of the
// process's end names the test.
TEST(ProcessStateGuard, MarksARunThatATestEndsWithUnderscoreExit) {
    murlo_test::TempDir dir;
    const std::string marker = dir / "premature";
    murlo_test::ChildProcess probe(
        ProbeOptions("Ends.ByUnderscoreExitAfterAFailure", {{"TEST_PREMATURE_EXIT_FILE", marker}}));
    int code = -1;
    ASSERT_TRUE(probe.Wait(seconds(60), &code));
    EXPECT_EQ(code, 0) << probe.Stdout();
    EXPECT_TRUE(std::filesystem::exists(marker));
    const std::string line = "guard_probe: the test process ended before its tests' run returned, "
                             "in Ends.ByUnderscoreExitAfterAFailure\n";
    EXPECT_TRUE(Eventually([&] { return Has(probe.Stderr(), line); })) << probe.Stderr();
}

TEST(ProcessStateGuard, PassesATestWhoseForkedChildExits) {
    const ProbeRun run = RunProbe("Ends.InAForkedChildOnly");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "[  PASSED  ] 1 test.")) << run.out;
    EXPECT_FALSE(Has(run.out + run.err, "before its tests' run returned")) << run.out << run.err;
}

// GoogleTest starts a threadsafe death test's child anew: its exit passes, and
// the folders it made on its way (its fixture's, the test's) go with it.
TEST(ProcessStateGuard, PassesADeathTestWhoseChildLeavesNoFolder) {
    murlo_test::TempDir temp;
    const ProbeRun run = RunProbe("Ends.InADeathTestsChild", {{"TMPDIR", temp.path()}});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "[  PASSED  ] 1 test.")) << run.out;
    EXPECT_TRUE(Eventually([&] { return murlo_test::ListDir(temp.path()).empty(); }))
        << ::testing::PrintToString(murlo_test::ListDir(temp.path()));
}

// A test process that dies takes its Xvfb and its temporary folders along.
TEST(ProcessStateGuard, AProcessThatDiesLeavesNeitherItsXvfbNorItsFolders) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const struct {
        const char* how;
        int code;
        const char* line;  // the probe's word on its end, on standard output or error
    } deaths[] = {
        {"abort", 128 + SIGABRT, "guard_probe: the test process ended before its tests' run returned, in Dies."},
        {"segv", 128 + SIGSEGV, "guard_probe: the test process ended before its tests' run returned, in Dies."},
        // As ctest ends a test at its timeout.
        {"term", 128 + SIGTERM, "guard_probe: the test process ended before its tests' run returned, in Dies."},
        {"exit", 1, "guard_probe: the program ended (exit status 0) before its tests' run returned, in the test Dies."},
        {"_exit", 0, "guard_probe: the test process ended before its tests' run returned, in Dies."},
    };
    for (const auto& death : deaths) {
        SCOPED_TRACE(death.how);
        // A sanitizer's own SIGSEGV handler would end the probe with a status of its own.
        murlo_test::ChildProcess probe(ProbeOptions(
            "Dies.*", {{"GUARD_PROBE_DEATH", death.how},
                       {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":handle_segv=0"}}));
        int code = -1;
        ASSERT_TRUE(probe.Wait(seconds(60), &code));
        EXPECT_EQ(code, death.code) << probe.Stdout() << probe.Stderr();
        int xvfb = -1;
        char folder[4096] = "";
        const std::string out = probe.Stdout();
        const size_t at = out.find("xvfb ");
        ASSERT_NE(at, std::string::npos) << out << probe.Stderr();
        ASSERT_EQ(std::sscanf(out.c_str() + at, "xvfb %d folder %4095s", &xvfb, folder), 2) << out;

        EXPECT_TRUE(Eventually([&] { return !Runs(xvfb, "Xvfb"); })) << "Xvfb " << xvfb << " still runs";
        EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(folder); })) << folder << " is still there";
        EXPECT_TRUE(Eventually([&] { return Has(probe.Stdout() + probe.Stderr(), death.line); }))
            << probe.Stdout() << probe.Stderr();
        // What a failed run left is not left for the machine.
        if (Runs(xvfb, "Xvfb")) kill(xvfb, SIGKILL);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
}

}  // namespace

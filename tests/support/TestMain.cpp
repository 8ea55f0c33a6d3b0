// The main of every test program: sane defaults for SDL before any test runs,
// the check that each test leaves the process as it found it, and the check
// that the run of the tests returned at all.
#include <cstdlib>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProcessEnd.h"
#include "ProcessState.h"

namespace {

pid_t g_mainProcess = -1;
bool g_runReturned = false;

// Code under test may end the process on a quit path of its own. A run cut
// short so must fail, whatever status it ended with, or the tests that never
// ran (and the one that failed before it ended) pass unseen. A child forked
// by a test that calls exit() is no end of the run.
void CheckTheRunReturned(int status, void*) {
    if (getpid() != g_mainProcess || g_runReturned) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string where = test != nullptr
                                  ? std::string("in the test ") + test->test_suite_name() + "." + test->name()
                                  : std::string("between tests");
    std::printf("%s: the program ended (exit status %d) before its tests' run returned, %s\n",
                program_invocation_short_name, status, where.c_str());
    std::fflush(nullptr);
    murlo_test::NoteRunReturned();  // told here; the watcher need not tell it again
    _exit(1);
}

// Tells the watcher of the process's end (ProcessEnd.h) which test runs.
class RunningTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        murlo_test::NoteTestStarted(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { murlo_test::NoteTestEnded(); }
};

}  // namespace

int main(int argc, char** argv) {
    // Tests that care about sound pick the disk driver themselves; the rest
    // must never reach for a real sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // GoogleTest's file that stays when the run ends early (an _exit, a
    // signal), kept here rather than by GoogleTest: the programs the tests
    // start, the guard's probe among them, must not make or remove it too.
    const char* marker = std::getenv("TEST_PREMATURE_EXIT_FILE");
    const std::string prematureExitFile = marker != nullptr ? marker : "";
    unsetenv("TEST_PREMATURE_EXIT_FILE");
    murlo_test::WatchProcessEnd();
    ::testing::InitGoogleTest(&argc, argv);
    murlo_test::InstallProcessStateGuard();

    // A death test's child, started anew by GoogleTest, ends by design.
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    if (!deathTestChild) {
        g_mainProcess = getpid();
        on_exit(CheckTheRunReturned, nullptr);
        ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTest);
        murlo_test::NoteRunStarted();
        if (!prematureExitFile.empty()) {
            if (FILE* file = std::fopen(prematureExitFile.c_str(), "w")) {
                std::fputs("0", file);
                std::fclose(file);
            }
        }
    }
    const int result = RUN_ALL_TESTS();
    g_runReturned = true;
    murlo_test::NoteRunReturned();
    if (!deathTestChild && !prematureExitFile.empty()) std::remove(prematureExitFile.c_str());
    return result;
}

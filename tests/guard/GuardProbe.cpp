// Tests that leave something of their process behind on purpose, each
// followed by one that finds it put back, and tests that end their process
// early. Run by ProcessState_test.cpp only.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "actors/Bullet.h"
#include "platform/AudioDevice.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "shell/PlainDrawing.h"
#include "shell/VBMP3Wrap.h"
#include "support/RecordingVBMP3.h"
#include "support/TestSupport.h"

namespace {

std::string Here() {
    char here[4096];
    return getcwd(here, sizeof here) != nullptr ? here : "";
}

void Ignore(int) {}

const mode_t g_umaskAtStart = murlo_test::CurrentUmask();

// This process's Xvfb (EnsureXvfb's), found among its children; -1 if none.
pid_t XvfbChild() {
    for (const std::string& entry : murlo_test::ListDir("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::atoi(entry.c_str());
        std::string name;
        const std::string fields = murlo_test::ProcessStat(pid, &name);
        if (name == "Xvfb" && fields.size() > 2 && std::atoi(fields.c_str() + 2) == getpid()) return pid;
    }
    return -1;
}

// The signals sent to the process that wait in it (while it is stopped), one
// bit each; false when /proc does not tell.
bool PendingSignals(pid_t pid, unsigned long long* pending) {
    const std::string status = murlo_test::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("ShdPnd:\t");
    if (at == std::string::npos) return false;
    *pending = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    return true;
}

// Holds a process stopped while it lives (a stopped server would never end).
struct Stopped {
    explicit Stopped(pid_t p) : pid(p) { kill(pid, SIGSTOP); }
    ~Stopped() { kill(pid, SIGCONT); }
    pid_t pid;
};

bool WaitForState(pid_t pid, char state) {
    return murlo_test::WaitUntil([&] {
        std::string name;
        const std::string fields = murlo_test::ProcessStat(pid, &name);
        return !fields.empty() && fields[0] == state;
    }, std::chrono::seconds(10));
}

// What only the test could release: each of these fails.
TEST(Leaves, TheWorkingDirectoryElsewhere) { ASSERT_EQ(chdir("/"), 0); }
TEST(Leaves, SdlAndTheMixerOpen) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(AudioDevice::Open());
}
TEST(Leaves, APlayerBoundAsTheScenesDo) {
    VBMP3Wrap::SetLibraryPath(murlo_test::RecordingVBMP3Path());
    auto* scene = new VBMP3Wrap;
    ASSERT_EQ(scene->Init(), 0);
    delete scene;
}
TEST(Leaves, ASignalHandler) { signal(SIGUSR1, Ignore); }
// The probe's own handler on the signal SDL 2's console keyboard takes first.
TEST(Leaves, AHandlerOnTheFirstConsoleSignal) { signal(SIGRTMIN + 2, Ignore); }
TEST(Leaves, TheSignalMaskChanged) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, nullptr), 0);
}
TEST(Leaves, PlainDrawingOn) { SetPlainDrawing(true); }
// Another umask than the one it started with, whichever that was.
TEST(Leaves, TheUmaskChanged) { umask(murlo_test::CurrentUmask() == 027 ? 022 : 027); }
TEST(Leaves, TheBulletsSharedModelsHeld) { Bullet::LoadCount += 1; }

// What a test may change freely: put back for the next one.
TEST(Changes, TheEnvironment) { setenv("MURLO_GUARD_PROBE", "left", 1); }
TEST(Changes, TheRandomNumbers) {
    GameSrand(77);
    GameRandScript({5, 6});
}
// SDL 2 under sdl12-compat leaves a handler of its own on a real-time signal
// at each init of its dummy video driver (none with SDL 1.2 itself).
TEST(Changes, TheConsoleSignalsOfTheDummyVideoDriver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        murlo_test::QuitSdl();
    }
}

TEST(After, EverythingIsBack) {
    EXPECT_EQ(Here(), std::getenv("GUARD_PROBE_START"));
    EXPECT_EQ(std::getenv("MURLO_GUARD_PROBE"), nullptr);
    EXPECT_EQ(GameRand(), 41) << "the first draw after a seed of 1";
    EXPECT_FALSE(AudioDevice::IsOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(VBMP3Wrap::LoadCount, 0);
    EXPECT_EQ(VBMP3Wrap::Handle, nullptr);
    EXPECT_EQ(VBMP3Wrap::LibraryPath(), ProgramDirectory() + "/" + VBMP3Wrap::LIBRARY_NAME);
    struct sigaction action;
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    for (int s = SIGRTMIN + 2; s <= SIGRTMIN + 5; s++) {
        ASSERT_EQ(sigaction(s, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << s;
    }
    sigset_t mask;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGUSR2), 0);
    EXPECT_FALSE(PlainDrawing());
    EXPECT_EQ(Bullet::LoadCount, 0);
    EXPECT_EQ(murlo_test::CurrentUmask(), g_umaskAtStart);
}

// Ends of the process: a run cut short fails, a child's end does not.
TEST(Ends, ByExitAfterAFailure) {
    EXPECT_EQ(1 + 1, 3) << "a failure the exit must not hide";
    std::exit(0);
}
TEST(Ends, ByUnderscoreExitAfterAFailure) {
    EXPECT_EQ(1 + 1, 3) << "a failure the exit must not hide";
    _exit(0);
}

// Made before main; a forked child's exit runs its destructor too.
murlo_test::TempDir g_staticDir;

TEST(Ends, InAForkedChildOnly) {
    ASSERT_NE(murlo_test::EnsureXvfb(), "");
    const pid_t xvfb = XvfbChild();
    ASSERT_GT(xvfb, 0);
    // Held stopped, the server keeps a signal the child sends it pending.
    const Stopped stopped(xvfb);
    ASSERT_TRUE(WaitForState(xvfb, 'T'));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    unsigned long long pending = 0;
    ASSERT_TRUE(PendingSignals(xvfb, &pending));
    EXPECT_EQ((pending >> (SIGTERM - 1)) & 1, 0u) << "the child stopped its parent's Xvfb";
    EXPECT_TRUE(std::filesystem::is_directory(g_staticDir.path())) << "the child removed its parent's " << g_staticDir.path();
}

TEST(Ends, InADeathTestsChild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Made again by the child, which runs the test anew from its start.
    murlo_test::TempDir dir;
    EXPECT_EXIT(
        {
            murlo_test::WriteFile(dir / "left", "by the child");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Started Xvfb and made a folder, then ended as GUARD_PROBE_DEATH says: the
// probe prints both for the test that watches them go.
TEST(Dies, WithItsXvfbAndAFolder) {
    ASSERT_NE(murlo_test::EnsureXvfb(), "");
    const pid_t xvfb = XvfbChild();
    ASSERT_GT(xvfb, 0);
    murlo_test::TempDir dir;
    ASSERT_TRUE(murlo_test::WriteFile(dir / "held", "while the test runs"));
    std::printf("xvfb %d folder %s\n", static_cast<int>(xvfb), dir.path().c_str());
    std::fflush(stdout);
    const std::string how = std::getenv("GUARD_PROBE_DEATH") != nullptr ? std::getenv("GUARD_PROBE_DEATH") : "";
    // No core file in the build's folder, whatever the machine's limit.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (how == "abort") std::abort();
    if (how == "segv") raise(SIGSEGV);
    if (how == "term") kill(getpid(), SIGTERM);
    if (how == "exit") std::exit(0);
    if (how == "_exit") _exit(0);
    FAIL() << "GUARD_PROBE_DEATH names no end: " << how;
}

// What a test may do freely, and what a fixture puts back as it should.
TEST(Clean, AFixtureThatPutsItsStateBack) {
    const std::string start = Here();
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the environment is put back for it
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_TRUE(AudioDevice::Open());
    {
        murlo_test::RecordingVBMP3 player;
        auto* scene = new VBMP3Wrap;
        ASSERT_EQ(scene->Init(), 0);
        delete scene;
    }
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_EQ(chdir(start.c_str()), 0);
    murlo_test::QuitSdl();
}

}  // namespace

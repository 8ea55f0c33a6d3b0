// Tests that leave something of their process behind on purpose, each
// followed by one that finds it put back. Run by ProcessState_test.cpp only.
#include <csignal>
#include <cstdlib>
#include <string>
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
TEST(Leaves, TheSignalMaskChanged) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, nullptr), 0);
}
TEST(Leaves, PlainDrawingOn) { SetPlainDrawing(true); }
TEST(Leaves, TheBulletsSharedModelsHeld) { Bullet::LoadCount += 1; }

// What a test may change freely: put back for the next one.
TEST(Changes, TheEnvironment) { setenv("MURLO_GUARD_PROBE", "left", 1); }
TEST(Changes, TheRandomNumbers) {
    GameSrand(77);
    GameRandScript({5, 6});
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
    sigset_t mask;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGUSR2), 0);
    EXPECT_FALSE(PlainDrawing());
    EXPECT_EQ(Bullet::LoadCount, 0);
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

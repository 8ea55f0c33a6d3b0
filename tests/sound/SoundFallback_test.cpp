// No usable audio device: both the effects and the music fall back to SDL's
// silent driver, say so once, and every call still works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

#include "SoundFixtures.h"
#include "platform/SoundCommand.h"
#include "shell/VBMP3Wrap.h"
#include "support/TestSupport.h"

namespace {

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs in a child process of its own, where the mixer has not been opened
// yet; the exit code tells which step failed.
int FallBack(const std::string& wav, const std::string& mp3) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStdout();
    if (SendSoundCommand("open \"" + wav + "\" alias shot") != 0) return 2;
    if (SendSoundCommand("play shot") != 0) return 3;
    VBMP3Wrap wrap;
    VBMP3Wrap::SetLibraryPath(MURLO_GAME_DIR "/libvbmp3.so");
    if (wrap.Init() != 0) return 4;
    if (VBMP3Wrap::vbmp3_init() != 1) return 5;
    VBMP3_INFORMATION record;
    if ((VBMP3Wrap::vbmp3_open(mp3.c_str(), &record) & 0xFF) == 0) return 6;
    if (VBMP3Wrap::vbmp3_play() != 1) return 7;
    if (VBMP3Wrap::vbmp3_getState(nullptr) == 0) return 8;
    std::string out = ::testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stderr);
    if (CountOf(out, "\n") != 1 || CountOf(out, "Sound:no audio device") != 1) return 9;
    return 0;
}

TEST(SoundFallbackTest, UnusableDriverFallsBackToSilence) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    murlo_test::TempDir dir;
    std::string wav = dir / "tone.wav";
    std::string mp3 = dir / "tone.mp3";
    ASSERT_TRUE(sound_test::WriteToneWav(wav, 0.5, 8000, 8000));
    ASSERT_TRUE(sound_test::EncodeMp3(wav, mp3));
    EXPECT_EXIT(std::exit(FallBack(wav, mp3)), ::testing::ExitedWithCode(0), "Sound:no audio device");
}

}  // namespace

// The MP3 player library, loaded through VBMP3Wrap as the game loads it,
// playing real MP3 files into the disk driver's output.
#include <gtest/gtest.h>

#include <thread>

#include "SoundFixtures.h"
#include "shell/VBMP3Wrap.h"
#include "support/TestSupport.h"

using namespace sound_test;

namespace {

// Each test has its own wrapper and temporary directory, but the function pointers and the library
// path are static in VBMP3Wrap, so whatever a test leaves there would reach the next one. SetUp
// binds the game's player, and each test calls vbmp3_init itself.
class VBMP3PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        VBMP3Wrap::SetLibraryPath(MURLO_GAME_DIR "/libvbmp3.so");
        ASSERT_EQ(wrap.Init(), 0);
    }
    void TearDown() override {
        // TearDown also runs when SetUp's assertion failed, and a failed Init leaves the pointers
        // null. The volume outlives vbmp3_free, so a test that silenced the player puts it back
        // here.
        if (VBMP3Wrap::vbmp3_free != nullptr) {
            VBMP3Wrap::vbmp3_setSoftVolume(100, 100);
            VBMP3Wrap::vbmp3_free();
        }
        // Finalize comes after vbmp3_free, because the last Finalize unbinds the pointers that the
        // calls above go through.
        wrap.Finalize();
        VBMP3Wrap::SetLibraryPath("");
        murlo_test::QuitSdl();
    }

    std::string Mp3(const std::string& name, double seconds) {
        std::string wav = dir / (name + ".wav");
        // The name already carries its extension: "short.mp3" is encoded from "short.mp3.wav".
        std::string mp3 = dir / name;
        EXPECT_TRUE(WriteToneWav(wav, seconds, 8000, 8000));
        EXPECT_TRUE(EncodeMp3(wav, mp3));
        return mp3;
    }

    static bool Opened(const std::string& path) {
        VBMP3_INFORMATION record;
        // Only the low byte tells success: 1 means opened, while 0x100 is non-zero but gives 0
        // under the mask and means failed.
        return (VBMP3Wrap::vbmp3_open(path.c_str(), &record) & 0xFF) != 0;
    }

    static bool WaitUntilIdle(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int state = 0;
        // The state is asked before the clock, so a track that has ended counts as idle even when
        // the deadline has just passed.
        while (VBMP3Wrap::vbmp3_getState(&state) != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    VBMP3Wrap wrap;
    murlo_test::TempDir dir;
};

TEST_F(VBMP3PlayerTest, OpenTellsAtOnceWhetherATrackPlays) {
    std::string mp3 = Mp3("short.mp3", 0.3);
    std::string text = dir / "words.mp3";
    // The name ends in .mp3, but a run of 'x' (0x78) holds no MPEG frame sync, which needs a byte
    // of 0xFF.
    ASSERT_TRUE(murlo_test::WriteFile(text, std::string(4096, 'x')));
    ASSERT_EQ(VBMP3Wrap::vbmp3_init(), 1);

    struct Case {
        std::string path;
        bool opens;
        int error;
    };
    // The good track comes first, so the failures after it must also drop a track that was open. A
    // directory exists, so it gives the decoding error and not the one for a missing file.
    const Case cases[] = {
        {mp3, true, VBMP3_ERROR_NONE},
        {dir / "missing.mp3", false, VBMP3_ERROR_FILE_MISSING},
        {text, false, VBMP3_ERROR_NOT_DECODABLE},
        {dir.path(), false, VBMP3_ERROR_NOT_DECODABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Opened(c.path), c.opens) << c.path;
        EXPECT_EQ(VBMP3Wrap::vbmp3_getLastErrorNo(), c.error) << c.path;
    }
    // After a failed open nothing is open: play fails harmlessly.
    EXPECT_EQ(VBMP3Wrap::vbmp3_play(), 0);
    EXPECT_EQ(VBMP3Wrap::vbmp3_getState(nullptr), 0);
}

TEST_F(VBMP3PlayerTest, TrackEndsAndPlayStartsItAgain) {
    std::string mp3 = Mp3("short.mp3", 0.3);
    ASSERT_EQ(VBMP3Wrap::vbmp3_init(), 1);
    int option[4] = {30, 20, 5, 0};
    VBMP3Wrap::vbmp3_setVbmp3Option(option);
    ASSERT_TRUE(Opened(mp3));
    EXPECT_EQ(VBMP3Wrap::vbmp3_getState(nullptr), 0);  // open does not play

    // Taken before play, so the stretch measured below holds the track from its first sample.
    size_t start = OutputSize();
    ASSERT_EQ(VBMP3Wrap::vbmp3_play(), 1);
    int state = 0;
    EXPECT_NE(VBMP3Wrap::vbmp3_getState(&state), 0);
    EXPECT_NE(state, 0);
    ASSERT_TRUE(WaitUntilIdle(std::chrono::seconds(10)));
    Peaks first = PeaksOf(start);
    EXPECT_GE(first.left, SOUNDING);
    EXPECT_GE(first.right, SOUNDING);

    // The game's loop: idle -> play, within one turn.
    size_t replay = OutputSize();
    // There is no second open: the track stays open at its end, and play starts it from the
    // beginning.
    ASSERT_EQ(VBMP3Wrap::vbmp3_play(), 1);
    EXPECT_NE(VBMP3Wrap::vbmp3_getState(nullptr), 0);
    ASSERT_TRUE(WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_GE(PeaksOf(replay).left, SOUNDING);

    // Stop acts at once.
    ASSERT_EQ(VBMP3Wrap::vbmp3_play(), 1);
    // The state is read straight after stop, without waiting. The 0.3 second track has only just
    // started, so idle here comes from the stop and not from its end.
    VBMP3Wrap::vbmp3_stop();
    EXPECT_EQ(VBMP3Wrap::vbmp3_getState(nullptr), 0);
}

TEST_F(VBMP3PlayerTest, SoftVolumeZeroIsSilentAndStaysSet) {
    std::string mp3 = Mp3("short.mp3", 0.3);
    ASSERT_EQ(VBMP3Wrap::vbmp3_init(), 1);
    VBMP3Wrap::vbmp3_setSoftVolume(0, 0);
    // Kept across free and init, and across tracks.
    VBMP3Wrap::vbmp3_free();
    ASSERT_EQ(VBMP3Wrap::vbmp3_init(), 1);
    ASSERT_TRUE(Opened(mp3));
    size_t start = OutputSize();
    ASSERT_EQ(VBMP3Wrap::vbmp3_play(), 1);
    ASSERT_TRUE(WaitUntilIdle(std::chrono::seconds(10)));
    Peaks silent = PeaksOf(start);
    // An empty stretch has peaks of 0 and would pass the two checks for silence, so some output
    // must have been written.
    EXPECT_GT(silent.frames, 0u);
    EXPECT_LT(silent.left, SILENT);
    EXPECT_LT(silent.right, SILENT);
    // Neither -1 is a volume that was set, so the zeros below show that the call wrote both sides.
    int left = -1, right = -1;
    VBMP3Wrap::vbmp3_getSoftVolume(&left, &right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);

    // The same open track sounds once the volume is back, which shows that the silence before came
    // from the volume and not from the file.
    VBMP3Wrap::vbmp3_setSoftVolume(100, 100);
    start = OutputSize();
    ASSERT_EQ(VBMP3Wrap::vbmp3_play(), 1);
    ASSERT_TRUE(WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_GE(PeaksOf(start).left, SOUNDING);
}

TEST_F(VBMP3PlayerTest, CallsWithoutInitOrTrackAreHarmless) {
    std::string mp3 = Mp3("short.mp3", 0.3);
    VBMP3_INFORMATION record;
    int option[4] = {30, 5, 5, 0};
    // Starts at 7 so that the 0 expected below can only have been written by vbmp3_getState.
    int state = 7;
    // Before init.
    EXPECT_EQ(VBMP3Wrap::vbmp3_open(mp3.c_str(), &record) & 0xFF, 0);
    EXPECT_EQ(VBMP3Wrap::vbmp3_getLastErrorNo(), VBMP3_ERROR_NOT_INITIALISED);
    // These four results are not checked: the calls need only return and leave the player idle.
    VBMP3Wrap::vbmp3_play();
    VBMP3Wrap::vbmp3_stop();
    VBMP3Wrap::vbmp3_close();
    VBMP3Wrap::vbmp3_free();
    EXPECT_EQ(VBMP3Wrap::vbmp3_getState(&state), 0);
    EXPECT_EQ(state, 0);
    // Initialised, no track; the entry points the game never calls.
    ASSERT_EQ(VBMP3Wrap::vbmp3_init(), 1);
    EXPECT_EQ(VBMP3Wrap::vbmp3_play(), 0);
    EXPECT_EQ(VBMP3Wrap::vbmp3_getLastErrorNo(), VBMP3_ERROR_NOT_OPEN);
    VBMP3Wrap::vbmp3_stop();
    VBMP3Wrap::vbmp3_close();
    VBMP3Wrap::vbmp3_setFadeIn(100);
    VBMP3Wrap::vbmp3_setFadeOut(100);
    VBMP3Wrap::vbmp3_setDecodeOption(option);
    VBMP3Wrap::vbmp3_setVbmp3Option(nullptr);
    VBMP3Wrap::vbmp3_getSoftVolume(nullptr, nullptr);
    EXPECT_EQ(VBMP3Wrap::vbmp3_open(nullptr, &record), 0);
    EXPECT_EQ(VBMP3Wrap::vbmp3_open(mp3.c_str(), nullptr), 0);
    // init -> free -> init, then a track plays.
    VBMP3Wrap::vbmp3_free();
    ASSERT_EQ(VBMP3Wrap::vbmp3_init(), 1);
    ASSERT_TRUE(Opened(mp3));
    // The test ends with the track playing, so TearDown's vbmp3_free runs in the middle of it.
    EXPECT_EQ(VBMP3Wrap::vbmp3_play(), 1);
    EXPECT_NE(VBMP3Wrap::vbmp3_getState(nullptr), 0);
}

TEST_F(VBMP3PlayerTest, ExitWhileMusicPlaysIsClean) {
    // In this style the child runs the program again from its start, up to the EXPECT_EXIT, so it
    // binds the library and makes its own MP3 file instead of inheriting a forked copy of the
    // parent's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Long enough to be playing still when the disk driver writes flat out.
    std::string mp3 = Mp3("long.mp3", 30.0);
    // Only status 0 passes. 2, 3 and 4 tell which step of the preparation failed, and a crash
    // during exit ends the child by a signal, which is no exit code at all.
    EXPECT_EXIT(
        {
            WriteOutputWithoutPause();
            if (VBMP3Wrap::vbmp3_init() != 1 || !Opened(mp3) || VBMP3Wrap::vbmp3_play() != 1) std::exit(2);
            // Only an exit while the track really plays proves anything.
            if (!WaitForOutput(OutputSize() + 4 * BUFFER_BYTES) || VBMP3Wrap::vbmp3_getState(nullptr) == 0)
                std::exit(3);
            // The moment that matters: exit while the audio thread is inside SDL.
            if (!HoldAudioThreadInMixer()) std::exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

/*
 * Drives sound effects through their text commands and checks both the result codes and the sound
 * that really comes out. The commands are sent directly or through SoundEffects, where one call
 * may become several command lines. The mixer writes to a file through SDL's disk driver, so the
 * sound tests issue a command, take OutputSize, wait for the file to grow and measure the peak of
 * each side. Open aliases outlive a single command and are shared, so each test starts by closing
 * them all and ends by shutting SDL down.
 */
#include "platform/SoundCommand.h"

#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "shell/SoundEffects.h"
#include "support/RecordingVBMP3.h"
#include "support/TestSupport.h"

using namespace sound_test;

namespace {

class SoundCommandTest : public ::testing::Test {
protected:
    void SetUp() override { SendSoundCommand("close all"); }
    void TearDown() override { murlo_test::QuitSdl(); }  // closes every alias first

    std::string Tone(const std::string& name, double seconds, int left, int right) {
        std::string path = dir / name;
        EXPECT_TRUE(WriteToneWav(path, seconds, left, right));
        return path;
    }

    // Output written after `from`, once `bytes` more have been mixed,
    // skipping what may already have been mixed when the last command acted.
    Peaks NextOutput(size_t from, size_t bytes = 12 * BUFFER_BYTES) {
        // The caller has to read the size after sending its command, or two buffers would not be
        // enough to skip the older sound. A timeout is recorded as a failure, and what has been
        // written is still measured.
        size_t start = from + 2 * BUFFER_BYTES;
        EXPECT_TRUE(WaitForOutput(start + bytes));
        return PeaksOf(start, start + bytes);
    }

    // Destroyed after TearDown, so the sound files outlive the aliases opened from them.
    murlo_test::TempDir dir;
};

std::string Open(const std::string& path, const std::string& alias) {
    return "open \"" + path + "\" alias " + alias;
}

// The rows run in order and share the open aliases, so a row's result depends on those above it:
// shot is refused the second time because the first row opened it, and play shot fails after close
// shot. Insert or move rows with that in mind. The volume rows try both ends of the range, 0 and
// 1000, and the values just outside, -1 and 1001.
TEST_F(SoundCommandTest, EachFormSucceedsOrFailsAsATable) {
    std::string wav = Tone("tone.wav", 0.2, 8000, 8000);
    std::string text = dir / "notes.wav";
    // The file exists and ends in .wav, so opening it has to fail over its contents.
    ASSERT_TRUE(murlo_test::WriteFile(text, "not a sound at all, just words\n"));
    std::string spaced = Tone("with blank.wav", 0.2, 8000, 8000);

    struct Case {
        std::string command;
        bool succeeds;
    };
    const Case cases[] = {
        {Open(wav, "shot"), true},
        {Open(wav, "shot"), false},  // alias already open
        {Open(dir / "missing.wav", "gone"), false},
        {Open(text, "words"), false},  // not decodable
        {Open(wav, "boosy-dead") + " type mpegvideo", true},
        {Open(spaced, "spaced"), true},
        {Open(wav, "all"), false},
        {Open(wav, "odd") + " type waveaudio", false},
        {"open " + wav + " alias bare", false},  // path not quoted
        {"open \"" + wav + " alias cut", false},  // quote never closed
        {"stop shot", true},
        {"seek shot to start", true},
        {"play shot", true},
        // The forms are exact: one blank between words, none around them.
        {"stop  shot", false},
        {" play shot", false},
        {"play shot ", false},
        {"play\tshot", false},
        {"seek shot  to start", false},
        {"setaudio shot left  volume to 5", false},
        {"stop  all", false},
        {"open  \"" + wav + "\" alias loose", false},
        {" " + Open(wav, "loose"), false},
        {Open(wav, "loose") + " ", false},
        {"open \"" + wav + "\"  alias loose", false},
        {Open(wav, "loose") + "  type mpegvideo", false},
        {Open(wav, "loose") + "\ttype mpegvideo", false},
        {"close loose", false},  // none of those opened it
        {"setaudio shot left volume to 0", true},
        {"setaudio shot right volume to 1000", true},
        {"setaudio shot left volume to 1001", false},
        {"setaudio shot right volume to -1", false},
        {"setaudio shot middle volume to 5", false},
        {"seek shot to end", false},
        {"play shot now", false},
        {"play", false},
        {"", false},
        {"PLAY shot", false},
        {"play nobody", false},  // alias never opened
        {"close nobody", false},
        {"setaudio nobody left volume to 5", false},
        {"close shot", true},
        {"play shot", false},  // closed
        {"stop all", true},
        {"play boosy-dead", true},
        {"close all", true},
        {"play boosy-dead", false},
        {"stop spaced", false},
        {Open(wav, "shot"), true},  // every alias can be opened again
        {Open(wav, "boosy-dead"), true},
        {"close all", true},
        {"close all", true},
        {"stop all", true},
    };
    for (const Case& c : cases) {
        int result = SendSoundCommand(c.command);
        if (c.succeeds) {
            EXPECT_EQ(result, 0) << c.command;
        } else {
            EXPECT_NE(result, 0) << c.command;
        }
    }
}

TEST_F(SoundCommandTest, FailuresForUnknownAliasesPrintNothing) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(SendSoundCommand("play ghost"), SOUND_ERROR_NOT_OPEN);
    EXPECT_EQ(SendSoundCommand("stop ghost"), SOUND_ERROR_NOT_OPEN);
    EXPECT_EQ(SendSoundCommand("setaudio ghost left volume to 10"), SOUND_ERROR_NOT_OPEN);
    // This matches no known form, so the error is about syntax; the lines above are well formed
    // and fail only on the alias.
    EXPECT_EQ(SendSoundCommand("bogus"), SOUND_ERROR_SYNTAX);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(SoundCommandTest, PathIsOnlyEverAFile) {
    std::string marker = dir / "ran";
    std::string path = "$(touch " + marker + ")";
    EXPECT_NE(SendSoundCommand(Open(path, "evil")), 0);
    EXPECT_NE(SendSoundCommand(Open("`touch " + marker + "`", "evil")), 0);
    EXPECT_NE(SendSoundCommand("open \"x.wav\" alias evil; touch " + marker), 0);
    EXPECT_EQ(murlo_test::ReadFile(marker), "");
    EXPECT_NE(SendSoundCommand("play evil"), 0);
}

TEST_F(SoundCommandTest, ListenerSeesEveryLineWithItsResult) {
    std::string wav = Tone("tone.wav", 0.2, 8000, 8000);
    // Created after SetUp has sent its close all, so that line is not among the expected ones.
    murlo_test::SoundCommandLog log;
    ASSERT_EQ(SoundEffects::OpenTyped(wav, "boosy-dead"), 0);
    SoundEffects::RestartAt("boosy-dead", 666);
    // Restart does not give up at a failing line: all three commands are sent for an unknown
    // alias, and each has its own result.
    SoundEffects::Restart("ghost");
    SoundEffects::StopAll();
    SoundEffects::CloseAll();

    const std::vector<std::pair<std::string, int>> expected = {
        {"open \"" + wav + "\" alias boosy-dead type mpegvideo", 0},
        {"stop boosy-dead", 0},
        {"seek boosy-dead to start", 0},
        {"setaudio boosy-dead left volume to 666", 0},
        {"setaudio boosy-dead right volume to 666", 0},
        {"play boosy-dead", 0},
        {"stop ghost", SOUND_ERROR_NOT_OPEN},
        {"seek ghost to start", SOUND_ERROR_NOT_OPEN},
        {"play ghost", SOUND_ERROR_NOT_OPEN},
        {"stop all", 0},
        {"close all", 0},
    };
    EXPECT_EQ(log.Entries(), expected);
}

TEST_F(SoundCommandTest, PlayedEffectSoundsAndStopSilencesIt) {
    // Three seconds long, so that silence after Stop comes from the command and not from the end
    // of the tone.
    ASSERT_EQ(SoundEffects::Open(Tone("long.wav", 3.0, 8000, 8000), "shot"), 0);
    SoundEffects::Restart("shot");
    size_t played = OutputSize();
    Peaks sounding = NextOutput(played);
    EXPECT_GE(sounding.left, SOUNDING);
    EXPECT_GE(sounding.right, SOUNDING);

    SoundEffects::Stop("shot");
    Peaks after = NextOutput(OutputSize());
    EXPECT_LT(after.left, SILENT);
    EXPECT_LT(after.right, SILENT);

    // A restart starts the effect again at once.
    SoundEffects::Restart("shot");
    Peaks again = NextOutput(OutputSize());
    EXPECT_GE(again.left, SOUNDING);
}

TEST_F(SoundCommandTest, TwoAliasesSoundTogether) {
    // One effect only on the left, the other only on the right.
    ASSERT_EQ(SoundEffects::Open(Tone("left.wav", 3.0, 8000, 0), "left-one"), 0);
    ASSERT_EQ(SoundEffects::Open(Tone("right.wav", 3.0, 0, 8000), "right-one"), 0);
    SoundEffects::Restart("left-one");
    // The right side must be silent first; only then does sound there later prove that the second
    // effect is mixed in while the first goes on.
    Peaks alone = NextOutput(OutputSize());
    EXPECT_GE(alone.left, SOUNDING);
    EXPECT_LT(alone.right, SILENT);

    SoundEffects::Restart("right-one");
    Peaks both = NextOutput(OutputSize());
    EXPECT_GE(both.left, SOUNDING);
    EXPECT_GE(both.right, SOUNDING);
}

TEST_F(SoundCommandTest, SideVolumesApplyBeforeAndWhilePlaying) {
    ASSERT_EQ(SoundEffects::Open(Tone("tone.wav", 3.0, 8000, 8000), "boosy-attack"), 0);
    SendSoundCommand("setaudio boosy-attack left volume to 0");
    SendSoundCommand("setaudio boosy-attack right volume to 1000");
    // Restart sends stop, seek and play but no volume line, so the volumes set above stay in
    // force.
    SoundEffects::Restart("boosy-attack");
    Peaks panned = NextOutput(OutputSize());
    EXPECT_LT(panned.left, SILENT);
    EXPECT_GE(panned.right, 7000);

    // Kept across a restart, and changed while it sounds.
    SoundEffects::Restart("boosy-attack");
    SendSoundCommand("setaudio boosy-attack left volume to 1000");
    SendSoundCommand("setaudio boosy-attack right volume to 500");
    Peaks changed = NextOutput(OutputSize());
    EXPECT_GE(changed.left, 7000);
    // 500 out of 1000 halves the amplitude of 8000 to about 4000, the middle of the accepted
    // range; the full 1000 keeps it near 8000, hence the 7000 above.
    EXPECT_GT(changed.right, 3000);
    EXPECT_LT(changed.right, 5000);
}

TEST_F(SoundCommandTest, ExitWhileEffectsSoundIsClean) {
    // The threadsafe style starts the test binary anew for the child instead of going on in a bare
    // fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string wav = Tone("long.wav", 3.0, 8000, 8000);
    // Exit codes 2, 3 and 4 name the step that failed: opening the effect, hearing it, holding the
    // audio thread. WriteOutputWithoutPause comes before the open because it only sets an
    // environment variable, which SDL reads when the audio device opens. HoldAudioThreadInMixer
    // also leaves a stream whose last flush waits for the audio thread to call SDL again, and a
    // thread that stays but never calls ends the process with another code, which fails the test.
    EXPECT_EXIT(
        {
            WriteOutputWithoutPause();
            if (SoundEffects::Open(wav, "shot") != 0) std::exit(2);
            SoundEffects::Restart("shot");
            size_t start = OutputSize();
            // Only an exit while the effect really sounds proves anything. The
            // stretch read is bounded: the driver writes without pause, faster
            // than a sanitized build reads the file to its end.
            if (!WaitForOutput(start + 4 * BUFFER_BYTES) || PeaksOf(start, start + 4 * BUFFER_BYTES).left < SOUNDING)
                std::exit(3);
            // The moment that matters: exit while the audio thread is inside SDL.
            if (!HoldAudioThreadInMixer()) std::exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

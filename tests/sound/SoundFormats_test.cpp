// A player's own sound files in the common formats (mono or stereo; 22.05,
// 32, 44.1 or 48 kHz): MP3s through the game's MP3 player library, WAVs
// through the sound-effect commands, heard on the disk driver's output at
// the mixer's 44.1 kHz stereo. Each case plays in a child process with
// glibc's heap checks on, so a write past the end of a block the mixer or
// its decoder allocated ends that child when the block is freed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The sanitizer's own interface, in its build (murlo_test::kAddressSanitized).
#if defined(__SANITIZE_ADDRESS__)
#define SOUND_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOUND_TEST_SANITIZED 1
#endif
#endif
#ifdef SOUND_TEST_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

#include <SDL.h>

#include "SoundFixtures.h"
#include "platform/SoundCommand.h"
#include "shell/SoundEffects.h"
#include "shell/VBMP3Wrap.h"
#include "support/TestSupport.h"

using namespace sound_test;

namespace {

// glibc's checking allocator (glibc 2.34 and later) for the children a death
// test starts; the sanitizer build has its own, which must come first.
class HeapChecksForChildren {
public:
    HeapChecksForChildren() {
        if (murlo_test::kAddressSanitized) return;
        Set("LD_PRELOAD", "libc_malloc_debug.so.0", &preload_);
        Set("MALLOC_CHECK_", "3", &check_);
    }
    ~HeapChecksForChildren() {
        if (murlo_test::kAddressSanitized) return;
        Restore("LD_PRELOAD", preload_);
        Restore("MALLOC_CHECK_", check_);
    }
    HeapChecksForChildren(const HeapChecksForChildren&) = delete;
    HeapChecksForChildren& operator=(const HeapChecksForChildren&) = delete;

    // In the child, before any case counts: whether the checks are on here,
    // shown by a one-byte overrun of a block and its free, planted in a
    // process of its own that they must end. glibc's checks end it at the
    // free with SIGABRT (the preload alone lets both run clean, and so does
    // MALLOC_CHECK_ alone); the sanitizer's at the write, with its report.
    // Says on standard error why not.
    static bool On() {
        const pid_t child = fork();
        if (child < 0) {
            std::perror("heap checks: fork");
            return false;
        }
        if (child == 0) OverrunAndFree();
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno == EINTR) continue;
            std::perror("heap checks: waitpid");
            return false;
        }
        const bool ended = murlo_test::kAddressSanitized
                               ? WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerReported
                               : WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
        if (!ended) {
            std::fprintf(stderr,
                         "heap checks are off: a one-byte overrun of a block and its free did not end a process"
                         " (%s %d)\n",
                         WIFSIGNALED(status) ? "signal" : "status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        }
        return ended;
    }

private:
    // The status of a process that the sanitizer's report ended.
    static constexpr int kSanitizerReported = 86;

    [[noreturn]] static void OverrunAndFree() {
        // Its end leaves no core file and no report on the test's output
        // (glibc writes its own on the terminal unless told otherwise).
        prctl(PR_SET_DUMPABLE, 0);
        setenv("LIBC_FATAL_STDERR_", "1", 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull < 0 || dup2(devnull, 2) < 0) _exit(3);
#ifdef SOUND_TEST_SANITIZED
        __sanitizer_set_death_callback([] { _exit(kSanitizerReported); });
#endif
        // 20 bytes lie in a block of 24 usable ones: without the checks the
        // byte past them is the block's own slack, so nothing else breaks.
        // glibc's checks keep a byte there that they look for at the free,
        // so the overrun changes whatever the byte holds: a fixed value is
        // that byte now and then. Volatile, or the compiler drops a store
        // that a free follows. The block's size is hidden from the compiler
        // too: GCC 14's UBSan (object-size) knows what malloc was asked for,
        // and would end the process with its own report before the
        // sanitizer's allocator or glibc's checks are asked.
        static volatile size_t size = 20;
        volatile char* block = static_cast<volatile char*>(std::malloc(size));
        if (block == nullptr) _exit(4);
        asm volatile("" : "+r"(block));
        block[size] = static_cast<char>(~block[size]);
        std::free(const_cast<char*>(block));
        _exit(0);
    }

    static void Set(const char* name, const char* value, std::optional<std::string>* saved) {
        if (const char* old = std::getenv(name)) *saved = old;
        setenv(name, value, 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            setenv(name, saved->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> preload_;
    std::optional<std::string> check_;
};

// An effect heard whole: long enough that playing at a rate 8% off (48 kHz
// as 44.1) is heard as longer or shorter.
constexpr double kShortEffectSeconds = 1.0;

// Bytes of mixer output for a stretch of time.
size_t OutputBytes(double seconds) { return static_cast<size_t>(seconds * 44100) * 4; }

// The tone of `format` as heard, played `speed` times as fast as its own
// rate: its pitch on each speaker (a mono file's on both), and its length
// when it was heard whole.
void ExpectTone(const Heard& heard, const SoundFormat& format, std::optional<double> seconds, double speed = 1.0) {
    EXPECT_GE(heard.leftPeak, SOUNDING);
    EXPECT_GE(heard.rightPeak, SOUNDING);
    const double left = LEFT_HZ * speed;
    EXPECT_NEAR(heard.leftHz, left, left * 0.02);
    const double right = (format.channels == 2 ? RIGHT_HZ : LEFT_HZ) * speed;
    EXPECT_NEAR(heard.rightHz, right, right * 0.02);
    if (seconds) {
        EXPECT_NEAR(heard.seconds, *seconds, 0.04);
    }
}

// After `from`, once what was already mixed is past: silence on both sides.
void ExpectSilenceAfter(size_t from) {
    const size_t start = from + 2 * BUFFER_BYTES;
    ASSERT_TRUE(WaitForOutput(start + 12 * BUFFER_BYTES));
    const Peaks after = PeaksOf(start, start + 12 * BUFFER_BYTES);
    EXPECT_LT(after.left, SILENT);
    EXPECT_LT(after.right, SILENT);
}

// A death test's child prints nothing of its failures: they are kept and
// written on standard error, which the parent's report shows, and the
// child's exit status says whether there were any.
class ChildFailures {
public:
    ChildFailures() : reporter_(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results_) {}
    int Status() const {
        int failures = 0;
        for (int i = 0; i < results_.size(); ++i) {
            const ::testing::TestPartResult& r = results_.GetTestPartResult(i);
            if (!r.failed()) continue;
            ++failures;
            std::fprintf(stderr, "%s:%d: %s\n", r.file_name() != nullptr ? r.file_name() : "?", r.line_number(),
                         r.message());
        }
        return failures == 0 ? 0 : 1;
    }

private:
    ::testing::TestPartResultArray results_;
    ::testing::ScopedFakeTestPartResultReporter reporter_;
};

std::string FormatName(const ::testing::TestParamInfo<SoundFormat>& info) { return info.param.name; }

bool Open(const std::string& path) {
    VBMP3_INFORMATION record;
    return VBMP3Wrap::vbmp3_open(path.c_str(), &record) == 1;
}

bool WaitUntilIdle() {
    return murlo_test::WaitUntil([] { return VBMP3Wrap::vbmp3_getState(nullptr) == 0; }, std::chrono::seconds(20));
}

// Plays the open track from the start to its end, as the game does, and
// returns what was heard.
Heard PlayWhole() {
    const size_t start = OutputSize();
    EXPECT_EQ(VBMP3Wrap::vbmp3_play(), 1);
    EXPECT_NE(VBMP3Wrap::vbmp3_getState(nullptr), 0);
    EXPECT_TRUE(WaitUntilIdle());
    // The buffer that held the end reaches the disk too.
    EXPECT_TRUE(WaitForOutput(OutputSize() + 2 * BUFFER_BYTES));
    return HearOutput(start);
}

class PlayerFormat : public ::testing::TestWithParam<SoundFormat> {
protected:
    void SetUp() override {
        VBMP3Wrap::SetLibraryPath(MURLO_GAME_DIR "/libvbmp3.so");
        ASSERT_EQ(wrap.Init(), 0);
    }
    void TearDown() override {
        if (VBMP3Wrap::vbmp3_free != nullptr) VBMP3Wrap::vbmp3_free();
        wrap.Finalize();
        VBMP3Wrap::SetLibraryPath("");
        murlo_test::QuitSdl();
    }

    std::string Mp3(const std::string& name, double seconds) {
        const SoundFormat& format = GetParam();
        const std::string wav = dir / (name + ".wav");
        const std::string mp3 = dir / (name + ".mp3");
        EXPECT_TRUE(WriteToneWav(wav, format, seconds));
        EXPECT_TRUE(EncodeMp3(wav, mp3, format));
        int rate = 0, channels = 0;
        EXPECT_TRUE(ReadMp3Format(mp3, &rate, &channels)) << mp3;
        EXPECT_EQ(rate, format.rate) << "the fixture keeps its rate";
        EXPECT_EQ(channels, format.channels) << "the fixture keeps its channels";
        return mp3;
    }

    VBMP3Wrap wrap;
    murlo_test::TempDir dir;
};

// In the child: the whole round with `format`'s two tones; its exit status.
int PlayEveryWay(const std::string& shortTone, const std::string& longTone, const SoundFormat& format) {
    ChildFailures failures;
    if (!HeapChecksForChildren::On()) return (2);
    if (VBMP3Wrap::vbmp3_init() != 1) return (3);

    // Whole, then again at once as the game's music loop plays it.
    if (!Open(shortTone)) return (4);
    {
        SCOPED_TRACE("whole");
        ExpectTone(PlayWhole(), format, 0.5);
    }
    {
        SCOPED_TRACE("looped");
        ExpectTone(PlayWhole(), format, 0.5);
    }

    // Stopped early: silent at once and after.
    if (!Open(longTone)) return (5);
    {
        SCOPED_TRACE("stopped early");
        const size_t start = OutputSize();
        EXPECT_EQ(VBMP3Wrap::vbmp3_play(), 1);
        EXPECT_TRUE(WaitForOutput(start + OutputBytes(0.5)));
        EXPECT_EQ(VBMP3Wrap::vbmp3_stop(), 1);
        EXPECT_EQ(VBMP3Wrap::vbmp3_getState(nullptr), 0);
        const size_t stopped = OutputSize();
        ExpectTone(HearOutput(start, stopped), format, std::nullopt);
        ExpectSilenceAfter(stopped);
    }

    // Closed while it plays; the next track plays whole.
    {
        SCOPED_TRACE("closed");
        const size_t start = OutputSize();
        EXPECT_EQ(VBMP3Wrap::vbmp3_play(), 1);
        EXPECT_TRUE(WaitForOutput(start + OutputBytes(0.3)));
        EXPECT_EQ(VBMP3Wrap::vbmp3_close(), 1);
        EXPECT_EQ(VBMP3Wrap::vbmp3_getState(nullptr), 0);
        EXPECT_EQ(VBMP3Wrap::vbmp3_play(), 0);
        EXPECT_EQ(VBMP3Wrap::vbmp3_getLastErrorNo(), VBMP3_ERROR_NOT_OPEN);
        ExpectSilenceAfter(OutputSize());
        if (!Open(shortTone)) return (6);
        ExpectTone(PlayWhole(), format, 0.5);
        EXPECT_EQ(VBMP3Wrap::vbmp3_close(), 1);
    }
    VBMP3Wrap::vbmp3_free();
    return failures.Status();
}

TEST_P(PlayerFormat, PlaysWholeLoopedStoppedEarlyAndClosed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SoundFormat& format = GetParam();
    const std::string shortTone = Mp3("short", 0.5);
    const std::string longTone = Mp3("long", 3.0);
    ASSERT_FALSE(HasFailure());
    HeapChecksForChildren checks;
    EXPECT_EXIT(std::exit(PlayEveryWay(shortTone, longTone, format)), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(CommonFormats, PlayerFormat, ::testing::ValuesIn(COMMON_FORMATS), FormatName);

class EffectFormat : public ::testing::TestWithParam<SoundFormat> {
protected:
    void SetUp() override { SendSoundCommand("close all"); }
    void TearDown() override { murlo_test::QuitSdl(); }
    murlo_test::TempDir dir;
};

// How fast an effect plays against its own rate: the mixer converts a WAV
// for the device's 44.1 kHz as it loads it (Mix_LoadWAV, with SDL's
// SDL_BuildAudioCVT). Debian 12's SDL 1.2.15 converts only between rates a
// power of two apart: it doubles 22.05 kHz, and plays 32 and 48 kHz as they
// are, faster and shorter or slower and longer by the rates' ratio. Debian
// 13's sdl12-compat (SDL 1.2's interface at 1.2.50 and later, over SDL 2)
// converts any rate.
double EffectSpeed(const SoundFormat& format) {
    const SDL_version* sdl = SDL_Linked_Version();
    const bool sdl12 = sdl->major == 1 && sdl->minor == 2 && sdl->patch < 50;
    if (sdl12 && (format.rate == 32000 || format.rate == 48000)) return 44100.0 / format.rate;
    return 1.0;
}

// In the child: `shortWav` played whole as an effect, then `longWav` played
// and stopped; the exit status.
int SoundEveryWay(const std::string& shortWav, const std::string& longWav, const SoundFormat& format) {
    ChildFailures failures;
    if (!HeapChecksForChildren::On()) return (2);
    const double speed = EffectSpeed(format);
    if (SoundEffects::Open(shortWav, "short") != 0 || SoundEffects::Open(longWav, "long") != 0) return (3);
    {
        SCOPED_TRACE("whole");
        const size_t start = OutputSize();
        SoundEffects::Restart("short");
        // Room for it at the slowest it may play, and silence after.
        const size_t end = start + OutputBytes(2 * kShortEffectSeconds);
        EXPECT_TRUE(WaitForOutput(end));
        ExpectTone(HearOutput(start, end), format, kShortEffectSeconds / speed, speed);
    }
    {
        SCOPED_TRACE("stopped");
        SoundEffects::Restart("long");
        const size_t start = OutputSize() + 2 * BUFFER_BYTES;
        EXPECT_TRUE(WaitForOutput(start + OutputBytes(0.5)));
        ExpectTone(HearOutput(start, start + OutputBytes(0.5)), format, std::nullopt, speed);
        SoundEffects::Stop("long");
        ExpectSilenceAfter(OutputSize());
    }
    SendSoundCommand("close all");
    return failures.Status();
}

// The effects sound on both speakers, each side at its pitch, as long as
// their files at the speed they play (EffectSpeed), and stop at once.
TEST_P(EffectFormat, SoundsWholeOnBothSpeakersAndStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SoundFormat& format = GetParam();
    const std::string shortWav = dir / "short.wav";
    const std::string longWav = dir / "long.wav";
    ASSERT_TRUE(WriteToneWav(shortWav, format, kShortEffectSeconds));
    ASSERT_TRUE(WriteToneWav(longWav, format, 3.0));
    HeapChecksForChildren checks;
    EXPECT_EXIT(std::exit(SoundEveryWay(shortWav, longWav, format)), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(CommonFormats, EffectFormat, ::testing::ValuesIn(COMMON_FORMATS), FormatName);

}  // namespace

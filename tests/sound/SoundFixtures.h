// Fixtures of the sound tests: synthesised WAV files, MP3 files made from
// them with Debian's lame, and the real mixer output that SDL's disk audio
// driver writes (raw signed 16-bit stereo frames at 44.1 kHz).
//
// Every test process plays into its own disk file: the driver is chosen
// before main runs, so each test (and each death-test child) finds it set.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace sound_test {

// A sine tone of the given length; amplitude per side, 0 for a silent side.
bool WriteToneWav(const std::string& path, double seconds, int leftAmplitude, int rightAmplitude);
// Encodes a WAV file into an MP3 file with lame; true when it worked.
bool EncodeMp3(const std::string& wavPath, const std::string& mp3Path);

// A sound file's format: its rate and channels, 16-bit.
struct SoundFormat {
    const char* name;
    int rate;
    int channels;
};
inline void PrintTo(const SoundFormat& format, std::ostream* os) { *os << format.name; }
// The formats a player's own MP3 or WAV is commonly in.
extern const SoundFormat COMMON_FORMATS[8];

// The tones of a format's test file: the left side (and a mono file) at
// LEFT_HZ, the right side of a stereo file at RIGHT_HZ.
constexpr double LEFT_HZ = 440.0;
constexpr double RIGHT_HZ = 660.0;
bool WriteToneWav(const std::string& path, const SoundFormat& format, double seconds);
// Encodes it with lame, keeping its rate and channels.
bool EncodeMp3(const std::string& wavPath, const std::string& mp3Path, const SoundFormat& format);
// The rate and channels that an MP3 file's first frame header names.
bool ReadMp3Format(const std::string& path, int* rate, int* channels);

// The largest absolute sample of each side over a stretch of output.
struct Peaks {
    int left = 0;
    int right = 0;
    size_t frames = 0;
};

constexpr int SILENT = 8;       // a side whose peak stays below this is silent
constexpr int SOUNDING = 1000;  // a side whose peak reaches this sounds

// What the speakers give from the first to the last sample that sounds
// (reaches SOUNDING on either side) in a stretch of output: its length and
// each side's pitch, from the crossings of a tone.
struct Heard {
    double seconds = 0;
    double leftHz = 0;
    double rightHz = 0;
    int leftPeak = 0;
    int rightPeak = 0;
};
Heard HearOutput(size_t from, size_t to = static_cast<size_t>(-1));

// Bytes the mixer has written so far.
size_t OutputSize();
// Waits until the output has grown to at least `size` bytes.
bool WaitForOutput(size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Peaks of the output from byte `from` up to byte `to` (or its end).
Peaks PeaksOf(size_t from, size_t to = static_cast<size_t>(-1));

// Holds the audio thread inside the mixer's callback, asking SDL whether the
// audio plays, until the audio is paused (each callback for at most two
// seconds); true once it is held there. For a test's last step before
// exit(): exit then runs with the audio thread in SDL's code, as it may
// whenever the game ends while sound plays, and ends only once that thread
// has asked SDL again after every library's destructor, or is gone, so a
// destructor that took SDL away is met every time. When the thread stays
// and does not ask within two seconds, the exit ends with
// AUDIO_THREAD_SILENT_AT_EXIT and a line on standard error.
bool HoldAudioThreadInMixer();
constexpr int AUDIO_THREAD_SILENT_AT_EXIT = 70;
// Before the mixer opens, for the same moment: the disk driver writes each
// buffer right after the last, so between holds the audio thread is back
// in the callback at once, also after an exit step that waited for it.
void WriteOutputWithoutPause();

// One mixer buffer in bytes: the most that can already be mixed when a
// command acts.
constexpr size_t BUFFER_BYTES = 1024 * 4;

}  // namespace sound_test

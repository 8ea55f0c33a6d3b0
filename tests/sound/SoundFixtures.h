// Fixtures of the sound tests: synthesised WAV files, MP3 files made from
// them with Debian's lame, and the real mixer output that SDL's disk audio
// driver writes (raw signed 16-bit stereo frames at 44.1 kHz).
//
// Every test process plays into its own disk file: the driver is chosen
// before main runs, so each test (and each death-test child) finds it set.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace sound_test {

// A sine tone of the given length; amplitude per side, 0 for a silent side.
bool WriteToneWav(const std::string& path, double seconds, int leftAmplitude, int rightAmplitude);
// Encodes a WAV file into an MP3 file with lame; true when it worked.
bool EncodeMp3(const std::string& wavPath, const std::string& mp3Path);

// The largest absolute sample of each side over a stretch of output.
struct Peaks {
    int left = 0;
    int right = 0;
    size_t frames = 0;
};

constexpr int SILENT = 8;       // a side whose peak stays below this is silent
constexpr int SOUNDING = 1000;  // a side whose peak reaches this sounds

// Bytes the mixer has written so far.
size_t OutputSize();
// Waits until the output has grown to at least `size` bytes.
bool WaitForOutput(size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Peaks of the output from byte `from` up to byte `to` (or its end).
Peaks PeaksOf(size_t from, size_t to = static_cast<size_t>(-1));

// Holds the audio thread inside the mixer's callback, asking SDL whether the
// audio plays, until the audio is paused; true once it is held there. For a
// test's last step before exit(): exit then runs with the audio thread in
// SDL's code, as it may whenever the game ends while sound plays.
bool HoldAudioThreadInMixer();

// One mixer buffer in bytes: the most that can already be mixed when a
// command acts.
constexpr size_t BUFFER_BYTES = 1024 * 4;

}  // namespace sound_test

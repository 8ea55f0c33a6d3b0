// Writing the generated sound to disk: 16-bit PCM mono WAV for the effects,
// constant-bit-rate MP3 (libmp3lame) for music and voices; and reading the
// plain PCM WAV that the speech synthesiser writes.
#pragma once

#include <string>

#include "assets/audio/Synth.h"

namespace murlo_assets {
namespace audio {

// Float samples in [-1, 1] to signed 16-bit, rounded and clipped.
short ToPcm16(float s);

// RIFF / WAVE_FORMAT_PCM, 1 channel, 16 bits, kSampleRate. Creates the
// file's folders. False (after a line on stderr) on failure.
bool WriteWav(const std::string& path, const Buffer& samples);

// Reads a PCM 16-bit WAV (any rate, mono or the first channel of stereo).
// Streamed files whose size fields say 0x7fffffff are read to their end.
// Returns false when the file is not such a WAV.
bool ReadWav(const std::string& path, Buffer* samples, int* rate);

// Constant-bit-rate MP3 at kSampleRate: stereo when `right` is non-null.
bool WriteMp3(const std::string& path, const Buffer& left, const Buffer* right, int kbps);

// mkdir -p of the folder that will hold `path`.
bool MakeParentDirs(const std::string& path);

}  // namespace audio
}  // namespace murlo_assets

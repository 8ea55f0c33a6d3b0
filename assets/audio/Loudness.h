// Measuring sound as a listener hears it: loudness by ITU-R BS.1770
// (K-weighted, gated), quiet stretches at the ends of a file, and how much of
// a sound's energy lies above a frequency. The generator levels its files
// with these, and the tests hold the files to figures measured the same way.
#pragma once

#include <cmath>
#include <vector>

#include "assets/audio/Synth.h"

namespace murlo_assets {
namespace audio {

// The channels of one sound, each a buffer of the same rate. A mono file
// that the mixer plays on both speakers is measured as two equal channels.
using Channels = std::vector<const Buffer*>;

// Below any real sound: what the loudness of silence reads as.
constexpr double kSilenceLufs = -200.0;

// Integrated loudness in LUFS: 400 ms blocks overlapping by 75 %, gated
// absolutely at -70 LUFS and then 10 LU under the mean of what remains.
// kSilenceLufs when no block passes the gates.
double IntegratedLoudness(const Channels& channels, int rate = kSampleRate);

// The gain that takes a sound measured at `lufs` to `targetLufs`: loudness
// follows a gain exactly, 20 log10 of it in LU.
inline double GainToLoudness(double lufs, double targetLufs) { return std::pow(10.0, (targetLufs - lufs) / 20.0); }

// The loudest momentary (400 ms) or short-term (3 s) loudness, in LUFS,
// with windows stepped every 10 ms; a sound shorter than the window is
// measured over a window padded with silence, as a meter would.
double MaxMomentaryLoudness(const Channels& channels, int rate = kSampleRate);
double MaxShortTermLoudness(const Channels& channels, int rate = kSampleRate);

// Seconds from the start to the first sample (from the last sample to the
// end) whose magnitude reaches `dbfs` in any channel; the whole length when
// none does.
double QuietLead(const Channels& channels, double dbfs, int rate = kSampleRate);
double QuietTail(const Channels& channels, double dbfs, int rate = kSampleRate);

// The share (0..1) of a sound's energy above `hz`, from an averaged
// Hann-windowed spectrum; 0 for silence.
double EnergyShareAbove(const Buffer& sound, double hz, int rate = kSampleRate);

}  // namespace audio
}  // namespace murlo_assets

// The loudness meter against signals whose readings are known: the
// standard's own calibration tone, its gates, and the quiet ends and
// spectrum shares that the audio tests lean on.
#include <cmath>

#include <gtest/gtest.h>

#include "assets/audio/Loudness.h"

namespace {

using namespace murlo_assets::audio;

Buffer Tone(double hz, double amplitude, double seconds, int rate = kSampleRate) {
    Buffer b(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate));
    return b;
}

Buffer Join(Buffer a, const Buffer& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Loudness, ReadsTheCalibrationToneAtEveryRateTheGameUses) {
    // A full-scale 997 Hz sine in one channel reads -3.01 LUFS; in two, 0.
    for (int rate : {44100, 48000, 22050}) {
        SCOPED_TRACE(rate);
        const Buffer tone = Tone(997, 1.0, 5.0, rate);
        EXPECT_NEAR(IntegratedLoudness({&tone}, rate), -3.01, 0.05);
        EXPECT_NEAR(IntegratedLoudness({&tone, &tone}, rate), 0.0, 0.05);
        EXPECT_NEAR(MaxMomentaryLoudness({&tone}, rate), -3.01, 0.05);
        EXPECT_NEAR(MaxShortTermLoudness({&tone}, rate), -3.01, 0.05);
    }
}

TEST(Loudness, WeighsLowSoundDownAndPresenceUp) {
    // The K curve: 40 Hz reads several LU under 1 kHz, 4 kHz about 4 LU over.
    const Buffer low = Tone(40, 0.5, 3), mid = Tone(1000, 0.5, 3), high = Tone(4000, 0.5, 3);
    const double l = IntegratedLoudness({&low}), m = IntegratedLoudness({&mid}), h = IntegratedLoudness({&high});
    EXPECT_LT(l, m - 1.0);
    EXPECT_NEAR(h - m, 3.6, 0.5);
}

TEST(Loudness, GatesSilenceAndTheQuietPassages) {
    const Buffer tone = Tone(997, 0.1, 4.0);                          // -23.01 LUFS
    const Buffer withSilence = Join(Buffer(kSampleRate * 4, 0.0f), tone);
    // The absolute gate drops the silence; the blocks that straddle the
    // edge still count, a little under the tone.
    EXPECT_NEAR(IntegratedLoudness({&withSilence}), -23.01, 0.25);
    const Buffer withWhisper = Join(Tone(997, 0.01, 4.0), tone);      // -43 against -23
    EXPECT_NEAR(IntegratedLoudness({&withWhisper}), -23.01, 0.2);    // the relative gate
    const Buffer twoLevels = Join(Tone(997, 0.05, 4.0), tone);        // 6 LU apart: both count
    EXPECT_LT(IntegratedLoudness({&twoLevels}), -24.0);
    const Buffer silence(kSampleRate, 0.0f), blip(100, 0.5f);
    EXPECT_EQ(IntegratedLoudness({&silence}), kSilenceLufs);
    EXPECT_EQ(IntegratedLoudness({&blip}), kSilenceLufs);  // shorter than one block
}

TEST(Loudness, MeasuresAShortSoundOverAPaddedWindow) {
    // A 100 ms tone in a 400 ms window: a quarter of the power, 6 LU down.
    const Buffer shortTone = Tone(997, 1.0, 0.1);
    EXPECT_NEAR(MaxMomentaryLoudness({&shortTone}), -3.01 - 6.02, 0.2);
}

TEST(Loudness, FindsTheQuietEnds) {
    const Buffer left = Join(Join(Buffer(kSampleRate / 2, 0.0f), Tone(440, 0.5, 1.0)), Buffer(kSampleRate / 4, 0.001f));
    Buffer right(left.size(), 0.0f);
    right[kSampleRate / 4] = 0.5f;  // one channel loud earlier is enough
    EXPECT_NEAR(QuietLead({&left}, -50, kSampleRate), 0.5, 0.001);
    EXPECT_NEAR(QuietTail({&left}, -50, kSampleRate), 0.25, 0.001);
    EXPECT_NEAR(QuietLead({&left, &right}, -50, kSampleRate), 0.25, 0.001);
    EXPECT_NEAR(QuietTail({&left}, -70, kSampleRate), 0.0, 0.001);  // 0.001 is -60 dBFS
    const Buffer silence(kSampleRate, 0.0f);
    EXPECT_NEAR(QuietLead({&silence}, -50, kSampleRate), 1.0, 1e-9);
    EXPECT_NEAR(QuietTail({&silence}, -50, kSampleRate), 1.0, 1e-9);
}

TEST(Loudness, SharesTheSpectrumAtAFrequency) {
    Buffer mix = Tone(1000, 0.3, 2.0);
    const Buffer high = Tone(5000, 0.3, 2.0);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += high[i];
    EXPECT_NEAR(EnergyShareAbove(mix, 3000), 0.5, 0.01);
    EXPECT_NEAR(EnergyShareAbove(mix, 6000), 0.0, 0.01);
    EXPECT_NEAR(EnergyShareAbove(mix, 500), 1.0, 0.01);
    EXPECT_EQ(EnergyShareAbove(Buffer(1000, 0.0f), 3000), 0.0);
}

}  // namespace

/*
 * Measures finished sound: its loudness in LUFS, the quiet stretches at its ends and the share of
 * its energy above a frequency. For loudness, WeightedPower filters and squares the samples,
 * WindowPowers averages them over windows and ToLufs converts the result; IntegratedLoudness gates
 * those windows, while the momentary and short-term figures take the loudest one. The quiet
 * stretches are read from the unfiltered samples, and the energy share from an FFT. Filters are
 * built anew for each measurement, so no state carries over between calls.
 */
#include "assets/audio/Loudness.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>

namespace murlo_assets {
namespace audio {

namespace {

// A biquad in double precision: the loudness sums run over minutes of sound.
struct Biquad64 {
    // Already divided by a0. The order matters, as KWeighting fills the fields by position.
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    // z1 and z2 carry the past samples, so a channel must be fed in order and needs a filter of
    // its own.
    double Process(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The K-weighting of BS.1770: a high shelf for the head's effect, then the
// revised low-frequency B-curve high-pass; the coefficients are derived for
// any rate from the analogue prototypes (at 48 kHz they are the standard's).
void KWeighting(int rate, Biquad64* shelf, Biquad64* highPass) {
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(kPi * f0 / rate);
        // vh is the shelf's gain at high frequencies, about 1.585 for 4 dB, and vb is close to its
        // square root. Low frequencies pass at gain 1.
        const double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        *shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(kPi * f0 / rate);
        // The numerator 1, -2, 1 sums to zero, so a constant offset in the sound adds no loudness
        // once the filter settles.
        const double a0 = 1.0 + k / q + k * k;
        *highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
}

std::size_t LengthOf(const Channels& channels) {
    std::size_t n = 0;
    for (const Buffer* c : channels) n = std::max(n, c->size());
    return n;
}

// The K-weighted power of every sample, summed over the channels (each
// channel's weight is 1: the game has no surround channels).
std::vector<double> WeightedPower(const Channels& channels, int rate) {
    // As long as the longest channel; shorter ones are continued with zeros, so their filters ring
    // out.
    std::vector<double> power(LengthOf(channels), 0.0);
    for (const Buffer* c : channels) {
        Biquad64 shelf{}, highPass{};
        KWeighting(rate, &shelf, &highPass);
        for (std::size_t i = 0; i < power.size(); ++i) {
            const double y = highPass.Process(shelf.Process(i < c->size() ? (*c)[i] : 0.0));
            // Powers add up: the same buffer passed as two channels reads about 3 LU louder than
            // passed once.
            power[i] += y * y;
        }
    }
    return power;
}

double ToLufs(double meanSquare) { return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : kSilenceLufs; }

// Mean powers of windows of `window` samples every `step` samples; a sound
// shorter than one window yields one window padded with silence.
std::vector<double> WindowPowers(const std::vector<double>& power, std::size_t window, std::size_t step) {
    // prefix[i] is the sum of the first i powers, so any window costs one subtraction however long
    // it is.
    std::vector<double> prefix(power.size() + 1, 0.0);
    for (std::size_t i = 0; i < power.size(); ++i) prefix[i + 1] = prefix[i] + power[i];
    std::vector<double> out;
    if (power.size() <= window) {
        // Divides by the full window, not the sound's length: one second in a three-second window
        // reads about 4.8 LU lower.
        out.push_back(prefix.back() / static_cast<double>(window));
        return out;
    }
    // Only whole windows count: 10 samples with window 4 and step 3 give starts 0, 3 and 6. The
    // step must not be zero, or the loop would never end.
    for (std::size_t start = 0; start + window <= power.size(); start += step)
        out.push_back((prefix[start + window] - prefix[start]) / static_cast<double>(window));
    return out;
}

double MaxWindow(const Channels& channels, int rate, double seconds) {
    const auto window = static_cast<std::size_t>(seconds * rate + 0.5);
    const auto step = static_cast<std::size_t>(0.01 * rate + 0.5);
    const std::vector<double> blocks = WindowPowers(WeightedPower(channels, rate), window, step);
    // WindowPowers returns at least one window even for an empty sound, so there is a maximum to
    // read.
    return ToLufs(*std::max_element(blocks.begin(), blocks.end()));
}

// Decibels to linear amplitude: -20 gives 0.1 and -60 gives 0.001.
double Threshold(double dbfs) { return std::pow(10.0, dbfs / 20.0); }

// In-place forward transform without scaling. The size must be a power of two, since the passes
// double the span from 2 up to n.
void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Puts the input in bit-reversed order, with j counting from the top bit down: for n = 8, i =
    // 1, 2, 3 give j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

}  // namespace

double IntegratedLoudness(const Channels& channels, int rate) {
    const auto window = static_cast<std::size_t>(0.4 * rate + 0.5);
    const std::vector<double> power = WeightedPower(channels, rate);
    // A sound shorter than one 0.4 s window counts as silence here, whereas MaxWindow pads it.
    if (power.size() < window) return kSilenceLufs;
    const std::vector<double> blocks = WindowPowers(power, window, window / 4);
    auto gatedMean = [&](double gateLufs) {
        double sum = 0;
        int count = 0;
        for (double b : blocks)
            if (ToLufs(b) > gateLufs) sum += b, ++count;
        // Averages powers, not LUFS values; 0 means that no window passed the gate.
        return count ? sum / count : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0) return kSilenceLufs;
    // The second gate sits 10 LU below the first mean, so pauses do not pull the figure down: with
    // a first mean of -20, windows at -30 or lower are left out.
    return ToLufs(gatedMean(ToLufs(absolute) - 10.0));
}

double MaxMomentaryLoudness(const Channels& channels, int rate) { return MaxWindow(channels, rate, 0.4); }
double MaxShortTermLoudness(const Channels& channels, int rate) { return MaxWindow(channels, rate, 3.0); }

double QuietLead(const Channels& channels, double dbfs, int rate) {
    const double t = Threshold(dbfs);
    const std::size_t n = LengthOf(channels);
    // Starts at the full length, so a sound that never reaches the threshold is quiet throughout.
    // Each channel can only move it earlier.
    std::size_t first = n;
    for (const Buffer* c : channels)
        for (std::size_t i = 0; i < c->size() && i < first; ++i)
            if (std::fabs((*c)[i]) >= t) first = i;
    return static_cast<double>(first) / rate;
}

double QuietTail(const Channels& channels, double dbfs, int rate) {
    const double t = Threshold(dbfs);
    const std::size_t n = LengthOf(channels);
    std::size_t end = 0;  // one past the last loud sample
    for (const Buffer* c : channels)
        for (std::size_t i = c->size(); i > end; --i)
            if (std::fabs((*c)[i - 1]) >= t) {
                end = i;
                break;
            }
    // Measured from the end of the longest channel: with 1000 samples and the last loud one at
    // index 899, end is 900 and 100 samples are quiet.
    return static_cast<double>(n - end) / rate;
}

double EnergyShareAbove(const Buffer& sound, double hz, int rate) {
    constexpr std::size_t kSize = 4096;
    std::vector<double> spectrum(kSize / 2 + 1, 0.0);
    std::vector<std::complex<double>> frame(kSize);
    // Frames overlap by half; the last one is padded with silence.
    for (std::size_t start = 0; start < sound.size(); start += kSize / 2) {
        for (std::size_t i = 0; i < kSize; ++i) {
            // A Hann window fades the frame's ends to zero, so that its cut edges do not smear
            // energy into other bins. Half-overlapped windows add up to 1, which weights the sound
            // evenly between the first and last half frames.
            const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kSize);
            frame[i] = start + i < sound.size() ? sound[start + i] * w : 0.0;
        }
        Fft(frame);
        // The input is real, so the bins above the middle mirror those below and are skipped.
        for (std::size_t k = 0; k <= kSize / 2; ++k) spectrum[k] += std::norm(frame[k]);
    }
    double total = 0, above = 0;
    for (std::size_t k = 1; k <= kSize / 2; ++k) {  // the DC bin carries no sound
        total += spectrum[k];
        // Bin k stands for k * rate / 4096 Hz: at a rate of 48000 and hz = 1000, bin 85 (996 Hz)
        // is left out and bin 86 (1008 Hz) is the first counted.
        if (static_cast<double>(k) * rate / kSize >= hz) above += spectrum[k];
    }
    return total > 0 ? above / total : 0.0;
}

}  // namespace audio
}  // namespace murlo_assets

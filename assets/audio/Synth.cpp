/*
 * Turns frequencies, times and random numbers into mono sample buffers. The three renderers at the
 * end follow one path: a phase or noise source, a band-pass filter where there is noise or a
 * voice, then an envelope multiplied in. Filters, phasors and the reverb carry state from one
 * sample to the next, so samples must go through them in time order, with one instance per stream.
 * The renderers do not bring their result to a set peak; Normalize is a separate step.
 */
#include "assets/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace murlo_assets {
namespace audio {

namespace {

// Turns Hz into radians per sample. The floor of 10 Hz keeps the angle above zero, so alpha in the
// filter makers never vanishes; a request for 30000 Hz is built at 19845 Hz.
double Omega(double hz) {
    // Keep every filter below Nyquist, whatever a glide asks for.
    const double f = std::clamp(hz, 10.0, kSampleRate * 0.45);
    return 2.0 * kPi * f / kSampleRate;
}

}  // namespace



Biquad Biquad::LowPass(double hz, double q) {
    const double w = Omega(hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    return FromCoefficients((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

Biquad Biquad::HighPass(double hz, double q) {
    const double w = Omega(hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    return FromCoefficients((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
}

Biquad Biquad::BandPass(double hz, double q) {
    const double w = Omega(hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    // The three b values sum to zero, so a constant offset in the input is filtered out.
    return FromCoefficients(alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha);
}

Biquad Biquad::Peak(double hz, double q, double gainDb) {
    // Divides by 40 and not 20 because a acts twice at the centre, once above and once below the
    // fraction. For 12 dB, a is about 2 and the gain about 4.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = Omega(hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
    return FromCoefficients(1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw, 1 - alpha / a);
}

// Process has no a0 term, so the other five must be divided by it here. The new filter starts with
// zero state; to change one that is running, pass the result to Retune instead of assigning it.
Biquad Biquad::FromCoefficients(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad f;
    f.b0_ = static_cast<float>(b0 / a0);
    f.b1_ = static_cast<float>(b1 / a0);
    f.b2_ = static_cast<float>(b2 / a0);
    f.a1_ = static_cast<float>(a1 / a0);
    f.a2_ = static_cast<float>(a2 / a0);
    return f;
}

// Release falls from the level reached at hold, not from sustain, so a note let go early does not
// jump. With attack 0.005 and hold 0.0025 it starts from 0.5. Stages of zero length are skipped
// before their division.
float Adsr::At(double t, double hold) const {
    if (t < 0) return 0;
    auto held = [&](double u) -> double {
        if (u < attack) return u / attack;
        if (u < attack + decay) return 1.0 - (1.0 - sustain) * (u - attack) / decay;
        return sustain;
    };
    if (t < hold) return static_cast<float>(held(t));
    const double r = t - hold;
    if (r >= release) return 0;
    return static_cast<float>(held(hold) * (1.0 - r / release));
}

float Decay(double t, double tau) { return t < 0 ? 0.0f : static_cast<float>(std::exp(-t / tau)); }

float SineAt(double phase) { return static_cast<float>(std::sin(2.0 * kPi * phase)); }

namespace {
// polyBLEP residual: rounds the corners of a step so that saws and squares
// do not alias into a metallic whine at high pitches.
double Blep(double t, double dt) {
    if (dt <= 0) return 0;
    // Just after the wrap the residual climbs from -1 to 0; just before it, from 0 to 1. SawAt
    // subtracts it, so both sides of its jump meet at 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0;
}
}  // namespace

float SawAt(double phase, double dt) { return static_cast<float>(2.0 * phase - 1.0 - Blep(phase, dt)); }

float SquareAt(double phase, double dt, double duty) {
    double v = phase < duty ? 1.0 : -1.0;
    v += Blep(phase, dt);
    // The falling edge lies at duty, so its correction needs the phase counted from there. With
    // duty 0.5, phase 0.2 becomes -0.3 and wraps to 0.7.
    double shifted = phase - duty;
    if (shifted < 0) shifted += 1.0;
    v -= Blep(shifted, dt);
    return static_cast<float>(v);
}

float TriangleAt(double phase) {
    return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
}

Reverb::Reverb(double roomSize, double damping, int spread) {
    // Delay lengths in samples. Each must stay above zero once spread is added, so spread must be
    // greater than -225.
    static const int kComb[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllPass[] = {556, 441, 341, 225};
    for (int len : kComb) {
        Comb c;
        c.line.assign(static_cast<std::size_t>(len + spread), 0.0f);
        combs_.push_back(std::move(c));
    }
    for (int len : kAllPass) {
        AllPass a;
        a.line.assign(static_cast<std::size_t>(len + spread), 0.0f);
        allPasses_.push_back(std::move(a));
    }
    // A roomSize of 0 to 1 gives feedback of 0.7 to 0.98. It must stay below 1, or the combs would
    // grow louder instead of dying away.
    feedback_ = static_cast<float>(0.7 + 0.28 * roomSize);
    damp_ = static_cast<float>(damping);
}

// Returns only the reverberated signal, so the caller mixes in the dry sound. The combs give
// nothing until their lines have filled once, 1116 samples for the shortest at spread 0.
float Reverb::Process(float x) {
    const float in = x * 0.015f;
    float out = 0;
    for (Comb& c : combs_) {
        const float y = c.line[c.pos];
        // A one-pole low-pass inside the loop: each round trip loses more treble, and a higher
        // damp_ loses it faster.
        c.store = y * (1 - damp_) + c.store * damp_;
        c.line[c.pos] = in + c.store * feedback_;
        if (++c.pos == c.line.size()) c.pos = 0;
        out += y;
    }
    for (AllPass& a : allPasses_) {
        const float b = a.line[a.pos];
        // Stores this stage's input, so it must run before out is replaced by the stage's output.
        a.line[a.pos] = out + b * 0.5f;
        if (++a.pos == a.line.size()) a.pos = 0;
        out = b - out;
    }
    return out * 3.0f;  // Freeverb's wet scale
}

// Adds to what is there and grows dst with silence as needed. With 120 samples in dst, 50 samples
// at offset 100 overlap by 20 and leave 150. A negative offset drops the whole source.
void MixInto(Buffer& dst, const Buffer& src, int offset, float gain) {
    if (offset < 0) return;
    const std::size_t need = static_cast<std::size_t>(offset) + src.size();
    if (dst.size() < need) dst.resize(need, 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i) dst[static_cast<std::size_t>(offset) + i] += src[i] * gain;
}

float Peak(const Buffer& buf) {
    float p = 0;
    for (float s : buf) p = std::max(p, std::fabs(s));
    return p;
}

void Normalize(Buffer& buf, float peak) {
    const float p = Peak(buf);
    // A silent buffer stays as it is, which also avoids dividing by zero.
    if (p <= 0) return;
    const float g = peak / p;
    for (float& s : buf) s *= g;
}

// The first and last samples become exactly 0. Fades are cut to the buffer's length, and where the
// two overlap both gains apply.
void FadeEdges(Buffer& buf, double inSeconds, double outSeconds) {
    const std::size_t in = std::min(buf.size(), static_cast<std::size_t>(Samples(inSeconds)));
    for (std::size_t i = 0; i < in; ++i) buf[i] *= static_cast<float>(i) / static_cast<float>(in);
    const std::size_t out = std::min(buf.size(), static_cast<std::size_t>(Samples(outSeconds)));
    for (std::size_t i = 0; i < out; ++i) buf[buf.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

Buffer SynthVoice(const VoiceShape& v, Rng& rng) {
    const int n = Samples(v.seconds);
    Buffer out(static_cast<std::size_t>(n));
    Biquad f[3] = {Biquad::BandPass(v.formantsStart[0], 6), Biquad::BandPass(v.formantsStart[1], 8),
                   Biquad::BandPass(v.formantsStart[2], 10)};
    static const float kFormantGain[3] = {1.0f, 0.6f, 0.3f};
    Phasor glottis, growl;
    double wobble = 0;
    for (int i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / n;  // 0..1 along the sound
        // Filters and wobble change every 64 samples, about 1.5 ms, so this interval also sets how
        // fast the jitter moves. Wobble is a smoothed random walk that stays within -1 to 1.
        if ((i & 63) == 0) {
            for (int k = 0; k < 3; ++k) {
                const double hz = v.formantsStart[k] + (v.formantsEnd[k] - v.formantsStart[k]) * u;
                f[k].Retune(Biquad::BandPass(hz, 6 + 2 * k));
            }
            wobble = wobble * 0.8 + 0.2 * rng.Bipolar();
        }
        const double hz = (v.pitchStart + (v.pitchEnd - v.pitchStart) * u) * (1.0 + v.jitter * wobble);
        const double p = glottis.Step(hz);
        // A glottal pulse: a saw with its ramp bent, rich in harmonics.
        const double q = 1.0 - p;
        // Falls steeply from 1.5 at the start of the cycle towards -0.5 at its end.
        float src = static_cast<float>(q * q * q * 2.0 - 0.5);
        if (v.roughness > 0) {
            // Running at half the pitch makes alternate pulses differ in strength. The gain swings
            // between 1 - roughness and 1.
            const double g = growl.Step(hz * 0.5);
            src *= static_cast<float>(1.0 - v.roughness * (0.5 + 0.5 * SineAt(g)));
        }
        // Draws a random number even when breath is 0, so changing breath does not shift the later
        // draws.
        src += static_cast<float>(v.breath) * rng.Bipolar();
        float y = 0;
        for (int k = 0; k < 3; ++k) y += f[k].Process(src) * kFormantGain[k];
        const double t = static_cast<double>(i) / kSampleRate;
        float env = 1.0f;
        if (t < v.attack) env = static_cast<float>(t / v.attack);
        const double left = v.seconds - t;
        if (left < v.release) env *= static_cast<float>(std::max(0.0, left / v.release));
        out[static_cast<std::size_t>(i)] = y * env;
    }
    return out;
}

Buffer NoiseBurst(double seconds, double hzStart, double hzEnd, double q, double tau, Rng& rng) {
    const int n = Samples(seconds);
    Buffer out(static_cast<std::size_t>(n));
    Biquad f = Biquad::BandPass(hzStart, q);
    for (int i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / n;
        // Glides by equal ratios, not equal steps: from 400 to 1600 Hz it passes 800 halfway. Both
        // ends must be above zero.
        if ((i & 31) == 0) f.Retune(Biquad::BandPass(hzStart * std::pow(hzEnd / hzStart, u), q));
        const double t = static_cast<double>(i) / kSampleRate;
        out[static_cast<std::size_t>(i)] = f.Process(rng.Bipolar()) * Decay(t, tau);
    }
    // The decay may still be audible where the buffer ends, so the fade brings it to zero without
    // a click.
    FadeEdges(out, 0.001, 0.005);
    return out;
}

Buffer Thump(double seconds, double hzStart, double hzEnd, double tau) {
    const int n = Samples(seconds);
    Buffer out(static_cast<std::size_t>(n));
    Phasor ph;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The 0.03 s constant shapes only the pitch, while tau shapes the loudness. From 150 to 50
        // Hz, the pitch is about 87 Hz after 0.03 s.
        const double hz = hzEnd + (hzStart - hzEnd) * std::exp(-t / 0.03);
        out[static_cast<std::size_t>(i)] = SineAt(ph.Step(hz)) * Decay(t, tau);
    }
    FadeEdges(out, 0.0005, 0.005);
    return out;
}

}  // namespace audio
}  // namespace murlo_assets

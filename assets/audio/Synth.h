// The small synthesiser behind every sound effect, tune and voice: a private
// random generator (so the same generator always writes the same bytes),
// oscillators, envelopes, filters and a reverb. Mono buffers of floats in
// [-1, 1] at one sample rate.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace murlo_assets {
namespace audio {

// One rate for every WAV and MP3: the rate the game opens its mixer at, so
// nothing is resampled while playing.
constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

inline int Samples(double seconds) { return static_cast<int>(seconds * kSampleRate + 0.5); }
inline double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// xorshift64*: small, fast and ours, seeded per sound so the threads that
// render sounds in parallel never share a stream.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {
        if (state_ == 0) state_ = 1;
    }
    std::uint32_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }
    float Uniform() { return static_cast<float>(Next() >> 8) / 16777216.0f; }  // [0, 1)
    float Bipolar() { return Uniform() * 2.0f - 1.0f; }                        // [-1, 1)
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t state_;
};

// Biquad filter (RBJ cookbook), transposed direct form II.
class Biquad {
public:
    static Biquad LowPass(double hz, double q = 0.707);
    static Biquad HighPass(double hz, double q = 0.707);
    static Biquad BandPass(double hz, double q);  // 0 dB peak gain
    static Biquad Peak(double hz, double q, double gainDb);
    // Normalises raw cookbook coefficients by a0.
    static Biquad FromCoefficients(double b0, double b1, double b2, double a0, double a1, double a2);
    float Process(float x) {
        const float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }
    // Changes the coefficients, keeping the state (for swept filters).
    void Retune(const Biquad& other) {
        b0_ = other.b0_; b1_ = other.b1_; b2_ = other.b2_; a1_ = other.a1_; a2_ = other.a2_;
    }
    void Apply(Buffer& buf) {
        for (float& s : buf) s = Process(s);
    }

private:
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float z1_ = 0, z2_ = 0;
};

// Attack, decay, sustain, release; the note is held for `hold` seconds
// (attack and decay included), then released.
struct Adsr {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.2;
    float At(double t, double hold) const;
};

// Exponential decay from 1 with the given time constant.
float Decay(double t, double tau);

// Naive-but-softened oscillators on a phase in cycles [0, 1).
float SineAt(double phase);
float SawAt(double phase, double dt);  // dt = hz / rate; band-limited by polyBLEP
float SquareAt(double phase, double dt, double duty = 0.5);
float TriangleAt(double phase);

// A phase accumulator whose frequency may change every sample.
struct Phasor {
    double phase = 0;
    double Step(double hz) {
        const double p = phase;
        phase += hz / kSampleRate;
        phase -= static_cast<int>(phase);
        return p;
    }
};

// Schroeder-Moorer reverb (Freeverb's layout): parallel damped combs into
// series all-passes. `spread` shifts the delay lengths for a second channel.
class Reverb {
public:
    Reverb(double roomSize, double damping, int spread = 0);
    float Process(float x);

private:
    struct Comb { std::vector<float> line; std::size_t pos = 0; float store = 0; };
    struct AllPass { std::vector<float> line; std::size_t pos = 0; };
    std::vector<Comb> combs_;
    std::vector<AllPass> allPasses_;
    float feedback_, damp_;
};

// Helpers on whole buffers.
void MixInto(Buffer& dst, const Buffer& src, int offset, float gain = 1.0f);
void Normalize(Buffer& buf, float peak);
void FadeEdges(Buffer& buf, double inSeconds, double outSeconds);
float Peak(const Buffer& buf);
inline float SoftClip(float x) {
    // tanh-like but cheap and exactly odd
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// A glottal-pulse voice through three formant filters: the cries of the
// player and the creatures. Pitch and formants glide linearly from the start
// values to the end values over the sound.
struct VoiceShape {
    double seconds;
    double pitchStart, pitchEnd;   // Hz
    double formantsStart[3];       // Hz
    double formantsEnd[3];
    double breath = 0.1;           // noise mixed into the source
    double jitter = 0.0;           // random pitch wobble, as a fraction
    double roughness = 0.0;        // sub-harmonic growl, 0..1
    double attack = 0.02, release = 0.1;
};
Buffer SynthVoice(const VoiceShape& shape, Rng& rng);

// White noise through a band-pass whose centre glides, with an envelope.
Buffer NoiseBurst(double seconds, double hzStart, double hzEnd, double q, double tau, Rng& rng);

// A sine whose pitch falls exponentially: kicks, thumps and impacts.
Buffer Thump(double seconds, double hzStart, double hzEnd, double tau);

}  // namespace audio
}  // namespace murlo_assets

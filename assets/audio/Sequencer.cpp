/*
 * Renders a Song into two channels that loop without a seam. RenderNote synthesises a single mono
 * note, and RenderSong pans it into a dry mix and feeds a mono reverb send, wrapping whatever
 * rings past the end onto the start. The reverb is then added, and the result is scaled to the
 * music's target loudness through a soft limiter. One generator seeded from the song runs through
 * all notes in list order, so adding or moving a noisy note also changes the random details of
 * those after it.
 */
#include "assets/audio/Sequencer.h"

#include <algorithm>
#include <cmath>

#include "assets/audio/Levels.h"
#include "assets/audio/Loudness.h"

namespace murlo_assets {
namespace audio {

namespace {

// Applied by RenderSong, not by RenderNote. The send is taken after the gain, so turning an
// instrument down lowers its reverb by the same ratio.
struct Voicing {
    float gain;        // level in the mix
    float reverbSend;  // how much goes into the shared room
};

Voicing VoicingOf(Instrument i) {
    switch (i) {
        case Instrument::Pad: return {0.16f, 0.5f};
        case Instrument::Bass: return {0.42f, 0.05f};
        case Instrument::Lead: return {0.20f, 0.35f};
        case Instrument::SawLead: return {0.17f, 0.3f};
        case Instrument::Flute: return {0.30f, 0.45f};
        case Instrument::Pluck: return {0.30f, 0.35f};
        case Instrument::Bell: return {0.26f, 0.55f};
        case Instrument::Organ: return {0.14f, 0.4f};
        case Instrument::Choir: return {0.30f, 0.6f};
        case Instrument::Kick: return {0.75f, 0.05f};
        case Instrument::Snare: return {0.45f, 0.25f};
        case Instrument::Hat: return {0.12f, 0.1f};
        case Instrument::OpenHat: return {0.12f, 0.15f};
        case Instrument::Tom: return {0.45f, 0.25f};
        case Instrument::Taiko: return {0.7f, 0.35f};
        case Instrument::Crash: return {0.22f, 0.3f};
    }
    return {0.2f, 0.2f};
}

// Seconds that a note rings on after its written length. The note functions add this to their
// buffer size, so a longer release also makes longer buffers and more overlap in the mix. Drums
// get 0 because DrumSeconds sets their length.
double ReleaseOf(Instrument i) {
    switch (i) {
        case Instrument::Pad: return 1.2;
        case Instrument::Choir: return 0.8;
        case Instrument::Bell: return 1.8;
        case Instrument::Pluck: return 0.6;
        case Instrument::Flute: case Instrument::Lead: case Instrument::SawLead: return 0.15;
        case Instrument::Organ: return 0.12;
        case Instrument::Bass: return 0.08;
        default: return 0.0;
    }
}

// The drums ring for fixed times, whatever the note's length.
double DrumSeconds(Instrument i) {
    switch (i) {
        case Instrument::Kick: return 0.4;
        case Instrument::Snare: return 0.3;
        case Instrument::Hat: return 0.06;
        case Instrument::OpenHat: return 0.3;
        case Instrument::Tom: return 0.5;
        case Instrument::Taiko: return 0.9;
        case Instrument::Crash: return 1.8;
        default: return 0.0;
    }
}

Buffer Subtractive(double hz, double seconds, const Adsr& env, std::initializer_list<double> detunes,
                   double cutoff, double vibrato, Rng& rng) {
    const double total = seconds + env.release;
    const int n = Samples(total);
    Buffer out(static_cast<std::size_t>(n));
    std::vector<Phasor> osc(detunes.size());
    // Random start phases keep the saws from all starting in step, which would give each note the
    // same hard onset. This takes one draw per oscillator.
    for (Phasor& p : osc) p.phase = rng.Uniform();
    Biquad lp = Biquad::LowPass(cutoff, 0.8);
    Phasor lfo;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Vibrato grows to full depth over the first 0.3 s, so short notes stay nearly straight; a
        // depth of 0 leaves the pitch alone.
        const double vib = vibrato > 0 ? 1.0 + vibrato * std::min(1.0, t / 0.3) * SineAt(lfo.Step(5.3)) : 1.0;
        float s = 0;
        std::size_t k = 0;
        for (double d : detunes) {
            const double f = hz * d * vib;
            s += SawAt(osc[k++].Step(f), f / kSampleRate);
        }
        out[static_cast<std::size_t>(i)] = lp.Process(s / static_cast<float>(detunes.size())) * env.At(t, seconds);
    }
    return out;
}

Buffer BassNote(double hz, double seconds) {
    const Adsr env{0.004, 0.2, 0.75, ReleaseOf(Instrument::Bass)};
    const int n = Samples(seconds + env.release);
    Buffer out(static_cast<std::size_t>(n));
    Phasor a, sub;
    Biquad lp = Biquad::LowPass(800, 1.4);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The cutoff falls from 1580 Hz toward 180 Hz and is at about 695 Hz after 0.09 s, which
        // gives the note its plucked attack. Retuning every 32 samples saves work, and since
        // sample 0 is included, the 800 Hz set above is replaced before any sound is filtered.
        if ((i & 31) == 0) lp.Retune(Biquad::LowPass(180 + 1400 * std::exp(-t / 0.09), 1.4));
        const float s = 0.6f * SawAt(a.Step(hz), hz / kSampleRate) + 0.7f * SineAt(sub.Step(hz * 0.5));
        out[static_cast<std::size_t>(i)] = lp.Process(s) * env.At(t, seconds);
    }
    return out;
}

Buffer LeadNote(double hz, double seconds) {
    const Adsr env{0.01, 0.2, 0.7, ReleaseOf(Instrument::Lead)};
    const int n = Samples(seconds + env.release);
    Buffer out(static_cast<std::size_t>(n));
    Phasor ph, lfo;
    Biquad lp = Biquad::LowPass(2800, 0.7);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double f = hz * (1.0 + 0.005 * std::min(1.0, t / 0.25) * SineAt(lfo.Step(5.5)));
        out[static_cast<std::size_t>(i)] = lp.Process(SquareAt(ph.Step(f), f / kSampleRate, 0.3)) * env.At(t, seconds);
    }
    return out;
}

// Draws one random number per sample for the breath, so changing a flute note's length shifts the
// random stream for all later notes. The breath is filtered around the octave above the note.
Buffer FluteNote(double hz, double seconds, Rng& rng) {
    const Adsr env{0.06, 0.1, 0.85, ReleaseOf(Instrument::Flute)};
    const int n = Samples(seconds + env.release);
    Buffer out(static_cast<std::size_t>(n));
    Phasor ph, oct, lfo;
    Biquad breath = Biquad::BandPass(hz * 2, 3);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double f = hz * (1.0 + 0.006 * std::min(1.0, t / 0.3) * SineAt(lfo.Step(4.8)));
        const float s = 0.8f * TriangleAt(ph.Step(f)) + 0.25f * SineAt(oct.Step(f * 2)) +
                        0.5f * breath.Process(rng.Bipolar());
        out[static_cast<std::size_t>(i)] = s * env.At(t, seconds);
    }
    return out;
}

// Karplus-Strong: a burst of noise circulating in a tuned delay line.
Buffer PluckNote(double hz, double seconds, Rng& rng) {
    const int n = Samples(seconds + ReleaseOf(Instrument::Pluck));
    Buffer out(static_cast<std::size_t>(n));
    // The delay is a whole number of samples, so the pitch is rounded: a period of 109.09 becomes
    // 109. The minimum of 2 keeps the current and the next cell distinct.
    const int period = std::max(2, static_cast<int>(kSampleRate / hz + 0.5));
    std::vector<float> line(static_cast<std::size_t>(period));
    float prev = 0;
    for (float& s : line) {
        prev = 0.5f * prev + 0.5f * rng.Bipolar();  // a softened excitation: warmer strings
        s = prev;
    }
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t next = (pos + 1) % line.size();
        const float y = line[pos];
        // Averaging neighbouring cells dulls the string a little on each pass, and the two weights
        // add up to 0.997, just under 1, so it also dies away. The next cell still holds the
        // previous pass's value here, as it has not been rewritten yet.
        line[pos] = 0.4985f * (y + line[next]);
        pos = next;
        const double t = static_cast<double>(i) / kSampleRate;
        const float damp = t > seconds ? Decay(t - seconds, 0.12) : 1.0f;
        out[static_cast<std::size_t>(i)] = y * damp;
    }
    FadeEdges(out, 0.0, 0.01);
    return out;
}

// Two-operator FM: a glassy, music-box bell.
Buffer BellNote(double hz, double seconds) {
    const int n = Samples(seconds + ReleaseOf(Instrument::Bell));
    Buffer out(static_cast<std::size_t>(n));
    Phasor car, mod;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The modulation depth falls from 2.0 toward 0.2, so the strike is bright and the ring
        // nearly pure. The written length only decides where the buffer ends; the decay itself
        // runs from the strike.
        const double index = 1.8 * std::exp(-t / 0.35) + 0.2;
        const double m = SineAt(mod.Step(hz * 3.5)) * index;
        // Phases are counted in cycles, so the modulator's radians are divided by 2 pi. It can
        // push the phase below 0 or above 1, hence the floor on the next line.
        const double p = car.Step(hz) + m / (2 * kPi);
        float s = SineAt(p - std::floor(p)) * Decay(t, 1.1);
        if (t < 0.002) s *= static_cast<float>(t / 0.002);
        out[static_cast<std::size_t>(i)] = s;
    }
    FadeEdges(out, 0.0, 0.05);
    return out;
}

Buffer OrganNote(double hz, double seconds) {
    const Adsr env{0.02, 0.1, 0.9, ReleaseOf(Instrument::Organ)};
    const int n = Samples(seconds + env.release);
    Buffer out(static_cast<std::size_t>(n));
    static const double kRatio[] = {0.5, 1, 2, 3, 4, 6};
    static const float kWeight[] = {0.5f, 1.0f, 0.6f, 0.35f, 0.25f, 0.15f};
    Phasor ph[6];
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        float s = 0;
        // Upper partials are slightly sharp, by 0.08 % per index: the last, at ratio 6, sounds at
        // 6.024 times the note. Their slow drift against each other keeps the tone from standing
        // still.
        for (int k = 0; k < 6; ++k) s += kWeight[k] * SineAt(ph[k].Step(hz * kRatio[k] * (1.0 + 0.0008 * k)));
        out[static_cast<std::size_t>(i)] = s * env.At(t, seconds);
    }
    return out;
}

// Three slightly different singers on "ah".
Buffer ChoirNote(double hz, double seconds, Rng& rng) {
    const double release = ReleaseOf(Instrument::Choir);
    Buffer out;
    const double detune[] = {1.0, 1.006, 0.995};
    for (double d : detune) {
        VoiceShape v{};
        v.seconds = seconds + release;
        v.pitchStart = v.pitchEnd = hz * d;
        // Start and end formants are equal, so the vowel does not glide.
        const double ah[3] = {700, 1220, 2600};
        for (int k = 0; k < 3; ++k) v.formantsStart[k] = v.formantsEnd[k] = ah[k];
        v.breath = 0.06;
        v.jitter = 0.01;
        // The attack is at most half the written length, so a 0.2 s note rises in 0.1 s instead of
        // ending before it is fully heard.
        v.attack = std::min(0.25, seconds * 0.5);
        v.release = release;
        MixInto(out, SynthVoice(v, rng), 0, 0.6f);
    }
    return out;
}

// The filter is taken by value, so each burst runs on its own copy and leaves no state behind for
// the next one.
Buffer Noise(double seconds, Biquad filter, double tau, Rng& rng) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = filter.Process(rng.Bipolar()) * Decay(static_cast<double>(i) / kSampleRate, tau);
    FadeEdges(out, 0.0005, 0.01);
    return out;
}

// Only the tom uses `hz`. An instrument without a case here returns an empty buffer, which the
// mixer passes over in silence, so a new one needs a case here or in RenderNote.
Buffer DrumNote(Instrument i, double hz, Rng& rng) {
    const double len = DrumSeconds(i);
    switch (i) {
        case Instrument::Kick: {
            Buffer b = Thump(len, 160, 45, 0.13);
            MixInto(b, Noise(0.01, Biquad::BandPass(3000, 1), 0.002, rng), 0, 0.5f);
            for (float& s : b) s = SoftClip(s * 1.5f);
            return b;
        }
        case Instrument::Snare: {
            Buffer b = Thump(len, 260, 185, 0.05);
            for (float& s : b) s *= 0.6f;
            MixInto(b, Noise(len, Biquad::HighPass(1500, 0.7), 0.07, rng), 0, 0.9f);
            return b;
        }
        case Instrument::Hat: return Noise(len, Biquad::HighPass(7500, 0.7), 0.015, rng);
        case Instrument::OpenHat: return Noise(len, Biquad::HighPass(6500, 0.7), 0.09, rng);
        case Instrument::Tom: return Thump(len, hz * 1.6, hz, 0.16);
        case Instrument::Taiko: {
            Buffer b = Thump(len, 120, 52, 0.28);
            MixInto(b, Noise(0.2, Biquad::LowPass(600, 0.7), 0.05, rng), 0, 0.6f);
            return b;
        }
        case Instrument::Crash: {
            Buffer b = Noise(len, Biquad::HighPass(3500, 0.7), 0.5, rng);
            FadeEdges(b, 0.002, 0.3);
            return b;
        }
        default: return {};
    }
}

}  // namespace

// Velocity scales the finished note and does not alter its tone. Anything not listed falls through
// to DrumNote, where the written length is ignored.
Buffer RenderNote(Instrument instrument, double hz, double seconds, float velocity, Rng& rng) {
    Buffer b;
    switch (instrument) {
        case Instrument::Pad:
            b = Subtractive(hz, seconds, Adsr{0.45, 0.6, 0.8, ReleaseOf(instrument)}, {1.0, 1.006, 0.994, 0.5}, 1500, 0,
                            rng);
            break;
        case Instrument::SawLead:
            b = Subtractive(hz, seconds, Adsr{0.01, 0.15, 0.75, ReleaseOf(instrument)}, {1.0, 1.004}, 3200, 0.004, rng);
            break;
        case Instrument::Bass: b = BassNote(hz, seconds); break;
        case Instrument::Lead: b = LeadNote(hz, seconds); break;
        case Instrument::Flute: b = FluteNote(hz, seconds, rng); break;
        case Instrument::Pluck: b = PluckNote(hz, seconds, rng); break;
        case Instrument::Bell: b = BellNote(hz, seconds); break;
        case Instrument::Organ: b = OrganNote(hz, seconds); break;
        case Instrument::Choir: b = ChoirNote(hz, seconds, rng); break;
        default: b = DrumNote(instrument, hz, rng); break;
    }
    for (float& s : b) s *= velocity;
    return b;
}

namespace {

// Longer than the shared room rings: its combs lose 60 dB in under 2.5 s.
constexpr double kRoomSeconds = 5.0;

// Transparent up to the knee, then bent smoothly toward the ceiling: the rare
// peak of a loud passage is rounded off instead of clipped, and the ceiling
// leaves the MP3 coder room for its overshoot.
float Limit(float x) {
    // The curve leaves the knee with slope 1, so there is no audible corner: 0.8 becomes about
    // 0.795, while 1.2 becomes about 0.941, close to the ceiling of 0.95.
    constexpr float kKnee = 0.7f, kCeiling = 0.95f;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    return std::copysign(kKnee + (kCeiling - kKnee) * std::tanh((a - kKnee) / (kCeiling - kKnee)), x);
}

}  // namespace

// Overwrites both buffers and sizes them to the loop. The tempo must not be zero, since it is
// divided by; a song of zero length returns two empty buffers.
void RenderSong(const Song& song, Buffer* left, Buffer* right) {
    const double secondsPerBeat = 60.0 / song.bpm;
    const std::size_t total = static_cast<std::size_t>(Samples(song.lengthBeats * secondsPerBeat));
    left->assign(total, 0.0f);
    right->assign(total, 0.0f);
    if (total == 0) return;
    Buffer dryL(total), dryR(total), send(total);
    Rng rng(song.seed);
    for (const NoteEvent& e : song.notes) {
        const Voicing v = VoicingOf(e.instrument);
        Buffer note = RenderNote(e.instrument, MidiToHz(e.midi), e.beats * secondsPerBeat, e.velocity, rng);
        const std::size_t start = static_cast<std::size_t>(Samples(e.beat * secondsPerBeat));
        // Equal-power panning: the squares of the two gains add up to one, so a sound keeps its
        // strength as it moves. Pan 0 gives 0.707 on both sides, -1 gives left only, and 0.35
        // gives about 0.49 left and 0.87 right.
        const double theta = (std::clamp(e.pan, -1.0f, 1.0f) + 1.0) * kPi / 4;
        const float gl = static_cast<float>(std::cos(theta)) * v.gain, gr = static_cast<float>(std::sin(theta)) * v.gain;
        // Positions are taken around the loop. In a loop of 100 samples, a note of 10 starting at
        // 95 fills 95 to 99 and then 0 to 4; one longer than the whole loop goes around again.
        std::size_t at = start % total;
        for (const float s : note) {
            dryL[at] += s * gl;
            dryR[at] += s * gr;
            send[at] += s * v.gain * v.reverbSend;
            if (++at == total) at = 0;  // past the end: over the start
        }
    }
    // The room first hears the loop's last seconds (its reverb has died away
    // long before that), so the start already rings with the end's reverb.
    Reverb roomL(0.75, 0.35, 0), roomR(0.75, 0.35, 23);
    // The outputs are dropped on purpose, as only the state left in the rooms is wanted. The min
    // keeps the unsigned subtraction from wrapping when the loop is shorter than the warm-up; the
    // whole loop is then played in once.
    for (std::size_t i = total - std::min<std::size_t>(total, Samples(kRoomSeconds)); i < total; ++i) {
        roomL.Process(send[i]);
        roomR.Process(send[i]);
    }
    for (std::size_t i = 0; i < total; ++i) {
        (*left)[i] = dryL[i] + roomL.Process(send[i]);
        (*right)[i] = dryR[i] + roomR.Process(send[i]);
    }
    // Both channels by one gain, so the stereo picture stays: to the music's
    // level as heard, then once more for what the limiter took.
    const Buffer rawL = *left, rawR = *right;
    double gain = 1.0;
    // Each pass scales the untouched mix again, so the limiter is never applied on top of itself.
    // The first pass measures the raw mix, the second what came out of the limiter: if that is 0.5
    // LU short, the gain rises by a factor of about 1.06.
    for (int step = 0; step < 2; ++step) {
        const double lufs = IntegratedLoudness({left, right});
        // With no measurable loudness the gain would be astronomically large, so the mix is left
        // as it is, without limiting or edge fades.
        if (lufs <= kSilenceLufs) return;
        gain *= GainToLoudness(lufs, kMusicLufs);
        for (std::size_t i = 0; i < total; ++i) {
            (*left)[i] = Limit(static_cast<float>(rawL[i] * gain));
            (*right)[i] = Limit(static_cast<float>(rawR[i] * gain));
        }
    }
    // Only a declick: the coder's silence lies before the start and after the end.
    FadeEdges(*left, 0.002, 0.002);
    FadeEdges(*right, 0.002, 0.002);
}

}  // namespace audio
}  // namespace murlo_assets

/*
 * Builds short sound effects in code from noise, swept tones, decaying partials and voice shapes,
 * and lists them in a table that pairs a file path with a length range and a render function. A
 * render function fills a mono Buffer by layering parts with At, then passes it to Finish, which
 * fixes the length, level and edges. The randomness comes from the one Rng handed down by
 * reference, so adding, removing or reordering draws changes what follows in that effect. SeedOf
 * turns a path into a repeatable number, and EffectRecipes hands out the table.
 */
#include "assets/audio/SoundEffects.h"

#include <cmath>

namespace murlo_assets {
namespace audio {

namespace {

// Places a part into a sound at a time in seconds.
void At(Buffer& dst, double seconds, const Buffer& part, float gain = 1.0f) {
    // Several effects start from an empty buffer, so they rely on MixInto to extend dst when a
    // part runs past its end. Parts may overlap freely, because they are summed and the level is
    // settled later.
    MixInto(dst, part, Samples(seconds), gain);
}

// Cuts or pads to an exact length and smooths the ends, so no effect clicks.
Buffer Finish(Buffer b, double seconds, float peak) {
    // Cutting comes first so that the level is judged only on samples that are kept; a loud tail
    // beyond the end would otherwise hold the rest down.
    b.resize(static_cast<std::size_t>(Samples(seconds)), 0.0f);
    Normalize(b, peak);
    // The fade out is a fifth of the length but at most 20 ms. A 0.05 s sound would get 10 ms,
    // while 0.12 s asks for 24 ms and gets 20.
    FadeEdges(b, 0.001, std::min(0.02, seconds * 0.2));
    return b;
}

// Inharmonic partials with their own decays: metal, glass, bells.
Buffer Ping(double seconds, double hz, std::initializer_list<double> ratios, double tau) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    int k = 0;
    for (double r : ratios) {
        Phasor ph;
        // Higher partials are quieter and die sooner, so the strike is bright and the tail settles
        // on the first ratio. With three ratios and tau 0.2 the gains are 1, 0.5 and 0.33 and the
        // decay times 0.2, 0.133 and 0.1 s.
        const float g = 1.0f / static_cast<float>(1 + k);
        const double t2 = tau / (1.0 + 0.5 * k);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += SineAt(ph.Step(hz * r)) * g * Decay(static_cast<double>(i) / kSampleRate, t2);
        ++k;
    }
    FadeEdges(out, 0.0005, 0.005);
    return out;
}

// A click of broadband noise: triggers, latches, shell casings.
Buffer Click(Rng& rng, double hz, double tau = 0.004) {
    // The length follows the decay at eight times tau, so the default 0.004 gives a 32 ms burst.
    // Passing hz twice keeps the noise at one pitch instead of sweeping it.
    return NoiseBurst(tau * 8, hz, hz, 1.5, tau, rng);
}

// The buffer is taken by value, so the caller's copy stays unfiltered and a temporary can be
// passed straight in.
Buffer Lowpassed(Buffer b, double hz) {
    Biquad f = Biquad::LowPass(hz);
    f.Apply(b);
    return b;
}

// A swept tone: saw or sine from one pitch to another, exponentially.
Buffer Sweep(double seconds, double hzStart, double hzEnd, double tau, bool saw) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    Phasor ph;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double u = static_cast<double>(i) / out.size();
        // Equal times give equal pitch ratios, which the ear hears as a steady glide. From 600 to
        // 2400 Hz the halfway point is 1200, one octave up, where a straight line would give 1500.
        // Both ends must be above zero, since one divides the other.
        const double hz = hzStart * std::pow(hzEnd / hzStart, u);
        const double p = ph.Step(hz);
        const float s = saw ? SawAt(p, hz / kSampleRate) : SineAt(p);
        out[i] = s * Decay(static_cast<double>(i) / kSampleRate, tau);
    }
    FadeEdges(out, 0.001, 0.005);
    return out;
}

// Bubbles: short rising sine blips at random times, the wet part of grubs.
Buffer Bubbles(double seconds, int count, double hzLow, double hzHigh, Rng& rng) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    for (int k = 0; k < count; ++k) {
        // Starts stay within the first 85 percent, so most of a late blip is still heard.
        const double start = rng.Uniform() * seconds * 0.85;
        const double hz = hzLow + (hzHigh - hzLow) * rng.Uniform();
        At(out, start, Sweep(0.04 + 0.03 * rng.Uniform(), hz, hz * 1.8, 0.015, false), 0.5f + 0.5f * rng.Uniform());
    }
    // A late blip can run over: in a 0.25 s buffer one may start near 0.21 s and last up to 0.07
    // s. This trims the result back to the length the caller asked for.
    out.resize(static_cast<std::size_t>(Samples(seconds)));
    return out;
}

// A crackle of many tiny clicks: crunching bone, crumbling rock.
Buffer Crackle(double seconds, int count, double hz, Rng& rng) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    // Pitch, decay and level are drawn afresh for each click, so the grains don't sound like one
    // repeated sample. With hz at 2200 the clicks fall between about 1320 and 3080 Hz.
    for (int k = 0; k < count; ++k)
        At(out, rng.Uniform() * seconds * 0.9, Click(rng, hz * (0.6 + 0.8 * rng.Uniform()), 0.002 + 0.004 * rng.Uniform()),
           0.3f + 0.7f * rng.Uniform());
    out.resize(static_cast<std::size_t>(Samples(seconds)));
    return out;
}

// Rumbling noise: low-passed noise with a slow swell.
Buffer Rumble(double seconds, double hz, double wobbleHz, Rng& rng) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    // Two low-passes in series cut the hiss more steeply than one. They carry state from sample to
    // sample, so they must live outside the loop.
    Biquad f = Biquad::LowPass(hz, 1.2), g = Biquad::LowPass(hz, 0.7);
    Phasor w;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double u = static_cast<double>(i) / out.size();
        // The swell is zero at the start and peaks halfway, so a rumble has no attack of its own;
        // effects that need a sharp onset add a thump or click on top.
        const float swell = static_cast<float>(std::sin(kPi * u));
        // The wobble moves the level between 0.2 and 1.0, so the rumble pulses without ever
        // dropping out.
        const float am = 0.6f + 0.4f * SineAt(w.Step(wobbleHz));
        out[i] = g.Process(f.Process(rng.Bipolar())) * swell * am;
    }
    return out;
}

// Packs a voice description for SynthVoice: p0 and p1 are the starting and ending pitch, f0 and f1
// the formants at the same two moments. Attack is a tenth of the length up to 20 ms, and release
// is the last 35 percent, so a 1.0 s cry gets 0.02 and 0.35 s.
VoiceShape Cry(double seconds, double p0, double p1, std::initializer_list<double> f0,
               std::initializer_list<double> f1, double breath, double jitter, double rough) {
    VoiceShape v{};
    v.seconds = seconds;
    v.pitchStart = p0;
    v.pitchEnd = p1;
    int k = 0;
    // The lists are copied without a length check, so they must fit the formant arrays; the
    // callers here pass three values in each. A shorter list leaves the remaining entries at the
    // zero set by the braces above.
    for (double f : f0) v.formantsStart[k++] = f;
    k = 0;
    for (double f : f1) v.formantsEnd[k++] = f;
    v.breath = breath;
    v.jitter = jitter;
    v.roughness = rough;
    v.attack = std::min(0.02, seconds * 0.1);
    v.release = seconds * 0.35;
    return v;
}

// ---- the player's weapon ----------------------------------------------

Buffer Shot(Rng& rng) {
    Buffer b;
    At(b, 0, Thump(0.18, 240, 55, 0.05), 0.9f);
    At(b, 0, NoiseBurst(0.16, 5000, 700, 0.7, 0.03, rng), 1.4f);
    At(b, 0, Click(rng, 7000, 0.002), 0.8f);
    // Clipping the sum, not the separate layers, fuses thump and noise into one bang. Finish sets
    // the level afterwards, so raising 1.8 makes the shot denser and rougher rather than higher in
    // peak.
    for (float& s : b) s = SoftClip(s * 1.8f);
    return Finish(b, 0.18, 0.9f);
}

// A heavier relative of Shot: the thump ends lower, a falling saw is added and the clipping is
// driven harder. It stays at 0.26 s to fit the 0.3 s limit in its table row.
Buffer SpShot(Rng& rng) {
    Buffer b;
    At(b, 0, Thump(0.26, 200, 38, 0.08), 1.0f);
    At(b, 0, Lowpassed(Sweep(0.24, 1900, 140, 0.08, true), 4000), 0.7f);
    At(b, 0, NoiseBurst(0.22, 3500, 400, 0.8, 0.05, rng), 1.2f);
    for (float& s : b) s = SoftClip(s * 2.2f);
    return Finish(b, 0.26, 0.95f);
}

Buffer Empty(Rng& rng) {
    // The hammer falls on nothing: a dry metal click-clack, short but firm
    // enough to be heard over the music.
    Buffer b;
    At(b, 0, Click(rng, 3200, 0.006), 1.0f);
    At(b, 0, Ping(0.09, 2500, {1.0, 1.48, 2.2}, 0.025), 0.9f);
    At(b, 0, Thump(0.05, 600, 300, 0.012), 0.6f);
    At(b, 0.05, Click(rng, 2600, 0.004), 0.8f);
    At(b, 0.05, Ping(0.06, 3100, {1.0, 1.52}, 0.015), 0.5f);
    return Finish(b, 0.12, 0.9f);
}

Buffer Reload1(Rng& rng) {
    // The magazine is released, slides out and drops into the hand.
    Buffer b(static_cast<std::size_t>(Samples(1.0)));
    At(b, 0.04, Click(rng, 2800, 0.005), 1.0f);
    At(b, 0.04, Ping(0.08, 1900, {1.0, 2.1}, 0.02), 0.4f);
    // The noise climbs from 2200 to 3000 Hz for the slide, and runs until 0.45 s, leaving a short
    // gap before the catch at 0.55.
    At(b, 0.15, NoiseBurst(0.3, 2200, 3000, 2.0, 0.2, rng), 0.6f);
    At(b, 0.55, Thump(0.12, 420, 200, 0.03), 0.8f);
    At(b, 0.55, NoiseBurst(0.08, 1500, 1200, 3.0, 0.02, rng), 1.0f);
    At(b, 0.74, Click(rng, 1800, 0.004), 0.6f);
    return Finish(b, 1.0, 0.9f);
}

Buffer Reload2(Rng& rng) {
    // A fresh magazine goes in, then the slide is pulled back and snaps home.
    Buffer b(static_cast<std::size_t>(Samples(1.0)));
    At(b, 0.0, NoiseBurst(0.25, 2600, 2000, 2.0, 0.15, rng), 0.3f);
    At(b, 0.28, Thump(0.1, 380, 180, 0.025), 0.7f);
    At(b, 0.28, Click(rng, 2200, 0.006), 1.0f);
    At(b, 0.55, NoiseBurst(0.12, 1500, 3500, 3.0, 0.08, rng), 0.5f);
    // The bright click and ping share one start time so that they are heard as a single snap; move
    // them together.
    At(b, 0.72, Click(rng, 4200, 0.003), 1.0f);
    At(b, 0.72, Ping(0.15, 3000, {1.0, 1.5, 2.3}, 0.03), 0.5f);
    return Finish(b, 1.0, 0.75f);
}

// ---- the player's body ------------------------------------------------

Buffer Ugh(Rng& rng) {
    // The length is given twice, to the cry and to Finish. If Finish's were shorter it would cut
    // into the voice's release, which covers the last 0.09 s.
    return Finish(SynthVoice(Cry(0.26, 150, 95, {640, 1190, 2390}, {500, 1000, 2400}, 0.15, 0.03, 0.2), rng), 0.26,
                  0.8f);
}

Buffer PlayerDead(Rng& rng) {
    Buffer b = SynthVoice(Cry(1.1, 190, 70, {730, 1090, 2440}, {570, 840, 2410}, 0.25, 0.06, 0.4), rng);
    // The fall lands while the 1.1 s voice is already in its release, so the two overlap instead
    // of leaving a gap. The 0.3 s thump then ends exactly at the 1.3 s given to Finish.
    At(b, 1.0, Thump(0.3, 90, 45, 0.1), 0.8f);
    At(b, 1.0, NoiseBurst(0.2, 400, 200, 1.0, 0.05, rng), 0.5f);
    return Finish(b, 1.3, 0.85f);
}

// Three bites start at 0, 0.28 and 0.56 s, each made of crunch, muffled noise and a soft thump.
// The last part ends at 0.71 s, so the effect closes with a short rest.
Buffer Eating(Rng& rng) {
    Buffer b(static_cast<std::size_t>(Samples(0.9)));
    for (int bite = 0; bite < 3; ++bite) {
        const double t = bite * 0.28;
        At(b, t, Crackle(0.12, 14, 2200, rng), 0.7f);
        At(b, t, Lowpassed(NoiseBurst(0.15, 500, 300, 1.0, 0.06, rng), 900), 1.0f);
        At(b, t, Thump(0.1, 130, 80, 0.03), 0.6f);
    }
    return Finish(b, 0.9, 0.7f);
}

Buffer Burp(Rng& rng) {
    Buffer b = SynthVoice(Cry(1.0, 88, 64, {500, 1500, 2500}, {450, 900, 2300}, 0.08, 0.25, 0.8), rng);
    Phasor flutter;
    // A 22 Hz tremolo swings the level between 0.5 and 1.0, fast enough to be heard as a flutter
    // in the throat rather than as separate pulses.
    for (float& s : b) s *= 0.75f + 0.25f * SineAt(flutter.Step(22));
    return Finish(b, 1.0, 0.85f);
}

Buffer SpBulletGet(Rng& rng) {
    Buffer b(static_cast<std::size_t>(Samples(0.5)));
    // A rising major chord in MIDI numbers, with steps of 4, 3 and 5 semitones that add up to an
    // octave. The last note starts at 0.18 s and rings for 0.3 s, so it just fits into the 0.5 s.
    const int notes[] = {88, 92, 95, 100};
    for (int k = 0; k < 4; ++k) At(b, k * 0.06, Ping(0.3, MidiToHz(notes[k]), {1.0, 2.76, 5.4}, 0.15), 0.8f);
    Buffer sparkle = NoiseBurst(0.4, 8000, 10000, 2.0, 0.1, rng);
    At(b, 0.05, sparkle, 0.15f);
    return Finish(b, 0.5, 0.7f);
}

// ---- doors and stairs -------------------------------------------------

Buffer DoorOpen(Rng& rng) {
    // A heavy wooden door on dry hinges: creak, grind, and a thud as it stops.
    Buffer b = Rumble(0.8, 300, 3, rng);
    Buffer creak(static_cast<std::size_t>(Samples(0.6)));
    Phasor ph;
    Biquad body = Biquad::BandPass(900, 3);
    double wob = 0;
    for (std::size_t i = 0; i < creak.size(); ++i) {
        // The pitch wobble gets a new random target once every 256 samples, and the 0.7 and 0.3
        // weights smooth it. As they add up to 1, wob can't leave the range of Bipolar; a draw on
        // every sample would sound like noise instead of a creak.
        if ((i & 255) == 0) wob = 0.7 * wob + 0.3 * rng.Bipolar();
        const double u = static_cast<double>(i) / creak.size();
        // The pitch climbs by 40 Hz as the door swings, with the wobble added on top: for wob
        // between -1 and 1 that spans 85 to 175 Hz.
        const double hz = 110 + 40 * u + 25 * wob;
        const double p = ph.Step(hz);
        // Stick-slip: the hinge catches in pulses.
        const float gate = 0.5f + 0.5f * SineAt(u * 9.0);
        creak[i] = body.Process(SawAt(p, hz / kSampleRate)) * gate * static_cast<float>(std::sin(kPi * u));
    }
    At(b, 0.05, creak, 2.0f);
    // The thud comes after the creak has ended at 0.65 s, and its 0.18 s fill the effect to its
    // 0.9 s end.
    At(b, 0.72, Thump(0.18, 75, 45, 0.08), 1.0f);
    return Finish(b, 0.9, 0.75f);
}

Buffer LockedDoor(Rng& rng) {
    Buffer b(static_cast<std::size_t>(Samples(0.45)));
    // The gaps of 0.12 and 0.09 s are uneven on purpose of rhythm: equal ones would sound
    // mechanical rather than like a hand shaking a handle.
    const double times[] = {0.0, 0.12, 0.21};
    for (double t : times) {
        At(b, t, NoiseBurst(0.08, 900, 800, 5.0, 0.02, rng), 1.0f);
        At(b, t, Thump(0.1, 180, 140, 0.04), 0.6f);
        At(b, t, Ping(0.1, 1300, {1.0, 1.7}, 0.03), 0.3f);
    }
    return Finish(b, 0.45, 0.7f);
}

Buffer Unlock(Rng& rng) {
    Buffer b(static_cast<std::size_t>(Samples(1.0)));
    // The clicks step down from 3000 to 2100 Hz over 0.15 s, leaving the bolt's thump at 0.3 s
    // clearly apart.
    for (int k = 0; k < 4; ++k) At(b, k * 0.05, Click(rng, 3000 - 300 * k, 0.003), 0.5f);
    At(b, 0.3, Thump(0.3, 150, 90, 0.08), 1.0f);
    At(b, 0.3, Ping(0.5, 600, {1.0, 1.83, 2.9}, 0.2), 0.5f);
    const int notes[] = {72, 79, 84};  // a rising fifth and octave: the way is open
    // Whole-number ratios make these pings sound as tuned notes, unlike the metallic ones above.
    // The last begins at 0.65 s and would ring to 1.1, so Finish trims its end.
    for (int k = 0; k < 3; ++k) At(b, 0.45 + k * 0.1, Ping(0.45, MidiToHz(notes[k]), {1.0, 2.0, 3.0}, 0.2), 0.35f);
    return Finish(b, 1.0, 0.8f);
}

Buffer Downstairs(Rng& rng) {
    Buffer dry(static_cast<std::size_t>(Samples(1.5)));
    for (int k = 0; k < 5; ++k) {
        // Steps fall at 0.05, 0.32, 0.59, 0.86 and 1.13 s. Each is lower and softer than the one
        // before, the gain going from 1.0 to 0.52, so the walker seems to move away.
        const double t = 0.05 + k * 0.27;
        const float g = 1.0f - 0.12f * k;
        At(dry, t, Thump(0.15, 110 - 8 * k, 60 - 4 * k, 0.04), g);
        At(dry, t, NoiseBurst(0.08, 700 - 60 * k, 500, 1.0, 0.03, rng), 0.8f * g);
    }
    // The copy below and the loop that reads dry by index need one common length, so the steps are
    // fixed to 1.5 s before the echo is added.
    dry.resize(static_cast<std::size_t>(Samples(1.5)));
    // The stairwell echoes.
    Reverb room(0.6, 0.4);
    Buffer b = dry;
    // Only the echo passes through the reverb, fed in sample order because it keeps state. It
    // reads dry rather than b, so the echo isn't fed back into itself.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] += room.Process(dry[i]) * 0.6f;
    return Finish(b, 1.5, 0.75f);
}

// ---- the creatures ----------------------------------------------------

// Boosy: a segmented grub. Wet squeals and gurgles.
Buffer BoosyDamaged(Rng& rng) {
    Buffer b = SynthVoice(Cry(0.2, 600, 420, {900, 1700, 3000}, {700, 1400, 2800}, 0.2, 0.08, 0.3), rng);
    At(b, 0, NoiseBurst(0.1, 500, 400, 2.0, 0.03, rng), 0.5f);
    return Finish(b, 0.2, 0.75f);
}

// The death shared by the small and the big grub. A scale below 1 lowers the voice, its first two
// formants, the bubbles and the thump's start: at 0.6 the cry falls from 228 to 72 Hz instead of
// 380 to 120. Timings follow seconds, so the splat at 70 percent always arrives just before the
// voice ends at 75.
Buffer GrubDeath(Rng& rng, double seconds, double scale) {
    Buffer b = SynthVoice(Cry(seconds * 0.75, 380 * scale, 120 * scale, {700 * scale, 1200 * scale, 2600},
                              {400 * scale, 800 * scale, 2200}, 0.15, 0.2, 0.6),
                          rng);
    // The bubble count grows with the length and is rounded down: 0.9 s gives 12 and 1.5 s gives
    // 21, so the density stays about the same.
    At(b, 0, Bubbles(seconds * 0.8, static_cast<int>(14 * seconds), 200 * scale, 700 * scale, rng), 0.4f);
    const double splat = seconds * 0.7;
    At(b, splat, Lowpassed(NoiseBurst(0.3, 800, 300, 0.8, 0.08, rng), 1200), 1.0f);
    At(b, splat, Thump(0.3, 90 * scale, 40, 0.1), 0.8f);
    return Finish(b, seconds, 0.8f);
}
Buffer BoosyDead(Rng& rng) { return GrubDeath(rng, 0.9, 1.0); }

Buffer BoosyAttack(Rng& rng) {
    Buffer b;
    // A faint 70 ms hiss leads in, and the thump starts exactly when it ends. Changing its length
    // means moving both later parts too.
    At(b, 0, NoiseBurst(0.07, 2500, 4000, 2.0, 0.05, rng), 0.3f);
    At(b, 0.07, Thump(0.1, 300, 120, 0.03), 1.0f);
    At(b, 0.07, NoiseBurst(0.15, 1200, 600, 1.5, 0.05, rng), 0.6f);
    return Finish(b, 0.25, 0.75f);
}

// Doosy: a low, long beast that charges. Snorts and bellows.
Buffer DoosyDamaged(Rng& rng) {
    return Finish(SynthVoice(Cry(0.22, 130, 100, {600, 1000, 2300}, {550, 950, 2300}, 0.4, 0.05, 0.5), rng), 0.22,
                  0.8f);
}

// The death shared by the two charging beasts, which differ in length, pitch and roughness. The
// body lands at 78 percent, just before the voice stops at 80; for 1.1 s that is 0.858 against
// 0.88 s.
Buffer BeastDeath(Rng& rng, double seconds, double p0, double p1, double rough) {
    Buffer b = SynthVoice(Cry(seconds * 0.8, p0, p1, {700, 1100, 2400}, {450, 800, 2300}, 0.2, 0.1, rough), rng);
    At(b, seconds * 0.78, Thump(0.3, 80, 40, 0.12), 1.0f);
    At(b, seconds * 0.78, NoiseBurst(0.25, 500, 200, 1.0, 0.06, rng), 0.5f);
    return Finish(b, seconds, 0.85f);
}
Buffer DoosyDead(Rng& rng) { return BeastDeath(rng, 1.1, 140, 55, 0.7); }

Buffer DoosyAttack(Rng& rng) {
    // Pitch and formants rise here, where the damage and death cries of this creature fall, so the
    // attack is heard as a threat and not as pain.
    Buffer b = SynthVoice(Cry(0.6, 100, 160, {650, 1100, 2400}, {780, 1250, 2550}, 0.3, 0.08, 0.8), rng);
    At(b, 0.3, NoiseBurst(0.3, 600, 1500, 1.0, 0.1, rng), 0.4f);  // claws scrape the floor
    return Finish(b, 0.6, 0.85f);
}

// Poosy: a floating core in a glassy shell. Pings, shattering, energy shots.
Buffer PoosyDamaged(Rng& rng) {
    Buffer b = Ping(0.18, 1200, {1.0, 2.32, 4.25}, 0.07);
    At(b, 0, NoiseBurst(0.04, 6000, 5000, 1.0, 0.008, rng), 0.6f);
    return Finish(b, 0.18, 0.9f);
}

Buffer PoosyDead(Rng& rng) {
    Buffer b(static_cast<std::size_t>(Samples(0.9)));
    for (int k = 0; k < 22; ++k) {
        // The exponent crowds the shards toward zero: a draw of 0.5 lands at 0.17 s instead of
        // 0.3. The latest start is 0.6 s, so every 0.2 s ping fits into the 0.9 s.
        const double t = 0.6 * std::pow(rng.Uniform(), 1.8);  // dense at first, then sparse
        At(b, t, Ping(0.2, 2000 + 4000 * rng.Uniform(), {1.0, 2.4, 3.9}, 0.04), 0.25f + 0.3f * rng.Uniform());
    }
    At(b, 0, Thump(0.6, 200, 40, 0.2), 0.8f);
    At(b, 0, NoiseBurst(0.3, 4000, 1500, 0.8, 0.06, rng), 0.6f);
    return Finish(b, 0.9, 0.8f);
}

// Uses no randomness; the unnamed parameter only keeps the signature that the table expects.
Buffer PoosyAttack(Rng&) {
    Buffer b(static_cast<std::size_t>(Samples(0.28)));
    Phasor carrier, mod;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The pitch rises from 300 to 1400 Hz in 0.12 s, passing about 648 halfway. The min then
        // holds it at 1400; without it the glide would go on climbing to the end.
        const double hz = 300 * std::pow(1400.0 / 300.0, std::min(1.0, t / 0.12));
        // The modulator runs at 1.5 times the current pitch, so the timbre keeps its character
        // while the pitch moves. Its depth fades with time, which turns a harsh onset into a purer
        // tone.
        const double fm = SineAt(mod.Step(hz * 1.5)) * 0.8 * Decay(t, 0.1);
        b[i] = SineAt(carrier.Step(hz * (1.0 + fm))) * Decay(t, 0.09);
    }
    return Finish(b, 0.28, 0.7f);
}

// Zoosy: an upright thing with a head and torso. Hoarse, almost human.
Buffer ZoosyDamaged(Rng& rng) {
    return Finish(SynthVoice(Cry(0.2, 220, 170, {530, 1840, 2480}, {500, 1700, 2450}, 0.2, 0.04, 0.3), rng), 0.2,
                  0.8f);
}

Buffer ZoosyDead(Rng& rng) {
    Buffer b = SynthVoice(Cry(1.0, 320, 110, {660, 1700, 2400}, {440, 1000, 2250}, 0.15, 0.08, 0.35), rng);
    return Finish(b, 1.0, 0.8f);
}

Buffer ZoosyAttack(Rng& rng) {
    Buffer b = SynthVoice(Cry(0.2, 260, 300, {800, 1200, 2500}, {820, 1300, 2600}, 0.3, 0.03, 0.3), rng);
    // The whoosh starts 0.05 s into the cry and outlasts it, ending exactly at the 0.35 s given to
    // Finish.
    At(b, 0.05, NoiseBurst(0.3, 600, 2500, 1.0, 0.08, rng), 0.5f);  // the throw's whoosh
    return Finish(b, 0.35, 0.8f);
}

// ---- the floor bosses -------------------------------------------------

Buffer BigBoosyDamaged(Rng& rng) {
    Buffer b = SynthVoice(Cry(0.25, 300, 200, {630, 1200, 2400}, {500, 1000, 2200}, 0.2, 0.1, 0.5), rng);
    // The bubbles are drawn after the voice has used the same generator, so changing the cry can
    // change them as well.
    At(b, 0, Bubbles(0.25, 5, 150, 400, rng), 0.5f);
    return Finish(b, 0.25, 0.85f);
}
Buffer BigBoosyDead(Rng& rng) { return GrubDeath(rng, 1.5, 0.6); }

Buffer BigDoosyDamaged(Rng& rng) {
    return Finish(SynthVoice(Cry(0.25, 90, 70, {550, 900, 2200}, {500, 850, 2200}, 0.35, 0.08, 0.8), rng), 0.25, 0.9f);
}

Buffer BigDoosyRunOver(Rng& rng) {
    Buffer b;
    At(b, 0, Crackle(0.25, 30, 1800, rng), 0.8f);
    At(b, 0, Thump(0.3, 120, 40, 0.1), 1.0f);
    // The muffled squelch trails the crunch and thump by 30 ms, so the impact is heard first.
    At(b, 0.03, Lowpassed(NoiseBurst(0.3, 700, 250, 0.8, 0.08, rng), 1000), 0.9f);
    return Finish(b, 0.45, 0.9f);
}
Buffer BigDoosyDead(Rng& rng) { return BeastDeath(rng, 1.5, 100, 35, 0.9); }

// ---- the dungeon's heart ----------------------------------------------

Buffer Boss3Damaged(Rng& rng) {
    Buffer b = Thump(0.2, 70, 45, 0.06);
    At(b, 0, NoiseBurst(0.2, 300, 250, 4.0, 0.05, rng), 0.8f);
    At(b, 0, Ping(0.2, 110, {1.0, 1.57, 2.33}, 0.08), 0.6f);
    return Finish(b, 0.2, 0.9f);
}

Buffer Boss3Needle(Rng& rng) {
    Buffer b = Rumble(0.55, 250, 12, rng);
    Buffer shriek = Sweep(0.35, 600, 2400, 0.2, true);
    // The fixed band at 1800 Hz shapes the moving saw: at the start it favours the third harmonic
    // of 600 Hz, and near four fifths of the sweep the fundamental itself passes through.
    Biquad f = Biquad::BandPass(1800, 2);
    f.Apply(shriek);
    At(b, 0.15, shriek, 1.5f);
    At(b, 0.15, Click(rng, 5000, 0.004), 0.8f);
    return Finish(b, 0.55, 0.85f);
}

Buffer Boss3Digging(Rng& rng) {
    Buffer b = Rumble(1.3, 150, 9, rng);
    At(b, 0, Crackle(1.2, 40, 1200, rng), 0.35f);
    return Finish(b, 1.3, 0.8f);
}

Buffer Boss3Beam(Rng&) {
    Buffer b(static_cast<std::size_t>(Samples(0.12)));
    Phasor ph, ring;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The pitch falls from 2000 to 700 Hz across the 0.12 s. That figure also appears in the
        // buffer length and in Finish, so the three must change together.
        const double hz = 2000 * std::pow(0.35, t / 0.12);
        b[i] = SquareAt(ph.Step(hz), hz / kSampleRate, 0.3) * SineAt(ring.Step(80)) * Decay(t, 0.04);
    }
    // The filter comes before Finish because it alters the peak that Finish then sets.
    return Finish(Lowpassed(b, 6000), 0.12, 0.7f);
}

Buffer Boss3Dying1(Rng& rng) {
    Buffer b = SynthVoice(Cry(1.9, 90, 60, {500, 900, 2000}, {400, 700, 1800}, 0.2, 0.15, 0.9), rng);
    // A second, quieter voice starts at 1.5 times the pitch of the first, a fifth above, and ends
    // at about 1.42 times, so the pair drifts out of tune as it falls.
    At(b, 0, SynthVoice(Cry(1.9, 135, 85, {650, 1100, 2300}, {500, 850, 2100}, 0.1, 0.15, 0.6), rng), 0.5f);
    At(b, 0, Rumble(2.0, 200, 5, rng), 0.8f);
    At(b, 0.3, Crackle(1.5, 30, 900, rng), 0.3f);
    return Finish(b, 2.0, 0.9f);
}

Buffer Boss3Dying2(Rng& rng) {
    Buffer dry = SynthVoice(Cry(3.5, 80, 30, {450, 800, 1900}, {300, 600, 1600}, 0.2, 0.2, 0.9), rng);
    // The gaps grow from 0.7 to 1.0 s in steps of 0.1. The last beat ends at 3.75 s, before the
    // cut at 4.0.
    const double beats[] = {0.0, 0.7, 1.5, 2.4, 3.4};  // the heart slows and stops
    for (double t : beats) At(dry, t, Thump(0.35, 65, 40, 0.1), 0.9f);
    At(dry, 0, Rumble(4.0, 180, 2, rng), 0.9f);
    At(dry, 0.5, Crackle(3.0, 60, 800, rng), 0.3f);
    // As in Downstairs, dry gets its final length before it is copied and read by index for the
    // reverb.
    dry.resize(static_cast<std::size_t>(Samples(4.0)));
    Reverb hall(0.85, 0.3);
    Buffer b = dry;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] += hall.Process(dry[i]) * 0.8f;
    Buffer out = Finish(b, 4.0, 0.9f);
    // Finish fades only the last 20 ms, which would stop the hall's ringing short. This longer
    // fade lets the sound sink away over the final 0.8 s.
    FadeEdges(out, 0.001, 0.8);
    return out;
}

}  // namespace

// Hashes the path's bytes by XOR and then multiplication, with unsigned overflow wrapping as the
// language defines. The same path gives the same number on each run, so renaming an effect changes
// its seed. The path must be a valid, null-terminated string.
std::uint64_t SeedOf(const char* path) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char* p = path; *p; ++p) {
        // The cast keeps bytes above 127 from being sign-extended, which would make the result
        // depend on whether plain char is signed.
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    return h;
}

const std::vector<EffectRecipe>& EffectRecipes() {
    // Bands: a shot or a damage cry well under 0.3 s (they restart on every
    // hit), a beam under 0.15 s (one burst every ten turns), a reload about
    // 1 s, deaths 0.5 to 1.5 s, the heart's dying 2 and 4 s, stairs 1.5 s.
    static const std::vector<EffectRecipe> recipes = {
        {"SE/shot.wav", 0.05, 0.3, Shot},
        {"SE/sp-shot.wav", 0.05, 0.3, SpShot},
        {"SE/empty.wav", 0.03, 0.3, Empty},
        {"SE/reload1.wav", 0.7, 1.3, Reload1},
        {"SE/reload2.wav", 0.7, 1.3, Reload2},
        {"SE/player/ugh.wav", 0.05, 0.3, Ugh},
        {"SE/player/dead.wav", 0.5, 1.5, PlayerDead},
        {"SE/player/eating.wav", 0.4, 1.2, Eating},
        {"SE/player/geeeeeppu.wav", 0.5, 1.3, Burp},
        {"SE/sp-bullet-get.wav", 0.2, 0.8, SpBulletGet},
        {"SE/door-open.wav", 0.4, 1.2, DoorOpen},
        {"SE/locked-door.wav", 0.2, 0.8, LockedDoor},
        {"SE/unlock.wav", 0.5, 1.3, Unlock},
        {"SE/downstairs.wav", 1.3, 1.7, Downstairs},
        {"SE/enemy/boosy-damaged.wav", 0.05, 0.3, BoosyDamaged},
        {"SE/enemy/boosy-dead.wav", 0.5, 1.5, BoosyDead},
        {"SE/enemy/boosy-attack.wav", 0.1, 0.7, BoosyAttack},
        {"SE/enemy/doosy-damaged.wav", 0.05, 0.3, DoosyDamaged},
        {"SE/enemy/doosy-dead.wav", 0.5, 1.5, DoosyDead},
        {"SE/enemy/doosy-attack.wav", 0.1, 0.7, DoosyAttack},
        {"SE/enemy/poosy-damaged.wav", 0.05, 0.3, PoosyDamaged},
        {"SE/enemy/poosy-dead.wav", 0.5, 1.5, PoosyDead},
        {"SE/enemy/poosy-attack.wav", 0.1, 0.7, PoosyAttack},
        {"SE/enemy/zoosy-damaged.wav", 0.05, 0.3, ZoosyDamaged},
        {"SE/enemy/zoosy-dead.wav", 0.5, 1.5, ZoosyDead},
        {"SE/enemy/zoosy-attack.wav", 0.1, 0.7, ZoosyAttack},
        {"SE/enemy/big-boosy-damaged.wav", 0.05, 0.3, BigBoosyDamaged},
        {"SE/enemy/big-boosy-dead.wav", 0.5, 1.5, BigBoosyDead},
        {"SE/enemy/big-doosy-damaged.wav", 0.05, 0.3, BigDoosyDamaged},
        {"SE/enemy/big-doosy-run-over.wav", 0.2, 0.7, BigDoosyRunOver},
        {"SE/enemy/big-doosy-dead.wav", 0.5, 1.5, BigDoosyDead},
        {"SE/enemy/boss3-damaged.wav", 0.05, 0.3, Boss3Damaged},
        {"SE/enemy/boss3-needle.wav", 0.3, 0.8, Boss3Needle},
        {"SE/enemy/boss3-digging.wav", 0.8, 1.6, Boss3Digging},
        {"SE/enemy/boss3-beam.wav", 0.03, 0.15, Boss3Beam},
        {"SE/enemy/boss3-dying1.wav", 1.8, 2.2, Boss3Dying1},
        {"SE/enemy/boss3-dying2.wav", 3.6, 4.4, Boss3Dying2},
    };
    // The table is built on the first call and lives until the program exits, so callers may keep
    // the reference. Each row's two numbers enclose the length its function gives to Finish; the
    // 1.5 s deaths sit exactly on their upper limit, so lengthening one means widening its row.
    return recipes;
}

}  // namespace audio
}  // namespace murlo_assets

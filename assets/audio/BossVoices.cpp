#include "assets/audio/BossVoices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/audio/AudioFiles.h"
#include "assets/audio/Levels.h"
#include "assets/audio/Loudness.h"
#include "assets/audio/SoundEffects.h"

extern char** environ;

namespace murlo_assets {
namespace audio {

namespace {

// Reads `in` (at inRate) at `speed` times its pace and writes kSampleRate:
// below 1 the voice is both lower and slower, as a bigger throat would be.
Buffer Resample(const Buffer& in, int inRate, double speed) {
    if (in.empty()) return {};
    const double step = speed * inRate / kSampleRate;
    const std::size_t n = static_cast<std::size_t>((in.size() - 1) / step);
    Buffer out(n);
    auto at = [&](long i) { return in[static_cast<std::size_t>(std::clamp<long>(i, 0, static_cast<long>(in.size()) - 1))]; };
    for (std::size_t i = 0; i < n; ++i) {
        const double pos = i * step;
        const long k = static_cast<long>(pos);
        const float f = static_cast<float>(pos - k);
        // Catmull-Rom through four neighbours.
        const float p0 = at(k - 1), p1 = at(k), p2 = at(k + 1), p3 = at(k + 2);
        out[i] = p1 + 0.5f * f * (p2 - p0 + f * (2 * p0 - 5 * p1 + 4 * p2 - p3 + f * (3 * (p1 - p2) + p3 - p0)));
    }
    return out;
}

// The loudness of speech, followed with a fast attack and slow release.
Buffer Envelope(const Buffer& in) {
    Buffer env(in.size());
    float e = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float a = std::fabs(in[i]);
        e = a > e ? e + (a - e) * 0.05f : e * 0.9995f;
        env[i] = e;
    }
    return env;
}

void Echo(Buffer& b, double seconds, float feedback) {
    const std::size_t d = static_cast<std::size_t>(Samples(seconds));
    b.resize(b.size() + d * 4, 0.0f);
    for (std::size_t i = d; i < b.size(); ++i) b[i] += b[i - d] * feedback;
}

void AddReverb(Buffer& b, double room, float wet, double tailSeconds) {
    b.resize(b.size() + static_cast<std::size_t>(Samples(tailSeconds)), 0.0f);
    Reverb r(room, 0.3);
    for (float& s : b) s += r.Process(s) * wet;
}

// Boss 1, the grub: low, its words bubbling through a wet throat. The
// synthesiser's own croak and pitch make it low, not a slowed recording, so
// its pace and its consonants stay those of plain speech; the throat's echo
// is short, so it wets each sound without blurring the next.
bool Grub(const std::string& text, Buffer* out) {
    Buffer b;
    if (!Speak(text, "en-us+croak", 175, 15, &b)) return false;
    Biquad body = Biquad::Peak(280, 1.0, 5);
    body.Apply(b);
    // Gurgles ride on the voice: short rising blips wherever it is loud.
    const Buffer env = Envelope(b);
    Rng rng(SeedOf(text.c_str()));
    Phasor flutter, blip;
    double hz = 300, left = 0, len = 0.05;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (left <= 0) {
            hz = 180 + 320 * rng.Uniform();
            len = left = 0.03 + 0.05 * rng.Uniform();
        }
        left -= 1.0 / kSampleRate;
        hz *= 1.00004;
        const float shape = static_cast<float>(std::sin(kPi * (1.0 - left / len)));
        const float wob = 0.8f + 0.2f * SineAt(flutter.Step(7.0));
        b[i] = b[i] * wob + SineAt(blip.Step(hz)) * shape * env[i] * 0.2f;
    }
    Echo(b, 0.03, 0.15f);
    *out = std::move(b);
    return true;
}

// Boss 2, the brute: a shout roughened by its own loudness, driven hard
// enough to growl but not so hard that the words tear. Its throat is a
// little deeper and slower than the synthesiser's, which speaks faster to
// keep plain speech's pace.
bool Brute(const std::string& text, Buffer* out) {
    Buffer raw;
    if (!Speak(text, "en-us+m6", 185, 30, &raw)) return false;
    Buffer b = Resample(raw, kSampleRate, 0.9);
    Normalize(b, 1.0f);
    Biquad high = Biquad::HighPass(110), bite = Biquad::Peak(1300, 1.2, 4), presence = Biquad::Peak(4000, 0.7, 3);
    Phasor growl;
    const Buffer env = Envelope(b);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float g = SineAt(growl.Step(52));
        float s = b[i] * (0.8f + 0.2f * g);  // a growl rolled into the vowels
        // The drive would lift the breath between words into a roar of its
        // own: a gate keeps the pauses quiet.
        const float gate = std::min(1.0f, env[i] / 0.08f);
        b[i] = presence.Process(SoftClip(bite.Process(high.Process(s)) * 2.5f)) * gate * gate;
    }
    *out = std::move(b);
    return true;
}

// Boss 3, the heart: three voices at once, deep, in a stone hall. The three
// speak in step at plain speech's pace (only their pitch differs, and a
// few milliseconds of lag make them a choir rather than an echo), and the
// hall answers faintly, so one word never runs into the next.
bool Heart(const std::string& text, Buffer* out) {
    const int pitches[] = {5, 30, 55};
    const double delays[] = {0.0, 0.011, 0.019};
    const float gains[] = {1.0f, 0.55f, 0.45f};
    Buffer mix;
    for (int k = 0; k < 3; ++k) {
        Buffer raw;
        if (!Speak(text, "en-us+m1", 175, pitches[k], &raw)) return false;
        MixInto(mix, raw, Samples(delays[k]), gains[k]);
    }
    // A low hum under the words: the dungeon itself speaks.
    const Buffer env = Envelope(mix);
    Phasor hum;
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += SineAt(hum.Step(55)) * env[i] * 0.2f;
    // Three voices and the hum thicken the low end: a slight lift keeps the
    // consonants as clear as one voice's.
    Biquad presence = Biquad::Peak(3800, 0.7, 2);
    presence.Apply(mix);
    AddReverb(mix, 0.8, 0.02f, 1.0);
    *out = std::move(mix);
    return true;
}

// The loudest a sample may be, with room for the MP3 decoder's overshoot.
constexpr float kCeiling = 0.89f;  // -1 dBFS

// Holds every sample under the ceiling: the gain each sample needs is
// spread over a few milliseconds either side (so it falls before a peak,
// not on it), then recovers slowly, never above what any sample needs.
void Limit(Buffer& b, float ceiling) {
    const std::size_t n = b.size(), reach = static_cast<std::size_t>(Samples(0.002));
    Buffer need(n);
    for (std::size_t i = 0; i < n; ++i) need[i] = std::min(1.0f, ceiling / std::max(std::fabs(b[i]), 1e-9f));
    Buffer spread(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = i > reach ? i - reach : 0, to = std::min(n, i + reach + 1);
        spread[i] = *std::min_element(need.begin() + static_cast<long>(from), need.begin() + static_cast<long>(to));
    }
    // A box of half the spread's width keeps every sample at or under what
    // it needs: all it averages lies within the spread of that sample.
    const std::size_t half = reach / 2;
    double sum = 0;
    std::size_t count = 0;
    Buffer smooth(n);
    for (std::size_t i = 0, lo = 0, hi = 0; i < n; ++i) {
        for (; hi < std::min(n, i + half + 1); ++hi, ++count) sum += spread[hi];
        for (; lo + half < i; ++lo, --count) sum -= spread[lo];
        smooth[i] = static_cast<float>(sum / static_cast<double>(count));
    }
    const float release = 1.0f / static_cast<float>(Samples(0.06));
    float gain = 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        gain = std::min(smooth[i], std::min(1.0f, gain + release));
        b[i] *= gain;
    }
}

// Brings a finished line to the dialogue level as it is heard (the mono
// file plays on both speakers), its peaks held under the ceiling. Limiting
// lowers the loudness a little, so a few rounds meet both.
void LevelToDialogue(Buffer& b) {
    for (int round = 0; round < 8; ++round) {
        const double lufs = IntegratedLoudness({&b, &b});
        if (lufs <= kSilenceLufs) return;
        if (round > 0 && std::fabs(lufs - kDialogueLufs) < 0.1) return;  // limited and near enough
        // After the gain only the peaks may be wrong.
        const float gain = static_cast<float>(GainToLoudness(lufs, kDialogueLufs));
        for (float& s : b) s *= gain;
        if (Peak(b) <= kCeiling) return;
        Limit(b, kCeiling);
    }
}

}  // namespace

std::string BossVoicePath(const BossLine& line) {
    return "SE/enemy/boss" + std::to_string(line.boss) + "-voice" + std::to_string(line.line) + ".mp3";
}

bool Speak(const std::string& text, const std::string& voice, int wordsPerMinute, int pitch, Buffer* out) {
    char dir[] = "/tmp/murlo-voice-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("murlo-assets: mkdtemp");
        return false;
    }
    const std::string wav = std::string(dir) + "/line.wav";
    const std::string speed = std::to_string(wordsPerMinute), pitchArg = std::to_string(pitch);
    std::vector<std::string> args = {"espeak-ng", "-v", voice, "-s", speed, "-p", pitchArg, "-w", wav, text};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    bool ok = false;
    if (rc != 0) {
        std::fprintf(stderr, "murlo-assets: cannot run espeak-ng (is it installed?)\n");
    } else {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        int rate = 0;
        Buffer raw;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "murlo-assets: espeak-ng failed on \"%s\"\n", text.c_str());
        } else if (!ReadWav(wav, &raw, &rate) || raw.empty() || rate <= 0) {
            std::fprintf(stderr, "murlo-assets: espeak-ng wrote no usable sound for \"%s\"\n", text.c_str());
        } else {
            // Trim the synthesiser's quiet lead-in and tail: each boss adds
            // its own.
            std::size_t first = 0, last = raw.size();
            while (first < last && std::fabs(raw[first]) < 0.003f) ++first;
            while (last > first && std::fabs(raw[last - 1]) < 0.003f) --last;
            raw = Buffer(raw.begin() + static_cast<long>(first), raw.begin() + static_cast<long>(last));
            *out = Resample(raw, rate, 1.0);
            ok = !out->empty();
        }
    }
    unlink(wav.c_str());
    rmdir(dir);
    return ok;
}

bool RenderBossLine(const BossLine& line, Buffer* out) {
    bool ok = false;
    switch (line.boss) {
        case 1: ok = Grub(line.text, out); break;
        case 2: ok = Brute(line.text, out); break;
        case 3: ok = Heart(line.text, out); break;
        default: return false;
    }
    if (!ok) return false;
    // The words die away rather than stop dead, with a breath of silence
    // before them (the caption shows first) and after them.
    FadeEdges(*out, 0.005, 0.12);
    out->insert(out->begin(), static_cast<std::size_t>(Samples(0.1)), 0.0f);
    out->resize(out->size() + static_cast<std::size_t>(Samples(0.15)), 0.0f);
    LevelToDialogue(*out);
    return true;
}

}  // namespace audio
}  // namespace murlo_assets

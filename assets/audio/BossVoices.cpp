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

// Boss 1, the grub: slow and low, its words bubbling through a wet throat.
bool Grub(const std::string& text, Buffer* out) {
    Buffer raw;
    if (!Speak(text, "en-us+croak", 125, 20, &raw)) return false;
    Buffer b = Resample(raw, kSampleRate, 0.78);
    Biquad low = Biquad::LowPass(2600, 0.7), body = Biquad::Peak(280, 1.0, 7);
    for (float& s : b) s = body.Process(low.Process(s));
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
        b[i] = b[i] * wob + SineAt(blip.Step(hz)) * shape * env[i] * 0.35f;
    }
    Echo(b, 0.07, 0.25f);
    *out = std::move(b);
    return true;
}

// Boss 2, the brute: a shout torn by its own loudness.
bool Brute(const std::string& text, Buffer* out) {
    Buffer raw;
    if (!Speak(text, "en-us+m7", 150, 30, &raw)) return false;
    Buffer b = Resample(raw, kSampleRate, 0.86);
    Normalize(b, 1.0f);
    Biquad high = Biquad::HighPass(110), bite = Biquad::Peak(1300, 1.2, 6);
    Phasor growl;
    const Buffer env = Envelope(b);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float g = SineAt(growl.Step(52));
        float s = b[i] * (0.75f + 0.25f * g);  // a growl rolled into the vowels
        // The drive would lift the breath between words into a roar of its
        // own: a gate keeps the pauses quiet.
        const float gate = std::min(1.0f, env[i] / 0.08f);
        b[i] = SoftClip(bite.Process(high.Process(s)) * 6.0f) * gate * gate;
    }
    *out = std::move(b);
    return true;
}

// Boss 3, the heart: three voices at once, deep, in a vast stone hall.
bool Heart(const std::string& text, Buffer* out) {
    const int pitches[] = {5, 30, 55};
    const double delays[] = {0.0, 0.017, 0.031};
    const float gains[] = {1.0f, 0.7f, 0.5f};
    Buffer mix;
    for (int k = 0; k < 3; ++k) {
        Buffer raw;
        if (!Speak(text, "en-us+m1", 115, pitches[k], &raw)) return false;
        MixInto(mix, Resample(raw, kSampleRate, 0.74), Samples(delays[k]), gains[k]);
    }
    // A low hum under the words: the dungeon itself speaks.
    const Buffer env = Envelope(mix);
    Phasor hum;
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += SineAt(hum.Step(55)) * env[i] * 0.5f;
    AddReverb(mix, 0.92, 0.9f, 1.8);
    *out = std::move(mix);
    return true;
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
    Normalize(*out, 0.88f);
    FadeEdges(*out, 0.005, 0.12);
    out->insert(out->begin(), static_cast<std::size_t>(Samples(0.1)), 0.0f);
    out->resize(out->size() + static_cast<std::size_t>(Samples(0.15)), 0.0f);
    return true;
}

}  // namespace audio
}  // namespace murlo_assets

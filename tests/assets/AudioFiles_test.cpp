// Every generated WAV and MP3 in the game directory against what the game's
// sound layer needs of it: plain 16-bit mono PCM at the mixer's rate for the
// effects, constant-bit-rate MP3 that SDL_mixer decodes for music and voices,
// each as long as its band and audibly not silent; and against the levels the
// sound is mixed to, measured as the player hears it: every track at the
// music's loudness and sounding to both its ends (the game loops it by
// restarting it), every effect at least as loud as the music.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/Manifest.h"
#include "assets/audio/AudioFiles.h"
#include "assets/audio/Levels.h"
#include "assets/audio/Loudness.h"
#include "assets/audio/MusicTracks.h"
#include "support/TestSupport.h"
#include "MixerPlayback.h"

namespace {

using murlo_test::DecodeThroughMixer;
using murlo_test::Mixer;
using murlo_assets::AssetEntry;
using murlo_assets::AssetKind;

constexpr int kRate = 44100;

// A manifest entry as a test parameter, printed by its path.
struct AudioCase {
    AssetEntry entry;
};
void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.entry.path; }

std::vector<AudioCase> OfKind(AssetKind kind) {
    std::vector<AudioCase> out;
    for (const AssetEntry& e : murlo_assets::AudioManifest())
        if (e.kind == kind) out.push_back({e});
    return out;
}

std::string GamePath(const AssetEntry& e) { return std::string(MURLO_GAME_DIR) + "/" + e.path; }

std::string TestName(const ::testing::TestParamInfo<AudioCase>& info) {
    std::string name;
    for (char c : info.param.entry.path) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
           (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
unsigned U16(const std::string& b, std::size_t at) {
    return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}

struct Loudness {
    double peak = 0, rms = 0;
};
Loudness Measure(const int16_t* s, std::size_t n) {
    Loudness l;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        l.peak = std::max(l.peak, std::fabs(s[i] / 32768.0));
        sum += (s[i] / 32768.0) * (s[i] / 32768.0);
    }
    l.rms = n ? std::sqrt(sum / n) : 0;
    return l;
}

// ---- WAV ---------------------------------------------------------------

class AudioWav : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioWav, IsPlainPcm16MonoAtTheMixerRateWithinItsBandAndAudible) {
    const AssetEntry& e = GetParam().entry;
    const std::string b = murlo_test::ReadFile(GamePath(e));
    ASSERT_GE(b.size(), 44u) << e.path << " is missing or truncated";
    ASSERT_EQ(b.substr(0, 4), "RIFF");
    ASSERT_EQ(b.substr(8, 4), "WAVE");
    EXPECT_EQ(U32(b, 4), b.size() - 8) << "RIFF size";
    ASSERT_EQ(b.substr(12, 4), "fmt ");
    EXPECT_EQ(U32(b, 16), 16u) << "a 16-byte fmt chunk: no WAVE_FORMAT_EXTENSIBLE";
    EXPECT_EQ(U16(b, 20), 1u) << "WAVE_FORMAT_PCM";
    EXPECT_EQ(U16(b, 22), 1u) << "mono";
    EXPECT_EQ(U32(b, 24), static_cast<uint32_t>(kRate));
    EXPECT_EQ(U32(b, 28), static_cast<uint32_t>(kRate * 2)) << "byte rate";
    EXPECT_EQ(U16(b, 32), 2u) << "block align";
    EXPECT_EQ(U16(b, 34), 16u) << "bits per sample";
    ASSERT_EQ(b.substr(36, 4), "data");
    const uint32_t bytes = U32(b, 40);
    ASSERT_EQ(bytes, b.size() - 44) << "the data chunk holds the rest of the file";

    const std::size_t n = bytes / 2;
    const double seconds = static_cast<double>(n) / kRate;
    EXPECT_GE(seconds, e.minSeconds) << e.path;
    EXPECT_LE(seconds, e.maxSeconds) << e.path;
    std::vector<int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(U16(b, 44 + 2 * i));
    const Loudness l = Measure(s.data(), n);
    EXPECT_GT(l.peak, 0.3) << e.path << " is too quiet";
    EXPECT_GT(l.rms, 0.02) << e.path << " is nearly silent";
    EXPECT_LT(l.peak, 0.999) << e.path << " clips";
    // Starts and ends at rest, so a restart never clicks.
    EXPECT_LT(std::abs(s.front()), 200);
    EXPECT_LT(std::abs(s.back()), 200);
}

TEST_P(AudioWav, LoadsThroughSdlMixer) {
    Mixer mixer;
    ASSERT_TRUE(mixer.ok()) << SDL_GetError();
    const std::string path = GamePath(GetParam().entry);
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // Converted to the mixer's 16-bit stereo at the same rate: 4 bytes for
    // every 2 of the file's mono samples, so the length is kept.
    const double fileSeconds = (murlo_test::ReadFile(path).size() - 44) / 2.0 / kRate;
    EXPECT_NEAR(chunk->alen / 4.0 / kRate, fileSeconds, 0.001);
    Mix_FreeChunk(chunk);
}

INSTANTIATE_TEST_SUITE_P(Effects, AudioWav, ::testing::ValuesIn(OfKind(AssetKind::Wav)), TestName);

// ---- MP3 ---------------------------------------------------------------

// Walks the MPEG audio frames of a file: every byte must belong to a frame
// of MPEG-1 Layer III at 44.1 kHz, all of one bit rate.
struct FrameScan {
    int frames = 0;
    int kbps = 0;
    bool constant = true;
    std::string error;
};

FrameScan ScanFrames(const std::string& b) {
    static const int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    FrameScan scan;
    std::size_t at = 0;
    while (at < b.size()) {
        if (at + 4 > b.size()) {
            scan.error = "trailing bytes at " + std::to_string(at);
            return scan;
        }
        const auto h0 = static_cast<uint8_t>(b[at]), h1 = static_cast<uint8_t>(b[at + 1]),
                   h2 = static_cast<uint8_t>(b[at + 2]);
        if (h0 != 0xFF || (h1 & 0xFE) != 0xFA) {  // sync, MPEG-1, Layer III
            scan.error = "no MPEG-1 Layer III frame at " + std::to_string(at);
            return scan;
        }
        const int kbps = kKbps[h2 >> 4];
        if (kbps == 0 || ((h2 >> 2) & 3) != 0) {  // free format or not 44.1 kHz
            scan.error = "bad bit rate or sample rate at " + std::to_string(at);
            return scan;
        }
        if (scan.kbps && kbps != scan.kbps) scan.constant = false;
        scan.kbps = kbps;
        at += 144 * kbps * 1000 / kRate + ((h2 >> 1) & 1);
        ++scan.frames;
    }
    return scan;
}

class AudioMp3 : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioMp3, IsConstantBitRateMpeg1Layer3WithinItsBand) {
    const AssetEntry& e = GetParam().entry;
    const std::string b = murlo_test::ReadFile(GamePath(e));
    ASSERT_FALSE(b.empty()) << e.path << " is missing";
    const FrameScan scan = ScanFrames(b);
    ASSERT_EQ(scan.error, "") << e.path;
    EXPECT_TRUE(scan.constant) << e.path << " changes its bit rate";
    const double seconds = scan.frames * 1152.0 / kRate;
    EXPECT_GE(seconds, e.minSeconds) << e.path;
    EXPECT_LE(seconds, e.maxSeconds + 0.1) << e.path;  // the encoder pads the last frame
}

bool IsTrack(const std::string& path) {
    for (const auto& t : murlo_assets::audio::MusicTracks())
        if (path == t.path) return true;
    return false;
}

TEST_P(AudioMp3, DecodesThroughSdlMixerToSoundOfItsLength) {
    const AssetEntry& e = GetParam().entry;
    const std::vector<int16_t> s = DecodeThroughMixer(GamePath(e));
    ASSERT_GT(s.size(), 0u);
    const double seconds = s.size() / 2.0 / kRate;
    EXPECT_GE(seconds, e.minSeconds) << e.path;
    EXPECT_LE(seconds, e.maxSeconds + 0.2) << e.path;
    const Loudness l = Measure(s.data(), s.size());
    EXPECT_GT(l.peak, 0.3) << e.path;
    EXPECT_GT(l.rms, 0.03) << e.path << " is nearly silent";
    if (IsTrack(e.path)) return;  // a track runs on into its own start: see AudioTrack
    // The last 20 ms of a spoken line are far quieter than the whole: it dies
    // away rather than being cut off.
    const std::size_t tail = std::min<std::size_t>(s.size(), 2 * kRate / 50);
    EXPECT_LT(Measure(s.data() + s.size() - tail, tail).rms, l.rms * 0.1) << e.path;
}

INSTANTIATE_TEST_SUITE_P(MusicAndVoices, AudioMp3, ::testing::ValuesIn(OfKind(AssetKind::Mp3)), TestName);

// ---- levels, as heard ---------------------------------------------------

namespace audio = murlo_assets::audio;

// Under -50 dBFS (about 104 in 16 bits) a sample is silence to the ear.
constexpr double kQuietDbfs = -50.0;

std::vector<AudioCase> Tracks() {
    std::vector<AudioCase> out;
    for (const AudioCase& c : OfKind(AssetKind::Mp3))
        if (IsTrack(c.entry.path)) out.push_back(c);
    return out;
}

class AudioTrack : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioTrack, SoundsToBothEndsAtTheMusicLevelWithoutClipping) {
    const AssetEntry& e = GetParam().entry;
    const std::vector<int16_t> s = DecodeThroughMixer(GamePath(e));
    ASSERT_GT(s.size(), 2u * kRate);
    const murlo_test::Heard heard = murlo_test::Split(s);
    const audio::Buffer& left = heard.left;
    const audio::Buffer& right = heard.right;
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int{v}));
    const audio::Channels both = {&left, &right};
    const double lufs = audio::IntegratedLoudness(both);
    EXPECT_NEAR(lufs, audio::kMusicLufs, audio::kLevelTolerance) << e.path << " integrated loudness";
    EXPECT_LT(peak, 32700) << e.path << " clips";
    // No fade at either end: the game starts the track again the turn after
    // it ends, so a quiet end or start is a gap in the music. What is left
    // is the MP3 coder's own few milliseconds.
    EXPECT_LT(audio::QuietLead(both, kQuietDbfs), 0.03) << e.path << " starts quietly";
    EXPECT_LT(audio::QuietTail(both, kQuietDbfs), 0.03) << e.path << " ends quietly";
    // Nor a fade that stops short of silence: the last 400 ms are within
    // 10 LU of the whole.
    const std::ptrdiff_t window = static_cast<std::ptrdiff_t>(0.4 * kRate);
    const audio::Buffer lastL(left.end() - window, left.end()), lastR(right.end() - window, right.end());
    EXPECT_GT(audio::MaxMomentaryLoudness({&lastL, &lastR}), lufs - 10) << e.path << " fades out";
}

INSTANTIATE_TEST_SUITE_P(Music, AudioTrack, ::testing::ValuesIn(Tracks()), TestName);

TEST_P(AudioWav, IsAtLeastAsLoudAsTheMusicAsHeard) {
    // Every effect plays at the full volume of its channel (the creatures'
    // cries fade with distance from there), and a mono effect sounds on both
    // speakers: its loudest 400 ms reach the music's integrated level.
    const AssetEntry& e = GetParam().entry;
    audio::Buffer b;
    int rate = 0;
    ASSERT_TRUE(audio::ReadWav(GamePath(e), &b, &rate)) << e.path;
    ASSERT_EQ(rate, kRate);
    EXPECT_GE(audio::MaxMomentaryLoudness({&b, &b}), audio::kMusicLufs) << e.path << " is under the music";
}

TEST(AudioManifest, ListsEveryEffectTrackAndVoiceOnce) {
    const auto& all = murlo_assets::AudioManifest();
    EXPECT_EQ(OfKind(AssetKind::Wav).size(), 37u);  // 23 enemy sounds, 14 of the player and the world
    EXPECT_EQ(OfKind(AssetKind::Mp3).size(), 19u);  // 10 tracks, 9 spoken lines
    EXPECT_EQ(Tracks().size(), 10u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_LT(all[i].minSeconds, all[i].maxSeconds) << all[i].path;
        for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i].path, all[j].path);
    }
}

}  // namespace

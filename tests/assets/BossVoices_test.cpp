// The bosses' spoken lines as the player hears them (decoded by SDL_mixer,
// as the game's MP3 player plays them at full volume) against plain
// espeak-ng speech of the same words: each line at the dialogue level
// without clipping, keeping the consonant band that makes words out, and at
// nearly the pace of plain speech, whatever colour the boss gives its voice.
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

#include "assets/BossLines.h"
#include "assets/audio/BossVoices.h"
#include "assets/audio/Levels.h"
#include "assets/audio/Loudness.h"
#include "support/TestSupport.h"

namespace murlo_assets {
void PrintTo(const BossLine& line, std::ostream* os) { *os << "boss " << line.boss << " line " << line.line; }
}  // namespace murlo_assets

namespace {

using namespace murlo_assets::audio;
using murlo_assets::BossLine;

// Both sides of a file as the mixer plays it: SDL's disk driver at the
// game's rate writes the mixed output as fast as it can.
struct Heard {
    Buffer left, right;
    Channels channels() const { return {&left, &right}; }
};

bool Decode(const std::string& mp3, Heard* out) {
    murlo_test::TempDir tmp;
    const std::string raw = tmp / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    bool ok = SDL_Init(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, 4096) == 0;
    if (ok) {
        Mix_Music* music = Mix_LoadMUS(mp3.c_str());
        ok = music && Mix_PlayMusic(music, 0) == 0;
        const Uint32 start = SDL_GetTicks();
        while (ok && Mix_PlayingMusic() && SDL_GetTicks() - start < 30000) SDL_Delay(2);
        Mix_HaltMusic();
        if (music) Mix_FreeMusic(music);
        Mix_CloseAudio();
    }
    SDL_Quit();
    const std::string pcm = murlo_test::ReadFile(raw);
    auto at = [&](std::size_t k) {
        return static_cast<int16_t>(static_cast<uint8_t>(pcm[k]) | (static_cast<uint8_t>(pcm[k + 1]) << 8));
    };
    // The mixer writes silence before the file starts and after it ends:
    // keep the stereo frames from the first to the last that is not zero.
    std::size_t first = 0, last = pcm.size() / 4;
    while (first < last && at(4 * first) == 0 && at(4 * first + 2) == 0) ++first;
    while (last > first && at(4 * last - 4) == 0 && at(4 * last - 2) == 0) --last;
    for (std::size_t i = first; i < last; ++i) {
        out->left.push_back(at(4 * i) / 32768.0f);
        out->right.push_back(at(4 * i + 2) / 32768.0f);
    }
    return ok && !out->left.empty();
}

// Plain synthetic speech of a line: espeak-ng's own voice, pitch and pace.
Buffer Plain(const BossLine& line) {
    Buffer b;
    EXPECT_TRUE(Speak(line.text, "en-us", 175, 50, &b));
    return b;
}

// Seconds from the first to the last sample within 20 dB of the sound's
// own loudness: the words with their pauses, without the silence around
// them or a faint tail, measured alike for any level.
double SpokenSeconds(const Buffer& sound) {
    const double lufs = IntegratedLoudness({&sound});
    const double n = static_cast<double>(sound.size()) / kSampleRate;
    return n - QuietLead({&sound}, lufs - 20) - QuietTail({&sound}, lufs - 20);
}

class BossVoice : public ::testing::TestWithParam<BossLine> {
protected:
    void SetUp() override {
        path_ = std::string(MURLO_GAME_DIR) + "/" + BossVoicePath(GetParam());
        ASSERT_TRUE(Decode(path_, &heard_)) << path_ << ": " << Mix_GetError();
    }
    std::string path_;
    Heard heard_;
};

TEST_P(BossVoice, SpeaksAtTheDialogueLevelWithoutClipping) {
    const double lufs = IntegratedLoudness(heard_.channels());
    RecordProperty("integrated_lufs", std::to_string(lufs));
    RecordProperty("max_momentary_lufs", std::to_string(MaxMomentaryLoudness(heard_.channels())));
    const float peak = std::max(Peak(heard_.left), Peak(heard_.right));
    RecordProperty("peak", std::to_string(peak));
    EXPECT_NEAR(lufs, kDialogueLufs, kLevelTolerance) << path_;
    EXPECT_LT(peak, 0.99f) << path_ << " clips";
}

TEST_P(BossVoice, KeepsTheConsonantBandOfPlainSpeech) {
    // Above 3 kHz lie the hiss, bursts and edges of the consonants: a voice
    // that keeps less than half of plain speech's share there is heard as
    // vowels alone; one with far more is hissing over its words.
    const double share = EnergyShareAbove(heard_.left, 3000), plain = EnergyShareAbove(Plain(GetParam()), 3000);
    RecordProperty("share_above_3khz", std::to_string(share));
    RecordProperty("plain_share_above_3khz", std::to_string(plain));
    EXPECT_GE(share, plain * 0.5) << path_ << ": " << share << " of its energy above 3 kHz, plain speech " << plain;
    EXPECT_LE(share, plain * 2.0) << path_ << ": " << share << " of its energy above 3 kHz, plain speech " << plain;
}

TEST_P(BossVoice, SpeaksAtNearlyThePaceOfPlainSpeech) {
    const double stretch = SpokenSeconds(heard_.left) / SpokenSeconds(Plain(GetParam()));
    RecordProperty("stretch", std::to_string(stretch));
    EXPECT_LE(stretch, 1.25) << path_ << " drawls";
    EXPECT_GE(stretch, 0.8) << path_ << " gabbles";
}

std::string LineName(const ::testing::TestParamInfo<BossLine>& info) {
    return "boss" + std::to_string(info.param.boss) + "_line" + std::to_string(info.param.line);
}

INSTANTIATE_TEST_SUITE_P(AllLines, BossVoice, ::testing::ValuesIn(murlo_assets::kBossLines), LineName);

}  // namespace

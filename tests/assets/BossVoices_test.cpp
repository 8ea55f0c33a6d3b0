// The bosses' spoken lines as the player hears them (decoded by SDL_mixer,
// as the game's MP3 player plays them at full volume) against plain
// espeak-ng speech of the same words: each line at the dialogue level
// without clipping, keeping the consonant band that makes words out, and at
// nearly the pace of plain speech, whatever colour the boss gives its voice.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/BossLines.h"
#include "assets/audio/BossVoices.h"
#include "assets/audio/Levels.h"
#include "assets/audio/Loudness.h"
#include "support/TestSupport.h"
#include "MixerPlayback.h"

namespace murlo_assets {
void PrintTo(const BossLine& line, std::ostream* os) { *os << "boss " << line.boss << " line " << line.line; }
}  // namespace murlo_assets

namespace {

using namespace murlo_assets::audio;
using murlo_assets::BossLine;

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
        heard_ = murlo_test::Split(murlo_test::DecodeThroughMixer(path_));
        ASSERT_FALSE(heard_.left.empty()) << path_;
    }
    std::string path_;
    murlo_test::Heard heard_;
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

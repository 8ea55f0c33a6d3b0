// The music's loop as the player hears it: the real program on the title and
// on the first floor, the scene's track played by the game's own MP3 player
// into SDL's disk audio driver at the pace of a sound card, run on to its end
// and started again by the scene's music loop in the turn after. The silence across the seam is what
// the file's ends and the restart add together.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "SeamRun.h"
#include "assets/audio/MusicTracks.h"

namespace {

using namespace std::chrono_literals;
using seam_test::SeamRun;

constexpr int kRate = 44100;

// The longest run of stereo frames in which both channels stay under
// `threshold`, between the first and the last frame that reaches it.
std::size_t LongestQuietRun(const std::string& pcm, int threshold, std::size_t* sounding) {
    const std::size_t frames = pcm.size() / 4;
    auto loud = [&](std::size_t f) {
        for (int c = 0; c < 2; ++c) {
            const auto lo = static_cast<unsigned char>(pcm[4 * f + 2 * c]);
            const auto hi = static_cast<unsigned char>(pcm[4 * f + 2 * c + 1]);
            if (std::abs(static_cast<int16_t>(lo | (hi << 8))) >= threshold) return true;
        }
        return false;
    };
    std::size_t first = 0, last = frames;
    while (first < frames && !loud(first)) ++first;
    while (last > first && !loud(last - 1)) --last;
    *sounding = last - first;
    std::size_t longest = 0, run = 0;
    for (std::size_t f = first; f < last; ++f) {
        run = loud(f) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// A scene whose music is heard across its loop; in play, the first floor's.
struct LoopCase {
    const char* name;
    const char* track;
    bool play;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class MusicLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(MusicLoop, TheTrackStartsAgainAfterLessThanATenthOfASecondOfSilence) {
    const LoopCase& c = GetParam();
    murlo_assets::audio::Song song;
    ASSERT_TRUE(murlo_assets::audio::ComposeTrack(c.track, &song));
    const double seconds = song.lengthBeats * 60.0 / song.bpm;

    SeamRun run;
    const std::string heard = run.Dir() / "heard.raw";
    // One buffer of 1024 frames (23 ms) every 20 ms and the time to mix it:
    // about the pace of a sound card, so the turns the game takes to start
    // the track again count as the sound they would let pass.
    ASSERT_TRUE(run.Start({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", heard}, {"SDL_DISKAUDIODELAY", "20"}}));
    ASSERT_NE(run.WaitLog("title frame", 30s), "");
    size_t from = 0;
    if (c.play) {
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Click(100, 550));
        ASSERT_NE(run.WaitLog(std::string("mp3 vbmp3_open ") + c.track + " = 1", 20s, 0, &from), "");
        ASSERT_TRUE(run.Command("guard"));
        // No enemy of the floor is left to sound across the seam: a shot or
        // a cry there would fill the silence that is measured.
        ASSERT_TRUE(run.Command("killall"));
    }
    // Most of the track skipped: its last second, then the seam. Only what
    // is heard from there on counts (a scene change is silent for a moment).
    // The seam is crossed up to three times: a busy machine only lengthens
    // the silence (the turn that starts the track again comes late while the
    // card plays on), so the shortest is the game's own, and a track or a
    // restart that leaves a gap leaves it every time.
    std::size_t gap = 0;
    for (int crossing = 0; crossing < 3; ++crossing) {
        SCOPED_TRACE("crossing " + std::to_string(crossing));
        ASSERT_TRUE(run.Command("musicat " + std::to_string(seconds - 1.0)));
        const std::string moved = run.WaitLog("musicat ", 5s, from, &from);
        const std::size_t skipped = murlo_test::ReadFile(heard).size() / 4 * 4;
        ASSERT_GT(moved.size(), 3u);
        ASSERT_EQ(moved.substr(moved.size() - 3), "= 0") << "the track could not go on from its last second";
        ASSERT_NE(run.WaitLog("mp3 vbmp3_play = 1", 10s, from, &from), "") << "the track was not started again";
        ++from;
        // The start of its next turn, heard: 0.7 s more of what the card played.
        const std::size_t restarted = murlo_test::ReadFile(heard).size();
        ASSERT_TRUE(murlo_test::WaitUntil(
            [&] { return murlo_test::ReadFile(heard).size() >= restarted + static_cast<std::size_t>(0.7 * kRate) * 4; },
            20s));
        std::size_t sounding = 0;
        // -50 dBFS: under it a sample is silence to the ear.
        gap = LongestQuietRun(murlo_test::ReadFile(heard).substr(skipped), 104, &sounding);
        ASSERT_GT(sounding, static_cast<std::size_t>(1.0 * kRate)) << "the end of the track and the start again";
        std::printf("crossing %d: %.1f ms of silence\n", crossing, 1000.0 * gap / kRate);
        if (gap < static_cast<std::size_t>(kRate / 10)) break;
    }
    ASSERT_NE(run.Mark(), "");
    ASSERT_TRUE(run.Close());
    EXPECT_EQ(run.Wait(20s), 0);
    EXPECT_LT(gap, static_cast<std::size_t>(kRate / 10)) << "frames of silence across the loop: " << gap;
    RecordProperty("longest_silence_ms", std::to_string(1000.0 * gap / kRate));
}

INSTANTIATE_TEST_SUITE_P(Scenes, MusicLoop,
                         ::testing::Values(LoopCase{"Title", "sounds/Murlo_title.mp3", false},
                                           LoopCase{"FirstFloor", "sounds/MOT_1.mp3", true}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

}  // namespace

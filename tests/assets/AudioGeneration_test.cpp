// The audio generator itself: the same bytes on every run (here and in the
// build's own run into the game directory), and music whose end leads back
// to its beginning, rendered as a loop at the music's level.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/audio/AudioGenerator.h"
#include "assets/audio/Levels.h"
#include "assets/audio/Loudness.h"
#include "assets/audio/MusicTracks.h"
#include "support/TestSupport.h"

namespace {

using murlo_assets::audio::Instrument;
using murlo_assets::audio::NoteEvent;
using murlo_assets::audio::Song;

TEST(AudioGeneration, WritesTheSameBytesOnEveryRun) {
    // One of each maker: a synthesised effect with noise, a reverberant one,
    // a whole piece of music, and a spoken line of the plainest and of the
    // most processed boss.
    const std::vector<std::string> files = {
        "SE/shot.wav", "SE/enemy/boss3-dying2.wav", "sounds/Ancient_OrderLp.mp3",
        "SE/enemy/boss2-voice1.mp3", "SE/enemy/boss3-voice2.mp3"};
    murlo_test::TempDir a, b;
    ASSERT_TRUE(murlo_assets::audio::GenerateAudioFiles(a.path(), files));
    ASSERT_TRUE(murlo_assets::audio::GenerateAudioFiles(b.path(), files));
    for (const std::string& f : files) {
        const std::string first = murlo_test::ReadFile(a / f);
        ASSERT_FALSE(first.empty()) << f;
        EXPECT_TRUE(first == murlo_test::ReadFile(b / f)) << f << " differs between two runs";
        EXPECT_TRUE(first == murlo_test::ReadFile(std::string(MURLO_GAME_DIR) + "/" + f))
            << f << " differs from the build's copy";
    }
}

TEST(AudioGeneration, RefusesAPathThatIsNotAnAudioFileOfTheGame) {
    murlo_test::TempDir dir;
    EXPECT_FALSE(murlo_assets::audio::GenerateAudioFiles(dir.path(), {"sounds/nothing.mp3"}));
    EXPECT_EQ(murlo_test::ReadFile(dir / "sounds/nothing.mp3"), "");
}

int PitchClass(int midi) { return midi % 12; }

TEST(AudioMusic, EveryTrackHasMelodyHarmonyAndRhythmAndCadencesToWhereItBegins) {
    for (const auto& track : murlo_assets::audio::MusicTracks()) {
        SCOPED_TRACE(track.path);
        Song song;
        ASSERT_TRUE(murlo_assets::audio::ComposeTrack(track.path, &song));
        const double lastBar = song.lengthBeats - 4;
        int firstBass = -1, finalBass = -1;
        std::set<int> leadPitches;
        std::set<double> onsets;
        std::map<double, std::set<int>> struck;  // pitch classes of the harmony by onset
        const Instrument lead = [&] {
            // The melody's instrument is the one that plays the most distinct
            // pitches outside the bass and the drums.
            std::map<int, std::set<int>> pitches;
            for (const NoteEvent& n : song.notes)
                if (n.instrument < Instrument::Kick && n.instrument != Instrument::Bass)
                    pitches[static_cast<int>(n.instrument)].insert(n.midi);
            int best = 0;
            std::size_t most = 0;
            for (const auto& [inst, set] : pitches)
                if (set.size() > most) most = set.size(), best = inst;
            return static_cast<Instrument>(best);
        }();
        for (const NoteEvent& n : song.notes) {
            if (n.instrument == Instrument::Bass) {
                if (firstBass < 0 && n.beat < 4) firstBass = n.midi;
                // The last bar's chord: its bass on the downbeat (the bar
                // then walks on into the first).
                if (n.beat == lastBar && finalBass < 0) finalBass = n.midi;
            }
            if (n.instrument == lead) leadPitches.insert(n.midi);
            onsets.insert(n.beat);
            if (n.instrument < Instrument::Kick && n.instrument != Instrument::Bass)
                struck[n.beat].insert(PitchClass(n.midi));
        }
        ASSERT_GE(firstBass, 0);
        ASSERT_GE(finalBass, 0);
        EXPECT_EQ(PitchClass(finalBass), PitchClass(firstBass)) << "the last bar must land on the opening chord";
        EXPECT_GE(leadPitches.size(), 6u) << "a melody, not a beep";
        EXPECT_GE(onsets.size(), static_cast<std::size_t>(song.lengthBeats)) << "at least one onset a beat";
        std::size_t chords = 0;
        for (const auto& [beat, classes] : struck) chords += classes.size() >= 3;
        EXPECT_GE(chords, static_cast<std::size_t>(song.lengthBeats / 8)) << "a chord at least every other bar";
        // Nothing is scheduled after the end; the last chord only rings out.
        for (const NoteEvent& n : song.notes) EXPECT_LT(n.beat, song.lengthBeats);
    }
}

TEST(AudioMusic, RendersOneTurnOfTheLoopWithTheEndRingingOverTheStart) {
    // Two bars at 120 BPM: 4 s, with one note near the end and nothing else.
    // What rings on past the end must sound over the start, where the loop
    // goes on, and neither end may fade.
    namespace audio = murlo_assets::audio;
    struct Case {
        const char* name;
        Instrument instrument;
        double beat, beats;
    };
    const Case cases[] = {
        {"a bell's release", Instrument::Bell, 7, 1},
        {"the room after a hi-hat that stops before the end", Instrument::Hat, 7.75, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song song;
        song.bpm = 120;
        song.lengthBeats = 8;
        song.notes.push_back({c.beat, c.beats, 72, 1.0f, c.instrument, 0});
        audio::Buffer left, right;
        audio::RenderSong(song, &left, &right);
        ASSERT_EQ(left.size(), static_cast<std::size_t>(audio::Samples(4.0))) << "exactly one turn of the loop";
        ASSERT_EQ(right.size(), left.size());
        const audio::Channels both = {&left, &right};
        EXPECT_LT(audio::QuietLead(both, -50), 0.01) << "the end's ring is missing from the start";
        EXPECT_LT(audio::QuietTail(both, -50), 0.01) << "the end fades";
        EXPECT_NEAR(audio::IntegratedLoudness(both), audio::kMusicLufs, 0.5);
        EXPECT_LT(std::max(audio::Peak(left), audio::Peak(right)), 0.96f);
    }
}

}  // namespace

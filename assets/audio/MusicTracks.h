// The game's music: each track a plan (key, tempo, sections of chords with
// their bass, drum and arpeggio styles) that a small composer turns into
// notes with a melody, harmony and rhythm. Every track's last bar is on its
// tonic and runs on into its first bar, since the game loops a track by
// restarting it at its end.
#pragma once

#include <string>
#include <vector>

#include "assets/audio/Sequencer.h"

namespace murlo_assets {
namespace audio {

struct TrackInfo {
    const char* path;
    double minSeconds, maxSeconds;
};

// Every track, in a fixed order.
const std::vector<TrackInfo>& MusicTracks();

// The notes of one track (by path); false for a path that is not a track.
bool ComposeTrack(const std::string& path, Song* song);

// One line for a reviewer: length, tempo, key, mood and sections.
std::string DescribeTrack(const std::string& path);

}  // namespace audio
}  // namespace murlo_assets

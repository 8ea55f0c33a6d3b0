// The levels the game's sound is mixed to, as the player hears it (a mono
// file plays on both speakers, so it is measured as two equal channels; see
// Loudness.h). The music sits under everything that says something: the
// bosses speak clearly above it, and every effect the player must notice
// reaches at least its level.
#pragma once

namespace murlo_assets {
namespace audio {

// Integrated loudness of every music track, in LUFS.
constexpr double kMusicLufs = -18.0;
// Integrated loudness of every spoken boss line, in LUFS.
constexpr double kDialogueLufs = -13.0;
// How far a file may stray from its level and still pass, in LU.
constexpr double kLevelTolerance = 1.5;

}  // namespace audio
}  // namespace murlo_assets

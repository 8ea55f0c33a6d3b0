// The audio half of the generator: which files it writes and how.
#pragma once

#include <string>
#include <vector>

namespace murlo_assets {
namespace audio {

// Writes the named files of the audio manifest (every one when `paths` is
// empty) under outDir, in parallel. False when any fails or a path is not
// an audio file of the game.
bool GenerateAudioFiles(const std::string& outDir, const std::vector<std::string>& paths);

}  // namespace audio
}  // namespace murlo_assets

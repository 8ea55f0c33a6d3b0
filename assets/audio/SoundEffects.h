// The sound effects: one recipe per WAV file the game opens, each built from
// the synthesiser's parts so that it says what happened (a shot, a cry, a
// door), cut to a length that suits how often the game restarts it.
#pragma once

#include <vector>

#include "assets/audio/Synth.h"

namespace murlo_assets {
namespace audio {

struct EffectRecipe {
    const char* path;              // relative to the game directory
    double minSeconds, maxSeconds;  // the length band the tests hold it to
    Buffer (*make)(Rng& rng);
};

const std::vector<EffectRecipe>& EffectRecipes();

// A seed derived from a file's path (FNV-1a), so each sound has its own
// stream of randomness whatever order the sounds are made in.
std::uint64_t SeedOf(const char* path);

}  // namespace audio
}  // namespace murlo_assets

// Sizes of the creature models that the game's rules rely on, in model units
// (each model's largest coordinate is 1, so a size here times an enemy's
// radius is its size in the world). The generator builds the models to them
// and the enemy set measures its reach by them.
#pragma once

namespace murlo_assets {

// The widest ring of the heart's hanging body (the final boss's shell).
inline constexpr float kHeartGirth = 0.42f;
// The girth of a core part's joint, which is also the thickest of its needle.
inline constexpr float kCorePartGirth = 0.1f;

}  // namespace murlo_assets

// Sizes of the creature models that the game's rules rely on, in model units
// (each model's largest coordinate is 1, so a size here times an enemy's
// radius is its size in the world), unless said otherwise. The generator
// builds the models to them; the enemy set takes the heart's body from them.
#pragma once

namespace murlo_assets {

// The heart's body as it stops shots (the final boss's shell): seven spheres
// hanging down its axis from its origin, each a drop below the origin in
// world units and a radius over the heart's radius of 2. The enemy set makes
// the shell's sphere group of them; the generator builds the solid body
// within them, so what a shot meets is what stops it, and shows what lies
// farther out as light.
struct HangingSphere {
    float drop, radiusFactor;
};
inline constexpr HangingSphere kHeartSpheres[7] = {{0.0f, 0.2f},  {0.3f, 0.2f},  {0.6f, 0.2f}, {0.9f, 0.15f},
                                                   {1.2f, 0.15f}, {1.5f, 0.15f}, {1.8f, 0.12f}};
// The girth of a core part's joint, which is also the thickest of its needle.
inline constexpr float kCorePartGirth = 0.1f;

// Where the open core's beams start, below and out from the heart's origin:
// the world drop of 0.85 and the distances 0.7 and 1.5 over the heart's
// radius of 2. The heart's two rings of light run through them.
inline constexpr float kHeartBeamDrop = 0.85f / 2;
inline constexpr float kHeartInnerVent = 0.7f / 2;
inline constexpr float kHeartOuterVent = 1.5f / 2;

// How far the floor lies below a doosy's origin, where its swinging legs
// turn: the collision sphere (0.45, or 1.8 for the floor-20 boss) rests on
// the floor and the drawing lowers the model by 0.55 (0.65) at radius 0.65
// (2.5). The hooves stand on the small one's floor.
inline constexpr float kDoosyFloor = (0.45f - 0.55f * 0.65f) / 0.65f;    // 0.142
inline constexpr float kBigDoosyFloor = (1.8f - 0.65f * 2.5f) / 2.5f;    // 0.07

}  // namespace murlo_assets

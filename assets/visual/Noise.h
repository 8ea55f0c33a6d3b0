// Seeded randomness and tileable noise for the procedural pictures. Nothing
// here reads the clock, so every run paints the same bytes.
#pragma once

#include <cstdint>

namespace murlo_assets {

// splitmix64: small, fast, and the same on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    float Uniform();                       // [0, 1)
    float Range(float lo, float hi);       // [lo, hi)
    int Int(int n);                        // [0, n)

private:
    uint64_t state_;
};

// Hash of lattice coordinates into [0, 1).
float Hash2(int x, int y, uint32_t seed);

// Value noise on a lattice of `period` cells across the unit square, so that
// (u, v) and (u + 1, v) give the same value: pictures made from it tile.
float TileNoise(float u, float v, int period, uint32_t seed);
// Sum of octaves, each doubling the period and halving the weight; 0..1.
float TileFbm(float u, float v, int period, int octaves, uint32_t seed);

// Distances to the nearest and second nearest of jittered points, one per
// cell of a tiling `period` x `period` grid; also the nearest point's id.
struct Cells {
    float f1, f2;
    uint32_t id;
};
Cells TileWorley(float u, float v, int period, uint32_t seed);

float Smooth(float edge0, float edge1, float x);

}  // namespace murlo_assets

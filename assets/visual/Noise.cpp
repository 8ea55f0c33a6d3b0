/*
 * Turns seeds into repeatable numbers in two ways: Rng steps through a sequence held in its state,
 * while the noise functions keep no state and hash lattice coordinates. TileNoise blends hashed
 * corners, TileFbm layers it, and TileWorley scatters hashed points. Coordinates are wrapped
 * before hashing, which makes opposite edges match.
 */
#include "assets/visual/Noise.h"

#include <algorithm>
#include <cmath>

namespace murlo_assets {

uint64_t Rng::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and not a rounded-up 1.
float Rng::Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }

float Rng::Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

// For n of 0 or less the sequence does not advance.
int Rng::Int(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }

static uint32_t Mix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float Hash2(int x, int y, uint32_t seed) {
    uint32_t h = Mix32(static_cast<uint32_t>(x) * 0x8DA6B343u ^ Mix32(static_cast<uint32_t>(y) * 0xD8163841u ^ seed));
    return static_cast<float>(h >> 8) / static_cast<float>(1 << 24);
}

// % keeps the sign, so with n = 8 an i of -1 gives -1 first and then 7.
static int Wrap(int i, int n) {
    i %= n;
    return i < 0 ? i + n : i;
}

float TileNoise(float u, float v, int period, uint32_t seed) {
    float x = u * period, y = v * period;
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    float a = Hash2(x0, y0, seed), b = Hash2(x1, y0, seed);
    float c = Hash2(x0, y1, seed), d = Hash2(x1, y1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Whole-number periods keep each octave tiling. Three octaves weigh 0.5, 0.25 and 0.125, and
// dividing by 0.875 restores the range; octaves must be at least 1.
float TileFbm(float u, float v, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * TileNoise(u, v, period << o, seed + 101u * o);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

Cells TileWorley(float u, float v, int period, uint32_t seed) {
    float x = u * period, y = v * period;
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    Cells r{1e9f, 1e9f, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int cx = ix + dx, cy = iy + dy;
            int wx = Wrap(cx, period), wy = Wrap(cy, period);
            // The hash takes the wrapped cell but the position the unwrapped one, so a point
            // across the seam is the same point at its true distance.
            float px = cx + 0.15f + 0.7f * Hash2(wx, wy, seed);
            float py = cy + 0.15f + 0.7f * Hash2(wx, wy, seed ^ 0x5bd1e995u);
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < r.f1) {
                r.f2 = r.f1;
                r.f1 = d;
                r.id = static_cast<uint32_t>(wy * period + wx);
            } else if (d < r.f2) {
                r.f2 = d;
            }
        }
    return r;
}

// The edges must differ; reversed edges give a falling curve.
float Smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace murlo_assets

// The five wall sets of the dungeon and its two doors. Each set has its own
// stone, darker and stranger the deeper it lies; every picture tiles both ways
// because the walls repeat it cell after cell.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/visual/Noise.h"
#include "assets/visual/VisualArt.h"

namespace murlo_assets {

namespace {

// Computes the wall, floor and door pictures pixel by pixel from noise with fixed seeds, then
// writes them as PNG files. Block walls start as a Masonry description, which Courses turns into a
// layout and PaintMasonry into colour; the other surfaces build their pattern directly from noise,
// cell distances and plain geometry. Stain is a last pass over a finished canvas, used by the
// rock, clay, lime and copper walls. PaintWallTextures holds the finished canvases in memory
// before it writes the first one.
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Color Shade(const Color& c, float k) { return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), 1}; }

// Courses of blocks of random widths; each course wraps around, and the
// courses fill the height exactly, so the picture tiles.
struct Masonry {
    int rows = 4;
    // Bounds for the number of blocks in a course. Keep minBlocks at 1 or more and not above
    // maxBlocks, and maxBlocks at 16 or less, because block ids leave room for 16 per course.
    int minBlocks = 2, maxBlocks = 4;
    float mortar = 3;       // half width of the joints, pixels
    float roughness = 3;    // how far the joints wander, pixels
    Color stone{0.45f, 0.42f, 0.38f, 1};
    Color stone2{0.38f, 0.33f, 0.28f, 1};  // per-block tint range
    Color joint{0.10f, 0.09f, 0.08f, 1};
    float grain = 0.35f;    // fine noise contrast
    float bevel = 0.25f;    // light on top edges, shade on bottom edges
    uint32_t seed = 1;
};

// What one point of the wall knows about its block. The edge value already includes top and
// bottom, so it is never larger than either; id is the same across a block and gives it one tint.
struct BlockHit {
    float edge;   // distance to the nearest joint, pixels
    float top;    // distance to the block's top edge
    float bottom; // distance to its bottom edge
    uint32_t id;
};

// The constructor fixes the layout once and Find only reads it. Each course is stored as the
// starting positions of its blocks, which may lie beyond the picture's width; Find wraps them
// back.
class Courses {
public:
    Courses(const Masonry& m, int size) : size_(size), rows_(m.rows) {
        Rng rng(m.seed * 7919u + 17u);
        rowH_ = static_cast<float>(size) / m.rows;
        for (int r = 0; r < m.rows; ++r) {
            int n = m.minBlocks + rng.Int(m.maxBlocks - m.minBlocks + 1);
            std::vector<float> w(n);
            float sum = 0;
            for (auto& x : w) sum += (x = rng.Range(0.6f, 1.4f));
            std::vector<float> cuts;
            // A random start for each course shifts its upright joints against those of its
            // neighbours.
            float off = rng.Range(0, static_cast<float>(size)), acc = 0;
            for (float x : w) {
                cuts.push_back(off + acc);
                // Dividing by the sum makes the widths fill the course exactly. Weights 0.8 and
                // 1.2 at size 256 give blocks of 102.4 and 153.6 pixels, so the last block ends
                // where the first begins again.
                acc += x / sum * size;
            }
            cuts_.push_back(cuts);
        }
    }
    // Expects x and y from 0 up to, but not including, the picture size; PaintMasonry wraps x and
    // clamps y before calling.
    BlockHit Find(float x, float y) const {
        // The min keeps a rounding error in the division, near the lower border, from naming a
        // course that does not exist.
        int r = std::min(rows_ - 1, static_cast<int>(y / rowH_));
        float top = y - r * rowH_, bottom = (r + 1) * rowH_ - y;
        const auto& cuts = cuts_[r];
        float best = 1e9f;
        int block = 0;
        // Position within the wrapped course relative to each cut.
        for (size_t i = 0; i < cuts.size(); ++i) {
            // A cut can lie almost two widths out, and fmod keeps the sign of its argument, so two
            // widths are added first. For x 10, cut 300 and size 256 this gives 222; the shorter
            // way round, taken next, is 34 pixels.
            float d = std::fmod(x - cuts[i] + 2 * size_, static_cast<float>(size_));
            float dd = std::min(d, size_ - d);
            if (dd < best) best = dd;
            // The block that starts at the last cut left of x.
            float next = cuts[(i + 1) % cuts.size()];
            float len = std::fmod(next - cuts[i] + 2 * size_, static_cast<float>(size_));
            // A course of a single block has itself as next cut, which gives length 0; it really
            // spans the whole width.
            if (len == 0) len = static_cast<float>(size_);
            if (d < len) block = static_cast<int>(i);
        }
        // Taking top and bottom into the minimum makes the level joints appear along with the
        // upright ones. Row 2, block 3 gets id 35; a 17th block would share its id with the first
        // block of the next row.
        return {std::min({best, top, bottom}), top, bottom, static_cast<uint32_t>(r * 16 + block)};
    }

private:
    int size_, rows_;
    float rowH_;
    std::vector<std::vector<float>> cuts_;
};

Canvas PaintMasonry(const Masonry& m, int size) {
    Canvas c(size, size);
    Courses courses(m, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            // The joints wander a little so that the blocks look hewn.
            float jx = (TileFbm(u, v, 8, 3, m.seed + 3) - 0.5f) * 2 * m.roughness;
            float jy = (TileFbm(u, v, 8, 3, m.seed + 5) - 0.5f) * 2 * m.roughness;
            // The shifted x wraps because the courses do. The shifted y is clamped instead: the
            // upper and lower borders are both course edges, so the joint there runs on into the
            // next repeat. The clamp stops just short of size to stay in Find's range.
            BlockHit hit = courses.Find(std::fmod(x + jx + size, static_cast<float>(size)),
                                        std::clamp(y + jy, 0.0f, size - 0.01f));
            // Hashing the block id rather than the pixel gives the whole block one tint.
            float tint = Hash2(static_cast<int>(hit.id), 3, m.seed);
            Color base = Mix(m.stone, m.stone2, tint);
            float n = TileFbm(u, v, 16, 4, m.seed + 11);
            float fine = TileNoise(u, v, 128, m.seed + 13);
            // Both noises are centred on zero, so they vary the brightness around 1. With n at
            // 0.75 and fine at 0.5, k is 1.15.
            float k = 1 + (n - 0.5f) * 0.6f + (fine - 0.5f) * m.grain;
            // Pits and chips in the face of the stone.
            Cells cells = TileWorley(u, v, 24, m.seed + 17);
            // A pit has factor 0.82 in its middle and reaches 1 at distance 0.12, so it fades into
            // the face without a visible rim.
            if (cells.f1 < 0.12f) k *= 0.82f + cells.f1 * 1.5f;
            // With the default bevel of 0.25 the stone is 1.25 times as bright at its top edge,
            // fading to normal over 5 pixels. The next line darkens the bottom edge the same way,
            // so the light seems to come from above.
            if (hit.top < 5) k *= 1 + m.bevel * (1 - hit.top / 5);
            if (hit.bottom < 6) k *= 1 - m.bevel * (1 - hit.bottom / 6);
            Color col = Shade(base, k);
            // Blends over 2.4 pixels to soften the joint. With mortar 3 a point nearer than 1.8
            // pixels is pure joint and one beyond 4.2 pure stone.
            float j = Smooth(m.mortar - 1.2f, m.mortar + 1.2f, hit.edge);
            Color joint = Shade(m.joint, 0.8f + 0.4f * n);
            c.at(x, y) = Mix(joint, col, j);
        }
    return c;
}

// A grime layer: stains that run down the wall and darken its foot.
void Stain(Canvas* c, Color stain, float amount, uint32_t seed) {
    int s = c->width();
    for (int y = 0; y < c->height(); ++y)
        for (int x = 0; x < s; ++x) {
            float u = static_cast<float>(x) / s, v = static_cast<float>(y) / c->height();
            float streak = TileFbm(u, v * 0.25f, 16, 3, seed);  // stretched downwards
            float t = Smooth(0.55f, 0.8f, streak) * amount;
            Color& p = c->at(x, y);
            // The inner mix stops at 0.7, so the stone shows through even the heaviest stain. With
            // amount 0.6 the stain's share is at most 0.42.
            p = Mix(p, Mix(p, stain, 0.7f), t);
        }
}

Canvas ClayWall(int size) {
    Masonry m;
    // At size 256 this gives courses 32 pixels high with blocks 51 to 64 pixels wide on average,
    // the flat shape of bricks. The low roughness keeps their joints nearly straight.
    m.rows = 8;
    m.minBlocks = 4;
    m.maxBlocks = 5;
    m.mortar = 2.5f;
    m.roughness = 1.2f;
    m.stone = {0.66f, 0.36f, 0.24f, 1};
    m.stone2 = {0.50f, 0.27f, 0.18f, 1};
    m.joint = {0.22f, 0.17f, 0.13f, 1};
    m.grain = 0.45f;
    m.seed = 21;
    Canvas c = PaintMasonry(m, size);
    Stain(&c, {0.15f, 0.10f, 0.08f, 1}, 0.6f, 23);
    return c;
}

Canvas LimeWall(int size) {
    Masonry m;
    // Three high courses make large blocks. The moss and rings are mixed into the finished
    // masonry, joints included, and the stain goes over both.
    m.rows = 3;
    m.minBlocks = 2;
    m.maxBlocks = 3;
    m.mortar = 3;
    m.roughness = 2.5f;
    m.stone = {0.41f, 0.44f, 0.34f, 1};
    m.stone2 = {0.33f, 0.36f, 0.27f, 1};
    m.joint = {0.10f, 0.14f, 0.08f, 1};
    m.grain = 0.3f;
    m.seed = 31;
    Canvas c = PaintMasonry(m, size);
    // Moss and seeping damp, a sick green.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            float moss = TileFbm(u, v, 8, 4, 33);
            float t = Smooth(0.52f, 0.7f, moss);
            Color& p = c.at(x, y);
            p = Mix(p, {0.18f, 0.30f, 0.10f, 1}, t * 0.8f);
            // Fossil rings on a few blocks: a strange old sea.
            Cells f = TileWorley(u, v, 5, 35);
            // The hash of the cell id decides for a whole cell, so a fossil is either drawn
            // complete or not at all.
            if (Hash2(static_cast<int>(f.id), 1, 37) > 0.6f) {
                // The rings are darkest where the sine crosses zero, about every 0.052 of cell
                // distance. The last factor below fades them out toward 0.22, so they do not end
                // in a hard circle.
                float ring = std::fabs(std::sin(f.f1 * 60.0f));
                if (f.f1 < 0.22f) p = Mix(p, Shade(p, 0.7f), (1 - ring) * 0.5f * (1 - f.f1 / 0.22f));
            }
        }
    Stain(&c, {0.12f, 0.16f, 0.08f, 1}, 0.5f, 39);
    return c;
}

Canvas CopperWall(int size) {
    Canvas c(size, size);
    // Two by two plates, each 128 pixels wide at size 256. The order of the steps matters: patina
    // over copper, then seams, then rivets, which therefore stay free of green.
    const int panel = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            int px = x % panel, py = y % panel;
            float edge = static_cast<float>(std::min({px, py, panel - 1 - px, panel - 1 - py}));
            // Numbers the plates 0 to 3 and is added to the noise seeds, so each plate has its own
            // hammering. The break between two patterns falls on the dark seam.
            int pid = (y / panel) * 2 + x / panel;
            float hammer = TileFbm(u, v, 32, 2, 41 + pid);
            Color copper = Mix({0.42f, 0.22f, 0.12f, 1}, {0.55f, 0.32f, 0.18f, 1}, hammer);
            // Brushed streaks along the plate.
            copper = Shade(copper, 0.85f + 0.3f * TileNoise(u * 0.1f, v, 128, 43 + pid));
            // Closeness to a seam adds up to 0.25 to this value before the threshold of 0.5. A
            // value of 0.4 thus stays bare copper in the middle of a plate but turns green at its
            // edge.
            float verd = TileFbm(u, v, 8, 5, 47);
            // Patina creeps out from the seams and gathers in blotches.
            float t = Smooth(0.5f, 0.72f, verd + 0.25f * (1 - std::min(1.0f, edge / 24.0f))) * 0.8f;
            Color green = Mix({0.14f, 0.30f, 0.27f, 1}, {0.22f, 0.40f, 0.35f, 1}, hammer);
            Color col = Mix(copper, green, t);
            // Edge counts whole pixels from 0 at the border, so the factor climbs 0.45, 0.57,
            // 0.69, 0.81 before the lip begins at 4.
            if (edge < 4) col = Shade(col, 0.45f + 0.12f * edge);  // seams between plates
            else if (edge < 7) col = Shade(col, 1.15f);             // raised lip
            // Rivets along the edges of each plate.
            const int step = panel / 4;
            for (int i = 0; i < 4; ++i) {
                // On a plate of 128 pixels the centres lie at 16, 48, 80 and 112 along a side.
                // Sides 0 and 1 are top and bottom, 2 and 3 left and right, each 11 pixels in from
                // the plate's border.
                float rc = step / 2.0f + i * step;
                for (int side = 0; side < 4; ++side) {
                    float cx = side < 2 ? rc : (side == 2 ? 11.0f : panel - 12.0f);
                    float cy = side < 2 ? (side == 0 ? 11.0f : panel - 12.0f) : rc;
                    float d = std::hypot(px - cx, py - cy);
                    if (d < 4.5f) {
                        // Subtracting the offset from the centre brightens the upper left of the
                        // rivet and darkens the lower right, which makes it look round.
                        float l = 1.3f - (px - cx + py - cy) * 0.06f - d * 0.05f;
                        col = Shade({0.50f, 0.36f, 0.22f, 1}, l);
                    } else if (d < 6) {
                        col = Shade(col, 0.6f);
                    }
                }
            }
            c.at(x, y) = Shade(col, 0.9f);
        }
    Stain(&c, {0.05f, 0.10f, 0.09f, 1}, 0.7f, 49);
    return c;
}

// Serves both wall and floor. The cell counts are cut to whole numbers: veinScale 1 gives 6 and 14
// cells per side, 2 gives 12 and 28, so the floor has a finer net. It uses seed, seed + 1 and seed
// + 2, so keep the seeds of two surfaces at least three apart.
Canvas FleshWall(int size, uint32_t seed, float veinScale) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            float n = TileFbm(u, v, 4, 5, seed);
            Cells cell = TileWorley(u, v, static_cast<int>(6 * veinScale), seed + 1);
            Cells fine = TileWorley(u, v, static_cast<int>(14 * veinScale), seed + 2);
            Color flesh = Mix({0.30f, 0.07f, 0.10f, 1}, {0.48f, 0.14f, 0.18f, 1}, n);
            // Folds: each cell bulges like a swollen lobe.
            float bulge = 1 - std::min(1.0f, cell.f1 * 1.4f);
            flesh = Shade(flesh, 0.7f + 0.6f * bulge);
            // The nearest and second nearest cell points are equally far away on the border
            // between two cells, so a small difference marks that border. The veins follow it,
            // here and in the finer net below.
            float vein = 1 - Smooth(0.0f, 0.06f, cell.f2 - cell.f1);
            float thin = 1 - Smooth(0.0f, 0.05f, fine.f2 - fine.f1);
            Color col = Mix(flesh, {0.16f, 0.04f, 0.22f, 1}, vein * 0.9f);
            col = Mix(col, {0.38f, 0.08f, 0.30f, 1}, thin * 0.45f);
            // Glistening pale nodules here and there.
            if (Hash2(static_cast<int>(fine.id), 5, seed) > 0.93f && fine.f1 < 0.18f)
                col = Mix(col, {0.85f, 0.70f, 0.45f, 1}, (1 - fine.f1 / 0.18f) * 0.8f);
            c.at(x, y) = col;
        }
    return c;
}

Canvas RockFloor(int size) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            // Shifting the lookup point by noise bends the straight cell borders, so the flags get
            // uneven outlines.
            float wu = u + (TileFbm(u, v, 6, 3, 51) - 0.5f) * 0.04f;
            float wv = v + (TileFbm(u, v, 6, 3, 52) - 0.5f) * 0.04f;
            // The shift can leave the range 0 to 1; subtracting the floor brings it back, so -0.01
            // becomes 0.99 and the pattern still meets itself at the borders.
            Cells cell = TileWorley(wu - std::floor(wu), wv - std::floor(wv), 3, 53);
            float tint = Hash2(static_cast<int>(cell.id), 2, 54);
            Color stone = Mix({0.40f, 0.38f, 0.35f, 1}, {0.30f, 0.28f, 0.25f, 1}, tint);
            float n = TileFbm(u, v, 16, 4, 55);
            stone = Shade(stone, 0.8f + 0.4f * n + (TileNoise(u, v, 128, 56) - 0.5f) * 0.25f);
            float gap = Smooth(0.02f, 0.06f, cell.f2 - cell.f1);
            Color col = Mix({0.08f, 0.07f, 0.06f, 1}, stone, gap);
            // Worn hollows in the middle of the flags.
            col = Shade(col, 1 + 0.1f * (0.4f - std::min(0.4f, cell.f1)));
            c.at(x, y) = col;
        }
    return c;
}

Canvas ClayFloor(int size) {
    Canvas c(size, size);
    // Four tiles a side, 64 pixels each at size 256. The size must divide by 4, or the remainder
    // starts a fifth, cut tile.
    const int tile = size / 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            int tx = x / tile, ty = y / tile, px = x % tile, py = y % tile;
            float edge = static_cast<float>(std::min({px, py, tile - 1 - px, tile - 1 - py}));
            float tint = Hash2(tx, ty, 61);
            Color tcol = Mix({0.52f, 0.26f, 0.15f, 1}, {0.40f, 0.19f, 0.11f, 1}, tint);
            float n = TileFbm(u, v, 16, 4, 62);
            tcol = Shade(tcol, 0.8f + 0.4f * n);
            // A worn spiral stamped into every other tile.
            if ((tx + ty) % 2 == 0) {
                float dx = px - tile / 2.0f, dy = py - tile / 2.0f;
                float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
                // Two arms, because the angle counts twice; along a ray they repeat about every 11
                // pixels. The jump of atan2 from pi to -pi changes the argument by two full turns,
                // so no seam shows.
                float s = std::sin(r * 0.55f - a * 2.0f);
                if (r < tile * 0.38f && s > 0.75f) tcol = Shade(tcol, 0.75f);
            }
            // Pixels 0, 1 and 2 from the border take 0, 0.24 and 0.48 of the tile's colour, which
            // leaves a dark joint with a soft inner side.
            if (edge < 2.5f) tcol = Mix({0.16f, 0.12f, 0.10f, 1}, tcol, edge / 2.5f * 0.6f);
            else if (edge < 5) tcol = Shade(tcol, 0.9f + 0.04f * edge);
            c.at(x, y) = tcol;
        }
    return c;
}

Canvas LimeFloor(int size) {
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            Cells cell = TileWorley(u, v, 7, 71);
            float tint = Hash2(static_cast<int>(cell.id), 2, 72);
            Color stone = Mix({0.47f, 0.48f, 0.40f, 1}, {0.34f, 0.37f, 0.29f, 1}, tint);
            // Rounded cobbles: lit from the top-left, dark toward their rims.
            float dome = 1 - std::min(1.0f, cell.f1 / 0.55f);
            stone = Shade(stone, 0.55f + 0.6f * dome + (TileNoise(u, v, 128, 73) - 0.5f) * 0.2f);
            float gap = Smooth(0.03f, 0.12f, cell.f2 - cell.f1);
            float moss = Smooth(0.5f, 0.68f, TileFbm(u, v, 8, 4, 74));
            // The same moss value colours the mud in the gaps and tints the stones by up to a
            // half, so a green patch runs across both.
            Color mud = Mix({0.10f, 0.12f, 0.07f, 1}, {0.16f, 0.26f, 0.09f, 1}, moss);
            c.at(x, y) = Mix(mud, Mix(stone, {0.20f, 0.32f, 0.12f, 1}, moss * 0.5f), gap);
        }
    return c;
}

Canvas CopperFloor(int size) {
    Canvas c(size, size);
    const int plate = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            int px = x % plate, py = y % plate;
            float edge = static_cast<float>(std::min({px, py, plate - 1 - px, plate - 1 - py}));
            // Raised diamond tread, rotated on alternate plates.
            bool flip = ((x / plate) + (y / plate)) % 2;
            // The diagonals a and b serve as axes turned by 45 degrees, and swapping them turns
            // the tread by 90. Adding plate keeps the difference positive, which fmod needs here.
            float a = flip ? (px + py) : (px - py + plate);
            float b = flip ? (px - py + plate) : (px + py);
            float da = std::fabs(std::fmod(a, 16.0f) - 8), db = std::fabs(std::fmod(b, 32.0f) - 16);
            // Narrow across a and long along b, this cuts short slanting bars out of the stripes.
            // With a at 24 the remainder is 8 and da is 0, the middle of a bar.
            bool tread = da < 2.2f && db < 9;
            float n = TileFbm(u, v, 16, 3, 81);
            Color metal = Mix({0.30f, 0.17f, 0.10f, 1}, {0.40f, 0.24f, 0.14f, 1}, n);
            if (tread) metal = Shade(metal, 1.35f);
            float verd = Smooth(0.55f, 0.75f, TileFbm(u, v, 8, 4, 82));
            metal = Mix(metal, {0.14f, 0.28f, 0.25f, 1}, verd * 0.6f);
            if (edge < 3) metal = Shade(metal, 0.35f);
            c.at(x, y) = metal;
        }
    return c;
}

// Wood planks with iron bands: the first floors' doors. Drawn bright, because
// the door material darkens it to brown.
Canvas WoodDoor(int w, int h) {
    Canvas c(w, h);
    const int planks = 4;
    const float pw = static_cast<float>(w) / planks;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Guards the last column against rounding, so that no pixel falls into a fifth plank.
            int p = std::min(planks - 1, static_cast<int>(x / pw));
            float px = x - p * pw;
            float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            // The noise changes ten times more slowly down the door than across it, which draws
            // the grain out lengthwise. Adding the plank number to the seed keeps the grain from
            // running on across a seam.
            float grain = std::sin((px * 0.9f + TileFbm(u, v * 0.1f, 8, 3, 91 + p) * 40) * 0.8f);
            float n = TileFbm(u * 4, v * 0.5f, 8, 4, 93 + p);
            Color wood = Mix({0.98f, 0.90f, 0.78f, 1}, {0.80f, 0.66f, 0.50f, 1}, 0.5f + 0.3f * grain + 0.4f * (n - 0.5f));
            float seam = std::min(px, pw - px);
            if (seam < 1.5f) wood = Shade(wood, 0.35f);
            // Knots.
            Cells k = TileWorley(u, v, 4, 95);
            if (k.f1 < 0.06f) wood = Shade(wood, 0.7f + k.f1 * 4);
            Color col = wood;
            // Two iron bands with studs, and a ring handle.
            for (float band : {0.18f, 0.78f}) {
                float d = std::fabs(v - band) * h;
                if (d < 9) {
                    // Iron replaces the wood colour instead of shading it, so the seams and knots
                    // vanish under the band. The studs sit at the middle of each plank, at x 16,
                    // 48, 80 and 112 on a door 128 wide.
                    col = Shade({0.78f, 0.78f, 0.80f, 1}, 0.75f + 0.3f * (1 - d / 9) + 0.1f * TileNoise(u, v, 32, 97));
                    for (int s = 0; s < 4; ++s) {
                        float sx = pw * (s + 0.5f), sy = band * h;
                        float sd = std::hypot(x - sx, y - sy);
                        if (sd < 4) col = Shade({0.95f, 0.95f, 0.95f, 1}, 1.1f - sd * 0.1f);
                    }
                }
            }
            float rd = std::hypot(x - w * 0.78f, y - h * 0.52f);
            // Keeps pixels within 2.2 of a circle of radius 10, which leaves the middle open to
            // the wood. It comes after the bands, so it would lie on top if they met.
            if (std::fabs(rd - 10) < 2.2f) col = Shade({0.85f, 0.85f, 0.88f, 1}, 0.8f + 0.1f * (y - h * 0.52f) / 10);
            if (x < 2 || x >= w - 2 || y < 2) col = Shade(col, 0.4f);
            c.at(x, y) = col;
        }
    return c;
}

// The deep doors: a bright riveted slab with an eye carved into it.
Canvas EyeDoor(int w, int h) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            float n = TileFbm(u, v, 8, 4, 101);
            Color metal = Shade({0.92f, 0.90f, 0.86f, 1}, 0.8f + 0.3f * n);
            float frame = static_cast<float>(std::min({x, w - 1 - x, y, h - 1 - y}));
            if (frame < 10) metal = Shade(metal, 0.65f + 0.03f * frame);
            // Rivets along the frame.
            for (int i = 0; i < 12; ++i) {
                // Twelve rivets from y 12 to 12 above the bottom, on a door 256 high about 21
                // pixels apart.
                float ry = 12 + i * (h - 24) / 11.0f;
                for (float rx : {5.0f, w - 6.0f}) {
                    float d = std::hypot(x - rx, y - ry);
                    if (d < 3) metal = Shade({1, 1, 1, 1}, 1.05f - d * 0.12f);
                }
            }
            // The eye: an almond outline, an iris of rings, a slit pupil.
            float ex = (x - w / 2.0f) / (w * 0.36f), ey = (y - h * 0.40f) / (h * 0.12f);
            // Zero on the curve of the lids, negative inside the eye and positive outside. At ex 0
            // the eye reaches its full height, at ex 0.5 three quarters of it, and at ex 1 the
            // lids meet.
            float lid = std::fabs(ey) - (1 - ex * ex);
            if (std::fabs(ex) < 1 && std::fabs(lid) < 0.12f) metal = Shade(metal, 0.35f);
            float ir = std::hypot(ex * 1.6f, ey * 0.9f);
            if (lid < -0.12f) {
                if (ir < 0.55f) metal = Shade({0.95f, 0.85f, 0.75f, 1}, 0.7f + 0.3f * std::sin(ir * 40));
                // The slit narrows to nothing where ey reaches 1. It comes after the iris because
                // it darkens the rings already drawn there.
                if (std::fabs(ex) < 0.08f * (1 - std::fabs(ey))) metal = Shade(metal, 0.2f);
            }
            // Grooves radiating below, like roots.
            float gx = x - w / 2.0f, gy = y - h * 0.55f;
            if (gy > 0) {
                // With gx given first, the angle is measured from straight down. The sine of six
                // times the angle crosses zero every 30 degrees, so the grooves fan out evenly on
                // both sides, ending at 0.95 of the door's height.
                float ang = std::atan2(gx, gy);
                if (std::fabs(std::sin(ang * 6)) < 0.08f && gy < h * 0.4f) metal = Shade(metal, 0.55f);
            }
            c.at(x, y) = metal;
        }
    return c;
}

}  // namespace

// Outside the unnamed namespace because the title picture uses it too, so a change of stone or
// seed here also shows there. Grain and bevel keep the defaults of Masonry.
Canvas RockWall(int size) {
    Masonry m;
    m.rows = 4;
    m.minBlocks = 2;
    m.maxBlocks = 3;
    m.mortar = 3.5f;
    m.roughness = 3;
    m.stone = {0.56f, 0.53f, 0.47f, 1};
    m.stone2 = {0.44f, 0.40f, 0.35f, 1};
    m.joint = {0.09f, 0.08f, 0.07f, 1};
    m.seed = 11;
    Canvas c = PaintMasonry(m, size);
    Stain(&c, {0.20f, 0.18f, 0.15f, 1}, 0.5f, 13);
    return c;
}

bool PaintWallTextures(const std::string& outDir) {
    const int S = 256;
    const std::string dir = outDir + "/img/walls/";
    struct Item {
        const char* name;
        Canvas image;
    };
    // The names must match the wall and door entries in VisualManifest.cpp, which are written out
    // separately. Writing stops at the first failure: files before it stay on disk and those after
    // it are not tried.
    std::vector<Item> items;
    items.push_back({"rock.png", RockWall(S)});
    items.push_back({"rock-floor.png", RockFloor(S)});
    items.push_back({"clay.png", ClayWall(S)});
    items.push_back({"clay-floor.png", ClayFloor(S)});
    items.push_back({"lime.png", LimeWall(S)});
    items.push_back({"lime-floor.png", LimeFloor(S)});
    items.push_back({"copper.png", CopperWall(S)});
    items.push_back({"copper-floor.png", CopperFloor(S)});
    items.push_back({"melpaims.png", FleshWall(S, 111, 1.0f)});
    items.push_back({"melpaims-floor.png", FleshWall(S, 121, 2.0f)});
    items.push_back({"door-one.png", WoodDoor(128, 256)});
    items.push_back({"door-two.png", EyeDoor(128, 256)});
    for (const auto& it : items)
        if (!WritePng(dir + it.name, it.image, false)) return false;
    return true;
}

}  // namespace murlo_assets

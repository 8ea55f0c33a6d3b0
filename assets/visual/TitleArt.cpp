// The title: a torch-lit corridor running into the dark, the name cut in
// bronze over it, and a light layer that makes torches, eyes and letters glow
// when the title pulses it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/visual/Noise.h"
#include "assets/visual/TextMask.h"
#include "assets/visual/VisualArt.h"

namespace murlo_assets {

namespace {

constexpr int W = 800, H = 600;

struct Torch {
    float x, y, z;
};

const std::vector<Torch>& Torches() {
    static const std::vector<Torch> t = {{-1.45f, -0.05f, -4.0f}, {1.45f, -0.05f, -8.5f},
                                         {-1.45f, -0.05f, -13.5f}, {1.45f, -0.05f, -19.0f}};
    return t;
}

// Where each torch lands on screen, with the same camera as the corridor.
void Project(float x, float y, float z, float* sx, float* sy) {
    *sx = W / 2.0f + x / -z * 520.0f;
    *sy = H * 0.54f - y / -z * 520.0f;
}

Color Sample(const Canvas& tex, float u, float v) {
    float x = u * tex.width(), y = v * tex.height();
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    Color a = Mix(tex.wrap(ix, iy), tex.wrap(ix + 1, iy), fx);
    Color b = Mix(tex.wrap(ix, iy + 1), tex.wrap(ix + 1, iy + 1), fx);
    return Mix(a, b, fy);
}

// The corridor, ray by ray: walls and ceiling of the first floors' stone,
// lit by the torches and swallowed by fog with distance.
Canvas Corridor(Canvas* glow) {
    Canvas wall = RockWall(256);
    Canvas out(W, H);
    *glow = Canvas(W, H, {0, 0, 0, 0});
    const float halfW = 1.6f, floorY = -1.25f, ceilY = 1.5f;
    for (int py = 0; py < H; ++py)
        for (int px = 0; px < W; ++px) {
            float dx = (px - W / 2.0f) / 520.0f, dy = -(py - H * 0.54f) / 520.0f, dz = -1;
            float t = 1e9f;
            int surface = 0;
            if (dx != 0) {
                float tw = halfW / std::fabs(dx);
                if (tw < t) t = tw, surface = 1;
            }
            if (dy < 0) {
                float tf = floorY / dy;
                if (tf < t) t = tf, surface = 2;
            } else if (dy > 0) {
                float tc = ceilY / dy;
                if (tc < t) t = tc, surface = 3;
            }
            const float far = 26;
            Color c{0, 0, 0, 1};
            float hx = dx * t, hy = dy * t, hz = dz * t;
            if (t < far) {
                Color base;
                float nx = 0, ny = 0, nz = 0;
                if (surface == 1) {
                    base = Sample(wall, -hz / 3.2f, (ceilY - hy) / 3.2f);
                    nx = dx > 0 ? -1.0f : 1.0f;
                } else if (surface == 2) {
                    // Wet flags: the rock darkened, with a sheen.
                    base = Scale(Sample(wall, hx / 2.2f + 0.3f, -hz / 2.2f), 0.55f);
                    ny = 1;
                } else {
                    base = Scale(Sample(wall, hx / 3.2f, -hz / 3.2f + 0.5f), 0.6f);
                    ny = -1;
                }
                float lr = 0.02f, lg = 0.025f, lb = 0.04f;  // a cold ambient
                for (const Torch& tr : Torches()) {
                    float lx = tr.x - hx, ly = tr.y - hy, lz = tr.z - hz;
                    float d2 = lx * lx + ly * ly + lz * lz;
                    float d = std::sqrt(d2);
                    float lambert = std::max(0.0f, (lx * nx + ly * ny + lz * nz) / d);
                    float k = lambert * 2.2f / (1 + d2 * 0.9f);
                    lr += k * 1.0f;
                    lg += k * 0.55f;
                    lb += k * 0.22f;
                }
                float fog = std::exp(-t * 0.11f);
                c = {base.r * lr * 2.2f * fog, base.g * lg * 2.2f * fog, base.b * lb * 2.2f * fog, 1};
            }
            out.at(px, py) = c;
        }
    // The torches themselves: a bracket and a flame; the flame's halo is light.
    int idx = 0;
    for (const Torch& tr : Torches()) {
        float sx, sy;
        Project(tr.x, tr.y, tr.z, &sx, &sy);
        float s = 1.0f / -tr.z * 520.0f;  // pixels per world unit there
        for (int y = static_cast<int>(sy - 1.2f * s); y < sy + 0.6f * s; ++y)
            for (int x = static_cast<int>(sx - 0.8f * s); x < sx + 0.8f * s; ++x) {
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                float fx = (x - sx) / s, fy = (y - sy) / s;
                // Bracket: a short dark stick below the flame.
                if (fy > 0.05f && fy < 0.5f && std::fabs(fx) < 0.05f + fy * 0.05f)
                    out.at(x, y) = {0.05f, 0.03f, 0.02f, 1};
                // Flame: a teardrop with a flicker of noise.
                float n = TileNoise(static_cast<float>(x) / 64, static_cast<float>(y) / 64, 16, 7 + idx);
                float r = std::hypot(fx / (0.11f + 0.09f * (fy + 0.3f) / 0.35f), (fy + 0.12f) / 0.22f);
                if (fy < 0.06f && r < 1.0f + 0.3f * (n - 0.5f)) {
                    float core = 1 - r;
                    out.at(x, y) = Mix({0.9f, 0.35f, 0.05f, 1}, {1.0f, 0.95f, 0.7f, 1}, core);
                }
                float hd = std::hypot(fx, fy + 0.1f);
                float halo = std::exp(-hd * hd * 9.0f);
                Color& g = glow->at(x, y);
                g.r += halo * 0.9f;
                g.g += halo * 0.45f;
                g.b += halo * 0.12f;
            }
        ++idx;
    }
    // Two eyes watching from the far end of the corridor.
    for (float ex : {-0.14f, 0.14f}) {
        float sx, sy;
        Project(ex, -0.35f, -21.0f, &sx, &sy);
        for (int y = static_cast<int>(sy) - 14; y <= sy + 14; ++y)
            for (int x = static_cast<int>(sx) - 14; x <= sx + 14; ++x) {
                float d = std::hypot((x - sx) / 1.6f, y - sy);
                if (d < 2.2f) out.at(x, y) = {0.9f, 0.2f, 0.1f, 1};
                float g = std::exp(-d * d / 18.0f);
                Color& gl = glow->at(x, y);
                gl.r += g * 1.0f;
                gl.g += g * 0.12f;
                gl.b += g * 0.05f;
            }
    }
    return out;
}

// Darkens the top behind the name and the bottom band behind the menu words.
void Vignette(Canvas* c) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float dx = (x - W / 2.0f) / (W / 2.0f), dy = (y - H / 2.0f) / (H / 2.0f);
            float k = 1 - 0.45f * std::min(1.0f, dx * dx * 0.6f + dy * dy * 0.5f);
            if (y > 470) k *= 1 - 0.6f * Smooth(470, 520, static_cast<float>(y));
            if (y < 230) k *= 0.55f + 0.45f * Smooth(0, 230, static_cast<float>(y));
            Color& p = c->at(x, y);
            p = Scale(p, k);
        }
}

}  // namespace

bool PaintTitleArt(const std::string& outDir) {
    Canvas glow;
    Canvas title = Corridor(&glow);
    Vignette(&title);

    // The name: bronze fading to blood, edged in black, with a cast shadow.
    Mask name;
    if (!RenderText(MURLO_FONT_SERIF_BOLD, 168, "MURLO", &name)) return false;
    name = PadMask(name, 12, 12, 12, 12);
    const int nx = (W - name.w) / 2, ny = 18;
    TextStyle bronze;
    bronze.fill = [](float, float v) {
        Color hi{1.0f, 0.86f, 0.55f, 1}, mid{0.78f, 0.48f, 0.20f, 1}, lo{0.45f, 0.08f, 0.05f, 1};
        return v < 0.5f ? Mix(hi, mid, v * 2) : Mix(mid, lo, (v - 0.5f) * 2);
    };
    bronze.outline = {0.04f, 0.02f, 0.02f, 1};
    bronze.outlineRadius = 4;
    Canvas nameArt = PaintMask(name, bronze);
    Mask shadow = Dilate(name, 7);
    for (int y = 0; y < shadow.h; ++y)
        for (int x = 0; x < shadow.w; ++x) title.Blend(nx + x + 6, ny + y + 8, {0, 0, 0, 0.7f}, shadow.at(x, y));
    title.Draw(nameArt, nx, ny);

    Canvas sub;
    if (!PaintText(MURLO_FONT_SERIF, 30, "thirty floors down, and something is hungry",
                   SolidStyle({0.80f, 0.72f, 0.62f, 1}, {0, 0, 0, 1}, 2, false), &sub))
        return false;
    title.Draw(sub, (W - sub.width()) / 2, ny + name.h - 22);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) title.at(x, y).a = 1;

    // The light layer: the title brightened where light falls, transparent
    // elsewhere, so the pulse swells the glow without a seam at its edge.
    Mask rim = Dilate(name, 10);
    for (int y = 0; y < name.h; ++y)
        for (int x = 0; x < name.w; ++x) {
            float r = rim.at(x, y) * (1 - name.at(x, y) * 0.6f);
            Color& g = glow.at(nx + x, ny + y);
            g.r += r * 0.55f;
            g.g += r * 0.22f;
            g.b += r * 0.05f;
        }
    Canvas light(W, H, {0, 0, 0, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color& g = glow.at(x, y);
            float amount = std::max({g.r, g.g, g.b});
            if (amount < 0.03f) continue;
            const Color& t = title.at(x, y);
            light.at(x, y) = {std::min(1.0f, t.r + g.r), std::min(1.0f, t.g + g.g), std::min(1.0f, t.b + g.b), 1};
        }

    // The two menu words, hard-edged because the title copies them with one alpha.
    TextStyle word = GradientStyle({1.0f, 0.92f, 0.70f, 1}, {0.85f, 0.55f, 0.25f, 1}, {0.05f, 0.02f, 0.01f, 1}, 3, true);
    Canvas newGame, cont;
    if (!PaintText(MURLO_FONT_SERIF_BOLD, 46, "NEW GAME", word, &newGame)) return false;
    if (!PaintText(MURLO_FONT_SERIF_BOLD, 46, "CONTINUE", word, &cont)) return false;

    const std::string img = outDir + "/img/";
    return WritePng(img + "MURLO-title.png", title, false) && WritePng(img + "MURLO-title-light.png", light, true) &&
           WritePng(img + "fonts/new-game.png", newGame, true) && WritePng(img + "fonts/continue.png", cont, true);
}

}  // namespace murlo_assets

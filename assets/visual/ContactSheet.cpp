#include "assets/visual/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "assets/Manifest.h"
#include "assets/visual/Canvas.h"
#include "assets/visual/MqoCheck.h"
#include "assets/visual/TextMask.h"

namespace murlo_assets {

namespace {

constexpr int kTileW = 200, kTileH = 170, kImageH = 150, kCols = 8;
// Models get wider tiles, so that their parts can be told apart.
constexpr int kModelW = 400, kModelH = 240, kModelCols = 4;

void Checker(Canvas* c, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool dark = ((x / 8) + (y / 8)) % 2;
            c->at(x0 + x, y0 + y) = dark ? Color{0.30f, 0.30f, 0.34f, 1} : Color{0.42f, 0.42f, 0.46f, 1};
        }
}

void PlacePng(Canvas* sheet, const PngInfo& png, int x0, int y0) {
    float k = std::min({1.0f, static_cast<float>(kTileW - 8) / png.width, static_cast<float>(kImageH - 8) / png.height});
    int w = std::max(1, static_cast<int>(png.width * k)), h = std::max(1, static_cast<int>(png.height * k));
    int ox = x0 + (kTileW - w) / 2, oy = y0 + (kImageH - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Box filter over the source pixels that fall into this one.
            int sx0 = static_cast<int>(x / k), sx1 = std::max(sx0 + 1, static_cast<int>((x + 1) / k));
            int sy0 = static_cast<int>(y / k), sy1 = std::max(sy0 + 1, static_cast<int>((y + 1) / k));
            float r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            for (int sy = sy0; sy < std::min(sy1, png.height); ++sy)
                for (int sx = sx0; sx < std::min(sx1, png.width); ++sx) {
                    const uint8_t* p = &png.rgba[(static_cast<size_t>(sy) * png.width + sx) * 4];
                    float pa = p[3] / 255.0f;
                    r += p[0] / 255.0f * pa;
                    g += p[1] / 255.0f * pa;
                    b += p[2] / 255.0f * pa;
                    a += pa;
                    ++n;
                }
            if (n == 0 || a <= 0) continue;
            sheet->Blend(ox + x, oy + y, {r / a, g / a, b / a, a / n});
        }
}

// Flat-shaded, depth-buffered drawing of a model in an orthographic view.
void PlaceModel(Canvas* sheet, const MqoFile& model, int x0, int y0) {
    const int w = kModelW, h = kModelH - 20;
    std::vector<float> depth(static_cast<size_t>(w) * h, 1e9f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) sheet->at(x0 + x, y0 + y) = {0.10f, 0.10f, 0.13f, 1};
    const float yaws[3] = {0.6f, 2.4f, -1.57f};
    const Vec3 light = Normalize({0.4f, 0.8f, 0.6f});
    for (int view = 0; view < 3; ++view) {
        const float cy = std::cos(yaws[view]), sy = std::sin(yaws[view]), cp = std::cos(0.35f), sp = std::sin(0.35f);
        const float cx = w * (view + 0.5f) / 3.0f, cyy = h * 0.5f, scale = w / 6.6f;
        auto project = [&](Vec3 v) {
            // Turn about y, then tilt toward the viewer.
            Vec3 a{v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
            Vec3 b{a.x, a.y * cp - a.z * sp, a.y * sp + a.z * cp};
            return Vec3{cx + b.x * scale, cyy - b.y * scale, -b.z};
        };
        for (const auto& o : model.objects)
            for (const auto& f : o.faces) {
                Vec3 p0 = o.vertices[f.v[0]], p1 = o.vertices[f.v[1]], p2 = o.vertices[f.v[2]];
                Vec3 nrm = Normalize(Cross(p1 - p0, p2 - p0));
                Vec3 nv{nrm.x * cy + nrm.z * sy, nrm.y, -nrm.x * sy + nrm.z * cy};
                nv = {nv.x, nv.y * cp - nv.z * sp, nv.y * sp + nv.z * cp};
                const MqoMaterial& m = model.materials[std::clamp(f.material, 0, static_cast<int>(model.materials.size()) - 1)];
                float lit = std::max(0.0f, Dot(nv, light)) * m.dif + 0.25f * m.amb;
                Color col{std::min(1.0f, m.col.r * (lit + m.emi)), std::min(1.0f, m.col.g * (lit + m.emi)),
                          std::min(1.0f, m.col.b * (lit + m.emi)), 1};
                if (nv.z < 0 && m.col.a >= 1) continue;  // back faces hidden, as the game culls them
                for (int k = 1; k + 1 < f.n; ++k) {
                    Vec3 a = project(o.vertices[f.v[0]]), b = project(o.vertices[f.v[k]]), c = project(o.vertices[f.v[k + 1]]);
                    int minX = std::max(0, static_cast<int>(std::min({a.x, b.x, c.x})));
                    int maxX = std::min(w - 1, static_cast<int>(std::max({a.x, b.x, c.x})) + 1);
                    int minY = std::max(0, static_cast<int>(std::min({a.y, b.y, c.y})));
                    int maxY = std::min(h - 1, static_cast<int>(std::max({a.y, b.y, c.y})) + 1);
                    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                    if (std::fabs(area) < 1e-6f) continue;
                    for (int y = minY; y <= maxY; ++y)
                        for (int x = minX; x <= maxX; ++x) {
                            float px = x + 0.5f, py = y + 0.5f;
                            float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                            float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                            float w2 = 1 - w0 - w1;
                            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                            float z = w0 * a.z + w1 * b.z + w2 * c.z;
                            float& d = depth[static_cast<size_t>(y) * w + x];
                            if (m.col.a < 1) {
                                sheet->Blend(x0 + x, y0 + y, {col.r, col.g, col.b, m.col.a * 0.6f});
                                continue;
                            }
                            if (z >= d) continue;
                            d = z;
                            sheet->at(x0 + x, y0 + y) = col;
                        }
                }
            }
    }
}

}  // namespace

bool WriteContactSheet(const std::string& gameDir, const std::string& outPng) {
    int pngs = 0, models = 0;
    for (const AssetEntry& e : VisualManifest()) (e.kind == AssetKind::Png ? pngs : models) += 1;
    const int pngRows = (pngs + kCols - 1) / kCols, modelRows = (models + kModelCols - 1) / kModelCols;
    Canvas sheet(kCols * kTileW, pngRows * kTileH + modelRows * kModelH, {0.06f, 0.06f, 0.07f, 1});
    int i = 0, j = 0;
    for (const AssetEntry& e : VisualManifest()) {
        const std::string path = gameDir + "/" + e.path;
        int x0, y0, labelY;
        if (e.kind == AssetKind::Png) {
            x0 = (i % kCols) * kTileW;
            y0 = (i / kCols) * kTileH;
            labelY = y0 + kImageH + 2;
            ++i;
            PngInfo png;
            Checker(&sheet, x0 + 2, y0 + 2, kTileW - 4, kImageH - 4);
            if (ReadPng(path, &png)) PlacePng(&sheet, png, x0, y0);
        } else {
            x0 = (j % kModelCols) * kModelW;
            y0 = pngRows * kTileH + (j / kModelCols) * kModelH;
            labelY = y0 + kModelH - 18;
            ++j;
            std::ifstream in(path);
            std::stringstream ss;
            ss << in.rdbuf();
            PlaceModel(&sheet, ParseMqo(ss.str()), x0, y0);
        }
        std::string label = e.path.substr(e.path.find('/') + 1);
        Canvas text;
        if (PaintText(MURLO_FONT_SANS, 11, label, SolidStyle({0.85f, 0.85f, 0.8f, 1}, {0, 0, 0, 1}, 0, false), &text, 1))
            sheet.Draw(text, x0 + 4, labelY);
    }
    return WritePng(outPng, sheet, false);
}

}  // namespace murlo_assets

#include "assets/visual/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "assets/CreatureShapes.h"
#include "assets/Manifest.h"
#include "assets/visual/Canvas.h"
#include "assets/visual/MqoCheck.h"
#include "assets/visual/TextMask.h"

namespace murlo_assets {

namespace {

constexpr int kTileW = 200, kTileH = 170, kImageH = 150, kCols = 8;
// Models get wider tiles, so that their parts can be told apart.
constexpr int kModelW = 400, kModelH = 240, kModelCols = 4;
// Below the manifest's tiles: the fixed poses, then one row per wall set.
constexpr int kPoseRows = 2, kWallRowH = 200, kWallSets = 5;
constexpr float kPi = 3.14159265f;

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

// Where a model's triangles land: a w x h panel at (x0, y0) of the sheet,
// with its own depth buffer, and how the panel shows translucent materials:
// blended at their alpha times blendScale, behind nearer faces only when
// testTranslucent.
struct TriangleTarget {
    Canvas* sheet;
    int x0, y0, w, h;
    std::vector<float>* depth;
    float blendScale;
    bool testTranslucent;
};

// Fills one flat triangle given in panel pixels (z is depth, smaller is
// nearer) in the colour of a material of alpha `alpha`: opaque ones are
// depth-tested and written, translucent ones blended over.
void FillTriangle(const TriangleTarget& t, Vec3 a, Vec3 b, Vec3 c, Color col, float alpha) {
    int minX = std::max(0, static_cast<int>(std::min({a.x, b.x, c.x})));
    int maxX = std::min(t.w - 1, static_cast<int>(std::max({a.x, b.x, c.x})) + 1);
    int minY = std::max(0, static_cast<int>(std::min({a.y, b.y, c.y})));
    int maxY = std::min(t.h - 1, static_cast<int>(std::max({a.y, b.y, c.y})) + 1);
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-6f) return;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            float z = w0 * a.z + w1 * b.z + w2 * c.z;
            float& d = (*t.depth)[static_cast<size_t>(y) * t.w + x];
            const bool translucent = alpha < 1;
            if ((!translucent || t.testTranslucent) && z >= d) continue;
            if (translucent) {
                t.sheet->Blend(t.x0 + x, t.y0 + y, {col.r, col.g, col.b, alpha * t.blendScale});
                continue;
            }
            d = z;
            t.sheet->at(t.x0 + x, t.y0 + y) = col;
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
                TriangleTarget target{sheet, x0, y0, w, h, &depth, 0.6f, false};
                for (int k = 1; k + 1 < f.n; ++k) {
                    Vec3 a = project(o.vertices[f.v[0]]), b = project(o.vertices[f.v[k]]), c = project(o.vertices[f.v[k + 1]]);
                    FillTriangle(target, a, b, c, col, m.col.a);
                }
            }
    }
}


// Posed drawing: each object placed by its own matrix, as the game's drawing
// places it, and lit either by the sheet's lamp or by the floors' own light
// (the head lamp beside the eye: ambient 0.5 and diffuse 0.2 over the
// default scene ambient of 0.2, specular 0.6).

struct Affine {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Vec3 Apply(Vec3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3], m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]};
    }
    Vec3 Turn(Vec3 v) const { return Apply(v) - Apply({0, 0, 0}); }
};

Affine operator*(const Affine& a, const Affine& b) {
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = j == 3 ? a.m[i][3] : 0;
            for (int k = 0; k < 3; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Affine Translate(float x, float y, float z) {
    Affine a;
    a.m[0][3] = x, a.m[1][3] = y, a.m[2][3] = z;
    return a;
}
Affine Scale(float k) {
    Affine a;
    a.m[0][0] = a.m[1][1] = a.m[2][2] = k;
    return a;
}
// glRotatef about x and about y, in degrees.
Affine RotX(float deg) {
    const float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
    Affine a;
    a.m[1][1] = c, a.m[1][2] = -s, a.m[2][1] = s, a.m[2][2] = c;
    return a;
}
Affine RotY(float deg) {
    const float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
    Affine a;
    a.m[0][0] = c, a.m[0][2] = s, a.m[2][0] = -s, a.m[2][2] = c;
    return a;
}

// A window of the sheet with its own depth buffer and an orthographic view:
// world turned about y by yaw, tilted by pitch toward the viewer, then
// scaled to pixels about a world point shown at the window's (cx, cy).
struct Panel {
    Canvas* sheet;
    int x0, y0, w, h;
    float yaw = 0, pitch = 0, scale = 100, cx = 0, cy = 0;
    Vec3 centre;
    bool floorLight = false;
    std::vector<float> depth;
    Panel(Canvas* s, int x, int y, int ww, int hh) : sheet(s), x0(x), y0(y), w(ww), h(hh), depth(static_cast<size_t>(ww) * hh, 1e9f) {
        cx = ww * 0.5f, cy = hh * 0.5f;
    }
    Vec3 ViewTurn(Vec3 v) const {
        const float c = std::cos(yaw), s = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
        Vec3 a{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
        return {a.x, a.y * cp - a.z * sp, a.y * sp + a.z * cp};
    }
    Vec3 Project(Vec3 world) const {
        Vec3 b = ViewTurn(world - centre);
        return {cx + b.x * scale, cy - b.y * scale, -b.z};
    }
    void Fill(Color c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) sheet->at(x0 + x, y0 + y) = c;
    }
    void Pixel(int x, int y, Color c) {
        if (x >= 0 && y >= 0 && x < w && y < h) sheet->at(x0 + x, y0 + y) = c;
    }
    // The floor at height y seen edge on: a line, and below it the floor
    // hides what sinks into it.
    void FloorLine(float y, Color c) {
        int py = static_cast<int>(Project({centre.x, y, centre.z}).y);
        for (int x = 0; x < w; ++x) {
            Pixel(x, py, c);
            for (int yy = py + 1; yy < h; ++yy) Pixel(x, yy, {0.22f, 0.2f, 0.18f, 1});
        }
    }
    // A cross over everything, where a world point lies.
    void Marker(Vec3 world, Color c) {
        Vec3 p = Project(world);
        for (int d = -4; d <= 4; ++d) {
            Pixel(static_cast<int>(p.x) + d, static_cast<int>(p.y), c);
            Pixel(static_cast<int>(p.x), static_cast<int>(p.y) + d, c);
        }
    }
    // The outline of a sphere over everything (a circle in this view).
    void Ring(Vec3 world, float radius, Color c) {
        Vec3 p = Project(world);
        const float r = radius * scale;
        const int n = std::max(16, static_cast<int>(r * 8));
        for (int i = 0; i < n; ++i) {
            const float a = 2 * kPi * i / n;
            Pixel(static_cast<int>(p.x + r * std::cos(a)), static_cast<int>(p.y + r * std::sin(a)), c);
        }
    }
    void Draw(const MqoFile& model, int object, const Affine& place);
};

void Panel::Draw(const MqoFile& model, int object, const Affine& place) {
    if (object < 0 || object >= static_cast<int>(model.objects.size()) || model.materials.empty()) return;
    const MqoObject& o = model.objects[static_cast<size_t>(object)];
    const Vec3 lamp = Normalize({0.4f, 0.8f, 0.6f});
    for (const auto& f : o.faces) {
        Vec3 p0 = place.Apply(o.vertices[f.v[0]]), p1 = place.Apply(o.vertices[f.v[1]]), p2 = place.Apply(o.vertices[f.v[2]]);
        Vec3 nv = ViewTurn(Normalize(Cross(p1 - p0, p2 - p0)));
        const MqoMaterial& m = model.materials[std::clamp(f.material, 0, static_cast<int>(model.materials.size()) - 1)];
        if (nv.z < 0 && m.col.a >= 1) continue;  // back faces hidden, as the game culls them
        float lit, spec = 0;
        if (floorLight) {
            const float facing = std::max(0.0f, nv.z);  // the lamp sits at the eye
            lit = m.emi + m.amb * 0.7f + m.dif * 0.2f * facing;
            spec = m.spc * 0.6f * std::pow(facing, std::min(128.0f, m.power * 1.8f));
        } else {
            lit = std::max(0.0f, Dot(nv, lamp)) * m.dif + 0.25f * m.amb + m.emi;
        }
        Color col{std::min(1.0f, m.col.r * lit + spec), std::min(1.0f, m.col.g * lit + spec), std::min(1.0f, m.col.b * lit + spec), 1};
        TriangleTarget target{sheet, x0, y0, w, h, &depth, 1.0f, true};
        for (int k = 1; k + 1 < f.n; ++k) {
            Vec3 a = Project(place.Apply(o.vertices[f.v[0]])), b = Project(place.Apply(o.vertices[f.v[k]])),
                 c = Project(place.Apply(o.vertices[f.v[k + 1]]));
            FillTriangle(target, a, b, c, col, m.col.a);
        }
    }
}

// The poses, after the game's drawing: the common transform (position,
// radius, yaw, tilt), then each kind's own moves of its objects.
Affine Body(Vec3 pos, float radius, float yaw, float tilt = 0) {
    return Translate(pos.x, pos.y, pos.z) * Scale(radius) * RotY(yaw) * RotX(tilt);
}

// Small doosy: sphere 0.45 on the floor at y = -2, drawn 0.55 lower at
// radius 0.65; the floor-20 boss: sphere 1.8, 0.65 lower, radius 2.5.
void DrawDoosy(Panel* p, const MqoFile& m, float x, bool big, float yaw, float front, float rear) {
    const float radius = big ? 2.5f : 0.65f, sphere = big ? 1.8f : 0.45f, h = big ? -0.65f : -0.55f;
    Affine base = Body({x, -2 + sphere, 0}, radius, yaw) * Translate(0, h, 0);
    p->Draw(m, 0, base);
    p->Draw(m, 1, base * RotX(front));
    p->Draw(m, 2, base * RotX(rear));
}

// The heart at the boss cell's height with its core held open, as in the
// beam attack: the parts at the shell's position and yaw, rolled 66, -66,
// 33 and -33 degrees.
void DrawHeart(Panel* p, const MqoFile& m, Vec3 pos, float yaw, float radius = 2) {
    Affine base = Body(pos, radius, yaw) * RotY(90);
    p->Draw(m, 0, base);
    const float rolls[4] = {66, -66, 33, -33};
    for (int i = 0; i < 4; ++i) p->Draw(m, i + 1, base * RotX(rolls[i]));
}

// Where the behaviour starts the beams of part 21 + i at the shell's yaw.
Vec3 BeamStart(Vec3 pos, float yaw, int i) {
    const float side[4] = {-1, 1, -1, 1}, dist[4] = {1.5f, 1.5f, 0.7f, 0.7f};
    const double a = yaw * 3.141592653589793 / 180.0;
    return {pos.x + side[i] * dist[i] * static_cast<float>(std::cos(a)), pos.y - 0.85f,
            pos.z + side[i] * dist[i] * static_cast<float>(std::sin(a))};
}

MqoFile LoadMqo(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseMqo(ss.str());
}

void Label(Canvas* sheet, const std::string& text, int x, int y) {
    Canvas t;
    if (PaintText(MURLO_FONT_SANS, 11, text, SolidStyle({0.85f, 0.85f, 0.8f, 1}, {0, 0, 0, 1}, 0, false), &t, 1)) sheet->Draw(t, x, y);
}

const Color kBackdrop{0.10f, 0.10f, 0.13f, 1}, kFloor{0.9f, 0.75f, 0.2f, 1}, kMark{0.3f, 1.0f, 0.4f, 1};

void DrawPoseBand(Canvas* sheet, const std::string& gameDir, int top) {
    const MqoFile doosy = LoadMqo(gameDir + "/model/doosy/doosy.mqo");
    const MqoFile heart = LoadMqo(gameDir + "/model/melpaims/melpaims.mqo");
    const int w = kModelW, h = kModelH - 20;
    auto tile = [&](int k) { return std::pair<int, int>{(k % kModelCols) * kModelW, top + (k / kModelCols) * kModelH}; };
    {
        // The legs at both swing extremes, seen from the side, on the floor line.
        auto [x0, y0] = tile(0);
        Panel p(sheet, x0, y0, w, h);
        p.Fill(kBackdrop);
        p.yaw = kPi / 2, p.scale = 120, p.centre = {0, -1.55f, 0};
        p.cy = h * 0.6f;
        p.centre.z = 0;
        p.cx = w * 0.27f;
        DrawDoosy(&p, doosy, 0, false, 0, 0, 0);
        Panel q(sheet, x0, y0, w, h);
        q.yaw = kPi / 2, q.scale = 120, q.centre = {0, -1.55f, 0}, q.cy = h * 0.6f, q.cx = w * 0.75f;
        DrawDoosy(&q, doosy, 0, false, 0, -20, -20);
        p.FloorLine(-2, kFloor);
        p.Marker({0, -2 + 0.45f - 0.55f * 0.65f, 0}, kMark);
        q.Marker({0, -2 + 0.45f - 0.55f * 0.65f, 0}, kMark);
        Label(sheet, "doosy legs at 0 and -20 (+ the swing's pivot)", x0 + 4, y0 + kModelH - 18);
    }
    {
        // Both sizes on one floor line, each at its own world size.
        auto [x0, y0] = tile(1);
        Panel p(sheet, x0, y0, w, h);
        p.Fill(kBackdrop);
        p.yaw = kPi / 2, p.scale = 36, p.centre = {0, -0.8f, 0};
        DrawDoosy(&p, doosy, 0, true, 0, 0, 0);
        p.centre.z = -4.2f;
        DrawDoosy(&p, doosy, 0, false, 0, 0, 0);
        p.FloorLine(-2, kFloor);
        Label(sheet, "doosy and the floor-20 boss at world size", x0 + 4, y0 + kModelH - 18);
    }
    {
        // Close to the front hooves of each, on the floor line.
        auto [x0, y0] = tile(2);
        for (int big = 0; big < 2; ++big) {
            const float radius = big ? 2.5f : 0.65f;
            Panel p(sheet, x0 + big * w / 2, y0, w / 2, h);
            p.Fill(kBackdrop);
            p.yaw = kPi / 2, p.scale = 320 / radius, p.centre = {0, -2, 0.47f * radius}, p.cy = h * 0.7f;
            DrawDoosy(&p, doosy, 0, big, 0, 0, 0);
            p.FloorLine(-2, kFloor);
        }
        Label(sheet, "front hooves at rest: doosy | floor-20 boss", x0 + 4, y0 + kModelH - 18);
    }
    // The heart opened, from above and from the side, at three headings; the
    // crosses are the behaviour's beam starts.
    for (int view = 0; view < 2; ++view) {
        auto [x0, y0] = tile(3 + view);
        const float yaws[3] = {0, 60, 135};
        for (int k = 0; k < 3; ++k) {
            Panel p(sheet, x0 + k * w / 3, y0, w / 3, h);
            p.Fill(kBackdrop);
            p.pitch = view == 0 ? kPi / 2 : 0.35f, p.scale = 30, p.centre = {12, view == 0 ? 0.0f : 0.2f, -20};
            const Vec3 pos{12, 0.8f, -20};
            DrawHeart(&p, heart, pos, yaws[k]);
            for (int i = 0; i < 4; ++i) p.Marker(BeamStart(pos, yaws[k], i), kMark);
        }
        Label(sheet, view == 0 ? "heart open from above, yaw 0 | 60 | 135: beam starts" : "heart open from the side, yaw 0 | 60 | 135",
              x0 + 4, y0 + kModelH - 18);
    }
    {
        // The closed heart level from the side, at three headings, with the
        // spheres that stop shots drawn over it and a standing player's eye
        // height: the solid body stays inside them, the light does not.
        auto [x0, y0] = tile(5);
        const float yaws[3] = {0, 60, 135};
        for (int k = 0; k < 3; ++k) {
            Panel p(sheet, x0 + k * w / 3, y0, w / 3, h);
            p.Fill(kBackdrop);
            p.scale = 40, p.centre = {12, 0.0f, -20};
            const Vec3 pos{12, 0.8f, -20};
            p.Draw(heart, 0, Body(pos, 2, yaws[k]) * RotY(90));
            for (const HangingSphere& s : kHeartSpheres)
                p.Ring({pos.x, pos.y - s.drop, pos.z}, s.radiusFactor * 2, kMark);
            const int eye = static_cast<int>(p.Project({pos.x, -0.4f, pos.z}).y);
            for (int x = 0; x < p.w; x += 3) p.Pixel(x, eye, kFloor);
        }
        Label(sheet, "heart closed, yaw 0 | 60 | 135: its shot spheres, eye height", x0 + 4, y0 + kModelH - 18);
    }
}

// Every creature against each wall set, all in the floors' own light: the
// wall faces the lamp, so it shows its picture at 0.1 + 0.7 x 0.8 + 0.2 x 0.8.
void DrawWallBand(Canvas* sheet, const std::string& gameDir, int top) {
    const char* sets[5] = {"rock", "clay", "lime", "copper", "melpaims"};
    const char* kinds[5] = {"boosy", "poosy", "doosy", "zoosy", "melpaims"};
    MqoFile models[5];
    for (int i = 0; i < 5; ++i) models[i] = LoadMqo(gameDir + "/model/" + kinds[i] + "/" + kinds[i] + ".mqo");
    const int w = kCols * kTileW, h = kWallRowH - 20;
    for (int s = 0; s < 5; ++s) {
        const int y0 = top + s * kWallRowH;
        PngInfo wall;
        if (!ReadPng(gameDir + "/img/walls/" + sets[s] + ".png", &wall) || wall.width <= 0) continue;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* px = &wall.rgba[(static_cast<size_t>(y % wall.height) * wall.width + x % wall.width) * 4];
                sheet->at(x, y0 + y) = {px[0] / 255.0f * 0.82f, px[1] / 255.0f * 0.82f, px[2] / 255.0f * 0.82f, 1};
            }
        for (int k = 0; k < 5; ++k) {
            Panel p(sheet, k * w / 5, y0, w / 5, h);
            p.floorLight = true, p.yaw = 0.5f, p.pitch = 0.2f;
            const float fit[5][2] = {{0, 150}, {-0.15f, 95}, {0.1f, 150}, {0.37f, 130}, {-0.1f, 95}};  // centre height, scale
            p.centre.y = fit[k][0], p.scale = fit[k][1];
            const MqoFile& m = models[k];
            switch (k) {
            case 2: {
                Affine base = Translate(0, 0.3f, 0) * Translate(0, -0.55f, 0);
                for (int o = 0; o < 3; ++o) p.Draw(m, o, base);
                break;
            }
            case 4: DrawHeart(&p, m, {0, 0.2f, 0}, 180 - 30, 1); break;
            default:
                for (int o = 0; o < static_cast<int>(m.objects.size()); ++o) p.Draw(m, o, Affine());
            }
        }
        Label(sheet, std::string(sets[s]) + " walls, in the floors' light", 4, y0 + kWallRowH - 18);
    }
}

}  // namespace

bool WriteContactSheet(const std::string& gameDir, const std::string& outPng) {
    int pngs = 0, models = 0;
    for (const AssetEntry& e : VisualManifest()) (e.kind == AssetKind::Png ? pngs : models) += 1;
    const int pngRows = (pngs + kCols - 1) / kCols, modelRows = (models + kModelCols - 1) / kModelCols;
    const int bandTop = pngRows * kTileH + modelRows * kModelH;
    Canvas sheet(kCols * kTileW, bandTop + ContactSheetExtraHeight(), {0.06f, 0.06f, 0.07f, 1});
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
    DrawPoseBand(&sheet, gameDir, bandTop);
    DrawWallBand(&sheet, gameDir, bandTop + kPoseRows * kModelH);
    return WritePng(outPng, sheet, false);
}

int ContactSheetExtraHeight() { return kPoseRows * kModelH + kWallSets * kWallRowH; }

}  // namespace murlo_assets

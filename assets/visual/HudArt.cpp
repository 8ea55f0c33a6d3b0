// The head-up display: life gauge, sight, pause sign, magazine icons, the
// floor and stock glyphs, and the bosses' captions. Glyphs that the play scene
// copies with one alpha are hard-edged; the rest keep soft edges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/BossLines.h"
#include "assets/visual/Noise.h"
#include "assets/visual/TextMask.h"
#include "assets/visual/VisualArt.h"

namespace murlo_assets {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Coverage of a rounded rectangle at pixel centre (x, y), anti-aliased.
float RoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    // The point is clamped into the core left when the rectangle is shrunk by r; its distance to
    // that core, less r, is negative inside and positive outside. Coverage goes from 1 to 0 across
    // one pixel: with x0 = 4 and r = 10, a centre at 4.5 beside the straight edge gives 1, one at
    // 3.5 gives 0. Each side must be at least 2r long, or std::clamp gets its bounds the wrong way
    // round.
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    float d = std::hypot(x - cx, y - cy) - r;
    return Clamp01(0.5f - d);
}

// The layers go on in order: plate, slot, rim and ticks in one pass, then the heart, then the
// window is cut clear, so that nothing painted before it can cover the bar. The window, x 77 to
// 366 and y 40 to 63, is repeated in the rim test and in the tick spacing; change them together.
Canvas LifeGauge() {
    Canvas c(400, 80, {0, 0, 0, 0});
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 400; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float plate = RoundRect(fx, fy, 4, 26, 384, 76, 10);
            if (plate <= 0) continue;
            float n = TileNoise(fx / 400, fy / 80, 40, 201);
            // Dark iron, lighter at the top edge.
            float k = 0.22f + 0.10f * (1 - (fy - 26) / 50) + 0.06f * n;
            Color col{k * 1.05f, k, k * 0.95f, plate * 0.92f};
            // Bevelled slot around the bar window.
            float slot = RoundRect(fx, fy, 72, 35, 371, 68, 4);
            if (slot > 0) col = Mix(col, {0.05f, 0.04f, 0.04f, 0.95f}, slot);
            float rim = RoundRect(fx, fy, 74, 37, 369, 66, 3);
            if (rim > 0 && !(y >= 40 && y < 64 && x >= 77 && x < 367))
                col = Mix(col, {0.55f, 0.42f, 0.22f, 1}, rim * 0.9f);
            // Tick marks above the bar, every quarter.
            for (int q = 0; q <= 4; ++q) {
                // The window is 290 wide, so a quarter is 72.5 and the last tick falls on 77 + 290
                // = 367. Ticks on whole numbers catch two pixel centres, those at 149.5 and 294.5
                // only one.
                float tx = 77 + q * 72.5f;
                if (std::fabs(fx - tx) < 1.0f && fy > 29 && fy < 34) col = {0.75f, 0.6f, 0.35f, 1};
            }
            c.at(x, y) = col;
        }
    // A heart on the left end of the plate.
    for (int y = 26; y < 78; ++y)
        for (int x = 10; x < 66; ++x) {
            // The heart is centred on (38, 49) at 19 pixels to the unit, with v turned over so
            // that the lobes point up. At the centre f is -1, hence filled; std::pow takes the
            // negative base because the exponent is a whole number.
            float u = (x + 0.5f - 38.0f) / 19.0f, v = -(y + 0.5f - 49.0f) / 19.0f;
            float f = std::pow(u * u + v * v - 1, 3.0f) - u * u * v * v * v;  // the heart curve
            if (f <= 0) {
                float shade = 0.55f + 0.45f * Clamp01(0.6f + v * 0.5f - u * 0.2f);
                c.at(x, y) = {0.75f * shade + 0.2f, 0.06f * shade, 0.08f * shade, 1};
            }
        }
    // The window the bar shows through.
    for (int y = 40; y < 64; ++y)
        for (int x = 77; x < 367; ++x) c.at(x, y) = {0, 0, 0, 0};
    // The word over the bar.
    Canvas word;
    if (PaintText(MURLO_FONT_SANS_BOLD, 15, "LIFE", SolidStyle({0.9f, 0.78f, 0.55f, 1}, {0, 0, 0, 1}, 1.5f, false),
                  &word))
        c.Draw(word, 80, 6);
    return c;
}

Canvas Sight() {
    Canvas c(48, 48, {0, 0, 0, 0});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            float fx = x + 0.5f - 24, fy = y + 0.5f - 24;
            float r = std::hypot(fx, fy);
            // The ring has radius 9: the light part is full within 0.2 of it and gone at 1.2, the
            // dark part full within 1.4 and gone at 2.4, which leaves a dark outline on both
            // sides.
            float ring = Clamp01(1.2f - std::fabs(r - 9));
            float ringDark = Clamp01(2.4f - std::fabs(r - 9));
            // Pixel centres lie at 0.5, 1.5 and so on from the middle, so 1.1 makes an arm two
            // pixels wide and the 2.2 below makes its outline four.
            bool arm = (std::fabs(fx) < 1.1f && std::fabs(fy) > 13 && std::fabs(fy) < 23) ||
                       (std::fabs(fy) < 1.1f && std::fabs(fx) > 13 && std::fabs(fx) < 23);
            bool armDark = (std::fabs(fx) < 2.2f && std::fabs(fy) > 12 && std::fabs(fy) < 24) ||
                           (std::fabs(fy) < 2.2f && std::fabs(fx) > 12 && std::fabs(fx) < 24);
            float dot = Clamp01(1.8f - r);
            float light = std::max({ring, arm ? 1.0f : 0.0f, dot});
            float dark = std::max({ringDark, armDark ? 1.0f : 0.0f, Clamp01(2.8f - r)});
            // Each light mark lies inside its dark one, so a pixel without dark has no light
            // either and stays clear.
            if (dark <= 0) continue;
            Color col = Mix({0, 0, 0, 0.6f * dark}, {0.95f, 1.0f, 0.85f, 0.95f}, light);
            c.at(x, y) = col;
        }
    return c;
}

// A cartridge standing upright, 28 x 60: brass case and a copper or glowing tip.
enum class Round { Normal, Special, Shadow };

// The silhouette is built row by row: each band of fy sets a half width, and pixels beyond it stay
// clear, with no soft edge. All three kinds share it, so the shadow icon matches the other two
// pixel for pixel.
Canvas Cartridge(Round kind) {
    const int w = 28, h = 60;
    Canvas c(w, h, {0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float fx = x + 0.5f - w / 2.0f, fy = y + 0.5f;
            float halfW;
            bool tip = false;
            if (fy < 4) continue;
            if (fy < 22) {  // ogive of the bullet
                float t = (fy - 4) / 18.0f;
                halfW = 8.0f * std::sqrt(t * (2 - t));
                tip = true;
            } else if (fy < 52) {
                halfW = 9;
            } else if (fy < 53.5f) {
                halfW = 7;  // the extractor groove
            } else if (fy < 58) {
                halfW = 10;  // the rim
            } else {
                continue;
            }
            if (std::fabs(fx) > halfW) continue;
            if (kind == Round::Shadow) {
                c.at(x, y) = {0.55f, 0.55f, 0.6f, 1};
                continue;
            }
            // Cylinder shading: light from the upper left.
            float s = fx / std::max(halfW, 1.0f);
            // Across the width s runs from -1 at the left edge to 1 at the right; the shade is 1
            // at s = -0.35, about 0.83 at the left edge and 0.41 at the right.
            float shade = 0.55f + 0.45f * std::cos((s + 0.35f) * 1.4f);
            Color base;
            if (tip) base = kind == Round::Special ? Color{1.0f, 0.25f, 0.55f, 1} : Color{0.80f, 0.45f, 0.28f, 1};
            else base = kind == Round::Special ? Color{0.45f, 0.45f, 0.52f, 1} : Color{0.90f, 0.70f, 0.30f, 1};
            Color col = Scale(base, shade * 1.1f);
            if (kind == Round::Special && !tip && fy > 28 && fy < 33) col = Scale({1.0f, 0.3f, 0.6f, 1}, shade * 1.2f);
            if (std::fabs(fx) > halfW - 1) col = Scale(col, 0.5f);
            // The factors 1.1 and 1.2 can lift a channel over 1, so the colour is cut back before
            // it is stored; alpha is set outright.
            col.r = Clamp01(col.r);
            col.g = Clamp01(col.g);
            col.b = Clamp01(col.b);
            col.a = 1;
            c.at(x, y) = col;
        }
    return c;
}

// Glyphs of one set share a cell width (the widest of them), centred in it.
struct GlyphSet {
    std::vector<Mask> masks;
    int cellW = 0, cellH = 0;
};

bool RenderGlyphs(const char* font, int px, const std::vector<std::string>& texts, int pad, GlyphSet* out) {
    GlyphSet s;
    for (const auto& t : texts) {
        Mask m;
        if (!RenderText(font, px, t, &m)) return false;
        s.cellW = std::max(s.cellW, m.w + 2 * pad);
        s.cellH = std::max(s.cellH, m.h + 2 * pad);
        s.masks.push_back(m);
    }
    // A second pass, since the cell is known only after all the texts are measured. Spare width is
    // shared between both sides, but a shorter glyph keeps its top at pad and takes the spare
    // height below.
    for (auto& m : s.masks) {
        int left = (s.cellW - m.w) / 2, top = pad;
        m = PadMask(m, left, top, s.cellW - m.w - left, s.cellH - m.h - top);
    }
    *out = std::move(s);
    return true;
}

TextStyle FloorStyle() {
    TextStyle s = GradientStyle({1.0f, 0.95f, 0.82f, 1}, {0.75f, 0.62f, 0.45f, 1}, {0.08f, 0.04f, 0.02f, 1}, 3, true);
    return s;
}

bool FloorGlyphs(const std::string& dir) {
    std::vector<std::string> texts = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "B", "F"};
    GlyphSet g;
    if (!RenderGlyphs(MURLO_FONT_SERIF_BOLD, 54, texts, 4, &g)) return false;
    TextStyle style = FloorStyle();
    for (size_t i = 0; i < texts.size(); ++i) {
        Mask m = g.masks[i];
        if (texts[i] == "F") m = PadMask(m, 0, 0, m.w, 0);  // the right half stays empty
        if (!WritePng(dir + texts[i] + ".png", PaintMask(m, style), true)) return false;
    }
    return true;
}

bool StockGlyphs(const std::string& dir) {
    std::vector<std::string> texts = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    GlyphSet g;
    if (!RenderGlyphs(MURLO_FONT_SANS_BOLD, 30, texts, 3, &g)) return false;
    TextStyle style = GradientStyle({1.0f, 0.75f, 0.90f, 1}, {0.85f, 0.25f, 0.55f, 1}, {0.05f, 0.0f, 0.04f, 0.9f}, 2, false);
    for (size_t i = 0; i < texts.size(); ++i)
        if (!WritePng(dir + texts[i] + ".png", PaintMask(g.masks[i], style), true)) return false;
    const int h = g.cellH, w0 = g.cellW;
    // The times sign: two crossed strokes, low in the line like the digits' x-height.
    const int tw = w0 * 3 / 4;
    Canvas times(tw, h, {0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < tw; ++x) {
            float fx = x + 0.5f - tw / 2.0f, fy = y + 0.5f - h * 0.55f;
            if (std::fabs(fx) > tw * 0.36f || std::fabs(fy) > tw * 0.36f) continue;
            // Distance to the nearer diagonal, where dividing by the root of 2 turns |fx - fy|
            // into a perpendicular length. Ink is full up to 1.2 and the dark edge fades out at
            // 3.8.
            float d = std::min(std::fabs(fx - fy), std::fabs(fx + fy)) / 1.4142f;
            float ink = Clamp01(2.2f - d), edge = Clamp01(3.8f - d);
            if (edge > 0) times.at(x, y) = Mix({0.05f, 0, 0.04f, 0.9f * edge}, {1.0f, 0.8f, 0.9f, 1}, ink);
        }
    // The bullet sign: a special cartridge scaled to the line.
    Canvas round = Cartridge(Round::Special);
    // The times and bullet signs together fill exactly two digit cells: w0 = 24 gives 18 and 30.
    const int bw = 2 * w0 - tw;
    Canvas bullet(bw, h, {0, 0, 0, 0});
    // Source pixels per target pixel, the same both ways to keep the shape, with a row left clear
    // above and below: h = 42 gives 1.5, so row 1 reads 0, row 40 reads 58 and row 41 falls
    // outside.
    const float sc = static_cast<float>(round.height()) / (h - 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < bw; ++x) {
            float sx = (x - bw / 2.0f) * sc + round.width() / 2.0f, sy = (y - 1) * sc;
            int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
            if (ix < 0 || iy < 0 || ix >= round.width() || iy >= round.height()) continue;
            bullet.at(x, y) = round.at(ix, iy);
        }
    return WritePng(dir + "times.png", times, true) && WritePng(dir + "bullet.png", bullet, true);
}

Canvas PauseSign() {
    Canvas word;
    PaintText(MURLO_FONT_SERIF_BOLD, 64, "PAUSE", GradientStyle({1, 0.95f, 0.85f, 1}, {0.8f, 0.65f, 0.45f, 1}, {0, 0, 0, 1}, 3, false),
              &word);
    // The margins are 30 and 15 on each side, the offset at which the word is drawn below; the two
    // must change together.
    const int w = word.width() + 60, h = word.height() + 30;
    Canvas c(w, h, {0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float box = RoundRect(x + 0.5f, y + 0.5f, 2, 2, w - 2.0f, h - 2.0f, 14);
            // Where inner is 1 the dark fill shows, where it is 0 the border; insets 2 and 5 with
            // radii 14 and 11 keep the border 3 wide round the corners too.
            float inner = RoundRect(x + 0.5f, y + 0.5f, 5, 5, w - 5.0f, h - 5.0f, 11);
            if (box > 0) c.at(x, y) = Mix({0.6f, 0.45f, 0.25f, 0.9f * box}, {0.04f, 0.03f, 0.03f, 0.7f}, inner);
        }
    c.Draw(word, 30, 15);
    return c;
}

// A boss line as a caption box: translucent dark backing, a rule of the boss's
// colour, the words in it. The play scene copies it whole, so soft alpha stays.
Canvas Caption(const std::string& text, Color ink, Color edge) {
    const char* font = MURLO_FONT_SERIF_BOLD;
    const int px = 30;
    std::vector<std::string> lines = WrapText(font, px, text, 640);
    Mask m;
    RenderLines(font, px, lines, 40, &m);
    Canvas words = PaintMask(PadMask(m, 3, 3, 3, 3), SolidStyle(ink, {0, 0, 0, 1}, 2, false));
    const int w = words.width() + 56, h = words.height() + 30;
    Canvas c(w, h, {0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float box = RoundRect(x + 0.5f, y + 0.5f, 1, 1, w - 1.0f, h - 1.0f, 12);
            float inner = RoundRect(x + 0.5f, y + 0.5f, 3.5f, 3.5f, w - 3.5f, h - 3.5f, 10);
            if (box > 0) c.at(x, y) = Mix({edge.r, edge.g, edge.b, 0.85f * box}, {0.02f, 0.01f, 0.02f, 0.68f}, inner);
        }
    c.Draw(words, 28, 15);
    return c;
}

}  // namespace

// The && chain stops at the first failure, leaving files already written. FloorGlyphs and
// StockGlyphs put the file name straight after dir, so the slash at its end is needed.
bool PaintHudArt(const std::string& outDir) {
    const std::string img = outDir + "/img/";
    bool ok = WritePng(img + "life-gauge.png", LifeGauge(), true) && WritePng(img + "Sight.png", Sight(), true) &&
              WritePng(img + "bullet.png", Cartridge(Round::Normal), true) &&
              WritePng(img + "bullet_sp.png", Cartridge(Round::Special), true) &&
              WritePng(img + "bullet_shadow.png", Cartridge(Round::Shadow), true) &&
              WritePng(img + "fonts/pause.png", PauseSign(), true) && FloorGlyphs(img + "fonts/floor/") &&
              StockGlyphs(img + "fonts/spbulletnum/");
    if (!ok) return false;
    // Each boss speaks in its own colour: the grub bilious, the brute hot, the heart violet.
    const Color inks[3] = {{0.85f, 0.95f, 0.45f, 1}, {1.0f, 0.65f, 0.35f, 1}, {0.90f, 0.70f, 1.0f, 1}};
    const Color edges[3] = {{0.45f, 0.55f, 0.10f, 1}, {0.65f, 0.18f, 0.06f, 1}, {0.45f, 0.15f, 0.55f, 1}};
    for (const BossLine& line : kBossLines) {
        // The clamp keeps the colour index inside the arrays: a boss numbered 4 would take the
        // third colour. The file name still uses the number as given, so each pair of boss and
        // line must be distinct, or a later caption overwrites an earlier one.
        const int b = std::clamp(line.boss, 1, 3) - 1;
        std::string path = img + "fonts/boss" + std::to_string(line.boss) + "-word" + std::to_string(line.line) + ".png";
        if (!WritePng(path, Caption(line.text, inks[b], edges[b]), true)) return false;
    }
    return true;
}

}  // namespace murlo_assets

// The ending: fourteen staff-roll pages over black, and the result page's
// caption, digits, percent sign and the hint of the special mode. The ending
// copies every image with one alpha, so the result glyphs are hard-edged.
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/visual/Noise.h"
#include "assets/visual/TextMask.h"
#include "assets/visual/VisualArt.h"

namespace murlo_assets {

namespace {

constexpr int W = 800, H = 600;

struct Page {
    const char* heading;
    std::vector<const char*> lines;
};

const std::vector<Page>& Pages() {
    static const std::vector<Page> pages = {
        {"", {}},  // the title card, drawn apart
        {"MADE BY", {"the MURLO project", "a first-person dungeon shooter", "for Debian, in C++ and OpenGL"}},
        {"GAME SHELL", {"program entry and scene loop", "frame pacing and the save file", "images, overlays and sound commands"}},
        {"MODELS", {"the MQO model reader", "display lists and articulated drawing"}},
        {"DUNGEON GENERATOR", {"a new floor on every descent", "rooms and corridors on a grid of segments", "doors, a stair and a start"}},
        {"DUNGEON FLOOR", {"walls, floors and doors by depth", "what can be seen from where you stand", "spheres, cylinders and rays against stone"}},
        {"BULLETS AND ENEMIES", {"Boosy, the crawling grub", "Doosy, the charger", "Poosy, the drifting lantern", "Zoosy, the lurcher"}},
        {"BOSSES", {"the glutton of floor 10", "the brute of floor 20", "the heart of the dungeon, floor 30"}},
        {"SCENES", {"title, play and ending", "head-up display and boss sequences"}},
        {"PICTURES AND MODELS", {"painted and modelled by the project's own generator", "stone, clay, lime, copper and flesh from noise",
                                 "text set with FreeType in the DejaVu fonts"}},
        {"MUSIC AND SOUND", {"composed and synthesised by the project's own generator", "encoded with LAME",
                             "the bosses' voices spoken by eSpeak NG"}},
        {"LIBRARIES", {"SDL 1.2 and SDL_mixer", "OpenGL through Mesa, and GLU", "libpng and zlib"}},
        {"TOOLS", {"GCC, Clang and CMake", "GoogleTest, Google Benchmark and libFuzzer", "Xvfb and xdotool"}},
        {"THANK YOU FOR PLAYING", {"the dark below is quiet now"}},
    };
    return pages;
}

// Black with a faint red smoke at the edges, so the pages do not look empty.
Canvas Backdrop(uint32_t seed) {
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float u = static_cast<float>(x) / W, v = static_cast<float>(y) / H;
            float n = TileFbm(u, v * 0.75f, 4, 5, seed);
            float dx = u - 0.5f, dy = v - 0.5f;
            // Squared distance from the centre, scaled: 0 in the middle, 0.25 * 2.2 = 0.55 halfway
            // along a side, and 0.5 * 2.2 = 1.1 cut to 1 in a corner. This keeps the smoke away
            // from the centred text.
            float edge = std::min(1.0f, (dx * dx + dy * dy) * 2.2f);
            float k = Smooth(0.45f, 0.85f, n) * edge * 0.22f;
            c.at(x, y) = {k * 0.8f, k * 0.15f, k * 0.12f, 1};
        }
    return c;
}

void Rule(Canvas* c, int y, int halfLen) {
    for (int x = W / 2 - halfLen; x < W / 2 + halfLen; ++x) {
        // Opacity falls from 1 at the centre to 0 at the ends: with halfLen 200 it is 1 at x 400,
        // 0.5 at x 300 and 0 at x 200. The lighter row lies over a darker one, which gives the
        // line an edge.
        float t = 1 - std::fabs(x - W / 2.0f) / halfLen;
        c->Blend(x, y, {0.75f, 0.55f, 0.30f, 1}, t);
        c->Blend(x, y + 1, {0.35f, 0.22f, 0.12f, 1}, t);
    }
}

// The index must be below Pages().size(), as it is not checked here. The result is moved to out
// only after all the text has been painted, so a false return leaves the caller's canvas as it
// was.
bool StaffPage(size_t index, Canvas* out) {
    Canvas c = Backdrop(301 + static_cast<uint32_t>(index));
    const Page& p = Pages()[index];
    if (index == 0) {
        Canvas name, sub;
        TextStyle bronze = GradientStyle({1.0f, 0.86f, 0.55f, 1}, {0.55f, 0.12f, 0.06f, 1}, {0, 0, 0, 1}, 3, false);
        if (!PaintText(MURLO_FONT_SERIF_BOLD, 140, "MURLO", bronze, &name)) return false;
        if (!PaintText(MURLO_FONT_SERIF, 30, "a descent of thirty floors", SolidStyle({0.8f, 0.72f, 0.6f, 1}, {0, 0, 0, 1}, 1, false), &sub))
            return false;
        c.Draw(name, (W - name.width()) / 2, 170);
        Rule(&c, 345, 200);
        c.Draw(sub, (W - sub.width()) / 2, 365);
    } else {
        Canvas head;
        if (!PaintText(MURLO_FONT_SERIF_BOLD, 40, p.heading,
                       GradientStyle({1.0f, 0.85f, 0.55f, 1}, {0.8f, 0.5f, 0.25f, 1}, {0, 0, 0, 1}, 2, false), &head))
            return false;
        const int lineStep = 46;
        // Three lines make a block of 70 + 3 * 46 = 208, so the heading starts at (600 - 208) / 2
        // = 196 and the lines at 276, 322 and 368. Each further line moves the heading up by 23.
        const int blockH = 70 + static_cast<int>(p.lines.size()) * lineStep;
        int y = (H - blockH) / 2;
        c.Draw(head, (W - head.width()) / 2, y);
        Rule(&c, y + head.height() + 6, 160);
        y += 80;
        for (const char* line : p.lines) {
            Canvas t;
            if (!PaintText(MURLO_FONT_SERIF, 28, line, SolidStyle({0.86f, 0.82f, 0.76f, 1}, {0, 0, 0, 1}, 1, false), &t))
                return false;
            c.Draw(t, (W - t.width()) / 2, y);
            y += lineStep;
        }
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) c.at(x, y).a = 1;
    *out = std::move(c);
    return true;
}

TextStyle ResultStyle() {
    return GradientStyle({1.0f, 0.92f, 0.75f, 1}, {0.85f, 0.25f, 0.15f, 1}, {0.10f, 0.02f, 0.02f, 1}, 3, true);
}

}  // namespace

// The first failed rendering or write ends the run with false; files written before it stay on
// disk.
bool PaintEndingArt(const std::string& outDir) {
    const std::string img = outDir + "/img/";
    for (size_t i = 0; i < Pages().size(); ++i) {
        Canvas page;
        if (!StaffPage(i, &page) || !WritePng(img + "staff/" + std::to_string(i + 1) + ".png", page, false)) return false;
    }
    // Digits of one width: the result page steps them by the width of 0.
    const char* font = MURLO_FONT_SERIF_BOLD;
    const int px = 54;
    // Two passes are needed: the cell width is known only once all ten digits have been rendered,
    // so the masks are kept and padded afterwards. The 8 gives the widest digit 4 pixels on each
    // side.
    int cellW = 0;
    std::vector<Mask> digits;
    for (int d = 0; d <= 9; ++d) {
        Mask m;
        if (!RenderText(font, px, std::to_string(d), &m)) return false;
        cellW = std::max(cellW, m.w + 8);
        digits.push_back(m);
    }
    for (int d = 0; d <= 9; ++d) {
        Mask& m = digits[d];
        // The right pad takes what is left over, so odd gaps still add up to cellW: a digit 25
        // wide in a cell of 40 gets 7 on the left and 8 on the right.
        int left = (cellW - m.w) / 2;
        Canvas g = PaintMask(PadMask(m, left, 4, cellW - m.w - left, 4), ResultStyle());
        if (!WritePng(img + "fonts/genocide/" + std::to_string(d) + ".png", g, true)) return false;
    }
    Mask pct;
    if (!RenderText(font, px, "%", &pct)) return false;
    if (!WritePng(img + "fonts/genocide/percent.png", PaintMask(PadMask(pct, 4, 4, 4, 4), ResultStyle()), true))
        return false;
    // The caption stands at x 200 and must end before the three digits that
    // end at x 550.
    const int room = 550 - 3 * cellW - 200 - 8;
    Mask cap;
    int capPx = 34;
    // With cells of 40 the room is 550 - 120 - 200 - 8 = 222. The size drops by one only when the
    // caption plus its 3 pixel pads is too wide, and the last size tried is 11, whose result is
    // kept whatever its width.
    do {
        if (!RenderLines(font, capPx, {"ENEMIES", "SLAIN"}, capPx + 4, &cap)) return false;
    } while (cap.w + 6 > room && --capPx > 10);
    TextStyle capStyle = GradientStyle({0.95f, 0.85f, 0.70f, 1}, {0.75f, 0.55f, 0.40f, 1}, {0.05f, 0.02f, 0.02f, 1}, 2, true);
    if (!WritePng(img + "fonts/genocide/genocide.png", PaintMask(PadMask(cap, 3, 3, 3, 3), capStyle), true)) return false;
    // The hint stands at x 150 and may be at most 650 wide.
    Canvas hint;
    TextStyle hintStyle = GradientStyle({1.0f, 0.75f, 0.9f, 1}, {0.85f, 0.3f, 0.6f, 1}, {0.05f, 0, 0.03f, 1}, 2, true);
    // Sizes run from 30 down to 11 and the first hint of at most 640 is taken, 10 short of the
    // limit. If none fits, the one at 11 stays in hint.
    for (int hintPx = 30; hintPx > 10; --hintPx) {
        if (!PaintText(MURLO_FONT_SERIF_BOLD, hintPx, "Special mode unlocked: press F on the title", hintStyle, &hint))
            return false;
        if (hint.width() <= 640) break;
    }
    return WritePng(img + "fonts/push-F.png", hint, true);
}

}  // namespace murlo_assets

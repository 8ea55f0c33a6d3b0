// Every generated picture against the rules its loader and the layout code
// rely on: the format libpng hands the game, sizes, transparency windows,
// glyph sets of one size, and the layout rules of the magazine, stock and
// result lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "assets/Manifest.h"
#include "assets/visual/Canvas.h"
#include "shell/PngImage.h"

using namespace murlo_assets;

namespace {

// Each picture is decoded once per process; the caller gets its own copy,
// so what it holds cannot outlive the cache or the file's name.
PngInfo Load(const std::string& rel) {
    static std::map<std::string, PngInfo> cache;
    auto it = cache.find(rel);
    if (it == cache.end()) {
        PngInfo info;
        EXPECT_TRUE(ReadPng(std::string(MURLO_GAME_DIR) + "/" + rel, &info)) << rel;
        it = cache.emplace(rel, std::move(info)).first;
    }
    return it->second;
}

uint8_t Alpha(const PngInfo& p, int x, int y) { return p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + 3]; }

bool IsPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Mean absolute difference between two columns (or rows) of an image.
double EdgeStep(const PngInfo& p, bool columns, int a, int b) {
    double sum = 0;
    const int n = columns ? p.height : p.width;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            int ia = columns ? (i * p.width + a) : (a * p.width + i);
            int ib = columns ? (i * p.width + b) : (b * p.width + i);
            sum += std::abs(p.rgba[ia * 4 + c] - p.rgba[ib * 4 + c]);
        }
    return sum / (n * 3);
}

}  // namespace

TEST(VisualPng, EveryPictureKeepsItsRules) {
    std::map<std::string, std::pair<int, int>> sizeOf, heightOf;
    for (const AssetEntry& e : VisualManifest()) {
        if (e.kind != AssetKind::Png) continue;
        SCOPED_TRACE(e.path);
        const PngInfo& p = Load(e.path);
        ASSERT_GT(p.width, 0);
        EXPECT_EQ(p.bitDepth, 8);
        EXPECT_TRUE(p.colorType == 2 || p.colorType == 6) << "colour type " << p.colorType;
        EXPECT_FALSE(p.hasTrns);
        EXPECT_EQ(p.interlace, 0);
        if (e.width) {
            EXPECT_EQ(p.width, e.width);
        }
        if (e.height) {
            EXPECT_EQ(p.height, e.height);
        }
        if (e.maxWidth) {
            EXPECT_LE(p.width, e.maxWidth);
        }
        if (e.maxHeight) {
            EXPECT_LE(p.height, e.maxHeight);
        }
        if (e.powerOfTwo) {
            EXPECT_TRUE(IsPow2(p.width) && IsPow2(p.height));
        }
        int opaque = 0, clear = 0, partial = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                uint8_t a = Alpha(p, x, y);
                (a == 255 ? opaque : a == 0 ? clear : partial) += 1;
            }
        if (e.opaque) {
            EXPECT_EQ(clear + partial, 0);
        }
        if (!e.opaque) {
            EXPECT_GT(clear, 0) << "an overlay with nothing transparent";
        }
        EXPECT_GT(opaque + partial, 0) << "nothing visible";
        if (e.binaryAlpha) {
            EXPECT_EQ(partial, 0) << "soft alpha where one alpha per pixel is drawn";
        }
        for (int y = e.clearY; y < e.clearY + e.clearH; ++y)
            for (int x = e.clearX; x < e.clearX + e.clearW; ++x)
                ASSERT_EQ(Alpha(p, x, y), 0) << "window pixel " << x << "," << y;
        if (e.emptyRightHalf) {
            for (int y = 0; y < p.height; ++y)
                for (int x = p.width / 2; x < p.width; ++x) ASSERT_EQ(Alpha(p, x, y), 0) << x << "," << y;
        }
        if (!e.sameSize.empty()) {
            auto ins = sizeOf.emplace(e.sameSize, std::make_pair(p.width, p.height));
            EXPECT_EQ(ins.first->second, std::make_pair(p.width, p.height)) << "group " << e.sameSize;
        }
        if (!e.sameHeight.empty()) {
            auto ins = heightOf.emplace(e.sameHeight, std::make_pair(0, p.height));
            EXPECT_EQ(ins.first->second.second, p.height) << "group " << e.sameHeight;
        }
    }
    EXPECT_EQ(sizeOf.count("rounds"), 1u);
    EXPECT_EQ(sizeOf.count("floor-glyph"), 1u);
}

TEST(VisualPng, LayoutRulesOfTheLines) {
    // Eight magazine icons laid from the top right stay right of the gauge.
    const PngInfo& round = Load("img/bullet.png");
    const PngInfo& gauge = Load("img/life-gauge.png");
    EXPECT_LE(gauge.width, 800 - 8 * round.width);
    // The stock line: sign and bullet together no wider than two digits, so the
    // line (bullet, times, three digits) fits in the five digit widths it is given.
    const PngInfo& d0 = Load("img/fonts/spbulletnum/0.png");
    const PngInfo& times = Load("img/fonts/spbulletnum/times.png");
    const PngInfo& bullet = Load("img/fonts/spbulletnum/bullet.png");
    EXPECT_LE(times.width + bullet.width, 2 * d0.width);
    // The floor line ends in F at the screen's edge; B and the digits fit left of it.
    const PngInfo& f = Load("img/fonts/floor/F.png");
    const PngInfo& b = Load("img/fonts/floor/B.png");
    const PngInfo& f0 = Load("img/fonts/floor/0.png");
    EXPECT_GT(800 - f.width / 2 - 2 * f0.width - b.width, 400);
    // The result page: the caption at x 200 ends before the digits that end at 550.
    const PngInfo& cap = Load("img/fonts/genocide/genocide.png");
    const PngInfo& g0 = Load("img/fonts/genocide/0.png");
    const PngInfo& pct = Load("img/fonts/genocide/percent.png");
    EXPECT_LE(200 + cap.width, 550 - 3 * g0.width);
    EXPECT_LE(550 + pct.width, 800);
    EXPECT_LE(300 + g0.height, 380) << "the digits run into the hint below them";
    // The title's items stay inside the screen at (50, 500) and (450, 500).
    EXPECT_LE(450 + Load("img/fonts/continue.png").width, 800);
    EXPECT_LE(500 + Load("img/fonts/new-game.png").height, 600);
    // The hint at (150, 380).
    EXPECT_LE(150 + Load("img/fonts/push-F.png").width, 800);
}

TEST(VisualPng, WallPicturesTileSeamlessly) {
    for (const char* path : {"img/walls/rock.png", "img/walls/rock-floor.png", "img/walls/clay.png",
                             "img/walls/clay-floor.png", "img/walls/lime.png", "img/walls/lime-floor.png",
                             "img/walls/copper.png", "img/walls/copper-floor.png", "img/walls/melpaims.png",
                             "img/walls/melpaims-floor.png"}) {
        SCOPED_TRACE(path);
        const PngInfo& p = Load(path);
        ASSERT_GT(p.width, 8);
        // The step across the wrap must look like a step between neighbours inside.
        double inside = 0;
        for (int i = 1; i < p.width - 1; i += 7) inside += EdgeStep(p, true, i, i + 1);
        inside /= (p.width - 2 + 6) / 7;
        double insideRows = 0;
        for (int i = 1; i < p.height - 1; i += 7) insideRows += EdgeStep(p, false, i, i + 1);
        insideRows /= (p.height - 2 + 6) / 7;
        EXPECT_LT(EdgeStep(p, true, p.width - 1, 0), 2.5 * inside + 2);
        EXPECT_LT(EdgeStep(p, false, p.height - 1, 0), 2.5 * insideRows + 2);
    }
}

TEST(VisualPng, EachWallSetHasItsOwnCharacterAndDarkensWithDepth) {
    // Mean brightness of each set's walls: each deeper set is darker than the one before.
    const char* sets[] = {"rock", "clay", "lime", "copper", "melpaims"};
    double before = 1e9;
    for (const char* set : sets) {
        const PngInfo& p = Load(std::string("img/walls/") + set + ".png");
        double sum = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
        double mean = sum / (p.rgba.size() / 4 * 3);
        EXPECT_LT(mean, before) << set;
        before = mean;
    }
    // The doors are darkened by their material, so they are drawn bright.
    for (const char* door : {"img/walls/door-one.png", "img/walls/door-two.png"}) {
        const PngInfo& p = Load(door);
        double sum = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) sum += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2];
        EXPECT_GT(sum / (p.rgba.size() / 4 * 3), 150) << door;
    }
}

TEST(VisualPng, TitleLightIsOnlyWhereThereIsLight) {
    const PngInfo& light = Load("img/MURLO-title-light.png");
    const PngInfo& title = Load("img/MURLO-title.png");
    ASSERT_EQ(light.rgba.size(), title.rgba.size());
    int lit = 0, brighter = 0;
    for (size_t i = 0; i < light.rgba.size(); i += 4) {
        if (light.rgba[i + 3] == 0) continue;
        ++lit;
        int l = light.rgba[i] + light.rgba[i + 1] + light.rgba[i + 2];
        int t = title.rgba[i] + title.rgba[i + 1] + title.rgba[i + 2];
        if (l >= t) ++brighter;
    }
    // Some, not all, of the screen glows, and the glow never darkens the picture.
    EXPECT_GT(lit, 800 * 600 / 50);
    EXPECT_LT(lit, 800 * 600 / 2);
    EXPECT_EQ(brighter, lit);
}


TEST(VisualPng, EveryPictureLoadsThroughTheGamesReaderAsRgba) {
    for (const AssetEntry& e : VisualManifest()) {
        if (e.kind != AssetKind::Png) continue;
        SCOPED_TRACE(e.path);
        unsigned char* data = nullptr;
        unsigned w = 0, h = 0, rowbytes = 0;
        const std::string path = std::string(MURLO_GAME_DIR) + "/" + e.path;
        ASSERT_EQ(LoadPNG(path.c_str(), &data, &w, &h, &rowbytes), 0);
        const PngInfo& p = Load(e.path);
        EXPECT_EQ(static_cast<int>(w), p.width);
        EXPECT_EQ(static_cast<int>(h), p.height);
        EXPECT_EQ(rowbytes, 4 * w) << "every consumer reads four bytes a pixel";
        EXPECT_EQ(0, std::memcmp(data, p.rgba.data(), p.rgba.size()));
        delete[] data;
    }
}

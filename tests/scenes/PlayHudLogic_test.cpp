// The head-up display's layout and the overlay paints' alpha tables.
#include <vector>

#include <gtest/gtest.h>

#include "scenes/PlayHud.h"

namespace {

// Red climbs from 0 to 192 as life drops from 290 to 145, then green falls in proportion to the
// life left, each truncated: at 200, red is 90 * 192 / 145 = 119; at 100, green is 100 * 192 / 145
// = 132. The cases at 146 and 145 pin the turning point, where both are 192.
TEST(PlayHud, TheLifeBarColourRunsFromGreenThroughYellowToRed) {
    const struct {
        int life, r, g;
    } cases[] = {{290, 0, 192}, {200, 119, 192}, {146, 190, 192}, {145, 192, 192}, {100, 192, 132}, {1, 192, 1}};
    for (const auto& c : cases) {
        const LifeColour colour = LifeBarColour(c.life);
        EXPECT_EQ(colour.r, c.r) << c.life;
        EXPECT_EQ(colour.g, c.g) << c.life;
    }
}

TEST(PlayHud, TheMagazineShowsTheRoundsFromTheRight) {
    for (int weapon = 0; weapon <= 1; weapon++) {
        std::vector<int> icons;
        // With 3 rounds, slots 0 to 2 give the weapon's own icon, 0 or 1, and the other five give
        // 2, the empty slot for either weapon.
        for (int slot = 0; slot < 8; slot++) icons.push_back(MagazineIcon(slot, 3, weapon));
        EXPECT_EQ(icons, (std::vector<int>{weapon, weapon, weapon, 2, 2, 2, 2, 2}));
    }
}

TEST(PlayHud, TheFloorNumberFadesOverItsLastSixtyTurnsAndClosesUpByGlyphWidths) {
    const struct {
        int floorDisp, alpha;
    } fades[] = {{180, 255}, {60, 255}, {59, 250}, {30, 127}, {1, 4}};
    // Below 60 the alpha is floorDisp * 255 / 60, truncated: 59 gives 250 and 30 gives 127.
    for (const auto& f : fades) EXPECT_EQ(FloorNumberAlpha(f.floorDisp), f.alpha) << f.floorDisp;

    // Digits of different widths; B 30, F 24.
    int widths[FONT_GLYPHS] = {40, 20, 41, 39, 38, 37, 36, 35, 34, 33, 30, 24};
    // Glyphs come right to left, and x is a left edge. F starts half its width inside the edge,
    // 800 - 24 / 2 = 788, and each later glyph steps left by its own width, not its neighbour's.
    const std::vector<GlyphPlace> b7f = FloorNumberLayout(7, widths, 800);
    ASSERT_EQ(b7f.size(), 3u);
    EXPECT_EQ(b7f[0].glyph, GLYPH_F);
    EXPECT_EQ(b7f[0].x, 788) << "half of F is off the screen";
    EXPECT_EQ(b7f[1].glyph, 7);
    EXPECT_EQ(b7f[1].x, 788 - 35);
    EXPECT_EQ(b7f[2].glyph, GLYPH_B);
    EXPECT_EQ(b7f[2].x, 788 - 35 - 30);
    // The units digit comes before the tens, so 0 precedes 3 in the list.
    const std::vector<GlyphPlace> b30f = FloorNumberLayout(30, widths, 800);
    ASSERT_EQ(b30f.size(), 4u);
    EXPECT_EQ(b30f[1].glyph, 0);
    EXPECT_EQ(b30f[1].x, 788 - 40);
    EXPECT_EQ(b30f[2].glyph, 3);
    EXPECT_EQ(b30f[2].x, 788 - 40 - 39);
    EXPECT_EQ(b30f[3].x, 788 - 40 - 39 - 30);
}

TEST(PlayHud, TheStockShowsThreeDigitsWithLeadingZerosEndingFiveDigitWidthsIn) {
    int widths[FONT_GLYPHS] = {30, 20, 28, 28, 28, 29, 28, 28, 28, 28, 18, 16};
    const struct {
        int stock;
        std::vector<int> glyphs;  // right to left
    } cases[] = {{5, {5, 0, 0, GLYPH_TIMES, GLYPH_BULLET}},
                 {999, {9, 9, 9, GLYPH_TIMES, GLYPH_BULLET}},
                 {0, {0, 0, 0, GLYPH_TIMES, GLYPH_BULLET}},
                 {105, {5, 0, 1, GLYPH_TIMES, GLYPH_BULLET}}};
    for (const auto& c : cases) {
        const std::vector<GlyphPlace> line = StockLayout(c.stock, widths);
        ASSERT_EQ(line.size(), 5u);
        // Five widths of digit 0, 5 * 30. Other digits have other widths, so a layout measuring
        // from the wrong glyph misses: stock 5 puts its digits at 121, 91 and 61.
        int x = 150;
        for (size_t i = 0; i < line.size(); i++) {
            EXPECT_EQ(line[i].glyph, c.glyphs[i]) << c.stock << " glyph " << i;
            x -= widths[line[i].glyph];
            EXPECT_EQ(line[i].x, x);
        }
    }
}

// The timers run down, so a smaller t is later in the effect. The points sit at the ends and
// middle of each ramp, where truncation shows: the death fade at 159 is 1 * 255 / 80 = 3.
TEST(PlayHud, EveryPaintFollowsItsAlphaTable) {
    const struct {
        const char* paint;
        int (*alpha)(int);
        std::vector<std::pair<int, int>> points;  // t, alpha
    } tables[] = {
        {"stairs fade", StairsFadeAlpha, {{99, 2}, {50, 127}, {2, 249}}},
        {"death fade", DeathFadeAlpha, {{160, 0}, {159, 3}, {81, 251}, {80, 255}, {1, 255}}},
        {"white flash",
         WhiteFlashAlpha,
         {{300, 0}, {260, 127}, {220, 255}, {180, 255}, {179, 253}, {115, 127}, {50, 0}, {49, -1}, {0, -1}}},
        {"final fade", FinalFadeAlpha, {{220, 0}, {170, 127}, {121, 252}, {120, 255}, {1, 255}}},
    };
    for (const auto& table : tables) {
        for (const auto& [t, alpha] : table.points) EXPECT_EQ(table.alpha(t), alpha) << table.paint << " at " << t;
    }
}

TEST(PlayHud, EveryAlphaTableHoldsItsEndsPastThem) {
    const struct {
        const char* paint;
        int (*alpha)(int);
        int clear;  // what a table gives where it paints clear instead (the white flash's -1), else 0
        std::vector<std::pair<int, int>> points;  // t at and past the ends, alpha
    } tables[] = {
        {"stairs fade", StairsFadeAlpha, 0, {{100, 0}, {101, 0}, {400, 0}, {0, 255}, {-1, 255}}},
        {"death fade", DeathFadeAlpha, 0, {{160, 0}, {161, 0}, {300, 0}, {301, 0}, {0, 255}, {-1, 255}}},
        {"white flash", WhiteFlashAlpha, -1, {{300, 0}, {301, 0}, {700, 0}, {0, -1}, {-1, -1}}},
        {"final fade", FinalFadeAlpha, 0, {{220, 0}, {221, 0}, {500, 0}, {0, 255}, {-1, 255}}},
    };
    for (const auto& table : tables) {
        for (const auto& [t, alpha] : table.points) EXPECT_EQ(table.alpha(t), alpha) << table.paint << " at " << t;
        for (int t = -1000; t <= 1000; t++) {
            const int alpha = table.alpha(t);
            // Only the white flash may give -1; for the other tables this skips 0, which is in
            // range anyway. The sweep catches an alpha that runs past 0 to 255 between or beyond
            // the listed points.
            if (alpha == table.clear) continue;
            ASSERT_GE(alpha, 0) << table.paint << " at " << t;
            ASSERT_LE(alpha, 255) << table.paint << " at " << t;
        }
    }
}

}  // namespace

/*
 * Plain arithmetic turns life, ammunition, floor, stock and countdown values into colours, icon
 * numbers, glyph places and alphas. Nothing is drawn here and nothing is kept between calls.
 * Countdowns fall, so in the alpha functions a smaller t is a later moment.
 */
#include "scenes/PlayHud.h"

#include <algorithm>

#include "scenes/PlayRules.h"

LifeColour LifeBarColour(int life) {
    // Green is full above 145 and red is full from there down, so 145 gives (192, 192) and 72
    // gives (192, 95).
    if (life > 145) return {(gamemain_const::MaxHitPoint - life) * 192 / 145, 192};
    return {192, life * 192 / 145};
}

int MagazineIcon(int slot, int ammo, int weapon) {
    if (ammo <= slot) return 2;
    return weapon == 1 ? 1 : 0;
}

int FloorNumberAlpha(int floorDisp) {
    return floorDisp <= gamemain_const::FLOOR_FADE_STAT - 1
               ? floorDisp * 255 / gamemain_const::FLOOR_FADE_STAT
               : 255;
}

std::vector<GlyphPlace> FloorNumberLayout(int floor, const int widths[FONT_GLYPHS], int screenW) {
    std::vector<GlyphPlace> line;
    int x = screenW - widths[GLYPH_F] / 2;
    line.push_back({GLYPH_F, x});
    int rest = floor < 0 ? 0 : floor;
    // The loop runs at least once, so floor 0 still shows a digit. With all widths 20 and a screen
    // of 640, floor 12 puts F at 630, 2 at 610, 1 at 590 and B at 570.
    do {
        const int digit = rest % 10;
        x -= widths[digit];
        line.push_back({digit, x});
        rest /= 10;
    } while (rest > 0);
    x -= widths[GLYPH_B];
    line.push_back({GLYPH_B, x});
    return line;
}

std::vector<GlyphPlace> StockLayout(int stock, const int widths[FONT_GLYPHS]) {
    std::vector<GlyphPlace> line;
    int x = 5 * widths[0];
    int rest = stock < 0 ? 0 : stock;
    for (int i = 0; i < 3; i++) {
        const int digit = rest % 10;
        x -= widths[digit];
        line.push_back({digit, x});
        rest /= 10;
    }
    x -= widths[GLYPH_TIMES];
    line.push_back({GLYPH_TIMES, x});
    x -= widths[GLYPH_BULLET];
    line.push_back({GLYPH_BULLET, x});
    return line;
}

namespace {

// A countdown past its table's start reads as the start, so that no paint
// gets an alpha outside 0..255, which the 8-bit colour would wrap.
int WithinTable(int t, int longest) { return std::clamp(t, 0, longest); }

}  // namespace

int StairsFadeAlpha(int t) {
    t = WithinTable(t, gamemain_const::DOWN_STAIRS_TIME);
    return (100 - t) * 255 / 100;
}

int DeathFadeAlpha(int t) {
    t = WithinTable(t, gamemain_const::DEAD_FADE_TIME);
    return t > 80 ? (160 - t) * 510 / 160 : 255;
}

int WhiteFlashAlpha(int t) {
    t = WithinTable(t, WHITE_FLASH_TIME);
    // White rises from 0 at t 300 to 255 at 220, holds, then falls from 253 at 179 to 0 at 50.
    if (t >= 220) return (300 - t) * 255 / 80;
    if (t >= 180) return 255;
    if (t >= 50) return (t * 255 - 12750) / 130;
    return -1;
}

int FinalFadeAlpha(int t) {
    t = WithinTable(t, FINAL_FADE_TIME);
    return t > 120 ? (220 - t) * 255 / 100 : 255;
}

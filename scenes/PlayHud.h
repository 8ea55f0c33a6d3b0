// The head-up display's layout and the overlay's paints over plain values:
// the life bar's colour, the magazine icons, the floor number and the stock
// digits placed by their glyphs' own widths, and the alpha of every paint at
// each turn of its countdown. GameMain composes and paints with them.
#pragma once

#include <vector>

// Glyph indices of both fonts: 0..9 the digits, then two signs.
const int GLYPH_B = 10;       // floor font: the letter B
const int GLYPH_F = 11;       // floor font: the letter F
const int GLYPH_TIMES = 10;   // stock font: the times sign
const int GLYPH_BULLET = 11;  // stock font: the bullet sign
const int FONT_GLYPHS = 12;

// The life bar's colour on screen, (r, g, 0); full life is green, 145
// yellow, and it reddens as it shrinks.
struct LifeColour {
    int r, g;
};
LifeColour LifeBarColour(int life);

// Which magazine icon slot i (0 rightmost) shows: 0 normal, 1 special, 2 empty.
int MagazineIcon(int slot, int ammo, int weapon);

// The floor number's alpha with floorDisp turns left (> 0): it fades over
// the last 60.
int FloorNumberAlpha(int floorDisp);

struct GlyphPlace {
    int glyph;
    int x;
};
// B, the floor's digits and F, laid from the right: F half off the screen's
// right edge, each glyph left of the one before by its own width.
std::vector<GlyphPlace> FloorNumberLayout(int floor, const int widths[FONT_GLYPHS], int screenW);
// The bullet sign, the times sign and three digits (leading zeros), laid
// from x = 5 digit-0 widths leftward.
std::vector<GlyphPlace> StockLayout(int stock, const int widths[FONT_GLYPHS]);

// Turns of the last boss's white flash and of the final fade to the ending.
const int WHITE_FLASH_TIME = 300;
const int FINAL_FADE_TIME = 220;

// The paints' alpha on screen at countdown t; a t past either end of a
// table reads as that end.
int StairsFadeAlpha(int t);   // black, (100 - t) x 255 / 100
int DeathFadeAlpha(int t);    // red, rising to t 81, opaque from 80 down
int WhiteFlashAlpha(int t);   // white over 300 turns; -1 where it is the clear paint (t < 50)
int FinalFadeAlpha(int t);    // black, rising to t 121, opaque from 120 down

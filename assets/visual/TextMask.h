// Text set with FreeType into coverage masks, and the masks turned into
// pictures: filled, outlined, and with hard alpha where the game's 2D copy
// gives every visible pixel one alpha.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "assets/visual/Canvas.h"

namespace murlo_assets {

struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;  // coverage 0..1, row-major
    float at(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : v[static_cast<size_t>(y) * w + x];
    }
};

// One line of ASCII text at `pixelSize`; the mask is as wide as the pen
// travelled and as tall as the font's ascender to descender. false when the
// font cannot be read (a line on stderr).
bool RenderText(const char* fontPath, int pixelSize, const std::string& text, Mask* out);
// Width in pixels that RenderText would give.
int TextWidth(const char* fontPath, int pixelSize, const std::string& text);

// Splits text at blanks into lines no wider than maxWidth.
std::vector<std::string> WrapText(const char* fontPath, int pixelSize, const std::string& text, int maxWidth);
// Several lines, one under the other `lineStep` pixels apart, each centred.
bool RenderLines(const char* fontPath, int pixelSize, const std::vector<std::string>& lines, int lineStep,
                 Mask* out);

Mask PadMask(const Mask& m, int left, int top, int right, int bottom);
// Grows the covered area by `radius` pixels (a round brush).
Mask Dilate(const Mask& m, float radius);
// Places `src` into `dst` with its top-left at (x, y), keeping the larger coverage.
void Stamp(Mask* dst, const Mask& src, int x, int y);

struct TextStyle {
    // Fill colour at a pixel, from its position within the mask (0..1 each way).
    std::function<Color(float u, float v)> fill;
    Color outline{0, 0, 0, 1};
    float outlineRadius = 0;  // 0: no outline
    bool hardAlpha = false;   // alpha 0 or 255 only; the colour keeps the smoothing
    float threshold = 0.35f;  // the coverage that counts as visible with hardAlpha
};

// A picture of the mask: the outline under the fill. The mask should already
// have room (PadMask) for the outline.
Canvas PaintMask(const Mask& m, const TextStyle& style);

// Convenience: render, pad for the outline, paint.
bool PaintText(const char* fontPath, int pixelSize, const std::string& text, const TextStyle& style,
               Canvas* out, int pad = -1);

TextStyle SolidStyle(Color fill, Color outline, float outlineRadius, bool hardAlpha);
TextStyle GradientStyle(Color top, Color bottom, Color outline, float outlineRadius, bool hardAlpha);

}  // namespace murlo_assets

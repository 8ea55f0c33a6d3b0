// A floating-point RGBA picture that the generator paints on, and the PNG
// files it becomes. Colours are linear 0..1 values; only the writer rounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace murlo_assets {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

Color Mix(const Color& x, const Color& y, float t);
Color Scale(const Color& c, float k);  // colour only, alpha kept

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h, Color fill = {0, 0, 0, 0});

    int width() const { return w_; }
    int height() const { return h_; }
    Color& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Color& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    // Wraps coordinates, for textures that tile.
    const Color& wrap(int x, int y) const;

    void Fill(const Color& c);
    void FillRect(int x0, int y0, int x1, int y1, const Color& c);  // [x0,x1) x [y0,y1)
    // Source-over blend of one pixel, clipped.
    void Blend(int x, int y, const Color& c, float coverage = 1);
    // Copies another canvas at (dx, dy), blending by its alpha.
    void Draw(const Canvas& src, int dx, int dy);

private:
    int w_ = 0, h_ = 0;
    std::vector<Color> px_;
};

// Writes an 8-bit PNG: colour type 6 (RGBA) when withAlpha, else 2 (RGB).
// Never a tRNS chunk, never interlaced. false (after a line on stderr) on failure.
bool WritePng(const std::string& path, const Canvas& image, bool withAlpha);

// What the tests and the contact sheet read back.
struct PngInfo {
    int width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    bool hasTrns = false;
    std::vector<uint8_t> rgba;  // width * height * 4, RGB images get alpha 255
};
bool ReadPng(const std::string& path, PngInfo* info);

// Creates every missing folder of a file's path.
bool MakeParentDirs(const std::string& filePath);

}  // namespace murlo_assets

// PNG files for tests, written with libpng's own writer, and read back with
// libpng's simplified reader as an independent reference.
#pragma once

#include <string>
#include <vector>

namespace murlo_test {

// One PNG to write. `samples` holds one value per sample, row by row, in the
// file's channel order (grey, grey+alpha, RGB, RGBA, or a palette index); for a
// bit depth of 16 each value is 0..65535, below 8 it is 0..(2^depth - 1).
struct PngPicture {
    unsigned width = 1;
    unsigned height = 1;
    int colorType = 6;         // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;   // Adam7
    std::vector<unsigned> samples;
    std::vector<unsigned char> palette;     // R, G, B per entry (colour type 3)
    std::vector<unsigned char> paletteAlpha;  // tRNS of a palette image
    bool hasKey = false;       // tRNS key of a grey or RGB image
    unsigned keyRed = 0, keyGreen = 0, keyBlue = 0, keyGrey = 0;
};

// Writes the PNG; false (with the reason in *error) when libpng refuses it.
bool WritePng(const std::string& path, const PngPicture& picture, std::string* error = nullptr);

// Reads a PNG as 8-bit R, G, B, A through libpng's simplified reader (16-bit
// samples taken as sRGB, so no gamma change); false when it cannot.
bool ReadPngRGBA(const std::string& path, std::vector<unsigned char>* rgba, unsigned* width,
                 unsigned* height);

}  // namespace murlo_test

/*
 * Paints on a grid of float pixels and moves such pictures to and from PNG files. Drawing goes
 * through Blend one pixel at a time, while the fills overwrite. Colours are kept unmultiplied by
 * their alpha, and values outside 0 to 1 may sit in a canvas until WritePng clamps them. WritePng
 * creates the folders it needs first, and both PNG functions release their libpng structures and
 * file through one error branch that libpng jumps back to.
 */
#include "assets/visual/Canvas.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace murlo_assets {

// Alpha is mixed like the colours, and t is not clamped, so values outside 0 to 1 overshoot the
// two ends.
Color Mix(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

Color Scale(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Canvas::Canvas(int w, int h, Color fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

const Color& Canvas::wrap(int x, int y) const {
    // In C++ the remainder keeps the sign of x, hence the corrections below: at width 8, x = -1
    // stays -1 and then becomes 7. The canvas must not be empty, as this would divide by zero.
    x %= w_;
    y %= h_;
    if (x < 0) x += w_;
    if (y < 0) y += h_;
    return at(x, y);
}

void Canvas::Fill(const Color& c) { std::fill(px_.begin(), px_.end(), c); }

// Overwrites alpha too, so a transparent colour erases. A rectangle that is reversed or wholly
// outside paints nothing.
void Canvas::FillRect(int x0, int y0, int x1, int y1, const Color& c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w_);
    y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) at(x, y) = c;
}

void Canvas::Blend(int x, int y, const Color& c, float coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (sa <= 0) return;
    Color& d = at(x, y);
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    // Each colour is weighted by its own alpha, then divided by the combined one. Half-covering
    // white over opaque black gives 0.5 grey; over an empty pixel it stays pure white at alpha
    // 0.5, with no dark fringe.
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

void Canvas::Draw(const Canvas& src, int dx, int dy) {
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) Blend(dx + x, dy + y, src.at(x, y));
}

static uint8_t ToByte(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Rounds to nearest, so 0.5 becomes 128; a plain cast would give 127.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

bool WritePng(const std::string& path, const Canvas& image, bool withAlpha) {
    // Must come before fopen, which does not create folders.
    if (!MakeParentDirs(path)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "murlo-assets: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // On an error in a later libpng call, control returns to this setjmp with a nonzero value and
    // enters the cleanup branch. The null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "murlo-assets: PNG error writing %s\n", path.c_str());
        return false;
    }
    const int channels = withAlpha ? 4 : 3;
    png_init_io(png, f);
    // A fixed compression setting keeps the bytes identical from run to run.
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, image.width(), image.height(), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(image.width()) * channels);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Color& c = image.at(x, y);
            // Pixels are 3 or 4 bytes apart. Without alpha, the stored colour is written as it is,
            // not blended onto a background.
            uint8_t* p = &row[static_cast<size_t>(x) * channels];
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
            if (withAlpha) p[3] = ToByte(c.a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose writes out the last buffered bytes, so a full disk may show only here.
    return std::fclose(f) == 0;
}

// Fills *out only on success; a failure leaves it untouched and prints nothing of its own.
bool ReadPng(const std::string& path, PngInfo* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    PngInfo r;
    // Read before the conversions below are applied, so these fields describe the file itself,
    // while rgba holds the converted pixels.
    r.width = static_cast<int>(png_get_image_width(png, info));
    r.height = static_cast<int>(png_get_image_height(png, info));
    r.bitDepth = png_get_bit_depth(png, info);
    r.colorType = png_get_color_type(png, info);
    r.interlace = png_get_interlace_type(png, info);
    r.hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Normalise anything to 8-bit RGBA so that checks can read every file.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds opaque alpha only where there is none; transparency from a tRNS chunk has already
    // become real alpha through png_set_expand.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the conversions requested above, so it must follow them and come before any row is
    // read.
    png_read_update_info(png, info);
    r.rgba.resize(static_cast<size_t>(r.width) * r.height * 4);
    std::vector<png_bytep> rows(r.height);
    // The row pointers lead into one block, so rgba must not be resized until reading ends.
    for (int y = 0; y < r.height; ++y) rows[y] = &r.rgba[static_cast<size_t>(y) * r.width * 4];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    *out = std::move(r);
    return true;
}

bool MakeParentDirs(const std::string& filePath) {
    // Starts at 1 to skip a leading slash. For a/b/c.png it makes a, then a/b, and leaves the last
    // part alone.
    for (size_t i = 1; i < filePath.size(); ++i) {
        if (filePath[i] != '/') continue;
        std::string dir = filePath.substr(0, i);
        // A folder that already exists counts as success, so calling this again for the same path
        // is harmless.
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "murlo-assets: cannot create %s\n", dir.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace murlo_assets

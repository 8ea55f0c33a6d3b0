/*
 * Turns a picture described as plain sample values into a PNG file, and reads a PNG back as 8-bit
 * RGBA. The write path checks the sample count first, then opens the file, creates libpng's
 * structures and hands them to a helper, where libpng's errors end as a false return. The buffers
 * belong to the caller of that helper, and the structures and the file are released on success and
 * failure alike. Reading shares nothing with writing and goes through libpng's simplified API.
 */
#include "support/PngFixture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace murlo_test {

namespace {

int ChannelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette index
    }
}

// What the writer allocates; it lives outside the setjmp frame, so libpng's
// error jump skips no destructor.
struct WriteBuffers {
    std::vector<png_color> colors;
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> pointers;
};

// Any libpng call below may fail by jumping back to the setjmp, which then returns nonzero and
// makes the result false.
bool WriteRows(png_structp png, png_infop info, FILE* fp, const PngPicture& picture, WriteBuffers* b) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Three bytes make one entry and an incomplete last one is dropped: 7 bytes give 2
        // colours.
        b->colors.resize(picture.palette.size() / 3);
        for (size_t i = 0; i < b->colors.size(); ++i) {
            b->colors[i] = {picture.palette[i * 3], picture.palette[i * 3 + 1], picture.palette[i * 3 + 2]};
        }
        png_set_PLTE(png, info, b->colors.data(), static_cast<int>(b->colors.size()));
        if (!picture.paletteAlpha.empty()) {
            png_set_tRNS(png, info, picture.paletteAlpha.data(),
                         static_cast<int>(picture.paletteAlpha.size()), nullptr);
        }
    } else if (picture.hasKey) {
        // A grey image uses only the gray field and an RGB one only the other three, so all four
        // can be filled without asking which it is.
        png_color_16 key{};
        key.red = static_cast<png_uint_16>(picture.keyRed);
        key.green = static_cast<png_uint_16>(picture.keyGreen);
        key.blue = static_cast<png_uint_16>(picture.keyBlue);
        key.gray = static_cast<png_uint_16>(picture.keyGrey);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (picture.bitDepth < 8) {
        png_set_packing(png);  // one sample per byte in, packed bits out
    }

    const int channels = ChannelsOf(picture.colorType);
    const size_t perRow = static_cast<size_t>(picture.width) * channels;
    const size_t bytesPerSample = picture.bitDepth == 16 ? 2 : 1;
    // A 16-bit RGB row 3 pixels wide has 9 samples and so takes 18 bytes.
    b->rows.assign(picture.height, std::vector<png_byte>(perRow * bytesPerSample));
    for (unsigned y = 0; y < picture.height; ++y) {
        for (size_t i = 0; i < perRow; ++i) {
            const unsigned v = picture.samples.at(y * perRow + i);
            if (bytesPerSample == 2) {
                // 0x1234 is stored as 0x12, then 0x34.
                b->rows[y][i * 2] = static_cast<png_byte>(v >> 8);  // big-endian
                b->rows[y][i * 2 + 1] = static_cast<png_byte>(v & 0xFF);
            } else {
                b->rows[y][i] = static_cast<png_byte>(v);
            }
        }
        // The rows got their final size above, so these pointers stay valid until the image is
        // written.
        b->pointers.push_back(b->rows[y].data());
    }
    // Makes all the Adam7 passes itself when the image is interlaced, which is why it needs every
    // row at once.
    png_write_image(png, b->pointers.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const PngPicture& picture, std::string* error) {
    const size_t expected =
        static_cast<size_t>(picture.width) * picture.height * ChannelsOf(picture.colorType);
    // Checked before the file is opened, so a wrong count leaves an existing file untouched; it
    // also keeps the sample index in WriteRows within range.
    if (picture.samples.size() != expected) {
        if (error) *error = "wrong number of samples";
        return false;
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    WriteBuffers buffers;
    const bool ok = info != nullptr && WriteRows(png, info, fp, picture, &buffers);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    if (!ok && error) *error = "libpng refused the image";
    return ok;
}

bool ReadPngRGBA(const std::string& path, std::vector<unsigned char>* rgba, unsigned* width,
                 unsigned* height) {
    png_image image;
    // The simplified API expects a zeroed structure with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // Set after the header is read, which fills in the file's own format, and before the size is
    // computed, which depends on it: 2 by 3 pixels need 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = image.width;
    *height = image.height;
    return true;
}

}  // namespace murlo_test

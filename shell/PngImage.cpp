// PNG loading, the two software blits of the 2D layers and the texture upload.
#include "shell/PngImage.h"

#include <SDL_opengl.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <new>

namespace {

// Masks of the 2D image convention (see PngImage.h).
const Uint32 kMaskR = 0xFF000000;
const Uint32 kMaskG = 0x00FF0000;
const Uint32 kMaskB = 0x0000FF00;
const Uint32 kMaskA = 0x000000FF;

// The libpng part of LoadPNG, after the signature has been read. Nothing with a
// destructor lives in this frame, and what changes after setjmp is volatile,
// so the error jump leaves it well defined. 0, or -1 after printing.
int ReadPngBody(png_structp png, png_infop info, FILE* fp, unsigned char** data,
                unsigned* width, unsigned* height, unsigned* rowbytes) {
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;

    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        delete[] pixels;
        std::printf("png error\n");
        return -1;
    }

    png_init_io(png, fp);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int depth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);

    // Every user of the buffer reads 4 bytes per pixel, R, G, B, A, so every
    // kind of PNG becomes 8-bit RGBA. Plain 8-bit RGB only gains its opaque
    // alpha byte here; its tRNS key is applied by hand below.
    const bool keyedRgb = (colorType == PNG_COLOR_TYPE_RGB && depth == 8);
    if (!keyedRgb) {
        png_set_expand(png);  // palette to RGB, small grey to 8 bits, tRNS to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where no alpha channel is left
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const size_t rowSize = png_get_rowbytes(png, info);
    if (w == 0 || rowSize != static_cast<size_t>(w) * 4 || rowSize > 0xFFFFFFFFu ||
        h > SIZE_MAX / rowSize) {
        png_error(png, "image too large");
    }

    pixels = new (std::nothrow) unsigned char[rowSize * h];
    rows = new (std::nothrow) png_bytep[h];
    if (pixels == nullptr || rows == nullptr) {
        delete[] rows;
        delete[] pixels;
        std::printf("bad alloc\n");
        return -1;
    }
    for (png_uint_32 i = 0; i < h; ++i) {
        rows[i] = pixels + i * rowSize;
    }

    png_read_image(png, rows);
    png_read_end(png, nullptr);
    delete[] rows;
    rows = nullptr;

    png_color_16p key = nullptr;
    if (keyedRgb && png_get_tRNS(png, info, nullptr, nullptr, &key) != 0 && key != nullptr &&
        key->red <= 255 && key->green <= 255 && key->blue <= 255) {
        const size_t total = rowSize * h;
        const size_t step = rowSize / w;
        for (size_t p = 0; p < total; p += step) {
            if (pixels[p] == key->red && pixels[p + 1] == key->green && pixels[p + 2] == key->blue) {
                pixels[p + 3] = 0;
            }
        }
    }

    *data = pixels;
    *width = w;
    *height = h;
    *rowbytes = static_cast<unsigned>(rowSize);
    return 0;
}

}  // namespace

int LoadPNG(const char* path, unsigned char** data, unsigned* width, unsigned* height,
            unsigned* rowbytes) {
    if (*data != nullptr) {
        std::printf("data is not null\n");
        return -1;
    }
    // A null row size is as fatal as a null width: the caller could not use the buffer.
    if (width == nullptr || height == nullptr || rowbytes == nullptr) {
        std::printf("width_ptr,height_ptr is null\n");
        return -1;
    }

    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        std::printf("file open error\n");
        return -1;
    }

    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, fp) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(fp);
        std::printf("sig_cmp error\n");
        return -1;
    }

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::fclose(fp);
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(fp);
        return -1;
    }

    const int result = ReadPngBody(png, info, fp, data, width, height, rowbytes);
    std::fclose(fp);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

int LoadPNGtoSDLSurface(const char* path, SDL_Surface** out) {
    unsigned char* data = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    unsigned rowbytes = 0;
    if (LoadPNG(path, &data, &width, &height, &rowbytes) != 0) {
        std::printf("png load error:%s\n", path);
        return -1;
    }
    // SDL 1.2 holds the pitch in 16 bits and would silently cut a longer row,
    // leaving a surface whose rows are not where it says they are.
    SDL_Surface* surface = nullptr;
    if (rowbytes > 0xFFFFu) {
        SDL_SetError("Width or height is too large");
    } else {
        surface = SDL_CreateRGBSurfaceFrom(data, static_cast<int>(width), static_cast<int>(height),
                                           static_cast<int>((rowbytes / width) * 8),
                                           static_cast<int>(rowbytes), kMaskR, kMaskG, kMaskB,
                                           kMaskA);
    }
    if (surface == nullptr) {
        std::printf("CreateRGBSurface failure: %s\n", SDL_GetError());
        delete[] data;
        return -1;
    }
    *out = surface;
    return 0;
}

int SDL_AlphaTestBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst,
                             SDL_Rect* dstrect) {
    int sx = 0;
    int sy = 0;
    int sw = src->w;
    int sh = src->h;
    if (srcrect != nullptr) {
        sx = srcrect->x;
        sy = srcrect->y;
        sw = srcrect->w;
        sh = srcrect->h;
    }
    int dx = dstrect != nullptr ? dstrect->x : 0;
    int dy = dstrect != nullptr ? dstrect->y : 0;

    // The destination is clipped only at its right and bottom edges: a
    // negative position draws nothing at all.
    if (dx < 0 || dy < 0) {
        return 0;
    }
    // Clip the source rectangle to the source, keeping each source pixel at
    // the place it would have had, so nothing outside src is ever read.
    if (sx < 0) {
        dx -= sx;
        sw += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        sh += sy;
        sy = 0;
    }
    if (sx + sw > src->w) {
        sw = src->w - sx;
    }
    if (sy + sh > src->h) {
        sh = src->h - sy;
    }
    const int cols = sw < dst->w - dx ? sw : dst->w - dx;
    const int rows = sh < dst->h - dy ? sh : dst->h - dy;
    if (cols <= 0 || rows <= 0) {
        return 0;
    }

    if (SDL_MUSTLOCK(src)) {
        SDL_LockSurface(src);
    }
    if (SDL_MUSTLOCK(dst)) {
        SDL_LockSurface(dst);
    }
    const Uint32* srcPixels = static_cast<const Uint32*>(src->pixels);
    Uint32* dstPixels = static_cast<Uint32*>(dst->pixels);
    const Uint32 alphaBits = src->format->Rmask;  // the alpha byte under the 2D convention
    for (int r = 0; r < rows; ++r) {
        const Uint32* from = srcPixels + static_cast<size_t>(sy + r) * src->w + sx;
        Uint32* to = dstPixels + static_cast<size_t>(dy + r) * dst->w + dx;
        for (int c = 0; c < cols; ++c) {
            if ((from[c] & alphaBits) != 0) {
                to[c] = from[c];
            }
        }
    }
    if (SDL_MUSTLOCK(dst)) {
        SDL_UnlockSurface(dst);
    }
    if (SDL_MUSTLOCK(src)) {
        SDL_UnlockSurface(src);
    }
    return 0;
}

int SDL_AlphaBlendBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, int alpha, SDL_Surface* dst,
                              SDL_Rect* dstrect) {
    SDL_Surface* temporary =
        SDL_CreateRGBSurface(SDL_SWSURFACE, src->w, src->h, 32, kMaskR, kMaskG, kMaskB, kMaskA);
    if (temporary == nullptr) {
        return -1;
    }
    // With the per-surface alpha flag cleared SDL copies all four bytes.
    SDL_SetAlpha(temporary, 0, 0);
    SDL_BlitSurface(src, nullptr, temporary, nullptr);

    if (SDL_MUSTLOCK(temporary)) {
        SDL_LockSurface(temporary);
    }
    const unsigned char value = static_cast<unsigned char>(alpha & 0xFF);
    for (int y = 0; y < temporary->h; ++y) {
        unsigned char* row = static_cast<unsigned char*>(temporary->pixels) +
                             static_cast<size_t>(y) * temporary->pitch;
        for (int x = 0; x < temporary->w; ++x) {
            unsigned char* pixelAlpha = row + static_cast<size_t>(x) * 4 + 3;
            if (*pixelAlpha != 0) {
                *pixelAlpha = value;
            }
        }
    }
    if (SDL_MUSTLOCK(temporary)) {
        SDL_UnlockSurface(temporary);
    }

    SDL_AlphaTestBlitSurface(temporary, srcrect, dst, dstrect);
    SDL_FreeSurface(temporary);
    return 0;
}

namespace MURLO_COMMON {

int SDL_Surface_to_GLTexture(SDL_Surface* surface, unsigned texture) {
    if (surface == nullptr) {
        return -1;
    }
    // An empty surface has nothing to copy (and no bytes per pixel to divide by).
    if (surface->w <= 0 || surface->h <= 0) {
        return 0;
    }
    const GLenum format = (surface->pitch / surface->w == 4) ? GL_RGBA : GL_RGB;

    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface->w, surface->h, format, GL_UNSIGNED_BYTE,
                    surface->pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    return 0;
}

}  // namespace MURLO_COMMON

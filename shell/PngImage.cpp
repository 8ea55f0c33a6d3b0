// PNG loading, the two software blits of the 2D layers and the texture upload.
#include "shell/PngImage.h"

#include "platform/SdlErrorText.h"

#include <SDL_opengl.h>
#include <png.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Masks of the 2D image convention (see PngImage.h).
const Uint32 kMaskR = 0xFF000000;
const Uint32 kMaskG = 0x00FF0000;
const Uint32 kMaskB = 0x0000FF00;
const Uint32 kMaskA = 0x000000FF;

// What a file may make libpng allocate before a pixel is read. The game's
// images are 800 x 600 at most and carry no chunk of any size beside their
// pixels; these stand far above that (no wider row fits a surface's 16-bit
// pitch anyway), and far below what a few hundred bytes declaring a huge
// chunk or picture would otherwise cost.
const png_uint_32 kMostPixelsAcross = 16384;
const png_uint_32 kMostPixelsDown = 16384;
const png_alloc_size_t kLargestChunk = 8u << 20;

// Chunks that mean nothing to a picture's pixels: text, a suggested palette,
// calibrations. libpng reads each into one allocation of the size it
// declares, and one over the limit above draws a warning only; skipped
// unread, each costs a small buffer whatever it declares.
const png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL\0";
const int kSkippedChunkCount = 6;

// One line of a failed load on standard output, unless the load is quiet.
void Say(bool quiet, const char* line) {
    if (!quiet) std::printf("%s\n", line);
}

// libpng's handlers of a quiet load: an error ends the read as libpng's own
// handler does, without a word; a warning is noted (the load then counts as
// failed, so that the caller's own load prints it).
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp png, png_const_charp) { *static_cast<bool*>(png_get_error_ptr(png)) = true; }

// The libpng part of LoadPNG, after the signature has been read. Nothing with a
// destructor lives in this frame, and what changes after setjmp is volatile,
// so the error jump leaves it well defined. 0, or -1 after printing.
int ReadPngBody(png_structp png, png_infop info, FILE* fp, bool quiet, unsigned char** data,
                unsigned* width, unsigned* height, unsigned* rowbytes) {
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;

    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        delete[] pixels;
        Say(quiet, "png error");
        return -1;
    }

    png_init_io(png, fp);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, kMostPixelsAcross, kMostPixelsDown);
    png_set_chunk_malloc_max(png, kLargestChunk);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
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
        Say(quiet, "bad alloc");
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

// The file part of LoadPNG, its arguments checked. A quiet read prints
// nothing and fails on a libpng warning as well.
int ReadPng(const char* path, bool quiet, unsigned char** data, unsigned* width, unsigned* height,
            unsigned* rowbytes) {
    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        Say(quiet, "file open error");
        return -1;
    }

    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, fp) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(fp);
        Say(quiet, "sig_cmp error");
        return -1;
    }

    bool warned = false;
    png_structp png = quiet ? png_create_read_struct(PNG_LIBPNG_VER_STRING, &warned, QuietError, QuietWarning)
                            : png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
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

    int result = ReadPngBody(png, info, fp, quiet, data, width, height, rowbytes);
    std::fclose(fp);
    png_destroy_read_struct(&png, &info, nullptr);
    if (result == 0 && warned) {
        delete[] *data;
        *data = nullptr;
        result = -1;
    }
    return result;
}

// The pictures PreloadPNGs decodes, one thread reading them in order while
// LoadPNG takes them as they are done.
class Preloads {
public:
    ~Preloads() { Stop(); }

    void Start(const char* const* paths, int count) {
        Stop();
        std::lock_guard<std::mutex> hold(mutex_);
        for (int i = 0; i < count; ++i) items_.push_back(Item{paths[i]});
        try {
            worker_ = std::thread(&Preloads::Work, this);
        } catch (const std::system_error&) {
            items_.clear();  // without a thread every picture is read where it is loaded
        }
    }

    // The pixels of `path` when a preload read them whole (waiting for it if
    // it is still reading); each preloaded picture is given out once.
    bool Take(const char* path, unsigned char** data, unsigned* width, unsigned* height, unsigned* rowbytes) {
        std::unique_lock<std::mutex> hold(mutex_);
        for (Item& item : items_) {
            if (item.taken || item.path != path) continue;
            done_.wait(hold, [&item] { return item.done; });
            item.taken = true;
            if (item.data == nullptr) return false;
            *data = item.data;
            *width = item.width;
            *height = item.height;
            *rowbytes = item.rowbytes;
            item.data = nullptr;
            return true;
        }
        return false;
    }

private:
    struct Item {
        std::string path;
        bool done = false;
        bool taken = false;
        unsigned char* data = nullptr;  // null when the read failed or was taken
        unsigned width = 0, height = 0, rowbytes = 0;
    };

    void Work() {
        for (size_t i = 0;; ++i) {
            std::string path;
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (i >= items_.size()) return;
                path = items_[i].path;
            }
            unsigned char* data = nullptr;
            unsigned width = 0, height = 0, rowbytes = 0;
            if (ReadPng(path.c_str(), true, &data, &width, &height, &rowbytes) != 0) data = nullptr;
            {
                std::lock_guard<std::mutex> hold(mutex_);
                Item& item = items_[i];
                item.data = data;
                item.width = width;
                item.height = height;
                item.rowbytes = rowbytes;
                item.done = true;
            }
            done_.notify_all();
        }
    }

    // Waits for the thread and frees what was never taken.
    void Stop() {
        if (worker_.joinable()) worker_.join();
        std::lock_guard<std::mutex> hold(mutex_);
        for (Item& item : items_) delete[] item.data;
        items_.clear();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<Item> items_;
    std::thread worker_;
};

Preloads& ThePreloads() {
    static Preloads preloads;
    return preloads;
}

}  // namespace

void PreloadPNGs(const char* const* paths, int count) { ThePreloads().Start(paths, count); }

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

    if (ThePreloads().Take(path, data, width, height, rowbytes)) return 0;
    return ReadPng(path, false, data, width, height, rowbytes);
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
        SdlErrorText text;
        surface = SDL_CreateRGBSurfaceFrom(data, static_cast<int>(width), static_cast<int>(height),
                                           static_cast<int>((rowbytes / width) * 8),
                                           static_cast<int>(rowbytes), kMaskR, kMaskG, kMaskB,
                                           kMaskA);
        if (surface != nullptr) text.Succeeded();
    }
    if (surface == nullptr) {
        std::printf("CreateRGBSurface failure: %s\n", SDL_GetError());
        delete[] data;
        return -1;
    }
    *out = surface;
    return 0;
}

namespace {

// The part of a blit that lands on the destination, in pixels.
struct BlitSpan {
    int sx, sy;      // first source pixel
    int dx, dy;      // where it lands
    int cols, rows;  // 0 when nothing is drawn
};

// Null rectangles mean the whole source at (0, 0); the width and height of
// dstrect are not used. A negative destination position draws nothing at
// all; the copy is cut at dst's right and bottom edges, and the source
// rectangle is cut to src, each source pixel keeping the place it would have
// had, so nothing outside src is ever read.
BlitSpan ClipBlit(const SDL_Surface* src, const SDL_Rect* srcrect, const SDL_Surface* dst,
                  const SDL_Rect* dstrect) {
    BlitSpan span = {0, 0, 0, 0, 0, 0};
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
    if (dx < 0 || dy < 0) {
        return span;
    }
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
        return span;
    }
    span = {sx, sy, dx, dy, cols, rows};
    return span;
}

// Four pixels at a time (the compiler's generic vectors: SSE2 on x86-64).
typedef Uint32 Pixels4 __attribute__((vector_size(16)));

// The one pixel rule of both blits, straight from source to destination: a
// source pixel with any of `test` bits set is stored as (pixel & keep) | set,
// any other leaves the destination pixel as it was. Whole groups of four are
// chosen lane by lane and written back, so the rows go four pixels at a time.
// Row lengths are in bytes. src and dst must not share pixel memory.
void BlitRows(const SDL_Surface* src, size_t srcRowBytes, SDL_Surface* dst, size_t dstRowBytes,
              const BlitSpan& span, Uint32 test, Uint32 keep, Uint32 set) {
    const unsigned char* srcBytes = static_cast<const unsigned char*>(src->pixels) +
                                    static_cast<size_t>(span.sy) * srcRowBytes +
                                    static_cast<size_t>(span.sx) * 4;
    unsigned char* dstBytes = static_cast<unsigned char*>(dst->pixels) +
                              static_cast<size_t>(span.dy) * dstRowBytes +
                              static_cast<size_t>(span.dx) * 4;
    const Pixels4 test4 = {test, test, test, test};
    const Pixels4 keep4 = {keep, keep, keep, keep};
    const Pixels4 set4 = {set, set, set, set};
    const Pixels4 zero4 = {0, 0, 0, 0};
    const size_t rowBytes = static_cast<size_t>(span.cols) * 4;
    for (int r = 0; r < span.rows; ++r) {
        const unsigned char* from = srcBytes + static_cast<size_t>(r) * srcRowBytes;
        unsigned char* to = dstBytes + static_cast<size_t>(r) * dstRowBytes;
        size_t c = 0;
        for (; c + sizeof(Pixels4) <= rowBytes; c += sizeof(Pixels4)) {
            Pixels4 pixels;
            Pixels4 under;
            std::memcpy(&pixels, from + c, sizeof pixels);
            std::memcpy(&under, to + c, sizeof under);
            const Pixels4 visible = reinterpret_cast<Pixels4>((pixels & test4) != zero4);
            under = (((pixels & keep4) | set4) & visible) | (under & ~visible);
            std::memcpy(to + c, &under, sizeof under);
        }
        for (; c < rowBytes; c += 4) {
            Uint32 pixel;
            std::memcpy(&pixel, from + c, 4);
            if ((pixel & test) != 0) {
                pixel = (pixel & keep) | set;
                std::memcpy(to + c, &pixel, 4);
            }
        }
    }
}

// Locks what SDL requires locked around one pass of BlitRows.
void LockedBlitRows(SDL_Surface* src, size_t srcRowBytes, SDL_Surface* dst, size_t dstRowBytes,
                    const BlitSpan& span, Uint32 test, Uint32 keep, Uint32 set) {
    if (SDL_MUSTLOCK(src)) {
        SDL_LockSurface(src);
    }
    if (SDL_MUSTLOCK(dst)) {
        SDL_LockSurface(dst);
    }
    BlitRows(src, srcRowBytes, dst, dstRowBytes, span, test, keep, set);
    if (SDL_MUSTLOCK(dst)) {
        SDL_UnlockSurface(dst);
    }
    if (SDL_MUSTLOCK(src)) {
        SDL_UnlockSurface(src);
    }
}

}  // namespace

int SDL_AlphaTestBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst,
                             SDL_Rect* dstrect) {
    const BlitSpan span = ClipBlit(src, srcrect, dst, dstrect);
    if (span.cols == 0) {
        return 0;
    }
    // Rows are src->w and dst->w pixels long; SDL's "red" bits are the
    // image's alpha byte under the 2D convention. The pixel goes over whole.
    LockedBlitRows(src, static_cast<size_t>(src->w) * 4, dst, static_cast<size_t>(dst->w) * 4, span,
                   src->format->Rmask, 0xFFFFFFFFu, 0);
    return 0;
}

int SDL_AlphaBlendBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, int alpha, SDL_Surface* dst,
                              SDL_Rect* dstrect) {
    // Read straight from src, so it must be of the 32-bit convention: the
    // pixels are taken as they are, without SDL's conversion.
    if (src->format->BytesPerPixel != 4) {
        return -1;
    }
    const Uint32 value = static_cast<Uint32>(alpha) & 0xFF;
    const BlitSpan span = ClipBlit(src, srcrect, dst, dstrect);
    if (span.cols == 0 || value == 0) {
        return 0;  // an alpha of 0 leaves nothing visible to copy
    }
    // The alpha byte (kMaskR, see PngImage.h) of every visible pixel becomes
    // `value`; src itself stays as it was. Source rows follow its pitch, as
    // SDL's own copy of it did; destination rows are dst->w pixels long as in
    // the alpha-test blit.
    LockedBlitRows(src, src->pitch, dst, static_cast<size_t>(dst->w) * 4, span, kMaskR, ~kMaskR,
                   value << 24);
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

// PNG images and the 2D surfaces the game composes from them.
//
// 2D image convention: every 2D surface is 32 bits per pixel whose memory
// bytes are red, green, blue, alpha, declared to SDL with the masks
// R 0xFF000000, G 0x00FF0000, B 0x0000FF00, A 0x000000FF. SDL's "red" bits
// are therefore the image's alpha byte, and SDL_MapRGBA(format, r, g, b, a)
// shows as red a, green b, blue g, alpha r once uploaded to OpenGL.
#pragma once

#include <SDL.h>

// Reads a PNG into a new[]-allocated buffer of 8-bit R, G, B, A pixels, rows
// top first, rowbytes = 4 x width, owned by the caller (delete[]). Every kind
// of PNG is converted: palettes expanded, grey made RGB, 16-bit samples cut to
// 8, tRNS made alpha; an 8-bit RGB image gains alpha 0xFF, and 0 where a pixel
// equals its tRNS key colour. *data must be null on entry. 0 on success, -1 on
// failure with one line on standard output ("data is not null", "width_ptr,
// height_ptr is null", "file open error", "sig_cmp error", "png error", "bad
// alloc"); a failure leaves *data null and no file open.
int LoadPNG(const char* path, unsigned char** data, unsigned* width, unsigned* height,
            unsigned* rowbytes);

// Starts reading the given PNG files, in order, on a thread of its own, so
// that they are decoded while the caller does other work (the window and
// OpenGL starting). The first LoadPNG of each of these paths then takes its
// pixels from there (waiting for them if need be) instead of reading the
// file; later loads read the file again. A file the thread cannot read
// whole, or that draws a libpng warning, is read by that first LoadPNG as
// usual, with its messages: the thread itself prints nothing. A second call
// waits for the first one's thread and drops what it read and nobody took.
void PreloadPNGs(const char* const* paths, int count);

// Loads a PNG and wraps its pixels in a surface of the 2D convention. The
// surface does not own the pixels: read surface->pixels, free the surface,
// then delete[] the pixels. Callers that blit it with SDL's own blit clear its
// per-surface alpha first (SDL_SetAlpha(surface, 0, 0)). 0, or -1 after
// "png load error:<path>" or "CreateRGBSurface failure: <SDL error>".
int LoadPNGtoSDLSurface(const char* path, SDL_Surface** out);

// Copies the pixels of srcrect (null: all of src) whose alpha byte is not 0 to
// dst at dstrect's x and y (null: 0, 0), replacing what is there, no blending.
// Both surfaces are 32-bit of the 2D convention, and two different surfaces.
// A negative x or y draws nothing; the copy is cut at dst's right and bottom
// edges, and srcrect is cut to src (each pixel kept where it would have gone).
// Always 0.
int SDL_AlphaTestBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst,
                             SDL_Rect* dstrect);

// The same copy with every non-transparent pixel's alpha replaced by the low
// 8 bits of alpha (0 draws nothing), in one pass; src is left as it was. src
// is read as it is, without SDL's colour key or per-surface alpha. 0, or -1
// (nothing drawn) when src is not 32 bits per pixel.
int SDL_AlphaBlendBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, int alpha, SDL_Surface* dst,
                              SDL_Rect* dstrect);

namespace MURLO_COMMON {

// Replaces the top-left w x h texels of an existing texture with the
// surface's pixels (GL_RGBA for 4 bytes per pixel, else GL_RGB); needs the
// current OpenGL context. 0 (an empty surface copies nothing), or -1 for a
// null surface.
int SDL_Surface_to_GLTexture(SDL_Surface* surface, unsigned texture);

}  // namespace MURLO_COMMON

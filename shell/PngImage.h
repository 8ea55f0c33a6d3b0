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
// top first. *data must be null on entry. 0 on success, -1 on failure (one
// line on standard output).
int LoadPNG(const char* path, unsigned char** data, unsigned* width, unsigned* height,
            unsigned* rowbytes);

// Loads a PNG and wraps its pixels in a surface of the 2D convention. The
// surface does not own the pixels: free the surface, then delete[] pixels.
int LoadPNGtoSDLSurface(const char* path, SDL_Surface** out);

// Copies the pixels of srcrect whose alpha byte is not 0 to dst at dstrect's
// position, replacing what is there. Always 0.
int SDL_AlphaTestBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst,
                             SDL_Rect* dstrect);

// The same copy with every non-transparent pixel's alpha replaced by alpha.
// 0, or -1 when the temporary surface cannot be made.
int SDL_AlphaBlendBlitSurface(SDL_Surface* src, SDL_Rect* srcrect, int alpha, SDL_Surface* dst,
                              SDL_Rect* dstrect);

namespace MURLO_COMMON {

// Replaces the top-left w x h texels of an existing texture with the
// surface's pixels. 0, or -1 for a null surface.
int SDL_Surface_to_GLTexture(SDL_Surface* surface, unsigned texture);

}  // namespace MURLO_COMMON

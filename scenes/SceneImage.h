// The 2D images a scene composes: loaded from PNG files and freed with
// their pixel buffers.
#pragma once

#include <SDL.h>

// Loads a PNG into *out and clears its SDL alpha flag, so that SDL's own
// copies keep all four bytes. False on failure ("png load error:" printed),
// *out untouched.
bool LoadSceneImage(const char* path, SDL_Surface** out);

// Frees an image loaded by LoadSceneImage: the surface, then the pixel
// buffer it wraps. Clears *image; nothing when it is null.
void FreeSceneImage(SDL_Surface** image);

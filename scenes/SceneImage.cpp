/*
 * Loads PNG surfaces and frees them together with their separately allocated pixels.
 */
#include "scenes/SceneImage.h"

#include "shell/PngImage.h"

bool LoadSceneImage(const char* path, SDL_Surface** out) {
    if (LoadPNGtoSDLSurface(path, out) != 0) return false;
    SDL_SetAlpha(*out, 0, 0);
    return true;
}

void FreeSceneImage(SDL_Surface** image) {
    if (*image == nullptr) return;
    // Fetched first, because SDL_FreeSurface destroys the struct that holds the pointer.
    unsigned char* pixels = static_cast<unsigned char*>((*image)->pixels);
    SDL_FreeSurface(*image);
    delete[] pixels;
    *image = nullptr;
}

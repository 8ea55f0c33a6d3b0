/*
 * Brings SDL's input grab in line with the wanted state, asking SDL for the current one rather
 * than storing it.
 */
#include "platform/PointerGrab.h"

#include <SDL.h>

void UpdatePointerGrab(bool looking) {
    const Uint8 shown = SDL_APPACTIVE | SDL_APPINPUTFOCUS;
    const bool grab = looking && (SDL_GetAppState() & shown) == shown;
    if (grab != PointerGrabbed()) SDL_WM_GrabInput(grab ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

bool PointerGrabbed() { return SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON; }

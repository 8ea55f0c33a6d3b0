/*
 * Turns a window close into the quit scene id for every caller.
 */
#include "shell/MurloCommon.h"

#include <SDL.h>

#include "shell/SceneIds.h"

namespace MURLO_COMMON {

int defaultEvent(SDL_Event* event, int next) {
    if (event->type == SDL_QUIT) return SCENE_QUIT;
    return next;
}

}  // namespace MURLO_COMMON

#include "scenes/Endrole.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "shell/MurloCommon.h"
#include "shell/SceneIds.h"

Endrole::Endrole() : initialized(false), total(0), kills(0) {}

int Endrole::Init(int /*w*/, int /*h*/, int total, int kills) {
    if (initialized) Finalize();
    this->total = total;
    this->kills = kills;
    initialized = true;
    return 0;
}

int Endrole::Action(int current) {
    int next = current;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            return SCENE_TITLE;
        }
        next = MURLO_COMMON::defaultEvent(&event, next);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    return next;
}

void Endrole::Finalize() {
    if (!initialized) return;
    initialized = false;
}

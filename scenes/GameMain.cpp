#include "scenes/GameMain.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "shell/MurloCommon.h"
#include "shell/SceneIds.h"

GameMain::GameMain() : initialized(false), floor(1), spMode(false), total(0), kills(0) {}

int GameMain::Init(int /*w*/, int /*h*/, int floor, bool spMode, int total, int kills) {
    if (initialized) Finalize();
    this->floor = floor;
    this->spMode = spMode;
    this->total = total;
    this->kills = kills;
    initialized = true;
    return 0;
}

int GameMain::Action(int current) {
    int next = current;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            return SCENE_TITLE;
        }
        next = MURLO_COMMON::defaultEvent(&event, next);
        if (next == SCENE_QUIT) break;  // a quit request ends the polling
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    return next;
}

void GameMain::Finalize() {
    if (!initialized) return;
    initialized = false;
}

int GameMain::GetFloor() { return floor; }

void GameMain::getKillData(int* total, int* kills) {
    *total = this->total;
    *kills = this->kills;
}

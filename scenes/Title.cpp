#include "scenes/Title.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "shell/MurloCommon.h"
#include "shell/SceneIds.h"

namespace {

// The clickable band along the bottom of the screen, split in two halves.
const int kBandTop = 500;
const int kBandSplit = 400;

}  // namespace

Title::Title()
    : initialized(false), continueAvailable(false), spUnlocked(false), useContinue(false), spMode(false) {}

int Title::Init(int /*w*/, int /*h*/, bool continueAvailable, bool spUnlocked) {
    if (initialized) Finalize();
    this->continueAvailable = continueAvailable;
    this->spUnlocked = spUnlocked;
    useContinue = false;
    spMode = false;
    initialized = true;
    return 0;
}

int Title::Action(int current) {
    int next = current;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            return SCENE_QUIT;  // the rest stays queued; nothing is drawn
        }
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (event.button.button == SDL_BUTTON_LEFT && event.button.y >= kBandTop) {
                if (event.button.x < kBandSplit) {
                    useContinue = false;
                    next = SCENE_PLAY;
                } else if (continueAvailable) {
                    useContinue = true;
                    next = SCENE_PLAY;
                }
            }
            continue;
        }
        next = MURLO_COMMON::defaultEvent(&event, next);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    return next;
}

void Title::Finalize() {
    if (!initialized) return;
    initialized = false;
}

bool Title::getUseContinue() { return useContinue; }

bool Title::getUseSpMode() { return spMode; }

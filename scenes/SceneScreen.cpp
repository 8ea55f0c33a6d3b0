/*
 * Sets the OpenGL state for flat layered drawing once, then resets the model-view and clears at
 * the start of each frame.
 */
#include "scenes/SceneScreen.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "shell/PlainDrawing.h"

void SetUp2DScreen(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    // An 800 x 600 screen puts the pointer at 400, 300.
    SDL_WarpMouse(static_cast<Uint16>(w / 2), static_cast<Uint16>(h / 2));
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void Begin2DFrame() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(PlainDrawing() ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}

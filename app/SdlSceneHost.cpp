#include "app/SdlSceneHost.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdio>

#include "platform/Sleep.h"
#include "shell/FramePacing.h"

SdlSceneHost::SdlSceneHost(bool vsync) : vsync_(vsync), lastTicks_(SDL_GetTicks()) {}

void SdlSceneHost::WriteSave(const SaveData& save) {
    // The game goes on without its save: the player only loses progress.
    if (!WriteSaveData(SAVE_FILE_NAME, save)) std::printf("MURLO:%s write error\n", SAVE_FILE_NAME);
}

void SdlSceneHost::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SdlSceneHost::DiscardEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

void SdlSceneHost::ReportErrors() {
    GLenum code = glGetError();
    if (code != GL_NO_ERROR) std::fprintf(stderr, "MURLO: OpenGL error: 0x%x\n", code);
    const char* text = SDL_GetError();
    if (text != nullptr && text[0] != '\0') {
        std::fprintf(stderr, "MURLO: SDL error '%s'\n", text);
        SDL_ClearError();
    }
}

void SdlSceneHost::PaceTurn() {
    if (vsync_) return;
    Sleep(PaceSleepMilliseconds(lastTicks_, SDL_GetTicks()));
    lastTicks_ = SDL_GetTicks();
}

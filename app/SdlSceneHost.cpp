#include "app/SdlSceneHost.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdio>

#include "platform/Sleep.h"
#include "shell/FramePacing.h"

SdlSceneHost::SdlSceneHost() : deadline_(SDL_GetTicks() + TURN_MILLISECONDS) {}

void SdlSceneHost::WriteSave(const SaveData& save) {
    if (keepSave_) return;
    // The game goes on without its save: the player only loses progress.
    if (!WriteSaveData(SAVE_FILE_NAME, save)) std::printf("MURLO:%s write error\n", SAVE_FILE_NAME);
}

void SdlSceneHost::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SdlSceneHost::DiscardEvents() {
    // A quit request (a window close, or SIGTERM) outlives the discard: the
    // player who closes the window while a scene loads still quits, on the
    // next turn, through the scene's own event rule.
    SDL_Event request{};  // SDL_NOEVENT until a quit request is polled
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) request = event;
    }
    if (request.type == SDL_QUIT) SDL_PushEvent(&request);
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
    const PaceStep step = PaceAfterTurn(deadline_, SDL_GetTicks());
    Sleep(step.sleep);
    deadline_ = step.deadline;
}

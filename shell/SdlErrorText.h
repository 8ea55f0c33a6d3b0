// SDL's error text around a call that may leave one behind when it succeeds:
// SDL 2 under sdl12-compat (Debian 13) leaves "Surface doesn't have a
// colorkey" behind every surface it makes, and the turn's error report
// (SdlSceneHost::ReportErrors) would print it as the turn's error. Taken
// before the call, PutBack after its success leaves the text as it was.
#pragma once

#include <SDL.h>

#include <string>

class SdlErrorText {
public:
    SdlErrorText() {
        const char* text = SDL_GetError();
        before_ = text != nullptr ? text : "";
    }
    void PutBack() const {
        if (before_.empty()) {
            SDL_ClearError();
        } else {
            SDL_SetError("%s", before_.c_str());
        }
    }

private:
    std::string before_;
};

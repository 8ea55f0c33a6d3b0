// SDL 1.2 over SDL 2 (sdl12-compat) leaves an error text behind some calls
// that succeed: the first SDL_OpenAudio locks the audio device before there
// is one, a new surface is asked for a colour key it does not have. The
// game reports every error text once a turn (app/SdlSceneHost), so such a
// call, when it succeeds, puts back the text it found; a failure keeps its own.
#pragma once

#include <string>

#include <SDL.h>

class SdlErrorText {
public:
    SdlErrorText() : saved_(SDL_GetError()) {}
    ~SdlErrorText() {
        if (!succeeded_) return;
        if (saved_.empty()) {
            SDL_ClearError();
        } else {
            SDL_SetError("%s", saved_.c_str());
        }
    }
    SdlErrorText(const SdlErrorText&) = delete;
    SdlErrorText& operator=(const SdlErrorText&) = delete;

    // The call succeeded: its error text, if any, is dropped.
    void Succeeded() { succeeded_ = true; }

private:
    std::string saved_;
    bool succeeded_ = false;
};

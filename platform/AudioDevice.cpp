#include "platform/AudioDevice.h"
#include "platform/SdlErrorText.h"

#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

bool OpenMixer() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SdlErrorText text;
    if (Mix_OpenAudio(AudioDevice::FREQUENCY, AUDIO_S16SYS, AudioDevice::CHANNELS, AudioDevice::CHUNK_SAMPLES) != 0)
        return false;
    text.Succeeded();
    return true;
}

// Only the device is closed: the callback is not entered again, and closing
// waits for the audio thread to leave the one it is in. SDL_mixer's own
// records stay, so its channels still hold the effects' chunks to the end,
// as they did while it played.
void CloseAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) return;
    SDL_PauseAudio(1);
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

void AudioDevice::CloseAtExit() {
    static const bool registered = std::atexit(&CloseAudio) == 0;
    (void)registered;
}

bool AudioDevice::IsOpen() {
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

bool AudioDevice::Open() {
    if (IsOpen()) return true;
    if (OpenMixer()) return true;

    std::printf("Sound:no audio device (%s), playing silently\n", SDL_GetError());
    std::fflush(stdout);
    // SDL 1.2 picks its audio driver from the environment when the audio
    // subsystem starts, so the silent driver is named there and the
    // subsystem restarted; SDL_Quit then shuts it down like any other.
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return OpenMixer();
}

/*
 * Loads the player library on the first Init, resolves its entry points into static pointers that
 * every wrapper shares, and unloads it when the last counted Init is undone. Handle, the pointers
 * and LoadCount describe one binding and have to change together. Nothing here takes a lock, so
 * Init, Finalize and Unload belong on one thread.
 */
#include "shell/VBMP3Wrap.h"

#include <SDL.h>
#include <SDL_loadso.h>

#include "platform/AudioDevice.h"
#include "platform/Process.h"
#include "shell/MurloCommon.h"

int VBMP3Wrap::LoadCount = 0;
void* VBMP3Wrap::Handle = nullptr;

VBMP3_INIT_FN VBMP3Wrap::vbmp3_init = nullptr;
VBMP3_FREE_FN VBMP3Wrap::vbmp3_free = nullptr;
VBMP3_OPEN_FN VBMP3Wrap::vbmp3_open = nullptr;
VBMP3_CLOSE_FN VBMP3Wrap::vbmp3_close = nullptr;
VBMP3_GETSTATE_FN VBMP3Wrap::vbmp3_getState = nullptr;
VBMP3_PLAY_FN VBMP3Wrap::vbmp3_play = nullptr;
VBMP3_STOP_FN VBMP3Wrap::vbmp3_stop = nullptr;
VBMP3_SETFADEIN_FN VBMP3Wrap::vbmp3_setFadeIn = nullptr;
VBMP3_SETFADEOUT_FN VBMP3Wrap::vbmp3_setFadeOut = nullptr;
VBMP3_SETVBMP3OPTION_FN VBMP3Wrap::vbmp3_setVbmp3Option = nullptr;
VBMP3_SETDECODEOPTION_FN VBMP3Wrap::vbmp3_setDecodeOption = nullptr;
VBMP3_SETSOFTVOLUME_FN VBMP3Wrap::vbmp3_setSoftVolume = nullptr;
VBMP3_GETSOFTVOLUME_FN VBMP3Wrap::vbmp3_getSoftVolume = nullptr;
VBMP3_GETLASTERRORNO_FN VBMP3Wrap::vbmp3_getLastErrorNo = nullptr;

namespace {

// Read only when a load happens, so a path set while the library is bound waits for the next load.
std::string g_libraryPath;

// The target's own type decides the cast, and nothing checks it against the library's real
// signature. A missing name leaves the target null.
template <typename Fn>
bool Bind(void* handle, const char* name, Fn* target) {
    *target = reinterpret_cast<Fn>(SDL_LoadFunction(handle, name));
    return *target != nullptr;
}

}  // namespace

VBMP3Wrap::VBMP3Wrap() : loaded(0) {}

void VBMP3Wrap::SetLibraryPath(const std::string& path) { g_libraryPath = path; }

std::string VBMP3Wrap::LibraryPath() {
    if (!g_libraryPath.empty()) return g_libraryPath;
    return ProgramDirectory() + "/" + LIBRARY_NAME;
}

// Nothing may point into a library that is no longer loaded: a scene's
// Finalize that ran after a failed bind would jump into unmapped code.
void VBMP3Wrap::Unbind() {
    vbmp3_init = nullptr;
    vbmp3_free = nullptr;
    vbmp3_open = nullptr;
    vbmp3_close = nullptr;
    vbmp3_getState = nullptr;
    vbmp3_play = nullptr;
    vbmp3_stop = nullptr;
    vbmp3_setFadeIn = nullptr;
    vbmp3_setFadeOut = nullptr;
    vbmp3_setVbmp3Option = nullptr;
    vbmp3_setDecodeOption = nullptr;
    vbmp3_setSoftVolume = nullptr;
    vbmp3_getSoftVolume = nullptr;
    vbmp3_getLastErrorNo = nullptr;
}

int VBMP3Wrap::Init() {
    // The library plays on the audio thread until exit; the game, not the
    // library, closes the device there.
    AudioDevice::CloseAtExit();
    if (LoadCount == 0) {
        Handle = SDL_LoadObject(LibraryPath().c_str());
        if (Handle == nullptr) return MURLO_COMMON::GLOBAL_ERROR;
        // The chain stops at the first missing name, with the earlier pointers already set and the
        // later ones still null; that is why a failure below clears them all.
        bool bound = Bind(Handle, "vbmp3_init", &vbmp3_init) && Bind(Handle, "vbmp3_free", &vbmp3_free) &&
                     Bind(Handle, "vbmp3_open", &vbmp3_open) && Bind(Handle, "vbmp3_close", &vbmp3_close) &&
                     Bind(Handle, "vbmp3_getState", &vbmp3_getState) && Bind(Handle, "vbmp3_play", &vbmp3_play) &&
                     Bind(Handle, "vbmp3_stop", &vbmp3_stop) && Bind(Handle, "vbmp3_setFadeIn", &vbmp3_setFadeIn) &&
                     Bind(Handle, "vbmp3_setFadeOut", &vbmp3_setFadeOut) &&
                     Bind(Handle, "vbmp3_setVbmp3Option", &vbmp3_setVbmp3Option) &&
                     Bind(Handle, "vbmp3_setDecodeOption", &vbmp3_setDecodeOption) &&
                     Bind(Handle, "vbmp3_setSoftVolume", &vbmp3_setSoftVolume) &&
                     Bind(Handle, "vbmp3_getSoftVolume", &vbmp3_getSoftVolume) &&
                     Bind(Handle, "vbmp3_getLastErrorNo", &vbmp3_getLastErrorNo);
        if (!bound) {
            SDL_UnloadObject(Handle);
            Handle = nullptr;
            Unbind();
            return MURLO_COMMON::GLOBAL_ERROR;
        }
    }
    loaded = 1;
    // Counts calls, not objects: a second Init without a Finalize between adds one more, while
    // Finalize takes back only one per object.
    ++LoadCount;
    return 0;
}

// With two wrappers bound, the first Finalize takes the count from 2 to 1 and the library stays;
// the second reaches 0 and unloads it. Repeating it on one object does nothing, since loaded is
// already 0.
int VBMP3Wrap::Finalize() {
    if (loaded == 1) {
        loaded = 0;
        if (--LoadCount == 0) Unload();
    }
    return 0;
}

void VBMP3Wrap::Unload() {
    if (Handle != nullptr) SDL_UnloadObject(Handle);
    Handle = nullptr;
    // Needed when Unload is called directly: with a count left at 3, the next Init would skip the
    // load and report success with null pointers.
    LoadCount = 0;
    Unbind();
}

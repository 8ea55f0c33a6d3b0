// The binding of the MP3 player library, shared by every scene that plays
// music or spoken lines.
//
// The library (platform/vbmp3/, "libvbmp3.so") is loaded at run time from
// the directory of the running program, once per process, and its 14 entry
// points are offered as static function pointers. Each scene owns one
// VBMP3Wrap: Init binds (loading the library when no other wrapper holds
// it), then the scene calls the entry points directly:
//
//   VBMP3Wrap* music = new VBMP3Wrap;
//   if (music->Init() != 0) { ... "Gamemain:VBMP3Wrap Load Error" ... }
//   VBMP3Wrap::vbmp3_init();
//   int option[4] = {30, 20, 5, 0};
//   VBMP3Wrap::vbmp3_setVbmp3Option(option);
//   VBMP3_INFORMATION record;
//   if (!(VBMP3Wrap::vbmp3_open("sounds/track.mp3", &record) & 0xFF))
//       printf("Gamemain:BGM Load Error:%d\n", VBMP3Wrap::vbmp3_getLastErrorNo());
//   ...once a frame: int state; if (VBMP3Wrap::vbmp3_getState(&state) == 0) VBMP3Wrap::vbmp3_play();
//   ...at the end: vbmp3_stop(); vbmp3_close(); vbmp3_free(); delete music;
//
// While the library is not bound (before the first Init, after a failed
// one) every pointer is null; a scene that may run its Finalize after a
// failed Init tests a pointer (or its own record of Init's result) first.
//
// Tests load another library in its place with SetLibraryPath, for example
// the recording library of tests/support/RecordingVBMP3.h, and drop the
// binding the scenes leave with Unload.
#pragma once

#include <string>

#include "platform/vbmp3/VBMP3.h"

class VBMP3Wrap {
public:
    // The library's file name, looked up beside the running program.
    static constexpr const char* LIBRARY_NAME = "libvbmp3.so";

    VBMP3Wrap();

    // Binds the library: 0, or -1 (MURLO_COMMON::GLOBAL_ERROR) when the
    // library or one of its 14 entry points is missing. Prints nothing.
    // Loads only when LoadCount is 0; every successful call adds one to it.
    int Init();
    // Undoes this object's Init (if it succeeded); the library is unloaded
    // when LoadCount falls to 0. Always 0.
    int Finalize();

    // For tests: the library file that the next load opens; "" restores the
    // default, LIBRARY_NAME in the running program's directory.
    static void SetLibraryPath(const std::string& path);
    // For tests: unloads the library whatever LoadCount says, so that the
    // next Init loads LibraryPath() afresh, as in a new process. The scenes
    // delete their wrappers without Finalize and so keep the library bound
    // for the whole run; a test that ran them calls this once they are gone
    // (no wrapper still to be finalized may hold the binding).
    static void Unload();
    // The file that the next load opens.
    static std::string LibraryPath();

    int loaded;                    // 1 after this object's successful Init
    static int LoadCount;          // successful Inits not matched by a Finalize
    static void* Handle;           // from SDL_LoadObject, null while unloaded

    static VBMP3_INIT_FN vbmp3_init;
    static VBMP3_FREE_FN vbmp3_free;
    static VBMP3_OPEN_FN vbmp3_open;
    static VBMP3_CLOSE_FN vbmp3_close;
    static VBMP3_GETSTATE_FN vbmp3_getState;
    static VBMP3_PLAY_FN vbmp3_play;
    static VBMP3_STOP_FN vbmp3_stop;
    static VBMP3_SETFADEIN_FN vbmp3_setFadeIn;
    static VBMP3_SETFADEOUT_FN vbmp3_setFadeOut;
    static VBMP3_SETVBMP3OPTION_FN vbmp3_setVbmp3Option;
    static VBMP3_SETDECODEOPTION_FN vbmp3_setDecodeOption;
    static VBMP3_SETSOFTVOLUME_FN vbmp3_setSoftVolume;
    static VBMP3_GETSOFTVOLUME_FN vbmp3_getSoftVolume;
    static VBMP3_GETLASTERRORNO_FN vbmp3_getLastErrorNo;

private:
    static void Unbind();
};

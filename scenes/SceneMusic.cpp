/*
 * Runs one background track through the MP3 library's static calls, with a wrapper object that the
 * caller's pointer owns.
 */
#include "scenes/SceneMusic.h"

#include <cstdio>

#include "shell/MurloCommon.h"
#include "shell/VBMP3Wrap.h"

bool BindScenePlayer(VBMP3Wrap** music, const int options[4]) {
    *music = new VBMP3Wrap;
    if ((*music)->Init() != 0) {
        std::printf("Gamemain:VBMP3Wrap Load Error\n");
        return false;
    }
    VBMP3Wrap::vbmp3_init();
    // The caller's array is const, so the library is handed a local copy.
    int option[4] = {options[0], options[1], options[2], options[3]};
    VBMP3Wrap::vbmp3_setVbmp3Option(option);
    VBMP3Wrap::vbmp3_setSoftVolume(100, 100);
    return true;
}

int StartSceneMusic(VBMP3Wrap** music, const char* path) {
    const int options[4] = {30, 20, 5, 0};
    if (!BindScenePlayer(music, options)) return MURLO_COMMON::GLOBAL_ERROR;
    VBMP3_INFORMATION record;
    // Only the low byte of the result counts: 0x101 would pass as opened, 0x100 as failed.
    if ((VBMP3Wrap::vbmp3_open(path, &record) & 0xFF) == 0) {
        std::printf("Gamemain:BGM Load Error:%d\n", VBMP3Wrap::vbmp3_getLastErrorNo());
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    VBMP3Wrap::vbmp3_play();
    return 0;
}

void LoopSceneMusic() {
    int state = 0;
    if (VBMP3Wrap::vbmp3_getState(&state) == 0) VBMP3Wrap::vbmp3_play();
}

void StopSceneMusic(VBMP3Wrap** music) {
    if (*music == nullptr) return;
    if ((*music)->loaded) {
        VBMP3Wrap::vbmp3_stop();
        VBMP3Wrap::vbmp3_close();
        VBMP3Wrap::vbmp3_free();
    }
    // Reached for a wrapper that never loaded too, so a failed binding does not leak it.
    delete *music;
    *music = nullptr;
}

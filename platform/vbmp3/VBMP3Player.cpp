// The MP3 player library: one track at a time, played by SDL_mixer's music
// stream on the mixer's own audio thread, so every entry point returns at
// once. It shares the process's SDL and SDL_mixer with the game (both link
// the same shared libraries), and with it the one audio device.
//
// Nothing here runs at process exit: the track stays allocated and the
// device open, so exit() while music plays leaves the audio thread nothing
// freed under it.
#include "platform/vbmp3/VBMP3.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/AudioDevice.h"

#define VBMP3_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(sizeof(VBMP3_INFORMATION) == 272, "the information record is 272 bytes");

namespace {

bool g_initialised = false;
Mix_Music* g_track = nullptr;
int g_left = 100;
int g_right = 100;
int g_lastError = VBMP3_ERROR_NONE;

int Fail(int error) {
    g_lastError = error;
    return 0;
}

int Succeed() {
    g_lastError = VBMP3_ERROR_NONE;
    return 1;
}

void ApplyVolume() { Mix_VolumeMusic(std::max(g_left, g_right) * MIX_MAX_VOLUME / 100); }

// SDL_mixer's MP3 decoder accepts any file at load time and only fails while
// playing, so the start of the file is checked for an MPEG audio frame
// header, after an ID3v2 tag if there is one. This is what lets open say at
// once whether the track can be played.
bool IsFrameHeader(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    if (((h[1] >> 3) & 3) == 1) return false;  // reserved version
    if (((h[1] >> 1) & 3) == 0) return false;  // reserved layer
    if ((h[2] >> 4) == 0xF) return false;      // bad bitrate
    if (((h[2] >> 2) & 3) == 3) return false;  // reserved sampling rate
    return true;
}

bool LooksLikeMp3(std::FILE* file) {
    unsigned char head[10];
    if (std::fread(head, 1, sizeof head, file) != sizeof head) return false;
    long offset = 0;
    if (std::memcmp(head, "ID3", 3) == 0) {
        for (int i = 6; i < 10; ++i) {
            if (head[i] & 0x80) return false;  // sizes are 7 bits a byte
        }
        long size = (long(head[6]) << 21) | (long(head[7]) << 14) | (long(head[8]) << 7) | long(head[9]);
        offset = 10 + size + ((head[5] & 0x10) ? 10 : 0);
        if (std::fseek(file, offset, SEEK_SET) != 0) return false;
        if (std::fread(head, 1, 4, file) != 4) return false;
    }
    return IsFrameHeader(head);
}

void ReleaseTrack() {
    if (g_track == nullptr) return;
    Mix_HaltMusic();
    Mix_FreeMusic(g_track);
    g_track = nullptr;
}

}  // namespace

VBMP3_EXPORT int vbmp3_init(void) {
    if (!AudioDevice::Open()) return Fail(VBMP3_ERROR_NO_AUDIO);
    g_initialised = true;
    ApplyVolume();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_free(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    ReleaseTrack();
    g_initialised = false;
    return Succeed();
}

VBMP3_EXPORT int vbmp3_open(const char* path, VBMP3_INFORMATION* info) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (path == nullptr || info == nullptr) return Fail(VBMP3_ERROR_BAD_ARGUMENT);
    ReleaseTrack();
    std::memset(info, 0, sizeof *info);

    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return Fail(VBMP3_ERROR_FILE_MISSING);
    bool mp3 = LooksLikeMp3(file);
    std::fclose(file);
    if (!mp3) return Fail(VBMP3_ERROR_NOT_DECODABLE);

    g_track = Mix_LoadMUS(path);
    if (g_track == nullptr) return Fail(VBMP3_ERROR_NOT_DECODABLE);

    Uint16 format = 0;
    Mix_QuerySpec(&info->frequency, &format, &info->channels);
    info->bits = format & 0xFF;
    return Succeed();
}

VBMP3_EXPORT int vbmp3_close(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (g_track == nullptr) return Fail(VBMP3_ERROR_NOT_OPEN);
    ReleaseTrack();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_getState(int* state) {
    int playing = (g_initialised && g_track != nullptr && Mix_PlayingMusic()) ? 1 : 0;
    if (state != nullptr) *state = playing;
    return playing;
}

VBMP3_EXPORT int vbmp3_play(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (g_track == nullptr) return Fail(VBMP3_ERROR_NOT_OPEN);
    // Mix_PlayMusic always starts from the beginning, halting what played.
    if (Mix_PlayMusic(g_track, 0) != 0) return Fail(VBMP3_ERROR_PLAY_FAILED);
    ApplyVolume();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_stop(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (g_track == nullptr) return Fail(VBMP3_ERROR_NOT_OPEN);
    Mix_HaltMusic();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_setFadeIn(int) { return 0; }

VBMP3_EXPORT int vbmp3_setFadeOut(int) { return 0; }

VBMP3_EXPORT int vbmp3_setVbmp3Option(int* options) {
    return options != nullptr ? Succeed() : Fail(VBMP3_ERROR_BAD_ARGUMENT);
}

VBMP3_EXPORT int vbmp3_setDecodeOption(int* options) {
    return options != nullptr ? Succeed() : Fail(VBMP3_ERROR_BAD_ARGUMENT);
}

VBMP3_EXPORT int vbmp3_setSoftVolume(int left, int right) {
    g_left = std::clamp(left, 0, 100);
    g_right = std::clamp(right, 0, 100);
    // Before init there may be no mixer to tell; init applies the volume.
    if (g_initialised) ApplyVolume();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_getSoftVolume(int* left, int* right) {
    if (left != nullptr) *left = g_left;
    if (right != nullptr) *right = g_right;
    return 1;
}

VBMP3_EXPORT int vbmp3_getLastErrorNo(void) { return g_lastError; }

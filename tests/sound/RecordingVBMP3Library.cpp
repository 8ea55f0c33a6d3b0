// A stand-in for the MP3 player library that plays nothing and records
// every call, so tests can check what a scene asks of the player. It
// exports the 14 entry points of platform/vbmp3/VBMP3.h plus the controls
// below (reached through tests/support/RecordingVBMP3.h).
//
// Its state: an open track becomes "playing" on vbmp3_play and stops on
// vbmp3_stop, vbmp3_close or vbmp3_free; a test ends a track by setting the
// state to 0. Built a second time without vbmp3_getLastErrorNo to test a
// library that lacks an entry point.
#include <cstdio>
#include <string>

#include "platform/vbmp3/VBMP3.h"

#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_journal;
int g_openResult = 1;
int g_lastError = 0;
int g_state = 0;
bool g_open = false;
int g_left = 100;
int g_right = 100;

void Record(const std::string& line) { g_journal += line + "\n"; }

// Numbers go through snprintf: the standard library's integer formatting
// brings a process-unique symbol that keeps the library from ever being
// unloaded, and the tests check that a failed bind really unloads it.
std::string Number(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string Options(const int* o) {
    if (o == nullptr) return " null";
    return " " + Number(o[0]) + " " + Number(o[1]) + " " + Number(o[2]) + " " + Number(o[3]);
}

}  // namespace

// The calls so far, one line each ("vbmp3_open sounds/x.mp3", "vbmp3_play", ...).
RECORDING_EXPORT const char* vbmp3rec_journal(void) { return g_journal.c_str(); }
RECORDING_EXPORT void vbmp3rec_clear(void) { g_journal.clear(); }
// What vbmp3_open returns from now on (1 at first).
RECORDING_EXPORT void vbmp3rec_setOpenResult(int result) { g_openResult = result; }
// What vbmp3_getLastErrorNo returns from now on (0 at first).
RECORDING_EXPORT void vbmp3rec_setLastErrorNo(int error) { g_lastError = error; }
// Sets the playing state (0 ends the track).
RECORDING_EXPORT void vbmp3rec_setState(int state) { g_state = state; }

RECORDING_EXPORT int vbmp3_init(void) {
    Record("vbmp3_init");
    return 1;
}

RECORDING_EXPORT int vbmp3_free(void) {
    Record("vbmp3_free");
    g_open = false;
    g_state = 0;
    return 1;
}

RECORDING_EXPORT int vbmp3_open(const char* path, VBMP3_INFORMATION* info) {
    Record(std::string("vbmp3_open ") + (path != nullptr ? path : "(null)"));
    if (info != nullptr) *info = VBMP3_INFORMATION{};
    g_state = 0;
    g_open = (g_openResult & 0xFF) != 0;
    return g_openResult;
}

RECORDING_EXPORT int vbmp3_close(void) {
    Record("vbmp3_close");
    g_open = false;
    g_state = 0;
    return 1;
}

RECORDING_EXPORT int vbmp3_getState(int* state) {
    Record("vbmp3_getState");
    if (state != nullptr) *state = g_state;
    return g_state;
}

RECORDING_EXPORT int vbmp3_play(void) {
    Record("vbmp3_play");
    if (g_open) g_state = 1;
    return g_open ? 1 : 0;
}

RECORDING_EXPORT int vbmp3_stop(void) {
    Record("vbmp3_stop");
    g_state = 0;
    return 1;
}

RECORDING_EXPORT int vbmp3_setFadeIn(int milliseconds) {
    Record("vbmp3_setFadeIn " + Number(milliseconds));
    return 0;
}

RECORDING_EXPORT int vbmp3_setFadeOut(int milliseconds) {
    Record("vbmp3_setFadeOut " + Number(milliseconds));
    return 0;
}

RECORDING_EXPORT int vbmp3_setVbmp3Option(int* options) {
    Record("vbmp3_setVbmp3Option" + Options(options));
    return 1;
}

RECORDING_EXPORT int vbmp3_setDecodeOption(int* options) {
    Record("vbmp3_setDecodeOption" + Options(options));
    return 1;
}

RECORDING_EXPORT int vbmp3_setSoftVolume(int left, int right) {
    Record("vbmp3_setSoftVolume " + Number(left) + " " + Number(right));
    g_left = left;
    g_right = right;
    return 1;
}

RECORDING_EXPORT int vbmp3_getSoftVolume(int* left, int* right) {
    Record("vbmp3_getSoftVolume");
    if (left != nullptr) *left = g_left;
    if (right != nullptr) *right = g_right;
    return 1;
}

#ifndef RECORDING_VBMP3_WITHOUT_LAST_ERROR
RECORDING_EXPORT int vbmp3_getLastErrorNo(void) {
    Record("vbmp3_getLastErrorNo");
    return g_lastError;
}
#endif

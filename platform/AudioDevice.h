// The one audio device that music and sound effects share.
//
// SDL_mixer is opened once per process, on first use, at 44.1 kHz, stereo,
// 16-bit, and stays open until the process ends, where the game's own exit
// handler closes it (CloseAtExit). When no
// real device can be opened the process falls back to SDL's silent "dummy"
// driver (one line on standard output says so), so the game runs without
// sound instead of quitting.
//
// This file is compiled into the game and into the MP3 player library
// (platform/vbmp3/), which the game loads with SDL_LoadObject. Both link the
// same shared SDL and SDL_mixer, so whether the device is open is asked of
// SDL_mixer itself rather than kept in a variable of either copy.
#pragma once

class AudioDevice {
public:
    static constexpr int FREQUENCY = 44100;
    static constexpr int CHANNELS = 2;
    static constexpr int CHUNK_SAMPLES = 1024;

    // Opens the device unless it is open already. True when SDL_mixer is open
    // (on a real device or on the silent fallback); false only when even the
    // fallback failed, in which case nothing can play.
    static bool Open();

    // True when SDL_mixer is open in this process.
    static bool IsOpen();

    // Has exit() close the audio device, waiting for the audio thread to
    // leave the mixer, before any library's destructor runs: sdl12-compat
    // unloads SDL 2 in its destructor, under an audio thread still running.
    // Once per process is enough; later calls do nothing. Called by the
    // game's own code only, never by the MP3 player library: a handler a
    // loaded library registers runs when that library is unloaded.
    static void CloseAtExit();
};

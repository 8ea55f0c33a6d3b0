// The start-up and the end of the program, shared by both programs and the
// test build of the program: everything main does before the scene loop
// runs, and the one way it ends once SDL has started.
#pragma once

#include <SDL.h>

#include "shell/CommandLine.h"
#include "shell/RunState.h"

struct ProgramStart {
    CommandLine options;
    RunState state;  // from the save file
    // The save file is there but cannot be read: it is kept as it is and
    // this run writes none (SdlSceneHost::KeepSave).
    bool saveUnreadable = false;
};

// The first thing each program does, before it reads or writes any file:
// gives each closed standard descriptor /dev/null, makes a write to a pipe
// nobody reads fail instead of ending the program, and makes the game
// directory, the one that holds the executable, the working directory, so
// the game runs from wherever it was started and keeps its save there.
// Ends the program when that directory cannot be found or entered.
void PrepareProcess();

// Seeds the game's generator, starts SDL (silently without a sound device),
// starts decoding the title's pictures on a thread of their own (see
// Title::PreloadImages), reads the command line, opens the 800 x 600 OpenGL
// mode with `videoFlags`,
// prints the start-up report, sets the caption and reads the save file
// (saying once when it cannot be read). Ends the program itself when SDL or
// the video mode cannot start.
ProgramStart StartProgram(int argc, char** argv, Uint32 videoFlags);

// SDL_Quit, then exit with `status`.
[[noreturn]] void FinalizeProgram(int status);

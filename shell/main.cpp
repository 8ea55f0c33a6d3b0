// The entry of both programs: murlo (full screen) and murlo-windowed differ
// only in MURLO_VIDEO_FLAGS. Starts the program (shell/Program.h) and runs
// the scene loop to the end.
#include <SDL.h>

#include "scenes/Endrole.h"
#include "scenes/GameMain.h"
#include "scenes/Title.h"
#include "shell/Program.h"
#include "shell/SceneLoop.h"
#include "shell/SdlSceneHost.h"

#ifndef MURLO_VIDEO_FLAGS
#define MURLO_VIDEO_FLAGS (SDL_OPENGL)
#endif

int main(int argc, char** argv) {
    ProgramStart start = StartProgram(argc, argv, MURLO_VIDEO_FLAGS);

    // The scenes live for the whole run; the program ends through exit.
    Title title;
    GameMain gameMain;
    Endrole endrole;

    SdlSceneHost host(start.options.vsync);
    SceneLoop<Title, GameMain, Endrole> loop(title, gameMain, endrole, host, start.state);
    FinalizeProgram(loop.Run());
}

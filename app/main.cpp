// The entry of both programs: murlo (full screen) and murlo-windowed differ
// only in MURLO_VIDEO_FLAGS. Starts the program (app/Program.h) and runs
// the scene loop to the end.
#include <SDL.h>

#include "app/Program.h"
#include "app/SceneLoop.h"
#include "app/SdlSceneHost.h"
#include "scenes/Endrole.h"
#include "scenes/GameMain.h"
#include "scenes/Title.h"

#ifndef MURLO_VIDEO_FLAGS
#define MURLO_VIDEO_FLAGS (SDL_OPENGL)
#endif

int main(int argc, char** argv) {
    PrepareProcess();
    ProgramStart start = StartProgram(argc, argv, MURLO_VIDEO_FLAGS);

    // The scenes live for the whole run; the program ends through exit.
    Title title;
    GameMain gameMain;
    Endrole endrole;

    SdlSceneHost host;
    if (start.saveUnreadable) host.KeepSave();
    SceneLoop<Title, GameMain, Endrole> loop(title, gameMain, endrole, host, start.state);
    FinalizeProgram(loop.Run());
}

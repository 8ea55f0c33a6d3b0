// The test build of the program: the real start-up and scene loop over the
// real scenes, behind the seam of Seam.h. Never shipped in the game directory.
#include <SDL.h>

#include <cstdlib>
#include <ctime>

#include "Seam.h"
#include "app/Program.h"
#include "app/SceneLoop.h"
#include "dungeon/DungeonMake.h"
#include "shell/VBMP3Wrap.h"

int main(int argc, char** argv) {
    PrepareProcess();
    seam::Log::Open(std::getenv("MURLO_SEAM_LOG"));
    const char* player = std::getenv("MURLO_SEAM_VBMP3");
    VBMP3Wrap::SetLibraryPath(player != nullptr ? player : MURLO_GAME_DIR "/" + std::string(VBMP3Wrap::LIBRARY_NAME));
    seam::WatchSoundCommands();
    if (const char* seed = std::getenv("MURLO_SEAM_FLOORSEED")) {
        const std::time_t fixed = static_cast<std::time_t>(std::strtoll(seed, nullptr, 10));
        DungeonMake::SetClockSource([fixed] { return fixed; });
    }

    ProgramStart start = StartProgram(argc, argv, SDL_OPENGL);
    seam::SeamTitle title;
    seam::SeamPlay play;
    seam::SeamEnding ending;
    seam::Host host(start.options.vsync, play, std::getenv("MURLO_SEAM_CONTROL"));
    if (start.saveUnreadable) host.KeepSave();
    SceneLoop<seam::SeamTitle, seam::SeamPlay, seam::SeamEnding> loop(title, play, ending, host, start.state);
    host.SetCurrentScene([&loop] { return loop.current(); });
    FinalizeProgram(loop.Run());
}

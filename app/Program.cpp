#include "app/Program.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/Random.h"
#include "scenes/Title.h"
#include "shell/SaveData.h"
#include "shell/SceneIds.h"

namespace {

const int kDepthSize = 16;

// A machine without a sound device must still run the game, silently. SDL
// 1.2 starts without any audio driver when it finds no device (it only
// leaves an error text), so the driver it picked is asked for as well.
bool AudioDriverPresent() {
    char name[32];
    return SDL_AudioDriverName(name, sizeof name) != nullptr;
}

// Without an X display SDL 1.2 goes on to the text-mode drivers (aalib,
// caca, the frame buffer), which fill the terminal with escape sequences and
// still cannot give the game its OpenGL mode. So the game asks for x11
// unless the user named a driver, and says plainly when it cannot connect.
const char kVideoDriver[] = "x11";

bool NoXDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return SDL_WasInit(SDL_INIT_VIDEO) == 0 && driver != nullptr && std::strcmp(driver, kVideoDriver) == 0;
}

// SDL 1.2's full screen is a video mode of the asked size, or the next
// larger one with the window centred on black; the picture and the pointer
// are the window's own. SDL 1.2 over SDL 2 (sdl12-compat) instead draws an
// OpenGL mode into a picture of that size and stretches it over what it
// takes for a desktop-sized window, with the pointer mapped back the same
// way: where no window manager makes the window that size, the picture
// comes out enlarged and cut off, and clicks land elsewhere. Its own switch
// asks for SDL 1.2's way; SDL 1.2 itself knows no such name.
const char kOpenGlScaling[] = "SDL12COMPAT_OPENGL_SCALING";

// Video first, on its own: asked for together, a failed sound start may take
// the video down with it (SDL 2 under sdl12-compat quits every subsystem of a
// failed SDL_Init), and the game would end for want of a sound device.
void StartSdl() {
    setenv("SDL_VIDEODRIVER", kVideoDriver, 0);
    setenv(kOpenGlScaling, "0", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        if (NoXDisplay()) {
            const char* display = std::getenv("DISPLAY");
            if (display == nullptr || *display == '\0') {
                std::fprintf(stderr, "MURLO:no X display could be opened: DISPLAY is not set\n");
            } else {
                std::fprintf(stderr, "MURLO:no X display could be opened at DISPLAY=%s\n", display);
            }
        } else {
            std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        }
        std::exit(1);
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) >= 0 && AudioDriverPresent()) return;
    std::printf("MURLO:no audio device, sound is off\n");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) >= 0 && AudioDriverPresent()) return;
    std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
    std::exit(1);
}

const char* GlText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// An attribute the driver does not know (swap control under Xvfb) leaves
// the output alone, hence the 0 to start from.
int GotAttribute(SDL_GLattr attribute) {
    int got = 0;
    SDL_GL_GetAttribute(attribute, &got);
    return got;
}

void PrintStartupReport(const int colourSize[3]) {
    std::printf("Screen BPP: %d\n", SDL_GetVideoSurface()->format->BitsPerPixel);
    std::printf("\n");
    std::printf("Vendor     : %s\n", GlText(GL_VENDOR));
    std::printf("Renderer   : %s\n", GlText(GL_RENDERER));
    std::printf("Version    : %s\n", GlText(GL_VERSION));
    std::printf("Extensions : %s\n", GlText(GL_EXTENSIONS));
    std::printf("\n");
    std::printf("SDL_GL_RED_SIZE: requested %d, got %d\n", colourSize[0], GotAttribute(SDL_GL_RED_SIZE));
    std::printf("SDL_GL_GREEN_SIZE: requested %d, got %d\n", colourSize[1], GotAttribute(SDL_GL_GREEN_SIZE));
    std::printf("SDL_GL_BLUE_SIZE: requested %d, got %d\n", colourSize[2], GotAttribute(SDL_GL_BLUE_SIZE));
    std::printf("SDL_GL_DEPTH_SIZE: requested %d, got %d\n", kDepthSize, GotAttribute(SDL_GL_DEPTH_SIZE));
    std::printf("SDL_GL_DOUBLEBUFFER: requested 1, got %d\n", GotAttribute(SDL_GL_DOUBLEBUFFER));
    std::printf("SDL_GL_SWAP_CONTROL: requested 1, got %d\n", GotAttribute(SDL_GL_SWAP_CONTROL));
    // An attribute the driver does not know leaves an error text behind; the
    // first turn's error report must show only what went wrong in that turn.
    SDL_ClearError();
}

}  // namespace

void PrepareProcess() {
    OpenClosedStandardDescriptors();
    IgnoreBrokenPipes();
    KeepFreedMemoryForReuse();
    // Without its own directory the game would work in whatever directory it
    // was started from, and write its save there.
    std::string dir;
    if (!FindProgramDirectory(&dir)) {
        std::fprintf(stderr, "MURLO:cannot find the game directory from /proc/self/exe: %s\n", std::strerror(errno));
        std::exit(1);
    }
    if (chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "MURLO:cannot enter the game directory %s: %s\n", dir.c_str(), std::strerror(errno));
        std::exit(1);
    }
}

void FinalizeProgram(int status) {
    SDL_Quit();
    std::exit(status);
}

ProgramStart StartProgram(int argc, char** argv, Uint32 videoFlags) {
    // Each message reaches a pipe or log as it is printed, even if the game is killed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    GameSrand(static_cast<unsigned int>(std::time(nullptr)));
    StartSdl();
    // The title's pictures are decoded on a thread of their own while the
    // window and OpenGL start, after SDL_Init, which a thread begun before it
    // only slowed down.
    Title::PreloadImages();
    ProgramStart start;
    start.options = ParseCommandLine(argc, argv, stdout);

    int bpp = SDL_GetVideoInfo()->vfmt->BitsPerPixel > 8 ? 24 : 8;
    int colourSize[3] = {8, 8, 8};
    if (bpp == 8) {
        colourSize[0] = 3;
        colourSize[1] = 3;
        colourSize[2] = 2;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, colourSize[0]);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, colourSize[1]);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, colourSize[2]);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kDepthSize);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, start.options.vsync ? 1 : 0);

    if (SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, bpp, videoFlags) == nullptr) {
        std::fprintf(stderr, "Couldn't set GL mode: %s\n", SDL_GetError());
        FinalizeProgram(1);
    }
    PrintStartupReport(colourSize);
    SDL_WM_SetCaption("MURLO", "MURLO");
    glViewport(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);

    start.state = RunStateFromSave(ReadSaveData(SAVE_FILE_NAME, &start.saveUnreadable));
    if (start.saveUnreadable) {
        std::printf("MURLO:%s cannot be read: it is kept as it is, and this run is not saved\n", SAVE_FILE_NAME);
    }
    return start;
}

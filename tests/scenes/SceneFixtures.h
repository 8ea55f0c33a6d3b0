// Fixtures of the scene tests: a private copy of the game directory (links
// to the generated files, minus the ones a test leaves out), screenshots of
// a window through xwd, and the generated pictures to compare them with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

namespace scene_test {

// One event as SDL would deliver it: a button pressed at (x, y), a key
// pressed, a quit request (a window close or SIGTERM).
SDL_Event Click(int x, int y, Uint8 button = SDL_BUTTON_LEFT);
SDL_Event Key(SDLKey sym);
SDL_Event Quit();

// Fills `dest` with the game directory's tree: directories made afresh,
// every file a link to the generated one but the programs, which are placed
// there as files of their own (they work where their file lies; this build's
// own, from MURLO_PROGRAM_DIR, where it has them), except the files named in
// `omit`
// (paths relative to the game directory) and any save file. False when the
// game directory cannot be read.
bool MirrorGameDir(const std::string& dest, const std::vector<std::string>& omit = {});

// 8-bit colour of one pixel; alpha is 255 for screenshots.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// A picture in memory, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    bool empty() const { return pixels.empty(); }
    const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A generated PNG, read with the game's own loader (RGB or RGBA).
Picture LoadPicture(const std::string& path);
// The content of an X window of the current DISPLAY, taken with xwd.
Picture GrabWindow(const std::string& windowId);
// The whole screen of the current DISPLAY, as it shows.
Picture GrabScreen();

// Whether `shot` at (x, y) shows `expected`'s pixel at (ex, ey) within
// `tolerance` per channel, allowing the one-texel shift of the layer quad
// (it spans w - 1 pixels for w texels): any of the 3 x 3 neighbours may match.
bool ShowsNear(const Picture& shot, int x, int y, const Picture& expected, int ex, int ey,
               int tolerance);

// Full life on the head-up display of the 800 x 600 game placed at (left,
// top) of `shot`: the bar is green (0, 192, 0) under the gauge's window.
bool ShowsFullLifeBar(const Picture& shot, int left = 0, int top = 0);

// A full magazine of eight normal rounds at the top right of the head-up
// display, as play starts: unlike the life bar, which any enemy that hits
// shortens, only the player's own shots change it, so it shows on every
// floor until the first shot.
bool ShowsFullMagazine(const Picture& shot, int left = 0, int top = 0);
// Whether the pixel at (x, y) of `shot` is black.
bool IsBlackAt(const Picture& shot, int x, int y);
// Grabs the X window `windowId` of the program `program` until a picture of
// the whole 800 x 600 game holds `done`; false when none did within 30 s of
// the time the program had the processor (support/RunWait.h).
bool WaitForWindowPicture(const std::string& windowId, pid_t program, const std::function<bool(const Picture&)>& done);
// Real X input: xdotool with `args`; true when it ended with status 0 within 20 s.
bool RunXdotool(const std::vector<std::string>& args);

// Points of `image` placed at (left, top) on the screen whose whole 3 x 3
// neighbourhood is opaque in it and fully transparent in `light` (so the
// pulsing light layer cannot change them), every `step` pixels.
struct Point {
    int x, y;
};
std::vector<Point> UnlitOpaquePoints(const Picture& image, int left, int top, const Picture& light,
                                     int step);

// The largest absolute 16-bit sample from byte `from` to the end of a raw
// file that SDL's disk audio driver writes.
int PeakFrom(const std::string& rawPath, size_t from);
size_t FileSize(const std::string& path);

// Writes an MP3 of two seconds of digital silence with lame.
bool WriteSilentMp3(const std::string& path);

}  // namespace scene_test

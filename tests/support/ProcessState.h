// What every test leaves of its process, checked after each test so that a
// test binary passes whole, shuffled and one test per process alike.
//
// Installed by the tests' main (TestMain.cpp). Before each test it notes the
// process's state; after it (fixture torn down) it compares and puts back:
//
// - the environment is put back silently: tests may set it freely (SDL
//   drivers, DISPLAY), each starts with the one the binary started with;
// - the random generator starts each test seeded as in a fresh process, with
//   no scripted draws, and no sound-command listener outlives a test;
// - what the test itself must put back fails the test that left it, and is
//   then put back so that the tests after it are not hurt: the working
//   directory, the umask, SDL still initialised, SDL_mixer still open (the game opens
//   it once and never closes it; a fixture quits SDL with QuitSdl of
//   TestSupport.h), the MP3 player library still bound (the scenes keep it
//   bound; VBMP3Wrap::Unload) or another one still chosen, the bullets'
//   shared models still held, a signal's handler or the signal mask
//   changed, plain drawing left on. The one handler put back without a
//   failure is SDL 2's own (under sdl12-compat), which its dummy video
//   driver leaves on a real-time signal from SIGRTMIN+2 up at each init.
#pragma once

#include <gtest/gtest.h>

namespace murlo_test {

// Adds the check to the tests' event listeners (once, before RUN_ALL_TESTS).
void InstallProcessStateGuard();

}  // namespace murlo_test

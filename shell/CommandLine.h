// The command-line words of the game. There is no configuration file: these
// are the only options.
#pragma once

#include <cstdio>

struct CommandLine {
    bool vsync = false;  // "vsync": swap control asked for; the pace stays the game's
};

// Reads every argument after the program name, in order, each compared
// whole and case-sensitively. "fullscreen" prints "MURLO:fullscreen" and
// changes nothing (each program's display mode is fixed); "vsync" prints
// "MURLO:Vertical Synchronization ON". Each occurrence prints its line to
// `out`; other words are ignored silently.
CommandLine ParseCommandLine(int argc, char** argv, std::FILE* out);

// What a program settles about its own process before anything else: where
// its executable lies.
#pragma once

#include <string>

// The directory of the running program's executable, links resolved, so
// the game finds its files from any working directory; "." when /proc
// cannot tell.
std::string ProgramDirectory();

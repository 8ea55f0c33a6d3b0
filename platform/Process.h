// What a program settles about its own process before anything else: where
// its executable lies, and standard descriptors that always lead somewhere.
#pragma once

#include <string>

// The directory of the running program's executable, links resolved, so
// the game finds its files from any working directory; "." when /proc
// cannot tell.
std::string ProgramDirectory();

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. A
// program started with a standard stream closed would otherwise hand that
// number to the first file or connection it opens (the X connection, say),
// and its messages would go there.
void OpenClosedStandardDescriptors();

// What a program settles about its own process before anything else: where
// its executable lies, standard descriptors that always lead somewhere, and
// writes to them that fail rather than end the program.
#pragma once

#include <string>

// Keeps memory the program frees for its next allocations (up to 64 MiB
// freed at the top of the heap). The renderer
// builds each frame in a few megabytes it frees when the frame is done; given
// back to the system every turn, those pages came back through page faults
// in the next one, at times twice the cost of drawing the frame.
void KeepFreedMemoryForReuse();

// The directory of the running program's executable, links resolved, so
// the game finds its files from any working directory. False, with errno
// set, when /proc cannot tell (it is not there, or the path is longer than
// the system's limit).
bool FindProgramDirectory(std::string* dir);

// As FindProgramDirectory; "." when /proc cannot tell.
std::string ProgramDirectory();

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. A
// program started with a standard stream closed would otherwise hand that
// number to the first file or connection it opens (the X connection, say),
// and its messages would go there.
void OpenClosedStandardDescriptors();

// Ignores SIGPIPE for the process: a write to a pipe that nobody reads any
// more (a launcher whose log reader went away) fails, and the game goes on
// without its report and messages, instead of being ended by the first line
// it prints.
void IgnoreBrokenPipes();

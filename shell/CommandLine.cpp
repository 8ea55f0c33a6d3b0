/*
 * Scans the arguments in one pass, echoing each recognised word to the caller's stream and
 * recording only the swap-control request in the returned value.
 */
#include "shell/CommandLine.h"

#include <cstring>

CommandLine ParseCommandLine(int argc, char** argv, std::FILE* out) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "fullscreen") == 0) {
            std::fprintf(out, "MURLO:fullscreen\n");
        }
        if (std::strcmp(argv[i], "vsync") == 0) {
            line.vsync = true;
            std::fprintf(out, "MURLO:Vertical Synchronization ON\n");
        }
    }
    return line;
}

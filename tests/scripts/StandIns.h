// Stand-ins for sudo and apt-get, first on the PATH of a run of a script
// under test: each says on standard error that it ran, notes it in a file and
// fails, so that the run never reaches the machine's package manager, nor
// sudo, whatever the script does.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace script_test {

class StandIns {
public:
    StandIns() {
        made_ = ::mkdir(bin().c_str(), 0755) == 0;
        for (const char* name : {"sudo", "apt-get"}) {
            const std::string path = bin() + "/" + name;
            made_ = made_ &&
                    murlo_test::WriteFile(path, std::string("#!/bin/sh\necho \"stand-in ") + name +
                                                    " ran: $*\" >&2\necho \"" + name + " $*\" >>'" + ran() +
                                                    "'\nexit 97\n") &&
                    ::chmod(path.c_str(), 0755) == 0;
        }
    }
    bool made() const { return made_; }
    std::string bin() const { return dir_ / "bin"; }
    std::string ran() const { return dir_ / "ran"; }  // a line for each stand-in that ran
    // This process's PATH with the stand-ins first.
    std::string Path() const {
        const char* path = std::getenv("PATH");
        return bin() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    }

private:
    murlo_test::TempDir dir_;
    bool made_ = false;
};

}  // namespace script_test

// What is left of a test process when it ends however it ends: a sanitizer's
// abort, a signal, ctest's SIGTERM at its timeout or an exit from deep inside
// a test run no destructor, and its temporary directories would stay behind.
//
// A small watcher process of its own (started once per test process, by the
// tests' main or by the first TempDir) removes them when this process has
// ended: it reads a socket whose other end only this process holds (and the
// children forked from it, until they exec), and the kernel closes that end
// for the dead. It is no child of this process (nothing waits for it or
// counts it) and holds one descriptor here from the start of main on.
//
// It also hears which test runs, and names it on standard error when the
// process ended before its tests' run returned (an _exit, a signal): the
// exit status alone may say nothing of it.
#pragma once

#include <string>

namespace murlo_test {

// Starts the watcher, once per process (a death test's child that GoogleTest
// starts anew gets its own).
void WatchProcessEnd();

// A directory the watcher removes unless this process says it removed it.
void RemoveAtProcessEnd(const std::string& dir);
void RemovedBeforeProcessEnd(const std::string& dir);

// Said by the tests' main: its run of the tests started, a test started or
// ended, the run returned (or its early end was told already).
void NoteRunStarted();
void NoteTestStarted(const std::string& name);
void NoteTestEnded();
void NoteRunReturned();

}  // namespace murlo_test

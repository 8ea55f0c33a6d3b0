// Helpers shared by the tests: a private X display, child processes and
// scratch directories. Nothing here is part of the game.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

namespace murlo_test {

// True in a build under AddressSanitizer (GCC's macro or clang's feature),
// whose allocator stands in for the C library's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

// Starts one Xvfb server for this test process (on the first call) and points
// DISPLAY at it, with SDL's x11 driver and Mesa's software renderer (on every
// call: each test starts with the environment the binary started with, see
// ProcessState.h). Returns the display name (":N"), or "" when Xvfb could
// not be started. The server ends with this process, however it ends short
// of SIGKILL.
std::string EnsureXvfb();
// The process of that server; -1 before EnsureXvfb started it.
pid_t SharedXvfbPid();

// An Xvfb server of a test's own, for a screen unlike the shared one's
// (EnsureXvfb): one screen of width x height. It is stopped and reaped when
// the object goes, in the process that made it, and ends with that process
// as the shared one does.
class XvfbServer {
public:
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or "" when the server could not be started.
    const std::string& display() const { return display_; }
    // Its process; -1 when it could not be started.
    pid_t pid() const { return pid_; }
    // Points this process at it, as EnsureXvfb does at the shared one.
    void Use() const;

private:
    std::string display_;
    pid_t pid_ = -1;
    pid_t owner_ = getpid();
};

// A display for a window: the one DISPLAY names (with SDL's x11 driver),
// else this process's private Xvfb. False when there is none.
bool EnsureDisplay();

// What a fixture that started SDL calls in its TearDown instead of SDL_Quit:
// every sound effect closed, SDL_mixer closed as often as it was opened (the
// game opens it once and never closes it, and SDL_Quit alone would leave it
// thinking it is open over a device that is gone), SDL_Quit, and SIGALRM's
// handler put back as the binary started with it (SDL_Init sets it ignored
// and SDL_Quit leaves it so, for every child started afterwards).
void QuitSdl();

// Keeps the graphics driver that an OpenGL window of this process loaded in
// memory after the window closes, so that a sanitizer build's leak check
// sees what the driver still holds instead of taking it for a leak of ours.
// Call it once a window is open.
void PinGraphicsDriver();

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes away in the process that made it (a child
// forked from it that calls exit() leaves it to its parent), or when that
// process ends without removing it, however it ends (ProcessEnd.h).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    pid_t owner_ = getpid();
};

// Asks `done` every 20 ms until it holds or `timeout` has passed (and once
// more then); true when it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The process's umask, read as it is set (there is no other call for it)
// and left as it was; and a mode or mask as it is written, "0022".
mode_t CurrentUmask();
std::string OctalMode(mode_t mode);

// The fields of /proc/PID/stat after the program's name (state, parent, ...),
// and the name; "" when the process is not there.
std::string ProcessStat(pid_t pid, std::string* name);

// Reads a whole file into a string of bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes bytes to a file, replacing it; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// The names a directory holds, sorted, without "." and "..". A directory
// that cannot be listed gives the one name "<cannot list DIR: why>", so that
// a check of what it holds fails.
std::vector<std::string> ListDir(const std::string& dir);
// The descriptors this process has open, by number: compared before and
// after a call, a descriptor it left open shows.
std::vector<std::string> OpenDescriptors();

// Binds a Unix socket at `path` and closes it: the node stays, with no one
// listening. False (errno set) when it cannot be made.
bool MakeSocket(const std::string& path);

// Puts a program into `dir` as a file of its own (a hard link, or a copy
// across file systems) and returns its path there. The game's programs work
// in the directory their executable lies in, links resolved, so a link to
// the program would run it in the directory of the original. "" on failure.
std::string PlaceProgram(const std::string& program, const std::string& dir);

// A program started in the background, its standard output and error
// captured into files of its own.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv;             // argv[0] is the program path
        std::string cwd;                           // "" keeps the current directory
        std::map<std::string, std::string> env;    // added to (or replacing in) this environment
    };

    explicit ChildProcess(const Options& options);
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Waits for the child to end; true with its exit code (128 + signal when
    // killed by one), false when it did not end in time.
    bool Wait(std::chrono::milliseconds timeout, int* exitCode);
    // Sends SIGKILL and reaps the child.
    void Kill();
    // What the child has printed so far.
    std::string Stdout() const;
    std::string Stderr() const;
    // Waits until the child's standard output contains `text`.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) const;

private:
    int pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    TempDir logs_;
};

// Runs a command to its end with a time limit; returns its exit code, or -1
// when it could not start or did not end in time (it is then killed).
int RunCommand(const ChildProcess::Options& options, std::chrono::milliseconds timeout,
               std::string* out = nullptr, std::string* err = nullptr);

// Finds the id of the first X window whose title is `title` on the current
// DISPLAY (through xdotool); "" when none appears within the timeout.
std::string FindWindow(const std::string& title, std::chrono::milliseconds timeout);

}  // namespace murlo_test

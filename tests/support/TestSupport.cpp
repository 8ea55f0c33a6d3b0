/*
 * Gives tests what they need from outside the process: X servers, child programs, scratch
 * directories and small readers of files and of /proc. The shared server and a test's own one both
 * start through StartXvfbServer, and UseDisplay then points the environment at one of them.
 * FindWindow runs xdotool through RunCommand, which wraps a ChildProcess whose output goes to
 * files in its own TempDir and is read back with ReadFile. Servers and directories remember the
 * process that made them, so a forked copy leaves them alone. Failures come back as an empty
 * string, -1 or false rather than as a test failure.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/AudioDevice.h"
#include "platform/SoundCommand.h"

#include "ProcessEnd.h"

namespace murlo_test {

namespace {

// Above zero only while the shared server runs: EnsureXvfb sets it and StopXvfb puts it back to
// -1.
pid_t g_xvfbPid = -1;
// The process that started it: a child forked from it that calls exit() runs
// the same atexit handler, and must not stop the server its parent uses.
pid_t g_xvfbOwner = -1;

// With a null new action, sigaction only reports the present one and changes nothing.
struct sigaction AlarmAction() {
    struct sigaction action;
    sigaction(SIGALRM, nullptr, &action);
    return action;
}

// Taken before main, before any test started SDL.
const struct sigaction g_alarmAtStart = AlarmAction();

// Waits for the server to be gone after asking it to end, so that no zombie stays behind.
void StopServer(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

void StopXvfb() {
    if (g_xvfbPid > 0 && getpid() == g_xvfbOwner) {
        StopServer(g_xvfbPid);
        g_xvfbPid = -1;
    }
}

// Points this process at the display: the tests' guard puts the environment
// back after every test, so each call sets it again.
void UseDisplay(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The server is started without an authority file, so one named by the surrounding session has
    // no bearing on it.
    unsetenv("XAUTHORITY");
}

// Starts an Xvfb server with one screen of `screen` ("WxHxD") on a free
// display; its pid, and the display's name (":N") in `display`, or -1 when
// it did not start.
pid_t StartXvfbServer(const std::string& screen, std::string* display) {
    int fds[2];
    // Xvfb picks a free display itself and writes its number to the descriptor given with
    // -displayfd; this pipe carries it back.
    if (pipe(fds) != 0) return -1;
    const pid_t parent = getpid();
    // The server goes with this process however it ends, short of SIGKILL:
    // the kernel sends it SIGTERM when the thread that forked it ends. Tests
    // start it from the main thread, whose end is the process's; forked from
    // another thread it would go with that thread, so it is then left to
    // its owner's stop at exit.
    const bool mainThread = gettid() == parent;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        if (mainThread) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The parent may have ended before the call: no signal would come.
            if (getppid() != parent) _exit(127);
        }
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // The write end has no close-on-exec flag, so it stays open in Xvfb under the same number,
        // which is passed as text.
        std::string fd = std::to_string(fds[1]);
        // With -noreset the server keeps its state when its last client leaves, as happens between
        // tests.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", "+extension", "GLX", (char*)nullptr);
        _exit(127);
    }
    // With this copy left open, the read below would never see the end of the pipe if Xvfb died
    // before it wrote a number.
    close(fds[1]);
    std::string number;
    struct pollfd p = {fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Takes one byte at a time up to the newline: '1', '2', '\n' gives "12", and so the display
    // ":12". The 200 ms poll lets a silent server run into the deadline; a closed pipe ends the
    // loop at once.
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 200) > 0) {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0) break;
            if (c == '\n') break;
            number += c;
        }
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    *display = ":" + number;
    return pid;
}

}  // namespace

// The name is stored only on success, so a failed start is tried again on the next call, and the
// exit handler is registered once per started server.
std::string EnsureXvfb() {
    static std::string display;
    if (!display.empty()) {
        UseDisplay(display);
        return display;
    }
    std::string name;
    const pid_t pid = StartXvfbServer("1024x768x24", &name);
    if (pid < 0) return "";
    g_xvfbPid = pid;
    g_xvfbOwner = getpid();
    atexit(StopXvfb);
    display = name;
    UseDisplay(display);
    return display;
}

// In a forked child the owner differs, so it gets -1 although it inherited the pid.
pid_t SharedXvfbPid() { return getpid() == g_xvfbOwner ? g_xvfbPid : -1; }

XvfbServer::XvfbServer(int width, int height) {
    pid_ = StartXvfbServer(std::to_string(width) + "x" + std::to_string(height) + "x24", &display_);
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0 && getpid() == owner_) StopServer(pid_);
}

void XvfbServer::Use() const {
    if (!display_.empty()) UseDisplay(display_);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "murlo-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp writes the chosen name over the X's in the buffer. When it fails, path_ stays empty,
    // which the destructor and ChildProcess both check.
    if (mkdtemp(buf.data()) == nullptr) return;
    path_ = buf.data();
    RemoveAtProcessEnd(path_);
}

TempDir::~TempDir() {
    if (!path_.empty() && getpid() == owner_) {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        RemovedBeforeProcessEnd(path_);
    }
}

std::string PlaceProgram(const std::string& program, const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path placed = fs::path(dir) / fs::path(program).filename();
    std::error_code error;
    fs::create_hard_link(program, placed, error);
    // A hard link cannot cross file systems and does not replace an existing file; the copy does
    // both.
    if (error) {
        error.clear();
        fs::copy_file(program, placed, fs::copy_options::overwrite_existing, error);
    }
    return error ? "" : placed.string();
}

// Asks at least once, even with a timeout of zero. The last call catches a condition that came
// true during the final sleep.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return done();
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string OctalMode(mode_t mode) {
    char text[8];
    // The leading 0 is literal and at least three digits follow: 022 gives "0022" and 0755 gives
    // "0755".
    std::snprintf(text, sizeof text, "0%03o", static_cast<unsigned>(mode));
    return text;
}

std::string ProcessStat(pid_t pid, std::string* name) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself hold spaces and parentheses, so it runs from the first '(' to the last
    // ')'. "12 (a) b) S 1" gives the name "a) b" and returns "S 1". On failure `name` is left
    // untouched.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) return "";
    *name = stat.substr(open + 1, close - open - 1);
    return stat.substr(close + 2);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool MakeSocket(const std::string& path) {
    sockaddr_un address{};
    // The path must leave room for its terminating zero, which the strcpy below relies on.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0) return false;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // close may change errno, so the one from bind is kept for the caller.
    const int error = errno;
    close(listener);
    errno = error;
    return bound == 0;
}

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // An error part way through drops the names read so far, so a partial list never passes for a
    // whole one.
    if (error) return {"<cannot list " + dir + ": " + error.message() + ">"};
    std::sort(names.begin(), names.end());
    return names;
}

// The listing has a descriptor of its own open while it reads, so that number is in the result
// too. Names sort as text: "10" comes before "2".
std::vector<std::string> OpenDescriptors() { return ListDir("/proc/self/fd"); }

// pid_ stays -1, and started() false, without a program, a log directory or a fork. Later failures
// show as the child's exit code: 126 when its files or directory could not be set up, 127 when the
// program could not be run.
ChildProcess::ChildProcess(const Options& options) {
    if (options.argv.empty() || logs_.path().empty()) return;
    std::string outPath = logs_ / "stdout";
    std::string errPath = logs_ / "stderr";
    pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // As a shell in a terminal starts a program: a signal the tests send
        // reaches it even when this process was started with it ignored.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        // Set after the fork, so this process's own environment does not change. A PATH given here
        // also decides where execvp looks.
        for (const auto& kv : options.env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : options.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and destructors copied from the parent, whose resources
        // are not the child's to release.
        _exit(127);
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess() { Kill(); }

// The status is kept once the child is reaped, so later calls return the same code without another
// waitpid. A child ended by SIGKILL (9) gives 137.
bool ChildProcess::Wait(std::chrono::milliseconds timeout, int* exitCode) {
    if (pid_ <= 0) return false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            status_ = status;
            break;
        }
        if (r < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (exitCode) {
        *exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    return true;
}

void ChildProcess::Kill() {
    // A reaped pid may already belong to another process, so it is never signalled again.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        status_ = status;
    }
}

std::string ChildProcess::Stdout() const { return ReadFile(logs_ / "stdout"); }
std::string ChildProcess::Stderr() const { return ReadFile(logs_ / "stderr"); }

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (Stdout().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

int RunCommand(const ChildProcess::Options& options, std::chrono::milliseconds timeout,
               std::string* out, std::string* err) {
    ChildProcess child(options);
    if (!child.started()) return -1;
    int code = -1;
    // On a timeout the output so far is still handed over; the child is killed when `child` goes
    // out of scope.
    bool ended = child.Wait(timeout, &code);
    if (out) *out = child.Stdout();
    if (err) *err = child.Stderr();
    return ended ? code : -1;
}

bool EnsureDisplay() {
    if (std::getenv("DISPLAY") != nullptr) {
        // Keeps a video driver that is already set, unlike UseDisplay.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        return true;
    }
    return !EnsureXvfb().empty();
}

void PinGraphicsDriver() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t at = line.find('/');
        if (at == std::string::npos || line.find("_dri.so") == std::string::npos) continue;
        // RTLD_NOLOAD only finds a library that is already loaded, and RTLD_NODELETE then keeps it
        // in memory for good. A driver mapped in several pieces comes up several times, which does
        // no harm.
        dlopen(line.substr(at).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

std::string FindWindow(const std::string& title, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        std::string out;
        ChildProcess::Options o;
        // xdotool takes the name as a regular expression: the anchors demand the whole title, and
        // special characters in `title` act as a pattern.
        o.argv = {"xdotool", "search", "--name", "^" + title + "$"};
        if (RunCommand(o, std::chrono::seconds(5), &out) == 0) {
            std::istringstream lines(out);
            std::string id;
            if (std::getline(lines, id) && !id.empty()) return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return "";
}

void QuitSdl() {
    if (AudioDevice::IsOpen()) {
        // The effects are closed while the device is still open, before the mixer and SDL go.
        SendSoundCommand("close all");
        while (AudioDevice::IsOpen()) Mix_CloseAudio();
    }
    SDL_Quit();
    sigaction(SIGALRM, &g_alarmAtStart, nullptr);
}

}  // namespace murlo_test

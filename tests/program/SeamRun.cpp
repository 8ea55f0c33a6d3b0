/*
 * Starts the game as a child process, steers it and reads back what it did. Commands are appended
 * to a control file and answers are found by rereading the whole log, so a caller keeps a line
 * index to tell new answers from old ones. Key, pointer and click input goes through xdotool
 * instead, once the window has been found. Start must succeed before the other calls have a
 * process to act on, and one object serves one run, since the end, exit status and window id are
 * remembered and not reset.
 */
#include "SeamRun.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/WindowClose.h"

namespace seam_test {

using namespace std::chrono_literals;

// Sixteen bytes: three 32-bit numbers with the low byte first, the flag, then three zero bytes. A
// total of 300 becomes 2c 01 00 00.
std::string SaveRecord(int floor, int total, int kills, bool spUnlocked) {
    std::string bytes;
    for (int v : {floor, total, kills}) {
        for (int i = 0; i < 4; i++) bytes += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    }
    bytes += static_cast<char>(spUnlocked ? 1 : 0);
    bytes += std::string(3, '\0');
    return bytes;
}

std::string HexOf(const std::string& bytes) {
    std::string hex;
    char two[3];
    for (char c : bytes) {
        // Without the cast a negative char would widen to eight digits, and the three-byte buffer
        // would keep "ff" for 0x80.
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        hex += two;
    }
    return hex;
}

std::string SaveHex(int floor, int total, int kills, bool spUnlocked) {
    return HexOf(SaveRecord(floor, total, kills, spUnlocked));
}

int PlacedOf(const std::string& floorLine) {
    int turn = 0, floor = 0, placed = -1;
    // All three numbers must be read: "12 floor 3 placed 8" gives 8, while a line that stops after
    // the floor gives -1.
    return std::sscanf(floorLine.c_str(), "%d floor %d placed %d", &turn, &floor, &placed) == 3 ? placed : -1;
}

namespace {

// Whether every thread of process `pid` is stopped by a signal, as
// /proc/PID/task/TID/stat tells it ("TID (NAME) STATE ..."; the name may hold
// spaces and parentheses, the state follows the last ')'). False in `*all`
// while any thread still runs; the result is false when /proc could not tell.
// A thread that ended while the list was read is none of them.
bool AllThreadsStopped(int pid, bool* all) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return false;
    bool read = true;
    int threads = 0;
    *all = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string stat = murlo_test::ReadFile(tasks + "/" + name + "/stat");
        // An empty stat counts as an ended thread only if its directory is gone too; otherwise it
        // falls through and makes the whole answer unknown.
        if (stat.empty() && access((tasks + "/" + name).c_str(), F_OK) != 0 && errno == ENOENT) continue;
        const size_t close = stat.rfind(')');
        // The state stands two characters after the last ')': in "81 (a) b) T 1" that is the T.
        if (close == std::string::npos || close + 2 >= stat.size()) {
            read = false;
            break;
        }
        threads++;
        if (stat[close + 2] != 'T') *all = false;
    }
    closedir(dir);
    // With no thread seen, `*all` would still be true, so an empty list must not count as an
    // answer.
    return read && threads > 0;
}

}  // namespace

SeamRun::SeamRun(const std::vector<std::string>& omit) {
    scene_test::MirrorGameDir(dir_.path(), omit);
    program_ = murlo_test::PlaceProgram(MURLO_SEAM_PROGRAM, dir_.path());
}

SeamRun::~SeamRun() {
    // SIGKILL ends a stopped program too.
    if (game_ && !ended_) game_->Kill();
}

bool SeamRun::Start(std::map<std::string, std::string> env, const std::vector<std::string>& args,
                    const std::string& cwd) {
    if (murlo_test::EnsureXvfb().empty() || program_.empty()) return false;
    murlo_test::ChildProcess::Options options;
    // Launcher words come first, so "taskset -c 0" ends up running the program with `args` behind
    // it.
    options.argv = launcher_;
    options.argv.push_back(program_);
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = cwd.empty() ? dir_.path() : cwd;
    options.env = {{"SDL_VIDEODRIVER", "x11"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"MURLO_SEAM_LOG", logs_ / "seam.log"},
                   {"MURLO_SEAM_CONTROL", logs_ / "control"},
                   {"MURLO_SEAM_XSERVER", std::to_string(murlo_test::SharedXvfbPid())}};
    // The caller's values are laid over the defaults and win. Replacing MURLO_SEAM_LOG or
    // MURLO_SEAM_CONTROL would part the program from the files that LogLines and Send use.
    for (const auto& kv : env) options.env[kv.first] = kv.second;
    murlo_test::WriteFile(logs_ / "control", "");
    game_ = std::make_unique<murlo_test::ChildProcess>(options);
    return game_->started();
}

std::vector<std::string> SeamRun::LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(murlo_test::ReadFile(logs_ / "seam.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool SeamRun::Ended() {
    // A wait of 0 ms only polls. Once the end is seen it is latched, and `status_` keeps the exit
    // status for a later Wait.
    if (!ended_ && game_ && game_->Wait(0ms, &status_)) ended_ = true;
    return ended_;
}

murlo_test::ProgramDeadline SeamRun::Deadline(std::chrono::milliseconds bound) {
    murlo_test::ProgramDeadline deadline({Pid(), murlo_test::SharedXvfbPid()}, bound);
    if (!deadline.known() && !Ended() && !waitsUnknown_) {
        waitsUnknown_ = true;
        ADD_FAILURE() << "the kernel does not say how long the game waited for a processor (/proc/PID/task/*/schedstat)";
    }
    return deadline;
}

std::string SeamRun::WaitLog(const std::string& text, std::chrono::milliseconds timeout, size_t from,
                             size_t* index) {
    murlo_test::ProgramDeadline deadline = Deadline(timeout);
    for (;;) {
        // Read the log after the test for the end, so that its last lines count.
        bool ended = Ended();
        std::vector<std::string> lines = LogLines();
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                if (index != nullptr) *index = i;
                return lines[i];
            }
        }
        // Tested after the search, so the log is read at least once however short the timeout.
        if (ended || deadline.Passed()) return "";
        std::this_thread::sleep_for(10ms);
    }
}

std::string SeamRun::Mark(std::chrono::milliseconds timeout) {
    // A fresh number for each mark lets WaitLog search from the first line; the space after the
    // name keeps "m1" from matching "m10".
    std::string name = "m" + std::to_string(++marks_);
    std::ofstream(logs_ / "control", std::ios::app) << "mark " << name << "\n";
    return WaitLog("mark " + name + " ", timeout);
}

bool SeamRun::Send(const std::string& line) {
    std::ofstream control(logs_ / "control", std::ios::app);
    control << line << "\n";
    return static_cast<bool>(control.flush());
}

bool SeamRun::Command(const std::string& line) { return Send(line) && !Mark().empty(); }

std::string SeamRun::State() {
    // Counted before the command is sent, so that an earlier state line is not taken for the
    // answer.
    const size_t from = LogLines().size();
    if (!Command("state")) return "";
    return WaitLog(" state ", 5s, from);
}

// Asks at least once, and gives up at once when a state does not come. The timeout is tested only
// between asks, so the last ask can run past it.
bool SeamRun::AwaitState(const std::string& text, std::chrono::milliseconds timeout) {
    murlo_test::ProgramDeadline deadline = Deadline(timeout);
    do {
        const std::string line = State();
        if (line.empty()) return false;
        if (line.find(text) != std::string::npos) return true;
    } while (!deadline.Passed());
    return false;
}

bool SeamRun::FindWindow() {
    if (window_.empty()) window_ = murlo_test::FindWindow("MURLO", 20s);
    return !window_.empty();
}

bool SeamRun::Key(const std::string& key) {
    if (!FindWindow()) return false;
    murlo_test::ChildProcess::Options options;
    // The key has no window of its own: it goes as real input to whatever has the focus, after the
    // pointer is put inside the game's window.
    options.argv = {"xdotool", "mousemove", "--window", window_, "400", "300", "key", key};
    return murlo_test::RunCommand(options, 20s) == 0;
}

bool SeamRun::Click(int x, int y) {
    if (!FindWindow()) return false;
    murlo_test::ChildProcess::Options options;
    options.argv = {"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click", "1"};
    return murlo_test::RunCommand(options, 20s) == 0;
}

bool SeamRun::Close() {
    // A stopped program could not answer the close request.
    if (stopped_) Continue();
    return FindWindow() && murlo_test::SendWindowClose(window_);
}

bool SeamRun::Flick(int dx, int dy) {
    if (!FindWindow()) return false;
    murlo_test::ChildProcess::Options options;
    // The pause keeps the jump to the centre apart from the relative motion that follows.
    options.argv = {"xdotool", "mousemove", "--window", window_, "400", "300", "sleep", "0.1"};
    return murlo_test::RunCommand(options, 20s) == 0 && MovePointer(dx, dy);
}

bool SeamRun::MovePointer(int dx, int dy) {
    murlo_test::ChildProcess::Options options;
    // The "--" ends the options, so that a negative distance such as -30 is not read as one.
    options.argv = {"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)};
    return murlo_test::RunCommand(options, 20s) == 0;
}

std::string SeamRun::WindowId() { return FindWindow() ? window_ : ""; }

// Ended comes before kill because the number of a process already waited for may pass to another
// one.
bool SeamRun::Signal(int signal) { return game_ && !Ended() && kill(game_->pid(), signal) == 0; }

bool SeamRun::Stop() {
    if (!game_ || Ended() || kill(game_->pid(), SIGSTOP) != 0) return false;
    // Set before the stop is confirmed, so that Close and Wait still let the program go on when
    // this returns false.
    stopped_ = true;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        bool all = false;
        // The signal is only sent by kill; the threads stop a little later, hence the polling.
        if (!AllThreadsStopped(game_->pid(), &all)) return false;
        if (all) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
}

bool SeamRun::Continue() {
    if (!stopped_ || !game_ || Ended() || kill(game_->pid(), SIGCONT) != 0) return false;
    stopped_ = false;
    return true;
}

scene_test::Picture SeamRun::Screenshot() {
    if (!FindWindow()) return {};
    return scene_test::GrabWindow(window_);
}

int SeamRun::Wait(std::chrono::milliseconds timeout) {
    if (!game_) return -1;
    if (stopped_) Continue();
    for (murlo_test::ProgramDeadline deadline = Deadline(timeout); !ended_;) {
        // Waits in short steps so that the deadline is looked at in between. An end seen in the
        // same step in which the deadline passes still counts as an end.
        if (game_->Wait(20ms, &status_)) ended_ = true;
        if (deadline.Passed()) break;
    }
    if (!ended_) {
        game_->Kill();
        return -1;
    }
    return status_;
}

std::vector<std::string> SeamRun::Messages() const {
    std::vector<std::string> lines;
    std::istringstream in(Stdout());
    bool report = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SDL_GL_SWAP_CONTROL:", 0) == 0) {
            report = true;
            // Drops what was gathered before the report; from here on every line is kept. Without
            // a report only lines starting with "MURLO:" are returned, so a start that fails early
            // still shows its message.
            lines.clear();
            continue;
        }
        if (report || line.rfind("MURLO:", 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace seam_test

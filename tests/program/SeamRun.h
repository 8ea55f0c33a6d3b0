// One run of the test build of the program (murlo-seam, see Seam.h) in a
// private copy of the game directory under the test's Xvfb: its log read
// line by line, commands sent through its control file, and real X input.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SceneFixtures.h"
#include "support/RunWait.h"
#include "support/TestSupport.h"

namespace seam_test {

std::string SaveRecord(int floor, int total, int kills, bool spUnlocked);
// The log's form of a save record: 32 hex digits.
std::string SaveHex(int floor, int total, int kills, bool spUnlocked);
// Any bytes in that form (a save file as it lies on the disk).
std::string HexOf(const std::string& bytes);
// The enemies placed by the floor of a log line "<turn> floor N placed K";
// -1 for any other line.
int PlacedOf(const std::string& floorLine);

class SeamRun {
public:
    // The game directory copied as links, less `omit`, with the program
    // itself placed in it (it works where its file lies); the faulty files
    // are then written into Dir() before Start.
    explicit SeamRun(const std::vector<std::string>& omit = {});
    ~SeamRun();

    const murlo_test::TempDir& Dir() const { return dir_; }
    std::string SavePath() const { return dir_ / "savedata.dat"; }

    // Starts the program with the command-line words `args`, from `cwd` (the
    // game directory when ""); `env` adds to SDL_VIDEODRIVER=x11 and
    // SDL_AUDIODRIVER=dummy (which it may replace).
    bool Start(std::map<std::string, std::string> env = {}, const std::vector<std::string>& args = {},
               const std::string& cwd = "");
    bool Started() const { return game_ != nullptr && game_->started(); }
    // The program's process; -1 before Start.
    pid_t Pid() const { return game_ ? game_->pid() : -1; }
    // Words that Start puts before the program, a command that runs it in
    // its own process ("taskset -c 0 nice -n 5"); none by default.
    void SetLauncher(const std::vector<std::string>& words) { launcher_ = words; }

    // A bound on a wait for the program, in the time it had the processor
    // (support/RunWait.h): a machine too busy to run it does not spend it.
    murlo_test::ProgramDeadline Deadline(std::chrono::milliseconds bound);
    // The first log line from line `from` on that contains `text`; "" when
    // none came within the timeout (a Deadline) or the program ended first.
    // `*index` (when given) receives its line number.
    std::string WaitLog(const std::string& text, std::chrono::milliseconds timeout, size_t from = 0,
                        size_t* index = nullptr);
    std::vector<std::string> LogLines() const;
    // Sends a command and waits for a mark after it: true once the program
    // has taken it, turning on.
    bool Command(const std::string& line);
    // Sends a command without waiting for the program to take it.
    bool Send(const std::string& line);
    // The play state as the seam tells it ("state"): the log line, or "".
    std::string State();
    // Asks for the state until it holds `text`; false when it never did.
    bool AwaitState(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // A mark: the program is still turning; the line holds the scene.
    std::string Mark(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Real X input into the game's window.
    bool Key(const std::string& key);
    bool Click(int x, int y);
    bool Close();
    // The pointer put at the window's centre, then moved by (dx, dy) in one
    // motion, as a fast flick of the mouse does.
    bool Flick(int dx, int dy);
    // The pointer moved by (dx, dy) from wherever it is.
    bool MovePointer(int dx, int dy);
    // The game's window as FindWindow gives it; "" when it has none.
    std::string WindowId();
    // A signal to the program, as the system sends it (SIGTERM at shutdown).
    bool Signal(int signal);
    // Stops the program (SIGSTOP) and waits until every thread of it is
    // stopped, so that X input sent meanwhile waits in its queue. False when
    // it did not stop in time or /proc could not tell. A stopped program is
    // let go on by Continue, Close and Wait, or killed with the run.
    bool Stop();
    // Lets a stopped program go on (SIGCONT).
    bool Continue();
    scene_test::Picture Screenshot();

    // Waits for the program to end: its exit status (128 + signal when a
    // signal ended it), or -1 when it had not ended in time (a Deadline; it is killed).
    int Wait(std::chrono::milliseconds timeout);
    bool Ended();

    std::string Stdout() const { return game_ ? game_->Stdout() : ""; }
    std::string Stderr() const { return game_ ? game_->Stderr() : ""; }
    // What the game printed after its start-up report, one line each.
    std::vector<std::string> Messages() const;

private:
    bool FindWindow();

    murlo_test::TempDir dir_;
    murlo_test::TempDir logs_;
    std::string program_;  // the program placed in dir_
    std::vector<std::string> launcher_;
    std::unique_ptr<murlo_test::ChildProcess> game_;
    std::string window_;
    int marks_ = 0;
    bool ended_ = false;
    int status_ = -1;
    bool stopped_ = false;
    bool waitsUnknown_ = false;  // said once
};

}  // namespace seam_test

// The seam of the test build of the program (murlo-seam): the real start-up,
// the real scene loop and the real scenes, watched and steered through two
// files instead of any key or option of the game.
//
//   MURLO_SEAM_LOG      a file the program appends one line to for each thing
//                       it did: "<turn> <what>", e.g. "1 title init 0",
//                       "1 title frame" (the first after each start),
//                       "57 title action 2", "58 play init 0",
//                       "58 floor 1 placed 6" (on the first turn of each floor:
//                       the enemies it placed that count towards the run's
//                       total; a floor tries each one it asks for at 50 random
//                       cells and may place fewer, and a boss floor's count none),
//                       "3 save 0100000000000000...", "60 se open ... = 0",
//                       "60 mp3 vbmp3_open sounds/MOT_1.mp3", "61 mark m1 scene 2".
//   MURLO_SEAM_CONTROL  a file the test appends command lines to; the program
//                       reads the new lines once a turn:
//                         mark NAME             logs "mark NAME scene <id>"
//                         ending TOTAL KILLS    play ends as if the last boss
//                                               were beaten, with these totals
//                         stairs                the player stands on the stair
//                         door                  the player stands in the first
//                                               door of the map, facing it
//                         killall               every enemy of a normal floor dies
//                         killboss              the boss's life runs out
//                         guard                 the player's life stays full
//                         die                   the player dies (logs "dead")
//                         tracks N              with the recording player, each
//                                               track ends N turns after it plays
//                                               (0: only by the player or endtrack)
//                         endtrack              the recording player's track ends
//                         musicat SECONDS       the game's own player's track
//                                               goes on from there (logs
//                                               "musicat SECONDS = RESULT")
//                         soak SEED TURNS       play takes random input (keys,
//                                               pointer motion, buttons; never
//                                               Esc) for TURNS turns, the seam
//                                               taking the stairs and ending the
//                                               fights on the way down to the
//                                               ending; logs "rss KB" on each
//                                               floor and "soak done N"
//                         volume                logs "volume LEFT RIGHT mixer M":
//                                               the player's soft volume and
//                                               the mixer's music volume (0..128)
//                         turnstats             logs "turnstats COUNT MEDIAN_US
//                                               P99_US FLOORCHANGE_US" of the
//                                               play turns so far
//                         titlestats            logs "titlestats COUNT MEDIAN_US
//                                               P99_US" of the title turns so far
//                         hold SCENE            the next start of SCENE (title,
//                                               play, ending) logs "SCENE init
//                                               holds" and lasts until a quit
//                                               request is pending (20 s at
//                                               most): a close while it loads
//                         hold turn             the end of this turn logs "turn
//                                               holds STATE" and lasts until a
//                                               quit request is pending (20 s
//                                               at most): the next turn finds it
//                         state                 logs "state STATE"
//                         clock                 logs "clock MS kept KEPT": SDL's
//                                               millisecond ticks, and the
//                                               milliseconds of them by which
//                                               the turns so far came later
//                                               because the game's thread, or
//                                               its X server, was ready to run
//                                               but kept waiting for a
//                                               processor (KEPT is "unknown"
//                                               when the kernel does not say)
//                       STATE: "paused P lock L flags F filtered 0|1 grab 0|1
//                       yaw DEGREES" while playing (filtered: keys and the
//                       mouse are dropped; grab: the pointer is held in the
//                       window), else "not playing grab 0|1"
//   MURLO_SEAM_REFRESH  HZ: with "vsync", swap control is granted at HZ: each
//                       turn's buffer swap waits for the next refresh of a
//                       display at that rate (Xvfb refuses swap control)
//   MURLO_SEAM_XSERVER  the X server's process id, whose waits for a processor
//                       count in KEPT with the game's own (the turn's picture
//                       goes through it)
//   MURLO_SEAM_SLOWTURN MS: a game slow on its own, for the tests that must
//                       tell one from a busy machine: each turn's work takes
//                       at least MS ms on the processor (the thread's own
//                       time, however long the machine keeps it waiting)
//   MURLO_SEAM_UNPACED  when set and not empty, the turns run back to back,
//                       without the game's pacing, so a benchmark times the
//                       work of whole turns (the buffer swap included).
//   MURLO_SEAM_FLOORSEED  when set, every floor is made from this number in
//                       place of the clock's seconds: the same floors in every
//                       run, so that benchmark runs compare like with like,
//                       and a test knows what the floor it plays holds.
//   MURLO_SEAM_VBMP3    the MP3 player library to bind (the recording one,
//                       whose journal then lands in the log as "mp3" lines);
//                       by default the game's own beside the real programs,
//                       whose opens, plays and volumes are logged ("mp3
//                       vbmp3_open PATH = R", "mp3 vbmp3_play = R", "mp3
//                       vbmp3_setSoftVolume L R = R").
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scenes/Endrole.h"
#include "scenes/GameMain.h"
#include "scenes/Title.h"
#include "app/SdlSceneHost.h"
#include "support/RunWait.h"

namespace seam {

// The log file; every line reaches the file as it is written.
class Log {
public:
    static void Open(const char* path);
    static void Line(const std::string& what);
    static int turn;  // counted by the host, once a turn
};

// New complete lines of the control file since the last call.
class Control {
public:
    explicit Control(const char* path) : path_(path != nullptr ? path : "") {}
    std::vector<std::string> NewLines();

private:
    std::string path_;
    long offset_ = 0;
    std::string partial_;
};

class SeamTitle {
public:
    int Init(int w, int h, bool continueAvailable, bool spUnlocked);
    int Action(int current);
    bool getUseContinue() { return title_.getUseContinue(); }
    bool getUseSpMode() { return title_.getUseSpMode(); }
    void Finalize() { title_.Finalize(); }

private:
    Title title_;
    bool framed_ = false;  // the first frame since Init was logged
};

class SeamPlay {
public:
    int Init(int w, int h, int floor, bool spMode, int total, int kills);
    int Action(int current);
    int GetFloor() { return play_.GetFloor(); }
    void getKillData(int* total, int* kills);
    void Finalize() {
        play_.Finalize();
        playing_ = false;
    }

    // The command "ending TOTAL KILLS": the next play turn ends the run.
    void EndRun(int total, int kills);
    // The other play commands; false when the scene cannot take it now.
    bool Run(const std::string& command);
    // The state of the play scene's input filter (STATE above).
    std::string Describe();

private:
    // The enemies the floor being played placed that count towards the
    // run's total, dead ones included.
    int PlacedEnemies();
    // Floor control and the random input of one soak turn.
    void SoakControl();
    PlayInput SoakInput();

    GameMain play_;
    struct Soak {
        bool active = false;
        std::mt19937 random;
        long turnsLeft = 0, turnsDone = 0;
        int turnsPerFloor = 0;
        int floorTurns = 0;
        int bossTurns = -1;  // turns of fight so far; -1 before it starts
        int floor = 0;       // the floor the counts are of
    } soak_;
    bool playing_ = false;  // initialised and not finalised
    int lastFloor_ = 0;
    bool guard_ = false;
    bool deadLogged_ = false;  // "dead" is logged once the death fade starts
    std::vector<long> turnMicros_;    // the work of each play turn
    long floorChangeMicros_ = 0;      // the longest turn that changed floors
    bool endRun_ = false;
    bool ended_ = false;
    int total_ = 0, kills_ = 0;
};

class SeamEnding {
public:
    int Init(int w, int h, int total, int kills);
    int Action(int current);
    void Finalize() { ending_.Finalize(); }

private:
    Endrole ending_;
};

// The real host, which also counts the turns, logs each save written and
// runs the control commands once a turn.
class Host : public SdlSceneHost {
public:
    Host(bool vsync, SeamPlay& play, const char* controlPath);
    void SetCurrentScene(std::function<int()> current) { current_ = std::move(current); }

    void WriteSave(const SaveData& save) override;
    void ReportErrors() override;
    void PaceTurn() override;

private:
    void Run(const std::string& command);
    // The kernel's counts of the game's thread's and the X server's wait to
    // run so far; false when it did not say.
    bool ReadWaits(uint64_t* game, uint64_t* server);
    std::chrono::steady_clock::time_point NextRefresh(std::chrono::steady_clock::time_point at) const;
    uint32_t TicksAt(std::chrono::steady_clock::time_point at) const;

    SeamPlay& play_;
    Control control_;
    std::function<int()> current_;
    std::chrono::steady_clock::time_point epoch_;  // a refresh of the emulated display
    std::chrono::nanoseconds refresh_{0};          // its period; 0: the swap does not wait
    bool unpaced_ = false;
    // The kernel's count of this (the game's) thread's wait to run, and the
    // X server's; opened in the thread that builds the host.
    murlo_test::RunWaitFile gameWait_{"/proc/thread-self/schedstat"};
    std::unique_ptr<murlo_test::RunWaitFile> serverWait_;
    uint64_t gameWaited_ = 0, serverWaited_ = 0;  // at the end of the last turn
    bool waitKnown_ = true;
    // The turns as they would have run without those waits (see PaceTurn).
    uint32_t ticksAtEpoch_ = 0;                  // SDL's ticks at epoch_
    std::chrono::steady_clock::time_point lastEnd_, unkeptEnd_;  // the last turn's, real and so
    uint32_t unkeptDeadline_ = 0;
    long slowTurnNs_ = 0;  // MURLO_SEAM_SLOWTURN
    long cpuAtTurnStart_ = 0;
    long keptMs_ = 0;        // see "clock"
};

// Logs the sound-effect commands and, with the recording player, the MP3
// calls made since the last call.
void LogSounds();
void WatchSoundCommands();

}  // namespace seam

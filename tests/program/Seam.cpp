/*
 * Runs the game's own title, play and ending scenes and its host through thin wrappers that log
 * what happens and carry out commands read from a control file. Each scene wrapper forwards Init
 * and Action to the real scene and logs the result. Once a turn Host::ReportErrors logs the
 * sounds, runs the new commands, serves a pending turn hold and then advances Log::turn, the
 * number put before each log line. Commands that Host::Run does not know go to SeamPlay::Run,
 * which changes the play scene's state directly. Host::PaceTurn also keeps a second timeline of
 * the turns, without the time spent waiting for a processor.
 */
#include "Seam.h"

#include <SDL.h>
#include <SDL_loadso.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <list>
#include <sstream>
#include <thread>
#include <time.h>

#include "actors/Enemy.h"
#include "actors/EnemyProbe.h"
#include "platform/PointerGrab.h"
#include "platform/SoundCommand.h"
#include "scenes/PlayProbe.h"
#include "shell/FramePacing.h"
#include "shell/SceneIds.h"
#include "shell/VBMP3Wrap.h"

namespace seam {

namespace {

// With the game's own player, which keeps no journal, the opens and plays
// are logged on their way to it.
VBMP3_OPEN_FN g_realOpen = nullptr;
// Stands in for the player's open once LogSounds has put it into VBMP3Wrap. g_realOpen must be set
// before that, since it is called unchecked. The result goes back unchanged, so the game sees no
// difference.
int LoggingOpen(const char* path, VBMP3_INFORMATION* info) {
    int result = g_realOpen(path, info);
    Log::Line(std::string("mp3 vbmp3_open ") + path + " = " + std::to_string(result));
    return result;
}
VBMP3_PLAY_FN g_realPlay = nullptr;
int LoggingPlay() {
    int result = g_realPlay();
    Log::Line("mp3 vbmp3_play = " + std::to_string(result));
    return result;
}

VBMP3_SETSOFTVOLUME_FN g_realSoftVolume = nullptr;
int LoggingSoftVolume(int left, int right) {
    int result = g_realSoftVolume(left, right);
    Log::Line("mp3 vbmp3_setSoftVolume " + std::to_string(left) + " " + std::to_string(right) + " = " +
              std::to_string(result));
    return result;
}

int g_trackTurns = 0;   // 0: tracks end as the player ends them
// Compared with Log::turn, which starts at 0 and only grows, so -1 means that no end is due.
int g_trackDue = -1;    // the turn at which the playing track ends

std::FILE* g_log = nullptr;
// How many characters of the recording player's journal are already in the log.
size_t g_mp3Seen = 0;

std::string g_hold;  // the scene whose next start lasts until a quit request

std::vector<long> g_titleMicros;  // the work of each title turn, swap included

// The processor time this thread has had.
long ThreadCpuNs() {
    // This clock stands still while the thread sleeps or waits for a processor, which is what lets
    // the slow turn in PaceTurn measure work and not elapsed time. The nanosecond total needs a
    // 64-bit long: 3 s is already 3000000000.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000000000L + now.tv_nsec;
}

long MicrosSince(std::chrono::steady_clock::time_point started) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
}

// "COUNT MEDIAN_US P99_US" of a list of turn times.
std::string TurnFigures(std::vector<long> sorted) {
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return std::to_string(n) + " " + std::to_string(n ? sorted[n / 2] : 0) + " " +
           std::to_string(n ? sorted[std::min(n - 1, n * 99 / 100)] : 0);
}

// Whether the control file asked to hold `what` ("title", "play", "ending"
// or "turn"); each request holds once.
bool HoldDue(const std::string& what) {
    if (g_hold != what) return false;
    g_hold.clear();
    return true;
}

// Lasts until a quit request is pending, 20 s at most.
void HoldUntilQuit() {
    // A steady clock, so a change of the system time can neither shorten nor stretch the limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    SDL_Event pending;
    do {
        // SDL_PeepEvents does not gather new events itself, so without this pump a quit request
        // would not be noticed.
        SDL_PumpEvents();
        // Peeks and does not remove: the request must still be in the queue for the game's own
        // loop to find after the hold.
        if (SDL_PeepEvents(&pending, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0) return;
        SDL_Delay(5);
    } while (std::chrono::steady_clock::now() < deadline);
}

// The end of a held start: the scene has loaded, the loop has not yet
// discarded what came meanwhile.
void HoldStart(const std::string& scene) {
    if (!HoldDue(scene)) return;
    Log::Line(scene + " init holds");
    HoldUntilQuit();
}

}  // namespace

int Log::turn = 0;

void Log::Open(const char* path) {
    if (path == nullptr || path[0] == '\0') return;
    g_log = std::fopen(path, "a");
    // Line buffering hands each line over at its newline, so a test can read the log while the
    // program runs and a crash does not lose finished lines.
    if (g_log != nullptr) std::setvbuf(g_log, nullptr, _IOLBF, 0);
}

void Log::Line(const std::string& what) {
    // Without an opened log every line is dropped silently, so callers need not check.
    if (g_log == nullptr) return;
    std::fprintf(g_log, "%d %s\n", turn, what.c_str());
}

// Opens the file afresh on each call and reads on from offset_, so lines appended by another
// process are picked up. A file that does not exist yet gives no lines and is tried again next
// time.
std::vector<std::string> Control::NewLines() {
    std::vector<std::string> lines;
    if (path_.empty()) return lines;
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (f == nullptr) return lines;
    if (std::fseek(f, offset_, SEEK_SET) == 0) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            // The bytes go through partial_ because a read can end in the middle of a line. If
            // "mark a\nsta" is there first, "mark a" is returned and "sta" kept; when "te\n"
            // follows, the next call returns "state".
            partial_.append(buffer, n);
            offset_ += static_cast<long>(n);
        }
    }
    std::fclose(f);
    size_t start = 0;
    for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(partial_.substr(start, end - start));
    }
    // Drops just the lines returned; with no newline found start is 0 and everything is kept.
    partial_.erase(0, start);
    return lines;
}

int SeamTitle::Init(int w, int h, bool continueAvailable, bool spUnlocked) {
    int result = title_.Init(w, h, continueAvailable, spUnlocked);
    HoldStart("title");
    // Makes the next Action log "title frame" again, once for every start.
    framed_ = false;
    Log::Line("title init " + std::to_string(result));
    return result;
}

int SeamTitle::Action(int current) {
    auto started = std::chrono::steady_clock::now();
    int next = title_.Action(current);
    // The time is taken before any logging, so the figures of "titlestats" leave out this
    // wrapper's own file writes.
    g_titleMicros.push_back(MicrosSince(started));
    if (!framed_) {
        framed_ = true;
        Log::Line("title frame");
    }
    if (next != current) {
        Log::Line("title action " + std::to_string(next) + (next == SCENE_PLAY ? (title_.getUseContinue() ? " continue" : " new") : "") +
                  (next == SCENE_PLAY && title_.getUseSpMode() ? " sp" : ""));
    }
    return next;
}

int SeamPlay::Init(int w, int h, int floor, bool spMode, int total, int kills) {
    // Clears what an earlier run left, so that an "ending" command or a logged death does not
    // reach into this one. guard_ is not reset and carries over to the next run.
    endRun_ = ended_ = deadLogged_ = false;
    int result = play_.Init(w, h, floor, spMode, total, kills);
    HoldStart("play");
    // Commands and the guard touch the scene's state only while this is true, so a failed Init
    // keeps them away from it.
    playing_ = result == 0;
    Log::Line("play init " + std::to_string(result) + " floor " + std::to_string(floor) + (spMode ? " sp" : "") +
              " total " + std::to_string(total) + " kills " + std::to_string(kills));
    // 0 stands for no floor seen yet: the first Action then logs its floor but does not count that
    // turn as a floor change.
    lastFloor_ = 0;
    return result;
}

int SeamPlay::Action(int current) {
    if (guard_ && playing_) {
        PlayState& st = GameMainProbe::State(play_);
        // Refilled before the scene's turn, and not once the player is dead, so the guard does not
        // disturb a death already under way.
        if (st.flags != FLAG_DEAD) {
            st.life = gamemain_const::MaxHitPoint;
            if (st.pendingLife > 0) st.pendingLife = 0;
        }
    }
    auto started = std::chrono::steady_clock::now();
    int next;
    if (soak_.active) {
        // Floor control comes before the scene's turn so that its changes to the state take effect
        // in this same turn. Its cost falls inside the measured time.
        SoakControl();
        next = play_.Action(current, SoakInput());
        ++soak_.turnsDone;
        // Stops when the turns are used up or when the scene wants to change, for example on
        // reaching the ending.
        if (--soak_.turnsLeft <= 0 || next != current) {
            soak_.active = false;
            Log::Line("soak done " + std::to_string(soak_.turnsDone));
        }
    } else {
        next = play_.Action(current);
    }
    long micros = MicrosSince(started);
    turnMicros_.push_back(micros);
    if (playing_ && GameMainProbe::State(play_).flags == FLAG_DEAD && !deadLogged_) {
        deadLogged_ = true;
        Log::Line("dead");
    }
    if (play_.GetFloor() != lastFloor_) {
        // A floor change shows only after the turn that made it, so this turn's time is the one to
        // compare with the longest so far.
        if (lastFloor_ != 0) floorChangeMicros_ = std::max(floorChangeMicros_, micros);
        lastFloor_ = play_.GetFloor();
        Log::Line("floor " + std::to_string(lastFloor_) + " placed " + std::to_string(PlacedEnemies()));
    }
    // Waits while the scene itself asks for another one, so its own choice wins. ended_ then makes
    // getKillData hand out the totals of the command.
    if (endRun_ && next == current) {
        endRun_ = false;
        ended_ = true;
        next = SCENE_ENDING;
    }
    if (next != current) Log::Line("play action " + std::to_string(next));
    return next;
}

int SeamPlay::PlacedEnemies() {
    // Dead enemies stay listed until the floor is left. A boss floor lists
    // its boss first, and none of its enemies count.
    const std::list<EnemyData*>& all = EnemyProbe::Enemies(GameMainProbe::Enemies(play_));
    // The check for an empty list must come first, since front() needs an element.
    if (all.empty() || all.front()->bossState != boss_state::NONE) return 0;
    return static_cast<int>(all.size());
}

// The scene's own totals are fetched first and replaced only if EndRun's request ended this run.
void SeamPlay::getKillData(int* total, int* kills) {
    play_.getKillData(total, kills);
    if (ended_) {
        *total = total_;
        *kills = kills_;
    }
}

std::string SeamPlay::Describe() {
    // The scene's state is read only while it is playing; the pointer grab can be told at any
    // time.
    if (!playing_) return std::string("not playing grab ") + (PointerGrabbed() ? "1" : "0");
    const PlayState& st = GameMainProbe::State(play_);
    return "paused " + std::to_string(st.paused) + " lock " + std::to_string(st.eventLock) + " flags " +
           std::to_string(st.flags) + " filtered " + std::to_string(InputFiltered(st, st.paused != 0) ? 1 : 0) +
           " grab " + std::to_string(PointerGrabbed() ? 1 : 0) + " yaw " + std::to_string(st.yaw);
}

void SeamPlay::EndRun(int total, int kills) {
    endRun_ = true;
    total_ = total;
    kills_ = kills;
}

namespace {

// Picks the resident memory out of Linux's process status. Returns 0 when the file cannot be
// opened or has no such line.
long ResidentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // sscanf yields 1 only on the line that begins with this label, so the other lines pass by
        // and leave kb at 0.
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    }
    std::fclose(f);
    return kb;
}

}  // namespace

void SeamPlay::SoakControl() {
    PlayState& st = GameMainProbe::State(play_);
    Enemy* enemies = &GameMainProbe::Enemies(play_);
    // A new floor starts its counts afresh. Run sets soak_.floor when the soak begins, so the
    // first floor's memory is logged there and not a second time here.
    if (play_.GetFloor() != soak_.floor) {
        soak_.floor = play_.GetFloor();
        soak_.floorTurns = 0;
        soak_.bossTurns = -1;
        Log::Line("rss " + std::to_string(ResidentKb()));
    }
    ++soak_.floorTurns;
    // Leaves the player alone while the stairs are being taken or the death runs; floorTurns has
    // already counted this turn.
    if ((st.flags & FLAG_STAIRS) != 0 || st.flags == FLAG_DEAD) return;
    const int boss = enemies->StateBoss();
    if (BossOfFloor(st.floor).boss != 0) {
        // Into the boss room at once; the fight runs half a floor's turns.
        if (boss == 1 && st.bossDoorLocked == 0 && soak_.floorTurns == 2) Run("door");
        // The order of the tests matters: bossTurns grows only on turns when the door is locked
        // and no event holds the scene. It starts at -1, so with 200 turns per floor "killboss"
        // runs on the 101st such turn. The equality lets it run once per fight.
        if (boss == 1 && st.bossDoorLocked != 0 && st.eventLock == 0 && ++soak_.bossTurns == soak_.turnsPerFloor / 2) {
            Run("killboss");
        }
        // The remainder makes this a repeated try: if the player is not yet on the way down, the
        // stairs are tried again one span later.
        if (boss == 3 && st.bossDoorLocked == 0 && soak_.floorTurns % soak_.turnsPerFloor == 0) Run("stairs");
        return;
    }
    // With 200 turns per floor this acts on turns 200, 400 and so on, until the floor changes.
    if (soak_.floorTurns % soak_.turnsPerFloor == 0) {
        Run("killall");
        Run("stairs");
    }
}

PlayInput SeamPlay::SoakInput() {
    // KEY_W stands here three times so that it comes up more often: pick() % 9 gives it 34 of the
    // 100 values, against 11 each for most other keys.
    static const int keys[] = {KEY_W, KEY_A, KEY_S, KEY_D, KEY_W, KEY_W, KEY_F, KEY_R, KEY_Z};
    PlayInput input;
    std::uniform_int_distribution<int> count(0, 3), pick(0, 99), rel(-25, 25);
    const bool paused = GameMainProbe::State(play_).paused != 0;
    // Between 0 and 3 events a turn. Every choice draws from the one seeded generator, so adding,
    // dropping or reordering a draw changes all input that follows for the same seed.
    for (int n = count(soak_.random); n > 0; --n) {
        InputEvent e;
        const int roll = pick(soak_.random);
        // Out of a pause, rolls 0 to 39 are motion, 40 to 54 a press of a button, 55 to 59 a
        // release and 60 to 99 a key. In a pause, 0 to 29 become the pause key and only 30 to 39
        // stay motion.
        if (paused && roll < 30) {
            e.kind = INPUT_KEY_DOWN;  // the pause does not last
            e.code = KEY_Z;
        } else if (roll < 40) {
            e.kind = INPUT_MOTION;
            e.xrel = rel(soak_.random);
            e.yrel = rel(soak_.random);
            // The position is made from the same offsets around a fixed point, so it does not add
            // up over the events.
            e.x = 400 + e.xrel;
            e.y = 300 + e.yrel;
        } else if (roll < 55) {
            e.kind = INPUT_BUTTON_DOWN;
            e.code = pick(soak_.random) < 80 ? BUTTON_LEFT : BUTTON_RIGHT;
        } else if (roll < 60) {
            e.kind = INPUT_OTHER;  // a button release
        } else {
            const int key = keys[pick(soak_.random) % 9];
            // The pause key only now and then, so play goes on.
            if (key == KEY_Z && pick(soak_.random) < 90) continue;
            e.kind = roll < 85 ? INPUT_KEY_DOWN : INPUT_KEY_UP;
            e.code = key;
        }
        input.events.push_back(e);
    }
    return input;
}

// Returns false for an unknown command, a bad soak line or a scene not playing, which Host::Run
// logs as refused. SoakControl calls it too, so a soak takes the same ways as a test's commands.
bool SeamPlay::Run(const std::string& command) {
    if (!playing_) return false;
    if (command.rfind("soak ", 0) == 0) {
        unsigned seed = 0;
        long turns = 0;
        if (std::sscanf(command.c_str(), "soak %u %ld", &seed, &turns) != 2 || turns <= 0) return false;
        soak_.active = true;
        soak_.random.seed(seed);
        soak_.turnsLeft = turns;
        soak_.turnsDone = 0;
        // Shares the turns among 30 floors but gives each at least 200: 30000 turns make 1000 per
        // floor, while 3000 would make 100 and are raised to 200.
        soak_.turnsPerFloor = static_cast<int>(std::max(200L, turns / 30));
        soak_.floorTurns = 0;
        soak_.bossTurns = -1;
        soak_.floor = play_.GetFloor();
        // Keeps random play from dying. It stays on after the soak, until "die" clears it.
        guard_ = true;
        Log::Line("rss " + std::to_string(ResidentKb()));
        return true;
    }
    PlayState& st = GameMainProbe::State(play_);
    if (command == "turnstats") {
        Log::Line("turnstats " + TurnFigures(turnMicros_) + " " + std::to_string(floorChangeMicros_));
        return true;
    }
    if (command == "die") {
        // Must go first: with the guard on, the next Action would fill the life up again and clear
        // pendingLife.
        guard_ = false;
        st.life = 1;
        st.pendingLife = 1;
        return true;
    }
    if (command == "guard") {
        guard_ = true;
        return true;
    }
    if (command == "killall") {
        int killed = 0;
        for (EnemyData* e : EnemyProbe::Enemies(GameMainProbe::Enemies(play_))) {
            // Bosses, inactive enemies and those already in state 100 are passed over, so a second
            // "killall" does not count the same enemies again.
            if (e->bossState != 0 || e->inactive || e->state == 100) continue;
            e->HP = 0;
            e->state = 100;  // as a shot that kills it leaves it
            ++killed;
        }
        Log::Line("killall " + std::to_string(killed));
        return true;
    }
    if (command == "killboss") {
        bool ended = GameMainProbe::EndFight(play_);
        Log::Line(std::string("killboss ") + (ended ? "1" : "0"));
        return ended;
    }
    if (command == "stairs") return GameMainProbe::PlaceOnStairs(play_);
    if (command == "door") return GameMainProbe::PlaceAtDoor(play_);
    return false;
}

int SeamEnding::Init(int w, int h, int total, int kills) {
    int result = ending_.Init(w, h, total, kills);
    // Held after the scene has loaded and before its result is returned, as in the other two
    // scenes.
    HoldStart("ending");
    Log::Line("ending init " + std::to_string(result) + " total " + std::to_string(total) + " kills " +
              std::to_string(kills));
    return result;
}

int SeamEnding::Action(int current) {
    int next = ending_.Action(current);
    if (next != current) Log::Line("ending action " + std::to_string(next));
    return next;
}

Host::Host(bool vsync, SeamPlay& play, const char* controlPath)
    : play_(play), control_(controlPath), epoch_(std::chrono::steady_clock::now()) {
    const char* hz = std::getenv("MURLO_SEAM_REFRESH");
    const long rate = hz != nullptr ? std::atol(hz) : 0;
    // Only a program that asked for swap control gets it.
    if (vsync && rate > 0) refresh_ = std::chrono::nanoseconds(1000000000L / rate);
    const char* unpaced = std::getenv("MURLO_SEAM_UNPACED");
    unpaced_ = unpaced != nullptr && unpaced[0] != '\0';
    if (const char* server = std::getenv("MURLO_SEAM_XSERVER")) {
        serverWait_ = std::make_unique<murlo_test::RunWaitFile>(std::string("/proc/") + server + "/schedstat");
    }
    if (const char* slow = std::getenv("MURLO_SEAM_SLOWTURN")) slowTurnNs_ = std::atol(slow) * 1000000L;
    // This count belongs to the calling thread, so the host must be built in the thread that later
    // runs PaceTurn.
    cpuAtTurnStart_ = ThreadCpuNs();
    // Read right beside epoch_, as TicksAt uses the pair to turn steady clock times into SDL's
    // ticks.
    ticksAtEpoch_ = SDL_GetTicks();
    // The real and the modelled timeline start at the same moment, so any later distance between
    // them comes from the turns.
    lastEnd_ = unkeptEnd_ = epoch_;
    unkeptDeadline_ = TurnDeadline();
    waitKnown_ = ReadWaits(&gameWaited_, &serverWaited_);
}

bool Host::ReadWaits(uint64_t* game, uint64_t* server) {
    *server = 0;
    // Without an X server to watch, its wait counts as 0 and the reading still succeeds.
    return gameWait_.Read(game) && (!serverWait_ || serverWait_->Read(server));
}

std::chrono::steady_clock::time_point Host::NextRefresh(std::chrono::steady_clock::time_point at) const {
    const std::chrono::nanoseconds since = at - epoch_;
    // Whole periods since epoch_, plus one. With a 10 ms period, 25 ms gives 30 ms, and exactly 30
    // ms gives 40 ms, so the result is always later than the time asked. refresh_ must not be 0;
    // PaceTurn checks that before calling.
    return epoch_ + (since / refresh_ + 1) * refresh_;
}

uint32_t Host::TicksAt(std::chrono::steady_clock::time_point at) const {
    return ticksAtEpoch_ + static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(at - epoch_).count());
}

void Host::PaceTurn() {
    // Burns processor time and does not sleep, so the turn is slow by its own work. With no slow
    // turn asked for, the loop ends at once.
    while (ThreadCpuNs() - cpuAtTurnStart_ < slowTurnNs_) {
    }
    using std::chrono::nanoseconds;
    using Clock = std::chrono::steady_clock;
    // Beside the turns as they run, the seam follows them as they would have
    // run had the game never been kept from the processor: each turn's work
    // without the time the game's thread or its X server was ready to run
    // but kept waiting (the kernel's schedstat), taken through the display's
    // refresh and the game's own pacing as the real turn is, and every sleep
    // or stay of the real pacing beyond what it asked for kept. How far the
    // real turns lag behind those is the time they lost to waiting ("clock").
    const Clock::time_point ended = Clock::now();
    uint64_t game = 0, server = 0;
    // The read stands first so that it is made even after an earlier failure. One failed read
    // leaves waitKnown_ false for good, since the sum over the turns then has a gap, and "clock"
    // answers "unknown".
    waitKnown_ = ReadWaits(&game, &server) && waitKnown_;
    // The counts are unsigned, so taking off the smaller of the two gives 0 where a lower new
    // count would wrap round to a huge wait.
    const nanoseconds workWait((game - std::min(game, gameWaited_)) + (server - std::min(server, serverWaited_)));
    const nanoseconds work = ended - lastEnd_;
    // A turn of 12 ms with 5 ms of waiting counts as 7 ms of work. The two waits can overlap and
    // together exceed the turn, hence the floor of 0.
    const Clock::time_point unkeptEnded = unkeptEnd_ + std::max(nanoseconds(0), work - workWait);

    Clock::time_point swapped = ended, unkeptSwapped = unkeptEnded;
    if (refresh_.count() > 0) {
        // The turn's buffer swap, just done, waits for the display's next refresh.
        swapped = NextRefresh(ended);
        // Rounded up separately, because a short wait can cost a whole refresh: with a 10 ms
        // period, a real end at 21 ms swaps at 30 and a modelled end at 19 ms at 20.
        unkeptSwapped = NextRefresh(unkeptEnded);
        std::this_thread::sleep_until(swapped);
    }
    nanoseconds asked = swapped - ended, unkeptSleep(0);
    if (!unpaced_) {
        // The sleep is worked out here, before the host's own PaceTurn below does it, from the
        // deadline and ticks of this moment.
        asked += std::chrono::milliseconds(PaceAfterTurn(TurnDeadline(), SDL_GetTicks()).sleep);
        const PaceStep unkept = PaceAfterTurn(unkeptDeadline_, TicksAt(unkeptSwapped));
        unkeptSleep = std::chrono::milliseconds(unkept.sleep);
        // The model carries its own deadline from turn to turn, since its turns end at other times
        // than the real ones.
        unkeptDeadline_ = unkept.deadline;
        SdlSceneHost::PaceTurn();
    }
    const Clock::time_point next = Clock::now();
    uint64_t gameAfter = 0, serverAfter = 0;
    waitKnown_ = ReadWaits(&gameAfter, &serverAfter) && waitKnown_;
    // Only the game's thread waits to wake from the pacing's sleep; the X
    // server's waits meanwhile hold nothing up.
    const nanoseconds paceWait(gameAfter - std::min(gameAfter, game));
    // What the pause took beyond what was asked and beyond the wait to wake. If 18 ms passed, 15
    // were asked and 1 was waiting, 2 ms remain; they go into the modelled timeline too and so do
    // not count as lost.
    const nanoseconds beyond = std::max(nanoseconds(0), (next - ended) - asked - paceWait);
    unkeptEnd_ = unkeptSwapped + unkeptSleep + beyond;
    lastEnd_ = next;
    gameWaited_ = gameAfter;
    serverWaited_ = serverAfter;
    // Taken after the pacing, so its processor time does not count towards the next slow turn.
    cpuAtTurnStart_ = ThreadCpuNs();
    // The distance between the two timelines as they stand now, not a sum over turns, so it can
    // shrink again when the real turns catch up.
    keptMs_ = std::max(0L, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(next - unkeptEnd_).count()));
}

void Host::WriteSave(const SaveData& save) {
    // The real write comes first, as SaveKept is asked about its outcome.
    SdlSceneHost::WriteSave(save);
    if (SaveKept()) {
        Log::Line("save kept");
        return;
    }
    unsigned char raw[SAVE_DATA_SIZE];
    EncodeSaveData(save, raw);
    std::string hex;
    char two[3];
    for (unsigned char b : raw) {
        // Always two digits, so a byte of 1 becomes "01" and each byte keeps its place in the
        // line; the third character of the buffer is the closing zero.
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    Log::Line("save " + hex);
}

void Host::ReportErrors() {
    SdlSceneHost::ReportErrors();
    LogSounds();
    // Commands run after LogSounds, so a sound they cause is logged a turn later. They come before
    // the hold, so "hold turn" takes effect in the turn that reads it.
    for (const std::string& command : control_.NewLines()) Run(command);
    if (HoldDue("turn")) {
        // The next turn starts in the state described, with the request pending.
        Log::Line("turn holds " + play_.Describe());
        HoldUntilQuit();
    }
    // Last, so that everything above is logged under the number of the turn just ended.
    ++Log::turn;
}

void Host::Run(const std::string& command) {
    std::istringstream in(command);
    std::string word;
    in >> word;
    if (word == "mark") {
        std::string name;
        in >> name;
        // Logs -1 while no scene source has been set.
        Log::Line("mark " + name + " scene " + std::to_string(current_ ? current_() : -1));
    } else if (word == "ending") {
        int total = 0, kills = 0;
        in >> total >> kills;
        play_.EndRun(total, kills);
    } else if (word == "clock") {
        Log::Line("clock " + std::to_string(SDL_GetTicks()) + " kept " +
                  (waitKnown_ ? std::to_string(keptMs_) : std::string("unknown")));
    } else if (word == "state") {
        Log::Line("state " + play_.Describe());
    } else if (word == "titlestats") {
        Log::Line("titlestats " + TurnFigures(g_titleMicros));
    } else if (word == "hold") {
        in >> g_hold;
    } else if (word == "tracks") {
        in >> g_trackTurns;
    } else if (word == "endtrack") {
        // LogSounds has already run in this turn, so the current number would not match any more.
        g_trackDue = Log::turn + 1;  // the next turn's sound step ends it
    } else if (word == "musicat") {
        // The player's own way to the playing track's position.
        double seconds = 0;
        in >> seconds;
        // Looked up by name at each use, since the bound player may lack it; the result is then
        // -1.
        auto setPosition = reinterpret_cast<int (*)(double)>(
            VBMP3Wrap::Handle != nullptr ? SDL_LoadFunction(VBMP3Wrap::Handle, "murlo_vbmp3_setPosition") : nullptr);
        const int moved = setPosition != nullptr ? setPosition(seconds) : -1;
        Log::Line("musicat " + std::to_string(seconds) + " = " + std::to_string(moved));
    } else if (word == "volume") {
        // What the player keeps and what the mixer mixes its track at.
        int left = -1, right = -1;
        if (VBMP3Wrap::vbmp3_getSoftVolume != nullptr) VBMP3Wrap::vbmp3_getSoftVolume(&left, &right);
        auto mixVolume = reinterpret_cast<int (*)()>(
            VBMP3Wrap::Handle != nullptr ? SDL_LoadFunction(VBMP3Wrap::Handle, "murlo_vbmp3_mixVolume") : nullptr);
        Log::Line("volume " + std::to_string(left) + " " + std::to_string(right) + " mixer " +
                  std::to_string(mixVolume != nullptr ? mixVolume() : -1));
    } else if (!play_.Run(command)) {
        Log::Line("command refused: " + command);
    }
}

void WatchSoundCommands() {
    SetSoundCommandListener(
        [](const std::string& command, int result) {
            // The positional volumes change every turn: left out, to keep the log readable.
            if (command.rfind("setaudio ", 0) == 0) return;
            Log::Line("se " + command + " = " + std::to_string(result));
        });
}

void LogSounds() {
    if (VBMP3Wrap::Handle == nullptr) return;
    // Tests for equality, so it relies on being called once in each turn.
    if (g_trackDue == Log::turn) {
        g_trackDue = -1;
        if (auto end = reinterpret_cast<void (*)(int)>(SDL_LoadFunction(VBMP3Wrap::Handle, "vbmp3rec_setState"))) {
            end(0);
            Log::Line("mp3 track ended");
        }
    }
    // Whether this function exists tells the recording player from one without a journal.
    auto journal = reinterpret_cast<const char* (*)()>(SDL_LoadFunction(VBMP3Wrap::Handle, "vbmp3rec_journal"));
    if (journal == nullptr) {
        SDL_ClearError();  // the game's own player has no journal
        // Without the comparison the second turn would store LoggingOpen as its own g_realOpen,
        // and the next open would call itself without end. Checking every turn also wraps a
        // pointer that has been bound anew.
        if (VBMP3Wrap::vbmp3_open != nullptr && VBMP3Wrap::vbmp3_open != &LoggingOpen) {
            g_realOpen = VBMP3Wrap::vbmp3_open;
            VBMP3Wrap::vbmp3_open = &LoggingOpen;
        }
        if (VBMP3Wrap::vbmp3_play != nullptr && VBMP3Wrap::vbmp3_play != &LoggingPlay) {
            g_realPlay = VBMP3Wrap::vbmp3_play;
            VBMP3Wrap::vbmp3_play = &LoggingPlay;
        }
        if (VBMP3Wrap::vbmp3_setSoftVolume != nullptr && VBMP3Wrap::vbmp3_setSoftVolume != &LoggingSoftVolume) {
            g_realSoftVolume = VBMP3Wrap::vbmp3_setSoftVolume;
            VBMP3Wrap::vbmp3_setSoftVolume = &LoggingSoftVolume;
        }
        return;
    }
    std::string all = journal();
    if (all.size() < g_mp3Seen) g_mp3Seen = 0;  // the journal was cleared
    // Only what was added since the last call: with 40 characters seen out of 65, the last 25 are
    // logged.
    std::istringstream lines(all.substr(g_mp3Seen));
    g_mp3Seen = all.size();
    for (std::string line; std::getline(lines, line);) {
        if (line == "vbmp3_getState") continue;
        Log::Line("mp3 " + line);
        // With "tracks 3", a play logged in turn 60 ends in turn 63. A later play moves the end,
        // since just one is kept.
        if (line == "vbmp3_play" && g_trackTurns > 0) g_trackDue = Log::turn + g_trackTurns;
    }
}

}  // namespace seam

// The real murlo-windowed under a private Xvfb, driven with real X events,
// in a scratch working directory of its own (where it keeps savedata.dat).
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "support/WindowClose.h"

namespace {

using namespace std::chrono_literals;
using murlo_test::WaitUntil;
namespace fs = std::filesystem;

// This build's own program (the sanitizer build's is sanitized), with the
// assets of the game directory the tests load (MURLO_GAME_DIR).
const std::string kGame = std::string(MURLO_PROGRAM_DIR) + "/murlo-windowed";

std::string Record(int floor, int total, int kills, unsigned char sp, unsigned char r0, unsigned char r1,
                   unsigned char r2) {
    std::string b(16, '\0');
    int values[3] = {floor, total, kills};
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 4; ++i) b[4 * f + i] = static_cast<char>(static_cast<unsigned>(values[f]) >> (8 * i));
    }
    b[12] = static_cast<char>(sp);
    b[13] = static_cast<char>(r0);
    b[14] = static_cast<char>(r1);
    b[15] = static_cast<char>(r2);
    return b;
}

// What the program printed, less the warnings of a sanitizer build's runtime
// ("==PID==WARNING: ...": it cannot read a program path longer than the
// system's limit either), which are not the game's.
std::string WithoutSanitizerWarnings(const std::string& text) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string line = text.substr(at, end - at);
        const size_t digits = line.find_first_not_of("0123456789", 2);
        const bool warning = line.compare(0, 2, "==") == 0 && digits != std::string::npos && digits > 2 &&
                             line.compare(digits, 11, "==WARNING: ") == 0;
        if (!warning) kept += line;
        at = end;
    }
    return kept;
}

ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int Xdotool(const std::vector<std::string>& args, std::string* out = nullptr) {
    murlo_test::ChildProcess::Options o;
    o.argv = {"xdotool"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    return murlo_test::RunCommand(o, 10s, out);
}

// The value of NAME in xdotool's --shell output ("NAME=value" lines), or -1.
int ShellValue(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + "=", 0) == 0) return std::atoi(line.c_str() + name.size() + 1);
    }
    return -1;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A directory under a path longer than PATH_MAX, which no call that takes
// a path reaches: made a level at a time, and removed, through descriptors.
class DeepDir {
public:
    DeepDir() {
        levels_.push_back(open(top_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::string name(200, 'd');
        for (size_t length = top_.path().size(); length <= PATH_MAX && levels_.back() >= 0;
             length += 1 + name.size()) {
            const int level = mkdirat(levels_.back(), name.c_str(), 0755) == 0
                                  ? openat(levels_.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : -1;
            levels_.push_back(level);
        }
    }
    ~DeepDir() {
        if (levels_[0] >= 0) RemoveInside(levels_[0]);
        for (int fd : levels_) {
            if (fd >= 0) close(fd);
        }
    }
    DeepDir(const DeepDir&) = delete;
    DeepDir& operator=(const DeepDir&) = delete;

    // The deepest directory, open; -1 when it could not be made.
    int fd() const { return levels_.back(); }
    // The short path at the top.
    const std::string& top() const { return top_.path(); }

private:
    // Removes everything inside the directory open on `dir`.
    static void RemoveInside(int dir) {
        DIR* entries = fdopendir(dup(dir));
        if (entries == nullptr) return;
        while (dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || unlinkat(dir, name.c_str(), 0) == 0) continue;
            const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            RemoveInside(sub);
            close(sub);
            unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        }
        closedir(entries);
    }

    murlo_test::TempDir top_;
    std::vector<int> levels_;
};

// A descriptor, closed when it goes.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

// Links to the game directory's assets and the MP3 player library in the
// directory open on `dir`: all the game needs beside its program.
bool LinkGameFiles(int dir) {
    for (const auto& entry : fs::directory_iterator(MURLO_GAME_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() && entry.path().extension() != ".so") continue;
        if (symlinkat(entry.path().c_str(), dir, name.c_str()) != 0) return false;
    }
    return true;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        ASSERT_TRUE(fs::exists(kGame)) << kGame;
        // The game works in the directory of its own file: a private one
        // here, with the assets and the MP3 player library linked into it.
        for (const auto& entry : fs::directory_iterator(MURLO_GAME_DIR)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory()) fs::create_directory_symlink(entry.path(), dir / name);
            if (entry.path().extension() == ".so") fs::create_symlink(entry.path(), dir / name);
        }
        program = murlo_test::PlaceProgram(kGame, dir.path());
        ASSERT_NE(program, "");
    }

    // Starts the game from `startIn` (its own directory when ""), through
    // `launcher` (a command that runs the words after it) when one is given.
    void Start(const std::vector<std::string>& words, const std::string& audioDriver = "dummy",
               const std::string& startIn = "", const std::vector<std::string>& launcher = {}) {
        murlo_test::ChildProcess::Options o;
        o.argv = launcher;
        o.argv.push_back(program);
        o.argv.insert(o.argv.end(), words.begin(), words.end());
        o.cwd = startIn.empty() ? dir.path() : startIn;
        o.env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", audioDriver}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};
        game = std::make_unique<murlo_test::ChildProcess>(o);
        ASSERT_TRUE(game->started());
        window = murlo_test::FindWindow("MURLO", 20s);
        ASSERT_NE(window, "") << game->Stdout() << game->Stderr();
    }

    // Events that arrive while a scene starts are discarded: give the scene
    // a moment to be running before each input.
    static void Settle() { std::this_thread::sleep_for(500ms); }

    void Focus() { EXPECT_EQ(Xdotool({"windowfocus", "--sync", window}), 0); }

    void Key(const std::string& key) {
        Focus();
        EXPECT_EQ(Xdotool({"key", key}), 0);
    }

    void Click(int x, int y) {
        Focus();
        EXPECT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}), 0);
    }

    // The title's and the play scene's set-ups end by putting the pointer in
    // the middle of the window: once it is there, the scene is about to take
    // its events.
    bool PointerAtCentre() {
        std::string where, geometry;
        if (Xdotool({"getmouselocation", "--shell"}, &where) != 0) return false;
        if (Xdotool({"getwindowgeometry", "--shell", window}, &geometry) != 0) return false;
        return ShellValue(where, "X") == ShellValue(geometry, "X") + ShellValue(geometry, "WIDTH") / 2 &&
               ShellValue(where, "Y") == ShellValue(geometry, "Y") + ShellValue(geometry, "HEIGHT") / 2;
    }

    // Clicks new game on the title until play has started. The click moves
    // the pointer away from the middle, so only play's set-up brings it back;
    // a click lost while the title started is sent again.
    bool StartNewGame() {
        if (!WaitUntil([&] { return PointerAtCentre(); }, 20s)) return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            Settle();
            Click(100, 550);  // the new-game half of the band
            if (WaitUntil([&] { return PointerAtCentre(); }, 5s)) return true;
        }
        return false;
    }

    // Sends `ask` until the game ends (a lost event is sent again); returns
    // the exit status, or -1 when it never ended.
    int EndWith(const std::function<void()>& ask) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            ask();
            int code = -1;
            if (game->Wait(3s, &code)) return code;
        }
        return -1;
    }

    std::string SavePath() const { return dir / "savedata.dat"; }

    murlo_test::TempDir dir;
    std::string program;  // murlo-windowed placed in dir
    std::unique_ptr<murlo_test::ChildProcess> game;
    std::string window;
};

TEST_F(ProgramTest, PrintsTheReportInOrderWritesDefaultsAndQuitsOnEscape) {
    Start({"vsync", "fullscreen", "vsync", "Fullscreen"});
    ASSERT_TRUE(WaitUntil([&] { return murlo_test::ReadFile(SavePath()).size() == 16; }, 20s));
    EXPECT_EQ(murlo_test::ReadFile(SavePath()), Record(1, 0, 0, 0, 0, 0, 0));

    Settle();
    EXPECT_EQ(EndWith([&] { Key("Escape"); }), 0);

    std::vector<std::string> lines = Lines(game->Stdout());
    const std::vector<std::string> expected = {
        "MURLO:Vertical Synchronization ON",
        "MURLO:fullscreen",
        "MURLO:Vertical Synchronization ON",
        "Screen BPP: \\d+",
        "",
        "Vendor     : .+",
        "Renderer   : .+",
        "Version    : .+",
        "Extensions : .+",
        "",
        "SDL_GL_RED_SIZE: requested 8, got (\\d+)",
        "SDL_GL_GREEN_SIZE: requested 8, got (\\d+)",
        "SDL_GL_BLUE_SIZE: requested 8, got (\\d+)",
        "SDL_GL_DEPTH_SIZE: requested 16, got (\\d+)",
        "SDL_GL_DOUBLEBUFFER: requested 1, got (\\d+)",
        "SDL_GL_SWAP_CONTROL: requested 1, got (\\d+)",
    };
    ASSERT_EQ(lines.size(), expected.size()) << game->Stdout();
    for (size_t i = 0; i < lines.size(); ++i) {
        // "NAME : .+" is matched by hand: libstdc++'s matcher recurses once
        // per character, and the extensions line (thousands of them) would
        // run it off the stack of a sanitizer build.
        const std::string& want = expected[i];
        const std::string anyRest = ".+";
        if (want.size() > anyRest.size() && want.compare(want.size() - anyRest.size(), anyRest.size(), anyRest) == 0) {
            const std::string head = want.substr(0, want.size() - anyRest.size());
            ASSERT_EQ(head.find_first_of("\\^$.|?*+()[]{}"), std::string::npos) << want;
            ASSERT_GT(lines[i].size(), head.size()) << i << ": " << lines[i];
            ASSERT_EQ(lines[i].substr(0, head.size()), head) << i << ": " << lines[i];
            continue;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, std::regex(expected[i]))) << i << ": " << lines[i];
        // Every "got" is a real reading, never what happened to be in memory.
        if (m.size() > 1) {
            EXPECT_LE(std::stoi(m[1]), 64) << lines[i];
        }
    }
    EXPECT_EQ(lines[15].substr(lines[15].size() - 5), "got 0");  // Xvfb has no swap control
    EXPECT_EQ(lines[14], "SDL_GL_DOUBLEBUFFER: requested 1, got 1");
}

TEST_F(ProgramTest, RewritesASavedRunUnchangedAndAWindowCloseQuitsWithoutSaving) {
    const std::string saved = Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC);
    ASSERT_TRUE(murlo_test::WriteFile(SavePath(), saved));
    ino_t before = Inode(SavePath());
    Start({});
    // The rewrite replaces the file (a new inode) with the same bytes.
    ASSERT_TRUE(WaitUntil([&] { return Inode(SavePath()) != before; }, 20s));
    EXPECT_EQ(murlo_test::ReadFile(SavePath()), saved);
    ino_t rewritten = Inode(SavePath());

    Settle();
    EXPECT_EQ(EndWith([&] { EXPECT_TRUE(murlo_test::SendWindowClose(window)); }), 0);
    EXPECT_EQ(Inode(SavePath()), rewritten);
    EXPECT_EQ(game->Stdout().find("MURLO:"), std::string::npos) << game->Stdout();
}

TEST_F(ProgramTest, ANewGameLeftWithEscapeIsSavedOnTheTitle) {
    ASSERT_TRUE(murlo_test::WriteFile(SavePath(), Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC)));
    ino_t before = Inode(SavePath());
    Start({});
    ASSERT_TRUE(WaitUntil([&] { return Inode(SavePath()) != before; }, 20s));

    ASSERT_TRUE(StartNewGame());
    // Floor 1 with no kills; the enemies placed on it are the run's total:
    // it asks for six, and a floor of the clock's second may place fewer,
    // none at all on some.
    auto freshRun = [&] {
        const std::string save = murlo_test::ReadFile(SavePath());
        if (save.size() != 16) return false;
        for (int total = 0; total <= 6; total++) {
            if (save == Record(1, total, 0, 1, 0xAA, 0xBB, 0xCC)) return true;
        }
        return false;
    };
    // Play goes back to the title, which saves the fresh run. Esc is sent
    // again only while nothing was saved: it was lost to the end of play's
    // set-up, and the game is still in play.
    bool saved = false;
    for (int attempt = 0; attempt < 4 && !saved; ++attempt) {
        Settle();
        Key("Escape");
        saved = WaitUntil(freshRun, 3s);
    }
    ASSERT_TRUE(saved) << "the return to the title was not saved: "
                       << testing::PrintToString(murlo_test::ReadFile(SavePath())) << game->Stdout();
    Settle();
    EXPECT_EQ(EndWith([&] { Key("Escape"); }), 0);
}

TEST_F(ProgramTest, RunsWithoutASoundDeviceAndGoesOnWhenTheSaveCannotBeWritten) {
    // The save's name is taken by a directory that cannot be replaced.
    ASSERT_TRUE(fs::create_directory(SavePath()));
    ASSERT_TRUE(murlo_test::WriteFile(SavePath() + "/keep", "k"));
    Start({}, "nosuchdriver");
    EXPECT_TRUE(game->WaitForOutput("MURLO:savedata.dat write error\n", 20s)) << game->Stdout();
    std::vector<std::string> lines = Lines(game->Stdout());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "MURLO:no audio device, sound is off");

    Settle();
    EXPECT_EQ(EndWith([&] { EXPECT_TRUE(murlo_test::SendWindowClose(window)); }), 0);
    EXPECT_EQ(murlo_test::ReadFile(SavePath() + "/keep"), "k");
}

// Every kind of broken save the player's disk can hold: the game starts on
// the title with a sane run (no continue unless the record is a playable
// run), writes that run back as a whole record, and quits cleanly.
TEST_F(ProgramTest, BrokenSavesStartASaneTitle) {
    const std::string run = Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC);
    const std::string noRun = Record(1, 0, 0, 1, 0xAA, 0xBB, 0xCC);
    const std::string defaults = Record(1, 0, 0, 0, 0, 0, 0);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string written;
    };
    auto bytes = [](std::string b) { return [b](const std::string& p) { ASSERT_TRUE(murlo_test::WriteFile(p, b)); }; };
    const Case cases[] = {
        {"empty", bytes(""), defaults},
        {"short: floor and total only", bytes(run.substr(0, 8)), Record(5, 40, 0, 0, 0, 0, 0)},
        {"one byte", bytes(std::string(1, '\x07')), Record(7, 0, 0, 0, 0, 0, 0)},
        {"long", bytes(run + std::string(1000, '\xFF')), run},
        {"floor 0", bytes(Record(0, 40, 30, 1, 0xAA, 0xBB, 0xCC)), noRun},
        {"boss floor 10 resumes before it", bytes(Record(10, 40, 30, 1, 0xAA, 0xBB, 0xCC)),
         Record(9, 40, 30, 1, 0xAA, 0xBB, 0xCC)},
        {"boss floor 30 resumes before it", bytes(Record(30, 40, 30, 1, 0xAA, 0xBB, 0xCC)),
         Record(29, 40, 30, 1, 0xAA, 0xBB, 0xCC)},
        {"the largest total", bytes(Record(5, INT_MAX, 30, 1, 0xAA, 0xBB, 0xCC)),
         Record(5, INT_MAX, 30, 1, 0xAA, 0xBB, 0xCC)},
        {"floor past the dungeon", bytes(Record(1000000, 40, 30, 1, 0xAA, 0xBB, 0xCC)), noRun},
        {"negative floor", bytes(Record(-5, 40, 30, 1, 0xAA, 0xBB, 0xCC)), noRun},
        {"negative total", bytes(Record(5, -40, 0, 1, 0xAA, 0xBB, 0xCC)), noRun},
        {"negative kills", bytes(Record(5, 40, -1, 1, 0xAA, 0xBB, 0xCC)), noRun},
        {"more kills than placed", bytes(Record(5, 40, 41, 1, 0xAA, 0xBB, 0xCC)), noRun},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(SavePath());
        c.make(SavePath());
        Start({});
        // The first entry into the title writes the run it started with.
        EXPECT_TRUE(WaitUntil([&] { return fs::is_regular_file(fs::symlink_status(SavePath())) &&
                                           murlo_test::ReadFile(SavePath()) == c.written; }, 20s))
            << murlo_test::ReadFile(SavePath()).size() << " bytes";
        Settle();
        EXPECT_EQ(EndWith([&] { Key("Escape"); }), 0) << game->Stdout();
        EXPECT_EQ(game->Stdout().find("MURLO:"), std::string::npos) << game->Stdout();
        EXPECT_EQ(game->Stderr().find("error"), std::string::npos) << game->Stderr();
        game.reset();
    }
}

// Someone else's savedata.dat in the directory the game is started from is
// no business of the game's: it finds its assets, writes its save and keeps
// it in its own directory, and leaves the other file as it was.
TEST_F(ProgramTest, StartedFromAnotherDirectoryWorksInItsOwn) {
    murlo_test::TempDir elsewhere;
    const std::string theirs = Record(7, 1234, 5, 1, 1, 2, 3) + "their notes";
    ASSERT_TRUE(murlo_test::WriteFile(elsewhere / "savedata.dat", theirs));
    ASSERT_TRUE(murlo_test::WriteFile(SavePath(), Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC)));
    ino_t before = Inode(SavePath());
    Start({}, "dummy", elsewhere.path());
    // The title's entry rewrites the game's own save.
    ASSERT_TRUE(WaitUntil([&] { return Inode(SavePath()) != before; }, 20s)) << game->Stdout();
    EXPECT_EQ(murlo_test::ReadFile(SavePath()), Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC));
    // Play loads its own assets from the game directory too.
    ASSERT_TRUE(StartNewGame()) << game->Stdout();
    Settle();
    EXPECT_EQ(EndWith([&] { EXPECT_TRUE(murlo_test::SendWindowClose(window)); }), 0);
    EXPECT_EQ(murlo_test::ReadFile(elsewhere / "savedata.dat"), theirs);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1);
    // No asset failed to load: no message after the start-up report.
    const std::vector<std::string> lines = Lines(game->Stdout());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("SDL_GL_SWAP_CONTROL:", 0), 0u) << game->Stdout();
    EXPECT_EQ(game->Stderr(), "");
}

// Closed standard streams are given /dev/null before anything opens a file
// or the X connection, so nothing the game prints can land in either.
TEST_F(ProgramTest, ClosedStandardStreamsStillReachTheTitleAndQuitCleanly) {
    const struct {
        const char* name;
        const char* redirections;
    } cases[] = {
        {"standard output closed", ">&-"},
        {"all three closed", "<&- >&- 2>&-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(SavePath());
        Start({}, "dummy", "", {"/bin/sh", "-c", std::string("exec \"$0\" ") + c.redirections});
        EXPECT_TRUE(WaitUntil([&] { return murlo_test::ReadFile(SavePath()) == Record(1, 0, 0, 0, 0, 0, 0); }, 20s));
        EXPECT_TRUE(WaitUntil([&] { return PointerAtCentre(); }, 20s)) << "the title is running";
        Settle();
        EXPECT_EQ(EndWith([&] { Key("Escape"); }), 0);
        game.reset();
    }
}

// Started with its standard output a pipe that nobody reads any more
// (`murlo-windowed | true`, a launcher whose log reader went away), the game
// loses its report and messages, and runs and quits as it always does.
TEST_F(ProgramTest, AnOutputPipeNobodyReadsDoesNotEndTheGame) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    {
        const Descriptor writeEnd(ends[1]);
        const std::string out = std::to_string(writeEnd.fd);
        // The pipe becomes the game's standard output (bash, as sh takes no
        // descriptor above 9), with SIGPIPE's own action, as a shell starts it.
        Start({}, "dummy", "", {"env", "--default-signal=PIPE", "bash", "-c", "exec \"$0\" >&" + out + " " + out + ">&-"});
    }
    if (HasFatalFailure()) {
        int status = -1;
        FAIL() << "the game ended with status " << (game->Wait(5s, &status) ? status : -1) << ": " << game->Stderr();
    }
    EXPECT_TRUE(WaitUntil([&] { return murlo_test::ReadFile(SavePath()) == Record(1, 0, 0, 0, 0, 0, 0); }, 20s));
    Settle();
    EXPECT_EQ(EndWith([&] { EXPECT_TRUE(murlo_test::SendWindowClose(window)); }), 0) << game->Stderr();
}

// With no X display to open the game says so in one line and ends with
// status 1, instead of trying SDL's text-mode drivers on the terminal.
TEST(ProgramStart, WithoutAnXDisplayOneLineSaysSoAndTheStatusIs1) {
    ASSERT_TRUE(fs::exists(kGame)) << kGame;
    int free = 150;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(free)) || fs::exists("/tmp/.X" + std::to_string(free) + "-lock"))
        ++free;
    const std::string noServer = ":" + std::to_string(free);
    const struct {
        const char* name;
        std::vector<std::string> env;  // for env(1): what is unset, what is set
    } cases[] = {
        {"DISPLAY unset", {"-u", "DISPLAY"}},
        {"DISPLAY with no server behind it", {"DISPLAY=" + noServer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        murlo_test::TempDir dir;
        murlo_test::ChildProcess::Options o;
        // The driver is left for the game to choose, as on a user's machine.
        o.argv = {"env", "-u", "SDL_VIDEODRIVER"};
        o.argv.insert(o.argv.end(), c.env.begin(), c.env.end());
        o.argv.push_back("SDL_AUDIODRIVER=dummy");
        o.argv.push_back(kGame);
        o.cwd = dir.path();
        std::string out, err;
        EXPECT_EQ(murlo_test::RunCommand(o, 30s, &out, &err), 1);
        const std::vector<std::string> lines = Lines(out + err);
        ASSERT_EQ(lines.size(), 1u) << out << err;
        EXPECT_NE(lines[0].find("no X display could be opened"), std::string::npos) << lines[0];
        EXPECT_EQ((out + err).find('\x1b'), std::string::npos) << "no terminal escape sequences";
    }
}


// A game directory the game cannot find or enter ends it with one line and
// status 1 before it reads or writes a file: it never falls back on the
// directory it was started from, a directory it could run in, whose save it
// would rewrite.
TEST(ProgramStart, AGameDirectoryThatCannotBeFoundOrEnteredEndsItWithOneLine) {
    ASSERT_TRUE(fs::exists(kGame)) << kGame;
    // A display, were the game to go on.
    ASSERT_NE(murlo_test::EnsureXvfb(), "");
    // A copy of the game directory under a path longer than the system's
    // limit.
    DeepDir deep;
    ASSERT_GE(deep.fd(), 0);
    const std::string placed = murlo_test::PlaceProgram(kGame, deep.top());
    ASSERT_NE(placed, "");
    ASSERT_EQ(renameat(AT_FDCWD, placed.c_str(), deep.fd(), "murlo-windowed"), 0);
    ASSERT_TRUE(LinkGameFiles(deep.fd()));
    // A program file is started through its descriptor, whatever its path.
    const Descriptor deepProgram(openat(deep.fd(), "murlo-windowed", O_RDONLY));
    ASSERT_GE(deepProgram.fd, 0);

    // A game directory gone by the time the game starts. /proc still names
    // it (the program's path with " (deleted)" after it), so it is found and
    // cannot be entered: the game ended on it so before it learnt to end on a
    // directory it cannot find, and the case keeps it from ever falling back
    // on the working directory here.
    murlo_test::TempDir gone;
    const std::string goneProgram = murlo_test::PlaceProgram(kGame, gone.path());
    ASSERT_NE(goneProgram, "");
    const Descriptor goneProgramFd(open(goneProgram.c_str(), O_RDONLY));
    ASSERT_GE(goneProgramFd.fd, 0);
    ASSERT_EQ(unlink(goneProgram.c_str()), 0);
    ASSERT_EQ(rmdir(gone.path().c_str()), 0);

    const struct {
        const char* name;
        int program;
        std::string line;
    } cases[] = {
        {"a path longer than the system's limit", deepProgram.fd,
         "MURLO:cannot find the game directory from /proc/self/exe: File name too long"},
        {"a directory removed", goneProgramFd.fd,
         "MURLO:cannot enter the game directory " + gone.path() + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The working directory holds all the game needs but its program.
        murlo_test::TempDir work;
        {
            const Descriptor workFd(open(work.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(LinkGameFiles(workFd.fd));
        }
        const auto held = std::distance(fs::directory_iterator(work.path()), fs::directory_iterator());

        murlo_test::ChildProcess::Options o;
        o.argv = {"/proc/self/fd/" + std::to_string(c.program)};
        o.cwd = work.path();
        o.env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};
        std::string out, err;
        EXPECT_EQ(murlo_test::RunCommand(o, 30s, &out, &err), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(WithoutSanitizerWarnings(err), c.line + "\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(work / "savedata.dat")));
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), held);
    }
}

}  // namespace

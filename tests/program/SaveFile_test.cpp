// The save file as a player's disk may hold it, through the real start-up,
// title and play of the program (murlo-seam under Xvfb, real X clicks and
// keys): what the title offers, what the game says, what it writes on each
// entry into the title, and what is left on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using seam_test::HexOf;
using seam_test::SaveHex;
using seam_test::SaveRecord;
using seam_test::SeamRun;

const char kUnreadable[] = "MURLO:savedata.dat cannot be read: it is kept as it is, and this run is not saved";
const char kWriteError[] = "MURLO:savedata.dat write error";

std::string LinkTarget(const std::string& path) {
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

unsigned Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

using Names = std::vector<std::string>;

// The temporary files in `dir`, whatever run or name they are of.
Names Temporaries(const std::string& dir) {
    Names found;
    for (const std::string& name : murlo_test::ListDir(dir)) {
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
        if (name[0] == '<') found.push_back(name);  // the directory could not be listed
    }
    return found;
}

// The record of the last "save" line of the log: its 32 hex digits, or
// "kept" when the game left the file alone.
std::string LastSave(const SeamRun& run) {
    std::string last;
    for (const std::string& line : run.LogLines()) {
        size_t at = line.find(" save ");
        if (at != std::string::npos) last = line.substr(at + 6);
    }
    return last;
}

struct SaveCase {
    const char* name;
    // Lays the save out in the game directory `game`, with `elsewhere` for
    // what lies outside it.
    std::function<void(const std::string& game, const std::string& elsewhere)> make;
    bool continues;       // the title's continue item starts the saved run
    std::string message;  // every message the game prints, "" for none
    // After the program ended: the disk, given the last record it saved.
    std::function<void(const std::string& game, const std::string& elsewhere, const std::string& saved)> check;
};

// Each case: start, try the continue item, play (the saved run, or a new
// one when there is none to continue), back to the title with Esc, close.
TEST(SaveFile, EachKindOfSaveIsKeptOrWrittenWhereItBelongs) {
    const std::string run5 = SaveRecord(5, 40, 30, true);
    const SaveCase cases[] = {
        {"a save whose every read fails is kept and never written",
         [](const std::string& game, const std::string&) {
             ASSERT_EQ(symlink("/proc/self/mem", (game + "/savedata.dat").c_str()), 0);
         },
         false, kUnreadable,
         [](const std::string& game, const std::string&, const std::string& saved) {
             EXPECT_EQ(saved, "kept");
             EXPECT_EQ(LinkTarget(game + "/savedata.dat"), "/proc/self/mem");
             EXPECT_EQ(Temporaries(game), Names{});
         }},
        {"a save that cannot be opened (a link to itself) is kept",
         [](const std::string& game, const std::string&) {
             ASSERT_EQ(symlink("savedata.dat", (game + "/savedata.dat").c_str()), 0);
         },
         false, kUnreadable,
         [](const std::string& game, const std::string&, const std::string& saved) {
             EXPECT_EQ(saved, "kept");
             EXPECT_EQ(LinkTarget(game + "/savedata.dat"), "savedata.dat");
         }},
        // A socket opens for no one: it is a save that cannot be read, not
        // one that each write refuses.
        {"a save that is a socket is kept and never written",
         [](const std::string& game, const std::string&) {
             ASSERT_TRUE(murlo_test::MakeSocket(game + "/savedata.dat")) << std::strerror(errno);
         },
         false, kUnreadable,
         [](const std::string& game, const std::string&, const std::string& saved) {
             EXPECT_EQ(saved, "kept");
             struct stat st;
             ASSERT_EQ(lstat((game + "/savedata.dat").c_str(), &st), 0);
             EXPECT_TRUE(S_ISSOCK(st.st_mode));
             EXPECT_EQ(Temporaries(game), Names{});
         }},
        {"a link to a socket is kept and never written",
         [](const std::string& game, const std::string& elsewhere) {
             ASSERT_TRUE(murlo_test::MakeSocket(elsewhere + "/socket")) << std::strerror(errno);
             ASSERT_EQ(symlink((elsewhere + "/socket").c_str(), (game + "/savedata.dat").c_str()), 0);
         },
         false, kUnreadable,
         [](const std::string& game, const std::string& elsewhere, const std::string& saved) {
             EXPECT_EQ(saved, "kept");
             struct stat st;
             ASSERT_EQ(lstat((elsewhere + "/socket").c_str(), &st), 0);
             EXPECT_TRUE(S_ISSOCK(st.st_mode));
             EXPECT_EQ(LinkTarget(game + "/savedata.dat"), elsewhere + "/socket");
             EXPECT_EQ(Temporaries(game), Names{});
             EXPECT_EQ(Temporaries(elsewhere), Names{});
         }},
        {"a read-only save is continued, never written, and each write says so",
         [run5](const std::string& game, const std::string&) {
             ASSERT_TRUE(murlo_test::WriteFile(game + "/savedata.dat", run5));
             ASSERT_EQ(chmod((game + "/savedata.dat").c_str(), 0444), 0);
         },
         true, kWriteError,
         [run5](const std::string& game, const std::string&, const std::string&) {
             EXPECT_EQ(murlo_test::ReadFile(game + "/savedata.dat"), run5);
             EXPECT_EQ(Mode(game + "/savedata.dat"), 0444u);
             EXPECT_EQ(Temporaries(game), Names{});
         }},
        {"a link to a pipe is no save: the pipe is left as it is, and each write says so",
         [](const std::string& game, const std::string& elsewhere) {
             ASSERT_EQ(mkfifo((elsewhere + "/fifo").c_str(), 0644), 0);
             ASSERT_EQ(symlink((elsewhere + "/fifo").c_str(), (game + "/savedata.dat").c_str()), 0);
         },
         false, kWriteError,
         [](const std::string& game, const std::string& elsewhere, const std::string&) {
             struct stat st;
             ASSERT_EQ(lstat((elsewhere + "/fifo").c_str(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
             EXPECT_EQ(LinkTarget(game + "/savedata.dat"), elsewhere + "/fifo");
             EXPECT_EQ(Temporaries(elsewhere), Names{});
         }},
        {"a save that is a link is written through it, and stays a link",
         [run5](const std::string& game, const std::string& elsewhere) {
             ASSERT_TRUE(murlo_test::WriteFile(elsewhere + "/murlo.sav", run5));
             ASSERT_EQ(chmod((elsewhere + "/murlo.sav").c_str(), 0600), 0);
             ASSERT_EQ(symlink((elsewhere + "/murlo.sav").c_str(), (game + "/savedata.dat").c_str()), 0);
         },
         true, "",
         [](const std::string& game, const std::string& elsewhere, const std::string& saved) {
             EXPECT_EQ(LinkTarget(game + "/savedata.dat"), elsewhere + "/murlo.sav");
             EXPECT_EQ(HexOf(murlo_test::ReadFile(elsewhere + "/murlo.sav")), saved);
             EXPECT_EQ(Mode(elsewhere + "/murlo.sav"), 0600u);
             EXPECT_EQ(Temporaries(elsewhere), Names{});
             EXPECT_EQ(Temporaries(game), Names{});
         }},
        {"a link to no save yet makes the save where it points",
         [](const std::string& game, const std::string& elsewhere) {
             ASSERT_EQ(symlink((elsewhere + "/new.sav").c_str(), (game + "/savedata.dat").c_str()), 0);
         },
         false, "",
         [](const std::string& game, const std::string& elsewhere, const std::string& saved) {
             EXPECT_EQ(LinkTarget(game + "/savedata.dat"), elsewhere + "/new.sav");
             EXPECT_EQ(HexOf(murlo_test::ReadFile(elsewhere + "/new.sav")), saved);
             EXPECT_EQ(Temporaries(elsewhere), Names{});
         }},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeamRun run;
        murlo_test::TempDir elsewhere;
        c.make(run.Dir().path(), elsewhere.path());
        ASSERT_TRUE(run.Start());
        ASSERT_NE(run.WaitLog("title init 0", 30s), "") << run.Stdout();
        ASSERT_NE(run.Mark(), "");

        size_t at = 0;
        ASSERT_TRUE(run.Click(600, 550));  // the continue item
        if (c.continues) {
            ASSERT_NE(run.WaitLog("play init 0 floor 5 total 40 kills 30", 20s, 0, &at), "");
        } else {
            // Nothing to continue: the title stays, and a new game starts.
            std::string mark = run.Mark();
            EXPECT_NE(mark.find("scene 1"), std::string::npos) << mark;
            ASSERT_TRUE(run.Click(100, 550));
            ASSERT_NE(run.WaitLog("play init 0 floor 1 total 0 kills 0", 20s, 0, &at), "");
        }
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Key("Escape"));
        ASSERT_NE(run.WaitLog("play action 1", 20s, at, &at), "");
        ASSERT_NE(run.WaitLog("title init 0", 20s, at), "");
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Close());
        EXPECT_EQ(run.Wait(20s), 0) << run.Stdout();

        // One message when the save cannot be read; the write error on each
        // entry into the title (the start and the return from play).
        const std::vector<std::string> expected =
            c.message.empty() ? std::vector<std::string>{}
            : c.message == kUnreadable ? std::vector<std::string>{c.message}
                                       : std::vector<std::string>{c.message, c.message};
        EXPECT_EQ(run.Messages(), expected);
        c.check(run.Dir().path(), elsewhere.path(), LastSave(run));
    }
}

// Seconds to make the seam's floors from (MURLO_SEAM_FLOORSEED): the first
// floor made from one places all six enemies it asks for, from the other only
// two (a first floor of the clock's second places two or fewer about once in
// 140).
constexpr const char* kFloorOfSix = "0";
constexpr const char* kFloorOfTwo = "127";

// Saves the game itself never writes but a player may still hold: a boss
// floor continues from the floor before it, the way the game saves one, and
// the largest totals go on without wrapping round. The run's total grows by
// the enemies its floor placed, which the seam reports; a floor may place
// fewer than it asks for, so each case plays a floor of its own.
TEST(SaveFile, BossFloorsAndHugeTotalsContinueTheRun) {
    const struct {
        const char* name;
        const char* floorSeed;
        int floor, total, kills;
        std::string play;  // the play scene's start, as logged
        bool back;         // the record saved on the way back to the title is checked
        bool pastLargest;  // the floor's enemies carry the total past the largest int
    } cases[] = {
        {"floor 10", kFloorOfSix, 10, 100, 90, "play init 0 floor 9 total 100 kills 90", false, false},
        {"floor 20", kFloorOfSix, 20, 100, 90, "play init 0 floor 19 total 100 kills 90", false, false},
        {"floor 30", kFloorOfSix, 30, 100, 90, "play init 0 floor 29 total 100 kills 90", false, false},
        {"a total 3 short of the largest int", kFloorOfSix, 5, INT_MAX - 3, 10,
         "play init 0 floor 5 total 2147483644 kills 10", true, true},
        {"a total 3 short of the largest int, on a floor of two enemies", kFloorOfTwo, 5, INT_MAX - 3, 10,
         "play init 0 floor 5 total 2147483644 kills 10", true, false},
        {"the largest totals", kFloorOfSix, 5, INT_MAX, INT_MAX,
         "play init 0 floor 5 total 2147483647 kills 2147483647", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeamRun run;
        ASSERT_TRUE(murlo_test::WriteFile(run.SavePath(), SaveRecord(c.floor, c.total, c.kills, c.floor == 30)));
        ASSERT_TRUE(run.Start({{"MURLO_SEAM_FLOORSEED", c.floorSeed}}));
        ASSERT_NE(run.WaitLog("title init 0", 30s), "") << run.Stdout();
        ASSERT_NE(run.Mark(), "");
        ASSERT_TRUE(run.Click(600, 550));
        size_t at = 0;
        ASSERT_NE(run.WaitLog(c.play, 20s, 0, &at), "") << testing::PrintToString(run.LogLines());
        const int placed = seam_test::PlacedOf(run.WaitLog(" placed ", 20s, at));
        ASSERT_GE(placed, 0) << testing::PrintToString(run.LogLines());
        ASSERT_EQ(static_cast<long long>(c.total) + placed > INT_MAX, c.pastLargest)
            << "the floor placed " << placed;
        ASSERT_NE(run.Mark(), "");
        if (c.back) {
            ASSERT_TRUE(run.Key("Escape"));
            ASSERT_NE(run.WaitLog("title init 0", 20s, at), "");
            const long long grown = std::min<long long>(INT_MAX, static_cast<long long>(c.total) + placed);
            EXPECT_EQ(LastSave(run), SaveHex(c.floor, static_cast<int>(grown), c.kills, false));
            ASSERT_NE(run.Mark(), "");
        }
        ASSERT_TRUE(run.Close());
        EXPECT_EQ(run.Wait(20s), 0) << run.Stdout();
        EXPECT_EQ(run.Messages(), std::vector<std::string>{});
    }
}

}  // namespace

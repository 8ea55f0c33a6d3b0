// The save record: decoding what a file holds (whatever it holds), encoding
// it back byte for byte, and the atomic write.
#include "shell/SaveData.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Record(int floor, int total, int kills, unsigned char sp, unsigned char r0 = 0,
             unsigned char r1 = 0, unsigned char r2 = 0) {
    Bytes b(16);
    auto put = [&](int at, int v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * i));
    };
    put(0, floor);
    put(4, total);
    put(8, kills);
    b[12] = sp;
    b[13] = r0;
    b[14] = r1;
    b[15] = r2;
    return b;
}

Bytes Resized(Bytes b, size_t size) {
    b.resize(size, 0x77);
    return b;
}

struct DecodeCase {
    const char* name;
    Bytes bytes;  // what the file holds
    int floor, total, kills;
    bool sp;
    unsigned char r0, r1, r2;
};

TEST(SaveData, DecodesEveryKindOfFile) {
    const DecodeCase cases[] = {
        {"no file", {}, 1, 0, 0, false, 0, 0, 0},
        {"8-byte file keeps the defaults beyond", Resized(Record(7, 50, 3, 1, 4, 4, 4), 8), 7, 50, 0, false, 0, 0, 0},
        {"full record, reserved kept", Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC), 5, 40, 30, true, 0xAA, 0xBB, 0xCC},
        {"byte 12 = 2 reads as unlocked", Record(1, 0, 0, 2), 1, 0, 0, true, 0, 0, 0},
        {"longer file: only 16 bytes count", Resized(Record(29, 9, 9, 0, 1, 2, 3), 40), 29, 9, 9, false, 1, 2, 3},
        {"floor 0 is no run", Record(0, 40, 30, 1, 0xAA, 0xBB, 0xCC), 1, 0, 0, true, 0xAA, 0xBB, 0xCC},
        {"floor 30, a boss floor, is a run", Record(30, 40, 30, 0), 30, 40, 30, false, 0, 0, 0},
        {"the largest total is a run", Record(5, INT_MAX, INT_MAX, 1), 5, INT_MAX, INT_MAX, true, 0, 0, 0},
        {"floor 31 is no run", Record(31, 40, 30, 0), 1, 0, 0, false, 0, 0, 0},
        {"floor 2^31-1 is no run", Record(INT_MAX, 40, 30, 1), 1, 0, 0, true, 0, 0, 0},
        {"negative floor is no run", Record(-3, 40, 30, 0), 1, 0, 0, false, 0, 0, 0},
        {"negative total is no run", Record(5, -1, 0, 0, 9, 9, 9), 1, 0, 0, false, 9, 9, 9},
        {"negative kills is no run", Record(5, 40, -1, 0), 1, 0, 0, false, 0, 0, 0},
        {"kills above total is no run", Record(5, 40, 41, 1), 1, 0, 0, true, 0, 0, 0},
        {"kills equal to total is a run", Record(12, 40, 40, 0), 12, 40, 40, false, 0, 0, 0},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SaveData d = DecodeSaveData(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size());
        EXPECT_EQ(d.floor, c.floor);
        EXPECT_EQ(d.total, c.total);
        EXPECT_EQ(d.kills, c.kills);
        EXPECT_EQ(d.spUnlocked, c.sp);
        EXPECT_EQ(d.reserved[0], c.r0);
        EXPECT_EQ(d.reserved[1], c.r1);
        EXPECT_EQ(d.reserved[2], c.r2);
    }
}

TEST(SaveData, EncodesLittleEndianAndRoundTrips) {
    SaveData d;
    d.floor = 19;
    d.total = 0x01020304;
    d.kills = 258;
    d.spUnlocked = true;
    d.reserved[0] = 0xAA;
    d.reserved[1] = 0xBB;
    d.reserved[2] = 0xCC;
    unsigned char out[SAVE_DATA_SIZE];
    EncodeSaveData(d, out);
    EXPECT_EQ(Bytes(out, out + 16), Record(19, 0x01020304, 258, 1, 0xAA, 0xBB, 0xCC));

    SaveData back = DecodeSaveData(out, sizeof out);
    unsigned char again[SAVE_DATA_SIZE];
    EncodeSaveData(back, again);
    EXPECT_EQ(0, std::memcmp(out, again, sizeof out));

    unsigned char defaults[SAVE_DATA_SIZE];
    EncodeSaveData(SaveData(), defaults);
    EXPECT_EQ(Bytes(defaults, defaults + 16), Record(1, 0, 0, 0));
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(SaveData, ReadsFilesAndFallsBackToDefaults) {
    murlo_test::TempDir dir;
    std::string path = dir / "savedata.dat";

    SaveData missing = ReadSaveData(path.c_str());
    EXPECT_EQ(missing.floor, 1);
    EXPECT_FALSE(missing.spUnlocked);

    ASSERT_TRUE(murlo_test::WriteFile(path, AsString(Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC))));
    SaveData read = ReadSaveData(path.c_str());
    EXPECT_EQ(read.floor, 5);
    EXPECT_EQ(read.total, 40);
    EXPECT_EQ(read.kills, 30);
    EXPECT_TRUE(read.spUnlocked);
    EXPECT_EQ(read.reserved[2], 0xCC);

    // A directory of that name opens on Linux and reads nothing.
    std::string asDir = dir / "dir.dat";
    ASSERT_EQ(mkdir(asDir.c_str(), 0755), 0);
    SaveData fromDir = ReadSaveData(asDir.c_str());
    EXPECT_EQ(fromDir.floor, 1);
    EXPECT_EQ(fromDir.total, 0);
}

TEST(SaveData, WriteReplacesTheFileWholeAndLeavesNoTemporary) {
    murlo_test::TempDir dir;
    std::string path = dir / "savedata.dat";
    ASSERT_TRUE(murlo_test::WriteFile(path, std::string(40, 'x')));
    // A stale temporary from a crashed write must not get in the way.
    ASSERT_TRUE(murlo_test::WriteFile(path + ".tmp", "stale"));

    SaveData d;
    d.floor = 9;
    d.total = 12;
    d.kills = 11;
    d.spUnlocked = true;
    d.reserved[1] = 0xBB;
    ASSERT_TRUE(WriteSaveData(path.c_str(), d));
    EXPECT_EQ(murlo_test::ReadFile(path), AsString(Record(9, 12, 11, 1, 0, 0xBB, 0)));
    struct stat st;
    EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0);
}

TEST(SaveData, FailedWriteKeepsWhatWasThere) {
    murlo_test::TempDir dir;
    // The save's name taken by a non-empty directory: the rename must fail.
    std::string path = dir / "savedata.dat";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    ASSERT_TRUE(murlo_test::WriteFile(path + "/keep", "k"));
    EXPECT_FALSE(WriteSaveData(path.c_str(), SaveData()));
    EXPECT_EQ(murlo_test::ReadFile(path + "/keep"), "k");
    struct stat st;
    EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0);

    // No directory to write into at all.
    EXPECT_FALSE(WriteSaveData((dir / "missing/savedata.dat").c_str(), SaveData()));
}

std::string ModeOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "none";
    char text[8];
    std::snprintf(text, sizeof text, "%o", st.st_mode & 07777);
    return S_ISLNK(st.st_mode) ? "link" : text;
}

std::string LinkTarget(const std::string& path) {
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

// What a write does to each kind of save the user may have: a plain file is
// replaced keeping its permissions; a read-only one is refused and kept; a
// link is written through, its target replaced beside itself.
TEST(SaveData, WritesThroughLinksKeepsPermissionsAndRefusesReadOnlySaves) {
    murlo_test::TempDir game, elsewhere;
    const std::string path = game / "savedata.dat";
    const std::string target = elsewhere / "murlo.sav";
    const std::string old = AsString(Record(5, 40, 30, 1, 0xAA, 0xBB, 0xCC));
    SaveData next;
    next.floor = 9;
    next.total = 12;
    next.kills = 11;
    const std::string written = AsString(Record(9, 12, 11, 0));
    const struct {
        const char* name;
        std::function<void()> make;
        bool ok;
        std::string savedAt;   // the file that holds the record afterwards
        std::string contents;  // what it holds
        std::string mode;      // its permissions, or "link" for the save's own name
    } cases[] = {
        {"a plain file keeps its permissions",
         [&] { ASSERT_TRUE(murlo_test::WriteFile(path, old)); ASSERT_EQ(chmod(path.c_str(), 0600), 0); },
         true, path, written, "600"},
        {"a read-only file stays as it is",
         [&] { ASSERT_TRUE(murlo_test::WriteFile(path, old)); ASSERT_EQ(chmod(path.c_str(), 0444), 0); },
         false, path, old, "444"},
        {"a link to a save elsewhere",
         [&] { ASSERT_TRUE(murlo_test::WriteFile(target, old)); ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); },
         true, target, written, "644"},
        {"a relative link to a link",
         [&] {
             ASSERT_TRUE(murlo_test::WriteFile(target, old));
             ASSERT_EQ(symlink(target.c_str(), (game / "middle.dat").c_str()), 0);
             ASSERT_EQ(symlink("middle.dat", path.c_str()), 0);
         },
         true, target, written, "644"},
        {"a link to a read-only save",
         [&] {
             ASSERT_TRUE(murlo_test::WriteFile(target, old));
             ASSERT_EQ(chmod(target.c_str(), 0444), 0);
             ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         },
         false, target, old, "444"},
        {"a link to nothing yet", [&] { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }, true, target,
         written, "644"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : {path, game / "middle.dat", target}) unlink(f.c_str());
        umask(022);
        c.make();
        const std::string linkText = LinkTarget(path);
        EXPECT_EQ(WriteSaveData(path.c_str(), next), c.ok);
        EXPECT_EQ(murlo_test::ReadFile(c.savedAt), c.contents);
        EXPECT_EQ(ModeOf(c.savedAt), c.mode);
        // A link stays the same link; no temporary file is left anywhere.
        EXPECT_EQ(LinkTarget(path), linkText);
        if (!linkText.empty()) {
            EXPECT_EQ(ModeOf(path), "link");
        }
        EXPECT_EQ(ModeOf(path + ".tmp"), "none");
        EXPECT_EQ(ModeOf(target + ".tmp"), "none");
    }
}

// A link to what is no regular file is no save (the reader reads nothing
// from it): the write is refused before anything is written, and the node
// stays as it was. A rename over a link's device would replace the
// machine's device node by a file of 16 bytes.
TEST(SaveData, WriteLeavesWhatALinkLeadsToAloneWhenItIsNoRegularFile) {
    murlo_test::TempDir game, elsewhere;
    const std::string path = game / "savedata.dat";
    const std::string fifo = elsewhere / "fifo", socketPath = elsewhere / "socket", device = elsewhere / "null";
    std::string noDevice;  // why no character device could be made, if none could
    // Each case finds each kind of node anew.
    const auto makeNodes = [&] {
        for (const std::string& node : {fifo, socketPath, device}) unlink(node.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, socketPath.c_str());
        const int bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        close(listener);  // the node stays
        ASSERT_EQ(bound, 0);
        // A character device of its own, /dev/null's numbers: the machine's
        // own is never put at risk. Making one needs the privilege to.
        if (mknod(device.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) noDevice = std::strerror(errno);
    };

    const struct {
        const char* name;
        std::string node;  // what the save's link leads to
    } cases[] = {
        {"a link to a pipe", fifo},
        {"a link to a socket", socketPath},
        {"a link to a character device", device},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeNodes();
        ASSERT_FALSE(HasFatalFailure());
        if (c.node == device && !noDevice.empty()) {
            std::printf("no character device could be made here: %s\n", noDevice.c_str());
            continue;
        }
        unlink(path.c_str());
        ASSERT_EQ(symlink(c.node.c_str(), path.c_str()), 0);
        struct stat before, after;
        ASSERT_EQ(lstat(c.node.c_str(), &before), 0);
        EXPECT_FALSE(WriteSaveData(path.c_str(), SaveData()));
        ASSERT_EQ(lstat(c.node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(LinkTarget(path), c.node);
        EXPECT_EQ(ModeOf(c.node + ".tmp"), "none");
        EXPECT_EQ(ModeOf(path + ".tmp"), "none");
    }
}

// A save replaced by root stays its owner's: one run as root must not leave
// another user's save root's, which that user could no longer replace.
// Where the user may not give a file away, the save is still written, the
// user's own.
TEST(SaveData, AReplacedSaveKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "making a save of another user's takes root";
    murlo_test::TempDir game, elsewhere;
    ASSERT_EQ(chmod(game.path().c_str(), 0755), 0);  // an ordinary user may enter it
    const std::string path = game / "savedata.dat";
    const std::string target = elsewhere / "murlo.sav";
    const std::string theirs = game / "theirs";  // a directory of the ordinary user's
    const uid_t nobody = 65534;
    SaveData next;
    next.floor = 9;
    next.total = 12;
    next.kills = 11;
    const std::string written = AsString(Record(9, 12, 11, 0));
    const auto owned = [](const std::string& file, uid_t uid, gid_t gid, mode_t mode) {
        ASSERT_TRUE(murlo_test::WriteFile(file, AsString(Record(5, 40, 30, 1))));
        ASSERT_EQ(chown(file.c_str(), uid, gid), 0);
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
    };
    const struct {
        const char* name;
        std::function<void()> make;
        std::string save;   // the name written
        std::string file;   // the file that holds the record afterwards
        uid_t writer;       // 0: this process, root; else a child as that user
        uid_t uid;          // the owner afterwards
        gid_t gid;
        std::string mode;
    } cases[] = {
        {"root replaces another user's save", [&] { owned(path, 12345, 12345, 0640); }, path, path, 0, 12345,
         12345, "640"},
        // Given away after its mode, the replacement would lose these bits.
        {"root replaces another user's set-user-id and set-group-id save",
         [&] { owned(path, 12345, 23456, 06755); }, path, path, 0, 12345, 23456, "6755"},
        {"root replaces another user's set-user-id save that none may run",
         [&] { owned(path, 12345, 23456, 04644); }, path, path, 0, 12345, 23456, "4644"},
        {"root writes through a link to another user's save",
         [&] {
             owned(target, 12345, 23456, 0600);
             ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         },
         path, target, 0, 12345, 23456, "600"},
        {"an ordinary user replaces another's save as their own",
         [&] {
             ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
             ASSERT_EQ(chown(theirs.c_str(), nobody, nobody), 0);
             owned(theirs + "/savedata.dat", 12345, 12345, 0666);
         },
         theirs + "/savedata.dat", theirs + "/savedata.dat", nobody, nobody, nobody, "666"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : {path, target, theirs + "/savedata.dat"}) unlink(f.c_str());
        rmdir(theirs.c_str());
        c.make();
        if (c.writer == 0) {
            EXPECT_TRUE(WriteSaveData(c.save.c_str(), next));
        } else {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (setgid(c.writer) != 0 || setuid(c.writer) != 0) _exit(99);
                _exit(WriteSaveData(c.save.c_str(), next) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_EQ(murlo_test::ReadFile(c.file), written);
        struct stat st;
        ASSERT_EQ(lstat(c.file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(ModeOf(c.file), c.mode);
        EXPECT_EQ(ModeOf(c.file + ".tmp"), "none");
    }
}

// Reads `path` in a child process, so that a read that blocks cannot stop
// the test: the floor read, plus 100 when the file was found unreadable, or
// -1 when the read did not end within a second. The child reads as an
// ordinary user, for whom permissions count (root reads anything).
int FloorReadInChild(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        bool unreadable = false;
        int floor = ReadSaveData(path.c_str(), &unreadable).floor;
        _exit(floor + (unreadable ? 100 : 0));
    }
    for (int waited = 0; waited < 100; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Every name that gives no run reads as the defaults; only a file that is
// there and cannot be read is reported, so that it is kept.
TEST(SaveData, NamesThatAreNoReadableFileGiveTheDefaults) {
    murlo_test::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // the reader may enter it
    // A pipe with no writer would block an ordinary open for ever.
    std::string fifo = dir / "fifo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string loop = dir / "loop.dat";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    std::string dangling = dir / "dangling.dat";
    ASSERT_EQ(symlink((dir / "nothing").c_str(), dangling.c_str()), 0);
    // Opens as a regular file and fails on the first read.
    std::string failing = dir / "eio.dat";
    ASSERT_EQ(symlink("/proc/self/mem", failing.c_str()), 0);
    std::string locked = dir / "locked.dat";
    ASSERT_TRUE(murlo_test::WriteFile(locked, AsString(Record(5, 40, 30, 1))));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    std::string readOnly = dir / "readonly.dat";
    ASSERT_TRUE(murlo_test::WriteFile(readOnly, AsString(Record(5, 40, 30, 1))));
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const int kUnreadable = 100;

    const struct {
        const char* name;
        std::string path;
        int floor;
    } cases[] = {
        {"a pipe", fifo, 1},
        {"a link to itself", loop, 1 + kUnreadable},
        {"a link to nothing", dangling, 1},
        {"no file at all", dir / "none.dat", 1},
        {"a file whose read fails", failing, 1 + kUnreadable},
        {"a file without read permission", locked, 1 + kUnreadable},
        {"a read-only file reads", readOnly, 5},
        {"a directory", dir.path(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloorReadInChild(c.path), c.floor);
    }
}

// A child writes two records in turn, for ever, and is killed at a random
// moment; the save it leaves must be one of the two whole records, and a
// save written after it must land as if nothing had happened.
TEST(SaveData, AKillAtAnyMomentOfAWriteLeavesTheOldOrTheNewRecord) {
    murlo_test::TempDir dir;
    std::string path = dir / "savedata.dat";
    SaveData a, b;
    a.floor = 5;
    a.total = 40;
    a.kills = 30;
    b.floor = 29;
    b.total = 600;
    b.kills = 590;
    b.spUnlocked = true;
    b.reserved[2] = 0xCC;
    unsigned char rawA[SAVE_DATA_SIZE], rawB[SAVE_DATA_SIZE];
    EncodeSaveData(a, rawA);
    EncodeSaveData(b, rawB);
    const std::string recordA(rawA, rawA + SAVE_DATA_SIZE), recordB(rawB, rawB + SAVE_DATA_SIZE);
    ASSERT_TRUE(WriteSaveData(path.c_str(), a));

    const char* env = std::getenv("MURLO_SAVE_KILL_TRIALS");
    const int trials = env != nullptr ? std::atoi(env) : 300;
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int midWrite = 0;  // kills that left the temporary file behind
    for (int trial = 0; trial < trials; ++trial) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            (void)!write(ready[1], "r", 1);
            for (unsigned n = 0;; ++n) WriteSaveData(path.c_str(), n % 2 == 0 ? b : a);
        }
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::string left = murlo_test::ReadFile(path);
        ASSERT_TRUE(left == recordA || left == recordB) << "trial " << trial << ": " << left.size() << " bytes";
        struct stat st;
        if (stat((path + ".tmp").c_str(), &st) == 0) ++midWrite;
        SaveData read = ReadSaveData(path.c_str());
        ASSERT_TRUE(read.floor == 5 || read.floor == 29);
    }
    // The game starts again: its next write goes through whatever was left.
    ASSERT_TRUE(WriteSaveData(path.c_str(), a));
    EXPECT_EQ(murlo_test::ReadFile(path), recordA);
    // Some kills must have landed inside a write, or the trial proved little.
    if (trials >= 100) {
        EXPECT_GT(midWrite, 0);
    }
    std::printf("save kill trials: %d, %d inside a write\n", trials, midWrite);
}

}  // namespace

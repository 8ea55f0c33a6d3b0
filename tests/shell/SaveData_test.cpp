// The save record: decoding what a file holds (whatever it holds), encoding
// it back byte for byte, and the atomic write.
#include "shell/SaveData.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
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

// A record whose bytes the reads below can tell from the others'.
std::string Encoded(const SaveData& data) {
    unsigned char raw[SAVE_DATA_SIZE];
    EncodeSaveData(data, raw);
    return std::string(raw, raw + SAVE_DATA_SIZE);
}

using Names = std::vector<std::string>;

// What `dir` holds besides the names in `keep`: a temporary file that a
// write left shows here, whatever it is named.
Names Leftovers(const std::string& dir, const Names& keep) {
    Names left;
    for (const std::string& name : murlo_test::ListDir(dir)) {
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) left.push_back(name);
    }
    return left;
}

// Dates a file (or a link itself) an hour back, as a write killed an hour
// ago left it: a write takes nothing new for a leftover.
bool Aged(const std::string& path) {
    timespec past[2];
    clock_gettime(CLOCK_REALTIME, &past[0]);
    past[0].tv_sec -= 3600;
    past[1] = past[0];
    return utimensat(AT_FDCWD, path.c_str(), past, AT_SYMLINK_NOFOLLOW) == 0;
}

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
    ASSERT_TRUE(Aged(path + ".tmp"));

    SaveData d;
    d.floor = 9;
    d.total = 12;
    d.kills = 11;
    d.spUnlocked = true;
    d.reserved[1] = 0xBB;
    ASSERT_TRUE(WriteSaveData(path.c_str(), d));
    EXPECT_EQ(murlo_test::ReadFile(path), AsString(Record(9, 12, 11, 1, 0, 0xBB, 0)));
    EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), Names{});
}

TEST(SaveData, FailedWriteKeepsWhatWasThere) {
    murlo_test::TempDir dir;
    // The save's name taken by a non-empty directory: the rename must fail.
    std::string path = dir / "savedata.dat";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    ASSERT_TRUE(murlo_test::WriteFile(path + "/keep", "k"));
    EXPECT_FALSE(WriteSaveData(path.c_str(), SaveData()));
    EXPECT_EQ(murlo_test::ReadFile(path + "/keep"), "k");
    EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), Names{});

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

// The process's umask, set for as long as this lives and put back after.
class UmaskFor {
public:
    explicit UmaskFor(mode_t mask) : before_(umask(mask)) {}
    ~UmaskFor() { umask(before_); }
    UmaskFor(const UmaskFor&) = delete;
    UmaskFor& operator=(const UmaskFor&) = delete;

private:
    mode_t before_;
};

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
    const UmaskFor newFiles(022);  // a new save is 0644
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : {path, game / "middle.dat", target}) unlink(f.c_str());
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
        EXPECT_EQ(Leftovers(game.path(), {"savedata.dat", "middle.dat"}), Names{});
        EXPECT_EQ(Leftovers(elsewhere.path(), {"murlo.sav"}), Names{});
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
        ASSERT_TRUE(murlo_test::MakeSocket(socketPath)) << std::strerror(errno);  // the node stays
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
        EXPECT_EQ(Leftovers(elsewhere.path(), {"fifo", "socket", "null"}), Names{});
        EXPECT_EQ(Leftovers(game.path(), {"savedata.dat"}), Names{});
    }
}

// Waits up to `bound` for a change of `pid` that waitpid reports with
// `options` (and WNOHANG): true with its `*status` once there is one.
bool WaitForChange(pid_t pid, int options, std::chrono::seconds bound, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const pid_t got = waitpid(pid, status, options | WNOHANG);
        if (got == pid) return true;
        if ((got < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Child processes of a test, killed and reaped when the test ends, however
// it ends.
class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children() {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Forks a child that runs `body` and ends with _exit(what it returns), so
    // that nothing of the test runs on in it; -1 when the fork fails.
    pid_t Start(const std::function<int()>& body) {
        const pid_t pid = fork();
        if (pid == 0) _exit(body());
        if (pid > 0) pids_.push_back(pid);
        return pid;
    }
    // The exit status of `pid` once it has ended; -1 when a signal ended it,
    // or when it has not ended within `bound` (it is then left to be killed).
    int Wait(pid_t pid, std::chrono::seconds bound) {
        int status = 0;
        if (!WaitForChange(pid, 0, bound, &status)) return -1;
        pids_.erase(std::find(pids_.begin(), pids_.end(), pid));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::vector<pid_t> pids_;
};

// A save replaced by root stays its owner's: one run as root must not leave
// another user's save root's, which that user could no longer replace.
// Where the user may not give a file away, the save is still written, the
// user's own, and the group's where the user belongs to the old file's
// group: a save that two players share through a group stays theirs to
// write, turn about.
TEST(SaveData, AReplacedSaveKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: it makes saves that other users own (chown) and writes them as other users "
                        "(setuid), which only root may do";
    }
    murlo_test::TempDir game, elsewhere;
    ASSERT_EQ(chmod(game.path().c_str(), 0755), 0);  // an ordinary user may enter it
    const std::string path = game / "savedata.dat";
    const std::string target = elsewhere / "murlo.sav";
    const std::string theirs = game / "theirs";  // a directory of the ordinary user's
    const std::string shared = game / "shared";  // a directory of the players' group
    const uid_t nobody = 65534;
    const uid_t alice = 12345, bob = 12346;
    const gid_t players = 5000;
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
    // A save of the players' group, in their directory (which `dirMode` may
    // open to all).
    const std::string sharedFile = shared + "/savedata.dat";
    const auto sharedSave = [&](uid_t uid, mode_t mode, mode_t dirMode = 0775) {
        return [&, uid, mode, dirMode] {
            ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
            ASSERT_EQ(chown(shared.c_str(), alice, players), 0);
            ASSERT_EQ(chmod(shared.c_str(), dirMode), 0);
            owned(sharedFile, uid, players, mode);
        };
    };
    // Who writes: root (uid 0), or a child as an ordinary user with a group
    // of its own and, when given, one more it belongs to.
    struct Writer {
        uid_t uid;
        gid_t member;  // 0: none
    };
    const Writer root{0, 0};
    const struct {
        const char* name;
        std::function<void()> make;
        std::string save;   // the name written
        std::string file;   // the file that holds the record afterwards
        Writer writer;
        uid_t uid;          // the owner afterwards
        gid_t gid;
        std::string mode;
    } cases[] = {
        {"root replaces another user's save", [&] { owned(path, 12345, 12345, 0640); }, path, path, root, 12345,
         12345, "640"},
        // Given away after its mode, the replacement would lose these bits.
        {"root replaces another user's set-user-id and set-group-id save",
         [&] { owned(path, 12345, 23456, 06755); }, path, path, root, 12345, 23456, "6755"},
        {"root replaces another user's set-user-id save that none may run",
         [&] { owned(path, 12345, 23456, 04644); }, path, path, root, 12345, 23456, "4644"},
        {"root writes through a link to another user's save",
         [&] {
             owned(target, 12345, 23456, 0600);
             ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         },
         path, target, root, 12345, 23456, "600"},
        {"an ordinary user replaces another's save as their own",
         [&] {
             ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
             ASSERT_EQ(chown(theirs.c_str(), nobody, nobody), 0);
             owned(theirs + "/savedata.dat", 12345, 12345, 0666);
         },
         theirs + "/savedata.dat", theirs + "/savedata.dat", {nobody, 0}, nobody, nobody, "666"},
        {"a member of the save's group replaces another member's save: the group stays", sharedSave(alice, 0664),
         sharedFile, sharedFile, {bob, players}, bob, players, "664"},
        // Given its mode before its group, the replacement would lose the bit.
        {"a member of the save's group replaces a set-group-id save", sharedSave(alice, 02770), sharedFile,
         sharedFile, {bob, players}, bob, players, "2770"},
        {"the other member saves again, and has the save back", sharedSave(bob, 0664), sharedFile, sharedFile,
         {alice, players}, alice, players, "664"},
        {"a user not of the save's group replaces it as their own", sharedSave(alice, 0666, 0777), sharedFile,
         sharedFile, {nobody, 0}, nobody, nobody, "666"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : {path, target, theirs + "/savedata.dat", sharedFile}) unlink(f.c_str());
        rmdir(theirs.c_str());
        rmdir(shared.c_str());
        c.make();
        if (c.writer.uid == 0) {
            EXPECT_TRUE(WriteSaveData(c.save.c_str(), next));
        } else {
            Children child;
            const pid_t pid = child.Start([&] {
                const gid_t own = c.writer.uid;
                if (setgroups(c.writer.member != 0 ? 1 : 0, &c.writer.member) != 0 || setgid(own) != 0 ||
                    setuid(c.writer.uid) != 0) {
                    return 99;
                }
                return WriteSaveData(c.save.c_str(), next) ? 0 : 1;
            });
            ASSERT_GT(pid, 0);
            EXPECT_EQ(child.Wait(pid, std::chrono::seconds(10)), 0);
        }
        EXPECT_EQ(murlo_test::ReadFile(c.file), written);
        struct stat st;
        ASSERT_EQ(lstat(c.file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(ModeOf(c.file), c.mode);
        EXPECT_EQ(Leftovers(game.path(), {"savedata.dat", "theirs", "shared"}), Names{});
        EXPECT_EQ(Leftovers(elsewhere.path(), {"murlo.sav"}), Names{});
        for (const std::string& d : {theirs, shared}) {
            if (access(d.c_str(), F_OK) == 0) {
                EXPECT_EQ(Leftovers(d, {"savedata.dat"}), Names{});
            }
        }
    }
}

// Makes every later mode change of this process (and of its children) fail
// with EPERM, as on a drive whose modes its mount sets: true once the
// kernel has the filter. There is no way back, so only a child of the test
// calls it.
bool RefuseModeChanges() {
    std::vector<long> calls = {SYS_fchmod, SYS_fchmodat};
#ifdef SYS_chmod
    calls.push_back(SYS_chmod);
#endif
    calls.push_back(452);  // fchmodat2, which older headers do not name
    std::vector<sock_filter> filter = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (long nr : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A drive whose owner and modes its mount sets (a partition shared with
// another system, mounted for every user) refuses every mode change, even
// to the mode a file has: the saves are written by children that refuse
// them so. A save whose mode the new file has already is replaced, save
// after save. One whose mode would have to change is refused and kept as
// it was: a private save never becomes one that others may read.
TEST(SaveData, SavesWhereNoModeMayBeChangedUnlessItsModeMustChange) {
    murlo_test::TempDir dir;
    const std::string path = dir / "savedata.dat";
    const std::string old = AsString(Record(5, 40, 30, 1));
    const int kSaves = 4;
    const struct {
        const char* name;
        mode_t umask;  // the writer's: a new file is 0644 without its bits
        bool saved;    // a save is there before the first write
        mode_t mode;   // its mode
        bool ok;
    } cases[] = {
        {"no save yet, then saves over the first", 022, false, 0, true},
        {"a save of the mode a new file gets", 022, true, 0644, true},
        {"a private save where new files are private too", 077, true, 0600, true},
        {"a private save where a new file may be read by others", 022, true, 0600, false},
        {"a set-group-id save", 022, true, 02644, false},
        {"a save others may write", 022, true, 0666, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : murlo_test::ListDir(dir.path())) unlink((dir / name).c_str());
        if (c.saved) {
            ASSERT_TRUE(murlo_test::WriteFile(path, old));
            ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        }
        const std::string modeBefore = ModeOf(path);
        for (int save = 0; save < (c.ok ? kSaves : 1); ++save) {
            SCOPED_TRACE("save " + std::to_string(save + 1));
            SaveData next;
            next.floor = 2 + save;
            next.total = 10 * save;
            Children writer;
            const pid_t pid = writer.Start([&] {
                umask(c.umask);
                if (!RefuseModeChanges()) return 90;
                // The filter holds: not even root may change a mode now.
                const int probe = open((dir / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                const bool refused = probe >= 0 && fchmod(probe, 0600) != 0 && errno == EPERM &&
                                     chmod((dir / "probe").c_str(), 0600) != 0 && errno == EPERM;
                if (probe >= 0) close(probe);
                unlink((dir / "probe").c_str());
                if (!refused) return 91;
                const Names before = murlo_test::OpenDescriptors();
                const bool wrote = WriteSaveData(path.c_str(), next);
                if (murlo_test::OpenDescriptors() != before) return 92;
                return wrote ? 0 : 1;
            });
            ASSERT_GT(pid, 0);
            const int status = writer.Wait(pid, std::chrono::seconds(10));
            ASSERT_NE(status, 90) << "no filter refuses mode changes here";
            ASSERT_NE(status, 91) << "the filter does not refuse mode changes";
            EXPECT_NE(status, 92) << "the write left a descriptor open";
            EXPECT_EQ(status, c.ok ? 0 : 1);
            EXPECT_EQ(murlo_test::ReadFile(path), c.ok ? Encoded(next) : old);
            EXPECT_EQ(ModeOf(path), c.ok && !c.saved ? "644" : modeBefore);
            EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), Names{});
        }
    }
}

// What InProcessOfItsOwn returns when it could not start its body as it was
// asked to.
const int kNoNamespace = 77;

// Makes the calling process's next child process 1 of a new PID namespace:
// 0, or why not (an errno). Root makes it alone. An ordinary user, who may
// not, makes it within a user namespace of its own in which it keeps its
// user and group, as an ordinary user's sandbox (bubblewrap, flatpak) does;
// the system may refuse that too.
int NewPidNamespace() {
    if (geteuid() == 0) return unshare(CLONE_NEWPID) == 0 ? 0 : errno;
    const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) return errno;
    for (const auto& [file, line] : {std::pair<const char*, std::string>{"/proc/self/uid_map", uid + " " + uid + " 1"},
                                     {"/proc/self/setgroups", "deny"},  // before gid_map, for one not root
                                     {"/proc/self/gid_map", gid + " " + gid + " 1"}}) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        const bool put = fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        const int error = errno;
        if (fd >= 0) close(fd);
        if (!put) return error;
    }
    return 0;
}

// Runs `body` in a new child process and returns what it returns (96 when a
// signal ended it); with `ownNamespace`, as process 1 of a PID namespace of
// its own, as a sandboxed run of the game is. `started` is told that
// process's id as the caller's namespace sees it. For a child of the test:
// a new namespace is its children's.
int InProcessOfItsOwn(const std::function<int()>& body, bool ownNamespace,
                      const std::function<void(pid_t)>& started = {}) {
    if (ownNamespace && NewPidNamespace() != 0) return kNoNamespace;
    const pid_t pid = fork();
    if (pid < 0) return kNoNamespace;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // it goes when the child that made it goes
        _exit(!ownNamespace || getpid() == 1 ? body() : kNoNamespace);
    }
    if (started) started(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 96;
}

// Whether this test may make PID namespaces (a child tries, as
// NewPidNamespace does). Root must be able to, and a test fails where it is
// not; where an ordinary user may not (a system that refuses them user
// namespaces), the part of the test that needs them is said to be skipped.
bool PidNamespacesOrSaySo() {
    Children child;
    const pid_t pid = child.Start([] { return NewPidNamespace(); });
    const int error = pid > 0 ? child.Wait(pid, std::chrono::seconds(10)) : -1;
    if (error == 0) return true;
    if (geteuid() == 0) {
        ADD_FAILURE() << "root could not make a PID namespace: " << (error > 0 ? std::strerror(error) : "no child");
    } else {
        std::printf("skipped: runs in PID namespaces of their own (this user may not make them, nor a user "
                    "namespace to make them in: %s)\n",
                    error > 0 ? std::strerror(error) : "no child");
    }
    return false;
}

// Reads `path` in a child process, so that a read that blocks cannot stop
// the test: the floor read, plus 100 when the file was found unreadable, or
// -1 when the read did not end within a second. The child reads as an
// ordinary user, for whom permissions count (root reads anything).
int FloorReadInChild(const std::string& path) {
    Children child;
    const pid_t pid = child.Start([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 99;
        bool unreadable = false;
        const int floor = ReadSaveData(path.c_str(), &unreadable).floor;
        return floor + (unreadable ? 100 : 0);
    });
    return pid > 0 ? child.Wait(pid, std::chrono::seconds(1)) : -1;
}

// Every name that gives no run reads as the defaults; only a file that is
// there and cannot be read is reported, so that it is kept.
TEST(SaveData, NamesThatAreNoReadableFileGiveTheDefaults) {
    murlo_test::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // the reader may enter it
    // A pipe with no writer would block an ordinary open for ever.
    // Its mode set apart from the umask, which may keep the reader out.
    std::string fifo = dir / "fifo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0644), 0);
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
    int midWrite = 0;  // kills that left a temporary file behind
    Names leftBefore;  // what the trials before left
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
        const Names now = Leftovers(dir.path(), {"savedata.dat"});
        if (std::any_of(now.begin(), now.end(), [&](const std::string& name) {
                return std::find(leftBefore.begin(), leftBefore.end(), name) == leftBefore.end();
            })) {
            ++midWrite;
        }
        leftBefore = now;
        SaveData read = ReadSaveData(path.c_str());
        ASSERT_TRUE(read.floor == 5 || read.floor == 29);
    }
    // The game starts again later: its next write goes through whatever was
    // left, and takes away what the killed runs left beside the save.
    for (const std::string& name : Leftovers(dir.path(), {"savedata.dat"})) ASSERT_TRUE(Aged(dir / name));
    ASSERT_TRUE(WriteSaveData(path.c_str(), a));
    EXPECT_EQ(murlo_test::ReadFile(path), recordA);
    EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), Names{});
    // Some kills must have landed inside a write, or the trial proved little.
    if (trials >= 100) {
        EXPECT_GT(midWrite, 0);
    }
    std::printf("save kill trials: %d, %d inside a write\n", trials, midWrite);
}

// Two runs of the game on one save (a player who started it twice) write it
// at the same moments, while a third looks at it: every write lands whole
// and says so, and whatever a look finds is a record one of them wrote.
// With `ownNamespaces` each run is process 1 of a PID namespace of its own,
// as two sandboxed runs often are: the same process id.
void TwoRunsSaveAtOnce(bool ownNamespaces) {
    murlo_test::TempDir dir;
    const std::string path = dir / "savedata.dat";
    SaveData before, ours[2];
    before.floor = 2;
    ours[0].floor = 5;
    ours[0].total = 40;
    ours[0].kills = 30;
    ours[1].floor = 29;
    ours[1].total = 600;
    ours[1].kills = 590;
    ours[1].spUnlocked = true;
    const std::string records[] = {Encoded(before), Encoded(ours[0]), Encoded(ours[1])};
    ASSERT_TRUE(WriteSaveData(path.c_str(), before));

    // Enough writes that the runs meet in each other's writes many times.
    const int kWrites = 500;
    int go[2], stop[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(stop), 0);
    ASSERT_EQ(pipe(report), 0);
    // Each child says what went wrong in a line of the report (one write to
    // the pipe each, whole), and ends with status 1 then.
    const auto say = [&](const std::string& line) { (void)!write(report[1], line.data(), line.size()); };
    const auto child = [&](const std::function<int()>& body) {
        return [&, body] {
            close(go[1]);
            close(stop[1]);
            close(report[0]);
            char c;
            if (read(go[0], &c, 1) != 0) return 2;  // all start when the test closes `go`
            return body();
        };
    };
    Children children;
    const pid_t reader = children.Start(child([&] {
        int reads = 0, wrong = 0;
        std::string first;
        for (bool last = false; !last; ++reads) {
            pollfd done{stop[0], POLLIN, 0};
            last = poll(&done, 1, 0) != 0;  // the writers have ended: one look more
            std::string seen;
            const int fd = open(path.c_str(), O_RDONLY);
            char bytes[64];
            ssize_t n = 0;
            while (fd >= 0 && (n = read(fd, bytes, sizeof bytes)) > 0) seen.append(bytes, static_cast<size_t>(n));
            const int error = fd < 0 || n < 0 ? errno : 0;
            if (fd >= 0) close(fd);
            if (error != 0 || std::find(std::begin(records), std::end(records), seen) == std::end(records)) {
                if (wrong++ == 0) first = error != 0 ? std::strerror(error) : std::to_string(seen.size()) + " bytes";
            }
        }
        if (wrong == 0) return 0;
        say("the reader: " + std::to_string(wrong) + " of " + std::to_string(reads) +
            " looks found no record written, the first: " + first + "\n");
        return 1;
    }));
    ASSERT_GT(reader, 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = children.Start(child([&, w] {
            const auto writes = [&] {
                int failed = 0;
                for (int i = 0; i < kWrites; ++i) failed += WriteSaveData(path.c_str(), ours[w]) ? 0 : 1;
                if (failed == 0) return 0;
                say("writer " + std::to_string(w) + ": " + std::to_string(failed) + " of " +
                    std::to_string(kWrites) + " writes failed\n");
                return 1;
            };
            return ownNamespaces ? InProcessOfItsOwn(writes, true) : writes();
        }));
        ASSERT_GT(writers[w], 0);
    }
    close(go[0]);
    close(go[1]);
    close(stop[0]);
    close(report[1]);
    const int wrote[2] = {children.Wait(writers[0], std::chrono::seconds(60)),
                          children.Wait(writers[1], std::chrono::seconds(60))};
    close(stop[1]);
    const int looked = children.Wait(reader, std::chrono::seconds(60));
    std::string said;
    char text[512];
    for (ssize_t n; (n = read(report[0], text, sizeof text)) > 0;) said.append(text, static_cast<size_t>(n));
    close(report[0]);

    EXPECT_EQ(wrote[0], 0) << said;
    EXPECT_EQ(wrote[1], 0) << said;
    EXPECT_EQ(looked, 0) << said;
    const std::string last = murlo_test::ReadFile(path);
    EXPECT_TRUE(last == records[1] || last == records[2]) << last.size() << " bytes";
    EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), Names{});
}

TEST(SaveData, TwoRunsSavingAtOnceEachPutAWholeRecordOfTheirOwnInPlace) {
    {
        SCOPED_TRACE("two runs of one PID namespace");
        TwoRunsSaveAtOnce(false);
    }
    SCOPED_TRACE("two runs, each process 1 of a PID namespace of its own");
    if (PidNamespacesOrSaySo()) TwoRunsSaveAtOnce(true);
}

// The kinds of node a name of the temporary form may be. All but a new
// file are an hour old, so that the age rule would take them: what keeps
// one that is no file is that it is no regular file.
enum NodeKind {
    OLD_FILE,     // what a write killed an hour ago left
    NEW_FILE,     // a file just made: a write that has not taken its lock yet
    LOCKED_FILE,  // an old file whose lock a live process holds: a write under way
    DIRECTORY,
    LINK,  // a link to an old file elsewhere
    FIFO,
    SOCKET,
    CHARACTER_DEVICE,  // /dev/null's numbers; making one takes root
};

// Makes a node of `kind` at `name`; a file, or the file a link leads to
// (at `elsewhere`), holds "stale". A locked file's lock is held by a child
// of `holders` until they go.
void MakeNode(NodeKind kind, const std::string& name, const std::string& elsewhere, Children* holders) {
    switch (kind) {
        case OLD_FILE:
        case NEW_FILE:
        case LOCKED_FILE:
            ASSERT_TRUE(murlo_test::WriteFile(name, "stale"));
            break;
        case DIRECTORY:
            ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
            break;
        case LINK:
            ASSERT_TRUE(murlo_test::WriteFile(elsewhere, "stale"));
            ASSERT_TRUE(Aged(elsewhere));
            ASSERT_EQ(symlink(elsewhere.c_str(), name.c_str()), 0);
            break;
        case FIFO:
            ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
            break;
        case SOCKET:
            ASSERT_TRUE(murlo_test::MakeSocket(name)) << std::strerror(errno);
            break;
        case CHARACTER_DEVICE: {
            ASSERT_EQ(mknod(name.c_str(), S_IFCHR | 0644, makedev(1, 3)), 0) << std::strerror(errno);
            // One that cannot be opened (a file system mounted nodev) would be
            // kept by its failing open, whatever its type.
            const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(fd, 0) << "the device cannot be opened here: " << std::strerror(errno);
            close(fd);
            break;
        }
    }
    if (kind != NEW_FILE) {
        ASSERT_TRUE(Aged(name));
    }
    if (kind != LOCKED_FILE) return;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = holders->Start([&]() -> int {
        close(ready[0]);
        const int fd = open(name.c_str(), O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) return 1;
        (void)!write(ready[1], "l", 1);
        for (;;) pause();  // until the test ends and kills it
    });
    close(ready[1]);
    char c = 0;
    const bool locked = holder > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    ASSERT_TRUE(locked) << "no process took the lock";
}

// What a write killed mid-way left beside the save, of any temporary form,
// is removed by a later write: a regular file, not new, whose lock it can
// take. A write under way holds its lock, and one just made may not have it
// yet; a name of the form that is no regular file is no write's; all stay,
// as does every other name.
TEST(SaveData, AWriteRemovesWhatKilledWritesLeftAndNothingElse) {
    Children children;
    const pid_t dead = children.Start([] { return 0; });
    ASSERT_GT(dead, 0);
    ASSERT_EQ(children.Wait(dead, std::chrono::seconds(10)), 0);

    murlo_test::TempDir game, elsewhere, outside;
    const std::string path = game / "savedata.dat";
    const std::string target = elsewhere / "murlo.sav";
    const std::string linked = outside / "old";  // what a link of the form leads to
    const std::string random = ".q3k8z0w1m5ab.tmp";
    const auto ofRun = [](const std::string& file, pid_t pid) { return file + "." + std::to_string(pid) + ".tmp"; };
    const struct {
        const char* name;
        bool link;          // the save is a link to `target`
        std::string stale;  // the name left before the write
        NodeKind kind;
        bool removed;
    } cases[] = {
        {"a killed write's", false, path + random, OLD_FILE, true},
        {"a killed write's beside the file the save's link leads to", true, target + random, OLD_FILE, true},
        {"a killed run's of the version before", false, ofRun(path, dead), OLD_FILE, true},
        // Its number another process's now, or another namespace's.
        {"a killed run's of the version before, its number a live process's", false, ofRun(path, getppid()),
         OLD_FILE, true},
        {"the one name earlier versions used", false, path + ".tmp", OLD_FILE, true},
        {"a write under way", false, path + random, LOCKED_FILE, false},
        {"a write under way of the version before's form", false, ofRun(path, dead), LOCKED_FILE, false},
        {"a write under way beside the file the save's link leads to", true, target + random, LOCKED_FILE, false},
        {"a write just begun, not locked yet", false, path + random, NEW_FILE, false},
        {"a directory of the form", false, path + random, DIRECTORY, false},
        {"a link of the form to an old file", false, path + random, LINK, false},
        {"a pipe of the form", false, path + random, FIFO, false},
        {"a socket of the form", false, path + random, SOCKET, false},
        {"a character device of the form", false, path + random, CHARACTER_DEVICE, false},
        {"number 0", false, path + ".0.tmp", OLD_FILE, false},
        {"a number with a leading 0", false, path + ".01.tmp", OLD_FILE, false},
        {"a name after the form", false, path + ".5.tmp.bak", OLD_FILE, false},
        {"a name with no process id", false, path + ".4x2.tmp", OLD_FILE, false},
        {"a random part one short", false, path + ".q3k8z0w1m5a.tmp", OLD_FILE, false},
        {"a random part in capitals", false, path + ".Q3K8Z0W1M5AB.tmp", OLD_FILE, false},
        {"a killed write's of another file", false, game / "other.dat" + random, OLD_FILE, false},
    };
    const std::string old = AsString(Record(5, 40, 30, 1));
    SaveData next;
    next.floor = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == CHARACTER_DEVICE && geteuid() != 0) {
            std::printf("skipped: %s (making a device takes root)\n", c.name);
            continue;
        }
        for (const murlo_test::TempDir* d : {&game, &elsewhere, &outside}) {
            for (const std::string& name : murlo_test::ListDir(d->path())) {
                const std::string node = *d / name;
                if (unlink(node.c_str()) != 0) rmdir(node.c_str());
            }
        }
        Children holders;
        const std::string saved = c.link ? target : path;
        ASSERT_TRUE(murlo_test::WriteFile(saved, old));
        if (c.link) {
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        }
        MakeNode(c.kind, c.stale, linked, &holders);
        ASSERT_FALSE(HasFatalFailure());
        struct stat before;
        ASSERT_EQ(lstat(c.stale.c_str(), &before), 0);

        // In a child, so that a write stopped by a pipe of the form fails the
        // test instead of stopping it.
        Children writer;
        const pid_t pid = writer.Start([&] { return WriteSaveData(path.c_str(), next) ? 0 : 1; });
        ASSERT_GT(pid, 0);
        EXPECT_EQ(writer.Wait(pid, std::chrono::seconds(10)), 0);
        EXPECT_EQ(murlo_test::ReadFile(saved), Encoded(next));
        struct stat after;
        const bool there = lstat(c.stale.c_str(), &after) == 0;
        EXPECT_EQ(there, !c.removed);
        if (there) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        if (there && (c.kind == OLD_FILE || c.kind == NEW_FILE || c.kind == LOCKED_FILE)) {
            EXPECT_EQ(murlo_test::ReadFile(c.stale), "stale");
        }
        if (c.kind == LINK) {
            EXPECT_EQ(LinkTarget(c.stale), linked);
            EXPECT_EQ(murlo_test::ReadFile(linked), "stale");
        }
        const std::string kept = c.removed ? "" : c.stale.substr(c.stale.rfind('/') + 1);
        EXPECT_EQ(Leftovers(game.path(), {"savedata.dat", kept}), Names{});
        EXPECT_EQ(Leftovers(elsewhere.path(), {"murlo.sav", kept}), Names{});
    }
}

// Whether system call `nr` is one that the C library's rename makes.
bool IsRename(uint64_t nr) {
#ifdef SYS_rename
    if (nr == SYS_rename) return true;
#endif
    return nr == SYS_renameat || nr == SYS_renameat2;
}

// One system call stop of a traced process: the call's number and
// arguments, and at its exit whether it failed.
struct SyscallStop {
    bool exit = false;         // false: its entry
    uint64_t nr = UINT64_MAX;  // UINT64_MAX: a call whose entry the tracer did not see
    uint64_t args[6] = {};     // the entry's, at the exit too
    bool failed = false;       // at the exit: it returned an error
};

// A process of its own, traced by the test from before its body runs: the
// test sees each of its system calls, at the entry and at the exit, may
// change what it finds there, and may hold it at one.
class TracedProcess {
public:
    TracedProcess() = default;
    TracedProcess(const TracedProcess&) = delete;
    TracedProcess& operator=(const TracedProcess&) = delete;
    ~TracedProcess() { Kill(); }

    // Starts `body` in a process of its own, process 1 of a PID namespace of
    // its own when `ownNamespace`, and traces it: true once it is traced,
    // before `body` has begun. The process ends with what `body` returns.
    bool Start(const std::function<int()>& body, bool ownNamespace) {
        int told[2], go[2];
        if (pipe(told) != 0) return false;
        if (pipe(go) != 0) {
            close(told[0]);
            close(told[1]);
            return false;
        }
        middle_ = children_.Start([&] {
            close(told[0]);
            close(go[1]);
            const auto traced = [&] {
                char c;
                if (read(go[0], &c, 1) != 1) return 95;  // once the test traces it
                return body();
            };
            return InProcessOfItsOwn(traced, ownNamespace, [&](pid_t pid) { (void)!write(told[1], &pid, sizeof pid); });
        });
        close(told[1]);
        close(go[0]);
        pollfd answer{told[0], POLLIN, 0};
        const bool toldPid = middle_ > 0 && poll(&answer, 1, 10000) == 1 &&
                             read(told[0], &pid_, sizeof pid_) == static_cast<ssize_t>(sizeof pid_);
        close(told[0]);
        bool held = toldPid && ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
        if (held) traced_ = true;
        int status = 0;
        held = held && ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0 && WaitStop(&status);
        held = held && write(go[1], "g", 1) == 1;
        close(go[1]);
        return held;
    }

    // Lets the process run from stop to stop, calling `at` at each entry to
    // and exit from a system call: true once `at` returns true, the process
    // held there; false when it ended first (Ended()), or a step failed.
    bool RunUntil(const std::function<bool(const SyscallStop&)>& at) {
        bool going = traced_;
        int status = 0, signal = 0;
        while (going) {
            going = ptrace(PTRACE_SYSCALL, pid_, nullptr, signal) == 0 && WaitStop(&status);
            signal = 0;
            if (!going || WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                // A signal for it goes on to it; the stop of the interrupt does not.
                if (going && WSTOPSIG(status) != SIGTRAP && (status >> 16) == 0) signal = WSTOPSIG(status);
                continue;
            }
            __ptrace_syscall_info info{};
            going = ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) > 0;
            if (!going) break;
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                call_ = SyscallStop{};
                call_.nr = info.entry.nr;
                std::copy(std::begin(info.entry.args), std::end(info.entry.args), call_.args);
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
                call_.exit = true;
                call_.failed = info.exit.is_error != 0;
            } else {
                continue;
            }
            if (at(call_)) return true;
            if (call_.exit) call_ = SyscallStop{};
        }
        return false;
    }

    // Whether the process has ended while it was traced.
    bool Ended() const { return ended_; }

    // Lets the process go on untraced, if it is still traced, and waits for
    // its end: its exit status, or -1 when it could not be let go or did not
    // end in time.
    int Finish() {
        if (middle_ <= 0) return -1;
        if (traced_ && ptrace(PTRACE_DETACH, pid_, nullptr, nullptr) != 0) return -1;
        traced_ = false;
        const int status = children_.Wait(middle_, std::chrono::seconds(10));
        middle_ = -1;
        return status;
    }

    // Kills the process where it is, as a run killed there.
    void Kill() {
        if (middle_ <= 0) return;
        if (pid_ > 0 && !ended_) kill(pid_, SIGKILL);
        // Its tracer takes its end first; only then does its parent see it.
        int status = 0;
        while (traced_ && WaitStop(&status)) {
        }
        traced_ = false;
        children_.Wait(middle_, std::chrono::seconds(10));
        middle_ = -1;
    }

    // Its process id, for reading and writing its memory at a stop.
    pid_t pid() const { return pid_; }

private:
    // Waits (within a bound) for the traced process's next stop: false when
    // it ended instead, or did not stop in time.
    bool WaitStop(int* status) {
        if (!WaitForChange(pid_, __WALL, std::chrono::seconds(10), status)) return false;
        if (WIFSTOPPED(*status)) return true;
        traced_ = false;
        ended_ = true;
        return false;
    }

    Children children_;
    pid_t middle_ = -1;  // the child that starts the process (in its namespace)
    pid_t pid_ = -1;
    bool traced_ = false;
    bool ended_ = false;
    SyscallStop call_;  // the call it is in
};

// A write by a process of its own, held by the test (which traces it) at
// the moment it renames its temporary file over the save: its file made,
// locked, written and flushed.
class HeldWrite {
public:
    // Starts the write of `data` to `path`, by process 1 of a PID namespace
    // of its own when `ownNamespace`, and returns true once it is held.
    bool Start(const std::string& path, const SaveData& data, bool ownNamespace) {
        return writer_.Start([&] { return WriteSaveData(path.c_str(), data) ? 0 : 1; }, ownNamespace) &&
               writer_.RunUntil([](const SyscallStop& call) { return !call.exit && IsRename(call.nr); });
    }

    // Lets the held write go on: true when it then reported success.
    bool Finish() { return writer_.Finish() == 0; }

    // Kills the writer where it is held, as a run killed mid-write.
    void Kill() { writer_.Kill(); }

private:
    TracedProcess writer_;
};

// The save written in a child of the test, by process 1 of a PID namespace
// of its own when `ownNamespace`: its exit status, 0 when the write said it
// succeeded.
int SaveInChild(const std::string& path, const SaveData& data, bool ownNamespace) {
    Children child;
    const pid_t pid = child.Start([&] {
        const auto save = [&] { return WriteSaveData(path.c_str(), data) ? 0 : 1; };
        return ownNamespace ? InProcessOfItsOwn(save, true) : save();
    });
    return pid > 0 ? child.Wait(pid, std::chrono::seconds(20)) : -1;
}

// A write of another run, held in its rename long after its temporary file
// was made, while a run of another PID namespace saves: that file is its
// write under way, and stays (its lock is held, whatever its process id
// means in the saving run's namespace); both writes succeed, the later
// rename winning. A write killed there leaves its file, unlocked, and the
// next save removes it. (Two runs of one namespace are told apart by the
// lock as well.)
TEST(SaveData, AWriteUnderWayInAnotherNamespaceStaysAndWhatAKilledOneLeftGoes) {
    const bool namespaces = PidNamespacesOrSaySo();
    murlo_test::TempDir dir;
    const std::string path = dir / "savedata.dat";
    SaveData held, saving;
    held.floor = 5;
    held.total = 40;
    saving.floor = 29;
    saving.total = 600;
    saving.spUnlocked = true;
    const struct {
        const char* name;
        bool heldInNamespace, savingInNamespace;
    } cases[] = {
        {"the held write in a namespace of its own", true, false},
        {"the saving run in a namespace of its own", false, true},
        {"both runs in this namespace", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.heldInNamespace || c.savingInNamespace) && !namespaces) continue;
        for (const std::string& name : murlo_test::ListDir(dir.path())) unlink((dir / name).c_str());
        ASSERT_TRUE(WriteSaveData(path.c_str(), SaveData()));
        {
            SCOPED_TRACE("a write under way");
            HeldWrite write;
            ASSERT_TRUE(write.Start(path, held, c.heldInNamespace)) << "the write was not held at its rename";
            const Names temporary = Leftovers(dir.path(), {"savedata.dat"});
            ASSERT_EQ(temporary.size(), 1u);
            ASSERT_TRUE(Aged(dir / temporary[0]));  // only its lock tells it is under way
            EXPECT_EQ(SaveInChild(path, saving, c.savingInNamespace), 0);
            EXPECT_EQ(murlo_test::ReadFile(path), Encoded(saving));
            EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), temporary);
            EXPECT_TRUE(write.Finish());
            EXPECT_EQ(murlo_test::ReadFile(path), Encoded(held));
            EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), Names{});
        }
        {
            SCOPED_TRACE("a write killed mid-way");
            HeldWrite write;
            ASSERT_TRUE(write.Start(path, held, c.heldInNamespace)) << "the write was not held at its rename";
            write.Kill();
            const Names left = Leftovers(dir.path(), {"savedata.dat"});
            ASSERT_EQ(left.size(), 1u);
            ASSERT_TRUE(Aged(dir / left[0]));  // the game starts again later
            EXPECT_EQ(SaveInChild(path, saving, c.savingInNamespace), 0);
            EXPECT_EQ(murlo_test::ReadFile(path), Encoded(saving));
            EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat"}), Names{});
        }
    }
}

// Where a stat of any kind, stopped at its exit, left the mode of the file
// it looked at in the traced process's memory: the field's address and
// size. False for any other call, and for a stat that failed.
bool ModeInResult(const SyscallStop& call, uint64_t* address, std::size_t* size) {
    if (!call.exit || call.failed) return false;
    switch (call.nr) {
#ifdef SYS_stat
        case SYS_stat:
#endif
#ifdef SYS_lstat
        case SYS_lstat:
#endif
        case SYS_fstat:
            *address = call.args[1] + offsetof(struct stat, st_mode);
            *size = sizeof(mode_t);
            return true;
        case SYS_newfstatat:  // what the C library's fstat, stat and lstat make
            *address = call.args[2] + offsetof(struct stat, st_mode);
            *size = sizeof(mode_t);
            return true;
        case SYS_statx:
            *address = call.args[4] + offsetof(struct statx, stx_mode);
            *size = sizeof(uint16_t);
            return true;
        default:
            return false;
    }
}

template <typename Mode>
void ClearGroupAndOthers(long* word) {
    Mode mode;
    std::memcpy(&mode, word, sizeof mode);  // the field is the first bytes of the word read at it
    mode = static_cast<Mode>(mode & ~static_cast<Mode>(077));
    std::memcpy(word, &mode, sizeof mode);
}

// Clears the group's and others' bits of the mode field of `size` bytes at
// `address` in the stopped traced process `pid`: false when its memory
// could not be read or written.
bool HideGroupAndOthers(pid_t pid, uint64_t address, std::size_t size) {
    errno = 0;
    long word = ptrace(PTRACE_PEEKDATA, pid, address, nullptr);
    if (errno != 0) return false;
    if (size == sizeof(uint16_t)) {
        ClearGroupAndOthers<uint16_t>(&word);
    } else {
        ClearGroupAndOthers<mode_t>(&word);
    }
    return ptrace(PTRACE_POKEDATA, pid, address, word) == 0;
}

// A file system that reports modes that are not the files' own, as the
// view `bindfs --perms=og-rwx disk view` shows every file private: the
// writer runs traced, and each stat of every kind it makes that succeeds
// has its group's and others' bits taken out of the mode it returns, while
// the disk keeps them. A private save, written where new files may be read
// by others (umask 022), stays private on the disk.
//
// The writer cannot see more than the view shows: a save of 0640 or 0644
// looks private, and is asked to be 0600, which such a view passes on to
// the disk as asked (bindfs does). Those rows hold the disk to exactly the
// mode the view showed for the old save, never a bit more readable than
// the old save was; a write that trusts the mode it sees leaves all three
// 0644.
TEST(SaveData, AReplacedSaveGetsItsModeOnTheDiskWhereTheModesReportedAreNotTheFilesOwn) {
    murlo_test::TempDir dir;
    const std::string path = dir / "savedata.dat";
    const std::string probe = dir / "probe";
    const std::string old = AsString(Record(5, 40, 30, 1));
    SaveData next;
    next.floor = 9;
    next.total = 12;
    const struct {
        const char* name;
        mode_t mode;  // the old save's on the disk
    } cases[] = {
        {"a private save", 0600},
        {"a save its group may read", 0640},
        {"a save every user may read", 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : murlo_test::ListDir(dir.path())) unlink((dir / name).c_str());
        ASSERT_TRUE(murlo_test::WriteFile(path, old));
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ASSERT_TRUE(murlo_test::WriteFile(probe, "p"));
        ASSERT_EQ(chmod(probe.c_str(), 0644), 0);

        TracedProcess writer;
        ASSERT_TRUE(writer.Start(
            [&] {
                umask(022);
                // The view holds: a file of 0644 looks private, by its name
                // and by a descriptor.
                struct stat named, opened;
                const int fd = open(probe.c_str(), O_RDONLY | O_CLOEXEC);
                const bool hidden = stat(probe.c_str(), &named) == 0 && (named.st_mode & 07777) == 0600 &&
                                    fd >= 0 && fstat(fd, &opened) == 0 && (opened.st_mode & 07777) == 0600;
                if (fd >= 0) close(fd);
                if (!hidden) return 93;
                return WriteSaveData(path.c_str(), next) ? 0 : 1;
            },
            false))
            << "the writer could not be traced";
        int rewritten = 0, unwritable = 0;
        const bool held = writer.RunUntil([&](const SyscallStop& call) {
            uint64_t address = 0;
            std::size_t size = 0;
            if (ModeInResult(call, &address, &size)) {
                ++(HideGroupAndOthers(writer.pid(), address, size) ? rewritten : unwritable);
            }
            return false;
        });
        EXPECT_FALSE(held);
        ASSERT_TRUE(writer.Ended()) << "the writer was not traced to its end";
        EXPECT_EQ(unwritable, 0) << "a stat's result could not be rewritten";
        EXPECT_GT(rewritten, 0);
        const int status = writer.Finish();
        ASSERT_NE(status, 93) << "the writer saw the modes of the disk";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ModeOf(probe), "644");  // the disk keeps its bits
        EXPECT_EQ(murlo_test::ReadFile(path), Encoded(next));
        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(ModeOf(path), "600");
        EXPECT_EQ(after.st_mode & 07777 & ~c.mode, 0u) << "more readable than the old save";
        EXPECT_EQ(Leftovers(dir.path(), {"savedata.dat", "probe"}), Names{});
    }
}

// Saving in a directory this user may write and search but not list: no
// leftover can be looked for, and the save is written all the same.
TEST(SaveData, SavesInADirectoryItCannotList) {
    murlo_test::TempDir top;
    const std::string dir = top / "game";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string path = dir + "/savedata.dat";
    const uid_t nobody = 65534;
    // Root lists any directory: the writer is then an ordinary user.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
        ASSERT_EQ(chown(dir.c_str(), nobody, nobody), 0);
    }
    SaveData next;
    next.floor = 9;
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "a save in place" : "no save yet");
        ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
        unlink(path.c_str());
        if (replacing) {
            ASSERT_TRUE(murlo_test::WriteFile(path, AsString(Record(5, 40, 30, 1))));
            if (geteuid() == 0) {
                ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
            }
        }
        ASSERT_EQ(chmod(dir.c_str(), 0300), 0);
        Children child;
        const pid_t pid = child.Start([&] {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) return 99;
            if (opendir(dir.c_str()) != nullptr) return 98;  // it could list it after all
            return WriteSaveData(path.c_str(), next) ? 0 : 1;
        });
        ASSERT_GT(pid, 0);
        EXPECT_EQ(child.Wait(pid, std::chrono::seconds(10)), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
        EXPECT_EQ(murlo_test::ReadFile(path), Encoded(next));
        EXPECT_EQ(Leftovers(dir, {"savedata.dat"}), Names{});
    }
}

// No write leaves a descriptor open, whichever step ends it: a success, a
// refusal, a failed rename, and leftovers of every kind looked at.
TEST(SaveData, NoWriteLeavesADescriptorOpen) {
    murlo_test::TempDir game, elsewhere;
    const std::string path = game / "savedata.dat";
    const std::string random = ".q3k8z0w1m5ab.tmp";
    Children holders;
    MakeNode(OLD_FILE, path + ".tmp", "", &holders);
    MakeNode(LOCKED_FILE, path + random, "", &holders);
    MakeNode(NEW_FILE, path + ".a00000000000.tmp", "", &holders);
    MakeNode(LINK, path + ".b00000000000.tmp", elsewhere / "old", &holders);
    MakeNode(FIFO, path + ".c00000000000.tmp", "", &holders);
    MakeNode(DIRECTORY, path + ".d00000000000.tmp", "", &holders);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mkfifo((elsewhere / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((elsewhere / "full").c_str(), 0755), 0);
    ASSERT_TRUE(murlo_test::WriteFile(elsewhere / "full/keep", "k"));
    ASSERT_TRUE(murlo_test::WriteFile(elsewhere / "readonly", "r"));
    ASSERT_EQ(chmod((elsewhere / "readonly").c_str(), 0444), 0);

    const Names before = murlo_test::OpenDescriptors();
    const struct {
        const char* name;
        std::string path;
        bool ok;
    } cases[] = {
        {"a new save", path, true},
        {"a save replaced", path, true},
        {"a save whose name a directory holds: the rename fails", elsewhere / "full", false},
        {"a link to a pipe", game / "fifo.dat", false},
        {"a read-only save", elsewhere / "readonly", false},
        {"no directory", elsewhere / "missing/savedata.dat", false},
    };
    ASSERT_EQ(symlink((elsewhere / "fifo").c_str(), (game / "fifo.dat").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteSaveData(c.path.c_str(), SaveData()), c.ok);
        EXPECT_EQ(murlo_test::OpenDescriptors(), before);
    }
}

}  // namespace

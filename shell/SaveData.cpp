#include "shell/SaveData.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The last floor of the dungeon. The game saves a boss floor as the floor
// before it, but a save of a boss floor is still a run: it continues from
// there (RunStateFromSave).
const int kLastFloor = 30;

int32_t GetInt32(const unsigned char* p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

void PutInt32(unsigned char* p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file that `path` names once every symbolic link on it is followed,
// whether or not that file exists yet; false for a link that cannot be
// read or a loop of links.
bool FollowLinks(const std::string& path, std::string* file) {
    const int kMostLinks = 40;  // as many as the kernel follows in one open
    std::string current = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *file = current;
            return true;
        }
        char target[PATH_MAX];
        ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        std::string next(target, static_cast<std::size_t>(n));
        size_t slash = current.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        current = next;
    }
    return false;
}

// Only a regular file is a save. A directory, a pipe, a socket or a device
// of that name is none: the reader reads nothing from it, and the writer
// replaces none that a link leads to.
bool IsSaveFile(const struct stat& st) { return S_ISREG(st.st_mode); }

// A descriptor that is closed however the write ends, so that no failing
// step leaves one open.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The random part of a temporary name: lower-case letters and digits only,
// so that a file system that folds case cannot make two names one.
const char kNameCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const std::size_t kRandomLength = 12;  // 36^12, some 62 bits

std::string RandomPart() {
    unsigned char bytes[kRandomLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy to be had yet (early in a boot): the clock, the process
        // and a count still differ from write to write, and O_EXCL catches
        // any name that comes out twice.
        static uint64_t count = 0;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                     (static_cast<uint64_t>(getpid()) << 20) ^ ++count;
        for (unsigned char& b : bytes) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string part(kRandomLength, '0');
    for (std::size_t i = 0; i < kRandomLength; ++i) part[i] = kNameCharacters[bytes[i] % (sizeof kNameCharacters - 1)];
    return part;
}

// The temporary file of a write beside `file`: <file>.<random part>.tmp. A
// process id is no such name: two runs in sandboxes of their own often have
// the same one.
std::string TemporaryName(const std::string& file, const std::string& random) { return file + "." + random + ".tmp"; }

// Whether `name` is of a temporary form for the file named `fileName`: this
// version's (TemporaryName), <file>.<pid>.tmp of the version before (a
// process id as it prints, from 1 on) and <file>.tmp of earlier ones.
bool IsTemporaryName(const std::string& fileName, const std::string& name) {
    const std::string head = fileName + ".", tail = ".tmp";
    if (name == fileName + tail) return true;
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::string middle = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (middle.size() == kRandomLength && middle.find_first_not_of(kNameCharacters) == std::string::npos) return true;
    if (middle.find_first_not_of("0123456789") != std::string::npos || middle.size() > 10) return false;
    const long long pid = std::atoll(middle.c_str());
    return pid >= 1 && pid <= INT_MAX && std::to_string(pid) == middle;
}

// A file that another write has just made may not hold its lock yet: what is
// younger than this many seconds (or dated in the future) is never taken.
const time_t kLeftoverAge = 3;

// Removes the temporary file `name` in the directory `dir` when it is what
// a dead write left: a regular file (a link, a directory, a pipe, a socket
// or a device of that name is no write's) that is not new and whose lock can
// be taken at once. A write under way holds its lock until its rename is
// done, whichever process and whichever namespace it runs in.
void RemoveIfLeftover(int dir, const char* name) {
    struct stat named;
    if (fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
    // Opened for the lock only: no link followed, and no wait on a pipe that
    // took the name since.
    Descriptor fd(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened;
    if (fd.get() < 0 || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        return;
    }
    if (time(nullptr) - opened.st_mtime < kLeftoverAge) return;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    // A write that ended between the open and the lock has renamed this file
    // into place: the name goes only while it is still the file locked.
    struct stat now;
    if (fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino) {
        unlinkat(dir, name, 0);
    }
}

// Removes what writes killed mid-way left beside `file`, of any of the
// temporary forms; every other name in the directory is left alone.
void RemoveLeftovers(const std::string& dir, const std::string& fileName) {
    DIR* entries = opendir(dir.c_str());
    if (entries == nullptr) return;  // a directory this user may not list: nothing found, the write goes on
    while (const dirent* entry = readdir(entries)) {
        if (IsTemporaryName(fileName, entry->d_name)) RemoveIfLeftover(dirfd(entries), entry->d_name);
    }
    closedir(entries);
}

// Creates this write's temporary file beside `file` under a name no other
// write has, and takes its lock; -1 when it cannot be made. O_EXCL makes a
// name taken by anything else a collision, tried again under another name:
// no name is removed first, so no other write's file can go.
int CreateTemporary(const std::string& file, std::string* temp) {
    const int kMostTries = 100;
    for (int tries = 0; tries < kMostTries; ++tries) {
        *temp = TemporaryName(file, RandomPart());
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Held until the rename is done, so that no later write takes the
            // file for a leftover. Where the file system has no locks, no
            // other write can take one either, and leaves the file alone.
            (void)flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// The rename is a change of the directory, not of the file: until the
// directory is on the disk, a power cut may bring back the old save, or
// none, after this write said it was written. A file system that cannot
// flush a directory, or one this user may not open, is no error: the rename
// stands. (No test here can cut the power; the call is all there is to it.)
void FlushDirectory(const std::string& dir) {
    Descriptor fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) (void)fsync(fd.get());
}

}  // namespace

SaveData DecodeSaveData(const unsigned char* bytes, std::size_t count) {
    // Lay the bytes read over the defaults, as a short read into a record of
    // defaults would.
    unsigned char raw[SAVE_DATA_SIZE];
    EncodeSaveData(SaveData(), raw);
    if (bytes != nullptr) std::memcpy(raw, bytes, count < SAVE_DATA_SIZE ? count : SAVE_DATA_SIZE);

    SaveData data;
    data.floor = GetInt32(raw + 0);
    data.total = GetInt32(raw + 4);
    data.kills = GetInt32(raw + 8);
    data.spUnlocked = raw[12] != 0;
    std::memcpy(data.reserved, raw + 13, sizeof data.reserved);

    bool playable = data.floor >= 1 && data.floor <= kLastFloor && data.total >= 0 &&
                    data.kills >= 0 && data.kills <= data.total;
    if (!playable) {
        data.floor = 1;
        data.total = 0;
        data.kills = 0;
    }
    return data;
}

void EncodeSaveData(const SaveData& data, unsigned char out[SAVE_DATA_SIZE]) {
    PutInt32(out + 0, data.floor);
    PutInt32(out + 4, data.total);
    PutInt32(out + 8, data.kills);
    out[12] = data.spUnlocked ? 1 : 0;
    std::memcpy(out + 13, data.reserved, sizeof data.reserved);
}

SaveData ReadSaveData(const char* path, bool* unreadable) {
    unsigned char raw[SAVE_DATA_SIZE];
    std::size_t count = 0;
    bool failed = false;
    // Only a regular file is read: an open of a pipe of that name would wait
    // for a writer for ever, and the game would never start.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failed = errno != ENOENT;
    } else {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            failed = true;
        } else if (IsSaveFile(st)) {
            while (count < sizeof raw) {
                ssize_t n = read(fd, raw + count, sizeof raw - count);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) failed = true;
                if (n <= 0) break;
                count += static_cast<std::size_t>(n);
            }
        }
        close(fd);
    }
    if (unreadable != nullptr) *unreadable = failed;
    return DecodeSaveData(raw, failed ? 0 : count);
}

bool WriteSaveData(const char* path, const SaveData& data) {
    unsigned char raw[SAVE_DATA_SIZE];
    EncodeSaveData(data, raw);

    std::string file;
    if (!FollowLinks(path, &file)) return false;
    bool replacing = false;
    struct stat old;
    const bool exists = stat(file.c_str(), &old) == 0;
    // A rename over what a link leads to that is no save would replace that
    // node itself: run as root with a link to a device, the machine's own
    // device. The save's own name in the game directory is the game's to
    // give a save, whatever holds it.
    if (exists && !IsSaveFile(old) && file != path) return false;
    if (exists && IsSaveFile(old)) {
        // The rename would replace a read-only file all the same: only the
        // directory's permission counts for it. (Root may write anything, so
        // the bits themselves are asked as well.)
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(file.c_str(), W_OK) != 0) return false;
        replacing = true;
    }

    // The temporary file sits beside the file it replaces so the rename stays
    // on one file system.
    const size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    RemoveLeftovers(dir, slash == std::string::npos ? file : file.substr(slash + 1));
    std::string temp;
    Descriptor fd(CreateTemporary(file, &temp));
    if (fd.get() < 0) return false;
    bool ok = WriteAll(fd.get(), raw, sizeof raw);
    if (ok && replacing) {
        // The replacement is the old file's owner's and group's, so that a run
        // as root leaves another user's save theirs to write. Only a
        // privileged user may give a file away; one who may not still gives
        // it the old file's group where they belong to it, so that a save
        // shared through a group stays the group's to write.
        if (fchown(fd.get(), old.st_uid, old.st_gid) != 0 && fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither: the replacement stays the user's own, as a new file is.
        }
        // After the owner and group, whose change clears the set-id bits. The
        // mode is asked for every time: a file system may report modes that
        // are not the file's own (a view that shows every file private), and
        // a mode that only looks right would leave a private save readable
        // on the disk. A drive whose modes its mount sets (a partition shared
        // with another system, every file root's and 0777) refuses every
        // change; the save goes on there only where the new file has the old
        // one's mode already. Otherwise it is not replaced: a private save
        // never becomes one that others may read.
        const mode_t mode = old.st_mode & 07777;
        if (fchmod(fd.get(), mode) != 0) {
            struct stat made;
            ok = fstat(fd.get(), &made) == 0 && (made.st_mode & 07777) == mode;
        }
    }
    ok = ok && fsync(fd.get()) == 0;
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    FlushDirectory(dir);
    // The lock goes with the descriptor, now that the rename is done. The
    // fsync has reported every write error a close could.
    return true;
}

#include "shell/SaveData.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// The temporary file of a write by process `pid` beside `file`. Each run has
// its own, so two runs saving at once never remove or rename the other's.
std::string TemporaryName(const std::string& file, pid_t pid) {
    return file + "." + std::to_string(pid) + ".tmp";
}

// The process whose temporary file `name` is, when it is one of
// TemporaryName's form for the file named `fileName`; else 0.
pid_t TemporaryOwner(const std::string& fileName, const std::string& name) {
    if (name.compare(0, fileName.size() + 1, fileName + ".") != 0) return 0;
    const char* digits = name.c_str() + fileName.size() + 1;
    if (*digits < '1' || *digits > '9') return 0;
    errno = 0;
    const long pid = std::strtol(digits, nullptr, 10);
    if (errno != 0 || pid > INT_MAX) return 0;
    // Nothing before or after the number but what TemporaryName puts there.
    return TemporaryName(fileName, static_cast<pid_t>(pid)) == name ? static_cast<pid_t>(pid) : 0;
}

// Removes what runs killed mid-write left beside `file`: the one temporary
// name that earlier versions of the game used, and the temporary files of
// processes that no longer exist. One of a live process is its write under
// way, and stays.
void RemoveStaleTemporaries(const std::string& file) {
    unlink((file + ".tmp").c_str());
    const size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string fileName = slash == std::string::npos ? file : file.substr(slash + 1);
    DIR* entries = opendir(dir.c_str());
    if (entries == nullptr) return;  // nothing found to remove; the write goes on
    const pid_t self = getpid();
    while (const dirent* entry = readdir(entries)) {
        const pid_t owner = TemporaryOwner(fileName, entry->d_name);
        if (owner == 0 || owner == self) continue;
        if (kill(owner, 0) != 0 && errno == ESRCH) unlinkat(dirfd(entries), entry->d_name, 0);
    }
    closedir(entries);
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
    // on one file system. Stale ones left by a crash are removed first (one
    // of this name was a dead run's that had this process's id); O_EXCL then
    // refuses to write through anything that appears in its place.
    RemoveStaleTemporaries(file);
    const std::string temp = TemporaryName(file, getpid());
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, raw, sizeof raw);
    if (ok && replacing) {
        // The replacement is the old file's owner's and group's, so that a run
        // as root leaves another user's save theirs to write.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only a privileged user may give a file away: an ordinary user's
            // replacement of another's file stays the user's own, as before.
        }
        // After the owner, whose change clears the set-id bits.
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
}

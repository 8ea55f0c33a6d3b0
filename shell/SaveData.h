// The save file savedata.dat: the run to continue and the special-mode
// unlock, 16 bytes, little-endian, no header:
//   0  int32  floor       floor to resume; 1 = no run to continue
//   4  int32  total       enemies placed in the run so far
//   8  int32  kills       enemies killed in the run so far
//   12 uint8  spUnlocked  non-zero: the special mode is unlocked
//   13 3 bytes reserved   never read; written back as they were read
#pragma once

#include <cstddef>

const char* const SAVE_FILE_NAME = "savedata.dat";
const std::size_t SAVE_DATA_SIZE = 16;

struct SaveData {
    int floor = 1;
    int total = 0;
    int kills = 0;
    bool spUnlocked = false;
    unsigned char reserved[3] = {0, 0, 0};
};

// Decodes the first `count` bytes of a record; fields the bytes do not reach
// keep the defaults (a missing file is count 0). A run that play cannot have
// left behind (floor outside 1..30, negative or inconsistent counts) is
// dropped to "no run to continue", keeping the unlock and the reserved bytes.
SaveData DecodeSaveData(const unsigned char* bytes, std::size_t count);

// The 16 bytes of a record; spUnlocked is written as 0 or 1.
void EncodeSaveData(const SaveData& data, unsigned char out[SAVE_DATA_SIZE]);

// Reads the record from `path`: defaults when there is none to read. A
// missing file, a link to nothing and a name that is no regular file (a
// directory, a pipe) are no save. A file that is there but cannot be read
// (its open fails for any reason but its absence, or a read fails) sets
// *unreadable when given: it may hold the player's run, so the caller
// keeps it as it is.
SaveData ReadSaveData(const char* path, bool* unreadable = nullptr);

// Writes the record through a temporary file that is flushed to disk and
// renamed over the save, and the directory flushed after it, so a crash or
// a power cut mid-write keeps the old save. The temporary file is this
// write's own, <file>.<random>.tmp (twelve lower-case letters and digits),
// made with O_EXCL under another name until one is free, and locked (flock)
// from its creation until its rename is done: two runs that save at once,
// whatever their process ids and namespaces, each put a whole record of
// their own in place (the later rename wins), and both succeed. A later
// write removes a file of a temporary form (this one, <file>.<pid>.tmp or
// <file>.tmp of earlier versions) that a killed write left: a regular file,
// a few seconds old or more, whose lock it can take at once. A write under
// way, a link, a directory, a pipe or any other name is left alone. A save
// that is a symbolic link is written through it: its target is replaced,
// the temporary file beside the target, and the link stays. A save the user
// made read-only (no write permission bit, or none for this user) is not
// replaced, nor is anything else a link leads to (a directory, a pipe, a
// socket, a device). The file replaced keeps its permission bits, and its
// owner and group where the user may give them: a user who may not give it
// away still gives it the old file's group where they belong to it. The
// old file's mode is asked for every time, whatever mode the new file is
// reported to have (a view may report modes that are not the file's own);
// where the change is refused, as on a drive whose modes its mount fixes,
// the save goes on only when the new file has that mode already, and is
// refused otherwise.
// False when a step of this write fails or the save is refused; the old
// file is then left as it was.
bool WriteSaveData(const char* path, const SaveData& data);

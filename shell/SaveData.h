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
// left behind (floor outside 1..29, negative or inconsistent counts) is
// dropped to "no run to continue", keeping the unlock and the reserved bytes.
SaveData DecodeSaveData(const unsigned char* bytes, std::size_t count);

// The 16 bytes of a record; spUnlocked is written as 0 or 1.
void EncodeSaveData(const SaveData& data, unsigned char out[SAVE_DATA_SIZE]);

// Reads the record from `path`: defaults when it cannot be read or is no
// regular file.
SaveData ReadSaveData(const char* path);

// Writes the record to `path` through a temporary file beside it that is
// flushed to disk and renamed over it, so a crash mid-write keeps the old
// save. False when any step fails; the old file is then left as it was.
bool WriteSaveData(const char* path, const SaveData& data);

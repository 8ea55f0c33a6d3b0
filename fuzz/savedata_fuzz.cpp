// The save file reader on arbitrary bytes: whatever the file holds, the
// record decoded is a run the game can resume (a boss floor resumes at the
// floor before it), and it encodes back stably.
#include <cstdint>
#include <cstring>

#include "shell/RunState.h"
#include "shell/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveData d = DecodeSaveData(data, size);
    if (d.floor < 1 || d.floor > 30 || d.total < 0 || d.kills < 0 || d.kills > d.total) __builtin_trap();
    const RunState run = RunStateFromSave(d);
    if (run.floor < 1 || run.floor > 29 || run.floor % 10 == 0) __builtin_trap();

    unsigned char raw[SAVE_DATA_SIZE];
    EncodeSaveData(d, raw);
    if (raw[12] > 1) __builtin_trap();
    SaveData again = DecodeSaveData(raw, sizeof raw);
    unsigned char rawAgain[SAVE_DATA_SIZE];
    EncodeSaveData(again, rawAgain);
    if (std::memcmp(raw, rawAgain, sizeof raw) != 0) __builtin_trap();
    return 0;
}

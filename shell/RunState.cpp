#include "shell/RunState.h"

#include <cstdint>
#include <cstring>

RunState RunStateFromSave(const SaveData& save) {
    RunState state;
    // A save of a boss floor continues the way the game saves one.
    state.floor = ResumeFloor(save.floor);
    state.total = save.total;
    state.kills = save.kills;
    state.spUnlocked = save.spUnlocked;
    state.continueAvailable = state.floor > 1;
    state.spMode = false;
    std::memcpy(state.reserved, save.reserved, sizeof state.reserved);
    return state;
}

SaveData SaveFromRunState(const RunState& state) {
    SaveData save;
    save.floor = state.floor;
    save.total = state.total;
    save.kills = state.kills;
    save.spUnlocked = state.spUnlocked;
    std::memcpy(save.reserved, state.reserved, sizeof save.reserved);
    return save;
}

int ResumeFloor(int floorPlayed) {
    if (floorPlayed == 10 || floorPlayed == 20 || floorPlayed == 30) return floorPlayed - 1;
    return floorPlayed;
}

bool UnlockSpecialMode(bool spUnlocked, int total, int kills) {
    if (spUnlocked) return true;
    // 64 bits so that huge counts cannot overflow the product.
    if (total <= 0) return false;
    return static_cast<int64_t>(kills) * 100 / total > 89;
}

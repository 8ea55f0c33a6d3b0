// The enemies' voices: requests recorded during a turn, started and kept at
// their distance's volume by the next turn's sound step.
#include <string>

#include "actors/Enemy.h"
#include "actors/EnemySounds.h"
#include "shell/SoundEffects.h"

using namespace enemy_sounds;

namespace {

// The squared distance from which a sound is no longer heard.
const float kSilentDistance2 = 300.0f;

std::string SlotAlias(int row, int col) { return std::string(kSlotKind[col]) + "-" + kSlotAction[row]; }

}  // namespace

void Enemy::SetSE(EnemyData* e) {
    const bool dead = e->state == 100;
    int col = -1;
    switch (e->type) {
    case 0: col = COL_BOOSY; break;
    case 1: col = COL_POOSY; break;
    case 2: col = COL_DOOSY; break;
    case 3: col = COL_ZOOSY; break;
    case 10: SoundEffects::Restart(dead ? "big-boosy-dead" : "big-boosy-damaged"); return;
    case 11: SoundEffects::Restart(dead ? "big-doosy-dead" : "big-doosy-damaged"); return;
    case 21:
    case 22:
    case 23:
    case 24: SoundEffects::Restart("boss3-damaged"); return;
    default: return;  // the shell says nothing
    }
    const int row = dead ? ROW_DEAD : ROW_DAMAGED;
    seReq[row][col] = SE_REQUESTED;
    for (int i = 0; i < 3; ++i) sePos[row][col][i] = e->pos[i];
}

void Enemy::SoundStep(const float listener[3]) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            int& slot = seReq[row][col];
            if (slot != SE_REQUESTED && slot != SE_PLAYING) continue;
            float d2 = 0.0f;
            for (int i = 0; i < 3; ++i) {
                float d = sePos[row][col][i] - listener[i];
                d2 += d * d;
            }
            if (d2 > kSilentDistance2) d2 = kSilentDistance2;
            const int volume = static_cast<int>((300.0 - d2) * 1000 / 300.0);
            if (slot == SE_REQUESTED) {
                SoundEffects::RestartAt(SlotAlias(row, col), volume);
                slot = SE_PLAYING;
            } else {
                SoundEffects::SetVolume(SlotAlias(row, col), volume);
            }
        }
    }
}

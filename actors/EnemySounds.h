// Every sound alias of the enemy set, in the orders in which the set opens,
// stops and closes them, and the names of the request slots. The file of an
// alias is SE/enemy/<alias>.wav.
#pragma once

namespace enemy_sounds {

inline constexpr const char* kOpenOrder[23] = {
    "boosy-damaged",     "boosy-dead",         "boosy-attack",     "doosy-damaged",
    "doosy-dead",        "doosy-attack",       "poosy-damaged",    "poosy-dead",
    "poosy-attack",      "zoosy-damaged",      "zoosy-dead",       "zoosy-attack",
    "big-boosy-damaged", "big-boosy-dead",     "big-doosy-damaged", "big-doosy-run-over",
    "big-doosy-dead",    "boss3-damaged",      "boss3-needle",     "boss3-digging",
    "boss3-beam",        "boss3-dying1",       "boss3-dying2",
};

inline constexpr const char* kCloseOrder[23] = {
    "boosy-damaged",     "boosy-dead",         "boosy-attack",      "poosy-damaged",
    "poosy-dead",        "poosy-attack",       "doosy-damaged",     "doosy-dead",
    "doosy-attack",      "zoosy-damaged",      "zoosy-dead",        "zoosy-attack",
    "big-boosy-damaged", "big-boosy-dead",     "big-doosy-run-over", "big-doosy-damaged",
    "big-doosy-dead",    "boss3-damaged",      "boss3-needle",      "boss3-digging",
    "boss3-beam",        "boss3-dying1",       "boss3-dying2",
};

// A floor change silences everything but the final boss's sounds.
inline constexpr const char* kStopOrder[17] = {
    "boosy-attack",      "boosy-damaged",  "boosy-dead",        "poosy-attack",
    "poosy-damaged",     "poosy-dead",     "doosy-attack",      "doosy-damaged",
    "doosy-dead",        "zoosy-attack",   "zoosy-damaged",     "zoosy-dead",
    "big-boosy-damaged", "big-boosy-dead", "big-doosy-run-over", "big-doosy-damaged",
    "big-doosy-dead",
};

// The request table: rows are actions, columns kinds (not type numbers).
enum SlotRow { ROW_DEAD = 0, ROW_DAMAGED = 1, ROW_ATTACK = 2 };
enum SlotColumn { COL_BOOSY = 0, COL_DOOSY = 1, COL_POOSY = 2, COL_ZOOSY = 3 };
inline constexpr const char* kSlotKind[4] = {"boosy", "doosy", "poosy", "zoosy"};
inline constexpr const char* kSlotAction[3] = {"dead", "damaged", "attack"};

// Slot values; anything else acts as idle.
const int SE_IDLE = 1;
const int SE_REQUESTED = 2;
const int SE_PLAYING = 4;

}  // namespace enemy_sounds

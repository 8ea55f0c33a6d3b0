// Frame pacing: with vertical synchronisation off, every turn is stretched
// to about 17 ms by sleeping the remainder; a slow turn is followed at once
// by the next and no lost time is made up.
#pragma once

#include <cstdint>

const uint32_t TURN_MILLISECONDS = 17;

// How long to sleep after a turn whose pause ended at `lastTicks`, now that
// the tick counter reads `now` (32-bit wrap-safe): 17 - elapsed while the
// elapsed time is at most 16 ms, else 0.
uint32_t PaceSleepMilliseconds(uint32_t lastTicks, uint32_t now);

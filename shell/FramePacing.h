// Frame pacing: the game's own pace of a turn every 17 ms, whatever the
// display does. Every rule counts turns, so the pace must not follow the
// buffer swap: a swap that waits for a 60, 120 or 144 Hz refresh, or one
// that does not wait at all (swap control refused), leaves it unchanged.
//
// The turns keep to a schedule of deadlines 17 ms apart. A turn that ends
// before its deadline sleeps to it. A turn that ends late by up to a turn
// (a swap that waited for the display's next refresh, a busy moment) is
// followed at once by the next, and the schedule holds, so the turns after
// it make the time up: a sleep to 17 ms followed by a swap that waits for a
// 16.67 ms refresh does not halve the rate. A turn that ends later than
// that (a scene loading, a truly slow turn) starts the schedule afresh, so
// no lost time is made up by a burst of turns.
#pragma once

#include <cstdint>

const uint32_t TURN_MILLISECONDS = 17;

struct PaceStep {
    uint32_t sleep;     // milliseconds to sleep now (0 yields once)
    uint32_t deadline;  // when the next turn is due to end
};

// After a turn that was due to end at `deadline`, with the millisecond tick
// counter at `now` (32-bit: a wrap of the counter is harmless).
PaceStep PaceAfterTurn(uint32_t deadline, uint32_t now);

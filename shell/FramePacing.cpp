#include "shell/FramePacing.h"

uint32_t PaceSleepMilliseconds(uint32_t lastTicks, uint32_t now) {
    uint32_t elapsed = now - lastTicks;  // unsigned: a wrap of the counter still subtracts right
    return elapsed < TURN_MILLISECONDS ? TURN_MILLISECONDS - elapsed : 0;
}

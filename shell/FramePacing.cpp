#include "shell/FramePacing.h"

PaceStep PaceAfterTurn(uint32_t deadline, uint32_t now) {
    // Signed: a wrap of the counter between the two still subtracts right.
    const int32_t late = static_cast<int32_t>(now - deadline);
    if (late < 0) return {static_cast<uint32_t>(-late), deadline + TURN_MILLISECONDS};
    if (late <= static_cast<int32_t>(TURN_MILLISECONDS)) return {0, deadline + TURN_MILLISECONDS};
    return {0, now + TURN_MILLISECONDS};
}

// Names shared by every part of the game.
#pragma once

namespace MURLO_COMMON {

// The result of a failed Init, and the scene id of a fatal error.
const int GLOBAL_ERROR = -1;

}  // namespace MURLO_COMMON

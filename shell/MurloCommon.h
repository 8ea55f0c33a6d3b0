// Names shared by every part of the game.
#pragma once

union SDL_Event;

namespace MURLO_COMMON {

// The result of a failed Init, and the scene id of a fatal error.
const int GLOBAL_ERROR = -1;

// The event rule every scene applies to the events it does not handle
// itself: a window close (SDL_QUIT) asks to quit (99), anything else leaves
// `next` as it was. So closing the window quits from any scene that polls.
// Every scene ends its polling at a quit request, which so wins over every
// event polled with it: a later click or key of the same turn leaves the
// request standing, and stays queued.
int defaultEvent(SDL_Event* event, int next);

}  // namespace MURLO_COMMON

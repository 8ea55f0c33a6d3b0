// The pointer kept in the window while the game takes mouse-look, as
// Chocolate Doom's UpdateGrab does: a fast flick would otherwise carry the
// pointer out of the window before the game warps it back, and the looking
// would stop until it came back. Let go at once whenever the game does not
// look around, so that the player has the pointer for the rest of the desktop.
#pragma once

// Called once a turn (and whenever looking stops) with whether the game
// takes mouse-look now. The grab is held only while the window is shown and
// has the input focus: SDL's grab on X11 waits until it succeeds, which it
// never does for a window that is not shown.
void UpdatePointerGrab(bool looking);

// Whether the grab is held.
bool PointerGrabbed();

// What the X server says of the pointer: who holds it, where it is and
// whether it shows, for tests of a window that keeps the pointer while it is
// used for looking.
#pragma once

#include <string>

namespace murlo_test {

// Whether a client of the current DISPLAY holds a grab of the pointer
// (*grabbed): the probe's own grab is refused then (a grab it gets is let go
// at once). False when the probe cannot ask: no display, or a grab refused
// for another reason.
bool PointerGrabbedByAClient(bool* grabbed);

// The pointer relative to the window `windowId` (as FindWindow returns it),
// and whether it lies inside the window. False when the display or the
// window cannot be reached.
struct PointerPlace {
    int x = 0, y = 0;
    bool inside = false;
};
bool PointerInWindow(const std::string& windowId, PointerPlace* place);

// Whether the cursor the X server shows where the pointer is has a pixel
// that is not transparent (*shown): false for a hidden one (SDL's blank
// cursor). False when the probe cannot ask: no display, no XFixes, or no
// cursor image given.
bool CursorShown(bool* shown);

}  // namespace murlo_test

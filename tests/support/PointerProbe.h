// What the X server says of the pointer: who holds it and where it is, for
// tests of a window that keeps the pointer while it is used for looking.
#pragma once

#include <string>

namespace murlo_test {

// Whether a client of the current DISPLAY holds a grab of the pointer: the
// probe's own grab is refused then (a grab it gets is let go at once).
bool PointerGrabbedByAClient();

// The pointer relative to the window `windowId` (as FindWindow returns it),
// and whether it lies inside the window. False when the display or the
// window cannot be reached.
struct PointerPlace {
    int x = 0, y = 0;
    bool inside = false;
};
bool PointerInWindow(const std::string& windowId, PointerPlace* place);

}  // namespace murlo_test

// Asks an X window to close the way a window manager does: a WM_PROTOCOLS
// client message carrying WM_DELETE_WINDOW (SDL turns it into SDL_QUIT).
// xdotool can only destroy or kill a window, which is not a close request.
#pragma once

#include <string>

namespace murlo_test {

// `windowId` as FindWindow returns it (decimal). Uses the current DISPLAY.
// False when the display or the window cannot be reached.
bool SendWindowClose(const std::string& windowId);

}  // namespace murlo_test

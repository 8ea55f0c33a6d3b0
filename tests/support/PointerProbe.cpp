/*
 * Asks the X server about the pointer and its cursor. Each probe opens a display connection of its
 * own and closes it before returning, so no state is carried from one call to the next. The return
 * value says whether the question could be answered, and the answer itself goes through the
 * pointer argument.
 */
#include "PointerProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdlib>

namespace murlo_test {

bool PointerGrabbedByAClient(bool* grabbed) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const int result = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync,
                                    None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
    // Waits until the server has handled the ungrab, so the probe's own grab is gone before the
    // caller goes on.
    XSync(display, False);
    XCloseDisplay(display);
    *grabbed = result == AlreadyGrabbed;
    return result == GrabSuccess || result == AlreadyGrabbed;
}

bool PointerInWindow(const std::string& windowId, PointerPlace* place) {
    char* end = nullptr;
    // Base 0 takes decimal as well as 0x-prefixed hexadecimal; trailing characters, as in "12xy",
    // are refused below.
    const unsigned long id = std::strtoul(windowId.c_str(), &end, 0);
    if (windowId.empty() || *end != '\0' || id == 0) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Window window = static_cast<Window>(id);
    XWindowAttributes attributes;
    Window root, child;
    int rootX, rootY;
    unsigned int mask;
    const bool ok = XGetWindowAttributes(display, window, &attributes) != 0 &&
                    XQueryPointer(display, window, &root, &child, &rootX, &rootY, &place->x, &place->y, &mask) != 0;
    XCloseDisplay(display);
    // The attributes are read only if both queries succeeded. The far edges are exclusive: in a
    // window 100 wide, x runs from 0 to 99.
    place->inside = ok && place->x >= 0 && place->y >= 0 && place->x < attributes.width && place->y < attributes.height;
    return ok;
}

bool CursorShown(bool* shown) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int event = 0, error = 0;
    bool asked = false;
    *shown = false;
    if (XFixesQueryExtension(display, &event, &error)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            asked = true;
            // ARGB, one pixel in each unsigned long.
            for (int i = 0; i < image->width * image->height && !*shown; i++) *shown = (image->pixels[i] >> 24) != 0;
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return asked;
}

}  // namespace murlo_test

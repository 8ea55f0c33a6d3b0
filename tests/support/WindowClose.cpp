/*
 * Checks a window id given as text and sends that window a close request over a display connection
 * opened for this one call.
 */
#include "WindowClose.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>

namespace murlo_test {

bool SendWindowClose(const std::string& windowId) {
    char* end = nullptr;
    unsigned long id = std::strtoul(windowId.c_str(), &end, 0);
    if (windowId.empty() || *end != '\0' || id == 0) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;

    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(id);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    Status sent = XSendEvent(display, static_cast<Window>(id), False, NoEventMask, &event);
    // Waits until the server has handled the request before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0;
}

}  // namespace murlo_test

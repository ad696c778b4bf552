// The end-to-end tests' conversations with the X server itself: asking a window to close as a
// window manager does, and reading what a window tells the window manager in its properties.
// Only the window's test needs them, and with them the X client library.
#include "e2e/e2e.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool askWindowToClose(const std::string& display, unsigned long window) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(connection, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(connection);
    return sent;
}

std::vector<unsigned long> windowCardinals(const std::string& display, unsigned long window,
                                           const std::string& property) {
    std::vector<unsigned long> values;
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return values;
    Atom name = XInternAtom(connection, property.c_str(), False);
    long offset = 0;
    for (;;) {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(connection, window, name, offset, 1 << 16, False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data) != Success)
            break;
        // Xlib gives 32-bit items as longs, whatever the size of a long.
        if (format == 32) {
            const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) values.push_back(items[i] & 0xFFFFFFFFul);
        }
        if (data != nullptr) XFree(data);
        if (format != 32 || remaining == 0) break;
        offset += static_cast<long>(count);
    }
    XCloseDisplay(connection);
    return values;
}

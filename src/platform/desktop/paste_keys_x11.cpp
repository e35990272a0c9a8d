/*
 * Implements IPasteKeys over a private Xlib connection that the first call needing it opens
 * through Connection::open(). The window calls talk to the window manager by way of the root
 * window, while sendPaste() fakes key presses with XTest. Requests on windows that may have
 * vanished run inside withoutFailure(), because Xlib's default error handler would end the
 * program.
 */
#include "platform/desktop/paste_keys_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace talvora {
namespace {

// Xlib reports a window that went away through a process-wide handler; this one only notes it.
bool gFailed = false;
int noteFailure(Display*, XErrorEvent*) {
    gFailed = true;
    return 0;
}

// Runs `call` with failures noted instead of ending the program; true when none came.
template <typename Call>
bool withoutFailure(Display* display, Call call) {
    // The first sync delivers errors of earlier requests to the old handler. The second, after the
    // call, waits for the call's own errors while noteFailure is still installed.
    XSync(display, False);
    gFailed = false;
    const auto previous = XSetErrorHandler(noteFailure);
    call();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !gFailed;
}

}  // namespace

struct PasteKeysX11::Connection {
    bool opened = false;
    Display* display = nullptr;
    Atom activeWindow = None;
    bool xtest = false;

    // At first use, not at start: most sessions never paste back, and the start should not
    // wait for a display connection of its own.
    Display* open() {
        if (opened) return display;
        // Set before anything can fail, so a failed attempt is remembered as a null display and
        // not retried.
        opened = true;
        if (std::getenv("WAYLAND_DISPLAY") != nullptr) return nullptr;
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return nullptr;
        activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        xtest = XTestQueryExtension(display, &event, &error, &major, &minor) == True;
        return display;
    }
};

PasteKeysX11::PasteKeysX11() : _x(std::make_unique<Connection>()) {}

PasteKeysX11::~PasteKeysX11() {
    // The display stays null when nothing was opened, and XCloseDisplay must not be given null.
    if (_x->display != nullptr) XCloseDisplay(_x->display);
}

bool PasteKeysX11::available() const { return _x->open() != nullptr && _x->xtest; }

std::optional<ForeignWindow> PasteKeysX11::activeWindow() const {
    if (_x->open() == nullptr) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(_x->display, DefaultRootWindow(_x->display), _x->activeWindow, 0, 1,
                           False, XA_WINDOW, &type, &format, &count, &after, &data);
    std::optional<ForeignWindow> window;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        // Xlib hands over format 32 data as unsigned longs, which take 8 bytes each on 64-bit
        // Linux, so a 32-bit read type would not match.
        const auto id = *reinterpret_cast<unsigned long*>(data);
        // A window id of None means that no window is active.
        if (id != None) window = id;
    }
    if (data != nullptr) XFree(data);
    return window;
}

bool PasteKeysX11::exists(ForeignWindow window) const {
    if (_x->open() == nullptr) return false;
    XWindowAttributes attributes{};
    Status status = 0;
    const bool answered = withoutFailure(_x->display, [&] {
        status = XGetWindowAttributes(_x->display, static_cast<Window>(window), &attributes);
    });
    // IsViewable requires the window and all its ancestors to be mapped, so an unmapped window is
    // reported as not existing.
    return answered && status != 0 && attributes.map_state == IsViewable;
}

void PasteKeysX11::activate(ForeignWindow window) {
    if (_x->open() == nullptr) return;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = static_cast<Window>(window);
    request.xclient.message_type = _x->activeWindow;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2;  // from a pager: the window manager does not second-guess it
    request.xclient.data.l[1] = CurrentTime;
    // Window managers listen on the root window with these masks, so the request goes there and
    // names its target in xclient.window.
    XSendEvent(_x->display, DefaultRootWindow(_x->display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(_x->display);
}

void PasteKeysX11::sendPaste() {
    if (!available()) return;
    // Keycodes depend on the keyboard layout, so they are looked up for each paste.
    const KeyCode control = XKeysymToKeycode(_x->display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(_x->display, XK_v);
    XTestFakeKeyEvent(_x->display, control, True, CurrentTime);
    XTestFakeKeyEvent(_x->display, v, True, CurrentTime);
    XTestFakeKeyEvent(_x->display, v, False, CurrentTime);
    XTestFakeKeyEvent(_x->display, control, False, CurrentTime);
    // No event loop serves this connection, so without the flush the keys could stay in Xlib's
    // buffer.
    XFlush(_x->display);
}

}  // namespace talvora

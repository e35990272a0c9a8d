/*
 * Observes key presses and releases across an X11 display by selecting XInput2 raw events on the
 * root window, over a connection of its own. start() opens the connection, stores the handler and
 * has a socket notifier call _readEvents() from the Qt event loop. Each raw keycode becomes a
 * keysym and then a Windows virtual key number before the handler gets it. A failed start leaves
 * its reason in _unavailableReason and no open connection, so it can be tried again.
 */
#include "platform/desktop/global_key_source_x11.h"

#include <QSocketNotifier>

#include <cstdlib>
#include <exception>

#include "core/failure_handler.h"

// X11 headers last: they define macros (KeyPress, None, Bool) that clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace talvora {
namespace {

// Handed on for a key without a mapping, so its press is still reported; 0, by contrast, marks an
// event to skip in _readEvents().
constexpr int kNoVirtualKey = 255;

}  // namespace

GlobalKeySourceX11::GlobalKeySourceX11(std::string displayName, QObject* parent)
    : QObject(parent), _displayName(std::move(displayName)) {}

GlobalKeySourceX11::~GlobalKeySourceX11() {
    // The notifier watches the connection's socket, so it must go before the connection is closed.
    _notifier.reset();
    if (_display != nullptr) XCloseDisplay(_display);
}

bool GlobalKeySourceX11::start(Handler handler) {
    if (_notifier) return true;
    if (!_open()) return false;
    _handler = std::move(handler);
    _notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(_display), QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &GlobalKeySourceX11::_readEvents);
    // Events that Xlib already read during set-up would not wake the notifier. The handler is set
    // by now; without it they would be discarded.
    _readEvents();
    return true;
}

bool GlobalKeySourceX11::_open() {
    const char* name = _displayName.empty() ? std::getenv("DISPLAY") : _displayName.c_str();
    if (name == nullptr || *name == '\0') {
        _unavailableReason = std::getenv("WAYLAND_DISPLAY") != nullptr
                                 ? "Wayland session without X11 (XWayland) access"
                                 : "no X11 display";
        return false;
    }
    _display = XOpenDisplay(name);
    if (_display == nullptr) {
        _unavailableReason = std::string("cannot connect to X11 display ") + name;
        return false;
    }
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    // major and minor carry the version asked for, 2.2, and come back as the one the server
    // offers.
    if (!XQueryExtension(_display, "XInputExtension", &_xiOpcode, &event, &error) ||
        XIQueryVersion(_display, &major, &minor) != Success || major < 2) {
        _unavailableReason = "the X11 server has no XInput2";
        XCloseDisplay(_display);
        _display = nullptr;
        return false;
    }

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask;
    // Master devices only, so a key is not reported a second time for the physical keyboard behind
    // them.
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(_display, DefaultRootWindow(_display), &mask, 1);
    XFlush(_display);
    return true;
}

void GlobalKeySourceX11::_readEvents() {
    // Replies read for other requests may have queued events without waking the notifier, so
    // drain everything Xlib holds, not just what the socket brought.
    while (_display != nullptr && XPending(_display) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != _xiOpcode) continue;
        if (!XGetEventData(_display, cookie)) continue;
        int virtualKey = 0;
        bool isKeyUp = false;
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            virtualKey = _virtualKeyFor(raw->detail);
            isKeyUp = cookie->evtype == XI_RawKeyRelease;
        }
        // raw points into the cookie's data, so the key and direction are copied out before this
        // call. Freeing ahead of the handler also covers the skip below and a throwing handler.
        XFreeEventData(_display, cookie);
        if (virtualKey == 0 || !_handler) continue;
        try {
            _handler(virtualKey, isKeyUp);
        } catch (...) {
            reportFailure(std::current_exception());
        }
    }
}

int GlobalKeySourceX11::_virtualKeyFor(int keycode) const {
    // X keycodes run from 8 to 255; the cast below keeps one byte, so 264 would otherwise pass as
    // 8.
    if (keycode < 8 || keycode > 255) return kNoVirtualKey;
    // Group 0, level 0 is the unshifted symbol of the first layout, so a held Shift or a switched
    // layout group does not change the result.
    const KeySym keysym = XkbKeycodeToKeysym(_display, static_cast<KeyCode>(keycode), 0, 0);
    return virtualKeyForKeysym(keysym);
}

int GlobalKeySourceX11::virtualKeyForKeysym(unsigned long keysym) {
    // Both letter cases give the uppercase code: XK_c is 'A' + 2, which is 67 or 'C'.
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int>('0' + (keysym - XK_0));
    // The function keys are consecutive on both sides: XK_F5 gives 0x70 + 4 = 0x74.
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<int>(0x70 + (keysym - XK_F1));
    switch (keysym) {
        case XK_BackSpace: return 0x08;
        case XK_Tab: return 0x09;
        case XK_Return:
        case XK_KP_Enter: return 0x0D;
        case XK_Pause: return 0x13;
        case XK_Caps_Lock: return 0x14;
        case XK_Escape: return 0x1B;
        case XK_space: return 0x20;
        case XK_Prior: return 0x21;
        case XK_Next: return 0x22;
        case XK_End: return 0x23;
        case XK_Home: return 0x24;
        case XK_Left: return 0x25;
        case XK_Up: return 0x26;
        case XK_Right: return 0x27;
        case XK_Down: return 0x28;
        case XK_Print: return 0x2C;
        case XK_Insert: return 0x2D;
        case XK_Delete: return 0x2E;
        case XK_Super_L: return 0x5B;
        case XK_Super_R: return 0x5C;
        case XK_Menu: return 0x5D;
        case XK_Shift_L: return 0xA0;
        case XK_Shift_R: return 0xA1;
        case XK_Control_L: return 0xA2;
        case XK_Control_R: return 0xA3;
        case XK_Alt_L: return 0xA4;
        case XK_Alt_R:
        // Layouts with AltGr put this keysym on the right Alt key, so it counts as that key.
        case XK_ISO_Level3_Shift: return 0xA5;
        default: return kNoVirtualKey;
    }
}

}  // namespace talvora

#include "platform/desktop/x11_window_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

// X11 headers last: they define macros (None, Bool) that clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace talvora {

void skipTaskbarAndPagerOnX11(QWidget* window) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || window == nullptr) return;
    Display* display = x11->display();
    if (display == nullptr) return;
    const auto id = static_cast<::Window>(window->winId());
    // One round trip for the three names: this runs before every mapping of the window.
    char* names[] = {const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"),
                     const_cast<char*>("_NET_WM_STATE_SKIP_PAGER")};
    Atom atoms[3] = {};
    if (!XInternAtoms(display, names, 3, False, atoms)) return;
    const Atom property = atoms[0];
    const Atom wanted[] = {atoms[1], atoms[2]};

    // Keep what is there (Qt's own states), add ours.
    std::vector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, property, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            states.assign(atoms, atoms + count);
        }
        XFree(data);
    }
    bool changed = false;
    for (const Atom atom : wanted) {
        if (std::find(states.begin(), states.end(), atom) != states.end()) continue;
        states.push_back(atom);
        changed = true;
    }
    if (!changed) return;
    XChangeProperty(display, id, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
    XFlush(display);
}

}  // namespace talvora

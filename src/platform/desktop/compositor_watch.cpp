/*
 * Asks a yes-or-no probe on a timer and emits changed only when the answer differs from the last
 * one. The first answer is taken in the constructor without a signal, so isComposited() gives the
 * starting state.
 */
#include "platform/desktop/compositor_watch.h"

#include <QGuiApplication>

#include <string>

#ifdef TALVORA_HAS_X11_KEYS
#include <X11/Xlib.h>
#endif

namespace talvora {

CompositorWatch::Probe CompositorWatch::systemProbe() {
#if defined(TALVORA_HAS_X11_KEYS) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return [] {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            Display* display = x11 ? x11->display() : nullptr;
            if (!display) return true;
            // The name is per screen: default screen 0 gives _NET_WM_CM_S0.
            const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
            const Atom selection = XInternAtom(display, name.c_str(), False);
            return XGetSelectionOwner(display, selection) != None;
        };
    }
#endif
    return [] { return true; };
}

CompositorWatch::CompositorWatch(Probe probe, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), _probe(std::move(probe)), _composited(_probe()) {
    _timer.setInterval(interval);
    connect(&_timer, &QTimer::timeout, this, &CompositorWatch::_check);
    _timer.start();
}

void CompositorWatch::_check() {
    const bool composited = _probe();
    if (composited == _composited) return;
    // Stored before the signal, so a slot that calls isComposited() sees the new value.
    _composited = composited;
    emit changed(composited);
}

}  // namespace talvora

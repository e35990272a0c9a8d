/*
 * Minimizes the window on blur and, on focus, gives the input focus to the focus service's main
 * node if it can take it.
 */
#include "services/desktop/window_manager/window_observer.h"

namespace talvora {

WindowObserver::WindowObserver(std::weak_ptr<IAppWindow> window, ServiceLookup<IFocusService> focus)
    : _window(std::move(window)), _focus(std::move(focus)) {}

void WindowObserver::onWindowBlur() {
    // Does nothing once the window is gone.
    if (const auto window = _window.lock()) window->minimize();
}

void WindowObserver::onWindowFocus() {
    FocusNode& mainNode = _focus()->mainNode();
    if (mainNode.canRequestFocus()) mainNode.requestFocus();
}

}  // namespace talvora

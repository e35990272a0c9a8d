/*
 * Sizes the window from the primary display, then leaves placing and showing it to the ready
 * callback. The size is checked before the window is initialized, so an unknown display fails the
 * set-up with the window untouched. The `order` argument decides who attaches the focus observer:
 * the callback, or the coroutine once its wait returns.
 */
#include "services/desktop/window_manager/desktop_window_manager.h"

#include "core/failure.h"
#include "core/first_frame.h"
#include "platform/desktop/app_window.h"
#include "platform/desktop/screen_info.h"
#include "services/desktop/window_manager/window_geometry.h"
#include "services/desktop/window_manager/window_observer.h"

namespace talvora {

DesktopWindowManager::DesktopWindowManager()
    : DesktopWindowManager(std::make_shared<AppWindow>(), std::make_shared<ScreenInfo>(),
                           lookupInLocator<IFocusService>()) {}

DesktopWindowManager::DesktopWindowManager(std::shared_ptr<IAppWindow> window,
                                           std::shared_ptr<IScreenInfo> screen,
                                           ServiceLookup<IFocusService> focus)
    : _window(std::move(window)), _screen(std::move(screen)), _focus(std::move(focus)) {}

QCoro::Task<void> DesktopWindowManager::_setUpWindow(ObserverOrder order) {
    const QSize display = _screen->primaryDisplaySize();
    if (display.isEmpty()) throw PlainFailure("primary display size is unknown");
    const QRect bounds = windowGeometryFor(display);

    co_await _window->ensureInitialized();
    // The window manager lives as long as the process, as does the callback it keeps.
    co_await _window->waitUntilReadyToShow(WindowOptions{}, [this, bounds, order] {
        _window->setBounds(bounds);
        _window->setFrameless();
        // Read when the callback runs, so setShowWhenReady() counts until then.
        if (showWhenReady()) {
            _window->show();
            _window->focus();
        } else {
            FirstFrame::shown();  // none comes: what waits for it goes ahead
        }
        // Runs for a hidden start as well.
        if (order == ObserverOrder::AfterShown) _addObserver();
    });
    if (order == ObserverOrder::BeforeReady) _addObserver();
}

void DesktopWindowManager::_addObserver() {
    // The observer takes the window as a weak_ptr, so registering it there makes no ownership
    // cycle.
    _window->addListener(std::make_shared<WindowObserver>(_window, _focus));
}

}  // namespace talvora

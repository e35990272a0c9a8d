/*
 * Runs the shared set-up until one run succeeds; after that init() does nothing.
 */
#include "services/desktop/window_manager/window_manager_windows.h"

namespace talvora {

QCoro::Task<void> WindowManagerWindows::init() {
    if (_initialized) co_return;
    co_await _setUpWindow(ObserverOrder::BeforeReady);
    _initialized = true;
}

}  // namespace talvora

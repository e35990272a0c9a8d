#pragma once

#include "services/desktop/window_manager/desktop_window_manager.h"

namespace talvora {

// Sets the window up once; a second init changes nothing.
class WindowManagerWindows : public DesktopWindowManager {
public:
    WindowManagerWindows() = default;
    WindowManagerWindows(std::shared_ptr<IAppWindow> window, std::shared_ptr<IScreenInfo> screen,
                         ServiceLookup<IFocusService> focus)
        : DesktopWindowManager(std::move(window), std::move(screen), std::move(focus)) {}

    QCoro::Task<void> init() override;
    bool initialized() const { return _initialized; }

private:
    bool _initialized = false;
};

}  // namespace talvora

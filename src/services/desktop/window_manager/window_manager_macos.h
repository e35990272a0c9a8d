#pragma once

#include "services/desktop/window_manager/desktop_window_manager.h"

namespace talvora {

// Sets the window up at every init; the focus observer is attached once the window is shown.
class WindowManagerMacos final : public DesktopWindowManager {
public:
    WindowManagerMacos() = default;
    WindowManagerMacos(std::shared_ptr<IAppWindow> window, std::shared_ptr<IScreenInfo> screen,
                       ServiceLookup<IFocusService> focus)
        : DesktopWindowManager(std::move(window), std::move(screen), std::move(focus)) {}

    QCoro::Task<void> init() override { return _setUpWindow(ObserverOrder::AfterShown); }
};

}  // namespace talvora

#pragma once

#include <memory>

#include "platform/desktop/i_screen_info.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/service_lookup.h"
#include "services/desktop/window_manager/i_window_manager.h"

namespace talvora {

// What the per-system window managers share: the window, the display and the two ways of
// setting the window up.
class DesktopWindowManager : public IWindowManager {
public:
    IAppWindow& window() override { return *_window; }

protected:
    // The real window, display and focus service.
    DesktopWindowManager();
    DesktopWindowManager(std::shared_ptr<IAppWindow> window, std::shared_ptr<IScreenInfo> screen,
                         ServiceLookup<IFocusService> focus);

    // Places the window; the observer is attached before the window is ready (Windows order)
    // or by the ready callback after the window is shown (macOS order).
    enum class ObserverOrder { BeforeReady, AfterShown };
    QCoro::Task<void> _setUpWindow(ObserverOrder order);

private:
    void _addObserver();

    std::shared_ptr<IAppWindow> _window;
    std::shared_ptr<IScreenInfo> _screen;
    ServiceLookup<IFocusService> _focus;
};

}  // namespace talvora

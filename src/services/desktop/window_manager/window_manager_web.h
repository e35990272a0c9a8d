#pragma once

#include <memory>

#include "services/desktop/window_manager/i_window_manager.h"

namespace talvora {

// In a browser the page is the window: nothing to place.
class WindowManagerWeb final : public IWindowManager {
public:
    WindowManagerWeb();
    explicit WindowManagerWeb(std::shared_ptr<IAppWindow> window) : _window(std::move(window)) {}

    QCoro::Task<void> init() override { co_return; }
    IAppWindow& window() override { return *_window; }

private:
    std::shared_ptr<IAppWindow> _window;
};

}  // namespace talvora

#pragma once

#include <QCoroTask>

#include "platform/desktop/i_app_window.h"

class QWidget;

namespace talvora {

// The assistant's one window: placed once at start-up, then shown, minimized and closed through
// window(). Start-up runs init() before the root view exists; the shell hands the root view over
// with attachWindow() right after building it, and the placement is applied then.
class IWindowManager {
public:
    virtual ~IWindowManager() = default;

    virtual QCoro::Task<void> init() = 0;

    // Show, focus, blur, minimize, close and destroy the window from anywhere:
    //   locator().get<IWindowManager>()->window().minimize();
    virtual IAppWindow& window() = 0;

    void attachWindow(QWidget* root) { window().attach(root); }

    // Whether the window shows itself once it is ready; a start into the tray turns it off.
    void setShowWhenReady(bool show) { _showWhenReady = show; }
    bool showWhenReady() const { return _showWhenReady; }

private:
    bool _showWhenReady = true;
};

}  // namespace talvora

#pragma once

#include <memory>

#include "platform/desktop/i_app_window.h"
#include "platform/desktop/i_window_listener.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/service_lookup.h"

namespace talvora {

// Sends the window away when another program takes the focus and puts the operator back into
// the search field when it comes back.
class WindowObserver final : public IWindowListener {
public:
    WindowObserver(std::weak_ptr<IAppWindow> window, ServiceLookup<IFocusService> focus);

    void onWindowBlur() override;
    void onWindowFocus() override;

private:
    std::weak_ptr<IAppWindow> _window;
    ServiceLookup<IFocusService> _focus;
};

}  // namespace talvora

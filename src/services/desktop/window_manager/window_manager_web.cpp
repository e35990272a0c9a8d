/*
 * Creates an AppWindow for the browser when no window is passed in.
 */
#include "services/desktop/window_manager/window_manager_web.h"

#include "platform/desktop/app_window.h"

namespace talvora {

WindowManagerWeb::WindowManagerWeb() : _window(std::make_shared<AppWindow>()) {}

}  // namespace talvora

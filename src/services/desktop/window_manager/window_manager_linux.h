#pragma once

#include "services/desktop/window_manager/window_manager_windows.h"

namespace talvora {

// Linux takes the Windows set-up as it is: Qt gives both the same window operations.
class WindowManagerLinux final : public WindowManagerWindows {
public:
    using WindowManagerWindows::WindowManagerWindows;
};

}  // namespace talvora

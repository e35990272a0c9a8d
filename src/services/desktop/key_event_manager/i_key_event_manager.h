#pragma once

#include <QCoroTask>

namespace talvora {

// The global keys: Left Shift then Space brings the window up from anywhere, Escape sends it
// away.
class IKeyEventManager {
public:
    virtual ~IKeyEventManager() = default;
    // Installs the global keys and returns. Where the desktop has none, says so in the log and
    // returns normally: the tray still opens the window.
    virtual QCoro::Task<void> init() = 0;
};

}  // namespace talvora

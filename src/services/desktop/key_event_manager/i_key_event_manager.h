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
    // True where the desktop keeps the global keys to itself and offers no way to ask for them:
    // the operator binds `talvora-assistant --toggle` to a key in the desktop's settings.
    virtual bool needsKeyBinding() const { return false; }
};

}  // namespace talvora

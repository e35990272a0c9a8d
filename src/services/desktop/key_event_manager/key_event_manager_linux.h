#pragma once

#include "services/desktop/key_event_manager/chord_key_event_manager.h"

namespace talvora {

// Global keys through XInput2 raw key events; without an X11 display (a Wayland session
// without XWayland) there are none and the tray is the way back.
class KeyEventManagerLinux final : public ChordKeyEventManager {
public:
    KeyEventManagerLinux();
    KeyEventManagerLinux(SourceFactory makeSource, ServiceLookup<IWindowManager> windows)
        : ChordKeyEventManager(std::move(makeSource), std::move(windows)) {}
};

}  // namespace talvora

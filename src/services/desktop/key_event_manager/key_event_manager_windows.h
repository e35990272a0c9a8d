#pragma once

#include "services/desktop/key_event_manager/chord_key_event_manager.h"

namespace talvora {

// Global keys through a low-level keyboard hook.
class KeyEventManagerWindows final : public ChordKeyEventManager {
public:
    KeyEventManagerWindows();
    KeyEventManagerWindows(SourceFactory makeSource, ServiceLookup<IWindowManager> windows)
        : ChordKeyEventManager(std::move(makeSource), std::move(windows)) {}
};

}  // namespace talvora

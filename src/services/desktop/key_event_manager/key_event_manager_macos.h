#pragma once

#include <memory>

#include "platform/desktop/i_global_shortcuts.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/service_lookup.h"
#include "services/desktop/window_manager/i_window_manager.h"

namespace talvora {

// Global keys as two registered shortcuts: Escape hides, Shift+Space shows.
class KeyEventManagerMacos final : public IKeyEventManager {
public:
    // This build carries no shortcut registry of its own; init then reports the keys missing.
    KeyEventManagerMacos();
    KeyEventManagerMacos(std::shared_ptr<IGlobalShortcuts> shortcuts,
                         ServiceLookup<IWindowManager> windows);

    // A refused registration ends the registrations (the rest are skipped) and is not a failure.
    QCoro::Task<void> init() override;

private:
    void _onHideEvent();
    void _onShowEvent();

    std::shared_ptr<IGlobalShortcuts> _shortcuts;
    ServiceLookup<IWindowManager> _windows;
};

}  // namespace talvora

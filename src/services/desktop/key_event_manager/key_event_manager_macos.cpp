/*
 * Registers the hide and show shortcuts and forwards each to the current window, looked up when
 * the shortcut fires. A refused registration is logged and init still completes.
 */
#include "services/desktop/key_event_manager/key_event_manager_macos.h"

#include <exception>

#include "core/failure.h"
#include "core/logger.h"

namespace talvora {
namespace {

// Stands in where no registry is supplied: its exception takes init down the same path as a
// refused registration.
class NoGlobalShortcuts final : public IGlobalShortcuts {
public:
    void registerShortcut(Qt::Key, Qt::KeyboardModifiers, std::function<void()>) override {
        throw PlainFailure("this build has no global shortcut registry");
    }
};

}  // namespace

KeyEventManagerMacos::KeyEventManagerMacos()
    : KeyEventManagerMacos(std::make_shared<NoGlobalShortcuts>(), lookupInLocator<IWindowManager>()) {}

KeyEventManagerMacos::KeyEventManagerMacos(std::shared_ptr<IGlobalShortcuts> shortcuts,
                                           ServiceLookup<IWindowManager> windows)
    : _shortcuts(std::move(shortcuts)), _windows(std::move(windows)) {}

QCoro::Task<void> KeyEventManagerMacos::init() {
    try {
        // Both callbacks hold a plain this, so the manager must outlive the registrations. Escape
        // comes first; if it is refused, Shift+Space is not tried.
        _shortcuts->registerShortcut(Qt::Key_Escape, Qt::NoModifier, [this] { _onHideEvent(); });
        _shortcuts->registerShortcut(Qt::Key_Space, Qt::ShiftModifier, [this] { _onShowEvent(); });
    } catch (const std::exception& failure) {
        printToLog(std::string("Global keys are unavailable (") + failure.what() +
                   "); open the assistant from its tray icon");
    }
    co_return;
}

void KeyEventManagerMacos::_onHideEvent() {
    IAppWindow& window = _windows()->window();
    window.blur();
    window.minimize();
}

void KeyEventManagerMacos::_onShowEvent() { _windows()->window().show(); }

}  // namespace talvora

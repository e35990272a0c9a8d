/*
 * Applies a start command to the main window, or, while the window has no widget yet, to the flag
 * that decides whether it will appear. Quit is handled first and needs no window manager; the
 * other commands are ignored until one is registered.
 */
#include "app/startup/window_commands.h"

#include <QCoreApplication>

#include "core/locator.h"
#include "services/desktop/window_manager/i_window_manager.h"

namespace talvora {

void applyWindowCommand(ServiceLocator& registry, InstanceCommand command) {
    if (command == InstanceCommand::quit) {
        QCoreApplication::quit();
        return;
    }
    if (!registry.isRegistered<IWindowManager>()) return;
    const auto windows = registry.get<IWindowManager>();
    IAppWindow& window = windows->window();
    // Toggle starts from the pending flag when there is no widget: with showWhenReady() true it
    // yields show = false, so the window will not show itself.
    const bool shown = window.widget() ? window.isVisible() : windows->showWhenReady();
    const bool show = command == InstanceCommand::hide     ? false
                      : command == InstanceCommand::toggle ? !shown
                                                           : true;
    if (!window.widget()) {
        windows->setShowWhenReady(show);
    } else if (show) {
        window.show();
    } else {
        window.minimize();
    }
}

}  // namespace talvora

/*
 * Adds the autostart entry and paste-back to the locator, and later ties paste-back to the
 * window's showing. The build decides which classes exist, and the locator's environment then
 * decides which of them are registered.
 */
#include "app/startup/session_services.h"

#include <memory>

#include "core/locator.h"
#include "platform/desktop/i_autostart.h"
#include "services/desktop/paste_back/paste_back.h"
#include "services/desktop/window_manager/i_window_manager.h"

#if !defined(_WIN32) && !defined(__APPLE__)
#include "platform/desktop/xdg_autostart.h"
#endif
#if defined(TALVORA_HAS_XTEST)
#include "platform/desktop/paste_keys_x11.h"
#elif defined(_WIN32)
#include "platform/desktop/paste_keys_windows.h"
#endif

namespace talvora {
namespace {

// XTEST is tested first, then Windows; other builds get NoPasteKeys, so PasteBack receives an
// object in each case.
std::shared_ptr<IPasteKeys> platformPasteKeys() {
#if defined(TALVORA_HAS_XTEST)
    return std::make_shared<PasteKeysX11>();
#elif defined(_WIN32)
    return std::make_shared<PasteKeysWindows>();
#else
    return std::make_shared<NoPasteKeys>();
#endif
}

}  // namespace

void registerSessionServices(ServiceLocator& registry) {
#if !defined(_WIN32) && !defined(__APPLE__)
    registry.registerSingleton<IAutostart>([] { return std::make_shared<XdgAutostart>(); },
                                           {"nix"});
#endif
    registry.registerSingleton<PasteBack>(
        [] { return std::make_shared<PasteBack>(platformPasteKeys()); }, kAllEnvironments);
}

void notePasteSourceOnShow(ServiceLocator& registry) {
    if (!registry.isRegistered<PasteBack>() || !registry.isRegistered<IWindowManager>()) return;
    // The callback holds PasteBack weakly: the window does not keep it alive, and a showing after
    // its end does nothing.
    registry.get<IWindowManager>()->window().onShowing(
        [weak = std::weak_ptr<PasteBack>(registry.get<PasteBack>())] {
            if (const auto paste = weak.lock()) paste->rememberSource();
        });
}

}  // namespace talvora

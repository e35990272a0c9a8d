#include "app/startup/session_services.h"

#include <memory>

#include "core/locator.h"
#include "platform/desktop/i_autostart.h"

#if !defined(_WIN32) && !defined(__APPLE__)
#include "platform/desktop/xdg_autostart.h"
#endif

namespace talvora {

void registerSessionServices(ServiceLocator& registry) {
#if !defined(_WIN32) && !defined(__APPLE__)
    registry.registerSingleton<IAutostart>([] { return std::make_shared<XdgAutostart>(); },
                                           {"nix"});
#else
    (void)registry;
#endif
}

}  // namespace talvora

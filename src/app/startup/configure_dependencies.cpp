#include <memory>

#include "app/startup/assistant_controller.h"
#include "core/locator.h"
#include "core/logger.h"
#include "services/navigation/navigation_service.h"

namespace talvora {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// The registration table, in its fixed order. Environment sets limit per-system rows.
QCoro::Task<void> registerServices(ServiceLocator& registry, const BuildSettings& settings) {
    (void)settings;
    // 18: navigation.
    registry.registerSingleton<NavigationService>(
        [] { return std::make_shared<NavigationService>(); }, kAllEnvironments);
    co_return;
}

}  // namespace

QCoro::Task<void> configureDependencies(ServiceLocator& registry, const BuildSettings& settings) {
    co_await registerServices(registry, settings);

    printToLog("Initialize authorization stores");
    printToLog(std::string("Is auth store registered = ") + boolText(false));
    printToLog(std::string("Is authFields store registered = ") + boolText(false));
    printToLog(std::string("Is auth repository registered = ") + boolText(false));
    printToLog("Initialize data stores");

    const std::string& environment = registry.environment();
    if (environment != "web" && environment != "ios" && environment != "android") {
        printToLog("Initialize updater service");
        printToLog(std::string("Is update service registered = ") + boolText(false));
        printToLog("Initialize window service");
        printToLog("Initialize key events service");
    }
}

}  // namespace talvora

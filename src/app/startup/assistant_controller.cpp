/*
 * Opens the box store in the documents folder and then has the services configured, logging each
 * step.
 */
#include "app/startup/assistant_controller.h"

#include <QStandardPaths>

#include "core/locator.h"
#include "core/logger.h"
#include "core/paths.h"
#include "store/box/box_store.h"

namespace talvora {

AssistantController::AssistantController(ServiceLocator& registry, BuildSettings settings)
    : _registry(registry), _settings(std::move(settings)) {}

std::filesystem::path AssistantController::storeFolder() {
    return toPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QCoro::Task<void> AssistantController::init() {
    printToLog("Start initializing DB");
    // Has to come first, since configureDependencies opens the stores.
    box::boxStore().init(storeFolder());
    printToLog("DB initialized");
    printToLog("Configuring dependencies:");
    // The settings go in by reference, so the controller must live until this task completes.
    co_await configureDependencies(_registry, _settings);
    printToLog("Dependencies configured, running app...");
}

}  // namespace talvora

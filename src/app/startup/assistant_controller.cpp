#include "app/startup/assistant_controller.h"

#include <QStandardPaths>

#include "core/locator.h"
#include "core/logger.h"
#include "store/box/box_store.h"

namespace talvora {

AssistantController::AssistantController(ServiceLocator& registry, BuildSettings settings)
    : _registry(registry), _settings(std::move(settings)) {}

QCoro::Task<void> AssistantController::init() {
    printToLog("Start initializing DB");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    box::boxStore().init(documents.toStdString());
    printToLog("DB initialized");
    printToLog("Configuring dependencies:");
    co_await configureDependencies(_registry, _settings);
    printToLog("Dependencies configured, running app...");
}

}  // namespace talvora

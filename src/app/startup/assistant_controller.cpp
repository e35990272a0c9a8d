#include "app/startup/assistant_controller.h"

#include <QDir>
#include <QStandardPaths>

#include "core/locator.h"
#include "core/logger.h"

namespace talvora {

AssistantController::AssistantController(ServiceLocator& registry, BuildSettings settings)
    : _registry(registry), _settings(std::move(settings)) {}

QCoro::Task<void> AssistantController::init() {
    printToLog("Start initializing DB");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    printToLog("DB initialized");
    printToLog("Configuring dependencies:");
    co_await configureDependencies(_registry, _settings);
    printToLog("Dependencies configured, running app...");
}

}  // namespace talvora

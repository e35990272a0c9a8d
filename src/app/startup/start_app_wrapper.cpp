#include "app/startup/start_app_wrapper.h"

#include <QApplication>
#include <QCoroTask>
#include <QStandardPaths>

#include <cstdio>
#include <exception>

#include "app/startup/assistant_controller.h"
#include "core/async.h"
#include "core/failure_handler.h"
#include "core/locator.h"

namespace talvora {
namespace {

QCoro::Task<void> startUp(BuildSettings settings, StartAppWrapper::ShowRootView showRootView) {
    AssistantController controller(locator(), settings);
    co_await controller.init();
    showRootView();
}

struct PlatformPlugin {
    const char* name;
    void (*registration)();
};

}  // namespace

void registerPlatformPlugins() {
    // Qt brings these with its core; registering means checking they answer.
    const PlatformPlugin plugins[] = {
        {"package information", [] { (void)QCoreApplication::applicationVersion(); }},
        {"well-known folders",
         [] {
             if (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).isEmpty())
                 throw std::runtime_error("no documents folder");
         }},
        {"url launcher", [] {}},
    };
    for (const auto& plugin : plugins) {
        try {
            plugin.registration();
        } catch (const std::exception& failure) {
            std::printf("Plugin %s failed to register: %s\n", plugin.name, failure.what());
            std::fflush(stdout);
        }
    }
}

StartAppWrapper::StartAppWrapper(BuildSettings settings, ShowRootView showRootView)
    : _settings(std::move(settings)), _showRootView(std::move(showRootView)) {}

int StartAppWrapper::runApplication(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Talvora Assistant");
    QApplication::setApplicationVersion(QString::fromStdString(_settings.version));
    registerPlatformPlugins();
    setGlobalFailureHandler(FailureHandler(_settings.apiBaseUrl));
    if (_beforeStartUp) _beforeStartUp();
    detach(startUp(_settings, _showRootView));
    return application.exec();
}

}  // namespace talvora

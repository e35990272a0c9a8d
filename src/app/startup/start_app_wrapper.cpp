/*
 * Brings the program up and runs it until the event loop ends. runApplication builds the Qt
 * application, checks the platform plugins, installs the global failure handler, calls the
 * optional hook, then starts startUp detached and enters the loop. startUp ends in one of two
 * views: the root view, or a failure window whose closing makes the loop return
 * kStartFailureExitCode. The failure handler has to be in place before startUp begins, because a
 * failed start is reported through it.
 */
#include "app/startup/start_app_wrapper.h"

#include <QApplication>
#include <QCoroTask>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>
#include <exception>

#include "app/startup/assistant_controller.h"
#include "core/async.h"
#include "core/failure_handler.h"
#include "core/first_frame.h"
#include "core/locator.h"
#include "core/off_loop.h"

namespace talvora {

QCoro::Task<void> startUp(ServiceLocator& registry, BuildSettings settings, StartUpViews views,
                          std::function<void(int code)> exit) {
    // Kept beyond the try block so that the controller is already destroyed when either view is
    // shown. A throw from showRootView is not caught here; it leaves the task and reaches the
    // failure handler through detach.
    std::exception_ptr failure;
    try {
        AssistantController controller(registry, settings);
        co_await controller.init();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        views.showRootView();
        co_return;
    }
    reportFailure(failure);
    FirstFrame::shown();  // the main window never comes
    // Only the operator's closing of the message ends the program, with its own code.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The callback takes over `exit`, since this coroutine finishes right after the call while the
    // window stays open.
    views.showStartFailure(
        describeStartFailure(failure, AssistantController::storeFolder().string()),
        [exit = std::move(exit)] { exit(kStartFailureExitCode); });
}

namespace {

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

StartAppWrapper::StartAppWrapper(BuildSettings settings, StartUpViews views)
    : _settings(std::move(settings)), _views(std::move(views)) {}

int StartAppWrapper::runApplication(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Talvora Assistant");
    QApplication::setApplicationVersion(QString::fromStdString(_settings.version));
    registerPlatformPlugins();
    setGlobalFailureHandler(FailureHandler(_settings.apiBaseUrl));
    if (_beforeStartUp) _beforeStartUp();
    // A QCoro task starts at once, so startUp runs here up to its first suspension and the loop in
    // exec() resumes the rest.
    detach(startUp(locator(), _settings, _views, [](int code) { QCoreApplication::exit(code); }));
    const int code = application.exec();
    // Runs after the loop has ended but while the application object still exists; that object is
    // destroyed on return.
    finishOffLoopWork();
    return code;
}

}  // namespace talvora

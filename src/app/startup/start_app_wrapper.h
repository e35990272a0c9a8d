#pragma once

#include <QCoroTask>

#include <functional>

#include "app/startup/start_failure.h"
#include "core/build_settings.h"

namespace talvora {

class ServiceLocator;

// What the start-up shows: the root view, or, when the start failed, one window that says why
// and calls `closed` once the operator has closed it.
struct StartUpViews {
    std::function<void()> showRootView;
    std::function<void(const StartFailure& failure, std::function<void()> closed)> showStartFailure;
};

// Runs the application in a guarded context: every failure that escapes a task started from
// here reaches the global failure handler, which logs it and lets the program run on.
class StartAppWrapper {
public:
    StartAppWrapper(BuildSettings settings, StartUpViews views);

    // Waits for the start-up sequence, then shows the root view. Returns the loop's exit code.
    int runApplication(int& argc, char** argv);

    // Runs once the application object exists, before the start-up sequence.
    void setBeforeStartUp(std::function<void()> beforeStartUp) {
        _beforeStartUp = std::move(beforeStartUp);
    }

private:
    BuildSettings _settings;
    StartUpViews _views;
    std::function<void()> _beforeStartUp;
};

// The start-up body: waits for AssistantController.init, then shows the root view. A sequence
// that fails goes to the global failure handler as before and then shows its start failure, so
// that no process is left running without a window; closing that window calls `exit` with
// kStartFailureExitCode.
QCoro::Task<void> startUp(ServiceLocator& registry, BuildSettings settings, StartUpViews views,
                          std::function<void(int code)> exit);

// The platform plugins are registered before anything else; a failing one is logged and the
// next is still registered.
void registerPlatformPlugins();

}  // namespace talvora

#pragma once

#include <functional>

#include "core/build_settings.h"

namespace talvora {

// Runs the application in a guarded context: every failure that escapes a task started from
// here reaches the global failure handler, which logs it and lets the program run on.
class StartAppWrapper {
public:
    using ShowRootView = std::function<void()>;

    StartAppWrapper(BuildSettings settings, ShowRootView showRootView);

    // Waits for the start-up sequence, then shows the root view. Returns the loop's exit code.
    int runApplication(int& argc, char** argv);

    // Runs once the application object exists, before the start-up sequence.
    void setBeforeStartUp(std::function<void()> beforeStartUp) {
        _beforeStartUp = std::move(beforeStartUp);
    }

private:
    BuildSettings _settings;
    ShowRootView _showRootView;
    std::function<void()> _beforeStartUp;
};

// The platform plugins are registered before anything else; a failing one is logged and the
// next is still registered.
void registerPlatformPlugins();

}  // namespace talvora

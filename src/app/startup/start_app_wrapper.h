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

private:
    BuildSettings _settings;
    ShowRootView _showRootView;
};

// The platform plugins are registered before anything else; a failing one is logged and the
// next is still registered.
void registerPlatformPlugins();

}  // namespace talvora

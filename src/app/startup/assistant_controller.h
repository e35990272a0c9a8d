#pragma once

#include <QCoroTask>

#include <filesystem>

#include "app/wiring/search_controller.h"
#include "core/build_settings.h"

namespace talvora {

class ServiceLocator;

// The start-up sequence: boxes, registry, stores and desktop services, in that order.
class AssistantController {
public:
    AssistantController(ServiceLocator& registry, BuildSettings settings);

    // Completes when every service is ready; a failure ends the sequence at its step.
    QCoro::Task<void> init();

    // The folder of the boxes: the user's documents folder.
    static std::filesystem::path storeFolder();
    // The three view controllers that several views share.
    static SearchController& searchController() { return sharedViewControllers().search; }
    static Observable<int>& searchScrollController() {
        return sharedViewControllers().searchScroll;
    }
    static Observable<int>& tabController() { return sharedViewControllers().selectedTab; }

private:
    ServiceLocator& _registry;
    BuildSettings _settings;
};

// Fills the registry for the build's environment, then opens the stores and starts the desktop
// services, with their log lines.
QCoro::Task<void> configureDependencies(ServiceLocator& registry, const BuildSettings& settings);

}  // namespace talvora

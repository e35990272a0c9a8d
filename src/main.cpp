#include "app/startup/start_app_wrapper.h"
#include "core/build_settings.h"
#include "core/locator.h"
#include "services/desktop/window_manager/i_window_manager.h"
#include "ui/shell/start_failure_window.h"
#include "ui/shell/talvora_assistant.h"

namespace {

// Kept alive for the life of the process, like the registry's services.
talvora::TalvoraAssistant* rootView = nullptr;

void showRootView() {
    using namespace talvora;
    rootView = new TalvoraAssistant(locator());
    if (locator().isRegistered<IWindowManager>()) {
        // Placed and shown by the window manager once it has the window.
        locator().get<IWindowManager>()->attachWindow(rootView);
        return;
    }
    rootView->resize(960, 756);
    rootView->show();
}

}  // namespace

int main(int argc, char** argv) {
    talvora::StartAppWrapper wrapper(
        talvora::BuildSettings::fromBuild(),
        {.showRootView = showRootView, .showStartFailure = talvora::showStartFailure});
    return wrapper.runApplication(argc, argv);
}

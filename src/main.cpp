#include "app/startup/launch.h"
#include "app/startup/start_app_wrapper.h"
#include "core/build_settings.h"
#include "core/first_frame.h"
#include "core/locator.h"
#include "core/off_loop.h"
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
    const auto settings = talvora::BuildSettings::fromBuild();
    // Before anything opens the boxes: help, version, and handing over to a running assistant.
    auto launch = talvora::Launch::prepare(argc, argv, settings.version);
    if (launch.exitCode()) return *launch.exitCode();

    // Whatever the first frame does not need waits for it (FirstFrame::after).
    talvora::FirstFrame::expect();
    talvora::holdOffLoopUntilFirstFrame(std::chrono::seconds(2));
    talvora::StartAppWrapper wrapper(settings, {.showRootView =
                                                    [&launch] {
                                                        launch.prepareWindow(talvora::locator());
                                                        showRootView();
                                                    },
                                                .showStartFailure = talvora::showStartFailure});
    wrapper.setBeforeStartUp([&launch] { launch.serve(talvora::locator()); });
    return wrapper.runApplication(argc, argv);
}

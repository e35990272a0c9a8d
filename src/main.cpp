#include <QLabel>

#include "app/startup/start_app_wrapper.h"
#include "core/build_settings.h"
#include "ui/shell/screen_host.h"

namespace {

// Kept alive for the life of the process, like the registry's services.
talvora::ScreenHost* rootView = nullptr;

void showRootView() {
    using talvora::Screen;
    rootView = new talvora::ScreenHost([](Screen screen) -> QWidget* {
        switch (screen) {
            case Screen::SignIn:
                return new QLabel("Talvora Assistant");
            case Screen::QuickResponses:
                return new QLabel("Quick responses");
            case Screen::Settings:
                return new QLabel("Settings");
        }
        return new QLabel;
    });
    talvora::navigatorKey().attach(rootView);
    rootView->replace(Screen::SignIn);
    rootView->resize(960, 756);
    rootView->show();
}

}  // namespace

int main(int argc, char** argv) {
    talvora::StartAppWrapper wrapper(talvora::BuildSettings::fromBuild(), showRootView);
    return wrapper.runApplication(argc, argv);
}

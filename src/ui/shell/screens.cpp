#include "ui/shell/screens.h"

#include <QVBoxLayout>

#include "app/wiring/bloc_wrapper.h"
#include "core/locator.h"
#include "services/library/i_quick_response_repository.h"
#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/shell/app.h"
#include "ui/splash/initial_splash_screen.h"
#include "ui/widgets/circular_progress_indicator.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/side_panel_screen.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {
namespace {

// A panel with the frame strip and a waiting indicator, for screens still being built.
QWidget* waitingScreen(bool isSettings) {
    auto* screen = new SidePanelScreen;
    auto* column = new QVBoxLayout(screen->panel());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new WindowFrameControl(true, isSettings));
    column->addStretch(1);
    column->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    column->addStretch(1);
    return screen;
}

}  // namespace

QWidget* buildScreen(Screen screen) {
    switch (screen) {
        case Screen::SignIn:
            return waitingScreen(false);
        case Screen::QuickResponses:
            if (App* app = App::of(nullptr);
                app && app->blocs() && locator().isRegistered<IQuickResponseRepository>()) {
                BlocWrapper& blocs = *app->blocs();
                return new QuickResponsesScreen({blocs.quickResponsesBloc(), blocs.showItemBloc(),
                                                 blocs.gptCubit(), blocs.progressCubit(),
                                                 locator().get<IQuickResponseRepository>()});
            }
            return new InitialSplashScreen;
        case Screen::Settings:
            return waitingScreen(true);
    }
    return waitingScreen(false);
}

}  // namespace talvora

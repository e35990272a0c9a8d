#include "ui/shell/screens.h"

#include "app/wiring/bloc_wrapper.h"
#include "core/locator.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/update/i_update_service.h"
#include "services/library/i_quick_response_repository.h"
#include "services/navigation/navigation_service.h"
#include "services/session/i_authorization_repository.h"
#include "ui/screens/auth/auth_screen_widget.h"
#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/shell/app.h"
#include "ui/splash/initial_splash_screen.h"

namespace talvora {
namespace {

template <typename T>
std::shared_ptr<T> optionalService() {
    return locator().isRegistered<T>() ? locator().get<T>() : nullptr;
}

}  // namespace

QWidget* buildScreen(Screen screen) {
    App* app = App::of(nullptr);
    BlocWrapper* blocs = app ? app->blocs() : nullptr;
    // A frame without its state holders (a gallery, a test) shows the splash for every screen.
    if (!blocs) return new InitialSplashScreen;
    switch (screen) {
        case Screen::SignIn:
            return new AuthScreenWidget(blocs->authBloc(), &blocs->settingsCubit());
        case Screen::QuickResponses:
            if (auto repository = optionalService<IQuickResponseRepository>()) {
                return new QuickResponsesScreen({blocs->quickResponsesBloc(), blocs->showItemBloc(),
                                                 blocs->gptCubit(), blocs->progressCubit(), repository,
                                                 &blocs->livePaused(), &blocs->settingsCubit()});
            }
            break;
        case Screen::Settings:
            if (auto repository = optionalService<IQuickResponseRepository>()) {
                return new SettingsScreen({
                    .settings = blocs->settingsCubit(),
                    .gpt = blocs->gptCubit(),
                    .progress = blocs->progressCubit(),
                    .quickResponses = blocs->quickResponsesBloc(),
                    .repository = repository,
                    .session = optionalService<IAuthorizationRepository>(),
                    .updates = optionalService<IUpdateService>(),
                    .navigation = optionalService<NavigationService>(),
                    .keys = optionalService<IKeyEventManager>(),
                });
            }
            break;
    }
    return new InitialSplashScreen;
}

}  // namespace talvora

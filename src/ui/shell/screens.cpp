#include "ui/shell/screens.h"

#include <QWidget>

#include "app/wiring/bloc_wrapper.h"
#include "core/locator.h"
#include "core/logger.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/update/i_update_service.h"
#include "services/library/i_quick_response_repository.h"
#include "services/navigation/navigation_service.h"
#include "services/session/i_authorization_repository.h"
#include "ui/screens/auth/auth_screen_widget.h"
#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/shell/app.h"

namespace talvora {
namespace {

template <typename T>
std::shared_ptr<T> optionalService() {
    return locator().isRegistered<T>() ? locator().get<T>() : nullptr;
}

const char* nameOf(Screen screen) {
    switch (screen) {
        case Screen::SignIn: return "sign-in";
        case Screen::QuickResponses: return "quick-responses";
        case Screen::Settings: return "settings";
    }
    return "unknown";
}

// An empty screen and one line saying why: better than a screen whose controls do nothing.
QWidget* unbuilt(Screen screen, const char* missing) {
    printToLog(std::string("The ") + nameOf(screen) + " screen cannot be built: " + missing + " is missing");
    return new QWidget;
}

}  // namespace

QWidget* buildScreen(Screen screen) {
    App* app = App::of(nullptr);
    BlocWrapper* blocs = app ? app->blocs() : nullptr;
    if (!blocs) return unbuilt(screen, "the frame's state holders");
    switch (screen) {
        case Screen::SignIn:
            return new AuthScreenWidget(blocs->authBloc(), &blocs->settingsCubit());
        case Screen::QuickResponses:
            if (auto repository = optionalService<IQuickResponseRepository>()) {
                return new QuickResponsesScreen({blocs->quickResponsesBloc(), blocs->showItemBloc(),
                                                 blocs->gptCubit(), blocs->progressCubit(), repository,
                                                 &blocs->livePaused(), &blocs->settingsCubit()});
            }
            return unbuilt(screen, "the quick-response repository");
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
            return unbuilt(screen, "the quick-response repository");
    }
    return unbuilt(screen, "a screen of that name");
}

}  // namespace talvora

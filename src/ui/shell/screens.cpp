/*
 * Turns a screen name into a new widget wired to the frame's state holders and to the services
 * found in the registry. Absence is handled in two ways: an optional service is passed on as a
 * null pointer, while missing state holders or a missing repository lead to a blank widget and a
 * log line. The result has no parent, so the caller takes it over, as ScreenHost::replace does.
 */
#include "ui/shell/screens.h"

#include <QWidget>

#include "app/wiring/bloc_wrapper.h"
#include "core/locator.h"
#include "core/logger.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/update/i_update_service.h"
#include "services/desktop/window_manager/i_window_manager.h"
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
    // Asking isRegistered first means get is reached only for a registered type; callers see a
    // plain null otherwise.
    return locator().isRegistered<T>() ? locator().get<T>() : nullptr;
}

const char* nameOf(Screen screen) {
    switch (screen) {
        case Screen::SignIn: return "sign-in";
        case Screen::QuickResponses: return "quick-responses";
        case Screen::Settings: return "settings";
    }
    // Reached only by a value outside the enumerators, so a log line still gets a word to print.
    return "unknown";
}

// The navigator is a handle on the shell's one key; a registry without one gets a plain handle.
std::shared_ptr<NavigationService> navigation() {
    auto registered = optionalService<NavigationService>();
    return registered ? registered : std::make_shared<NavigationService>();
}

// The window buttons act on the window manager's window when there is one, else on their own.
FrameActions frameActions(BlocWrapper& blocs) {
    // A plain pointer into the state holders: they have to outlive the screen that receives these
    // actions.
    FrameActions actions{.errorLogs = &blocs.errorLogsCubit()};
    if (auto windows = optionalService<IWindowManager>()) {
        // The captured shared pointer keeps the window manager alive as long as the action exists,
        // and the window is looked up at the click, not when the screen is built.
        actions.minimize = [windows] { windows->window().minimize(); };
        actions.close = [windows] { windows->window().close(); };
    }
    return actions;
}

// An empty screen and one line saying why: better than a screen whose controls do nothing.
QWidget* unbuilt(Screen screen, const char* missing) {
    printToLog(std::string("The ") + nameOf(screen) + " screen cannot be built: " + missing + " is missing");
    // A real widget rather than null, because ScreenHost::replace sets its parent and shows it
    // without a check.
    return new QWidget;
}

}  // namespace

QWidget* buildScreen(Screen screen) {
    // There is no view to start from yet, so null is passed to get the recorded frame. A null
    // frame and a frame without state holders both end in the blank screen.
    App* app = App::of(nullptr);
    BlocWrapper* blocs = app ? app->blocs() : nullptr;
    if (!blocs) return unbuilt(screen, "the frame's state holders");
    switch (screen) {
        case Screen::SignIn:
            return new AuthScreenWidget(blocs->authBloc(), &blocs->settingsCubit(), frameActions(*blocs));
        case Screen::QuickResponses:
            if (auto repository = optionalService<IQuickResponseRepository>()) {
                // State holders go in as references or plain pointers and stay owned by the
                // BlocWrapper; the services are shared. The two desktop services may be null,
                // whereas the repository was checked just above. The openSettings callback carries
                // its own navigation handle, so it does not depend on this function's locals.
                return new QuickResponsesScreen({
                    .quickResponses = blocs->quickResponsesBloc(),
                    .showItem = blocs->showItemBloc(),
                    .gpt = blocs->gptCubit(),
                    .progress = blocs->progressCubit(),
                    .repository = repository,
                    .livePaused = &blocs->livePaused(),
                    .settings = &blocs->settingsCubit(),
                    .desktop = {optionalService<IFocusService>(), optionalService<IHotKeysService>()},
                    .frame = frameActions(*blocs),
                    .openSettings = [navigation = navigation()] { navigation->go(Screen::Settings); },
                });
            }
            return unbuilt(screen, "the quick-response repository");
        case Screen::Settings:
            if (auto repository = optionalService<IQuickResponseRepository>()) {
                // Only the repository is required here. The session, the updates and the keys may
                // each be null, and the screen has to cope with that; navigation is not null,
                // since its helper makes a handle when none is registered.
                return new SettingsScreen({
                    .settings = blocs->settingsCubit(),
                    .gpt = blocs->gptCubit(),
                    .progress = blocs->progressCubit(),
                    .quickResponses = blocs->quickResponsesBloc(),
                    .repository = repository,
                    .session = optionalService<IAuthorizationRepository>(),
                    .updates = optionalService<IUpdateService>(),
                    .navigation = navigation(),
                    .keys = optionalService<IKeyEventManager>(),
                    .frame = frameActions(*blocs),
                });
            }
            return unbuilt(screen, "the quick-response repository");
    }
    // Each case above returns, so only a value outside the three enumerators gets here.
    return unbuilt(screen, "a screen of that name");
}

}  // namespace talvora

#include <memory>

#include "app/startup/assistant_controller.h"
#include "core/locator.h"
#include "core/logger.h"
#include "services/desktop/focus_service/focus_service.h"
#include "services/desktop/hotkeys_service/hot_keys_service.h"
#include "services/desktop/key_event_manager/key_event_manager_linux.h"
#include "services/desktop/key_event_manager/key_event_manager_macos.h"
#include "services/desktop/key_event_manager/key_event_manager_windows.h"
#include "services/desktop/system_tray/system_tray_service.h"
#include "services/desktop/update/update_service.h"
#include "services/desktop/window_manager/window_manager_linux.h"
#include "services/desktop/window_manager/window_manager_macos.h"
#include "services/desktop/window_manager/window_manager_web.h"
#include "services/library/quick_response_repository.h"
#include "services/navigation/navigation_service.h"
#include "services/session/authorization_repository.h"
#include "store/auth_store/i_authorization_fields_store.h"
#include "store/auth_store/i_authorization_store.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// The session is registered only once its own API client exists.
QCoro::Task<std::shared_ptr<IAuthorizationRepository>> makeAuthorizationRepository(
    ServiceLocator& registry, BuildSettings settings) {
    auto repository = std::make_shared<AuthorizationRepository>(
        registry.get<IAuthorizationStore>(), registry.get<IAuthorizationFieldsStore>(),
        std::move(settings), registry);
    co_await repository->init();
    co_return repository;
}

// The registration table, in its fixed order. Environment sets limit per-system rows.
QCoro::Task<void> registerServices(ServiceLocator& registry, const BuildSettings& settings) {
    (void)settings;
    // 1, 2: the window, per system (16 and 17 below for Linux and the web).
    registry.registerSingleton<IWindowManager>(
        [] { return std::make_shared<WindowManagerMacos>(); }, {"mac"});
    registry.registerSingleton<IWindowManager>(
        [] { return std::make_shared<WindowManagerWindows>(); }, {"win"});
    // 7, 8: shared focus nodes and the in-window key handlers.
    registry.registerSingleton<IFocusService>([] { return std::make_shared<FocusService>(); },
                                              kAllEnvironments);
    registry.registerSingleton<IHotKeysService>([] { return std::make_shared<HotKeysService>(); },
                                                kAllEnvironments);
    // 9, 10, 11: the global keys, per system.
    registry.registerSingleton<IKeyEventManager>(
        [] { return std::make_shared<KeyEventManagerMacos>(); }, {"mac"});
    registry.registerSingleton<IKeyEventManager>(
        [] { return std::make_shared<KeyEventManagerLinux>(); }, {"nix"});
    registry.registerSingleton<IKeyEventManager>(
        [] { return std::make_shared<KeyEventManagerWindows>(); }, {"win"});
    // 14, 15: tray and update checks.
    registry.registerSingleton<ISystemTray>([] { return std::make_shared<SystemTrayService>(); },
                                            kAllEnvironments);
    registry.registerSingleton<IUpdateService>(
        [&settings] { return std::make_shared<UpdateService>(settings); }, kAllEnvironments);
    // 16, 17: the window on Linux and on the web.
    registry.registerSingleton<IWindowManager>(
        [] { return std::make_shared<WindowManagerLinux>(); }, {"nix"});
    registry.registerSingleton<IWindowManager>(
        [] { return std::make_shared<WindowManagerWeb>(); }, {"web"});
    // 18: navigation.
    registry.registerSingleton<NavigationService>(
        [] { return std::make_shared<NavigationService>(); }, kAllEnvironments);
    // 20: the session, over the two session stores.
    co_await registry.registerSingletonAsync<IAuthorizationRepository>(
        [&registry, &settings] { return makeAuthorizationRepository(registry, settings); },
        kAllEnvironments);
    // 22: the library, over the two library stores and the session.
    registry.registerSingleton<IQuickResponseRepository>(
        [&registry, &settings] {
            return std::make_shared<QuickResponseRepository>(
                registry.get<IQuickResponsesTreeStore>(), registry.get<IQuickResponseStore>(),
                registry.get<IAuthorizationRepository>(), settings, registry);
        },
        kAllEnvironments);
    co_return;
}

}  // namespace

QCoro::Task<void> configureDependencies(ServiceLocator& registry, const BuildSettings& settings) {
    co_await registerServices(registry, settings);

    printToLog("Initialize authorization stores");
    printToLog(std::string("Is auth store registered = ") + boolText(false));
    printToLog(std::string("Is authFields store registered = ") + boolText(false));
    printToLog(std::string("Is auth repository registered = ") +
               boolText(registry.isRegistered<IAuthorizationRepository>()));
    printToLog("Initialize data stores");

    const std::string& environment = registry.environment();
    if (environment != "web" && environment != "ios" && environment != "android") {
        printToLog("Initialize updater service");
        printToLog(std::string("Is update service registered = ") +
                   boolText(registry.isRegistered<IUpdateService>()));
        co_await registry.get<IUpdateService>()->init();
        printToLog("Initialize window service");
        co_await registry.get<IWindowManager>()->init();
        printToLog("Initialize key events service");
        co_await registry.get<IKeyEventManager>()->init();
    }
}

}  // namespace talvora

#include <memory>

#include "app/ai/gpt_cubit.h"
#include "app/settings/settings_cubit.h"
#include "app/startup/assistant_controller.h"
#include "app/startup/deferred_system_tray.h"
#include "app/startup/session_services.h"
#include "core/async.h"
#include "core/error_logs_cubit.h"
#include "core/first_frame.h"
#include "core/locator.h"
#include "core/logger.h"
#include "services/ai/bots_repository.h"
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
#include "services/push/pusher_service.h"
#include "services/session/authorization_repository.h"
#include "platform/secrets/system_credential_store.h"
#include "platform/secrets/platform_data_protection.h"
#include "store/auth_store/authorization_fields_store.h"
#include "store/auth_store/authorization_store.h"
#include "store/box/box_store.h"
#include "store/quick_resp_store/quick_response_store.h"
#include "store/quick_responses_tree_store/quick_responses_tree_store.h"
#include "store/settings/settings_storage.h"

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
    // 0: the one in-app error log, so that services below the interface can report to it; the
    // views' holders show this one.
    registry.registerSingleton<ErrorLogsCubit>([] { return std::make_shared<ErrorLogsCubit>(); });
    CoalescedBox::Options libraryWrites{
        .faults = [errorLogs = registry.get<ErrorLogsCubit>()](const std::string& text) {
            errorLogs->save(text);
        }};
    // 1, 2: the window, per system (16 and 17 below for Linux and the web).
    registry.registerSingleton<IWindowManager>(
        [] { return std::make_shared<WindowManagerMacos>(); }, {"mac"});
    registry.registerSingleton<IWindowManager>(
        [] { return std::make_shared<WindowManagerWindows>(); }, {"win"});
    // 3, 4: the AI bots over their own API client, and a new AI tab holder at every lookup.
    registry.registerSingleton<BotsRepository>([&registry, &settings] {
        return std::make_shared<BotsRepository>(std::make_unique<ApiService>(settings, registry));
    });
    registry.registerFactory<GPTCubit>(
        [&registry] { return std::make_shared<GPTCubit>(registry.get<BotsRepository>()); });
    // 5, 6: the remembered sign-in fields and the token; their secrets go through the
    // system's credential store, never into the boxes in the clear.
    auto credentials = makeSystemCredentialStore();
    registry.registerSingleton<IAuthorizationFieldsStore>(
        [credentials] {
            return std::make_shared<AuthorizationFieldsStore>("assistant_auth_fields_box",
                                                              credentials, box::boxStore());
        },
        kAllEnvironments);
    registry.registerSingleton<IAuthorizationStore>(
        [credentials] {
            return std::make_shared<AuthorizationStore>(
                "assistant_auth_box", makePlatformDataProtection(credentials), box::boxStore());
        },
        kAllEnvironments);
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
    // 12, 13: the library's two stores.
    registry.registerSingleton<IQuickResponseStore>(
        [libraryWrites] {
            return std::make_shared<QuickResponseStore>(box::boxStore(), libraryWrites);
        },
        kAllEnvironments);
    registry.registerSingleton<IQuickResponsesTreeStore>(
        [libraryWrites] {
            return std::make_shared<QuickResponsesTreeStore>(box::boxStore(), libraryWrites);
        },
        kAllEnvironments);
    // 14, 15: tray and update checks; the tray is set up after the window's first frame.
    registry.registerSingleton<ISystemTray>(
        [] { return std::make_shared<DeferredSystemTray>(std::make_shared<SystemTrayService>()); },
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
    // 19: the settings box, opened before it is registered.
    co_await registry.registerSingletonAsync<SettingsStorage>(
        []() -> QCoro::Task<std::shared_ptr<SettingsStorage>> {
            auto storage = std::make_shared<SettingsStorage>();
            co_await storage->init();
            co_return storage;
        },
        kAllEnvironments);
    // 20: the session, over the two session stores.
    co_await registry.registerSingletonAsync<IAuthorizationRepository>(
        [&registry, &settings] { return makeAuthorizationRepository(registry, settings); },
        kAllEnvironments);
    // 21: the push channel, over the session.
    registry.registerSingleton<IPusherService>(
        [&registry, &settings] {
            return std::make_shared<PusherService>(registry.get<IAuthorizationRepository>(),
                                                   settings, registry);
        },
        kAllEnvironments);
    // 22: the library, over the two library stores and the session.
    registry.registerSingleton<IQuickResponseRepository>(
        [&registry, &settings] {
            auto errorLogs = registry.get<ErrorLogsCubit>();
            return std::make_shared<QuickResponseRepository>(
                registry.get<IQuickResponsesTreeStore>(), registry.get<IQuickResponseStore>(),
                registry.get<IAuthorizationRepository>(), settings, registry,
                [errorLogs](const std::string& text) { errorLogs->save(text); });
        },
        kAllEnvironments);
    // 23: a new settings holder at every lookup; it reads the stored record itself.
    registry.registerFactory<SettingsCubit>([&registry] {
        return std::make_shared<SettingsCubit>(registry.get<SettingsStorage>(), registry);
    });
    co_return;
}

}  // namespace

QCoro::Task<void> configureDependencies(ServiceLocator& registry, const BuildSettings& settings) {
    co_await registerServices(registry, settings);
    notePasteSourceOnShow(registry);

    printToLog("Initialize authorization stores");
    printToLog(std::string("Is auth store registered = ") +
               boolText(registry.isRegistered<IAuthorizationStore>()));
    co_await registry.get<IAuthorizationStore>()->init();
    printToLog(std::string("Is authFields store registered = ") +
               boolText(registry.isRegistered<IAuthorizationFieldsStore>()));
    // A fields box that cannot be opened is deleted and reported false; the start goes on.
    co_await registry.get<IAuthorizationFieldsStore>()->init();
    printToLog(std::string("Is auth repository registered = ") +
               boolText(registry.isRegistered<IAuthorizationRepository>()));
    printToLog("Initialize data stores");
    co_await registry.get<IQuickResponsesTreeStore>()->init();
    co_await registry.get<IQuickResponseStore>()->init();

    const std::string& environment = registry.environment();
    if (environment != "web" && environment != "ios" && environment != "android") {
        printToLog("Initialize updater service");
        printToLog(std::string("Is update service registered = ") +
                   boolText(registry.isRegistered<IUpdateService>()));
        co_await registry.get<IUpdateService>()->init();
        printToLog("Initialize window service");
        co_await registry.get<IWindowManager>()->init();
        printToLog("Initialize key events service");
        // The global keys wait for the window's first frame, which does not need their display
        // connection or desktop portal; a failure then reaches the global handler.
        FirstFrame::after([keys = registry.get<IKeyEventManager>()] { detach(keys->init()); });
    }
}

}  // namespace talvora

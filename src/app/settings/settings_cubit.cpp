#include "app/settings/settings_cubit.h"

#include <QTimer>

#include "core/async.h"
#include "core/guarded.h"
#include "services/desktop/system_tray/i_system_tray.h"

namespace talvora {

SettingsCubit::SettingsCubit(std::shared_ptr<SettingsStorage> storage, ServiceLocator& registry)
    : StateHolder(Settings()), _storage(std::move(storage)), _registry(registry) {
    detach(_init());
}

SettingsCubit::~SettingsCubit() = default;

QCoro::Task<void> SettingsCubit::_init() {
    const std::weak_ptr<bool> alive = _alive;
    const auto storage = _storage;
    // A record that cannot be read ends here: the default stays and the failure is reported.
    const Settings stored = co_await storage->get();
    if (alive.expired()) co_return;
    publish(stored);

    // Tests and builds without a tray do not register one.
    if (!_registry.isRegistered<ISystemTray>()) co_return;
    const auto tray = _registry.get<ISystemTray>();
    co_await tray->init(stored.locale().languageCode());
}

void SettingsCubit::setLanguage(std::optional<std::string> languageCode) {
    if (!languageCode || isClosed()) return;
    const Settings next = state().copyWith({.locale = LanguageLocale(*languageCode)});
    publish(next);
    detach(_storage->update(next));
    QTimer::singleShot(kTrayMenuDelayMs, _timers.get(),
                       guarded([this, code = *languageCode] { _updateTrayMenu(code); }));
}

void SettingsCubit::_updateTrayMenu(const std::string& languageCode) {
    if (!_registry.isRegistered<ISystemTray>()) return;
    detach(_registry.get<ISystemTray>()->updateMenu(languageCode));
}

void SettingsCubit::close() {
    _timers = std::make_unique<QObject>();  // drops a pending tray update
    StateHolder::close();
}

}  // namespace talvora

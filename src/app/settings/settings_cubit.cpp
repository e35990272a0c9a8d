/*
 * Loads the stored settings once, then publishes each change and passes it on to storage, the
 * login start entry, paste-back and the tray. The desktop services are optional: each is looked up
 * in the registry at the moment of use and skipped when not registered.
 */
#include "app/settings/settings_cubit.h"

#include <QTimer>

#include "core/async.h"
#include "core/guarded.h"
#include "core/failure_handler.h"
#include "platform/desktop/i_autostart.h"
#include "services/desktop/paste_back/paste_back.h"
#include "services/desktop/system_tray/i_system_tray.h"

namespace talvora {

SettingsCubit::SettingsCubit(std::shared_ptr<SettingsStorage> storage, ServiceLocator& registry)
    : StateHolder(Settings()), _storage(std::move(storage)), _registry(registry) {
    detach(_init());
}

SettingsCubit::~SettingsCubit() = default;

QCoro::Task<void> SettingsCubit::_init() {
    const auto alive = _lifetime.watch();
    const auto storage = _storage;
    // A record that cannot be read ends here: the default stays and the failure is reported.
    const Settings stored = co_await storage->get();
    // The holder may have been destroyed while the record was read; the local storage pointer kept
    // only the storage alive.
    if (alive.ended()) co_return;
    publish(stored);
    _applyPasteAfterCopy(stored.pasteAfterCopy());
    // The program may have moved since the entry was written.
    if (stored.startAtLogin() && canStartAtLogin()) {
        // Caught here so that a failed renewal does not keep the tray from being set up below.
        try {
            _registry.get<IAutostart>()->setEnabled(true);
        } catch (...) {
            reportFailure(std::current_exception());
        }
    }

    // Tests and builds without a tray do not register one.
    if (!_registry.isRegistered<ISystemTray>()) co_return;
    const auto tray = _registry.get<ISystemTray>();
    co_await tray->init(stored.locale().languageCode());
}

void SettingsCubit::setLanguage(std::optional<std::string> languageCode) {
    if (!languageCode || isClosed()) return;
    _publishAndStore(state().copyWith({.locale = LanguageLocale(*languageCode)}));
    // The timer is bound to the object in _timers, so replacing or destroying that object cancels
    // the call before it can use a dead this.
    QTimer::singleShot(kTrayMenuDelayMs, _timers.get(),
                       guarded([this, code = *languageCode] { _updateTrayMenu(code); }));
}

bool SettingsCubit::canStartAtLogin() const { return _registry.isRegistered<IAutostart>(); }

void SettingsCubit::setStartAtLogin(bool on) {
    if (isClosed() || !canStartAtLogin()) return;
    // The entry is written before the state changes, so after a failure the settings still match
    // what the system holds.
    try {
        _registry.get<IAutostart>()->setEnabled(on);
    } catch (...) {
        reportFailure(std::current_exception());
        return;
    }
    const Settings next = state().copyWith({.startAtLogin = on, .startAtLoginOffered = true});
    // The whole record is compared. Choosing off when it is already off still gets stored the
    // first time, because startAtLoginOffered turns true; repeating the same choice then publishes
    // nothing.
    if (next != state()) _publishAndStore(next);
}

void SettingsCubit::declineStartAtLogin() {
    if (isClosed() || state().startAtLoginOffered()) return;
    _publishAndStore(state().copyWith({.startAtLoginOffered = true}));
}

void SettingsCubit::setPasteAfterCopy(bool on) {
    if (isClosed() || state().pasteAfterCopy() == on) return;
    _applyPasteAfterCopy(on);
    _publishAndStore(state().copyWith({.pasteAfterCopy = on}));
}

void SettingsCubit::_applyPasteAfterCopy(bool on) {
    // Tests and builds without a desktop do not register it.
    if (_registry.isRegistered<PasteBack>()) _registry.get<PasteBack>()->setEnabled(on);
}

// Views see the change at once; the write runs detached and is not waited for.
void SettingsCubit::_publishAndStore(const Settings& next) {
    publish(next);
    detach(_storage->update(next));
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

#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include "core/lifetime.h"
#include "core/locator.h"
#include "core/state_holder.h"
#include "domain/settings/settings.h"
#include "store/settings/settings_storage.h"

namespace talvora {

// The operator's settings as the views see them. Starts with English and the light theme, then
// publishes the stored record, renews the login start entry when it is on, and sets the tray up
// in its language.
class SettingsCubit : public StateHolder<Settings> {
public:
    // How long the tray menu waits for the interface to switch language first.
    static constexpr int kTrayMenuDelayMs = 100;

    // Starts `_init` at once; the tray is looked up in `registry` when needed.
    explicit SettingsCubit(std::shared_ptr<SettingsStorage> storage,
                           ServiceLocator& registry = locator());
    ~SettingsCubit() override;

    // Publishes the new language, stores it without waiting and rebuilds the tray menu shortly
    // after. Nothing happens without a code.
    void setLanguage(std::optional<std::string> languageCode);

    // Whether this system can start the assistant with the session.
    bool canStartAtLogin() const;
    // Writes or removes the login start entry, then publishes and stores the choice (which also
    // counts as the answer to the offer). A refused write changes nothing and is reported.
    void setStartAtLogin(bool on);
    // The offer after the first sign-in was declined: it is not made again.
    void declineStartAtLogin();
    // Publishes and stores whether a copied response is pasted where the operator came from.
    void setPasteAfterCopy(bool on);

    void close() override;

private:
    QCoro::Task<void> _init();
    void _updateTrayMenu(const std::string& languageCode);
    void _publishAndStore(const Settings& next);
    void _applyPasteAfterCopy(bool on);

    std::shared_ptr<SettingsStorage> _storage;
    ServiceLocator& _registry;
    // Owns the delayed tray update, so that it never outlives this holder.
    std::unique_ptr<QObject> _timers = std::make_unique<QObject>();
    Lifetime _lifetime;  // last: ends before the members a resumed coroutine would use
};

}  // namespace talvora

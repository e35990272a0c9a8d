#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <string>

#include "core/build_settings.h"
#include "platform/desktop/i_url_opener.h"
#include "services/desktop/update/appcast_item.h"
#include "services/desktop/update/i_repeating_timer.h"
#include "services/desktop/update/i_update_dialogs.h"
#include "services/desktop/update/i_update_service.h"

class QNetworkAccessManager;

namespace talvora {

class UpdateService final : public QObject, public IUpdateService {
    Q_OBJECT
public:
    struct Settings {
        std::string feedUrl;
        std::string currentVersion;
        std::string os;  // "windows", "macos" or "linux": items for other systems are skipped
    };

    static constexpr std::chrono::seconds checkPeriod{3600};

    // The feed and version of this build, message boxes, the browser and a Qt timer.
    explicit UpdateService(const BuildSettings& build);
    UpdateService(Settings settings, std::shared_ptr<IUpdateDialogs> dialogs,
                  std::shared_ptr<IUrlOpener> browser, std::unique_ptr<IRepeatingTimer> timer);
    ~UpdateService() override;

    QCoro::Task<void> init() override;
    QCoro::Task<void> getUpdate(bool inBackground = false) override;

    // The system name that feeds use for an environment name ("win" -> "windows").
    static std::string feedOsFor(const std::string& environment);

private:
    QCoro::Task<AppcastItem> _fetchNewest();

    Settings _settings;
    std::shared_ptr<IUpdateDialogs> _dialogs;
    std::shared_ptr<IUrlOpener> _browser;
    std::unique_ptr<IRepeatingTimer> _timer;
    QNetworkAccessManager* _network;
    bool _offerShown = false;
    std::string _declinedVersion;
};

}  // namespace talvora

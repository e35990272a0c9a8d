#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/build_settings.h"
#include "core/locator.h"
#include "domain/push/pusher_event_data.h"
#include "services/push/i_pusher_service.h"
#include "services/push/pusher_client.h"

namespace talvora {

class IAuthorizationRepository;

// Holds the signed-in operator's private channel open and hands the library events that arrive
// on it to the library repository.
class PusherService : public QObject, public IPusherService {
    Q_OBJECT
public:
    using ListEventHandler = std::function<void(const PusherEventMetaData&,
                                                const PusherPayloadData<QuickResponseListEvent>&)>;
    using ItemEventHandler = std::function<void(const PusherEventMetaData&,
                                                const PusherPayloadData<QuickResponseEvent>&)>;

    PusherService(std::shared_ptr<IAuthorizationRepository> authorization, BuildSettings settings,
                  ServiceLocator& registry = locator());
    ~PusherService() override;

    QCoro::Task<void> start() override;
    void initChannel(std::int64_t userId, const std::string& accessToken) override;
    QCoro::Task<void> clear() override;

    // Tests trust their own certificate this way; verification stays on.
    void setSslConfiguration(QSslConfiguration configuration) { _ssl = std::move(configuration); }
    void setReconnectDelay(std::chrono::milliseconds delay) { _reconnectDelay = delay; }

    const std::vector<std::string>& channels() const { return _channels; }
    std::size_t listenerCount() const { return _listeners.size(); }
    PusherClient* client() const { return _client.get(); }

    static std::string channelName(std::int64_t userId);

private:
    using Listener = std::variant<ListEventHandler, ItemEventHandler>;

    void _notifyListeners(const PusherEventData<QuickResponseListEvent>& event);
    void _notifyListeners(const PusherEventData<QuickResponseEvent>& event);
    void _onReceiveQuickRespListEventFromSocket(const PusherEventMetaData& meta,
                                                const PusherPayloadData<QuickResponseListEvent>& payload);
    void _onReceiveQuickRespEventFromSocket(const PusherEventMetaData& meta,
                                            const PusherPayloadData<QuickResponseEvent>& payload);
    template <typename Event>
    void _bind(const std::string& channel, const char* eventName);
    QCoro::Task<std::optional<std::string>> _authorize(std::string socketId, std::string channel,
                                                       std::string accessToken);

    std::shared_ptr<IAuthorizationRepository> _authorization;
    BuildSettings _settings;
    ServiceLocator& _registry;
    std::optional<QSslConfiguration> _ssl;
    std::chrono::milliseconds _reconnectDelay{std::chrono::seconds(5)};
    std::unique_ptr<PusherClient> _client;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::vector<std::string> _channels;
    std::vector<Listener> _listeners;
};

}  // namespace talvora

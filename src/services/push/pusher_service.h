#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/build_settings.h"
#include "core/locator.h"
#include "domain/push/pusher_event_data.h"
#include "services/push/backoff.h"
#include "services/push/connection_log.h"
#include "services/push/i_pusher_service.h"
#include "services/push/pusher_client.h"

namespace talvora {

class IAuthorizationRepository;

// The waits of the channel; tests shorten them.
struct PusherTimings {
    std::chrono::milliseconds reconnectDelay{std::chrono::seconds(5)};
    std::chrono::milliseconds establishTimeout{std::chrono::seconds(30)};
    // A refused or failed subscription is tried again after this, doubling up to the ceiling.
    std::chrono::milliseconds resubscribeFirst{std::chrono::seconds(1)};
    std::chrono::milliseconds resubscribeCeiling{std::chrono::minutes(5)};
    // How long the channel may be down before live updates count as paused, so that an
    // ordinary reconnection does not flicker the indicator.
    std::chrono::milliseconds pausedGrace{std::chrono::seconds(2)};
};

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
                  ServiceLocator& registry = locator(), PusherTimings timings = {});
    ~PusherService() override;

    QCoro::Task<void> start() override;
    void initChannel(std::int64_t userId, const std::string& accessToken) override;
    QCoro::Task<void> clear() override;
    Observable<bool>& livePaused() override { return _livePaused; }

    // Tests trust their own certificate this way; verification stays on.
    void setSslConfiguration(QSslConfiguration configuration) { _ssl = std::move(configuration); }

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
    std::string _accessTokenFor(std::int64_t userId, const std::string& given) const;
    void _dropClient();
    void _connectClient(PusherClient* client);
    bool _channelsSubscribed() const;
    void _onChannelDown();
    void _onSubscribed();
    void _onSubscriptionFailed(const std::string& channel);
    QCoro::Task<void> _resubscribe();
    void _updatePaused();

    std::shared_ptr<IAuthorizationRepository> _authorization;
    BuildSettings _settings;
    ServiceLocator& _registry;
    std::optional<QSslConfiguration> _ssl;
    PusherTimings _timings;
    std::unique_ptr<PusherClient> _client;
    std::unique_ptr<QNetworkAccessManager> _network;
    std::vector<std::string> _channels;
    std::vector<Listener> _listeners;

    // The session runs from start to clear; a start for the same operator continues it.
    bool _signedIn = false;
    std::int64_t _sessionUser = 0;
    // The channel has been subscribed at least once in this session: later subscriptions
    // follow a gap in which events may have been missed.
    bool _subscribedOnce = false;
    bool _live = false;
    std::optional<std::chrono::steady_clock::time_point> _downSince;
    // The last authorization was refused for the token (401 or 403): refresh it before the next.
    bool _tokenRejected = false;
    bool _refreshing = false;
    Backoff _backoff;
    QTimer _resubscribeTimer;
    QTimer _pausedTimer;
    Observable<bool> _livePaused{false};
    ConnectionLog _connectionLog;
};

}  // namespace talvora

/*
 * Keeps the signed-in operator's private push channel subscribed and applies the events arriving
 * on it to the quick response repository. start() replaces the previous client, registers the
 * channel, the listeners and the event bindings, and only then connects; the client's established
 * signal drives subscription. An event goes from the client binding through JSON parsing to the
 * listeners and from there to the repository. _signedIn, _live and _downSince are the shared
 * state: client signals change _live and _downSince, _updatePaused derives the paused indicator,
 * and a subscription after an outage triggers a resync. Failed subscriptions reach _resubscribe
 * through a backoff timer, which refreshes a rejected token first.
 */
#include "services/push/pusher_service.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "core/async.h"
#include "core/failure.h"
#include "core/failure_handler.h"
#include "core/guarded.h"
#include "core/logger.h"
#include "domain/common/json_field_error.h"
#include "services/api/reply_finished.h"
#include "services/library/i_quick_response_repository.h"
#include "services/session/i_authorization_repository.h"

namespace talvora {

PusherService::PusherService(std::shared_ptr<IAuthorizationRepository> authorization,
                             BuildSettings settings, ServiceLocator& registry,
                             PusherTimings timings)
    : _authorization(std::move(authorization)),
      _settings(std::move(settings)),
      _registry(registry),
      _timings(timings),
      _network(std::make_unique<QNetworkAccessManager>()),
      _backoff(timings.resubscribeFirst, timings.resubscribeCeiling) {
    // Both timers fire once per start, so a retry or a pause happens only when something arms it
    // again.
    _resubscribeTimer.setSingleShot(true);
    _pausedTimer.setSingleShot(true);
    // The retry is a coroutine and a timer slot cannot await it, so it runs detached.
    connect(&_resubscribeTimer, &QTimer::timeout, this,
            guarded([this] { detach(_resubscribe()); }));
    connect(&_pausedTimer, &QTimer::timeout, this, guarded([this] {
        // The state is checked again at expiry, so the indicator is raised only for a session that
        // is still signed in and still down.
        if (!_signedIn || _live) return;
        printToLog("pusher: live updates paused");
        _livePaused.set(true);
    }));
}

// Members are destroyed in reverse order of declaration, so the timers and the connection log go
// before _client. Cutting the signals first keeps anything the client emits while dying from
// reaching handlers that use them.
PusherService::~PusherService() {
    if (_client) QObject::disconnect(_client.get(), nullptr, this, nullptr);
}

// The name is derived from the user id alone: user 42 gets "private-v1.users.42".
std::string PusherService::channelName(std::int64_t userId) {
    return "private-v1.users." + std::to_string(userId);
}

QCoro::Task<void> PusherService::start() {
    printToLog("pusher: init");
    const auto token = _authorization->currentToken().value();
    if (!token) throw PlainFailure("pusher: start without a session");

    // A new token of the same operator continues the session: the next subscription follows a
    // gap. Anyone else starts afresh.
    const bool sameSession = _signedIn && _sessionUser == token->cabinetUserId();
    // The comparison above has to come first, because it reads _signedIn and _sessionUser of the
    // earlier start. If the old channel was live, dropping it records _downSince, which a
    // continued session keeps and a new one resets just below.
    _dropClient();
    if (!sameSession) {
        _subscribedOnce = false;
        _downSince.reset();
        _backoff.reset();
    }
    _signedIn = true;
    _sessionUser = token->cabinetUserId();
    // The session is signed in but not live yet, so this arms the grace timer: a first connection
    // that takes longer than pausedGrace already shows as paused.
    _updatePaused();

    PusherClientOptions options;
    options.scheme = QString::fromStdString(_settings.realtimeScheme);
    options.host = QString::fromStdString(_settings.realtimeHost);
    options.port = _settings.realtimePort;
    options.appKey = QString::fromStdString(_settings.appKey);
    options.reconnectDelay = _timings.reconnectDelay;
    options.establishTimeout = _timings.establishTimeout;
    options.sslConfiguration = _ssl;
    // A client of an earlier start is never reused; its channels belonged to that session.
    // Failures to connect go to the log once per change, not once per attempt.
    _client = std::make_unique<PusherClient>(
        std::move(options), [this](const std::string& failure, const std::string& stackTrace,
                                   const std::function<void()>& reconnect) {
            // Reconnecting is asked for on every failure, whatever the log decides; inside the
            // condition below, a repeated failure would end the retries.
            reconnect();
            // The readable line, then the failure the global handler logs, whose text is the
            // stack trace; both only when the failure changes, not on every attempt.
            if (_connectionLog.failed(failure)) {
                reportFailure(std::make_exception_ptr(PlainFailure(stackTrace)));
            }
        });
    // A new client begins with a fresh log, so failures noted for the previous one do not count as
    // already reported.
    _connectionLog = ConnectionLog();
    _connectClient(_client.get());
    // This fills _channels, which _dropClient emptied, and makes the channel known to the client
    // before the loop below binds events to it.
    initChannel(token->cabinetUserId(), token->accessToken());
    printToLog("pusher: ws created");

    // The variant's alternative is what routes events: list events reach ListEventHandler entries
    // and item events ItemEventHandler entries, both from this one vector.
    _listeners.emplace_back(ListEventHandler([this](const auto& meta, const auto& payload) {
        _onReceiveQuickRespListEventFromSocket(meta, payload);
    }));
    printToLog("!!! ADD LISTENER");
    _listeners.emplace_back(ItemEventHandler([this](const auto& meta, const auto& payload) {
        _onReceiveQuickRespEventFromSocket(meta, payload);
    }));
    printToLog("!!! ADD LISTENER");
    printToLog("pusher: listeners added");

    // The coroutine may resume after the service is gone or after another start, so it keeps a
    // guarded pointer to itself and remembers which client it was started for.
    QPointer<PusherService> self(this);
    PusherClient* client = _client.get();
    // The loop walks a copy because clear() or another start() can empty _channels while connect()
    // is awaited.
    for (const std::string& channel : std::vector<std::string>(_channels)) {
        _bind<QuickResponseListEvent>(channel, "quickResponseList");
        _bind<QuickResponseEvent>(channel, "quickResponse");
        // Connected before connect() is called, so the first establishment is caught as well as
        // each one after a reconnection.
        connect(client, &PusherClient::established, this, [this, client] {
            for (const auto& name : _channels) {
                // A channel that was unsubscribed on purpose stays that way across reconnections.
                if (client->channelState(name) != PusherClient::ChannelState::Unsubscribed) {
                    client->subscribe(name);
                }
            }
        });
        co_await client->connect();
        // A later start may have replaced this client meanwhile.
        if (!self || _client.get() != client) co_return;
        printToLog("pusher: client connected");
    }
}

// The authorizer looks the token up each time it is called and keeps the given one only as a
// fallback, so a reconnection hours later does not depend on the token start() saw. Without a
// client only the name is recorded.
void PusherService::initChannel(std::int64_t userId, const std::string& accessToken) {
    printToLog("!!! INIT CHANNEL " + std::to_string(userId));
    const std::string name = channelName(userId);
    if (_client) {
        _client->addPrivateChannel(
            name, [this, userId, accessToken](std::string socketId, std::string channel) {
                return _authorize(std::move(socketId), std::move(channel),
                                  _accessTokenFor(userId, accessToken));
            });
    }
    _channels.push_back(name);
}

// Ends the session. Nothing is awaited here, so the teardown runs in one go and no other handler
// sees it half done; co_return only makes the function a coroutine.
QCoro::Task<void> PusherService::clear() {
    for (const std::string& channel : _channels) {
        if (_client) _client->unsubscribe(channel);
    }
    _channels.clear();
    _listeners.clear();
    // The flags are reset before the client is disconnected: a state change it reports runs
    // _onChannelDown, which would otherwise take the sign-out for an outage, record _downSince and
    // arm the grace timer.
    _signedIn = false;
    _subscribedOnce = false;
    _live = false;
    _downSince.reset();
    _resubscribeTimer.stop();
    _backoff.reset();
    // With _signedIn false this stops the grace timer and lowers the indicator, so a signed-out
    // application does not show paused updates.
    _updatePaused();
    // Nothing uses this client again; left running it would reconnect for nobody.
    if (_client) _client->disconnect();
    printToLog("Pusher cleared channels = " + std::to_string(_channels.size()) +
               ", listeners = " + std::to_string(_listeners.size()));
    co_return;
}

// Connects one event name of a channel to the listeners of its type. The try block spans parsing
// and the listeners, so an exception from the repository also ends here instead of passing into
// the client's delivery code.
template <typename Event>
void PusherService::_bind(const std::string& channel, const char* eventName) {
    _client->bind(channel, eventName, [this](const std::string& data) {
        // A bad event is dropped on its own; the ones after it still apply.
        try {
            const auto parsed = nlohmann::json::parse(data);
            _notifyListeners(PusherEventData<Event>::fromJson(parsed));
        } catch (const nlohmann::json::exception& error) {
            // Malformed text and valid JSON of the wrong shape both become a DecodingFailure; the
            // prefix tells them apart in the log.
            reportFailure(std::make_exception_ptr(
                DecodingFailure(std::string("push event is not JSON: ") + error.what())));
        } catch (const JsonFieldError& error) {
            reportFailure(std::make_exception_ptr(
                DecodingFailure(std::string("push event does not fit: ") + error.what())));
        } catch (...) {
            reportFailure(std::current_exception());
        }
    });
}

void PusherService::_notifyListeners(const PusherEventData<QuickResponseListEvent>& event) {
    // A handler may lead to clear() or start(), which empty _listeners; iterating a copy keeps the
    // loop valid.
    for (const auto& listener : std::vector<Listener>(_listeners)) {
        if (const auto* handler = std::get_if<ListEventHandler>(&listener)) {
            (*handler)(event.payload().meta(), event.payload());
        }
    }
}

void PusherService::_notifyListeners(const PusherEventData<QuickResponseEvent>& event) {
    for (const auto& listener : std::vector<Listener>(_listeners)) {
        if (const auto* handler = std::get_if<ItemEventHandler>(&listener)) {
            (*handler)(event.payload().meta(), event.payload());
        }
    }
}

void PusherService::_onReceiveQuickRespListEventFromSocket(
    const PusherEventMetaData&, const PusherPayloadData<QuickResponseListEvent>& payload) {
    // front() on an empty vector is undefined, so an empty payload is turned into a failure, which
    // the catch in _bind reports.
    if (payload.data().empty()) throw DecodingFailure("push event without elements");
    const QuickResponseListEvent& event = payload.data().front();
    auto repository = _registry.get<IQuickResponseRepository>();
    switch (event.type()) {
        case QuickResponseListEventType::create:
            repository->addCategory(event.quickResponseList());
            break;
        case QuickResponseListEventType::edit:
            repository->editCategory(event.quickResponseList());
            break;
        case QuickResponseListEventType::destroy:
            repository->destroyCategory(event.quickResponseList().id());
            break;
        // An event type this client does not know leaves the library unchanged and is not treated
        // as an error.
        case QuickResponseListEventType::unsupported:
            break;
    }
}

void PusherService::_onReceiveQuickRespEventFromSocket(
    const PusherEventMetaData&, const PusherPayloadData<QuickResponseEvent>& payload) {
    if (payload.data().empty()) throw DecodingFailure("push event without elements");
    const QuickResponseEvent& event = payload.data().front();
    auto repository = _registry.get<IQuickResponseRepository>();
    // Items are addressed by their list as well as their own id, so the list id is needed for all
    // three changes, including destroy.
    const std::int64_t listId = event.quickResponseList().id();
    switch (event.type()) {
        case QuickResponseEventType::create:
            repository->addQuickResponse(listId, event.quickResponse());
            break;
        case QuickResponseEventType::edit:
            repository->editQuickResponse(listId, event.quickResponse());
            break;
        case QuickResponseEventType::destroy:
            // Removal needs only the two ids; the rest of the item in the event is not used.
            repository->destroyQuickResponse(listId, event.quickResponse().id());
            break;
        case QuickResponseEventType::unsupported:
            break;
    }
}

// Posts the socket id and channel name as a form and returns the "auth" string of the answer.
// Anything else gives nullopt, which the client treats as a refused channel; the retry then comes
// through _onSubscriptionFailed.
QCoro::Task<std::optional<std::string>> PusherService::_authorize(std::string socketId,
                                                                  std::string channel,
                                                                  std::string accessToken) {
    QUrl url(QString::fromStdString(_settings.apiBaseUrl));
    url.setPath("/broadcasting/auth");
    url.setQuery(QString());
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArray::fromStdString(accessToken));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QUrlQuery form;
    form.addQueryItem("socket_id", QString::fromStdString(socketId));
    form.addQueryItem("channel_name", QString::fromStdString(channel));
    const QByteArray body = form.query(QUrl::FullyEncoded).toUtf8();

    QPointer<PusherService> self(this);
    QPointer<QNetworkReply> pending = _network->post(request, body);
    co_await replyFinished(pending.data());
    // The manager owns its replies, so destroying the service during the wait destroys the reply
    // too. Neither may be touched before this check.
    if (!self || !pending) co_return std::nullopt;
    const std::unique_ptr<QNetworkReply> reply(pending.data());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Assigned on every answer, so a later success clears the mark. Without an HTTP response the
    // status reads as 0, which fails the authorization but does not blame the token.
    _tokenRejected = status == 401 || status == 403;
    if (status != 200) {
        printToLog("pusher: channel authorization refused with status " + std::to_string(status));
        co_return std::nullopt;
    }
    // With exceptions turned off, malformed text yields a discarded value, which is not an object,
    // so the next check covers both bad JSON and a wrong top-level type.
    const auto answer = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    if (!answer.is_object()) {
        printToLog("Invalid response. Expected a response of type JSON");
        co_return std::nullopt;
    }
    const auto auth = answer.find("auth");
    if (auth == answer.end() || !auth->is_string()) {
        printToLog("Failed to retrieve auth key from the authorization endpoint");
        co_return std::nullopt;
    }
    co_return auth->get<std::string>();
}

}  // namespace talvora

namespace talvora {

std::string PusherService::_accessTokenFor(std::int64_t userId, const std::string& given) const {
    // A token refreshed since the channel was made is the one the endpoint accepts now.
    const auto& current = _authorization->currentToken().value();
    // The user id must match: if the channel belongs to user 7 and user 9 is now current, the
    // token given for user 7 is used.
    if (current && current->cabinetUserId() == userId) return current->accessToken();
    return given;
}

// Detaches the current client completely, leaving the session flags to start(). It is harmless
// before the first start, when there is no client.
void PusherService::_dropClient() {
    _resubscribeTimer.stop();
    _channels.clear();
    _listeners.clear();
    if (!_client) return;
    // The signals are cut before disconnecting, so the old client's last state changes cannot
    // disturb the state of the next one. The channel is therefore marked down by hand on the next
    // line.
    QObject::disconnect(_client.get(), nullptr, this, nullptr);
    _onChannelDown();
    _client->disconnect();
    // It may be inside one of its own handlers further up the stack.
    _client.release()->deleteLater();
}

// Wires the client's signals to the session state. Only subscribed makes the channel live; a mere
// connection does not.
void PusherService::_connectClient(PusherClient* client) {
    connect(client, &PusherClient::established, this, [this] { _connectionLog.established(); });
    connect(client, &PusherClient::connectionLost, this,
            [this](const std::string& reason) { _connectionLog.lost(reason); });
    connect(client, &PusherClient::connectionStateChanged, this,
            [this](PusherClient::ConnectionState state) {
                // Being connected says nothing about the subscription, so _onSubscribed is left to
                // raise _live. Every other state means that no events can arrive.
                if (state == PusherClient::ConnectionState::Connected) return;
                // The next establishment subscribes again; a retry has nothing to run over.
                _resubscribeTimer.stop();
                _onChannelDown();
            });
    connect(client, &PusherClient::subscribed, this,
            [this](const std::string&) { _onSubscribed(); });
    connect(client, &PusherClient::subscriptionFailed, this,
            [this](const std::string& channel) { _onSubscriptionFailed(channel); });
}

bool PusherService::_channelsSubscribed() const {
    // No channels counts as not subscribed; otherwise the loop would pass trivially and report an
    // empty session as live.
    if (!_client || _channels.empty()) return false;
    for (const auto& name : _channels) {
        if (_client->channelState(name) != PusherClient::ChannelState::Subscribed) return false;
    }
    return true;
}

// The time is taken only on the change from live to down. If the channel drops at 10 s, fails
// again at 40 s and returns at 60 s, the gap is 50 s, not 20 s.
void PusherService::_onChannelDown() {
    if (_live) {
        _live = false;
        _downSince = std::chrono::steady_clock::now();
    }
    _updatePaused();
}

void PusherService::_onSubscribed() {
    // Each channel signals on its own, so the session turns live with the last one that was
    // missing.
    if (!_signedIn || !_channelsSubscribed()) return;
    _backoff.reset();
    _resubscribeTimer.stop();
    // The first subscription of a session has no gap to make up for. The gap is measured here
    // because _downSince is reset below.
    const bool afterGap = _subscribedOnce && _downSince;
    const auto gap = afterGap ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - *_downSince)
                              : std::chrono::milliseconds(0);
    _subscribedOnce = true;
    _downSince.reset();
    _live = true;
    _updatePaused();
    if (!afterGap) return;
    printToLog("pusher: subscribed again after a gap of " + std::to_string(gap.count()) + " ms");
    // Changes made while the channel was down never arrived; the library fetches them.
    try {
        // The state is already live at this point, so a failing resync is reported without undoing
        // the subscription or escaping into the client's signal.
        if (_registry.isRegistered<IQuickResponseRepository>()) {
            _registry.get<IQuickResponseRepository>()->resyncAfterGap(gap);
        }
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

void PusherService::_onSubscriptionFailed(const std::string& channel) {
    _onChannelDown();
    if (!_signedIn) return;
    // Each failure takes the next, longer wait, from 1 s up to 5 min with the default timings; a
    // successful subscription resets it.
    const auto wait = _backoff.next();
    printToLog("pusher: subscription to " + channel + " failed, trying again in " +
               std::to_string(wait.count()) + " ms");
    // One timer serves all channels, and starting it again replaces a wait still running, so
    // retries do not pile up.
    _resubscribeTimer.start(wait);
}

// Tries the failed channels again, first refreshing the token if the endpoint rejected it. The
// refresh suspends the coroutine, so everything checked before it is checked again afterwards.
QCoro::Task<void> PusherService::_resubscribe() {
    QPointer<PusherService> self(this);
    PusherClient* client = _client.get();
    if (!client || !_signedIn) co_return;
    if (_tokenRejected && !_refreshing) {
        // The mark is cleared before the wait, so one rejection causes one refresh; only another
        // 401 or 403 sets it again.
        _tokenRejected = false;
        _refreshing = true;
        printToLog("pusher: the channel authorization refused the token, refreshing it");
        try {
            co_await _authorization->refresh();
        } catch (...) {
            // Without this reset a failed refresh would leave every later retry in the branch that
            // waits for a refresh under way.
            if (self) _refreshing = false;
            throw;
        }
        if (!self) co_return;
        _refreshing = false;
        // A refused refresh ends the session (clear); a new token may have started a new client.
        if (!_signedIn || _client.get() != client) co_return;
    } else if (_refreshing) {
        co_return;  // the refresh under way subscribes when it is done
    }
    // Without a connection the next establishment subscribes.
    if (client->connectionState() != PusherClient::ConnectionState::Connected) co_return;
    for (const auto& name : std::vector<std::string>(_channels)) {
        // Only failed channels are retried; one that is subscribed or still subscribing is left
        // alone.
        const bool failed = client->channelState(name) == PusherClient::ChannelState::Failed;
        if (failed) client->subscribe(name);
    }
}

// Derives the indicator from _signedIn and _live and is called after either changes. Going down is
// shown only after the grace period, while recovery and sign-out take effect at once.
void PusherService::_updatePaused() {
    if (!_signedIn || _live) {
        _pausedTimer.stop();
        // Resumption is logged only if the pause had been shown and updates are live again, so
        // neither a short reconnection nor a sign-out produces the line.
        if (_livePaused.value() && _live) printToLog("pusher: live updates resumed");
        _livePaused.set(false);
        return;
    }
    // A timer already running is not restarted; otherwise failures arriving faster than the grace
    // period would keep postponing the indicator.
    if (!_livePaused.value() && !_pausedTimer.isActive()) _pausedTimer.start(_timings.pausedGrace);
}

}  // namespace talvora

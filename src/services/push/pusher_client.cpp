/*
 * Keeps a WebSocket connection to a Pusher-protocol server and hands its channel events to bound
 * callbacks. A connection counts as up only once the server's connection_established message has
 * brought the socket id that channel authorisation needs. From then on timers probe a silent
 * connection, and a loss puts the channels back to their initial state and schedules a new socket.
 * A new connection does not subscribe by itself: subscribe() has to be called again after
 * established(). Handlers and callbacks may destroy the client, which is why several paths hold a
 * QPointer across them.
 */
#include "services/push/pusher_client.h"

#include <QCoroSignal>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/async.h"
#include "core/guarded.h"
#include "core/logger.h"
#include "core/stack_trace.h"

namespace talvora {
namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;

constexpr const char* kClientName = "talvora-assistant-qt";
constexpr const char* kClientVersion = "1.0";
constexpr int kEncryptedOnly = 4000;  // close code: the server takes only TLS connections

// Server messages carry "data" as JSON inside a string; some servers send an object instead.
json decodeData(const json& message) {
    const auto data = message.find("data");
    if (data == message.end() || data->is_null()) return json::object();
    // Parses without exceptions: broken text gives a discarded value, which the callers'
    // is_object() check turns away.
    if (data->is_string()) return json::parse(data->get<std::string>(), nullptr, false);
    return *data;
}

// Gives the same text for both forms: the string {"a":1} passes unchanged and the object {"a":1}
// is serialised to it. A missing or null member gives an empty string.
std::string dataText(const json& message) {
    const auto data = message.find("data");
    if (data == message.end() || data->is_null()) return {};
    return data->is_string() ? data->get<std::string>() : data->dump();
}

}  // namespace

// Built anew by _open() for each attempt, so a scheme switched to wss takes effect with the next
// one.
QUrl PusherClientOptions::url() const {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath("/app/" + appKey);
    QUrlQuery query;
    query.addQueryItem("protocol", "7");
    query.addQueryItem("client", kClientName);
    query.addQueryItem("version", kClientVersion);
    url.setQuery(query);
    return url;
}

PusherClient::PusherClient(PusherClientOptions options, FailureHandler onFailure, QObject* parent)
    : QObject(parent),
      _options(std::move(options)),
      _onFailure(std::move(onFailure)),
      _activityTimeout(_options.defaultActivityTimeout) {
    // Each timer covers one wait. A repeating reconnect timer would tear down a socket that is
    // still connecting, because _open() aborts the one before it.
    _activityTimer.setSingleShot(true);
    _pongTimer.setSingleShot(true);
    _reconnectTimer.setSingleShot(true);
    _establishTimer.setSingleShot(true);
    QObject::connect(&_activityTimer, &QTimer::timeout, this,
                     guarded([this] { _onActivityTimeout(); }));
    QObject::connect(&_pongTimer, &QTimer::timeout, this, guarded([this] { _onPongTimeout(); }));
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, guarded([this] { _open(); }));
    QObject::connect(&_establishTimer, &QTimer::timeout, this,
                     guarded([this] { _onEstablishTimeout(); }));
}

PusherClient::~PusherClient() {
    _stopped = true;
    if (_socket) {
        // Aborting can emit disconnected(), so the handlers are cut off before they could run on
        // an object under destruction.
        _socket->disconnect(this);
        _socket->abort();
    }
}

// Completion means that the first attempt is over, not that it succeeded: a failure, a refusal and
// disconnect() end it too.
QCoro::Task<void> PusherClient::connect() {
    _stopped = false;
    _firstAttemptPending = true;
    QPointer<PusherClient> self(this);
    _open();
    // The attempt may already have ended inside _open(), for instance when a state handler calls
    // disconnect(). Waiting for a signal that has been emitted would then hang.
    if (!_firstAttemptPending) co_return;
    co_await qCoro(this, &PusherClient::firstAttemptEnded);
    (void)self;
}

void PusherClient::disconnect() {
    // Set before anything is closed or emitted, so that code run by the steps below cannot
    // schedule a reconnection.
    _stopped = true;
    _reconnectTimer.stop();
    _establishTimer.stop();
    _activityTimer.stop();
    _pongTimer.stop();
    if (_socket) {
        _closingOnPurpose = true;
        _socket->close();
    }
    QPointer<PusherClient> self(this);
    _setState(ConnectionState::Disconnected);
    // Whoever waits on connect() must not wait for a socket that is going away.
    if (self) _endFirstAttempt();
}

void PusherClient::_open() {
    if (_stopped) return;
    if (_socket) {
        // The old socket is silenced before the abort, so its end is not taken for that of the new
        // one. Its deletion is deferred because this call may come from a handler of one of its
        // own signals.
        _socket->disconnect(this);
        _socket->abort();
        _socket.release()->deleteLater();
    }
    // Clearing the id makes an authorisation still under way for the old socket fail its
    // comparison in _authorizeAndSubscribe().
    _socketId.clear();
    _closingOnPurpose = false;
    _socket = std::make_unique<WebSocket>();
    if (_options.sslConfiguration) _socket->setSslConfiguration(*_options.sslConfiguration);
    QObject::connect(_socket.get(), &WebSocket::textMessageReceived, this,
                     &PusherClient::_onTextMessage);
    QObject::connect(_socket.get(), &WebSocket::disconnected, this,
                     &PusherClient::_onDisconnected);
    QObject::connect(_socket.get(), &WebSocket::errorOccurred, this, &PusherClient::_onSocketError);
    _setState(ConnectionState::Connecting);
    _socket->open(QNetworkRequest(_options.url()));
    // Covers the whole way to connection_established, so a server that accepts the socket and then
    // stays silent is given up as well.
    _establishTimer.start(_options.establishTimeout);
}

void PusherClient::_setState(ConnectionState state) {
    if (_state == state) return;
    // Stored before the signal, so a handler that calls subscribe() on Connected is not turned
    // away.
    _state = state;
    emit connectionStateChanged(state);
}

void PusherClient::_endFirstAttempt() {
    if (!_firstAttemptPending) return;
    // Cleared before the signal: several paths can end the same attempt, and a handler may lead
    // back here.
    _firstAttemptPending = false;
    emit firstAttemptEnded();
}

void PusherClient::_onTextMessage(const QString& text) {
    // Any message from the server proves the connection alive.
    _pongTimer.stop();
    // Each message puts the next ping off by the full timeout: with 120 s, a message at second 100
    // moves the ping to second 220.
    if (_state == ConnectionState::Connected) _activityTimer.start(_activityTimeout);

    const json message = json::parse(text.toStdString(), nullptr, false);
    if (!message.is_object() || !message.contains("event") || !message["event"].is_string()) {
        printToLog("pusher: ignored a malformed message");
        return;
    }
    const std::string event = message["event"].get<std::string>();
    if (event == "pusher:connection_established") {
        _onEstablished(dataText(message));
    } else if (event == "pusher:ping") {
        _sendEvent("pusher:pong", "{}");
    } else if (event == "pusher:pong") {
        // The timers were reset above.
    } else if (event == "pusher:error") {
        const json data = decodeData(message);
        const std::string text = data.is_object() && data.contains("message") &&
                                         data["message"].is_string()
                                     ? data["message"].get<std::string>()
                                     : std::string("unknown error");
        const std::string code = data.is_object() && data.contains("code") &&
                                         data["code"].is_number_integer()
                                     ? std::to_string(data["code"].get<int>())
                                     : std::string("none");
        printToLog("pusher: server error " + code + ": " + text);
        // Servers refuse a subscribe with an error that names no channel: it answers the
        // subscribe messages still waiting for their answer.
        std::vector<std::string> waiting;
        // Names are collected first, since a subscriptionFailed handler may change _channels
        // during the walk; each one is then looked up afresh.
        for (const auto& channel : _channels) {
            if (channel.awaitingAnswer) waiting.push_back(channel.name);
        }
        QPointer<PusherClient> self(this);
        for (const auto& name : waiting) {
            if (Channel* channel = _channel(name)) _failChannel(*channel);
            if (!self) return;
        }
    } else if (message.contains("channel") && message["channel"].is_string()) {
        Channel* channel = _channel(message["channel"].get<std::string>());
        if (!channel) return;
        if (event == "pusher_internal:subscription_succeeded") {
            // A late answer must not bring back a channel unsubscribed meanwhile.
            if (channel->state == ChannelState::Unsubscribed) return;
            channel->state = ChannelState::Subscribed;
            channel->awaitingAnswer = false;
            emit subscribed(channel->name);
            return;
        }
        if (event == "pusher:subscription_error") {
            if (channel->state != ChannelState::Unsubscribed) _failChannel(*channel);
            return;
        }
        // Events still on their way after unsubscribe() are dropped here.
        if (channel->state == ChannelState::Unsubscribed) return;
        const std::string data = dataText(message);
        QPointer<PusherClient> self(this);
        // Walks a copy, because a callback may bind more events to this channel or destroy the
        // client. A binding added during delivery gets its first event with the next message.
        for (const auto& binding : std::vector<Binding>(channel->bindings)) {
            if (binding.event != event) continue;
            binding.callback(data);
            if (!self) return;
        }
    }
}

void PusherClient::_onEstablished(const std::string& dataText) {
    const json data = json::parse(dataText, nullptr, false);
    // The establish timer is still running on this path, so an attempt whose confirmation is
    // unusable ends in _onEstablishTimeout().
    if (!data.is_object() || !data.contains("socket_id") || !data["socket_id"].is_string()) {
        printToLog("pusher: connection_established without a socket id");
        return;
    }
    _establishTimer.stop();
    _socketId = data["socket_id"].get<std::string>();
    // Starts from the default so that a value from the previous connection does not carry over. A
    // server value is in seconds and may have a fraction: 30.5 becomes 30500 ms.
    _activityTimeout = _options.defaultActivityTimeout;
    if (data.contains("activity_timeout") && data["activity_timeout"].is_number() &&
        data["activity_timeout"].get<double>() > 0) {
        _activityTimeout = milliseconds(
            static_cast<long long>(data["activity_timeout"].get<double>() * 1000));
    }
    // The socket id is stored by now and the state is set before established() goes out, because
    // subscribe() called from a handler needs both.
    _setState(ConnectionState::Connected);
    _activityTimer.start(_activityTimeout);
    _endFirstAttempt();
    emit established();
}

void PusherClient::_onActivityTimeout() {
    if (_state != ConnectionState::Connected) return;
    _sendEvent("pusher:ping", "{}");
    // Any incoming message stops this timer, not only the pong. The activity timer stays idle
    // until such a message restarts it.
    _pongTimer.start(_options.pongTimeout);
}

void PusherClient::_onPongTimeout() {
    _activityTimer.stop();
    if (_socket) {
        // Silenced first, so that the abort does not send the same loss through _onDisconnected()
        // as well.
        _socket->disconnect(this);
        _socket->abort();
    }
    _resetChannels();
    // Scheduled before the signals, so a handler that calls disconnect() also stops this timer.
    _scheduleReconnect(milliseconds(0));
    QPointer<PusherClient> self(this);
    _setState(ConnectionState::Unavailable);
    if (self) emit connectionLost("no pong from the server");
}

void PusherClient::_onDisconnected() {
    _establishTimer.stop();
    _activityTimer.stop();
    _pongTimer.stop();
    _resetChannels();
    if (_closingOnPurpose || _stopped) {
        _endFirstAttempt();
        return;
    }
    const int code = _socket ? _socket->closeCode() : 1006;
    if (code == kEncryptedOnly) {
        // The server takes only TLS: every later attempt goes over it, the first one at once.
        const bool wasPlain = _options.scheme != "wss";
        _options.scheme = "wss";
        printToLog("pusher: the server accepts only encrypted connections; reconnecting over TLS");
        _scheduleReconnect(wasPlain ? milliseconds(0) : _options.reconnectDelay);
        _reportLost(code);
        return;
    }
    // A close before the confirmation is a failed attempt and goes to the failure handler, even
    // with a code such as 4200. A final refusal such as 4001 falls through to the branch below.
    if (_state != ConnectionState::Connected && !((code > 4000 && code < 4100) || code >= 4300)) {
        _failAttempt("pusher: connection failed: closed by the server with code " +
                     std::to_string(code) + " before it confirmed the connection");
        return;
    }
    // Close codes of the protocol: 4001-4099 and 4300+ refuse the client for good, 4100-4199 ask
    // for a pause of at least a second, 4200-4299 for an immediate reconnection.
    if ((code > 4000 && code < 4100) || code >= 4300) {
        printToLog("pusher: connection refused by the server with code " + std::to_string(code));
        _setState(ConnectionState::Failed);
        _endFirstAttempt();
        return;
    }
    if (code >= 4200 && code < 4300) {
        _scheduleReconnect(milliseconds(0));
    } else if (code >= 4100 && code < 4200) {
        // A configured delay of 250 ms is raised to 1000 ms, one of 5 s stays.
        _scheduleReconnect(std::max(_options.reconnectDelay, milliseconds(1000)));
    } else {
        _scheduleReconnect(_options.reconnectDelay);
    }
    _reportLost(code);
}

void PusherClient::_reportLost(int closeCode) {
    QPointer<PusherClient> self(this);
    _setState(ConnectionState::Unavailable);
    if (!self) return;
    _endFirstAttempt();
    if (self) emit connectionLost("closed by the server with code " + std::to_string(closeCode));
}

void PusherClient::_onSocketError(QAbstractSocket::SocketError) {
    if (_stopped || !_socket) return;
    // A socket that was open reports its close through disconnected(); handle failures to open.
    if (_state == ConnectionState::Connected) return;
    _failAttempt("pusher: connection failed: " + _socket->errorString().toStdString());
}

void PusherClient::_onEstablishTimeout() {
    if (_stopped || _state == ConnectionState::Connected) return;
    // Counted as a double so that 1500 ms reads as 1.5 s instead of being cut to 1.
    const auto seconds = std::chrono::duration<double>(_options.establishTimeout).count();
    std::ostringstream text;
    text << "pusher: connection failed: the server did not confirm the connection within "
         << seconds << " s";
    _failAttempt(text.str());
}

void PusherClient::_failAttempt(const std::string& failure) {
    _establishTimer.stop();
    _activityTimer.stop();
    _pongTimer.stop();
    if (_socket) {
        // One failure can raise both an error and a close; with the signals cut it is reported
        // once.
        _socket->disconnect(this);
        _socket->abort();
    }
    _resetChannels();
    QPointer<PusherClient> self(this);
    _setState(ConnectionState::Unavailable);
    if (!self) return;
    _endFirstAttempt();
    if (!self) return;
    // With a failure handler set, no reconnection is scheduled until the handler calls this
    // function. It may be kept for longer than the client lives, which the QPointer covers, and
    // after disconnect() the call has no effect.
    auto reconnect = [self] {
        if (self) self->_scheduleReconnect(self->_options.reconnectDelay);
    };
    if (_onFailure) {
        _onFailure(failure, captureStackTrace(), reconnect);
    } else {
        reconnect();
    }
}

void PusherClient::_resetChannels() {
    for (auto& channel : _channels) {
        // Subscriptions end with their socket, so each has to be made again. Unsubscribed is kept
        // because it records the caller's decision.
        if (channel.state != ChannelState::Unsubscribed) channel.state = ChannelState::Initial;
        channel.awaitingAnswer = false;
    }
}

void PusherClient::_failChannel(Channel& channel) {
    channel.state = ChannelState::Failed;
    channel.awaitingAnswer = false;
    // Copied so that the name stays valid for every handler, even if one of them changes the
    // channel list.
    const std::string name = channel.name;
    emit subscriptionFailed(name);
}

void PusherClient::_scheduleReconnect(milliseconds delay) {
    if (_stopped) return;
    // Starting a running timer replaces its wait, so at most one reconnection is pending.
    _reconnectTimer.start(delay);
}

// The data is inserted as it is and must already be valid JSON: pusher:ping with {} gives
// {"event":"pusher:ping","data":{}}. Without a valid socket the message is dropped, not queued.
void PusherClient::_sendEvent(const char* event, const std::string& dataJson) {
    if (!_socket || !_socket->isValid()) return;
    const std::string message =
        std::string(R"({"event":")") + event + R"(","data":)" + dataJson + "}";
    _socket->sendTextMessage(QString::fromStdString(message));
}

void PusherClient::addPrivateChannel(const std::string& name, ChannelAuthorizer authorizer) {
    if (Channel* existing = _channel(name)) {
        // A known channel keeps its bindings and takes the new authorizer; subscribing is left to
        // subscribe().
        existing->authorizer = std::move(authorizer);
        existing->state = ChannelState::Initial;
        return;
    }
    _channels.push_back(Channel{name, std::move(authorizer), ChannelState::Initial, {}});
}

void PusherClient::bind(const std::string& channel, const std::string& event,
                        EventCallback callback) {
    // A callback for an unknown channel is dropped silently, so addPrivateChannel() has to come
    // first. Binding an event twice calls both callbacks.
    if (Channel* found = _channel(channel)) found->bindings.push_back({event, std::move(callback)});
}

void PusherClient::subscribe(const std::string& name) {
    Channel* channel = _channel(name);
    // A call made before the connection is up is not remembered.
    if (!channel || _state != ConnectionState::Connected) return;
    channel->state = ChannelState::Subscribing;
    detach(_authorizeAndSubscribe(name, _socketId));
}

QCoro::Task<void> PusherClient::_authorizeAndSubscribe(std::string name, std::string socketId) {
    QPointer<PusherClient> self(this);
    Channel* channel = _channel(name);
    if (!channel || !channel->authorizer) co_return;
    channel->awaitingAnswer = false;
    // The copy keeps the function object alive during the await, even if addPrivateChannel()
    // replaces the authorizer meanwhile.
    ChannelAuthorizer authorizer = channel->authorizer;
    const std::optional<std::string> auth = co_await authorizer(socketId, name);
    if (!self) co_return;
    // Looked up again, since the channel list may have changed during the await.
    channel = _channel(name);
    // The signature covers this socket only; a reconnection in between needs a new one.
    if (!channel || socketId != _socketId || channel->state != ChannelState::Subscribing) co_return;
    if (!auth) {
        _failChannel(*channel);
        co_return;
    }
    const json data = {{"channel", name}, {"auth", *auth}};
    // Set only when the message is about to go out, so a server error that arrives during
    // authorisation is not taken as the answer for this channel.
    channel->awaitingAnswer = true;
    _sendEvent("pusher:subscribe", data.dump());
}

void PusherClient::unsubscribe(const std::string& name) {
    Channel* channel = _channel(name);
    if (!channel) return;
    // The entry and its bindings stay in the list; this state is what makes later answers and
    // events for the channel be ignored.
    channel->state = ChannelState::Unsubscribed;
    channel->awaitingAnswer = false;
    const json data = {{"channel", name}};
    _sendEvent("pusher:unsubscribe", data.dump());
}

std::optional<PusherClient::ChannelState> PusherClient::channelState(
    const std::string& name) const {
    const Channel* channel = _channel(name);
    if (!channel) return std::nullopt;
    return channel->state;
}

// The first match is enough, because addPrivateChannel() updates an existing entry instead of
// adding a second one with the same name.
PusherClient::Channel* PusherClient::_channel(const std::string& name) {
    for (auto& channel : _channels) {
        if (channel.name == name) return &channel;
    }
    return nullptr;
}

const PusherClient::Channel* PusherClient::_channel(const std::string& name) const {
    for (const auto& channel : _channels) {
        if (channel.name == name) return &channel;
    }
    return nullptr;
}

}  // namespace talvora

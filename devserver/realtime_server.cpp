/*
 * Accepts WebSocket clients, tracks their channel subscriptions and pushes published events to
 * them. A new socket passes the path, key and protocol checks in _onNewConnection, then gets an
 * entry in _connections holding its id, its channels and two timers. From then on its text frames
 * go through _onMessage to the subscribe and unsubscribe handlers, while publish, drop and
 * subscriberCount walk the same map from the server's side. The disconnected signal leads to
 * _forget, which takes the entry out. Signals and timers carry the work, so the object needs a
 * running Qt event loop.
 */
#include "realtime_server.h"

#include "pusher_signature.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocketServer>

namespace talvora::devserver {

using json = nlohmann::ordered_json;

namespace {

// Length and character set are checked in one match: "private-orders" passes, while an empty name
// or "my room" does not.
bool validChannelName(const std::string& name) {
    static const QRegularExpression pattern(R"(^[A-Za-z0-9_\-=@,.;]{1,200}$)");
    return pattern.match(QString::fromStdString(name)).hasMatch();
}

}  // namespace

RealtimeServer::RealtimeServer(Settings settings, QObject* parent)
    : QObject(parent),
      _settings(std::move(settings)),
      _server(new QWebSocketServer(QStringLiteral("talvora-devserver"), QWebSocketServer::NonSecureMode, this)) {
    connect(_server, &QWebSocketServer::newConnection, this, &RealtimeServer::_onNewConnection);
}

// Detaching each socket from this object comes first: abort() can emit disconnected at once, and
// _forget would then erase from _connections while this loop is walking it.
RealtimeServer::~RealtimeServer() {
    for (auto& [socket, connection] : _connections) {
        if (connection.socket) {
            connection.socket->disconnect(this);
            connection.socket->abort();
            connection.socket->deleteLater();
        }
    }
}

bool RealtimeServer::listen(quint16 port) { return _server->listen(QHostAddress::LocalHost, port); }

// After listen(0) this gives the port the system picked.
quint16 RealtimeServer::port() const { return _server->serverPort(); }

QString RealtimeServer::errorString() const { return _server->errorString(); }

// Two random nine-digit numbers joined by a dot, such as "123456789.234567891". The upper bound of
// bounded() is exclusive.
std::string RealtimeServer::_newSocketId() {
    auto* random = QRandomGenerator::global();
    return std::to_string(random->bounded(100000000, 999999999)) + "." +
           std::to_string(random->bounded(100000000, 999999999));
}

void RealtimeServer::_send(QWebSocket* socket, const json& message) {
    if (socket) socket->sendTextMessage(QString::fromStdString(message.dump()));
}

// An absent code goes out as JSON null, so the "code" member is present either way. The connection
// stays open; closing it is up to the caller, as _refuse does.
void RealtimeServer::_sendError(QWebSocket* socket, const std::optional<int>& code, const std::string& message) {
    _send(socket, json{{"event", "pusher:error"},
                       {"data", json{{"code", code ? json(*code) : json(nullptr)}, {"message", message}}}});
}

// The error message has to go out before the close, since nothing can be sent once closing has
// begun. Refused sockets have no entry in _connections; their disconnected signal still reaches
// _forget, which deletes them.
void RealtimeServer::_refuse(QWebSocket* socket, int code, const std::string& message) {
    _sendError(socket, code, message);
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), QString::fromStdString(message));
}

void RealtimeServer::_onNewConnection() {
    // One signal may stand for several waiting clients, so the queue is drained, and a refusal
    // moves on to the next client instead of returning.
    while (_server->hasPendingConnections()) {
        QWebSocket* socket = _server->nextPendingConnection();
        const QUrl url = socket->requestUrl();
        const QUrlQuery query(url);
        // Connected ahead of the checks below so that refused sockets are released through _forget
        // as well.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { _forget(socket); });

        const QString path = url.path();
        const QString expected = QStringLiteral("/app/") + QString::fromStdString(_settings.appKey);
        // The prefix is tested before the whole path to tell two errors apart: "/other" gets 4005,
        // while "/app/" with a wrong key gets 4001.
        if (!path.startsWith(QStringLiteral("/app/"))) {
            if (_log) _log("WS " + path + " refused 4005");
            _refuse(socket, 4005, "Path not found");
            continue;
        }
        if (path != expected) {
            if (_log) _log("WS /app/... refused 4001");
            _refuse(socket, 4001, "Application does not exist");
            continue;
        }
        if (!query.hasQueryItem("protocol")) {
            if (_log) _log("WS " + path + " refused 4008");
            _refuse(socket, 4008, "No protocol version supplied");
            continue;
        }
        // The version is compared as text, so "07" is refused just like "8".
        if (query.queryItemValue("protocol") != "7") {
            if (_log) _log("WS " + path + " refused 4007");
            _refuse(socket, 4007, "Unsupported protocol version");
            continue;
        }

        Connection connection;
        connection.socket = socket;
        connection.socketId = _newSocketId();
        connection.activity = std::make_unique<QTimer>();
        connection.activity->setSingleShot(true);
        // With an interval of 0 and an activity timeout of 120 the timer runs for 120000 ms; an
        // interval of 5 makes it 5000 ms, though clients are still told 120.
        const int pingInterval =
            _settings.pingIntervalSeconds > 0 ? _settings.pingIntervalSeconds : _settings.activityTimeoutSeconds;
        connection.activity->setInterval(pingInterval * 1000);
        connection.pong = std::make_unique<QTimer>();
        connection.pong->setSingleShot(true);
        connection.pong->setInterval(_settings.pongTimeoutSeconds * 1000);
        // Captures the socket and looks the entry up again, because the local connection is moved
        // into the map below. Being single-shot, the timer stays idle after a ping until the next
        // text message restarts it; meanwhile the pong timer measures the wait.
        connect(connection.activity.get(), &QTimer::timeout, this, [this, socket] {
            auto it = _connections.find(socket);
            if (it == _connections.end()) return;
            _send(socket, json{{"event", "pusher:ping"}, {"data", json::object()}});
            it->second.pong->start();
            if (_log) _log("WS socket " + QString::fromStdString(it->second.socketId) + " pinged");
        });
        // Only starts the close. The entry stays in the map until disconnected fires and _forget
        // removes it.
        connect(connection.pong.get(), &QTimer::timeout, this, [this, socket] {
            if (!_connections.count(socket)) return;
            if (_log) _log("WS ping unanswered, closing 4201");
            socket->close(static_cast<QWebSocketProtocol::CloseCode>(4201), "Pong reply not received");
        });
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { _onMessage(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
            _sendError(socket, std::nullopt, "Binary frames are not supported");
        });
        // Copied, and the timer started, before the move below empties the local connection;
        // afterwards its activity pointer is null.
        const std::string socketId = connection.socketId;
        connection.activity->start();
        _connections.emplace(socket, std::move(connection));
        if (_log) _log("WS " + path + " connected, socket " + QString::fromStdString(socketId));
        const json established{{"socket_id", socketId}, {"activity_timeout", _settings.activityTimeoutSeconds}};
        // The payload is serialized first and then sent as a string, so "data" holds JSON text
        // rather than an object, as clients of this protocol expect.
        _send(socket, json{{"event", "pusher:connection_established"}, {"data", established.dump()}});
    }
}

// Erasing the entry destroys both timers, so neither can fire for a socket that is gone. The
// socket itself is deleted later, because this runs inside one of its own signals.
void RealtimeServer::_forget(QWebSocket* socket) {
    auto it = _connections.find(socket);
    if (it != _connections.end()) {
        if (_log) _log("WS socket " + QString::fromStdString(it->second.socketId) + " closed");
        _connections.erase(it);
    }
    socket->deleteLater();
}

void RealtimeServer::_onMessage(QWebSocket* socket, const QString& text) {
    auto it = _connections.find(socket);
    if (it == _connections.end()) return;
    Connection& connection = it->second;
    // Restarted before the text is parsed, so even a malformed message counts as activity.
    connection.activity->start();
    if (connection.pong->isActive()) {
        // Any message proves the client is alive; a pong is the expected one.
        connection.pong->stop();
        if (_log) _log("WS socket " + QString::fromStdString(connection.socketId) + " answered the ping");
    }

    // With exceptions turned off, bad JSON yields a discarded value, which the next test catches.
    // That test must ask contains() first: message is const, and indexing a const object by a
    // missing key is undefined.
    const json message = json::parse(text.toStdString(), nullptr, false);
    if (message.is_discarded() || !message.is_object() || !message.contains("event") ||
        !message["event"].is_string()) {
        _sendError(socket, std::nullopt, "Invalid message: expected a JSON object with an event");
        return;
    }
    const std::string event = message["event"].get<std::string>();
    json data = message.value("data", json::object());
    if (data.is_string()) {
        // Some clients send data as JSON text; accept both forms.
        json parsed = json::parse(data.get<std::string>(), nullptr, false);
        // Text that does not parse leaves data a string, and the handlers then reject it for not
        // being an object. The string "{\"channel\":\"news\"}" becomes an object with a channel.
        if (!parsed.is_discarded()) data = parsed;
    }
    if (event == "pusher:ping") {
        _send(socket, json{{"event", "pusher:pong"}, {"data", json::object()}});
    } else if (event == "pusher:pong") {
        // Handled above with every other message: the pong timer is stopped.
    } else if (event == "pusher:subscribe") {
        _handleSubscribe(connection, data);
    } else if (event == "pusher:unsubscribe") {
        _handleUnsubscribe(connection, data);
    } else if (event.rfind("client-", 0) == 0) {
        // Event names that match no branch are ignored without a reply.
        _sendError(socket, std::nullopt, "Client events are not enabled for this application");
    }
}

// Runs the checks from cheapest to most specific and changes connection.channels only after the
// last one. Each refusal is an error message on a connection that stays open, so the client may
// try other channels.
void RealtimeServer::_handleSubscribe(Connection& connection, const json& data) {
    QWebSocket* socket = connection.socket;
    if (!data.is_object() || !data.contains("channel") || !data["channel"].is_string()) {
        _sendError(socket, std::nullopt, "Subscribe needs a channel name");
        return;
    }
    const std::string channel = data["channel"].get<std::string>();
    if (!validChannelName(channel)) {
        _sendError(socket, std::nullopt, "Invalid channel name");
        return;
    }
    const QString channelText = QString::fromStdString(channel);
    // The counter belongs to the server, not to a connection: with 2 set, the next two well-formed
    // requests fail, whoever sends them. Malformed requests have already returned and use up none
    // of it.
    if (_refuseSubscriptions > 0) {
        --_refuseSubscriptions;
        if (_log) _log("WS subscribe " + channelText + " refused (fault switch)");
        _sendError(socket, 4009, "Subscription to " + channel + " refused");
        return;
    }
    if (channel.rfind("presence-", 0) == 0) {
        _sendError(socket, 4009, "Presence channels are not supported");
        return;
    }
    if (channel.rfind("private-", 0) == 0) {
        const std::string auth = data.contains("auth") && data["auth"].is_string() ? data["auth"].get<std::string>() : "";
        // The connection's socket id goes into the expected value, so a client has to get a new
        // authorization after reconnecting. A missing or non-string auth is compared as an empty
        // string.
        const std::string expected = channelAuth(_settings.appKey, _settings.appSecret, connection.socketId, channel);
        if (!constantTimeEquals(auth, expected)) {
            if (_log) _log("WS subscribe " + channelText + " refused (invalid signature)");
            _sendError(socket, 4009,
                       "Invalid signature: expected HMAC SHA256 hex digest of " + connection.socketId + ":" + channel);
            return;
        }
    }
    // A set, so subscribing twice is confirmed twice but still delivers each event once.
    connection.channels.insert(channel);
    if (_log) _log("WS subscribe " + channelText + " ok");
    _send(socket, json{{"event", "pusher_internal:subscription_succeeded"}, {"channel", channel}, {"data", "{}"}});
}

// Success sends no reply, and leaving a channel that was not joined does nothing and logs nothing.
void RealtimeServer::_handleUnsubscribe(Connection& connection, const json& data) {
    if (!data.is_object() || !data.contains("channel") || !data["channel"].is_string()) {
        _sendError(connection.socket, std::nullopt, "Unsubscribe needs a channel name");
        return;
    }
    const std::string channel = data["channel"].get<std::string>();
    if (connection.channels.erase(channel) && _log) _log("WS unsubscribe " + QString::fromStdString(channel));
}

// dataText is placed in the message as a string, without being parsed. The result counts the
// connections the event was sent to, not those that confirmed receiving it.
int RealtimeServer::publish(const std::string& channel, const std::string& event, const std::string& dataText) {
    const json message{{"event", event}, {"channel", channel}, {"data", dataText}};
    int delivered = 0;
    for (auto& [socket, connection] : _connections) {
        if (connection.channels.count(channel) && connection.socket) {
            _send(connection.socket, message);
            ++delivered;
        }
    }
    if (_log) _log("WS event " + QString::fromStdString(event) + " on " + QString::fromStdString(channel) + " to " +
                   QString::number(delivered));
    return delivered;
}

int RealtimeServer::drop(const std::string& channel, int closeCode) {
    // Collected first and closed in a second pass, since abort() can reach _forget at once and
    // erase map entries under the iteration. The pointers remain valid because _forget defers
    // deletion to the event loop.
    std::vector<QWebSocket*> doomed;
    for (auto& [socket, connection] : _connections) {
        if (channel.empty() || connection.channels.count(channel)) doomed.push_back(socket);
    }
    for (QWebSocket* socket : doomed) {
        if (closeCode > 0) socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), "Dropped by the server");
        else socket->abort();
    }
    if (_log) _log("WS dropped " + QString::number(doomed.size()) + " connection(s)");
    return static_cast<int>(doomed.size());
}

int RealtimeServer::subscriberCount(const std::string& channel) const {
    int count = 0;
    for (const auto& [socket, connection] : _connections) count += connection.channels.count(channel) ? 1 : 0;
    return count;
}

}  // namespace talvora::devserver

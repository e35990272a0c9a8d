/*
 * Plays the server side of the Pusher protocol for client tests. A new socket is greeted with its
 * id and the activity timeout; after that its messages are recorded, and pings and subscriptions
 * are answered. All of this happens in signal handlers, so the test has to turn the event loop.
 */
#include "mini_pusher_server.h"

namespace talvora::test {

MiniPusherServer::MiniPusherServer(std::optional<QSslConfiguration> tls, quint16 port) {
    _server = std::make_unique<QWebSocketServer>(
        "mini-pusher", tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode);
    if (tls) _server->setSslConfiguration(*tls);
    _server->listen(QHostAddress::LocalHost, port);
    connect(_server.get(), &QWebSocketServer::newConnection, this, [this] {
        // One signal may stand for several waiting sockets, so the queue is emptied until it gives
        // null.
        while (QWebSocket* socket = _server->nextPendingConnection()) {
            _clients.push_back(socket);
            requestUrls.push_back(socket->requestUrl());
            // The URL was added just before, so the ids run "1001.42", "1002.42" and differ
            // between connections.
            lastSocketId = std::to_string(1000 + connections()) + ".42";
            // The protocol carries data as JSON text inside the JSON message, hence the second
            // dump.
            const nlohmann::json data = {{"socket_id", lastSocketId},
                                         {"activity_timeout", activityTimeoutSeconds}};
            socket->sendTextMessage(QString::fromStdString(
                nlohmann::json{{"event", "pusher:connection_established"}, {"data", data.dump()}}
                    .dump()));
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& t) {
                auto message = nlohmann::json::parse(t.toStdString(), nullptr, false);
                received.push_back(message);
                if (message.value("event", "") == "pusher:ping" && answerPings) {
                    socket->sendTextMessage(R"({"event":"pusher:pong","data":"{}"})");
                }
                if (message.value("event", "") == "pusher:subscribe") {
                    // Accepts the subscription whatever its auth value; tests look that up in
                    // received.
                    const std::string channel = message["data"].value("channel", "");
                    socket->sendTextMessage(QString::fromStdString(
                        nlohmann::json{{"event", "pusher_internal:subscription_succeeded"},
                                       {"channel", channel},
                                       {"data", "{}"}}
                            .dump()));
                }
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                // Removed from the list before deletion, so sendToAll can't reach a deleted
                // socket.
                std::erase(_clients, socket);
                socket->deleteLater();
            });
        }
    });
}

void MiniPusherServer::sendToAll(const nlohmann::json& message) {
    for (QWebSocket* socket : _clients) socket->sendTextMessage(QString::fromStdString(message.dump()));
}

void MiniPusherServer::closeAll(int code) {
    // Iterates over a copy, because a disconnect during close erases the socket from _clients.
    for (QWebSocket* socket : std::vector<QWebSocket*>(_clients)) {
        socket->close(QWebSocketProtocol::CloseCode(code));
    }
}

std::vector<nlohmann::json> MiniPusherServer::receivedEvents(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const auto& message : received) {
        // value() throws on anything but an object, so the type is checked first.
        if (message.is_object() && message.value("event", "") == event) found.push_back(message);
    }
    return found;
}

}  // namespace talvora::test

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QWebSocketServer;

namespace talvora::devserver {

// The real-time endpoint: Pusher Channels protocol 7 over WebSocket at "/app/" + key.
class RealtimeServer : public QObject {
    Q_OBJECT

public:
    struct Settings {
        std::string appKey;
        std::string appSecret;
        int activityTimeoutSeconds = 120;
        int pongTimeoutSeconds = 30;
        int pingIntervalSeconds = 0;  // 0: the activity timeout
    };

    explicit RealtimeServer(Settings settings, QObject* parent = nullptr);
    ~RealtimeServer() override;

    // Listens on 127.0.0.1 only; port 0 picks a free one.
    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;

    // Sends an event to every connection subscribed to `channel`; returns how many got it.
    int publish(const std::string& channel, const std::string& event, const std::string& dataText);
    // Drops connections (those subscribed to `channel`, or all when it is empty): with a close
    // code when `closeCode` > 0, else by aborting the socket without a close frame.
    int drop(const std::string& channel, int closeCode);
    void refuseSubscriptions(int count) { _refuseSubscriptions = count; }
    int connectionCount() const { return static_cast<int>(_connections.size()); }
    int subscriberCount(const std::string& channel) const;

    void setLogger(std::function<void(const QString&)> logger) { _log = std::move(logger); }

private:
    struct Connection {
        QPointer<QWebSocket> socket;
        std::string socketId;
        std::set<std::string> channels;
        std::unique_ptr<QTimer> activity;  // silence from the client before we ping it
        std::unique_ptr<QTimer> pong;      // our ping's deadline
    };

    void _onNewConnection();
    void _onMessage(QWebSocket* socket, const QString& text);
    void _handleSubscribe(Connection& connection, const nlohmann::ordered_json& data);
    void _handleUnsubscribe(Connection& connection, const nlohmann::ordered_json& data);
    void _send(QWebSocket* socket, const nlohmann::ordered_json& message);
    void _sendError(QWebSocket* socket, const std::optional<int>& code, const std::string& message);
    void _refuse(QWebSocket* socket, int code, const std::string& message);
    void _forget(QWebSocket* socket);
    std::string _newSocketId();

    Settings _settings;
    QWebSocketServer* _server;
    std::map<QWebSocket*, Connection> _connections;
    int _refuseSubscriptions = 0;
    std::function<void(const QString&)> _log;
};

}  // namespace talvora::devserver

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/push/web_socket.h"

namespace talvora {

// Connection settings of a Pusher Channels (protocol 7) client.
struct PusherClientOptions {
    QString scheme = "wss";
    QString host;
    int port = 6001;
    QString appKey;
    std::chrono::milliseconds defaultActivityTimeout{std::chrono::seconds(120)};
    std::chrono::milliseconds pongTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds reconnectDelay{std::chrono::seconds(5)};
    // An opened socket whose server has not sent connection_established by then counts as a
    // failed attempt.
    std::chrono::milliseconds establishTimeout{std::chrono::seconds(30)};
    // Replaces the system's TLS settings (tests trust their own certificate this way);
    // peer verification stays on either way.
    std::optional<QSslConfiguration> sslConfiguration;

    QUrl url() const;
};

// Asks the application's endpoint for a private channel's signature; nullopt when refused.
using ChannelAuthorizer =
    std::function<QCoro::Task<std::optional<std::string>>(std::string socketId,
                                                          std::string channelName)>;

// A protocol 7 client over one WebSocket: connection establishment, keep-alive, reconnection
// without limit, private-channel subscription and event delivery. Runs on the loop only.
class PusherClient : public QObject {
    Q_OBJECT
public:
    enum class ConnectionState { Initialized, Connecting, Connected, Unavailable, Failed, Disconnected };
    enum class ChannelState { Initial, Subscribing, Subscribed, Unsubscribed, Failed };
    using EventCallback = std::function<void(const std::string& data)>;
    // Called on a connection failure with its text, a stack trace and the way to reconnect.
    using FailureHandler = std::function<void(const std::string& failure,
                                              const std::string& stackTrace,
                                              std::function<void()> reconnect)>;

    PusherClient(PusherClientOptions options, FailureHandler onFailure,
                 QObject* parent = nullptr);
    ~PusherClient() override;

    // Opens the connection; completes when the first attempt has ended, established or not.
    QCoro::Task<void> connect();
    void disconnect();

    ConnectionState connectionState() const { return _state; }
    const std::string& socketId() const { return _socketId; }
    std::chrono::milliseconds activityTimeout() const { return _activityTimeout; }

    // Channels are created once and kept; subscribing needs an established connection.
    void addPrivateChannel(const std::string& name, ChannelAuthorizer authorizer);
    void bind(const std::string& channel, const std::string& event, EventCallback callback);
    void subscribe(const std::string& channel);
    void unsubscribe(const std::string& channel);
    std::optional<ChannelState> channelState(const std::string& channel) const;

signals:
    void connectionStateChanged(talvora::PusherClient::ConnectionState state);
    // Every establishment: the first and each after a reconnection.
    void established();
    void firstAttemptEnded();
    // An established connection ended without being asked to; the client reconnects.
    void connectionLost(const std::string& reason);
    void subscribed(const std::string& channel);
    // The authorizer refused the channel, or the server refused its subscribe message.
    void subscriptionFailed(const std::string& channel);

private:
    struct Binding {
        std::string event;
        EventCallback callback;
    };
    struct Channel {
        std::string name;
        ChannelAuthorizer authorizer;
        ChannelState state = ChannelState::Initial;
        std::vector<Binding> bindings;
        // The subscribe message is out and the server has not answered yet.
        bool awaitingAnswer = false;
    };

    void _open();
    void _setState(ConnectionState state);
    void _onTextMessage(const QString& message);
    void _onDisconnected();
    void _reportLost(int closeCode);
    void _onSocketError(QAbstractSocket::SocketError error);
    void _onEstablishTimeout();
    void _failAttempt(const std::string& failure);
    void _resetChannels();
    void _failChannel(Channel& channel);
    void _onEstablished(const std::string& data);
    void _onActivityTimeout();
    void _onPongTimeout();
    void _scheduleReconnect(std::chrono::milliseconds delay);
    void _endFirstAttempt();
    void _sendEvent(const char* event, const std::string& dataJson);
    QCoro::Task<void> _authorizeAndSubscribe(std::string channel, std::string socketId);
    Channel* _channel(const std::string& name);
    const Channel* _channel(const std::string& name) const;

    PusherClientOptions _options;
    FailureHandler _onFailure;
    std::unique_ptr<WebSocket> _socket;
    ConnectionState _state = ConnectionState::Initialized;
    std::string _socketId;
    std::chrono::milliseconds _activityTimeout;
    QTimer _activityTimer;
    QTimer _pongTimer;
    QTimer _reconnectTimer;
    QTimer _establishTimer;
    bool _closingOnPurpose = false;
    bool _firstAttemptPending = false;
    bool _stopped = false;
    std::vector<Channel> _channels;
};

}  // namespace talvora

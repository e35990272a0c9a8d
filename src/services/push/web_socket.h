#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace talvora {

// A WebSocket client (RFC 6455, version 13) over QTcpSocket for ws:// and QSslSocket for wss://:
// text messages both ways, ping answered, close handshake. Binary messages are read and dropped;
// no extensions or subprotocols are offered. Runs on the loop only.
//
// Every open() ends in exactly one disconnected(), preceded by errorOccurred() when it ended on a
// failure, unless abort() comes first: after abort() nothing is signalled.
class WebSocket : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxMessageSize = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultCloseTimeout{std::chrono::seconds(5)};

    explicit WebSocket(qint64 maxMessageSize = kDefaultMaxMessageSize, QObject* parent = nullptr);
    ~WebSocket() override;

    // Replaces the system's TLS settings for wss; peer verification is never turned off here.
    void setSslConfiguration(const QSslConfiguration& configuration);
    // A larger incoming message fails the connection with close code 1009.
    void setMaxMessageSize(qint64 bytes) { _maxMessageSize = bytes; }
    // How long a sent close frame waits for the server's answer before the socket is dropped.
    void setCloseTimeout(std::chrono::milliseconds timeout) { _closeTimeout = timeout; }

    void open(const QUrl& url);
    // The request's raw headers (Origin, User-Agent, ...) go out with the handshake.
    void open(const QNetworkRequest& request);
    // Sends close 1000; disconnected() follows the server's answer or the end of the socket.
    void close();
    // Drops the connection at once; no signal follows.
    void abort();

    // True only while open: after the handshake and before any close frame.
    bool isValid() const { return _state == State::Open; }
    // The code of the server's close frame; 1005 when it carried none, 1006 when the connection
    // ended without one, or the code this side failed the connection with.
    int closeCode() const { return _closeCode; }
    QString errorString() const { return _errorString; }

    // Sends one unfragmented text frame; ignored unless open.
    void sendTextMessage(const QString& message);

signals:
    void connected();
    void textMessageReceived(const QString& message);
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    // Closing: our close frame is out, the server's is awaited. Ending: nothing more is read;
    // the transport is on its way down.
    enum class State { Closed, Connecting, Handshaking, Open, Closing, Ending };
    // Whether the connection a signal went out for is still the current one: a slot may abort,
    // reopen or delete the socket.
    struct Current {
        QPointer<WebSocket> self;
        quint64 attempt;
        explicit operator bool() const { return self && self->_attempt == attempt; }
    };
    Current _current() { return {this, _attempt}; }

    void _onTransportReady();
    void _onReadyRead();
    void _onSocketError(QAbstractSocket::SocketError error);
    void _onSocketDisconnected();
    bool _readHandshake();
    void _readFrames();
    // Handles one complete frame; false when reading must stop.
    bool _onFrame(int opcode, bool final, QByteArray payload);
    void _onClose(const QByteArray& payload);
    void _failHandshake(const QString& reason);
    void _failConnection(int closeCode, const QString& reason);
    void _startClosing(int closeCode);
    void _writeFrame(int opcode, const QByteArray& payload);
    void _finish();
    void _dropTransport();

    qint64 _maxMessageSize;
    std::chrono::milliseconds _closeTimeout = kDefaultCloseTimeout;
    std::optional<QSslConfiguration> _sslConfiguration;
    quint64 _attempt = 0;
    QTcpSocket* _socket = nullptr;  // a child, deleted later so that its own signals may drop it
    State _state = State::Closed;
    QNetworkRequest _request;
    QByteArray _key;
    QByteArray _buffer;
    // The message being reassembled from its fragments; binary ones are only counted.
    std::optional<int> _messageOpcode;
    QByteArray _message;
    qint64 _messageSize = 0;
    bool _closeReceived = false;
    int _closeCode = 1006;
    QString _errorString;
    QTimer _closeTimer;
};

}  // namespace talvora

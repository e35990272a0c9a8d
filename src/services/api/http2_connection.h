#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "services/api/http_transport.h"

struct nghttp2_session;
class QNetworkCookieJar;

namespace talvora {

// One TLS connection to one origin carrying any number of requests at once, each a stream of
// HTTP/2 (RFC 9113, through libnghttp2). The service's stream limit queues what it does not take
// yet. Answers are handed back from the event loop, never from inside the socket's signals, so a
// caller may do anything with the connection when it resumes.
class Http2Connection final : public QObject {
public:
    enum class Ending {
        Answered,
        // The service does not speak HTTP/2 over this connection (ALPN chose something else).
        Declined,
        // Not taken: the connection was closing, or the service refused the stream unprocessed
        // (GOAWAY, REFUSED_STREAM); safe to send again on another connection.
        Refused,
    };
    struct Outcome {
        Ending ending = Ending::Answered;
        HttpAnswer answer;
    };

    // `timeout`: nothing received on a stream for that long ends it (zero: never).
    Http2Connection(const QString& host, int port, QSslConfiguration tls,
                    std::chrono::milliseconds timeout, QNetworkCookieJar& cookies);
    ~Http2Connection() override;
    Http2Connection(const Http2Connection&) = delete;
    Http2Connection& operator=(const Http2Connection&) = delete;

    QCoro::Task<Outcome> send(HttpRequest request);

    // Still takes requests: not closed, not told to go away, stream ids left.
    bool open() const { return !_closed && !_goingAway; }
    // Nothing in flight and nobody left to resume.
    bool idle() const { return _streams.empty() && _ready.empty(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Waiter;
    struct Stream {
        Waiter* waiter = nullptr;
        HttpAnswer answer;
        QByteArray upload;
        qsizetype uploaded = 0;
        std::deque<QByteArray> setCookies;
        bool received = false;
        Clock::time_point deadline;
    };
    class Callbacks;

    void _submit(const HttpRequest& request, Waiter& waiter);
    void _onEncrypted();
    void _onReadable();
    void _onTimer();
    // Ends every stream still waiting: Refused where nothing was received for a GET after the
    // connection had been working, `reason` as the transport error otherwise.
    void _breakOff(const std::string& reason);
    void _finish(Stream& stream, Ending ending);
    void _flush();
    void _armTimer();
    void _resumeReady();

    QByteArray _authority;
    QSslSocket _socket;
    QTimer _timer;
    std::chrono::milliseconds _timeout;
    QNetworkCookieJar& _cookies;
    nghttp2_session* _session = nullptr;
    std::unordered_map<std::int32_t, Stream> _streams;
    std::deque<std::coroutine_handle<>> _ready;
    bool _speaksHttp2 = false;
    bool _closed = false;
    bool _goingAway = false;
    bool _resumeQueued = false;
};

}  // namespace talvora

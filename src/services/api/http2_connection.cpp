/*
 * Runs many requests over one TLS connection with libnghttp2 and gives each caller its outcome
 * through a coroutine. send places a request in the session, _flush moves the session's bytes to
 * the socket, and arriving bytes go back through the session, whose callbacks fill the matching
 * entry in _streams. When a stream ends, _finish stores the outcome and queues the caller, which
 * resumes later from the event loop. Requests may be submitted before the TLS handshake ends; they
 * wait in the session until HTTP/2 is agreed. An outcome says whether the answer, or an error in
 * it, is final or the request should go elsewhere.
 */
#include "services/api/http2_connection.h"

#include <nghttp2/nghttp2.h>

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace talvora {

// The caller's side of a request, in its coroutine frame; awaited until the stream ends.
struct Http2Connection::Waiter {
    Outcome outcome;
    std::coroutine_handle<> handle;
    // Set together with the outcome. It may come before the caller has suspended, when the request
    // ends within _submit.
    bool done = false;

    // What the caller awaits: a handle on the waiter, which the coroutine's promise may copy.
    struct Ended {
        Waiter& waiter;
        bool await_ready() const noexcept { return waiter.done; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { waiter.handle = waiting; }
        // Moves the outcome out, so a waiter can be awaited only once.
        Outcome await_resume() const { return std::move(waiter.outcome); }
    };
    Ended ended() { return {*this}; }
};

namespace {

// Answers are buffered whole anyway; wide windows save the service waiting for updates.
constexpr std::int32_t kStreamWindow = 1 << 20;
// 16 << 20 is 16,777,216 bytes, room for sixteen streams that each fill their window of 1,048,576.
constexpr std::int32_t kConnectionWindow = 16 << 20;

std::string_view view(const std::uint8_t* data, std::size_t length) {
    return {reinterpret_cast<const char*>(data), length};
}

// Headers that belong to a single HTTP/1.1 connection and must not appear in HTTP/2.
bool connectionSpecific(const QByteArray& lowerName) {
    return lowerName == "connection" || lowerName == "host" || lowerName == "keep-alive" ||
           lowerName == "proxy-connection" || lowerName == "transfer-encoding" ||
           lowerName == "upgrade" || lowerName == "te";
}

// Points at `name` and `value`, which must outlive the submit that copies them.
nghttp2_nv header(std::string_view name, std::string_view value) {
    return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
            reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
            value.size(), NGHTTP2_NV_FLAG_NONE};
}

// The host in its ASCII form, an IPv6 address in brackets, the port when not the default.
QByteArray authorityOf(const QString& host, int port) {
    QByteArray authority = QUrl::toAce(host);
    if (authority.contains(':')) authority = '[' + authority + ']';
    // Port 8443 gives "name:8443", while 443 gives the name alone.
    if (port != 443) authority += ':' + QByteArray::number(port);
    return authority;
}

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

// libnghttp2 calls back into plain functions; these hand each call to the connection.
class Http2Connection::Callbacks {
public:
    static nghttp2_session_callbacks* make() {
        nghttp2_session_callbacks* callbacks = nullptr;
        nghttp2_session_callbacks_new(&callbacks);
        nghttp2_session_callbacks_set_on_header_callback(callbacks, &onHeader);
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, &onData);
        nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, &onClose);
        nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, &onFrame);
        nghttp2_session_callbacks_set_on_frame_not_send_callback(callbacks, &onNotSent);
        return callbacks;
    }

    // Called by the session whenever it can send more of a body. A body of 40,000 bytes read in
    // pieces of 16,384 gives 16,384, 16,384 and 7,232, the last with the end flag. An empty body
    // gives 0 bytes and the end flag at once.
    static ssize_t readUpload(nghttp2_session*, std::int32_t id, std::uint8_t* buffer,
                              std::size_t length, std::uint32_t* flags, nghttp2_data_source*,
                              void* user) {
        Stream* stream = find(user, id);
        // This error resets the one stream and leaves the rest of the connection working.
        if (!stream) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
        const auto left = static_cast<std::size_t>(stream->upload.size() - stream->uploaded);
        const std::size_t copied = std::min(left, length);
        std::memcpy(buffer, stream->upload.constData() + stream->uploaded, copied);
        stream->uploaded += static_cast<qsizetype>(copied);
        if (copied == left) *flags |= NGHTTP2_DATA_FLAG_EOF;
        return static_cast<ssize_t>(copied);
    }

private:
    static Stream* find(void* user, std::int32_t id) {
        auto& streams = static_cast<Http2Connection*>(user)->_streams;
        const auto found = streams.find(id);
        return found == streams.end() ? nullptr : &found->second;
    }
    // Every piece of an answer moves the deadline, so the timeout limits silence and not the whole
    // duration. `received` also stops _breakOff from sending the request elsewhere once an answer
    // has begun.
    static void touched(void* user, Stream& stream) {
        stream.received = true;
        stream.deadline = Clock::now() + static_cast<Http2Connection*>(user)->_timeout;
    }

    static int onHeader(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                        std::size_t nameLength, const std::uint8_t* value,
                        std::size_t valueLength, std::uint8_t, void* user) {
        if (frame->hd.type != NGHTTP2_HEADERS) return 0;
        Stream* stream = find(user, frame->hd.stream_id);
        // A stream without a waiter has already been given up, for example after its timeout; what
        // still arrives for it is dropped.
        if (!stream || !stream->waiter) return 0;
        touched(user, *stream);
        const std::string_view key = view(name, nameLength);
        const QByteArray text(reinterpret_cast<const char*>(value),
                              static_cast<qsizetype>(valueLength));
        if (key == ":status") {
            bool number = false;
            const int status = text.toInt(&number);
            // Informational answers (1xx) come before the real one.
            if (number && status >= 200) stream->answer.status = status;
        } else if (key == "location") {
            stream->answer.location = text;
        } else if (key == "retry-after") {
            stream->answer.retryAfter = text;
        } else if (key == "set-cookie") {
            // A service may send this header several times, so the values are collected and stored
            // only when the stream closes.
            stream->setCookies.push_back(text);
        }
        return 0;
    }

    static int onData(nghttp2_session*, std::uint8_t, std::int32_t id, const std::uint8_t* data,
                      std::size_t length, void* user) {
        Stream* stream = find(user, id);
        if (!stream || !stream->waiter) return 0;
        touched(user, *stream);
        stream->answer.body.append(reinterpret_cast<const char*>(data),
                                   static_cast<qsizetype>(length));
        return 0;
    }

    static int onClose(nghttp2_session*, std::int32_t id, std::uint32_t errorCode, void* user) {
        auto* connection = static_cast<Http2Connection*>(user);
        const auto found = connection->_streams.find(id);
        if (found == connection->_streams.end()) return 0;
        Stream& stream = found->second;
        if (stream.waiter) {
            // By this code the service says that it has not processed the request, so sending it
            // again cannot make it happen twice.
            if (errorCode == NGHTTP2_REFUSED_STREAM) {
                connection->_finish(stream, Ending::Refused);
            } else {
                // A stream that closes without an error but never gave a final status is a failure
                // as well.
                if (errorCode != NGHTTP2_NO_ERROR || !stream.answer.status) {
                    stream.answer.transportError =
                        std::string("The service ended the request (HTTP/2 ") +
                        nghttp2_http2_strerror(errorCode) + ")";
                }
                // Must come before _finish, which moves the answer away together with the URL used
                // here.
                for (const QByteArray& cookie : stream.setCookies) {
                    connection->_cookies.setCookiesFromUrl(QNetworkCookie::parseCookies(cookie),
                                                           stream.answer.url);
                }
                connection->_finish(stream, Ending::Answered);
            }
        }
        // Also removes a stream whose caller left at its timeout; its entry stayed until this
        // close.
        connection->_streams.erase(found);
        return 0;
    }

    // A request still queued for a free stream when the service said GOAWAY never goes out,
    // and its stream never closes: it is taken elsewhere.
    static int onNotSent(nghttp2_session*, const nghttp2_frame* frame, int, void* user) {
        if (frame->hd.type != NGHTTP2_HEADERS) return 0;
        auto* connection = static_cast<Http2Connection*>(user);
        const auto found = connection->_streams.find(frame->hd.stream_id);
        if (found == connection->_streams.end()) return 0;
        if (found->second.waiter) connection->_finish(found->second, Ending::Refused);
        connection->_streams.erase(found);
        return 0;
    }

    static int onFrame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
        // Streams under way are left alone: they still end through onClose or when the connection
        // breaks.
        if (frame->hd.type == NGHTTP2_GOAWAY) static_cast<Http2Connection*>(user)->_goingAway = true;
        return 0;
    }
};

Http2Connection::Http2Connection(const QString& host, int port, QSslConfiguration tls,
                                 std::chrono::milliseconds timeout, QNetworkCookieJar& cookies)
    : _authority(authorityOf(host, port)),
      _timeout(timeout),
      _cookies(cookies) {
    nghttp2_session_callbacks* callbacks = Callbacks::make();
    nghttp2_session_client_new(&_session, callbacks, this);
    // The session has its own copy of the table by now.
    nghttp2_session_callbacks_del(callbacks);
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_ENABLE_PUSH, 0},
        {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, kStreamWindow},
    };
    // Only queued here. No byte leaves before _onEncrypted allows it, so the settings stand ahead
    // of the first request.
    nghttp2_submit_settings(_session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
    // Stream 0 means the connection itself. Its window is not changed by the setting above, which
    // covers single streams only, and would otherwise hold back large answers.
    nghttp2_session_set_local_window_size(_session, NGHTTP2_FLAG_NONE, 0, kConnectionWindow);

    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { _onTimer(); });
    connect(&_socket, &QSslSocket::encrypted, this, [this] { _onEncrypted(); });
    connect(&_socket, &QSslSocket::readyRead, this, [this] { _onReadable(); });
    // One break can raise both this signal and the next; _breakOff ignores the second call.
    connect(&_socket, &QSslSocket::errorOccurred, this,
            [this] { _breakOff(_socket.errorString().toStdString()); });
    connect(&_socket, &QSslSocket::disconnected, this,
            [this] { _breakOff("Connection closed"); });
    // Has to be in place before connecting, since the protocol is agreed during the TLS handshake.
    tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, "http/1.1"});
    _socket.setSslConfiguration(tls);
    _socket.connectToHostEncrypted(host, static_cast<quint16>(port));
}

Http2Connection::~Http2Connection() {
    // Comes first, so that closing the socket cannot call back into an object that is being torn
    // down.
    _socket.disconnect(this);
    _timer.stop();
    for (auto& [id, stream] : _streams) {
        if (!stream.waiter) continue;
        // Tells the caller that no answer will come, as opposed to a failure of the network.
        stream.answer.aborted = true;
        _finish(stream, Ending::Answered);
    }
    _streams.clear();
    nghttp2_session_del(_session);
    // Whoever waits learns of the end now: nothing would resume them later.
    while (!_ready.empty()) {
        const std::coroutine_handle<> waiting = _ready.front();
        _ready.pop_front();
        waiting.resume();
    }
}

QCoro::Task<Http2Connection::Outcome> Http2Connection::send(HttpRequest request) {
    // The stream keeps a pointer to this waiter, so the coroutine's frame has to live until
    // _finish has run.
    Waiter waiter;
    _submit(request, waiter);
    co_return co_await waiter.ended();
}

void Http2Connection::_submit(const HttpRequest& request, Waiter& waiter) {
    // Sets `done` without a stream, so the caller goes on at once with Refused and can take
    // another connection.
    if (!open()) {
        waiter.outcome.ending = Ending::Refused;
        waiter.done = true;
        return;
    }
    const QUrl url = request.request.url();
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty()) path = "/";
    // The query belongs to :path in HTTP/2, so "/a" with the query "b=1" is sent as "/a?b=1".
    if (url.hasQuery()) path += '?' + url.query(QUrl::FullyEncoded).toUtf8();

    // Every name and value lives until the submit, which copies them.
    const QList<QByteArray> rawNames = request.request.rawHeaderList();
    std::vector<std::pair<QByteArray, QByteArray>> fields;
    fields.reserve(static_cast<std::size_t>(rawNames.size()));
    std::vector<nghttp2_nv> headers{
        header(":method", view(request.method)),
        header(":scheme", "https"),
        header(":authority", view(_authority)),
        header(":path", view(path)),
    };
    for (const QByteArray& name : rawNames) {
        QByteArray lower = name.toLower();
        if (connectionSpecific(lower)) continue;
        // HTTP/2 wants names in lower case. The converted copy is kept in `fields` because the
        // header entry only points at it.
        const auto& [field, value] =
            fields.emplace_back(std::move(lower), request.request.rawHeader(name));
        headers.push_back(header(view(field), view(value)));
    }
    QByteArray cookieLine;
    // All cookies that fit the address share one header, as in "a=1; b=2".
    for (const QNetworkCookie& cookie : _cookies.cookiesForUrl(url)) {
        if (!cookieLine.isEmpty()) cookieLine += "; ";
        cookieLine += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    if (!cookieLine.isEmpty()) headers.push_back(header("cookie", view(cookieLine)));
    // A POST with an empty body still announces a length of 0 and an upload, which ends at once; a
    // GET without a body has neither.
    const bool hasBody = !request.body.isEmpty() || request.method == "POST" ||
                         request.method == "PUT" || request.method == "PATCH";
    const QByteArray length = QByteArray::number(request.body.size());
    if (hasBody) headers.push_back(header("content-length", view(length)));

    nghttp2_data_provider upload{};
    upload.read_callback = &Callbacks::readUpload;
    // Only queues the request and gives it an id. No callback can ask for the stream before
    // _flush, so there is time to fill its entry below.
    const std::int32_t id = nghttp2_submit_request(_session, nullptr, headers.data(),
                                                   headers.size(), hasBody ? &upload : nullptr,
                                                   nullptr);
    if (id < 0) {
        // Out of stream ids: this connection is used up, another one takes the request.
        if (id == NGHTTP2_ERR_STREAM_ID_NOT_AVAILABLE) _goingAway = true;
        waiter.outcome.ending = Ending::Refused;
        waiter.done = true;
        return;
    }
    Stream& stream = _streams[id];
    stream.waiter = &waiter;
    stream.answer.url = url;
    stream.answer.http2 = true;
    // readUpload takes the body from here as the session asks for it, long after the caller's
    // request was read.
    stream.upload = request.body;
    stream.deadline = Clock::now() + _timeout;
    _armTimer();
    // Does nothing until HTTP/2 is agreed; _onEncrypted then sends what has gathered.
    _flush();
}

void Http2Connection::_onEncrypted() {
    if (_socket.sslConfiguration().nextNegotiatedProtocol() == QSslConfiguration::ALPNProtocolHTTP2) {
        // Has to be set before _flush, which returns at once without it. Settings and early
        // requests go out together here.
        _speaksHttp2 = true;
        _flush();
        return;
    }
    // Nothing was sent yet: every request goes again over the client that speaks HTTP/1.1.
    _closed = true;
    _socket.disconnect(this);
    _socket.abort();
    _timer.stop();
    for (auto& [id, stream] : _streams) _finish(stream, Ending::Declined);
    _streams.clear();
}

void Http2Connection::_onReadable() {
    const QByteArray bytes = _socket.readAll();
    if (!_speaksHttp2) return;
    const auto used = nghttp2_session_mem_recv(
        _session, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()));
    // A negative count means the session cannot continue, so the whole connection ends and not
    // just one stream.
    if (used < 0) {
        _breakOff(std::string("HTTP/2 error: ") + nghttp2_strerror(static_cast<int>(used)));
        return;
    }
    // Reading often creates something to send, such as acknowledgements and window updates, or
    // frees a place for a waiting request.
    _flush();
}

// One timer serves all streams: it ends those that are due and starts again for the nearest
// deadline left. With a timeout of 30 s and silent requests made at 0 s and 10 s, it fires at 30
// s, ends the first and waits another 10 s. A deadline moved by new data is noticed in the same
// way.
void Http2Connection::_onTimer() {
    const auto now = Clock::now();
    auto next = Clock::time_point::max();
    for (auto& [id, stream] : _streams) {
        if (!stream.waiter) continue;
        if (stream.deadline <= now) {
            // Tells the service to stop. The entry stays in _streams without a waiter, so late
            // data finds a stream to be dropped from.
            nghttp2_submit_rst_stream(_session, NGHTTP2_FLAG_NONE, id, NGHTTP2_CANCEL);
            stream.answer.timedOut = true;
            stream.answer.transportError = "Operation canceled";
            _finish(stream, Ending::Answered);
        } else {
            next = std::min(next, stream.deadline);
        }
    }
    if (next != Clock::time_point::max()) {
        // Rounded up, so 250.4 ms waits 251 ms and the timer does not fire just short of the
        // deadline.
        _timer.start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
    }
    // Kept out of the loop, because sending the resets can close streams and erase entries from
    // the map being walked.
    _flush();
}

void Http2Connection::_breakOff(const std::string& reason) {
    if (_closed) return;
    _closed = true;
    _timer.stop();
    for (auto& [id, stream] : _streams) {
        if (!stream.waiter) continue;
        // A request goes elsewhere only if HTTP/2 was running, nothing of its answer had arrived
        // and it had no body. A failed connection attempt is therefore reported with its reason,
        // and so is a request with a body, which the service may already have acted on.
        const bool again = _speaksHttp2 && !stream.received && stream.upload.isEmpty();
        if (!again) stream.answer.transportError = reason;
        _finish(stream, again ? Ending::Refused : Ending::Answered);
    }
    _streams.clear();
    // Aborting can raise `disconnected`; _closed is already set, so that call returns at once.
    _socket.abort();
}

void Http2Connection::_finish(Stream& stream, Ending ending) {
    // Cleared first, so that whatever the stream still brings is ignored and it cannot finish
    // twice.
    Waiter* waiter = std::exchange(stream.waiter, nullptr);
    waiter->outcome.ending = ending;
    waiter->outcome.answer = std::move(stream.answer);
    waiter->done = true;
    // The caller has not suspended yet; it will see `done` and take the outcome without waiting.
    if (!waiter->handle) return;
    _ready.push_back(waiter->handle);
    // Streams that end together share one queued call.
    if (_resumeQueued) return;
    _resumeQueued = true;
    // Resuming right here would let a caller use or delete the connection in the middle of a
    // session callback or a walk over _streams.
    QMetaObject::invokeMethod(this, [this] { _resumeReady(); }, Qt::QueuedConnection);
}

void Http2Connection::_flush() {
    if (!_speaksHttp2 || _closed) return;
    for (;;) {
        const std::uint8_t* data = nullptr;
        // Hands out the next piece, valid only until the following call; the socket takes its copy
        // in between. Callbacks such as onClose and onNotSent can run in here.
        const auto length = nghttp2_session_mem_send(_session, &data);
        if (length < 0) {
            _breakOff(std::string("HTTP/2 error: ") + nghttp2_strerror(static_cast<int>(length)));
            return;
        }
        if (length == 0) break;
        _socket.write(reinterpret_cast<const char*>(data), length);
    }
    // Told to go away and nothing left on either side.
    if (!nghttp2_session_want_read(_session) && !nghttp2_session_want_write(_session))
        _breakOff("Connection closed");
}

void Http2Connection::_armTimer() {
    // A timeout of zero means no limit. A timer already running is left as it is: all streams have
    // the same timeout, so it fires no later than the new one needs.
    if (_timeout.count() > 0 && !_timer.isActive()) _timer.start(_timeout);
}

void Http2Connection::_resumeReady() {
    // Cleared before anyone resumes, so a stream that ends meanwhile can queue a call of its own.
    _resumeQueued = false;
    const QPointer<Http2Connection> alive(this);
    while (!_ready.empty()) {
        const std::coroutine_handle<> waiting = _ready.front();
        // Taken off the list before resuming, so a connection deleted by that caller does not
        // resume it again from its destructor.
        _ready.pop_front();
        waiting.resume();
        // The resumed caller may have ended the connection, and the rest went with it.
        if (!alive) return;
    }
}

}  // namespace talvora

/*
 * Implements the client side of a WebSocket connection on top of a Qt TCP or TLS socket. open()
 * starts the transport, _onTransportReady sends the upgrade request, _readHandshake checks the
 * answer, and from then on _readFrames cuts the shared _buffer into frames for _onFrame. _state
 * decides which input still counts, and _closeTimer bounds each wait for the other side. An ending
 * that has to be announced goes through _finish, which calls the silent abort() and then emits
 * disconnected. Slots may abort or reopen the socket, so code that continues after an emit first
 * tests a guard taken from _current().
 */
#include "services/push/web_socket.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QtEndian>

#include <array>
#include <utility>

namespace talvora {
namespace {

// Opcodes from 0x8 up are control frames; _readFrames tells the two groups apart by that bit.
constexpr int kContinuation = 0x0;
constexpr int kText = 0x1;
constexpr int kBinary = 0x2;
constexpr int kClose = 0x8;
constexpr int kPing = 0x9;
constexpr int kPong = 0xA;

constexpr int kNormalClosure = 1000;
constexpr int kProtocolError = 1002;
// 1005 and 1006 describe an ending locally, without a status and without a close frame; they are
// not allowed inside a close frame.
constexpr int kNoStatus = 1005;
constexpr int kAbnormalClosure = 1006;
constexpr int kInvalidPayload = 1007;
constexpr int kMessageTooBig = 1009;

// A server that has not finished its response head by then is not speaking HTTP to us.
constexpr qsizetype kMaxResponseHead = 16 * 1024;
// A constant of RFC 6455: the server hashes it together with our key, which shows that it
// understood the upgrade request.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Bytes must be a multiple of 4. The array holds Bytes / 4 words, so asking for 6 would copy past
// its single word.
template <std::size_t Bytes>
QByteArray randomBytes() {
    // The system generator is used because frame masks have to be unpredictable.
    std::array<quint32, Bytes / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), Bytes);
}

// Network byte order for close codes and 16-bit lengths: 1000 becomes 0x03 0xE8. Values above
// 65535 would be cut off by the cast.
QByteArray bigEndian16(int value) {
    std::array<uchar, 2> bytes;
    qToBigEndian(static_cast<quint16>(value), bytes.data());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), 2);
}

// Compares whole list items, so "keep-alive, Upgrade" contains "upgrade" but "upgrade-x" does not.
bool hasToken(const QByteArray& list, const char* token) {
    for (const QByteArray& item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Headers the handshake writes itself; the request may not repeat or override them.
bool isHandshakeHeader(const QByteArray& name) {
    for (const char* own : {"host", "upgrade", "connection", "sec-websocket-key",
                            "sec-websocket-version", "sec-websocket-extensions"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Accepts 1000 to 1014 without the three reserved codes, and the 3000 to 4999 range left to
// libraries and applications. 1005, 1015 and 2000, for example, are protocol errors when received.
bool isValidReceivedCloseCode(int code) {
    if (code >= 3000 && code <= 4999) return true;
    return code >= 1000 && code <= 1014 && code != 1004 && code != kNoStatus &&
           code != kAbnormalClosure;
}

}  // namespace

WebSocket::WebSocket(qint64 maxMessageSize, QObject* parent)
    : QObject(parent), _maxMessageSize(maxMessageSize) {
    _closeTimer.setSingleShot(true);
    // Every timed ending goes straight to _finish, which does nothing if the connection has
    // already ended.
    connect(&_closeTimer, &QTimer::timeout, this, &WebSocket::_finish);
}

// abort() emits nothing, so destroying the socket does not announce a disconnection.
WebSocket::~WebSocket() { abort(); }

void WebSocket::setSslConfiguration(const QSslConfiguration& configuration) {
    _sslConfiguration = configuration;
}

void WebSocket::open(const QUrl& url) { open(QNetworkRequest(url)); }

void WebSocket::open(const QNetworkRequest& request) {
    // An earlier connection is dropped without a disconnected signal, and its pending guards and
    // timer lose their effect.
    abort();
    _request = request;
    // The code stays abnormal until a close frame arrives or a failure sets its own, so a
    // connection that simply breaks reports 1006.
    _closeCode = kAbnormalClosure;
    _errorString.clear();
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    if ((scheme != "ws" && scheme != "wss") || url.host().isEmpty()) {
        _state = State::Ending;
        _errorString = QStringLiteral("not a ws:// or wss:// address");
        // Reported from the loop, like every other failure: callers set up after open() returns.
        QMetaObject::invokeMethod(
            this,
            [this, current = _current()] {
                // If abort() or another open() came before the loop ran this, the report belongs
                // to a past attempt and is discarded.
                if (!current) return;
                emit errorOccurred(QAbstractSocket::UnsupportedSocketOperationError);
                if (current) _finish();
            },
            Qt::QueuedConnection);
        return;
    }
    _state = State::Connecting;
    const bool secure = scheme == "wss";
    if (secure) {
        auto* socket = new QSslSocket(this);
        if (_sslConfiguration) socket->setSslConfiguration(*_sslConfiguration);
        // With TLS the transport is ready only once encryption is up; starting on connected would
        // send the request before that.
        connect(socket, &QSslSocket::encrypted, this, &WebSocket::_onTransportReady);
        _socket = socket;
    } else {
        _socket = new QTcpSocket(this);
        connect(_socket, &QTcpSocket::connected, this, &WebSocket::_onTransportReady);
    }
    connect(_socket, &QTcpSocket::readyRead, this, &WebSocket::_onReadyRead);
    connect(_socket, &QTcpSocket::errorOccurred, this, &WebSocket::_onSocketError);
    connect(_socket, &QTcpSocket::disconnected, this, &WebSocket::_onSocketDisconnected);
    // Without a port in the address the scheme's default applies, 443 for wss and 80 for ws.
    const auto port = static_cast<quint16>(url.port(secure ? 443 : 80));
    if (secure) {
        static_cast<QSslSocket*>(_socket)->connectToHostEncrypted(url.host(), port);
    } else {
        _socket->connectToHost(url.host(), port);
    }
}

// Ends the connection in order where one exists. Calling it again while closing, or when already
// ended, does nothing.
void WebSocket::close() {
    if (_state == State::Connecting || _state == State::Handshaking) {
        _dropTransport();
        _state = State::Ending;
        // No close frame can be sent before the upgrade is done. The zero timer delivers
        // disconnected from the loop instead of from inside close().
        _closeTimer.start(0);
        return;
    }
    if (_state != State::Open) return;
    _writeFrame(kClose, bigEndian16(kNormalClosure));
    _state = State::Closing;
    // The server answers with its own close frame; if it does not, the timer ends the connection
    // anyway.
    _closeTimer.start(_closeTimeout);
}

void WebSocket::abort() {
    // A new attempt number outdates the guards handed out before, which is how code suspended in
    // an emit learns that its connection is gone.
    ++_attempt;
    _closeTimer.stop();
    _dropTransport();
    _state = State::Closed;
    _buffer.clear();
    _message.clear();
    _messageOpcode.reset();
    _messageSize = 0;
}

void WebSocket::sendTextMessage(const QString& message) {
    // Text sent before the handshake is done or after closing has begun is dropped silently;
    // nothing is queued for later.
    if (_state == State::Open) _writeFrame(kText, message.toUtf8());
}

// Sends the upgrade request. Path, query and host are taken in encoded form, so they fit on their
// header lines as they are.
void WebSocket::_onTransportReady() {
    if (_state != State::Connecting) return;
    const QUrl url = _request.url();
    QByteArray resource = url.path(QUrl::FullyEncoded).toUtf8();
    if (resource.isEmpty()) resource = "/";
    if (url.hasQuery()) resource += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 host comes from QUrl without its brackets, but the Host header needs them: ::1
    // becomes [::1].
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme().toLower() == "wss" ? 443 : 80;
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());

    // 16 fresh random bytes for each attempt; the key is kept because _readHandshake computes the
    // expected answer from it.
    _key = randomBytes<16>().toBase64();
    QByteArray head =
        "GET " + resource + " HTTP/1.1\r\nHost: " + host +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + _key +
        "\r\nSec-WebSocket-Version: 13\r\n";
    for (const QByteArray& name : _request.rawHeaderList()) {
        const QByteArray value = _request.rawHeader(name);
        // A line break would let a header value write headers of its own.
        const bool breaksLine = name.contains('\r') || name.contains('\n') ||
                                value.contains('\r') || value.contains('\n');
        if (isHandshakeHeader(name) || breaksLine) continue;
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    _state = State::Handshaking;
    _socket->write(head);
}

void WebSocket::_onReadyRead() {
    const QByteArray bytes = _socket->readAll();
    // Once the connection is ending, incoming bytes are still read off the transport but thrown
    // away. Closing still counts, since the server's close frame has to be recognised.
    if (_state != State::Handshaking && _state != State::Open && _state != State::Closing) return;
    _buffer += bytes;
    // Frames can arrive in the same packet as the response head, so a finished handshake goes
    // straight on to the frames.
    if (_state == State::Handshaking && !_readHandshake()) return;
    _readFrames();
}

// Returns true only when the upgrade is complete and the connection survived the connected signal.
// False means wait for more bytes or stop.
bool WebSocket::_readHandshake() {
    const qsizetype end = _buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // The limit applies while the end of the head is missing, so a peer that never finishes it
        // cannot make the buffer grow without bound.
        if (_buffer.size() > kMaxResponseHead) _failHandshake("the response head is too large");
        return false;
    }
    const QList<QByteArray> lines = _buffer.left(end).split('\n');
    // The head and its four-byte terminator go; what remains already belongs to the first frames.
    _buffer.remove(0, end + 4);

    // "HTTP/1.1 101 Switching Protocols" splits into the version, the code "101" and words that
    // are ignored. Trimming removes the carriage return that splitting at line feeds left behind.
    const QList<QByteArray> status = lines[0].trimmed().split(' ');
    bool numeric = false;
    const int code = status.size() >= 2 ? status[1].toInt(&numeric) : 0;
    if (!status[0].startsWith("HTTP/1.") || !numeric) {
        _failHandshake("not an HTTP response");
        return false;
    }
    if (code != 101) {
        _failHandshake(QStringLiteral("HTTP %1").arg(code));
        return false;
    }
    QByteArray upgrade, connection, accept, extensions, protocol;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a colon, or with nothing in front of it, are skipped rather than failing
        // the handshake.
        if (colon <= 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        // Repeated headers read as one comma-separated list.
        auto add = [&value](QByteArray& to) { to += (to.isEmpty() ? "" : ",") + value; };
        if (name == "upgrade") add(upgrade);
        if (name == "connection") add(connection);
        if (name == "sec-websocket-accept") add(accept);
        if (name == "sec-websocket-extensions") add(extensions);
        if (name == "sec-websocket-protocol") add(protocol);
    }
    if (!hasToken(upgrade, "websocket") || !hasToken(connection, "upgrade")) {
        _failHandshake("the server did not upgrade to WebSocket");
        return false;
    }
    const QByteArray expected =
        QCryptographicHash::hash(_key + kAcceptGuid, QCryptographicHash::Sha1).toBase64();
    // Compared as a whole, so a repeated accept header, joined by a comma, does not pass either.
    if (accept != expected) {
        _failHandshake("bad Sec-WebSocket-Accept");
        return false;
    }
    // Neither was offered, and an extension would change what the frames mean.
    if (!extensions.isEmpty()) {
        _failHandshake("the server chose an extension");
        return false;
    }
    if (!protocol.isEmpty() && !_request.hasRawHeader("Sec-WebSocket-Protocol")) {
        _failHandshake("the server chose a subprotocol");
        return false;
    }
    // The state is set before the signal, so a slot of connected can send at once.
    _state = State::Open;
    const Current current = _current();
    emit connected();
    return static_cast<bool>(current);
}

// Takes complete frames off the front of _buffer. The checks need only the header, so a bad frame
// fails the connection before its payload is awaited.
void WebSocket::_readFrames() {
    qsizetype position = 0;
    while (_state == State::Open || _state == State::Closing) {
        const auto* data = reinterpret_cast<const uchar*>(_buffer.constData()) + position;
        const qsizetype available = _buffer.size() - position;
        if (available < 2) break;
        const bool final = data[0] & 0x80;
        const int opcode = data[0] & 0x0F;
        quint64 length = data[1] & 0x7F;
        // The seven-bit length also selects the header size: up to 125 it takes 2 bytes, 126
        // announces 4 and 127 announces 10.
        const qsizetype headerSize = length == 127 ? 10 : length == 126 ? 4 : 2;
        if (available < headerSize) break;
        if (length == 126) length = qFromBigEndian<quint16>(data + 2);
        if (length == 127) length = qFromBigEndian<quint64>(data + 2);

        // These bits belong to extensions, and the handshake refuses any the server chooses, so a
        // set bit has no meaning here.
        if (data[0] & 0x70) {
            return _failConnection(kProtocolError, "protocol error: reserved bits set");
        }
        if (data[1] & 0x80) {
            return _failConnection(kProtocolError,
                                   "protocol error: a masked frame from the server");
        }
        // With the top bit set, the length would turn negative in the signed casts below.
        if (length >> 63) {
            return _failConnection(kProtocolError, "protocol error: bad frame length");
        }
        // Control frames may arrive between the fragments of a message, so they have rules of
        // their own and leave the message state untouched.
        if (opcode & 0x8) {
            if (opcode != kClose && opcode != kPing && opcode != kPong) {
                return _failConnection(kProtocolError,
                                       QStringLiteral("protocol error: opcode %1").arg(opcode));
            }
            if (length > 125) {
                return _failConnection(kProtocolError,
                                       "protocol error: a control frame over 125 bytes");
            }
            if (!final) {
                return _failConnection(kProtocolError,
                                       "protocol error: a fragmented control frame");
            }
        } else {
            if (opcode != kContinuation && opcode != kText && opcode != kBinary) {
                return _failConnection(kProtocolError,
                                       QStringLiteral("protocol error: opcode %1").arg(opcode));
            }
            // A continuation needs a message in progress, and a text or binary frame needs none;
            // comparing the two conditions catches both violations.
            if ((opcode == kContinuation) != _messageOpcode.has_value()) {
                return _failConnection(
                    kProtocolError, opcode == kContinuation
                                        ? "protocol error: a continuation outside a message"
                                        : "protocol error: a new message inside a fragmented one");
            }
            // Checked on the header: an announced length is never buffered before it is allowed.
            if (length > static_cast<quint64>(_maxMessageSize - _messageSize)) {
                return _failConnection(
                    kMessageTooBig,
                    QStringLiteral("a message over the %1-byte limit").arg(_maxMessageSize));
            }
        }
        // The payload is not complete yet. position still points at this frame's header, which is
        // parsed again when more bytes arrive.
        if (static_cast<quint64>(available - headerSize) < length) break;
        QByteArray payload = _buffer.mid(position + headerSize, static_cast<qsizetype>(length));
        position += headerSize + static_cast<qsizetype>(length);
        // On false, a slot may have cleared or refilled _buffer, so position no longer applies and
        // the removal below must not run.
        if (!_onFrame(opcode, final, std::move(payload))) return;
    }
    // Consumed frames are removed together at the end; an incomplete one moves to the front of the
    // buffer.
    _buffer.remove(0, position);
}

// Handles one checked frame and returns false when the read loop has to stop, because the
// connection is ending or a slot replaced it.
bool WebSocket::_onFrame(int opcode, bool final, QByteArray payload) {
    if (opcode == kPing) {
        // After our own close frame nothing more may be sent, so a ping that arrives while closing
        // goes unanswered.
        if (_state == State::Open) _writeFrame(kPong, payload);
        return true;
    }
    if (opcode == kPong) return true;
    if (opcode == kClose) {
        _onClose(payload);
        return false;
    }
    // The first frame fixes the type of the message; continuations carry none and are judged by
    // the stored one.
    if (opcode != kContinuation) _messageOpcode = opcode;
    _messageSize += payload.size();
    // Binary messages count towards the limit but are not kept, and no signal is emitted for them.
    if (*_messageOpcode == kText) _message += payload;
    if (!final) return true;

    const bool text = *_messageOpcode == kText;
    _messageOpcode.reset();
    _messageSize = 0;
    // The message state is emptied before the signal, so nothing of this message is left when the
    // next one begins.
    const QByteArray bytes = std::exchange(_message, {});
    if (!text) return true;
    // Decoding waits for the whole message because a character may be split between fragments.
    // Stateless makes a character cut off at the very end an error, and the other flag keeps a
    // leading byte order mark as text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString message = decoder(bytes);
    if (decoder.hasError()) {
        _failConnection(kInvalidPayload, "invalid UTF-8 in a text message");
        return false;
    }
    const Current current = _current();
    emit textMessageReceived(message);
    return static_cast<bool>(current);
}

// Takes the server's close frame, either as the start of a closing or as the answer to ours. An
// empty payload is valid and is recorded as 1005.
void WebSocket::_onClose(const QByteArray& payload) {
    int code = kNoStatus;
    if (payload.size() == 1) {
        return _failConnection(kProtocolError, "protocol error: a close frame of one byte");
    }
    if (payload.size() >= 2) {
        code = qFromBigEndian<quint16>(payload.constData());
        if (!isValidReceivedCloseCode(code)) {
            return _failConnection(kProtocolError,
                                   QStringLiteral("protocol error: close code %1").arg(code));
        }
    }
    _closeCode = code;
    if (_state == State::Open) {
        // The echo repeats the two code bytes without the reason text. For 1005 it stays empty,
        // since that code may not be sent.
        _writeFrame(kClose, code == kNoStatus ? QByteArray() : payload.left(2));
    }
    // Ending is set before disconnectFromHost(), so the transport's disconnected signal counts as
    // a clean end and not as a lost connection.
    _state = State::Ending;
    _closeTimer.start(_closeTimeout);
    // The server closes its side first as a rule; ending ours once the echo is out costs nothing.
    _socket->disconnectFromHost();
}

void WebSocket::_failHandshake(const QString& reason) {
    _errorString = "handshake failed: " + reason;
    // In this state a close() from the error slot has no effect, and _finish still announces the
    // end afterwards.
    _state = State::Ending;
    const Current current = _current();
    emit errorOccurred(QAbstractSocket::ConnectionRefusedError);
    if (current) _finish();
}

// Reports a broken rule of the open connection. The new state stops the frame loop and discards
// later input; disconnected follows when the server hangs up or the timer runs out.
void WebSocket::_failConnection(int closeCode, const QString& reason) {
    _errorString = reason;
    _closeCode = closeCode;
    if (_state == State::Open) _writeFrame(kClose, bigEndian16(closeCode));
    _state = State::Ending;
    // The server ends the connection once it has our close frame; closing first could turn
    // its unread bytes into a reset that loses the frame on the way.
    _closeTimer.start(_closeTimeout);
    emit errorOccurred(QAbstractSocket::UnknownSocketError);
}

void WebSocket::_onSocketError(QAbstractSocket::SocketError error) {
    // The end of the stream is judged by _onSocketDisconnected, which knows whether it was clean.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    // An ending is already under way, so a transport error only completes it and is not reported
    // as a failure.
    if (_state == State::Closing || _state == State::Ending) return _finish();
    _errorString = _socket->errorString();
    const Current current = _current();
    emit errorOccurred(error);
    if (current) _finish();
}

// What the end of the stream means depends on the state: a failed handshake before the upgrade, an
// error while open, and the expected conclusion once closing has begun.
void WebSocket::_onSocketDisconnected() {
    if (_state == State::Connecting || _state == State::Handshaking) {
        return _failHandshake("the server closed the connection");
    }
    if (_state == State::Open) {
        _errorString = QStringLiteral("the connection ended without a close frame");
        const Current current = _current();
        emit errorOccurred(QAbstractSocket::RemoteHostClosedError);
        if (!current) return;
    }
    _finish();
}

// Writes the payload as one final frame, so outgoing messages are never fragmented.
void WebSocket::_writeFrame(int opcode, const QByteArray& payload) {
    const qsizetype size = payload.size();
    QByteArray frame;
    // The largest header takes 14 bytes: 2 fixed, 8 of length and 4 of mask.
    frame.reserve(size + 14);
    frame += static_cast<char>(0x80 | opcode);
    // The shortest length form is chosen: 125 fits in the second byte, while 300 is written as 126
    // followed by 0x01 0x2C. The 0x80 beside the length marks the frame as masked.
    if (size < 126) {
        frame += static_cast<char>(0x80 | size);
    } else if (size <= 0xFFFF) {
        frame += static_cast<char>(0x80 | 126);
        frame += bigEndian16(static_cast<int>(size));
    } else {
        std::array<uchar, 8> length;
        qToBigEndian(static_cast<quint64>(size), length.data());
        frame += static_cast<char>(0x80 | 127);
        frame.append(reinterpret_cast<const char*>(length.data()), 8);
    }
    // Frames from a client must be masked, with a new mask for each. It is sent in clear ahead of
    // the payload so that the server can undo it.
    const QByteArray mask = randomBytes<4>();
    frame += mask;
    const qsizetype start = frame.size();
    frame += payload;
    char* masked = frame.data() + start;
    for (qsizetype i = 0; i < size; ++i) masked[i] ^= mask[i % 4];
    _socket->write(frame);
}

// abort() sets Closed, so of several triggers, such as a timer and a transport signal, only the
// first one emits disconnected. Close code and error text survive abort() and can still be read in
// the slot.
void WebSocket::_finish() {
    if (_state == State::Closed) return;
    abort();
    emit disconnected();
}

void WebSocket::_dropTransport() {
    if (!_socket) return;
    // The signals are cut first, because aborting the transport would otherwise call back into
    // _onSocketDisconnected.
    _socket->disconnect(this);
    _socket->abort();
    // This may run inside one of the transport's own signals, where deleting it directly would
    // destroy an object still in use.
    _socket->deleteLater();
    _socket = nullptr;
}

}  // namespace talvora

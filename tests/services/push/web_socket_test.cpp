/*
 * Drives the WebSocket client over real loopback connections, first against Qt's own server and
 * then against a server that plays back hand-built bytes. The Qt peer covers text, pings and
 * closing between two working ends; the scripted one covers broken frames, refused handshakes and
 * a close that nobody answers. A Recorder is attached before open() so that no signal is missed,
 * the loop is spun until an awaited state is reached, and the recorded signals, close codes and
 * bytes are compared after that. The servers live in the test's own thread, so they make progress
 * only while the loop runs.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <optional>
#include <set>

#include "services/push/web_socket.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;

// What the client signalled.
struct Recorder {
    // The handlers point at this very object, so a copy of a recorder would not receive anything.
    explicit Recorder(WebSocket& socket) {
        QObject::connect(&socket, &WebSocket::connected, [this] { connected = true; });
        QObject::connect(&socket, &WebSocket::textMessageReceived,
                         [this](const QString& message) { messages.push_back(message); });
        QObject::connect(&socket, &WebSocket::disconnected, [this] { ++disconnects; });
        // The text is read at the moment of the signal, so it is the one that belonged to this
        // error even if the socket's state changes later.
        QObject::connect(&socket, &WebSocket::errorOccurred,
                         [this, &socket] { errors.push_back(socket.errorString()); });
    }
    bool connected = false;
    std::vector<QString> messages;
    // Counted rather than flagged, so that a second signal for the same ending shows up.
    int disconnects = 0;
    std::vector<QString> errors;
};

// A real server on loopback; keeps the one connection it accepts.
struct Peer {
    Peer() {
        // Port 0 lets the system choose a free port, and url() reads the chosen one back.
        // Listening must therefore come before url() is called.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            socket->setParent(&server);  // handed over without an owner
            QObject::connect(socket, &QWebSocket::textMessageReceived,
                             [this](const QString& message) { received.push_back(message); });
            QObject::connect(socket, &QWebSocket::pong, [this](quint64, const QByteArray& payload) {
                pongs.push_back(payload);
            });
            // The optional stays empty until the connection has ended, so has_value() also tells a
            // waiting test that the peer noticed the end.
            QObject::connect(socket, &QWebSocket::disconnected,
                             [this] { closeCode = socket->closeCode(); });
        });
    }
    QUrl url() const {
        return QUrl(
            QStringLiteral("ws://127.0.0.1:%1/app/key?protocol=7").arg(server.serverPort()));
    }
    QWebSocketServer server{"peer", QWebSocketServer::NonSecureMode};
    // Null until a connection has been accepted, and null again if the socket is deleted. Tests
    // wait for it before they dereference it.
    QPointer<QWebSocket> socket;
    std::vector<QString> received;
    std::vector<QByteArray> pongs;
    std::optional<int> closeCode;
};

TEST(WebSocket, ExchangesTextOfEverySizeWithAPeer) {
    Peer peer;
    WebSocket client;
    Recorder seen(client);
    QNetworkRequest request(peer.url());
    request.setRawHeader("Origin", "https://origin.test");
    client.open(request);
    // The two ends finish the handshake in separate turns of the loop, so the client's signal
    // alone would not prove that peer.socket is set.
    ASSERT_TRUE(test::spinUntil([&] { return seen.connected && peer.socket; }));
    EXPECT_TRUE(client.isValid());
    EXPECT_EQ(peer.socket->requestUrl().path(), "/app/key");
    EXPECT_EQ(QUrlQuery(peer.socket->requestUrl()).queryItemValue("protocol"), "7");
    EXPECT_EQ(peer.socket->origin(), "https://origin.test");

    // One length field of each size: 7 bits, 16 bits and 64 bits (about 1 MB, multi-byte text).
    const std::vector<QString> messages = {"hi", QString(300, 'a'),
                                           QString("päivää ✓ 😀 ").repeated(60000)};
    // The payloads take 2, 300 and 1,140,000 bytes: the last text is 19 bytes in UTF-8, repeated
    // 60000 times. Each goes both ways, so the client has to write and read every length form.
    for (const QString& message : messages) {
        client.sendTextMessage(message);
        peer.socket->sendTextMessage(message);
    }
    // Both directions are waited for, since either may finish first. The vector comparisons below
    // then check order as well as content.
    ASSERT_TRUE(test::spinUntil(
        [&] { return peer.received.size() == 3 && seen.messages.size() == 3; }, 10000));
    EXPECT_EQ(peer.received, messages);
    EXPECT_EQ(seen.messages, messages);
    EXPECT_TRUE(seen.errors.empty());
}

TEST(WebSocket, AnswersThePeersPingWithItsPayload) {
    Peer peer;
    WebSocket client;
    Recorder seen(client);
    client.open(peer.url());
    ASSERT_TRUE(test::spinUntil([&] { return seen.connected && peer.socket; }));
    peer.socket->ping("are you there");
    // The pong hands back the payload the client returned, so the comparison proves an exact echo
    // and not merely some answer.
    ASSERT_TRUE(test::spinUntil([&] { return !peer.pongs.empty(); }));
    EXPECT_EQ(peer.pongs, std::vector<QByteArray>{"are you there"});
}

TEST(WebSocket, EndsOnceWhicheverSideCloses) {
    struct Case {
        const char* name;
        std::function<void(WebSocket&, QWebSocket&)> end;
        // An abort expects 0: the caller who drops the connection is not told of it by a signal,
        // unlike one who calls close().
        int disconnects;
        // An empty optional here or in the next field means that the code is not checked for that
        // case.
        std::optional<int> closeCode;      // what the client reports
        std::optional<int> peerCloseCode;  // what the peer saw
    };
    const Case cases[] = {
        // A code the peer's enumeration names: casting 4001 into it is undefined.
        {"the peer closes",
         [](WebSocket&, QWebSocket& peer) { peer.close(QWebSocketProtocol::CloseCodePolicyViolated); },
         1, 1008, std::nullopt},
        {"the client closes", [](WebSocket& client, QWebSocket&) { client.close(); }, 1, 1000,
         1000},
        {"the client aborts", [](WebSocket& client, QWebSocket&) { client.abort(); }, 0,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer;
        WebSocket client;
        Recorder seen(client);
        client.open(peer.url());
        ASSERT_TRUE(test::spinUntil([&] { return seen.connected && peer.socket; }));
        c.end(client, *peer.socket);
        // In the abort case the count is 0 from the start, so the peer's close code is what shows
        // that the connection ended. Draining afterwards gives a surplus signal time to arrive
        // before the count is compared again.
        ASSERT_TRUE(test::spinUntil(
            [&] { return peer.closeCode.has_value() && seen.disconnects == c.disconnects; }));
        test::drainEvents();
        EXPECT_FALSE(client.isValid());
        EXPECT_EQ(seen.disconnects, c.disconnects);
        // The streamed part is evaluated only when the check fails, which is when errors[0]
        // exists.
        EXPECT_TRUE(seen.errors.empty()) << seen.errors[0].toStdString();
        if (c.closeCode) {
            EXPECT_EQ(client.closeCode(), *c.closeCode);
        }
        if (c.peerCloseCode) {
            EXPECT_EQ(*peer.closeCode, *c.peerCloseCode);
        }
    }
}

// The fixed string of the WebSocket handshake that a server appends to the client's key before
// hashing it.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// A server frame; `announced` overrides the length field (the payload then need not follow).
QByteArray frame(uchar first, const QByteArray& payload, qsizetype announced = -1) {
    const qsizetype length = announced < 0 ? payload.size() : announced;
    // The first byte holds the final-fragment bit, the reserved bits and the opcode: 0x81 is a
    // whole text message, 0x01 opens a fragmented one, 0x80 ends it, 0x88 closes and 0x89 pings.
    QByteArray bytes(1, static_cast<char>(first));
    // Lengths up to 125 fit the second byte. Longer ones put 126 there and follow with two bytes,
    // high one first: 300 becomes 0x01 0x2C. The mask bit stays clear, as it must in frames from a
    // server.
    if (length < 126) {
        bytes += static_cast<char>(length);
    } else {
        bytes += static_cast<char>(126);
        bytes += static_cast<char>(length >> 8);
        bytes += static_cast<char>(length & 0xFF);
    }
    return bytes + payload;
}

// RawPeer replaces {accept} once it has read the client's key. A script without the placeholder
// goes out unchanged, which is how a wrong accept value is sent.
const QByteArray kUpgrade =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: {accept}\r\n\r\n";

// A loopback server that answers the handshake with a script of raw bytes, one byte per turn of
// the loop, for what a real server never sends. Reads back the client's frames and ends the
// connection on the client's close frame.
class RawPeer : public QObject {
public:
    RawPeer(QByteArray script, bool dropAfterScript, bool answersClose = true)
        : _script(std::move(script)),
          _dropAfterScript(dropAfterScript),
          _answersClose(answersClose) {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            _socket = _server.nextPendingConnection();
            connect(_socket, &QTcpSocket::readyRead, this, [this] { _read(); });
        });
    }
    QUrl url() const {
        return QUrl(
            QStringLiteral("ws://127.0.0.1:%1/app/key?protocol=7").arg(_server.serverPort()));
    }
    // Only the first colon splits a line, so a Host value keeps its port. Trimming takes off the
    // carriage return left by the split, and a missing header gives an empty result.
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : request.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0) {
                return line.mid(colon + 1).trimmed();
            }
        }
        return {};
    }

    // Empty until the whole request head has arrived; _read() uses that to tell the handshake from
    // the frames after it.
    QByteArray request;
    std::vector<std::string> sent;  // the client's frames: "pong:<payload>", "close:<code>"
    // Repeated keys collapse in the set, so its size equals the frame count only if no key was
    // used twice.
    std::set<QByteArray> maskKeys;
    int frames = 0;

private:
    void _read() {
        // A read may deliver half a frame or several at once, so bytes gather here and are removed
        // only once a complete unit has been understood.
        _buffer += _socket->readAll();
        if (request.isEmpty()) {
            const qsizetype end = _buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            // This has to be set before header() is called, because header() searches it. Bytes
            // behind the blank line stay in the buffer as frames.
            request = _buffer.left(end + 4);
            _buffer.remove(0, end + 4);
            const QByteArray key = header("Sec-WebSocket-Key");
            _script.replace(
                "{accept}",
                QCryptographicHash::hash(key + kAcceptGuid, QCryptographicHash::Sha1).toBase64());
            // Writing starts after the accept value is in place, since the script must not change
            // length once _written counts into it.
            _writeNext();
        }
        // The client sends only short control frames here.
        while (_buffer.size() >= 2) {
            const int opcode = _buffer[0] & 0x0F;
            if (!(_buffer[1] & 0x80)) {
                sent.push_back("unmasked");
                _buffer.clear();
                return;
            }
            const int length = _buffer[1] & 0x7F;
            // A masked frame takes 2 header bytes, 4 key bytes and the payload. An incomplete one
            // waits in the buffer for the next read.
            if (_buffer.size() < 6 + length) return;
            const QByteArray key = _buffer.mid(2, 4);
            QByteArray payload = _buffer.mid(6, length);
            for (int i = 0; i < length; ++i) payload[i] = payload[i] ^ key[i % 4];
            _buffer.remove(0, 6 + length);
            maskKeys.insert(key);
            ++frames;
            if (opcode == 0xA) {
                sent.push_back("pong:" + payload.toStdString());
            } else if (opcode == 0x8) {
                // The casts keep a high byte from being sign-extended: 0x03 0xE8 gives 3 * 256 +
                // 232 = 1000. A close without a code is recorded as "close:".
                const int code =
                    payload.size() >= 2 ? (uchar(payload[0]) << 8) | uchar(payload[1]) : 0;
                sent.push_back("close:" + (code ? std::to_string(code) : std::string()));
                if (_answersClose) _socket->disconnectFromHost();
            } else {
                sent.push_back("opcode " + std::to_string(opcode));
            }
        }
    }
    void _writeNext() {
        // The client may have ended the connection between two turns, for instance after rejecting
        // a frame halfway through the script, so the state is checked before each byte.
        if (!_socket || _socket->state() != QAbstractSocket::ConnectedState) return;
        if (_written == _script.size()) {
            if (_dropAfterScript) _socket->disconnectFromHost();
            return;
        }
        _socket->write(_script.mid(_written++, 1));
        _socket->flush();
        // Returning to the loop lets the client read the byte before the next one is written. With
        // this object as context, the timer does not fire after the peer is gone.
        QTimer::singleShot(0, this, [this] { _writeNext(); });
    }

    QTcpServer _server;
    QPointer<QTcpSocket> _socket;
    QByteArray _script;
    bool _dropAfterScript;
    bool _answersClose;
    QByteArray _buffer;
    qsizetype _written = 0;
};

TEST(WebSocket, ReadsRawServerScriptsPieceByPiece) {
    struct Case {
        const char* name;
        QByteArray script;
        bool dropAfterScript;
        std::vector<QString> messages;
        std::vector<std::string> sent;
        // When the client rejects a frame it reports the code it sent. 1005 stands for a close
        // frame without a code and 1006 for an ending without a close frame; neither travels on
        // the wire.
        int closeCode;
        const char* error;  // a part of errorString, or empty for none
    };
    const QByteArray longText(300, 'x');
    // One byte more than a control frame may carry.
    const QByteArray longControl(126, 'p');
    const QByteArray half(600, 'h');
    // clang-format off
    const Case cases[] = {
        {"whole messages, binary dropped",
         kUpgrade + frame(0x81, "hello") + frame(0x81, "wörld ✓") + frame(0x82, "\x01\x02") +
             frame(0x81, longText) + frame(0x88, "\x03\xE8"), false,
         {"hello", "wörld ✓", QString(longText)}, {"close:1000"}, 1000, ""},
        {"fragments around a ping",
         kUpgrade + frame(0x01, "Hel") + frame(0x89, "p1") + frame(0x00, "lo ") +
             frame(0x80, "there") + frame(0x88, ""), false,
         {"Hello there"}, {"pong:p1", "close:"}, 1005, ""},
        {"dropped without a close", kUpgrade + frame(0x81, "x"), true,
         {"x"}, {}, 1006, "without a close frame"},
        {"invalid UTF-8", kUpgrade + frame(0x81, "\xC0\xAF"), false,
         {}, {"close:1007"}, 1007, "UTF-8"},
        {"a reserved bit", kUpgrade + frame(0xC1, "x"), false,
         {}, {"close:1002"}, 1002, "reserved bits"},
        {"a masked server frame", kUpgrade + QByteArray("\x81\x81\x01\x02\x03\x04\x79", 7), false,
         {}, {"close:1002"}, 1002, "masked"},
        {"a control frame over 125 bytes", kUpgrade + frame(0x89, longControl), false,
         {}, {"close:1002"}, 1002, "125 bytes"},
        {"a continuation outside a message", kUpgrade + frame(0x80, "x"), false,
         {}, {"close:1002"}, 1002, "continuation"},
        {"one frame over the limit", kUpgrade + frame(0x81, {}, 2048), false,
         {}, {"close:1009"}, 1009, "1024-byte limit"},
        {"fragments over the limit together",
         kUpgrade + frame(0x01, half) + frame(0x80, half), false,
         {}, {"close:1009"}, 1009, "1024-byte limit"},
        {"not 101", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", false,
         {}, {}, 1006, "handshake failed: HTTP 403"},
        {"a wrong accept",
         QByteArray(kUpgrade).replace("{accept}", "x3JJHMbDL1EzLkh9GBhXDw=="), false,
         {}, {}, 1006, "handshake failed: bad Sec-WebSocket-Accept"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(c.script, c.dropAfterScript);
        // The limit is 1024 bytes. A header announcing 2048 has to be refused without its payload,
        // which never comes, and two fragments of 600 pass singly but make 1200 together.
        WebSocket client(1024);
        Recorder seen(client);
        client.open(peer.url());
        ASSERT_TRUE(test::spinUntil([&] { return seen.disconnects > 0; }));
        test::drainEvents();
        EXPECT_EQ(seen.disconnects, 1);
        EXPECT_FALSE(client.isValid());
        EXPECT_EQ(seen.messages, c.messages);
        EXPECT_EQ(peer.sent, c.sent);
        EXPECT_EQ(static_cast<int>(peer.maskKeys.size()), peer.frames) << "a fresh key per frame";
        EXPECT_EQ(client.closeCode(), c.closeCode);
        if (*c.error) {
            ASSERT_EQ(seen.errors.size(), 1u);
            EXPECT_TRUE(seen.errors[0].contains(c.error)) << seen.errors[0].toStdString();
        } else {
            EXPECT_TRUE(seen.errors.empty()) << seen.errors[0].toStdString();
        }

        // The request is checked in every case, the refused handshakes included, because it is
        // sent before the server answers anything.
        EXPECT_TRUE(peer.request.startsWith("GET /app/key?protocol=7 HTTP/1.1\r\n"));
        EXPECT_EQ(peer.header("Host"), "127.0.0.1:" + QByteArray::number(peer.url().port()));
        EXPECT_EQ(peer.header("Upgrade"), "websocket");
        EXPECT_EQ(peer.header("Connection"), "Upgrade");
        EXPECT_EQ(peer.header("Sec-WebSocket-Version"), "13");
        EXPECT_EQ(QByteArray::fromBase64(peer.header("Sec-WebSocket-Key")).size(), 16);
    }
}

TEST(WebSocket, AnUnansweredCloseEndsAfterTheTimeout) {
    RawPeer peer(kUpgrade, false, /*answersClose=*/false);
    WebSocket client;
    // Short, because the test has to sit through the whole timeout: this peer records the close
    // frame but leaves the connection open.
    client.setCloseTimeout(50ms);
    Recorder seen(client);
    client.open(peer.url());
    ASSERT_TRUE(test::spinUntil([&] { return seen.connected; }));
    client.close();
    ASSERT_TRUE(test::spinUntil([&] { return seen.disconnects > 0; }));
    test::drainEvents();
    EXPECT_EQ(seen.disconnects, 1);
    EXPECT_EQ(peer.sent, std::vector<std::string>{"close:1000"});
    // The client sent 1000 but got no close frame back, so it reports 1006. Running into the
    // timeout does not count as an error.
    EXPECT_EQ(client.closeCode(), 1006);
    EXPECT_TRUE(seen.errors.empty());
}

}  // namespace
}  // namespace talvora

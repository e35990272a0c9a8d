/*
 * Drives PusherClient over real loopback sockets through connecting, subscribing, reconnecting,
 * keep-alive and TLS. The fixture subscribes whenever the client reports a connection; the client
 * then asks the authorizer for a signature and sends the subscribe message. Bound events and
 * failures are collected in vectors for the test to compare. Awaiting connect covers the
 * connection attempt alone, so tests wait with spinUntil for the subscription and for whatever
 * follows it. Settings of the server must be in place before connect, since the greeting carries
 * them.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "mini_pusher_server.h"
#include "services/push/pusher_client.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;
using test::MiniPusherServer;

// The waits are cut to fractions of a second so that reconnects and missing pongs happen within
// the time spinUntil allows. The port is read from the server, which by default takes a free one.
PusherClientOptions optionsFor(const MiniPusherServer& server, QString scheme = "ws") {
    PusherClientOptions options;
    options.scheme = scheme;
    options.host = "127.0.0.1";
    options.port = server.port();
    options.appKey = "abcdefghijklmnopqr";
    options.reconnectDelay = 50ms;
    options.pongTimeout = 300ms;
    return options;
}

// Signs with the socket id so a test can tell which connection an authorization belonged to.
struct RecordingAuthorizer {
    std::vector<std::string> socketIds;
    bool refuse = false;
    // The returned function refers to this object, which therefore has to outlive the client that
    // holds it.
    ChannelAuthorizer make() {
        return [this](std::string socketId,
                      std::string channel) -> QCoro::Task<std::optional<std::string>> {
            // Recorded before the refusal, so the size of socketIds counts the requests for a
            // signature and not the signatures given.
            socketIds.push_back(socketId);
            if (refuse) co_return std::nullopt;
            co_return "key:" + socketId + ":" + channel;
        };
    }
};

struct Fixture {
    explicit Fixture(MiniPusherServer& server, PusherClientOptions options) {
        client = std::make_unique<PusherClient>(
            std::move(options),
            [this](const std::string& failure, const std::string&, std::function<void()> again) {
                failures.push_back(failure);
                again();
            });
        client->addPrivateChannel("private-v1.users.7", authorizer.make());
        client->bind("private-v1.users.7", "quickResponse",
                     [this](const std::string& data) { events.push_back(data); });
        // Tied to the signal and not done once after connect, because a subscription ends with its
        // connection and has to be made again on the next.
        QObject::connect(client.get(), &PusherClient::established,
                         [this] { client->subscribe("private-v1.users.7"); });
        (void)server;
    }
    // Declared before the client, whose authorizer points to it, so it is destroyed after the
    // client.
    RecordingAuthorizer authorizer;
    std::unique_ptr<PusherClient> client;
    std::vector<std::string> events;
    std::vector<std::string> failures;
};

TEST(PusherClient, ConnectsSubscribesAndDeliversBoundEvents) {
    MiniPusherServer server;
    // Differs from the server's default of 120, so the 42 seconds checked below must come from the
    // greeting.
    server.activityTimeoutSeconds = 42;
    Fixture f(server, optionsFor(server));
    test::await(f.client->connect());
    ASSERT_EQ(f.client->connectionState(), PusherClient::ConnectionState::Connected);
    EXPECT_EQ(f.client->activityTimeout(), 42s);

    ASSERT_EQ(server.connections(), 1);
    const QUrl url = server.requestUrls[0];
    EXPECT_EQ(url.path(), "/app/abcdefghijklmnopqr");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("protocol"), "7");
    EXPECT_FALSE(query.queryItemValue("client").isEmpty());
    EXPECT_FALSE(query.queryItemValue("version").isEmpty());

    // The subscribe message goes out only after the authorizer has answered, which may be later
    // than the end of connect.
    ASSERT_TRUE(test::spinUntil([&] { return !server.receivedEvents("pusher:subscribe").empty(); }));
    const auto subscribe = server.receivedEvents("pusher:subscribe")[0];
    EXPECT_EQ(subscribe["data"]["channel"], "private-v1.users.7");
    // The signature contains the socket id, so this also shows that the client passed on the id
    // from the greeting.
    EXPECT_EQ(subscribe["data"]["auth"], "key:" + server.lastSocketId + ":private-v1.users.7");
    ASSERT_TRUE(test::spinUntil([&] {
        return f.client->channelState("private-v1.users.7") == PusherClient::ChannelState::Subscribed;
    }));

    // Two messages that must not be delivered, one with another event name and one for another
    // channel, go first. A socket keeps their order, so once the third has arrived the others have
    // been dealt with, and a single entry proves that they were dropped.
    server.sendToAll({{"event", "otherEvent"}, {"channel", "private-v1.users.7"}, {"data", "{}"}});
    server.sendToAll({{"event", "quickResponse"}, {"channel", "private-v1.users.8"}, {"data", "{}"}});
    server.sendToAll(
        {{"event", "quickResponse"}, {"channel", "private-v1.users.7"}, {"data", R"({"a":1})"}});
    ASSERT_TRUE(test::spinUntil([&] { return !f.events.empty(); }));
    EXPECT_EQ(f.events, std::vector<std::string>{R"({"a":1})"});
}

TEST(PusherClient, ReconnectsByCloseCodeAndResubscribesWithANewSignature) {
    struct Case {
        int code;
        bool reconnects;
    };
    // One sample from each hundred between 4000 and 4399 besides the normal closure, since the
    // client decides by the code whether it connects again or ends in Failed.
    const Case cases[] = {
        {QWebSocketProtocol::CloseCodeNormal, true},
        {4200, true},
        {4100, true},
        {4001, false},
        {4301, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        MiniPusherServer server;
        Fixture f(server, optionsFor(server));
        test::await(f.client->connect());
        // Closing earlier could cut off the first authorization, and the count of two below would
        // then not stand for two connections.
        ASSERT_TRUE(test::spinUntil([&] { return f.authorizer.socketIds.size() == 1; }));
        server.closeAll(c.code);
        if (c.reconnects) {
            ASSERT_TRUE(test::spinUntil([&] { return f.authorizer.socketIds.size() == 2; }));
            // A signature is bound to one socket id, so the one from the old connection can't be
            // used again.
            EXPECT_NE(f.authorizer.socketIds[0], f.authorizer.socketIds[1]);
            ASSERT_TRUE(test::spinUntil(
                [&] { return server.receivedEvents("pusher:subscribe").size() == 2; }));
        } else {
            // 1500 ms is thirty times the reconnect delay of 50 ms, enough for an unwanted attempt
            // to show.
            EXPECT_FALSE(test::spinUntil([&] { return server.connections() > 1; }, 1500));
            EXPECT_EQ(f.client->connectionState(), PusherClient::ConnectionState::Failed);
        }
    }
}

TEST(PusherClient, PingsAfterSilenceAndReconnectsWhenNoPongComes) {
    MiniPusherServer server;
    // One second of silence brings the ping, 300 ms without a pong drop the socket and 50 ms later
    // the client connects again: about 1.35 seconds, well within the limit of 4000 ms.
    server.activityTimeoutSeconds = 1;
    server.answerPings = false;
    Fixture f(server, optionsFor(server));
    test::await(f.client->connect());
    ASSERT_TRUE(test::spinUntil([&] { return !server.receivedEvents("pusher:ping").empty(); }, 4000));
    ASSERT_TRUE(test::spinUntil([&] { return server.connections() == 2; }, 4000))
        << "no pong within the wait must drop the socket and connect again";
}

TEST(PusherClient, AnswersServerPingsAndSurvivesMalformedMessages) {
    MiniPusherServer server;
    Fixture f(server, optionsFor(server));
    test::await(f.client->connect());
    // Arrives as a JSON string, which parses but is no object. It goes ahead of the ping, so the
    // pong shows that the client got past it.
    server.sendToAll("not an object");
    server.sendToAll({{"event", "pusher:ping"}, {"data", "{}"}});
    ASSERT_TRUE(test::spinUntil([&] { return !server.receivedEvents("pusher:pong").empty(); }));
    EXPECT_EQ(f.client->connectionState(), PusherClient::ConnectionState::Connected);
}

TEST(PusherClient, RefusedAuthorizationLeavesTheChannelUntilTheNextConnection) {
    MiniPusherServer server;
    Fixture f(server, optionsFor(server));
    // Set before connect, because the signature is asked for as soon as the connection is
    // established.
    f.authorizer.refuse = true;
    std::vector<std::string> outcomes;
    QObject::connect(f.client.get(), &PusherClient::subscriptionFailed,
                     [&](const std::string& channel) { outcomes.push_back("failed " + channel); });
    QObject::connect(f.client.get(), &PusherClient::subscribed, [&](const std::string& channel) {
        outcomes.push_back("subscribed " + channel);
    });
    test::await(f.client->connect());
    ASSERT_TRUE(test::spinUntil([&] {
        return f.client->channelState("private-v1.users.7") == PusherClient::ChannelState::Failed;
    }));
    // Without a signature the client sends nothing, so the failure is decided on its side and not
    // by the server.
    EXPECT_TRUE(server.receivedEvents("pusher:subscribe").empty());
    f.authorizer.refuse = false;
    // A normal closure makes the client connect again, and the fixture then subscribes anew, this
    // time with a signature.
    server.closeAll(QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(test::spinUntil([&] { return server.receivedEvents("pusher:subscribe").size() == 1; }));
    // The server sees the subscribe message before the client gets the reply to it, so the outcome
    // needs its own wait.
    ASSERT_TRUE(test::spinUntil([&] { return outcomes.size() == 2; }));

    // A server that refuses the subscribe by name.
    server.sendToAll({{"event", "pusher:subscription_error"},
                      {"channel", "private-v1.users.7"},
                      {"data", R"({"type":"AuthError","status":403})"}});
    ASSERT_TRUE(test::spinUntil([&] { return outcomes.size() == 3; }));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed private-v1.users.7",
                                                  "subscribed private-v1.users.7",
                                                  "failed private-v1.users.7"}));
    EXPECT_EQ(f.client->channelState("private-v1.users.7"), PusherClient::ChannelState::Failed);
}

TEST(PusherClient, UnsubscribeSendsOneMessageAndStopsDelivery) {
    MiniPusherServer server;
    Fixture f(server, optionsFor(server));
    test::await(f.client->connect());
    ASSERT_TRUE(test::spinUntil([&] { return !server.receivedEvents("pusher:subscribe").empty(); }));
    f.client->unsubscribe("private-v1.users.7");
    ASSERT_TRUE(test::spinUntil([&] { return !server.receivedEvents("pusher:unsubscribe").empty(); }));
    EXPECT_EQ(server.receivedEvents("pusher:unsubscribe")[0]["data"]["channel"], "private-v1.users.7");
    // The server keeps no record of subscriptions and sends this anyway, so it is the client that
    // has to drop it.
    server.sendToAll({{"event", "quickResponse"}, {"channel", "private-v1.users.7"}, {"data", "{}"}});
    // The condition is never met; the call just turns the loop for 200 ms, long enough for the
    // message to arrive.
    test::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(f.events.empty());
}

// A peer that accepts the socket but never confirms the connection, or closes it first.
class UnconfirmingPeer : public QObject {
public:
    // Port 0 takes a free port, which port() then reports. With closeAtOnce false the sockets stay
    // open and silent, so the client has to give up by its own timeout.
    explicit UnconfirmingPeer(bool closeAtOnce)
        : _server("unconfirming", QWebSocketServer::NonSecureMode) {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QWebSocketServer::newConnection, this, [this, closeAtOnce] {
            while (QWebSocket* socket = _server.nextPendingConnection()) {
                ++connections;
                // The peer owns the socket from here on, which keeps a silent connection open
                // until the peer is destroyed.
                socket->setParent(this);
                if (closeAtOnce) socket->close(QWebSocketProtocol::CloseCodeNormal);
            }
        });
    }
    quint16 port() const { return _server.serverPort(); }
    int connections = 0;

private:
    QWebSocketServer _server;
};

TEST(PusherClient, AConnectionNeverConfirmedIsAFailedAttemptFollowedByAnother) {
    struct Case {
        const char* name;
        bool closeAtOnce;
        const char* failure;
    };
    const Case cases[] = {
        {"silent", false,
         "pusher: connection failed: the server did not confirm the connection within 0.2 s"},
        {"closes", true,
         "pusher: connection failed: closed by the server with code 1000 before it confirmed the "
         "connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnconfirmingPeer peer(c.closeAtOnce);
        // Serves to fill the options and the fixture's parameter; the port is then replaced by
        // that of the peer.
        MiniPusherServer unused;
        auto options = optionsFor(unused);
        options.port = peer.port();
        // Appears as "0.2 s" in the failure text expected above.
        options.establishTimeout = 200ms;
        Fixture f(unused, options);
        test::await(f.client->connect());
        // Unavailable means that the client goes on trying, in contrast to Failed, which ends the
        // attempts.
        EXPECT_EQ(f.client->connectionState(), PusherClient::ConnectionState::Unavailable);
        ASSERT_FALSE(f.failures.empty());
        EXPECT_EQ(f.failures[0], c.failure);
        // Waits for two connections and two reports, so one attempt that is reported twice is not
        // enough.
        ASSERT_TRUE(test::spinUntil([&] {
            return peer.connections >= 2 && f.failures.size() >= 2;
        })) << "the usual reconnection follows";
        // A signature is asked for after the greeting, and no greeting ever came.
        EXPECT_TRUE(f.authorizer.socketIds.empty());
    }
}

TEST(PusherClient, UnreachableServerReportsAFailureAndKeepsTrying) {
    quint16 closedPort = 0;
    {
        // Takes a free port and gives it up at the end of the block, which leaves an address where
        // nobody listens.
        MiniPusherServer probe;
        closedPort = probe.port();
    }
    MiniPusherServer unused;
    auto options = optionsFor(unused);
    options.port = closedPort;
    Fixture f(unused, options);
    test::await(f.client->connect());
    // Attempts follow one another, so the exact state depends on the moment; it just must not be
    // Connected.
    EXPECT_NE(f.client->connectionState(), PusherClient::ConnectionState::Connected);
    ASSERT_TRUE(test::spinUntil([&] { return f.failures.size() >= 2; }))
        << "each failed attempt is reported and followed by another";
}

// Certificates made for the test, trusted through the client's TLS settings only.
struct TestCertificate {
    QTemporaryDir dir;
    QSslCertificate certificate;
    QSslKey key;
    bool ok = false;
    // Leaves ok false when openssl can't be started, takes too long or fails, and when its files
    // can't be read; the tests then skip. Certificate and key are loaded into memory, so the files
    // are not needed afterwards.
    TestCertificate() {
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                  "-keyout", dir.filePath("key.pem"), "-out",
                                  dir.filePath("cert.pem")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return;
        QFile certFile(dir.filePath("cert.pem")), keyFile(dir.filePath("key.pem"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return;
        certificate = QSslCertificate(&certFile, QSsl::Pem);
        key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
        ok = !certificate.isNull() && !key.isNull();
    }
};

TEST(PusherClient, WssVerifiesTheServerCertificate) {
    TestCertificate tls;
    if (!tls.ok) GTEST_SKIP() << "openssl is not available";
    QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(tls.certificate);
    serverTls.setPrivateKey(tls.key);
    serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server does not ask clients
    MiniPusherServer server(serverTls);

    {
        // These options carry no TLS settings of their own, so the self-signed certificate is
        // unknown to the client. The block destroys this client before the next one connects.
        Fixture untrusting(server, optionsFor(server, "wss"));
        test::await(untrusting.client->connect());
        EXPECT_NE(untrusting.client->connectionState(), PusherClient::ConnectionState::Connected)
            << "an unknown certificate must be refused";
    }

    auto options = optionsFor(server, "wss");
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    // A self-signed certificate is its own issuer, so listing it as the only authority is enough
    // for verification.
    trusting.setCaCertificates({tls.certificate});
    options.sslConfiguration = trusting;
    Fixture trusted(server, options);
    test::await(trusted.client->connect());
    EXPECT_EQ(trusted.client->connectionState(), PusherClient::ConnectionState::Connected);
}

TEST(PusherClient, CloseCode4000SwitchesToTlsAndReconnects) {
    TestCertificate tls;
    if (!tls.ok) GTEST_SKIP() << "openssl is not available";
    auto plain = std::make_unique<MiniPusherServer>();
    // Kept because the encrypted server has to take over the same address after this one is gone.
    const quint16 port = plain->port();
    auto options = optionsFor(*plain, "ws");
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.setCaCertificates({tls.certificate});
    // Given from the start, although the first connection is plain, because the client needs it
    // when it switches to TLS by itself.
    options.sslConfiguration = trusting;
    Fixture f(*plain, options);
    test::await(f.client->connect());
    ASSERT_TRUE(test::spinUntil([&] { return f.authorizer.socketIds.size() == 1; }));

    plain->closeAll(QWebSocketProtocol::CloseCode(4000));
    // The client has to leave Connected first, or the wait for Connected further down could be met
    // by the old connection.
    ASSERT_TRUE(test::spinUntil(
        [&] { return f.client->connectionState() != PusherClient::ConnectionState::Connected; }));
    // The same address now speaks only TLS; attempts made before it is up just fail and retry.
    plain.reset();
    QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(tls.certificate);
    serverTls.setPrivateKey(tls.key);
    serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Can bind to this port because the plain server has been destroyed and no longer listens on
    // it.
    MiniPusherServer encrypted(serverTls, port);
    // A server that failed to listen reports port 0, so this catches a port that could not be
    // taken.
    ASSERT_EQ(encrypted.port(), port);
    // The options still say "ws", so a connection to a server that speaks only TLS shows that the
    // client changed the scheme itself.
    ASSERT_TRUE(test::spinUntil([&] {
        return f.client->connectionState() == PusherClient::ConnectionState::Connected &&
               encrypted.connections() == 1;
    }));
    // The new connection has a new socket id and needs a second signature.
    EXPECT_TRUE(test::spinUntil([&] { return f.authorizer.socketIds.size() == 2; }));
}

}  // namespace
}  // namespace talvora

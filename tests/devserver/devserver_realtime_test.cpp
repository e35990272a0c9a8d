/*
 * Talks to a development server in its own process, over HTTP and over a WebSocket that speaks the
 * Pusher protocol. The usual path is to connect, take the socket id, have the server sign it
 * together with a channel name, subscribe, change something over HTTP and compare the event that
 * arrives. Most tests share one server, so data and switches changed by one test are still there
 * for the next. The last two start their own, because they need other command-line flags.
 */
#include "devserver_process.h"
#include "pusher_test_client.h"
#include "test_support.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

using talvora::test::DevServerProcess;
using talvora::test::DevServerReply;
using talvora::test::PusherTestClient;
using nlohmann::json;

namespace {

// Computes the signature independently of the server: HMAC-SHA256 as lower-case hex, the form that
// stands after the key and colon in an auth value.
std::string hmacHex(const QString& secret, const std::string& message) {
    return QMessageAuthenticationCode::hash(QByteArray::fromStdString(message), secret.toUtf8(),
                                            QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

class DevServerRealtime : public ::testing::Test {
protected:
    // One process serves all tests of the fixture. The timeout of 45 is an arbitrary value that
    // the first test expects to get back on connecting.
    static void SetUpTestSuite() { _server = new DevServerProcess({"--activity-timeout", "45"}); }
    static void TearDownTestSuite() {
        delete _server;
        _server = nullptr;
    }
    // A server that failed to start fails each test here with its error text, before anything
    // tries to connect.
    void SetUp() override { ASSERT_TRUE(_server->isRunning()) << _server->error().toStdString(); }

    static QUrl url() { return PusherTestClient::url(_server->wsPort(), _server->appKey()); }
    static QString demoChannel() { return DevServerProcess::channelOf(DevServerProcess::demoUserId); }

    static DevServerReply authorise(const std::string& socketId, const QString& channel, const QString& token) {
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/x-www-form-urlencoded"}};
        // An empty token sends no Authorization header at all, which is a different case from a
        // token the server does not know.
        if (!token.isEmpty()) headers.append(qMakePair(QByteArray("Authorization"), token.toUtf8()));
        // Both values are percent-encoded, so a character such as & in a channel name could not
        // split the form.
        const QByteArray form = "socket_id=" + QUrl::toPercentEncoding(QString::fromStdString(socketId)) +
                                "&channel_name=" + QUrl::toPercentEncoding(channel);
        return _server->send("POST", "broadcasting/auth", form, headers);
    }

    // A client connected and subscribed to the demo operator's channel.
    static std::unique_ptr<PusherTestClient> subscribedDemoClient() {
        auto client = std::make_unique<PusherTestClient>(url());
        // The socket id arrives with this message and is part of what gets signed, so it must be
        // awaited before authorise.
        client->established();
        const auto auth = authorise(client->socketId, demoChannel(), _server->demoToken());
        // If the signing was refused, auth is an empty string, the subscription does not succeed,
        // and the caller gets null and not an exception.
        client->subscribe(demoChannel().toStdString(), auth.body.value("auth", std::string()));
        if (!client->waitFor("pusher_internal:subscription_succeeded")) return nullptr;
        return client;
    }

    // Waits for the named event and decodes it twice over: the message is JSON, and its data field
    // is a string that holds JSON again. Returns nullopt when no such event arrives in time.
    static std::optional<json> nextEvent(PusherTestClient& client, const std::string& event) {
        auto message = client.waitFor(event);
        if (!message) return std::nullopt;
        EXPECT_EQ((*message)["channel"], demoChannel().toStdString());
        EXPECT_TRUE((*message)["data"].is_string()) << "event data travels as JSON text";
        return json::parse((*message)["data"].get<std::string>());
    }

    static DevServerProcess* _server;
};
DevServerProcess* DevServerRealtime::_server = nullptr;

TEST_F(DevServerRealtime, ConnectionEstablishedCarriesSocketIdAndTimeout) {
    PusherTestClient client(url());
    const auto message = client.waitFor("pusher:connection_established");
    ASSERT_TRUE(message);
    ASSERT_TRUE((*message)["data"].is_string());
    const json data = json::parse((*message)["data"].get<std::string>());
    // The id must be two runs of digits joined by a point, as in 1234.5678.
    EXPECT_TRUE(QRegularExpression(R"(^\d+\.\d+$)").match(QString::fromStdString(data["socket_id"])).hasMatch());
    EXPECT_EQ(data["activity_timeout"], 45);

    client.send({{"event", "pusher:ping"}, {"data", json::object()}});
    EXPECT_TRUE(client.waitFor("pusher:pong"));
}

TEST_F(DevServerRealtime, RefusesWrongAddressesWithProtocolCodes) {
    struct Case {
        const char* name;
        QUrl url;
        int code;
    };
    const quint16 port = _server->wsPort();
    // Each address is wrong in one respect only, so the code tells which check refused it: the
    // key, a missing protocol, an unsupported protocol or the path.
    const std::vector<Case> cases{
        {"unknown key", PusherTestClient::url(port, "someone-elses-key"), 4001},
        {"no protocol", PusherTestClient::url(port, _server->appKey(), "client=test&version=1"), 4008},
        {"protocol 5", PusherTestClient::url(port, _server->appKey(), "protocol=5&client=test"), 4007},
        {"not under /app/", QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port)), 4005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PusherTestClient client(c.url);
        const auto error = client.waitFor("pusher:error");
        ASSERT_TRUE(error);
        EXPECT_EQ((*error)["data"]["code"], c.code);
        ASSERT_TRUE(client.waitClosed());
        // The code is told twice, first in the error event and then as the close code of the
        // connection, and the two must agree.
        EXPECT_EQ(client.closeCode(), c.code);
    }
}

TEST_F(DevServerRealtime, BroadcastingAuthSignsOnlyTheCallersOwnChannel) {
    const QString demo = _server->demoToken();
    const auto second = _server->signIn(DevServerProcess::secondEmail(), _server->demoPassword());
    const QString secondToken = QString::fromStdString(second.body["data"]["accessToken"]);
    struct Case {
        const char* name;
        std::string socketId;
        QString channel;
        QString token;
        int status;
    };
    // Signing is tied to the exact channel of the token's user. Adding a 0 to the name, dropping
    // its private form or using the other user's token gives 403, while a malformed socket id
    // gives 400 even with a valid token.
    const std::vector<Case> cases{
        {"own channel", "1234.5678", demoChannel(), demo, 200},
        {"another user's channel", "1234.5678", DevServerProcess::channelOf(DevServerProcess::secondUserId), demo, 403},
        {"the other user asking for ours", "1234.5678", demoChannel(), secondToken, 403},
        {"a longer name", "1234.5678", demoChannel() + "0", demo, 403},
        {"a public name", "1234.5678", "v1.users.1542", demo, 403},
        {"unknown token", "1234.5678", demoChannel(), "not-a-token", 403},
        {"no token", "1234.5678", demoChannel(), "", 403},
        {"socket id of another form", "abc", demoChannel(), demo, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = authorise(c.socketId, c.channel, c.token);
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 200) {
            // The expected value is the key, a colon and the signature of the socket id, a colon
            // and the channel. It is computed here from the server's secret, so the reply is
            // checked against the protocol and not against itself.
            const std::string expected = _server->appKey().toStdString() + ":" +
                                         hmacHex(_server->appSecret(), c.socketId + ":" + c.channel.toStdString());
            EXPECT_EQ(reply.body["auth"], expected);
        } else {
            EXPECT_TRUE(reply.body["error"]["message"].is_string()) << reply.raw.toStdString();
        }
    }
}

TEST_F(DevServerRealtime, SubscriptionNeedsTheIssuedSignature) {
    PusherTestClient client(url());
    client.established();
    ASSERT_FALSE(client.socketId.empty());
    const std::string channel = demoChannel().toStdString();
    const std::string key = _server->appKey().toStdString();
    struct Case {
        const char* name;
        std::optional<std::string> auth;
    };
    // Each row spoils one part of a valid auth value: it is missing, lacks the signature, or has
    // the wrong secret, socket, channel or key. Together they show that every part is checked.
    const std::vector<Case> forged{
        {"no auth", std::nullopt},
        {"key only", key},
        {"signed with another secret", key + ":" + hmacHex("guess", client.socketId + ":" + channel)},
        {"signed for another socket", key + ":" + hmacHex(_server->appSecret(), "1.2:" + channel)},
        {"signed for another channel", key + ":" + hmacHex(_server->appSecret(), client.socketId + ":private-x")},
        {"another key", "other:" + hmacHex(_server->appSecret(), client.socketId + ":" + channel)},
    };
    for (const auto& c : forged) {
        SCOPED_TRACE(c.name);
        client.subscribe(channel, c.auth);
        const auto error = client.waitFor("pusher:error");
        ASSERT_TRUE(error);
        EXPECT_EQ((*error)["data"]["code"], 4009);
        // The count is asked from the server itself, so a refusal that still added the subscriber
        // would be noticed.
        EXPECT_EQ(_server->subscriberCount(demoChannel()), 0);
    }

    // The same connection is used again: six refusals must neither close it nor keep a correct
    // signature from working.
    const auto auth = authorise(client.socketId, demoChannel(), _server->demoToken());
    client.subscribe(channel, auth.body["auth"].get<std::string>());
    const auto succeeded = client.waitFor("pusher_internal:subscription_succeeded");
    ASSERT_TRUE(succeeded);
    EXPECT_EQ((*succeeded)["channel"], channel);
    EXPECT_EQ(_server->subscriberCount(demoChannel()), 1);

    client.send({{"event", "pusher:unsubscribe"}, {"data", {{"channel", channel}}}});
    // The test waits for no reply to the unsubscribe message, so it asks for the count until it
    // has dropped to 0.
    EXPECT_TRUE(talvora::test::spinUntil([&] { return _server->subscriberCount(demoChannel()) == 0; }));
}

TEST_F(DevServerRealtime, ItemEditIsToldWithTheEventRecord) {
    auto client = subscribedDemoClient();
    ASSERT_TRUE(client);
    // Only name and text are sent, yet the event must carry the whole record with its sort,
    // keywords and parent.
    const auto edited = _server->editItem(DevServerProcess::demoUserId, 101, 5003,
                                          {{"name", "Prices"}, {"text", "Line one\nLine two"}});
    ASSERT_TRUE(edited.ok()) << edited.raw.toStdString();
    // Exactly one client is subscribed to this user's channel, so one delivery is counted.
    EXPECT_EQ(edited.body["delivered"], 1);
    const auto data = nextEvent(*client, "quickResponse");
    ASSERT_TRUE(data);
    const json expected = json::parse(R"({
        "payload": {
            "data": [{
                "type": "edit",
                "quickResponseList": {"id": 101, "name": "Sales", "sort": 10, "permission": "edit"},
                "quickResponse": {
                    "id": 5003, "name": "Prices", "sort": 30, "parentId": 5002,
                    "parent": {"id": 5002, "name": "Pricing"},
                    "text": "Line one\nLine two", "keywords": "price, cost, tariff", "enableAI": true
                }
            }],
            "meta": {"type": "quickResponse", "licenseId": 301, "messengerType": "webchat", "companyId": 77,
                     "userId": "1542"}
        },
        "queue": "quick-responses"
    })");
    // The whole document is compared, so an extra or missing field fails too. Note the types:
    // userId is the string "1542", while the other ids are numbers.
    EXPECT_EQ(*data, expected) << data->dump(2);
}

TEST_F(DevServerRealtime, EveryLibraryChangeIsTold) {
    auto client = subscribedDemoClient();
    ASSERT_TRUE(client);
    const qint64 user = DevServerProcess::demoUserId;

    const auto list = _server->createList(user, {{"name", "Returns"}});
    ASSERT_TRUE(list.ok());
    // The server assigns the id, so the later steps use the one from the reply and do not assume a
    // number.
    const qint64 listId = list.body["data"]["id"];
    auto event = nextEvent(*client, "quickResponseList");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["payload"]["meta"]["type"], "quickResponseList");
    EXPECT_EQ((*event)["payload"]["data"][0]["type"], "create");
    EXPECT_EQ((*event)["payload"]["data"][0]["quickResponseList"], list.body["data"]);
    // The event describes the list itself and must leave out its contents.
    EXPECT_FALSE((*event)["payload"]["data"][0]["quickResponseList"].contains("children"));

    ASSERT_TRUE(_server->editList(user, listId, {{"name", "Returns and refunds"}}).ok());
    event = nextEvent(*client, "quickResponseList");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["payload"]["data"][0]["type"], "edit");
    EXPECT_EQ((*event)["payload"]["data"][0]["quickResponseList"]["name"], "Returns and refunds");

    const auto folder = _server->createItem(user, listId, {{"name", "Policy"}});
    const qint64 folderId = folder.body["data"]["id"];
    // The item is created inside the folder before either event is read. Both events then have to
    // arrive in the order of the changes, Policy first.
    const auto item =
        _server->createItem(user, listId, {{"name", "30 days"}, {"text", "Returns within 30 days."}, {"parentId", folderId}});
    ASSERT_TRUE(item.ok());
    event = nextEvent(*client, "quickResponse");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["payload"]["data"][0]["quickResponse"]["name"], "Policy");
    event = nextEvent(*client, "quickResponse");
    ASSERT_TRUE(event);
    const json created = (*event)["payload"]["data"][0];
    EXPECT_EQ(created["type"], "create");
    EXPECT_EQ(created["quickResponseList"]["id"], listId);
    // The parent is sent as id and name only, compared as a whole object.
    EXPECT_EQ(created["quickResponse"]["parent"], (json{{"id", folderId}, {"name", "Policy"}}));
    EXPECT_EQ(created["quickResponse"]["text"], "Returns within 30 days.");

    // A folder goes with its contents, each told on its own, the folder first.
    const auto removed = _server->deleteItem(user, listId, folderId);
    ASSERT_TRUE(removed.ok());
    // The ids are listed in the expected order, the folder and then the item in it, and one event
    // is read for each.
    for (const qint64 expectedId : {folderId, item.body["data"]["id"].get<qint64>()}) {
        event = nextEvent(*client, "quickResponse");
        ASSERT_TRUE(event);
        EXPECT_EQ((*event)["payload"]["data"][0]["type"], "destroy");
        EXPECT_EQ((*event)["payload"]["data"][0]["quickResponse"]["id"], expectedId);
    }

    // Another operator's change reaches only their channel: the next event here is ours.
    ASSERT_TRUE(_server->createList(DevServerProcess::secondUserId, {{"name", "Not yours"}}).ok());
    ASSERT_TRUE(_server->deleteList(user, listId).ok());
    event = nextEvent(*client, "quickResponseList");
    ASSERT_TRUE(event);
    // Had the other user's new list reached this channel, its create event would have come first
    // and failed this check.
    EXPECT_EQ((*event)["payload"]["data"][0]["type"], "destroy");
    EXPECT_EQ((*event)["payload"]["data"][0]["quickResponseList"]["id"], listId);
}

TEST_F(DevServerRealtime, CabinetEditIsTold) {
    auto client = subscribedDemoClient();
    ASSERT_TRUE(client);
    // The editor page is used as a browser would use it: a form login gives a cookie, the page
    // gives a form token, and the edit has to send both back.
    const QByteArray login = "email=" + QUrl::toPercentEncoding(_server->demoEmail()) +
                             "&password=" + QUrl::toPercentEncoding(_server->demoPassword());
    const auto signedIn = _server->send("POST", "/login", login, {{"Content-Type", "application/x-www-form-urlencoded"}});
    const QByteArray setCookie = signedIn.header("Set-Cookie");
    // A Set-Cookie header has attributes after the first semicolon; only the name and value before
    // it belong in a Cookie header.
    const QByteArray cookie = setCookie.left(setCookie.indexOf(';'));
    const QString editor = "/businesses/v2/quick-response/redactor/102";
    const auto page = _server->send("GET", editor, {}, {{"Cookie", cookie}});
    // The token is read out of the page's hidden field. The check after it stops the test if the
    // login failed or the page looks different.
    const QString csrf =
        QRegularExpression(R"re(name="csrf" value="([0-9a-f]+)")re").match(QString::fromUtf8(page.raw)).captured(1);
    ASSERT_FALSE(csrf.isEmpty());
    const auto items = _server->request("GET", "v1/quickResponseLists/102/quickResponses", nullptr, _server->demoToken());
    const qint64 itemId = items.body["data"][1]["id"];
    // The text is written already encoded: %C3%A1 is the letter á in UTF-8 and %21 is the
    // exclamation mark, so the event must show Olá!
    const QByteArray form = "name=" + QUrl::toPercentEncoding("Bem-vindo") + "&text=Ol%C3%A1%21&csrf=" + csrf.toLatin1();
    ASSERT_EQ(_server->send("POST", editor + "/items/" + QString::number(itemId), form,
                            {{"Cookie", cookie}, {"Content-Type", "application/x-www-form-urlencoded"}})
                  .status,
              303);
    // A successful edit answers with the redirect 303, and the change is then told on the socket
    // in the same form as one made through the API.
    const auto event = nextEvent(*client, "quickResponse");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["payload"]["data"][0]["type"], "edit");
    EXPECT_EQ((*event)["payload"]["data"][0]["quickResponse"]["name"], "Bem-vindo");
    EXPECT_EQ((*event)["payload"]["data"][0]["quickResponse"]["text"], "Olá!");
}

TEST_F(DevServerRealtime, DropAndRefuseSwitches) {
    auto client = subscribedDemoClient();
    ASSERT_TRUE(client);
    ASSERT_TRUE(_server->dropRealtime(DevServerProcess::demoUserId, 4200).ok());
    // The client must see the connection end with the code that was asked for, here 4200.
    ASSERT_TRUE(client->waitClosed());
    EXPECT_EQ(client->closeCode(), 4200);

    auto aborted = subscribedDemoClient();
    ASSERT_TRUE(aborted);
    // Here both the user and the code are 0, and the test asks only that the connection ends, not
    // with which code.
    ASSERT_TRUE(_server->dropRealtime(0, 0).ok());
    EXPECT_TRUE(aborted->waitClosed());

    ASSERT_TRUE(_server->refuseSubscriptions(1).ok());
    PusherTestClient refused(url());
    refused.established();
    // The signature is genuine, so the refusal with 4009 can come only from the switch.
    const auto auth = authorise(refused.socketId, demoChannel(), _server->demoToken());
    refused.subscribe(demoChannel().toStdString(), auth.body["auth"].get<std::string>());
    const auto error = refused.waitFor("pusher:error");
    ASSERT_TRUE(error);
    EXPECT_EQ((*error)["data"]["code"], 4009);
    // Repeating the same subscription succeeds and shows that the switch is used up. It has to be,
    // since the server is shared with the other tests of the fixture.
    refused.subscribe(demoChannel().toStdString(), auth.body["auth"].get<std::string>());
    EXPECT_TRUE(refused.waitFor("pusher_internal:subscription_succeeded")) << "only the next subscription is refused";
}

TEST(DevServerKeepAlive, ServerPingsSilentClientsAndClosesUnansweredOnes) {
    // Small timeouts keep the test short; the shared server's 45 would make it wait far too long
    // for the first ping.
    DevServerProcess server({"--activity-timeout", "1", "--pong-timeout", "2"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    PusherTestClient answering(PusherTestClient::url(server.wsPort(), server.appKey()));
    // The only difference between the two clients: this one replies to pings, the other leaves
    // them unanswered.
    answering.autoPong = true;
    PusherTestClient silent(PusherTestClient::url(server.wsPort(), server.appKey()));
    ASSERT_TRUE(silent.waitClosed(10000));
    EXPECT_EQ(silent.closeCode(), 4201);
    // The count of one shows that the server does not keep pinging a client that owes it an
    // answer.
    EXPECT_EQ(silent.count("pusher:ping"), 1) << "pinged once, then closed";
    // The answering client is pinged again and again rather than closed.
    EXPECT_TRUE(talvora::test::spinUntil([&] { return answering.count("pusher:ping") >= 2; }, 10000));
    // Read after at least two pings, so the client has outlasted the point at which the silent one
    // was closed.
    EXPECT_FALSE(answering.closed());
}

TEST(DevServerRealtimeFlags, RefuseSubscriptionsFromTheCommandLineAndOwnKey) {
    DevServerProcess server({"--refuse-subscriptions", "1", "--app-key", "otherkey", "--app-secret", "othersecret"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    EXPECT_EQ(server.appKey(), "otherkey");
    PusherTestClient client(PusherTestClient::url(server.wsPort(), "otherkey"));
    client.established();
    const std::string channel = DevServerProcess::channelOf(DevServerProcess::demoUserId).toStdString();
    // Signed here with the secret from the command line and without asking the server, so it is
    // accepted only if both flags took effect.
    const std::string auth = "otherkey:" + hmacHex("othersecret", client.socketId + ":" + channel);
    client.subscribe(channel, auth);
    // The flag refuses the first subscription even though it is signed correctly; the second
    // attempt with the same value must pass.
    ASSERT_TRUE(client.waitFor("pusher:error"));
    client.subscribe(channel, auth);
    EXPECT_TRUE(client.waitFor("pusher_internal:subscription_succeeded"));
}

}  // namespace

/*
 * End-to-end tests that start the development server as a process of its own and judge it by its
 * HTTP answers: sign-in and tokens, the quick response library, model lists and generation, error
 * bodies, fault switches, start-up flags, TLS, the update feed and the cabinet pages. The fixture
 * tests of a suite share one server, so whatever they change there stays visible to later tests
 * unless it is undone; fault switches are cleared after each of them. Tests that need other
 * command-line arguments start a server of their own. Replies arrive with their status, raw bytes
 * and parsed JSON, and small helpers pick out the data, the error body or a record by name.
 */
#include "devserver_process.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using talvora::test::DevServerProcess;
using talvora::test::DevServerReply;
using nlohmann::json;

namespace {

// Fixture for tests that can live with one server started without extra arguments. Starting it
// once per suite saves a process start per test, at the price of shared state: a test that uses up
// a token or adds an item has to work on its own copy or clean up.
class DevServerRest : public ::testing::Test {
protected:
    // The framework calls this once before the first test of a suite, and again for a suite built
    // on a derived fixture. The pointer is free at that point because the teardown of the suite
    // before has deleted the server.
    static void SetUpTestSuite() { _server = new DevServerProcess(); }
    static void TearDownTestSuite() {
        delete _server;
        _server = nullptr;
    }
    // Checked before each test, not just once, so that a server which ended during an earlier test
    // shows up here with its own error text and not as a row of odd status codes.
    void SetUp() override { ASSERT_TRUE(_server->isRunning()) << _server->error().toStdString(); }
    // Runs even when a test stops at a failed assertion, so a switch that is not used up, or has
    // no count, cannot reach the next test.
    void TearDown() override { _server->clearFaults(); }

    static QString token() { return _server->demoToken(); }
    // The default token is fetched anew at each call that leaves it out, since C++ evaluates
    // default arguments at the call. Tests pass another token to act as someone else or to be
    // refused.
    static DevServerReply get(const QString& path, const QString& tokenText = token()) {
        return _server->request("GET", path, nullptr, tokenText);
    }
    // Returns a copy, so the result may outlive the reply, as in data(get(path)). A body that did
    // not parse to an object gives null. For an object the "data" key must be there: the reply is
    // const, and the const operator[] of the JSON library does not add missing keys.
    static json data(const DevServerReply& reply) { return reply.body.is_object() ? reply.body["data"] : json(); }

    // Owned by the suite functions above and null between suites. Derived fixtures use this same
    // pointer, not one of their own.
    static DevServerProcess* _server;
};
DevServerProcess* DevServerRest::_server = nullptr;

// True when the body has the form {"error": {"message": "some text"}} with a text that is not
// empty. The order of the checks matters: each level is proved to exist and to be an object before
// it is indexed, because the const operator[] throws on other types and requires the key to be
// present.
bool hasErrorBody(const DevServerReply& reply) {
    return reply.body.is_object() && reply.body.contains("error") && reply.body["error"].is_object() &&
           reply.body["error"].contains("message") && reply.body["error"]["message"].is_string() &&
           !reply.body["error"]["message"].get<std::string>().empty();
}

// Linear search that returns a copy of the first record with this name, or JSON null if there is
// none. Callers that go straight on to ["id"] rely on the record being there: on null the id is
// null too, and turning it into a number throws, which fails the test.
json findByName(const json& items, const std::string& name) {
    for (const auto& item : items) {
        if (item["name"] == name) return item;
    }
    return nullptr;
}

// Covers the three outcomes of a sign-in: accepted, suspended and refused. A suspended account
// with the right password gets status 200 with success false, while the same account with a wrong
// password gets the plain 401, so the suspension shows only after the password has matched.
TEST_F(DevServerRest, SignInAnswersByAccount) {
    struct Case {
        const char* name;
        QString email;
        QString password;
        int status;
        // Empty means that no token record is expected but an error body. The user id of such a
        // case is a filler 0 and is not read.
        std::optional<bool> success;
        qint64 userId;
    };
    const std::vector<Case> cases{
        {"demo operator", _server->demoEmail(), _server->demoPassword(), 200, true, DevServerProcess::demoUserId},
        {"e-mail in other case", _server->demoEmail().toUpper(), _server->demoPassword(), 200, true,
         DevServerProcess::demoUserId},
        {"second operator", DevServerProcess::secondEmail(), _server->demoPassword(), 200, true,
         DevServerProcess::secondUserId},
        {"suspended account", DevServerProcess::suspendedEmail(), _server->demoPassword(), 200, false,
         DevServerProcess::suspendedUserId},
        {"wrong password", _server->demoEmail(), "not-the-password", 401, std::nullopt, 0},
        {"suspended with wrong password", DevServerProcess::suspendedEmail(), "nope", 401, std::nullopt, 0},
        {"unknown e-mail", "nobody@talvora.test", _server->demoPassword(), 401, std::nullopt, 0},
        {"empty password", _server->demoEmail(), "", 401, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = _server->signIn(c.email, c.password);
        EXPECT_EQ(reply.status, c.status);
        if (!c.success) {
            EXPECT_TRUE(hasErrorBody(reply)) << reply.raw.toStdString();
            continue;
        }
        ASSERT_TRUE(reply.body.is_object());
        EXPECT_EQ(reply.body["success"], *c.success);
        // Taken as const, so the lookups below cannot add a missing field as null and then compare
        // against it.
        const json record = reply.body["data"];
        // A complete token record either way, so a client can read the envelope before judging it.
        EXPECT_EQ(record["cabinetUserId"], c.userId);
        EXPECT_TRUE(record["accessToken"].is_string());
        EXPECT_TRUE(record["refreshToken"].is_string());
        EXPECT_TRUE(record["cabinetUserIsAdmin"].is_boolean());
        EXPECT_TRUE(record.contains("accessTokenEndTime"));
        EXPECT_TRUE(record.contains("refreshTokenEndTime"));
        if (!*c.success) {
            // Nothing usable is handed out to a suspended account.
            EXPECT_EQ(record["accessToken"], "");
        }
    }
}

// The Authorization header must hold the access token and nothing else; there is no "Bearer"
// scheme. The same five cases run against a list path, the licence path and an admin path, because
// each of them has to make the check.
TEST_F(DevServerRest, LibraryNeedsTheRawAccessToken) {
    const QString valid = token();
    struct Case {
        const char* name;
        QString authorization;
        int status;
    };
    // HTTP drops blanks at the ends of a header value, so the blank case has an x behind it;
    // otherwise the server would see the valid token. That case fails if the server compares only
    // the part before the blank.
    const std::vector<Case> cases{
        {"no header", "", 401},
        {"unknown token", "0123456789abcdef", 401},
        {"scheme word before the token", "Bearer " + valid, 401},
        {"token with a trailing blank", valid + " x", 401},
        {"the raw token", valid, 200},
    };
    for (const char* path : {"v1/quickResponseLists", "v1/licenses", "admin/faults"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(path) + ": " + c.name);
            const auto reply = get(path, c.authorization);
            EXPECT_EQ(reply.status, c.status);
            if (c.status == 401) {
                EXPECT_TRUE(hasErrorBody(reply));
            }
        }
    }
}

// Trades a refresh token for a new pair and then shows that both halves of the old pair are dead.
// The refresh token travels in a header named Refresh, and the call needs no access token.
TEST_F(DevServerRest, RefreshRotatesThePair) {
    // The pair comes from a sign-in made here because the test goes on to retire it.
    const auto signIn = _server->signIn(_server->demoEmail(), _server->demoPassword());
    const QString access = QString::fromStdString(data(signIn)["accessToken"]);
    const QString refresh = QString::fromStdString(data(signIn)["refreshToken"]);

    EXPECT_EQ(_server->request("POST", "v1/tokens/refresh").status, 401) << "no Refresh header";
    EXPECT_EQ(_server->request("POST", "v1/tokens/refresh", nullptr, {}, {{"Refresh", "bogus"}}).status, 401);

    const auto renewed = _server->request("POST", "v1/tokens/refresh", nullptr, {}, {{"Refresh", refresh.toUtf8()}});
    // Must stop the test on failure: the lines below read a record that a refused refresh does not
    // carry.
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(renewed.body["success"], true);
    const json record = data(renewed);
    EXPECT_EQ(record["cabinetUserId"], DevServerProcess::demoUserId);
    const QString newAccess = QString::fromStdString(record["accessToken"]);
    EXPECT_NE(newAccess, access);
    EXPECT_NE(QString::fromStdString(record["refreshToken"]), refresh);

    // The new access token is tried right after the old one on the same path, so the 401 is known
    // to come from the token and not from the path.
    EXPECT_EQ(get("v1/quickResponseLists", access).status, 401) << "the old access token is retired";
    EXPECT_EQ(get("v1/quickResponseLists", newAccess).status, 200);
    const auto replay = _server->request("POST", "v1/tokens/refresh", nullptr, {}, {{"Refresh", refresh.toUtf8()}});
    EXPECT_EQ(replay.status, 401) << "a refresh token works once";
    EXPECT_TRUE(hasErrorBody(replay));
}

// The end times are absolute seconds since the epoch. The server stamps them somewhere between the
// two clock readings, so each is checked against a range: with readings of 1000 and 1001, an
// access lifetime of 36000 must end at 37000 or 37001. This holds because both processes read the
// clock of the same machine.
TEST(DevServerTokens, LifetimesFollowTheFlags) {
    DevServerProcess server({"--access-token-seconds", "36000", "--refresh-token-seconds", "72000"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto reply = server.signIn(server.demoEmail(), server.demoPassword());
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(reply.status, 200);
    const qint64 accessEnd = reply.body["data"]["accessTokenEndTime"];
    const qint64 refreshEnd = reply.body["data"]["refreshTokenEndTime"];
    EXPECT_GE(accessEnd, before + 36000);
    EXPECT_LE(accessEnd, after + 36000);
    EXPECT_GE(refreshEnd, before + 72000);
    EXPECT_LE(refreshEnd, after + 72000);
}

// With lifetimes of one second both tokens of a sign-in run out almost at once. The messages are
// compared as well as the status, since a token the server does not know is also answered with
// 401.
TEST(DevServerTokens, ExpiredTokensAreRefused) {
    DevServerProcess server({"--access-token-seconds", "1", "--refresh-token-seconds", "1"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const auto signIn = server.signIn(server.demoEmail(), server.demoPassword());
    const QString access = QString::fromStdString(signIn.body["data"]["accessToken"]);
    const QByteArray refresh = QByteArray::fromStdString(signIn.body["data"]["refreshToken"]);

    DevServerReply lists;
    // Asks again until the answer turns to 401, which avoids a fixed sleep and the rounding of
    // whole seconds. The last reply is kept in lists so that its message can be read afterwards.
    // The refresh token was issued by the same sign-in with the same lifetime, so it needs no wait
    // of its own.
    ASSERT_TRUE(talvora::test::spinUntil(
        [&] {
            lists = server.request("GET", "v1/quickResponseLists", nullptr, access);
            return lists.status == 401;
        },
        8000));
    EXPECT_EQ(lists.body["error"]["message"], "Token expired.");
    const auto renewed = server.request("POST", "v1/tokens/refresh", nullptr, {}, {{"Refresh", refresh}});
    EXPECT_EQ(renewed.status, 401);
    EXPECT_EQ(renewed.body["error"]["message"], "Refresh token expired.");
}

// Checks the type of each field in each list, then that three known names are among them. Neither
// the order nor the number of lists is fixed here, and the Cyrillic name also proves that UTF-8
// comes through whole.
TEST_F(DevServerRest, ListsHaveTheRecordShape) {
    const auto reply = get("v1/quickResponseLists");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["success"], true);
    const json lists = data(reply);
    ASSERT_TRUE(lists.is_array());
    std::vector<std::string> names;
    for (const auto& list : lists) {
        EXPECT_TRUE(list["id"].is_number_integer());
        EXPECT_TRUE(list["name"].is_string());
        EXPECT_TRUE(list["sort"].is_number_integer());
        EXPECT_TRUE(list["permission"].is_string());
        names.push_back(list["name"]);
    }
    for (const char* expected : {"Sales", "Atendimento", "Поддержка"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

// Reads the listing of one list, then the detail of each item in it, and compares the two views of
// the folder tree. Details are kept by id so that the checks after the loop can look up a record
// without another request.
TEST_F(DevServerRest, ItemsAndDetailsDescribeTheSameTree) {
    const json lists = data(get("v1/quickResponseLists"));
    const qint64 sales = findByName(lists, "Sales")["id"];
    const auto itemsReply = get(QStringLiteral("v1/quickResponseLists/%1/quickResponses").arg(sales));
    ASSERT_EQ(itemsReply.status, 200);
    const json items = data(itemsReply);
    ASSERT_TRUE(items.is_array());

    std::map<qint64, json> details;
    for (const auto& item : items) {
        EXPECT_TRUE(item["id"].is_number_integer());
        EXPECT_TRUE(item["name"].is_string());
        EXPECT_TRUE(item["sort"].is_number_integer());
        EXPECT_TRUE(item["enableAI"].is_boolean());
        // Null marks an item at the top level. Any other item holds the id of its folder.
        EXPECT_TRUE(item["parentId"].is_null() || item["parentId"].is_number_integer());
        const qint64 id = item["id"];
        const auto detail = get(QStringLiteral("v1/quickResponseLists/%1/quickResponses/%2").arg(sales).arg(id));
        ASSERT_EQ(detail.status, 200);
        details[id] = data(detail);
        // The detail names its folder in "parent", as the listing does in "parentId".
        if (item["parentId"].is_null()) {
            EXPECT_TRUE(details[id]["parent"].is_null());
        } else {
            EXPECT_EQ(details[id]["parent"]["id"], item["parentId"]);
            EXPECT_TRUE(details[id]["parent"]["name"].is_string());
        }
        // A null text is legal, so a client must not take it for a string; "Callback request"
        // below is such an item.
        EXPECT_TRUE(details[id]["text"].is_null() || details[id]["text"].is_string());
    }

    // Three folders deep: Pricing > Discounts > Seasonal > Winter sale.
    std::vector<std::string> chain;
    json current = findByName(items, "Winter sale");
    ASSERT_FALSE(current.is_null());
    // The sample text has to span several lines, which keeps line breaks covered on their way
    // through JSON.
    EXPECT_NE(details[current["id"]]["text"].get<std::string>().find('\n'), std::string::npos);
    while (!current["parentId"].is_null()) {
        current = details[current["parentId"].get<qint64>()];
        chain.push_back(current["name"]);
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"Seasonal", "Discounts", "Pricing"}));

    const json archive = findByName(items, "Archive");
    ASSERT_FALSE(archive.is_null());
    // An empty folder cannot be told from its own record here, so the test looks for children: no
    // item may name it as parent.
    for (const auto& item : items) EXPECT_NE(item["parentId"], archive["id"]) << "the Archive folder is empty";
    EXPECT_TRUE(details[findByName(items, "Callback request")["id"]]["text"].is_null());
}

// A list of another operator answers 404, the same as a list that does not exist, so its existence
// is not given away. The admin path answers 403 instead: the token is valid, and only the right to
// use it there is lacking.
TEST_F(DevServerRest, EachOperatorSeesOnlyTheirLibrary) {
    const auto second = _server->signIn(DevServerProcess::secondEmail(), _server->demoPassword());
    const QString secondToken = QString::fromStdString(second.body["data"]["accessToken"]);
    const json secondLists = data(get("v1/quickResponseLists", secondToken));
    ASSERT_EQ(secondLists.size(), 1u);
    EXPECT_EQ(secondLists[0]["name"], "Front desk");
    const qint64 sales = findByName(data(get("v1/quickResponseLists")), "Sales")["id"];
    EXPECT_EQ(get(QStringLiteral("v1/quickResponseLists/%1/quickResponses").arg(sales), secondToken).status, 404);
    const auto admin = _server->request("POST", "admin/users/1542/quickResponseLists", {{"name", "x"}}, secondToken);
    EXPECT_EQ(admin.status, 403) << "the admin endpoints are for administrators";
    EXPECT_TRUE(hasErrorBody(admin));
}

// Reads which apps each licence has and then the models behind the zelko app. The licences stand
// for three situations: 301 has the app with two models, 302 has the app with no models and gets
// an empty list, and 303 does not have the app and gets 404.
TEST_F(DevServerRest, BotsAndModels) {
    const auto licences = get("v1/licenses");
    ASSERT_EQ(licences.status, 200);
    std::map<qint64, std::vector<std::string>> appTypes;
    for (const auto& licence : data(licences)) {
        // Taking the reference creates the entry at once, so a licence whose "app" is not an array
        // still appears, with an empty list of types.
        auto& types = appTypes[licence["licenseId"]];
        if (licence["app"].is_array())
            for (const auto& app : licence["app"]) types.push_back(app["type"]);
    }
    // Comparing whole vectors fixes the order of the apps as well as their names.
    EXPECT_EQ(appTypes[301], (std::vector<std::string>{"webchat", "zelko"}));
    EXPECT_EQ(appTypes[302], (std::vector<std::string>{"amo", "zelko"}));
    EXPECT_EQ(appTypes[303], (std::vector<std::string>{"yclients", "bitrix"}));

    const auto models = get("v1/licenses/301/apps/zelko/ai/models");
    ASSERT_EQ(models.status, 200);
    const json items = models.body["data"]["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["defaultModel"], false);
    // A client that simply takes the first model would pick the wrong one with this data; it has
    // to read the flag.
    EXPECT_EQ(items[1]["defaultModel"], true) << "the default model is listed second";
    EXPECT_TRUE(items[1]["temperature"].is_number_float());
    EXPECT_TRUE(items[1]["maxLength"].is_number_integer());
    EXPECT_TRUE(items[1]["modelName"].is_string());

    EXPECT_TRUE(get("v1/licenses/302/apps/zelko/ai/models").body["data"]["items"].empty());
    const auto noBot = get("v1/licenses/303/apps/zelko/ai/models");
    EXPECT_EQ(noBot.status, 404);
    EXPECT_TRUE(hasErrorBody(noBot));
}

// Builds a complete request for one generation with a single user message. json::array is spelled
// out so that the chat is an array of one object, whatever the library would make of the nested
// braces.
json generateBody(const std::string& prompt) {
    return json{{"chat", json::array({{{"role", "user"}, {"content", prompt}}})},
                {"temperature", 0.3}, {"topP", 1.0}, {"presencePenalty", 0.0}, {"frequencyPenalty", 0.0},
                {"maxLength", 512}, {"stopSequences", ""}};
}

// The question contains "price list", and the answer has to carry a line from the stored text on
// prices. Sending the same body twice must give the same answer, which is what allows other tests
// to compare answers by text.
TEST_F(DevServerRest, GenerationQuotesTheBestMatchingResponse) {
    const auto reply = _server->request("POST", "v1/licenses/301/apps/zelko/ai/models/talvora-pro/generateMessage",
                                        generateBody("Can you send me the price list?"), token());
    ASSERT_EQ(reply.status, 200);
    const std::string answer = reply.body["data"]["responseMessage"];
    EXPECT_NE(answer.find("Basic: $10 per month"), std::string::npos) << answer;
    const auto again = _server->request("POST", "v1/licenses/301/apps/zelko/ai/models/talvora-pro/generateMessage",
                                        generateBody("Can you send me the price list?"), token());
    EXPECT_EQ(again.body["data"]["responseMessage"], answer) << "answers are deterministic";

    const auto unknownModel = _server->request("POST", "v1/licenses/301/apps/zelko/ai/models/nope/generateMessage",
                                               generateBody("price"), token());
    EXPECT_EQ(unknownModel.status, 404);
    EXPECT_TRUE(hasErrorBody(unknownModel));
}

// Puts two generations in flight at once and makes the older one finish last, the order in which a
// client could show an outdated answer. The switch waits for a body containing "first:" and
// applies once, so "second: price" passes without delay. The star in its path has to span several
// segments, here 301/apps/zelko/ai/models/talvora-lite.
TEST_F(DevServerRest, DelayedOlderGenerationAnswersLast) {
    ASSERT_TRUE(_server->setFault({{"path", "v1/licenses/*/generateMessage"}, {"bodyContains", "first:"},
                                   {"delayMs", 700}, {"count", 1}})
                    .ok());
    // A network manager of the test's own is needed because the server's request helper returns
    // with the reply complete. It is declared before the replies so that it is destroyed after
    // them: it is their Qt parent and would otherwise delete objects that the unique pointers
    // still own.
    QNetworkAccessManager network;
    std::vector<std::string> finished;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (const std::string prompt : {"first: delivery", "second: price"}) {
        QNetworkRequest request(QUrl(_server->apiBaseUrl() +
                                     "v1/licenses/301/apps/zelko/ai/models/talvora-lite/generateMessage"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", token().toUtf8());
        replies.emplace_back(network.post(request, QByteArray::fromStdString(generateBody(prompt).dump())));
        // The prompt is captured by copy because the loop variable is gone when the signal
        // arrives; the vector is captured by reference and outlives the replies. The signals are
        // delivered only while spinUntil below runs the event loop.
        QObject::connect(replies.back().get(), &QNetworkReply::finished, [&finished, prompt] { finished.push_back(prompt); });
    }
    ASSERT_TRUE(talvora::test::spinUntil([&] { return finished.size() == 2; }, 10000));
    EXPECT_EQ(finished, (std::vector<std::string>{"second: price", "first: delivery"}));
}

// Each bad request must get the right status and a JSON error body, pages included. In the table
// 400 stands for a body that is not a JSON object, 422 for an object with missing or unusable
// fields, 404 for an unknown path or id, 405 for a wrong method and 413 for a body that is too
// large.
TEST_F(DevServerRest, MalformedInputGetsAnErrorBody) {
    // Within this test the name json means these header bytes and hides the JSON type.
    const QByteArray json = "application/json";
    const QByteArray auth = token().toUtf8();
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        QByteArray body;
        bool withToken;
        int status;
    };
    // Bodies are raw bytes because several of them are not valid JSON and could not be built as a
    // JSON value. The last one is 2 * 1024 * 1024 = 2097152 bytes and is refused for its size,
    // before its content could earn a 400.
    const std::vector<Case> cases{
        {"sign-in with broken JSON", "POST", "v1/tokens", "{\"email\": ", false, 400},
        {"sign-in with an array", "POST", "v1/tokens", "[1, 2]", false, 400},
        {"sign-in with a numeric e-mail", "POST", "v1/tokens", R"({"email": 5, "password": "x"})", false, 422},
        {"sign-in without a password", "POST", "v1/tokens", R"({"email": "a@b.c"})", false, 422},
        {"sign-in with GET", "GET", "v1/tokens", "", false, 405},
        {"unknown API path", "GET", "v1/nothing-here", "", true, 404},
        {"unknown page", "GET", "/no/such/page", "", false, 404},
        {"list id that is not a number", "GET", "v1/quickResponseLists/abc/quickResponses", "", true, 404},
        {"list that does not exist", "GET", "v1/quickResponseLists/999999/quickResponses", "", true, 404},
        {"item that does not exist", "GET", "v1/quickResponseLists/101/quickResponses/999999", "", true, 404},
        {"library with POST", "POST", "v1/quickResponseLists", "{}", true, 405},
        {"chat that is a text", "POST", "v1/licenses/301/apps/zelko/ai/models/talvora-pro/generateMessage",
         R"({"chat": "hello"})", true, 422},
        {"generation with broken JSON", "POST", "v1/licenses/301/apps/zelko/ai/models/talvora-pro/generateMessage",
         "{{", true, 400},
        {"admin list with a numeric name", "POST", "admin/users/1542/quickResponseLists", R"({"name": 7})", true, 422},
        {"admin item in a missing list", "POST", "admin/users/1542/quickResponseLists/999999/quickResponses",
         R"({"name": "x"})", true, 404},
        {"admin fault without a path", "POST", "admin/faults", R"({"status": 500})", true, 422},
        {"admin fault with a bad status", "POST", "admin/faults", R"({"path": "x", "status": 42})", true, 422},
        {"huge body", "POST", "v1/tokens", QByteArray(2 * 1024 * 1024, 'a'), false, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", json}};
        // Cases without a token are those where the path asks for none. The others need one, or
        // the 401 for a missing token could hide the status under test.
        if (c.withToken) headers.append(qMakePair(QByteArray("Authorization"), auth));
        const auto reply = _server->send(c.method, c.path, c.body, headers);
        EXPECT_EQ(reply.status, c.status) << reply.raw.left(200).toStdString();
        EXPECT_TRUE(hasErrorBody(reply)) << reply.raw.left(200).toStdString();
    }
    // One bad request must not end or block the process, as the rest of the suite uses it too.
    EXPECT_TRUE(_server->isRunning());
    EXPECT_EQ(get("v1/quickResponseLists").status, 200) << "still serving after the bad requests";
}

// Goes through the three ways a switch acts: a status for a number of requests, a broken body with
// status 200, and a path pattern that holds until it is cleared. A path may be given with or
// without the leading slash.
TEST_F(DevServerRest, FaultSwitchesShapeTheNextAnswers) {
    ASSERT_TRUE(_server->setFault({{"path", "v1/licenses"}, {"status", 503}, {"count", 2}}).ok());
    // Three requests against a count of 2: the first two use it up and the third gets the normal
    // answer.
    const auto first = get("v1/licenses");
    const auto second = get("v1/licenses");
    const auto third = get("v1/licenses");
    EXPECT_EQ(first.status, 503);
    EXPECT_TRUE(hasErrorBody(first));
    EXPECT_EQ(second.status, 503);
    EXPECT_EQ(third.status, 200) << "the switch is spent after two requests";

    ASSERT_TRUE(_server->setFault({{"path", "/v1/quickResponseLists"}, {"malformed", true}, {"count", 1}}).ok());
    const auto malformed = get("v1/quickResponseLists");
    EXPECT_EQ(malformed.status, 200);
    // A body that does not parse is left as null by the helper, so the raw bytes are checked as
    // well to tell broken JSON from an empty answer.
    EXPECT_TRUE(malformed.body.is_null()) << "the body is not JSON: " << malformed.raw.toStdString();
    EXPECT_FALSE(malformed.raw.isEmpty());
    EXPECT_TRUE(get("v1/quickResponseLists").body.is_object());

    // No count is given, so this switch stays on for both requests below and the test has to clear
    // it before the last check. The star covers "101/quickResponses" and
    // "101/quickResponses/5001", but the bare list path lacks the slash in front of it and does
    // not match.
    ASSERT_TRUE(_server->setFault({{"path", "v1/quickResponseLists/*"}, {"status", 500}}).ok());
    EXPECT_EQ(get("v1/quickResponseLists/101/quickResponses").status, 500);
    EXPECT_EQ(get("v1/quickResponseLists/101/quickResponses/5001").status, 500);
    EXPECT_EQ(get("v1/quickResponseLists").status, 200) << "a pattern matches only its own paths";
    ASSERT_TRUE(_server->clearFaults().ok());
    EXPECT_EQ(get("v1/quickResponseLists/101/quickResponses").status, 200);
}

// The flag takes the same settings as the admin call, written as key=value pairs joined by commas.
// Nothing may sign in before the first check, since that would spend the single counted fault and
// turn the expected 502 into 200.
TEST(DevServerFlags, FaultFromTheCommandLine) {
    DevServerProcess server({"--fault", "path=v1/tokens,status=502,count=1"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    EXPECT_EQ(server.signIn(server.demoEmail(), server.demoPassword()).status, 502);
    EXPECT_EQ(server.signIn(server.demoEmail(), server.demoPassword()).status, 200);
}

// In "generated:3:40:64" the numbers show up as 3 lists, 40 items in the first list, and a text of
// at least 64 bytes. The token proves that the password from the flag is the one the server
// accepts.
TEST(DevServerFlags, DemoPasswordAndGeneratedLibrary) {
    DevServerProcess server({"--demo-password", "another-secret", "--library", "generated:3:40:64"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    EXPECT_EQ(server.demoPassword(), "another-secret");
    const QString token = server.demoToken();
    ASSERT_FALSE(token.isEmpty());
    const json lists = server.request("GET", "v1/quickResponseLists", nullptr, token).body["data"];
    ASSERT_EQ(lists.size(), 3u);
    const qint64 first = lists[0]["id"];
    const json items =
        server.request("GET", QStringLiteral("v1/quickResponseLists/%1/quickResponses").arg(first), nullptr, token)
            .body["data"];
    EXPECT_EQ(items.size(), 40u);
    const json detail = server.request("GET",
                                       QStringLiteral("v1/quickResponseLists/%1/quickResponses/%2")
                                           .arg(first)
                                           .arg(items[1]["id"].get<qint64>()),
                                       nullptr, token)
                            .body["data"];
    EXPECT_GE(detail["text"].get<std::string>().size(), 64u);

    // The same arguments build the same library.
    DevServerProcess twin({"--demo-password", "another-secret", "--library", "generated:3:40:64"});
    ASSERT_TRUE(twin.isRunning());
    // The path uses ids taken from the first server, so the comparison fails if the twin numbers
    // its items differently, even when the texts agree. Both servers run at the same time.
    const json twinDetail = twin.request("GET",
                                         QStringLiteral("v1/quickResponseLists/%1/quickResponses/%2")
                                             .arg(first)
                                             .arg(items[1]["id"].get<qint64>()),
                                         nullptr, twin.demoToken())
                                .body["data"];
    EXPECT_EQ(twinDetail, detail);
}

// Each argument list has one thing wrong with it: a missing third number, a library far too large,
// a port above 65535, a fault without a path, an empty password and a port that is not a number.
// The server must refuse to start rather than fall back to a default.
TEST(DevServerFlags, RefusesBadArguments) {
    for (const QStringList& args : {QStringList{"--library", "generated:1:2"},
                                    QStringList{"--library", "generated:100000:100000:10"}, QStringList{"--api-port", "70000"},
                                    QStringList{"--fault", "status=500"}, QStringList{"--demo-password", ""},
                                    QStringList{"--tls-port", "https"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        DevServerProcess server(args, 5000);
        EXPECT_FALSE(server.isRunning());
    }
}

// The TLS front: its certificate made in the folder given, HTTP/2 for a client that trusts it,
// and no proxy left on the port once the server is killed.
TEST(DevServerTls, ServesHttp2WithItsOwnCertificateAndEndsWithTheServer) {
    // Declared before the server so that the folder with the certificate is removed after the
    // server has gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto server = std::make_unique<DevServerProcess>(
        QStringList{"--tls-port", "0", "--tls-dir", folder.path()});
    if (!server->isRunning() && server->error().contains("nghttpx is not installed"))
        GTEST_SKIP() << "nghttpx is not installed (Debian package nghttp2-proxy)";
    ASSERT_TRUE(server->isRunning()) << server->error().toStdString();
    EXPECT_EQ(QFileInfo(server->caFile()).absoluteDir(), QDir(folder.path()));

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server->tlsBaseUrl() + "v1/quickResponseLists"));
    request.setRawHeader("Authorization", server->demoToken().toUtf8());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the list of trusted authorities for this request, so the connection succeeds only
    // if the certificate presented leads back to the file the server wrote.
    tls.setCaCertificates(QSslCertificate::fromPath(server->caFile()));
    request.setSslConfiguration(tls);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    ASSERT_TRUE(talvora::test::spinUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool());

    // Read before the reset, as the server object is gone afterwards. The port was given as 0 on
    // the command line, so the URL is the place to learn the real one.
    const auto port = static_cast<quint16>(QUrl(server->tlsBaseUrl()).port());
    server.reset();  // killed, as tests do
    // Tries a new socket each round until a connection no longer comes about within 200 ms. The
    // wait is needed because the proxy may end a little later than the server it belongs to.
    EXPECT_TRUE(talvora::test::spinUntil([port] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return !probe.waitForConnected(200);
    }));
}

// The version from the flag must appear in the feed, and the link in it must lead to a page that
// exists. The content type is compared by its beginning, so a charset may follow.
TEST(DevServerFeed, AppcastOffersTheConfiguredVersion) {
    DevServerProcess server({"--appcast-version", "2.5.0"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const auto feed = server.request("GET", "/update.xml");
    ASSERT_EQ(feed.status, 200);
    EXPECT_TRUE(feed.header("Content-Type").startsWith("application/rss+xml"));
    const QString xml = QString::fromUtf8(feed.raw);
    EXPECT_TRUE(xml.contains("<sparkle:version>2.5.0</sparkle:version>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<link>" + server.webCabinetUrl() + "/download</link>"));
    EXPECT_EQ(server.request("GET", "/download").status, 200);
}

// The cabinet pages, as a browser sees them: a cookie session and forms with a CSRF token.
class DevServerCabinet : public DevServerRest {
protected:
    // Signs in through the login form and returns the cookie in the form a Cookie header takes.
    // Set-Cookie carries attributes after the first semicolon, so "a=b; HttpOnly" is cut to "a=b".
    // The checks inside do not stop the caller; a failed sign-in shows up again when the page is
    // requested.
    static QByteArray signInCookie() {
        // E-mail and password are percent-encoded because a plus sign in a form body means a blank
        // and an ampersand starts the next field.
        const QByteArray form = "email=" + QUrl::toPercentEncoding(_server->demoEmail()) +
                                "&password=" + QUrl::toPercentEncoding(_server->demoPassword()) + "&next=%2Fanywhere";
        const auto reply =
            _server->send("POST", "/login", form, {{"Content-Type", "application/x-www-form-urlencoded"}});
        EXPECT_EQ(reply.status, 303);
        EXPECT_EQ(reply.header("Location"), "/anywhere");
        const QByteArray cookie = reply.header("Set-Cookie");
        EXPECT_TRUE(cookie.contains("HttpOnly"));
        return cookie.left(cookie.indexOf(';'));
    }
    // Returns the token from the hidden form field, or an empty string if the page has none, so
    // callers must check it. The match relies on the name attribute standing directly before
    // value.
    static QString csrfOf(const QByteArray& page) {
        // The delimiter "re" is needed because the pattern itself contains a closing bracket
        // followed by a quote, which would end a plain raw string too early.
        static const QRegularExpression pattern(R"re(name="csrf" value="([0-9a-f]+)")re");
        return pattern.match(QString::fromUtf8(page)).captured(1);
    }
};

// All requests go out without a cookie. The public pages answer directly, while the library pages
// send the visitor to the login form and remember the full path, query included.
TEST_F(DevServerCabinet, PagesTheAssistantOpens) {
    struct Case {
        QString path;
        int status;
    };
    for (const auto& c : std::vector<Case>{{"/forgot-password", 200},
                                           {"/ru/help/gpt-in-assistant/", 200},
                                           {"/businesses/v2/quick-response", 303},
                                           {"/businesses/v2/quick-response/redactor/101", 303},
                                           {"/businesses/v2/quick-response/redactor/101?noteId=5003", 303}}) {
        SCOPED_TRACE(c.path.toStdString());
        const auto reply = _server->send("GET", c.path, {});
        EXPECT_EQ(reply.status, c.status);
        // The Location value is decoded before the comparison, so the check does not depend on
        // which characters the server chose to encode. With the last path the target must still
        // contain "?noteId=5003".
        if (c.status == 303) {
            // Back to the same page after signing in.
            EXPECT_EQ(QUrl::fromPercentEncoding(reply.header("Location")), "/login?next=" + c.path);
        } else {
            EXPECT_TRUE(reply.header("Content-Type").startsWith("text/html"));
        }
    }
    // The value decodes to "//evil.example". It starts with a slash like a local path, but a
    // browser reads it as another host. The quote in the search text below looks for it at the end
    // of an attribute value, where the login page would pass it on.
    const QByteArray evil = "email=x&password=y&next=%2F%2Fevil.example";
    const auto wrong = _server->send("POST", "/login", evil, {{"Content-Type", "application/x-www-form-urlencoded"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_FALSE(wrong.raw.contains("evil.example\"")) << "only local pages may follow a sign-in";
}

// Walks one item through create, edit and delete by way of the forms, and checks each step through
// the REST API, which shows that both sides work on the same data. The item is deleted at the end,
// which leaves the library of the shared server as it was.
TEST_F(DevServerCabinet, EditorEscapesTextsAndEditsItems) {
    const QByteArray cookie = signInCookie();
    const qint64 sales = findByName(data(get("v1/quickResponseLists")), "Sales")["id"];
    const QString editor = QStringLiteral("/businesses/v2/quick-response/redactor/%1").arg(sales);
    const auto page = _server->send("GET", editor + "?noteId=5003", {}, {{"Cookie", cookie}});
    ASSERT_EQ(page.status, 200);
    // The text is looked for in its escaped form and then, on its own, in its raw form, since a
    // page could contain both.
    EXPECT_TRUE(page.raw.contains("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"));
    EXPECT_FALSE(page.raw.contains("<script>alert"));
    EXPECT_TRUE(page.raw.contains("id=\"item-5003\" class=\"selected\""));
    const QString csrf = csrfOf(page.raw);
    ASSERT_FALSE(csrf.isEmpty());

    const QList<QPair<QByteArray, QByteArray>> browser{{"Cookie", cookie},
                                                       {"Content-Type", "application/x-www-form-urlencoded"}};
    // The name holds angle brackets and the text a CR LF pair, as browsers send line breaks. The
    // API must return the name with its brackets intact, because escaping belongs to the page, and
    // the text with a single LF.
    const QByteArray createForm = "name=" + QUrl::toPercentEncoding("Opening <hours>") +
                                  "&text=" + QUrl::toPercentEncoding("Mon-Fri\r\n9 to 6") + "&parentId=";
    // Each of these two requests lacks one thing: the first has the session but no CSRF token and
    // gets 403, the second has the token but no session and gets 401. Neither may create an item.
    EXPECT_EQ(_server->send("POST", editor + "/items", createForm, browser).status, 403) << "no CSRF token";
    EXPECT_EQ(_server->send("POST", editor + "/items", createForm + "&csrf=" + csrf.toLatin1(), {}).status, 401)
        << "no session";
    const auto created = _server->send("POST", editor + "/items", createForm + "&csrf=" + csrf.toLatin1(), browser);
    ASSERT_EQ(created.status, 303);

    const json items = data(get(QStringLiteral("v1/quickResponseLists/%1/quickResponses").arg(sales)));
    const json item = findByName(items, "Opening <hours>");
    ASSERT_FALSE(item.is_null());
    const qint64 id = item["id"];
    // After creating, the browser is sent to the editor with the new item selected, so the id in
    // the redirect has to match the one the API lists.
    EXPECT_EQ(created.header("Location").toStdString(), (editor + "?noteId=" + QString::number(id)).toStdString());
    const QString detailPath = QStringLiteral("v1/quickResponseLists/%1/quickResponses/%2").arg(sales).arg(id);
    EXPECT_EQ(data(get(detailPath))["text"], "Mon-Fri\n9 to 6");

    // In a form body the plus sign stands for a blank, so "Every+day" must be stored as "Every
    // day". The CSRF token read from the first page is used for all three changes, so it has to
    // stay valid after use.
    const QByteArray editForm = "name=Hours&text=Every+day&csrf=" + csrf.toLatin1();
    ASSERT_EQ(_server->send("POST", editor + "/items/" + QString::number(id), editForm, browser).status, 303);
    EXPECT_EQ(data(get(detailPath))["name"], "Hours");
    EXPECT_EQ(data(get(detailPath))["text"], "Every day");

    ASSERT_EQ(_server->send("POST", editor + "/items/" + QString::number(id) + "/delete", "csrf=" + csrf.toLatin1(),
                            browser)
                  .status,
              303);
    EXPECT_EQ(get(detailPath).status, 404);

    // Another operator's list is not found, not shown.
    const QString secondList = QStringLiteral("/businesses/v2/quick-response/redactor/%1").arg(sales + 1000);
    EXPECT_EQ(_server->send("GET", secondList, {}, {{"Cookie", cookie}}).status, 404);
}

}  // namespace

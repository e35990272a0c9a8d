/*
 * Runs the real ApiService against HTTP peers on the loopback interface and checks both sides:
 * what the peer received and what the caller gets back. The token comes from a holder registered
 * in the locator, so a test signs in, signs out or renews by changing the holder, not the client.
 * A typical test sets the peer's handler, waits for a call, then reads the recorded requests. Many
 * handlers capture locals by reference, so they must be replaced, or get no more requests, once
 * those locals are gone.
 */
#include "services/api/api_service.h"

#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/failure.h"
#include "services/api/loopback_http_peer.h"
#include "services/api/token_holder.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::LoopbackHttpPeer;
using Json = nlohmann::json;

// The slash and equals signs would show any escaping on the way into the header.
const char* const kAccessToken = "acc.ESS-7f3a/xyz==";

AuthResponseData tokenRecord(const std::string& access = kAccessToken) {
    return AuthResponseData({.cabinetUserId = 7,
                             .accessToken = access,
                             .accessTokenEndTime = std::nullopt,
                             .refreshToken = "ref-1",
                             .refreshTokenEndTime = std::nullopt,
                             .cabinetUserIsAdmin = false});
}

// Its access token "a1" differs from those put in the holder, so a check can tell a token from an
// answer from one that was already held.
std::string tokenJson() {
    return R"({"cabinetUserId": 7, "accessToken": "a1", "accessTokenEndTime": 1900000000,
               "refreshToken": "r1", "refreshTokenEndTime": null, "cabinetUserIsAdmin": true})";
}

// The data is pasted in as raw JSON text, so "null" becomes a JSON null, and broken text gives a
// broken body.
std::string envelope(bool success, const std::string& data) {
    return std::string(R"({"success": )") + (success ? "true" : "false") + R"(, "data": )" + data +
           "}";
}

const std::string kItem = R"({"id": 345, "name": "Greeting", "sort": 2, "text": "Hello"})";

class ApiServiceTest : public ::testing::Test {
protected:
    ApiServiceTest() : _registry("nix") {
        _holder = std::make_shared<test::TokenHolder>();
        // The client finds its session through this registration; the factory hands out the same
        // holder that the tests change.
        _registry.registerSingleton<IAuthorizationRepository>([this] { return _holder; });
        BuildSettings settings;
        settings.apiBaseUrl = _peer.baseUrl();
        _api = std::make_unique<ApiService>(settings, _registry);
    }

    LoopbackHttpPeer _peer;
    ServiceLocator _registry;
    std::shared_ptr<test::TokenHolder> _holder;
    std::unique_ptr<ApiService> _api;
};

TEST_F(ApiServiceTest, TokenGoesOnEveryRequestButSignInAndRefresh) {
    _holder->currentToken().set(tokenRecord());
    _peer.setHandler([](const LoopbackHttpPeer::Request& request) {
        if (request.path.contains("tokens"))
            return LoopbackHttpPeer::json(200, envelope(true, tokenJson()));
        return LoopbackHttpPeer::json(200, envelope(true, "[]"));
    });

    // Sign-in and refresh both answer with "a1", yet the library call below must carry the
    // holder's token. The client returns new tokens to its caller and does not store them itself.
    test::await(_api->login(AuthRequest::forSignIn("a@b.c", "pw")));
    test::await(_api->refresh(std::string("ref-1")));
    test::await(_api->getQuickResponseLists());

    ASSERT_EQ(_peer.requests().size(), 3u);
    const auto& signIn = _peer.requests()[0];
    const auto& refresh = _peer.requests()[1];
    const auto& library = _peer.requests()[2];
    EXPECT_EQ(signIn.path, "/v1/tokens");
    EXPECT_FALSE(signIn.has("Authorization"));
    EXPECT_EQ(refresh.path, "/v1/tokens/refresh");
    EXPECT_FALSE(refresh.has("Authorization"));
    EXPECT_EQ(library.path, "/v1/quickResponseLists");
    EXPECT_EQ(library.header("Authorization"), kAccessToken);  // no scheme word

    // The token is read when each request is prepared, from memory.
    _holder->currentToken().set(std::nullopt);
    // The same client is used throughout: clearing the holder removes the header from the next
    // request, and a new record changes it, with no need to build another client.
    test::await(_api->getQuickResponseLists());
    EXPECT_FALSE(_peer.last().has("Authorization"));
    _holder->currentToken().set(tokenRecord("second"));
    test::await(_api->getQuickResponseLists());
    EXPECT_EQ(_peer.last().header("Authorization"), "second");
}

TEST_F(ApiServiceTest, RequestsHaveTheirMethodPathHeadersAndBody) {
    // The order of the checks matters: the item path ends in /345 and gets a single object, while
    // other library paths get that object in an array.
    _peer.setHandler([](const LoopbackHttpPeer::Request& request) {
        if (request.path.contains("tokens"))
            return LoopbackHttpPeer::json(200, envelope(true, tokenJson()));
        if (request.path.endsWith("/345"))
            return LoopbackHttpPeer::json(200, envelope(true, kItem));
        return LoopbackHttpPeer::json(200, envelope(true, "[" + kItem + "]"));
    });

    test::await(_api->login(AuthRequest::forSignIn("  op@talvora.test ", " secret ")));
    // Taken as a copy, so the checks do not depend on the peer's record of later requests.
    const auto signIn = _peer.last();
    EXPECT_EQ(signIn.method, "POST");
    EXPECT_EQ(signIn.header("Content-Type"), "application/json");
    // Email and password lose their outer spaces before they are sent.
    EXPECT_EQ(
        Json::parse(signIn.body.toStdString()),
        Json::parse(R"({"email": "op@talvora.test", "password": "secret", "appId": "webchat"})"));
    // Position 1 is right after the opening brace. A plain nlohmann::json object sorts its keys
    // and would put "appId" there, so the body has to be written in a form that keeps insertion
    // order.
    EXPECT_EQ(signIn.body.toStdString().find("\"email\""), 1u);  // members in their order

    // Without a refresh token the header is left out altogether, not sent empty.
    test::await(_api->refresh(std::nullopt));
    EXPECT_FALSE(_peer.last().has("Refresh"));
    test::await(_api->refresh(std::string("ref-1")));
    EXPECT_EQ(_peer.last().header("Refresh"), "ref-1");
    EXPECT_EQ(_peer.last().method, "POST");

    const auto detailed = test::await(_api->getQuickResponseDetailed(12, 345));
    EXPECT_EQ(_peer.last().path, "/v1/quickResponseLists/12/quickResponses/345");
    EXPECT_EQ(_peer.last().method, "GET");
    // The content type is expected on a GET as well, although it has no body.
    EXPECT_EQ(_peer.last().header("Content-Type"), "application/json");
    EXPECT_EQ(detailed.data.id(), 345);
    EXPECT_EQ(detailed.data.text(), "Hello");

    const auto items = test::await(_api->getQuickResponsesData(12));
    EXPECT_EQ(_peer.last().path, "/v1/quickResponseLists/12/quickResponses");
    ASSERT_TRUE(items.data);
    ASSERT_EQ(items.data->size(), 1u);
    EXPECT_EQ((*items.data)[0].name(), "Greeting");

    // An answer far larger than one read of the reply (about 300 KB) arrives whole.
    std::string many = "[";
    for (int i = 0; i < 4000; ++i) {
        // The comma goes before each item but the first, as JSON allows none at the end.
        if (i) many += ",";
        many += R"({"id": )" + std::to_string(i) + R"(, "name": "Item", "sort": 1, "text": ")" +
                std::string(40, 'x') + R"("})";
    }
    many += "]";
    _peer.setHandler([&many](const LoopbackHttpPeer::Request&) {
        return LoopbackHttpPeer::json(200, envelope(true, many));
    });
    const auto large = test::await(_api->getQuickResponsesData(12));
    ASSERT_TRUE(large.data);
    ASSERT_EQ(large.data->size(), 4000u);
    // The last id shows that the end of the body was read too, not only its beginning.
    EXPECT_EQ((*large.data)[3999].id(), 3999);
}

TEST_F(ApiServiceTest, BotOperationsReturnTheAnswerAsItIs) {
    // The handler reads this string when a request arrives, so assigning to it sets the next
    // answer.
    std::string answer;
    _peer.setHandler(
        [&](const LoopbackHttpPeer::Request&) { return LoopbackHttpPeer::json(200, answer); });
    _holder->currentToken().set(tokenRecord());

    answer = R"({"data": {"items": [{"id": "m1"}]}, "extra": 1})";
    // The whole body comes back, including the envelope and the unknown "extra" member. Checking
    // or unwrapping it is left to the caller.
    EXPECT_EQ(test::await(_api->getBotModels(301)), Json::parse(answer));
    EXPECT_EQ(_peer.last().path, "/v1/licenses/301/apps/zelko/ai/models");
    EXPECT_EQ(_peer.last().header("Authorization"), kAccessToken);

    answer = R"({"data": {"responseMessage": "Hi"}})";
    const GenerateMessageRequest request(
        {.chat = {ChatRequest("user", "price?")}, .maxLength = 512});
    EXPECT_EQ(test::await(_api->generateMessage(request, 301, "gpt-4o")), Json::parse(answer));
    EXPECT_EQ(_peer.last().method, "POST");
    EXPECT_EQ(_peer.last().path, "/v1/licenses/301/apps/zelko/ai/models/gpt-4o/generateMessage");
    // Both sides are parsed into the same Json type, so member order and spacing play no part in
    // the comparison.
    EXPECT_EQ(Json::parse(_peer.last().body.toStdString()), Json::parse(request.toJson().dump()));
    // A model id from the service names one path segment, whatever it holds.
    test::await(_api->generateMessage(request, 301, "../../quickResponseLists?x"));
    EXPECT_EQ(
        _peer.last().path,
        "/v1/licenses/301/apps/zelko/ai/models/..%2F..%2FquickResponseLists%3Fx/generateMessage");
    EXPECT_EQ(_peer.last().header("Authorization"), kAccessToken);

    answer = envelope(true, "null");
    // Null data is a valid answer for licences and reads as no value, whereas the quick response
    // lists call treats it as a decoding failure.
    EXPECT_FALSE(test::await(_api->getLicenses()).data);
    answer = envelope(true, R"([{"licenseId": 301, "app": null}])");
    const auto licenses = test::await(_api->getLicenses());
    ASSERT_TRUE(licenses.data);
    EXPECT_EQ((*licenses.data)[0].licenseId(), 301);
    EXPECT_EQ(_peer.last().path, "/v1/licenses");
}

TEST_F(ApiServiceTest, EnvelopeWithoutSuccessIsReturnedWhileAnUnfitBodyIsADecodingFailure) {
    std::string answer;
    _peer.setHandler(
        [&](const LoopbackHttpPeer::Request&) { return LoopbackHttpPeer::json(200, answer); });

    // A false success flag does not throw: the caller gets the flag together with the decoded
    // record and has to look at it.
    answer = envelope(false, tokenJson());
    const auto refused = test::await(_api->login(AuthRequest::forSignIn("a@b.c", "pw")));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.data.accessToken(), "a1");
    EXPECT_EQ(refused.data.cabinetUserId(), 7);

    // The call needs an object as data and a boolean success. The bodies break this in turn: data
    // null under either flag, data missing, success missing, success as text, an id as text, an
    // array for the object, an array for the envelope, and text that is not JSON. The second one
    // shows that a false flag does not excuse missing data.
    const std::vector<std::string> unfit = {
        envelope(true, "null"),
        envelope(false, "null"),
        R"({"success": true})",
        R"({"data": )" + kItem + "}",
        R"({"success": "yes", "data": )" + kItem + "}",
        envelope(true, R"({"id": "345"})"),
        envelope(true, "[" + kItem + "]"),
        "[]",
        "not json at all",
    };
    for (const auto& body : unfit) {
        answer = body;
        EXPECT_THROW(test::await(_api->getQuickResponseDetailed(1, 345)), DecodingFailure) << body;
    }
    // The list call is as strict in its own way: it refuses null, an array holding a number, and a
    // single object where an array belongs.
    for (const auto& body :
         {envelope(true, "null"), envelope(true, "[1]"), envelope(true, kItem)}) {
        answer = body;
        EXPECT_THROW(test::await(_api->getQuickResponseLists()), DecodingFailure) << body;
    }
}

TEST_F(ApiServiceTest, ErrorStatusCarriesStatusBodyAndAddresses) {
    _peer.setHandler([](const LoopbackHttpPeer::Request& request) {
        // The redirect target is tested first and answers 500, so a library call ends there after
        // one hop; everything else, sign-in included, gets a 401.
        if (request.path == "/v1/moved") {
            return LoopbackHttpPeer::json(500, R"({"error": {"message": "Down"}})");
        }
        if (request.path.contains("quickResponseLists")) {
            LoopbackHttpPeer::Response moved{302, {}, {{"Location", "/v1/moved"}}, false};
            return moved;
        }
        return LoopbackHttpPeer::json(401, R"({"error": {"message": "Invalid credentials"}})");
    });

    try {
        test::await(_api->login(AuthRequest::forSignIn("a@b.c", "hunter2")));
        FAIL() << "no failure";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.status(), 401);
        EXPECT_EQ(failure.serviceMessage(), "Invalid credentials");
        // The base address already ends in a slash, so the path is added without one.
        EXPECT_EQ(failure.details().requestUrl, _peer.baseUrl() + "v1/tokens");
        EXPECT_EQ(failure.details().method, "POST");
        // The failure's text may end up in logs, so it must not contain the password that was
        // sent.
        EXPECT_EQ(std::string(failure.what()).find("hunter2"), std::string::npos);
    }

    // Redirects are followed; the failure names where the answer finally came from.
    try {
        test::await(_api->getQuickResponseLists());
        FAIL() << "no failure";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.status(), 500);
        // The address first asked for is kept beside the final one, so a failure after a redirect
        // can be traced back to its call.
        EXPECT_EQ(failure.details().requestUrl, _peer.baseUrl() + "v1/quickResponseLists");
        EXPECT_EQ(failure.details().finalUrl, _peer.baseUrl() + "v1/moved");
    }
}

TEST_F(ApiServiceTest, RedirectsAreFollowedButSecretsStayWithTheServicesOrigin) {
    // Two peers listening on one machine need different ports, and the port is part of an origin,
    // so this one counts as another origin.
    LoopbackHttpPeer elsewhere;
    struct Case {
        const char* name;
        int status;
        bool crossOrigin;
        bool refresh;       // else a library request
        QByteArray method;  // of the request that follows the redirect
    };
    // A 302 turns the redirected POST into a GET, while 307 and 308 keep the method. The refresh
    // rows cover both kinds.
    const std::vector<Case> cases = {
        {"library, same origin", 302, false, false, "GET"},
        {"library, other origin", 302, true, false, "GET"},
        {"refresh, same origin, 307", 307, false, true, "POST"},
        {"refresh, other origin, 308", 308, true, true, "POST"},
        {"refresh, other origin, 302", 302, true, true, "GET"},
    };
    _holder->currentToken().set(tokenRecord());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target =
            (c.crossOrigin ? elsewhere.baseUrl() : _peer.baseUrl()) + "v1/moved";
        const auto answer =
            LoopbackHttpPeer::json(200, envelope(true, c.refresh ? tokenJson() : "[]"));
        elsewhere.setHandler([&](const LoopbackHttpPeer::Request&) { return answer; });
        _peer.setHandler([&](const LoopbackHttpPeer::Request& request) {
            // On the same origin this peer plays both parts: it sends the redirect first and then
            // answers at the new address.
            if (request.path == "/v1/moved") return answer;
            return LoopbackHttpPeer::Response{
                c.status, {}, {{"Location", QByteArray::fromStdString(target)}}, false};
        });
        const auto& landed = c.crossOrigin ? elsewhere : _peer;
        // The peers keep their records from earlier rows, so only the growth since this point is
        // compared.
        const auto before = landed.requests().size();
        if (c.refresh) {
            EXPECT_EQ(test::await(_api->refresh(std::string("ref-1"))).data.accessToken(), "a1");
        } else {
            test::await(_api->getQuickResponseLists());
        }
        // On the same origin one peer sees both the first request and the redirected one, so its
        // count grows by 2. Across origins the other peer sees only the redirected one, so it
        // grows by 1.
        ASSERT_EQ(landed.requests().size(), before + (c.crossOrigin ? 1 : 2));
        const auto& followed = landed.last();
        EXPECT_EQ(followed.method, c.method);
        // Each secret follows only within the origin. The refresh call carries its Refresh header
        // and no access token, and the library call the reverse, so at most one of these two
        // checks expects a header.
        EXPECT_EQ(followed.has("Refresh"), c.refresh && !c.crossOrigin);
        EXPECT_EQ(followed.has("Authorization"), !c.refresh && !c.crossOrigin);
    }
}

TEST_F(ApiServiceTest, NoAnswerIsAnHttpFailureWithoutResponse) {
    // The connection is cut without an answer, which must look different from both an error status
    // and a timeout.
    _peer.setHandler([](const LoopbackHttpPeer::Request&) {
        LoopbackHttpPeer::Response dropped;
        dropped.drop = true;
        return dropped;
    });
    try {
        test::await(_api->getQuickResponseLists());
        FAIL() << "no failure";
    } catch (const HttpFailure& failure) {
        EXPECT_FALSE(failure.hasResponse());
        EXPECT_FALSE(failure.timedOut());
    }

    // Nobody listening at all.
    BuildSettings closed;
    {
        LoopbackHttpPeer gone;
        closed.apiBaseUrl = gone.baseUrl();
    }
    ApiService unreachable(closed, _registry);
    try {
        test::await(unreachable.refresh(std::string("r")));
        FAIL() << "no failure";
    } catch (const HttpFailure& failure) {
        EXPECT_FALSE(failure.hasResponse());
        EXPECT_EQ(failure.details().method, "POST");
    }
}

TEST_F(ApiServiceTest, AServiceThatNeverAnswersTimesOutAsAFailureWithoutResponse) {
    BuildSettings settings;
    settings.apiBaseUrl = _peer.baseUrl();
    // The short limit keeps the test quick; the peer holds the connection open, so only this limit
    // can end the call.
    settings.requestTimeout = std::chrono::milliseconds(300);
    ApiService impatient(settings, _registry);
    _peer.setHandler([](const LoopbackHttpPeer::Request&) {
        LoopbackHttpPeer::Response silent;
        silent.hang = true;
        return silent;
    });
    try {
        test::await(impatient.login(AuthRequest::forSignIn("a@b.c", "hunter2")));
        FAIL() << "no failure";
    } catch (const HttpFailure& failure) {
        EXPECT_FALSE(failure.hasResponse());
        EXPECT_TRUE(failure.timedOut());
        EXPECT_EQ(failure.details().requestUrl, _peer.baseUrl() + "v1/tokens");
        EXPECT_EQ(std::string(failure.what()).find("hunter2"), std::string::npos);
    }
    // A timeout is not tried again: the peer saw the sign-in once.
    EXPECT_EQ(_peer.requests().size(), 1u);
    // Pins the default limit, which the 300 ms above replaces for this client only.
    EXPECT_EQ(BuildSettings{}.requestTimeout, std::chrono::seconds(30));
}

TEST_F(ApiServiceTest, ARefusedTokenIsRenewedOnceAndTheRequestSentAgainWithTheNewOne) {
    enum class Op { lists, generate, signIn };
    // One row is one call: how the session stands, how often the service refuses, and the
    // requests, refreshes and outcome that must follow.
    struct Case {
        const char* name;
        Op op;
        bool signedIn;
        bool renews;            // the session's refresh brings another token
        int refusals;           // 401s before the service takes the request
        bool renewedMeanwhile;  // another request renewed the token while this one was out
        std::size_t requests;
        int refreshes;
        bool succeeds;
    };
    // With 9 refusals the service never gives in, since no row makes more than two requests. In
    // the third row the old token is refused, the session renews it, the new one is refused too,
    // and the call fails after 2 requests and 1 refresh. In the fifth the token has changed by the
    // time the 401 arrives, so the request goes out again without a refresh.
    const std::vector<Case> cases = {
        {"renewed, then taken", Op::lists, true, true, 1, false, 2, 1, true},
        {"a POST is sent again with its body", Op::generate, true, true, 1, false, 2, 1, true},
        {"refused again after the renewal", Op::lists, true, true, 9, false, 2, 1, false},
        {"the refresh brought no new token", Op::lists, true, false, 9, false, 1, 1, false},
        {"renewed meanwhile by another", Op::lists, true, false, 1, true, 2, 0, true},
        {"signed out", Op::lists, false, true, 9, false, 1, 0, false},
        {"sign-in itself refused", Op::signIn, true, true, 9, false, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _holder->currentToken().set(c.signedIn ? std::optional(tokenRecord("acc-old"))
                                               : std::nullopt);
        // This is the record the holder's refresh brings, or nothing. Renewal goes through the
        // holder and not the peer, so it adds no request to the peer's count.
        _holder->renewal = c.renews ? std::optional(tokenRecord("acc-new")) : std::nullopt;
        _holder->refreshes = 0;
        // A fresh copy per row, as the handler counts it down.
        int refusals = c.refusals;
        _peer.setHandler([&](const LoopbackHttpPeer::Request& request) {
            if (refusals > 0) {
                --refusals;
                // Changes the token before the 401 goes out, so the client finds a held token that
                // differs from the one it sent. This row has no renewal set, so its success can't
                // come from a refresh.
                if (c.renewedMeanwhile) _holder->currentToken().set(tokenRecord("acc-new"));
                return LoopbackHttpPeer::json(401, R"({"error": {"message": "Token expired."}})");
            }
            if (request.path.contains("tokens"))
                return LoopbackHttpPeer::json(200, envelope(true, tokenJson()));
            // This also serves the generation call, which returns any JSON body as it is.
            return LoopbackHttpPeer::json(200, envelope(true, "[]"));
        });
        const auto before = _peer.requests().size();
        const GenerateMessageRequest prompt({.chat = {ChatRequest("user", "hi")}, .maxLength = 9});

        bool succeeded = true;
        try {
            switch (c.op) {
                case Op::lists:
                    test::await(_api->getQuickResponseLists());
                    break;
                case Op::generate:
                    test::await(_api->generateMessage(prompt, 301, "m"));
                    break;
                case Op::signIn:
                    test::await(_api->login(AuthRequest::forSignIn("a@b.c", "pw")));
            }
        } catch (const HttpFailure& failure) {
            succeeded = false;
            // Whatever was tried in between, the caller sees the service's own 401 and message,
            // not an error about the renewal.
            EXPECT_EQ(failure.status(), 401);
            EXPECT_EQ(failure.serviceMessage(), "Token expired.");
        }

        EXPECT_EQ(succeeded, c.succeeds);
        ASSERT_EQ(_peer.requests().size() - before, c.requests);
        EXPECT_EQ(_holder->refreshes, c.refreshes);
        // Every row with two requests starts signed in, so the first request must carry the old
        // token and the second the new one. Method, path and body must be the same in both, which
        // matters most for the POST.
        if (c.requests == 2) {
            const auto& first = _peer.requests()[before];
            const auto& again = _peer.last();
            EXPECT_EQ(first.header("Authorization"), "acc-old");
            EXPECT_EQ(again.header("Authorization"), "acc-new");
            EXPECT_EQ(again.method, first.method);
            EXPECT_EQ(again.path, first.path);
            EXPECT_EQ(again.body, first.body);
        }
    }
}

TEST_F(ApiServiceTest, ClientsMadeBeforeTheSessionIsRegisteredSendNoToken) {
    // Nothing is registered in this locator. A missing session must not stop the request: it goes
    // out without the header, as when signed out.
    ServiceLocator empty("nix");
    BuildSettings settings;
    settings.apiBaseUrl = _peer.baseUrl();
    ApiService early(settings, empty);
    _peer.setHandler([](const LoopbackHttpPeer::Request&) {
        return LoopbackHttpPeer::json(200, envelope(true, "[]"));
    });
    test::await(early.getQuickResponseLists());
    EXPECT_FALSE(_peer.last().has("Authorization"));
}

TEST_F(ApiServiceTest, RequestsGoThroughTheApplicationsProxy) {
    // The peer plays the proxy of a service that is not on this machine (loopback addresses
    // never go through one).
    struct Restore {
        QNetworkProxy before = QNetworkProxy::applicationProxy();
        ~Restore() { QNetworkProxy::setApplicationProxy(before); }
    } restore;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1",
                      QUrl(QString::fromStdString(_peer.baseUrl())).port()));
    _holder->currentToken().set(tokenRecord());
    BuildSettings settings;
    // This name needs no lookup on this machine, since a plain HTTP request through a proxy hands
    // the proxy the full address.
    settings.apiBaseUrl = "http://api.talvora.test/";
    ApiService proxied(settings, _registry);
    _peer.setHandler([](const LoopbackHttpPeer::Request&) {
        return LoopbackHttpPeer::json(200, envelope(true, "[]"));
    });

    test::await(proxied.getQuickResponseLists());
    test::await(proxied.getQuickResponsesData(12));

    ASSERT_EQ(_peer.requests().size(), 2u);
    // A proxy is sent the absolute address as its request target, where a direct request has only
    // the path. Seeing the full address here shows that the request took the proxy.
    EXPECT_EQ(_peer.requests()[0].path, "http://api.talvora.test/v1/quickResponseLists");
    EXPECT_EQ(_peer.requests()[1].path,
              "http://api.talvora.test/v1/quickResponseLists/12/quickResponses");
    EXPECT_EQ(_peer.last().header("Authorization"), kAccessToken);
}

}  // namespace
}  // namespace talvora

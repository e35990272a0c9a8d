#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/failure.h"
#include "tls_front.h"
#include "services/api/api_service.h"
#include "services/api/loopback_http_peer.h"
#include "services/api/token_holder.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::LogCapture;
using test::LoopbackHttpPeer;

constexpr const char* kHttp2Line = "The service answers over HTTP/2";

std::string item(const QByteArray& id) {
    return R"({"success": true, "data": {"id": )" + id.toStdString() +
           R"(, "name": "n", "sort": 1, "text": "t"}})";
}

// Answers a details request with the item its path names.
LoopbackHttpPeer::Response itemOfPath(const LoopbackHttpPeer::Request& request) {
    return LoopbackHttpPeer::json(200, item(request.path.split('/').last()));
}

// Asks for items 1 to `count` all at once; each answer must carry the id asked for.
void expectEachAnsweredWithItsOwn(ApiService& api, int count) {
    std::vector<QCoro::Task<ResponseData<QuickResponseDetailedData>>> calls;
    for (int id = 1; id <= count; ++id) calls.push_back(api.getQuickResponseDetailed(3, id));
    for (int id = 1; id <= count; ++id)
        EXPECT_EQ(test::await(std::move(calls[id - 1])).data.id(), id);
}

// The failure a call ends with; a call that succeeds fails the test.
template <typename T>
HttpFailure failureOf(QCoro::Task<T> call) {
    try {
        test::await(std::move(call));
    } catch (const HttpFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no failure";
    return HttpFailure({});
}

// The service behind a TLS front (nghttpx) that speaks HTTP/2, trusted through the build
// setting only; the loopback peer behind it sees each request as the front passes it on.
class Http2TransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { _certificates = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { _certificates.reset(); }

    void SetUp() override {
        if (devserver::TlsFront::proxyProgram().isEmpty())
            GTEST_SKIP() << "nghttpx is not installed (Debian package nghttp2-proxy)";
        _holder = std::make_shared<test::TokenHolder>();
        _registry.registerSingleton<IAuthorizationRepository>([this] { return _holder; });
        _startFront();
    }

    void _startFront(const QStringList& options = {}) {
        _front = std::make_unique<devserver::TlsFront>();
        const QUrl peer(QString::fromStdString(_peer.baseUrl()));
        ASSERT_TRUE(_front->start(_certificates->path(), 0, static_cast<quint16>(peer.port()), options))
            << _front->error().toStdString();
    }

    BuildSettings _settings(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        BuildSettings settings;
        settings.apiBaseUrl = "https://127.0.0.1:" + std::to_string(_front->port()) + "/";
        settings.extraCaFile = _front->caFile().toStdString();
        settings.requestTimeout = timeout;
        return settings;
    }

    static inline std::unique_ptr<QTemporaryDir> _certificates;
    LoopbackHttpPeer _peer;
    std::unique_ptr<devserver::TlsFront> _front;
    ServiceLocator _registry{"nix"};
    std::shared_ptr<test::TokenHolder> _holder;
};

TEST_F(Http2TransportTest, RequestsAndAnswersCrossWholeOverHttp2) {
    _peer.setHandler([](const LoopbackHttpPeer::Request& request) {
        if (request.path == "/v1/tokens")
            return LoopbackHttpPeer::json(401, R"({"error": {"message": "Invalid credentials"}})");
        if (request.path == "/v1/quickResponseLists") {
            LoopbackHttpPeer::Response moved{302, {}, {{"Location", "/v1/moved"}}, false};
            moved.headers.emplace_back("Set-Cookie", "node=b7; Path=/");
            return moved;
        }
        if (request.path == "/v1/licenses") {
            auto busy = LoopbackHttpPeer::json(503, R"({"error": {"message": "Busy"}})");
            busy.headers.emplace_back("Retry-After", "7");
            return busy;
        }
        return LoopbackHttpPeer::json(200, R"({"success": true, "data": []})");
    });
    ApiService api(_settings(), _registry);
    LogCapture log;

    // A request body arrives whole, and an error status comes back with its body.
    const HttpFailure refused = failureOf(api.login(AuthRequest::forSignIn("a@b.c", "hunter2")));
    EXPECT_EQ(refused.details().status, 401);
    EXPECT_EQ(refused.details().body["error"]["message"], "Invalid credentials");
    const auto signIn = _peer.last();
    EXPECT_EQ(signIn.method, "POST");
    EXPECT_EQ(nlohmann::json::parse(signIn.body.toStdString())["email"], "a@b.c");
    EXPECT_EQ(signIn.header("Content-Type"), "application/json");

    // A redirect is followed and the cookie it set goes along from then on.
    const auto lists = test::await(api.getQuickResponseLists());
    EXPECT_TRUE(lists.success);
    EXPECT_EQ(_peer.last().path, "/v1/moved");
    EXPECT_EQ(_peer.last().header("Cookie"), "node=b7");

    // Retry-After reaches the failure.
    const HttpFailure busy = failureOf(api.getLicenses());
    EXPECT_EQ(busy.details().status, 503);
    EXPECT_EQ(busy.details().retryAfterSeconds, 7);
    EXPECT_TRUE(log.contains(kHttp2Line));
    EXPECT_FALSE(log.contains("hunter2"));
}

// More requests at once than the service's 100 streams: each answer reaches its own caller.
TEST_F(Http2TransportTest, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
    _peer.setHandler(itemOfPath);
    ApiService api(_settings(), _registry);
    expectEachAnsweredWithItsOwn(api, 250);
    EXPECT_EQ(_peer.requests().size(), 250u);
}

// A service that ends each connection after 40 requests (GOAWAY) with 10 streams at a time: what
// it did not take, queued or refused, goes again on the next connection.
TEST_F(Http2TransportTest, RequestsAConnectionNoLongerTakesGoOnTheNext) {
    _startFront({"--frontend-max-requests=40", "--frontend-http2-max-concurrent-streams=10"});
    _peer.setHandler(itemOfPath);
    ApiService api(_settings(), _registry);
    expectEachAnsweredWithItsOwn(api, 150);
}

// A stream that hears nothing times out alone; the others on the connection carry on.
TEST_F(Http2TransportTest, ASilentRequestTimesOutWhileTheOthersAreAnswered) {
    _peer.setHandler([](const LoopbackHttpPeer::Request& request) {
        if (request.path.endsWith("/13")) {
            LoopbackHttpPeer::Response silent;
            silent.hang = true;
            return silent;
        }
        return itemOfPath(request);
    });
    ApiService api(_settings(std::chrono::milliseconds(400)), _registry);
    auto silent = api.getQuickResponseDetailed(3, 13);
    EXPECT_EQ(test::await(api.getQuickResponseDetailed(3, 12)).data.id(), 12);
    const HttpFailure timedOut = failureOf(std::move(silent));
    EXPECT_FALSE(timedOut.hasResponse());
    EXPECT_TRUE(timedOut.timedOut());
    EXPECT_EQ(test::await(api.getQuickResponseDetailed(3, 14)).data.id(), 14);
}

// The service going away mid-request, and the client going away: both end the request as a
// failure without an answer, and nothing waits on.
TEST_F(Http2TransportTest, ALostConnectionOrAClientThatGoesEndsTheRequest) {
    _peer.setHandler([](const LoopbackHttpPeer::Request&) {
        LoopbackHttpPeer::Response silent;
        silent.hang = true;
        return silent;
    });
    {
        ApiService api(_settings(), _registry);
        auto waiting = api.getQuickResponseLists();
        ASSERT_TRUE(test::spinUntil([&] { return !_peer.requests().empty(); }, 5000));
        _front.reset();
        const HttpFailure lost = failureOf(std::move(waiting));
        EXPECT_FALSE(lost.hasResponse());
        EXPECT_FALSE(lost.timedOut());
    }
    _startFront();
    auto api = std::make_unique<ApiService>(_settings(), _registry);
    auto waiting = api->getQuickResponseLists();
    ASSERT_TRUE(test::spinUntil([&] { return _peer.requests().size() == 2; }, 5000));
    api.reset();
    EXPECT_EQ(failureOf(std::move(waiting)).details().transportError, "request aborted");
}

// A TLS front that offers only HTTP/1.1 is served over it, request after request.
TEST_F(Http2TransportTest, AServiceWithoutHttp2IsServedOverHttp1) {
    _startFront({"--npn-list=http/1.1"});
    _peer.setHandler(itemOfPath);
    ApiService api(_settings(), _registry);
    LogCapture log;
    for (int id : {5, 6}) EXPECT_EQ(test::await(api.getQuickResponseDetailed(3, id)).data.id(), id);
    EXPECT_FALSE(log.contains(kHttp2Line));
}

}  // namespace
}  // namespace talvora

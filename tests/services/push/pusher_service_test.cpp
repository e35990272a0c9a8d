#include <gtest/gtest.h>

#include <QTcpServer>

#include "core/failure_handler.h"
#include "core/logger.h"
#include "core/locator.h"
#include "devserver_process.h"
#include "mini_pusher_server.h"
#include "services/library/i_quick_response_repository.h"
#include "services/push/pusher_service.h"
#include "services/session/i_authorization_repository.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// The stand-in service with the demo operator signed in.
struct StandIn {
    test::DevServerProcess server;
    // Empty until the fixture's SetUp fills it; call() sends whatever is here at that moment.
    std::string token;

    bool ready() const { return server.isRunning(); }
    // Returns only the body of the answer. The status is dropped, so a request that fails shows up
    // only through the JSON the test then reads.
    json call(const QByteArray& method, const std::string& path, const json& body = nullptr) const {
        return server.request(method, QString::fromStdString(path), body,
                              QString::fromStdString(token))
            .body;
    }
};

// A session without storage or network: the token observable is its whole state, and a test sets
// it directly. The coroutines finish without waiting, login() ignores its credentials, and the
// save and remove methods leave the token as it is.
class FakeSession : public IAuthorizationRepository {
public:
    Observable<TokenRecord> token;
    Observable<TokenRecord>& currentToken() override { return token; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<TokenRecord> login(std::string, std::string, bool) override { co_return token.value(); }
    QCoro::Task<void> saveToken(AuthResponseData) override { co_return; }
    QCoro::Task<void> saveAuthFieldsData(AuthRequest) override { co_return; }
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override { co_return std::nullopt; }
    QCoro::Task<TokenRecord> readToken() override { co_return token.value(); }
    // Counts the refreshes; with `renewed` set, a refresh makes that token current.
    int refreshes = 0;
    // While this is unset, a refresh is counted and logged but the token stays the same, which is
    // how a test keeps a refused token refused.
    std::optional<std::string> renewed;
    QCoro::Task<void> refresh() override {
        ++refreshes;
        // Puts the refresh into the same log as the service's own lines, so a test can check its
        // order among refusals and waits.
        printToLog("test: token refreshed");
        if (renewed) {
            // The renewed token keeps the current operator's id, so the channel name stays the
            // same across a refresh. The current token is dereferenced, so one must have been set
            // before; Harness does that.
            const auto current = token.value();
            token.set(AuthResponseData::fromJson({{"cabinetUserId", current->cabinetUserId()},
                                                  {"accessToken", *renewed},
                                                  {"refreshToken", "r2"},
                                                  {"cabinetUserIsAdmin", false}}));
        }
        co_return;
    }
    QCoro::Task<void> removeToken() override { co_return; }
};

// Records each live change as a short line.
class RecordingLibrary : public IQuickResponseRepository {
public:
    // In order of arrival, each as the method name followed by its arguments, for example
    // "destroyQuickResponse 5 9" for list 5 and item 9. Tests compare these texts exactly.
    std::vector<std::string> calls;
    QCoro::Task<void> init(ProgressCallback) override { co_return; }
    QCoro::Task<bool> initFromLocalStorage() override { co_return false; }
    QCoro::Task<void> clear(bool) override { co_return; }
    void setRebuildDone() override {}
    Observable<Lists>& quickResponseLists() override { return _lists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _tree; }
    Observable<Responses>& quickResponses() override { return _responses; }
    // Live changes are expected to reach this library even though it reports itself as not
    // initialized.
    bool isInitialized() const override { return false; }
    bool needsRebuild() const override { return false; }
    void addQuickResponse(std::int64_t list, const QuickResponseDetailedData& item) override {
        calls.push_back("addQuickResponse " + std::to_string(list) + " " + item.name());
    }
    void editQuickResponse(std::int64_t list, const QuickResponseDetailedData& item) override {
        calls.push_back("editQuickResponse " + std::to_string(list) + " " + item.name());
    }
    void destroyQuickResponse(std::int64_t list, std::int64_t item) override {
        calls.push_back("destroyQuickResponse " + std::to_string(list) + " " + std::to_string(item));
    }
    void addCategory(const QuickResponseCategoryData& list) override {
        // The name is optional here; a list without one is recorded as the method name and a
        // trailing space.
        calls.push_back("addCategory " + list.name().value_or(""));
    }
    void editCategory(const QuickResponseCategoryData& list) override {
        calls.push_back("editCategory " + list.name().value_or(""));
    }
    void destroyCategory(std::int64_t list) override {
        calls.push_back("destroyCategory " + std::to_string(list));
    }
    // The gap is written as a plain count of milliseconds, which the resync test parses back into
    // a number.
    void resyncAfterGap(std::chrono::milliseconds gap) override {
        calls.push_back("resyncAfterGap " + std::to_string(gap.count()));
    }

private:
    // These give the accessors something to return by reference; no method here changes them.
    Observable<Lists> _lists;
    Observable<QuickResponseTreeData> _tree;
    Observable<Responses> _responses;
};

// The user id decides which channel the service asks for, while the access token decides what the
// server grants. Keeping them separate lets a test pair a valid token with another user's channel.
AuthResponseData tokenFor(std::int64_t userId, const std::string& accessToken) {
    return AuthResponseData::fromJson({{"cabinetUserId", userId},
                                       {"accessToken", accessToken},
                                       {"refreshToken", "r"},
                                       {"cabinetUserIsAdmin", false}});
}

// Short waits; a grace no test outlasts unless it shortens it.
PusherTimings testTimings() {
    PusherTimings timings;
    timings.reconnectDelay = 50ms;
    timings.establishTimeout = 5s;
    // From this start the tests expect waits of 20, 40 and 80 ms, all below the ceiling, so the
    // exact values can be checked.
    timings.resubscribeFirst = 20ms;
    timings.resubscribeCeiling = 200ms;
    timings.pausedGrace = 1h;
    return timings;
}

// One service with its fakes, for one operator. The constructor does not start the service, so a
// test can still add listeners, set a renewed token or open a log capture before it calls start().
// The lambdas below capture this, so a Harness must stay where it was built.
struct Harness {
    Harness(const StandIn& standIn, int wsPort, std::int64_t userId,
            PusherTimings timings = testTimings(), std::string accessToken = {})
        : registry("nix") {
        library = std::make_shared<RecordingLibrary>();
        // Hands out the same object that the tests inspect, so whatever the service does to its
        // library is visible in library->calls.
        registry.registerSingleton<IQuickResponseRepository>([this] { return library; });
        session = std::make_shared<FakeSession>();
        session->token.set(tokenFor(userId, accessToken.empty() ? standIn.token : accessToken));
        BuildSettings settings = standIn.server.buildSettings();
        settings.realtimePort = wsPort;
        service = std::make_unique<PusherService>(session, settings, registry, timings);
        // The handler is global, so it serves one Harness at a time. Rethrowing is the way to get
        // from an exception_ptr to the text of the exception.
        setGlobalFailureHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures.push_back(e.what());
            }
        });
    }
    // The handler writes to failures through this, so it is removed here, before the members are
    // destroyed.
    ~Harness() { setGlobalFailureHandler({}); }

    // When the client has no state for the channel, Initial stands in for it, so a test can poll
    // with spinUntil before the channel exists.
    PusherClient::ChannelState channelState(std::int64_t userId) const {
        return service->client()->channelState(PusherService::channelName(userId))
            .value_or(PusherClient::ChannelState::Initial);
    }
    bool subscribed(std::int64_t userId) const {
        return channelState(userId) == PusherClient::ChannelState::Subscribed;
    }
    // Picks the recorded calls that start with the prefix; rfind with position 0 matches only at
    // the start of the text. The whole text is kept so that the gap can be read from it.
    std::vector<std::string> resyncs() const {
        std::vector<std::string> found;
        for (const auto& call : library->calls) {
            if (call.rfind("resyncAfterGap ", 0) == 0) found.push_back(call);
        }
        return found;
    }

    // Members are destroyed in reverse order, so the service goes before the session, library and
    // registry it was built with. Keep it declared after them.
    ServiceLocator registry;
    std::shared_ptr<RecordingLibrary> library;
    std::shared_ptr<FakeSession> session;
    std::unique_ptr<PusherService> service;
    // Texts of the exceptions that reached the global handler, in order; an empty list means that
    // none was reported.
    std::vector<std::string> failures;
};

class PusherServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a server that did not
        // start is reported once, with its own error text.
        ASSERT_TRUE(standIn.ready()) << standIn.server.error().toStdString();
        standIn.token = standIn.server.demoToken().toStdString();
        user = test::DevServerProcess::demoUserId;
    }
    StandIn standIn;
    std::int64_t user = 0;
};

// Follows one edit all the way: an HTTP request renames an item on the server, the server
// broadcasts it, and the service passes it to the library.
TEST_F(PusherServiceTest, StartLogsItsLinesAndAnEditReachesTheLibrary) {
    Harness h(standIn, standIn.server.wsPort(), user);
    // Opened after the Harness is built and before start(), because the log is compared as a whole
    // and must hold only the lines of start().
    test::LogCapture log;
    test::await(h.service->start());
    const std::vector<std::string> expected = {
        "[assistant log] pusher: init",
        "[assistant log] !!! INIT CHANNEL " + std::to_string(user),
        "[assistant log] pusher: ws created",
        "[assistant log] !!! ADD LISTENER",
        "[assistant log] !!! ADD LISTENER",
        "[assistant log] pusher: listeners added",
        "[assistant log] pusher: client connected",
    };
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(h.service->channels(),
              std::vector<std::string>{"private-v1.users." + std::to_string(user)});
    EXPECT_EQ(h.service->listenerCount(), 2u);
    // start() returns before the channel is granted. An edit made before that could be broadcast
    // while nobody is subscribed, and the wait for it below would fail.
    ASSERT_TRUE(test::spinUntil(
        [&] { return h.channelState(user) == PusherClient::ChannelState::Subscribed; }));

    // The ids are read from the server instead of being fixed here. This needs at least one list,
    // and at least one item in the first list.
    const json lists = standIn.call("GET", "v1/quickResponseLists")["data"];
    const auto listId = lists[0]["id"].get<std::int64_t>();
    const json items = standIn.call("GET", "v1/quickResponseLists/" + std::to_string(listId) +
                                               "/quickResponses")["data"];
    const auto itemId = items[0]["id"].get<std::int64_t>();
    standIn.call("PUT",
                 "admin/users/me/quickResponseLists/" + std::to_string(listId) +
                     "/quickResponses/" + std::to_string(itemId),
                 {{"name", "Renamed live"}});
    ASSERT_TRUE(test::spinUntil([&] { return !h.library->calls.empty(); }));
    EXPECT_EQ(h.library->calls[0], "editQuickResponse " + std::to_string(listId) + " Renamed live");
    EXPECT_TRUE(h.failures.empty());
}

// Every subscription after a gap asks the library to catch up with what the gap missed; the
// first of a session does not (the sign-in downloads the library anyway).
TEST_F(PusherServiceTest, AResubscriptionAfterAGapResyncsTheLibraryButTheFirstDoesNot) {
    Harness h(standIn, standIn.server.wsPort(), user);
    std::vector<bool> paused;
    // Added before start() so that no change is missed; the test expects none at all, as the grace
    // is one hour.
    h.service->livePaused().addListener([&](const bool& value) { paused.push_back(value); });
    test::await(h.service->start());
    ASSERT_TRUE(test::spinUntil([&] { return h.subscribed(user); }));
    EXPECT_TRUE(h.resyncs().empty());

    // A new connection gets a new socket id, so the comparison below proves a real reconnection
    // and not just a new subscription on the old socket.
    const std::string socketBefore = h.service->client()->socketId();
    // After close code 1000 the client waits the reconnect delay, 50 ms here, before it connects
    // again.
    standIn.server.dropRealtime(user, 1000);
    ASSERT_TRUE(test::spinUntil([&] { return h.resyncs().size() == 1; }));
    EXPECT_NE(h.service->client()->socketId(), socketBefore);
    EXPECT_TRUE(h.subscribed(user));
    // Cuts off the prefix, so "resyncAfterGap 53" gives 53. With a delay of 50 ms, a timer that
    // fires 5% early gives 47.5 ms, which the bound of 45 still accepts.
    const long gap = std::stol(h.resyncs()[0].substr(std::string("resyncAfterGap ").size()));
    EXPECT_GE(gap, 45) << "the gap spans the reconnect delay (coarse timers may fire 5% early)";

    standIn.server.dropRealtime(user, 4200);  // reconnects at once: still a gap
    ASSERT_TRUE(test::spinUntil([&] { return h.resyncs().size() == 2; }));

    // A new token for the same operator makes a new client in the same session.
    test::await(h.service->start());
    ASSERT_TRUE(test::spinUntil([&] { return h.resyncs().size() == 3; }));
    // Starting again without clear() replaces the channel and its listeners. If they were added to
    // the old ones, the counts would be 2 and 4 and each event would be handled twice.
    EXPECT_EQ(h.service->channels().size(), 1u);
    EXPECT_EQ(h.service->listenerCount(), 2u);

    // Signed out and in again: a new session, whose first subscription is not after a gap.
    test::await(h.service->clear());
    test::await(h.service->start());
    ASSERT_TRUE(test::spinUntil([&] { return h.subscribed(user); }));
    // Waiting for a live event of the new subscription gives an unwanted resync time to show up
    // before the count is checked; it must still be 3.
    standIn.server.createList(user, {{"name", "After sign-in"}});
    ASSERT_TRUE(test::spinUntil([&] {
        return !h.library->calls.empty() && h.library->calls.back() == "addCategory After sign-in";
    }));
    EXPECT_EQ(h.resyncs().size(), 3u);
    EXPECT_TRUE(paused.empty()) << "reconnections within the grace do not show live updates paused";
    EXPECT_TRUE(h.failures.empty());
}

// A refused or failed subscription is tried again after 20, then 40 ms (the test's backoff), each
// time with a new authorization; a refusal for the token refreshes it first.
TEST_F(PusherServiceTest, ARefusedSubscriptionIsTriedAgainUntilGranted) {
    // arrange sets up the fault before the service starts. waits holds the expected backoff steps
    // in milliseconds as text, and refreshes the expected number of token refreshes.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string accessToken;  // empty: the valid one
        std::vector<std::string> waits;
        int refreshes;
    };
    // count limits how many requests get the faulty status; after that the endpoint answers
    // normally again, so the subscription can succeed.
    const auto authFault = [&](int status, int count) {
        standIn.server.setFault(
            {{"path", "broadcasting/auth"}, {"status", status}, {"count", count}});
    };
    // Two failures mean tries at once, after 20 ms and after 40 ms, the third being granted. A 500
    // or a refusal by the socket server says nothing about the token and causes no refresh, while
    // a 401 or 403 causes one. In the last case no fault is set: the refresh itself cures it by
    // bringing in the valid token.
    const Case cases[] = {
        {"the server refuses the subscribe twice", [&] { standIn.server.refuseSubscriptions(2); },
         "", {"20", "40"}, 0},
        {"the endpoint fails twice", [&] { authFault(500, 2); }, "", {"20", "40"}, 0},
        {"the endpoint answers 401 once", [&] { authFault(401, 1); }, "", {"20"}, 1},
        {"the token has expired (403)", [] {}, "expired-token", {"20"}, 1},
    };
    const std::string retry = "[assistant log] pusher: subscription to " +
                              PusherService::channelName(user) + " failed, trying again in ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.server.clearFaults();
        c.arrange();
        Harness h(standIn, standIn.server.wsPort(), user, testTimings(), c.accessToken);
        // Must be set before start(), since the first refusal may already ask for a refresh.
        // Without it the expired token would stay in place and the last case would never be
        // granted.
        h.session->renewed = standIn.token;
        test::LogCapture log;
        test::await(h.service->start());
        ASSERT_TRUE(test::spinUntil([&] { return h.subscribed(user); }));
        std::vector<std::string> waits;
        for (const auto& line : log.lines()) {
            // "... trying again in 20 ms" gives "20".
            if (line.rfind(retry, 0) == 0) {
                waits.push_back(line.substr(retry.size(), line.size() - retry.size() - 3));
            }
        }
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(h.session->refreshes, c.refreshes);
        EXPECT_TRUE(h.resyncs().empty()) << "still the first subscription of the session";
        EXPECT_FALSE(log.contains(standIn.token)) << "no token in the log";
        EXPECT_TRUE(h.failures.empty());
    }
}

TEST_F(PusherServiceTest, AChannelNeverGrantedIsTriedAgainWithGrowingWaits) {
    // No renewed token is set, so the refreshes change nothing and the refusals go on for as long
    // as the test runs.
    Harness h(standIn, standIn.server.wsPort(), user + 1);  // our token, someone else's channel
    test::LogCapture log;
    test::await(h.service->start());
    // Searched for anywhere in a line, hence without the log prefix that the previous test
    // includes.
    const std::string failed = "pusher: subscription to " + PusherService::channelName(user + 1) +
                               " failed, trying again in ";
    // The 80 ms line is written after the third refusal, so by then the whole sequence checked
    // below is in the log.
    ASSERT_TRUE(test::spinUntil([&] { return log.contains(failed + "80 ms"); }));
    std::vector<std::string> steps;
    for (const auto& line : log.lines()) {
        if (line.find("refused with status") != std::string::npos) steps.push_back("refused");
        if (line.find("token refreshed") != std::string::npos) steps.push_back("refresh");
        if (line.find(failed) != std::string::npos) {
            steps.push_back(line.substr(line.find(failed) + failed.size()));
            // The service keeps trying, so lines of a later round may already have been captured;
            // stopping here keeps them out of the comparison.
            if (steps.back() == "80 ms") break;
        }
    }
    // Each 403 refreshes the token before the next try.
    EXPECT_EQ(steps, (std::vector<std::string>{"refused", "20 ms", "refresh", "refused", "40 ms",
                                               "refresh", "refused", "80 ms"}));
    EXPECT_NE(h.channelState(user + 1), PusherClient::ChannelState::Subscribed);
}

TEST_F(PusherServiceTest, LiveUpdatesShowPausedAfterTheGraceOnlyWhileSignedIn) {
    auto timings = testTimings();
    // Short enough to run out while the subscription is still failing: the first two waits alone,
    // 20 and 40 ms, take longer than 30 ms.
    timings.pausedGrace = 30ms;
    Harness h(standIn, standIn.server.wsPort(), user, timings);
    std::vector<bool> seen;
    h.service->livePaused().addListener([&](const bool& value) { seen.push_back(value); });
    const auto paused = [&] { return h.service->livePaused().value(); };

    // Without a count the fault stays until clearFaults(), so the service cannot recover before
    // the test has seen the pause.
    standIn.server.setFault({{"path", "broadcasting/auth"}, {"status", 500}});
    test::await(h.service->start());
    ASSERT_TRUE(test::spinUntil(paused));
    standIn.server.clearFaults();
    // Nothing is restarted here: the next try of the running backoff is granted, and that ends the
    // pause.
    ASSERT_TRUE(test::spinUntil([&] { return !paused(); }));
    EXPECT_TRUE(h.subscribed(user));

    // Set before the drop, so that the new subscription after the reconnection is refused and the
    // grace can run out again.
    standIn.server.setFault({{"path", "broadcasting/auth"}, {"status", 500}});
    standIn.server.dropRealtime(user, 1000);
    ASSERT_TRUE(test::spinUntil(paused));
    test::await(h.service->clear());
    EXPECT_FALSE(paused()) << "signed out, nothing is paused";
    // The listener hears changes only: two pauses, the first ended by a granted subscription and
    // the second by clear(). The initial false is not reported.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

// Offline, the reconnect loop writes the first failure and then only changes of state.
TEST_F(PusherServiceTest, TheReconnectLoopLogsOneLinePerChangeOfState) {
    // A closed port below the ephemeral range: the client's own outgoing sockets, which take
    // ephemeral ports, can never connect to themselves there.
    quint16 port = 0;
    // Starts from a port between 20000 and 24999 that depends on the process id, so test runs side
    // by side tend to begin at different ports. Process 12345, for example, starts at 22345.
    const auto first = static_cast<quint16>(20000 + QCoreApplication::applicationPid() % 5000);
    // Moves up until a port can be opened. The probe is destroyed at the end of each round, so the
    // chosen port is closed again when the loop ends.
    for (quint16 candidate = first; port == 0; ++candidate) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, candidate)) port = candidate;
    }
    auto timings = testTimings();
    timings.reconnectDelay = 20ms;
    Harness h(standIn, port, user, timings);
    test::LogCapture log;
    test::await(h.service->start());
    int attempts = 0;
    // Connected after start(), so a failure before this point is not counted; five counted ones
    // mean that at least five connections failed, enough to show that repeats are not logged.
    QObject::connect(h.service->client(), &PusherClient::connectionStateChanged,
                     [&](PusherClient::ConnectionState state) {
                         if (state == PusherClient::ConnectionState::Unavailable) ++attempts;
                     });
    ASSERT_TRUE(test::spinUntil([&] { return attempts >= 5; }));

    // Opens the port the client has been trying, so the running reconnect loop gets through
    // without another start().
    test::MiniPusherServer peer(std::nullopt, port);
    ASSERT_TRUE(test::spinUntil([&] { return h.subscribed(user); }));
    peer.closeAll(QWebSocketProtocol::CloseCodeNormal);
    // Exactly one resync: the long wait before the first subscription does not count as a gap, the
    // loss after it does.
    ASSERT_TRUE(test::spinUntil([&] { return h.resyncs().size() == 1; }));

    std::vector<std::string> connection;
    for (const auto& line : log.lines()) {
        // Matches the lines that go on with "connection" or "connected", but not "pusher: client
        // connected" from start().
        if (line.find("pusher: conn") != std::string::npos) connection.push_back(line);
    }
    ASSERT_EQ(connection.size(), 4u) << log.joined();
    // Only the beginnings of the first two lines are compared, because what follows them depends
    // on the run.
    EXPECT_EQ(connection[0].rfind("[assistant log] pusher: connection failed: ", 0), 0u);
    EXPECT_EQ(connection[1].rfind("[assistant log] pusher: connected again after ", 0), 0u);
    EXPECT_EQ(connection[2],
              "[assistant log] pusher: connection lost (closed by the server with code 1000), "
              "reconnecting");
    EXPECT_EQ(connection[3], "[assistant log] pusher: connected again");
    // The first failure also goes to the failure handler, its text the stack trace.
    ASSERT_EQ(h.failures.size(), 1u);
    EXPECT_EQ(h.failures[0].rfind("#0 ", 0), 0u) << h.failures[0];
}

// The dispatch of event data to the library, over a peer that lets the test send any text.
TEST_F(PusherServiceTest, DispatchesTheFirstElementAndDropsBadEvents) {
    test::MiniPusherServer peer;
    Harness h(standIn, peer.port(), user);
    test::await(h.service->start());
    // Once the peer has the subscribe message, the client has its authorization and is on the
    // channel, so the events sent below have a receiver.
    ASSERT_TRUE(test::spinUntil([&] { return !peer.receivedEvents("pusher:subscribe").empty(); }));

    const json list = {{"id", 5}, {"name", "Sales"}};
    const json item = {{"id", 9}, {"name", "Hello"}};
    const json meta = {{"type", "quickResponse"}, {"userId", "1"}};
    // Builds the envelope and returns it as text, because the Pusher protocol carries the data of
    // an event as a string of JSON inside the outer message.
    auto data = [&](json elements, json m) {
        return json{{"payload", {{"data", elements}, {"meta", m}}}, {"queue", nullptr}}.dump();
    };
    // call and fails are separate because an event can be dropped in two ways: silently, or with a
    // failure reported to the global handler.
    struct Case {
        const char* name;
        std::string event;
        std::string data;
        std::string call;  // empty: no call
        bool fails;
    };
    // An unknown element type or event name is ignored silently, while data that cannot be read
    // reports one failure. The meta part must have a type, though its value need not match the
    // event; userId may be missing, but if present it must be a string. Destroying an item uses
    // only the ids, so list 5 and item 9 give "destroyQuickResponse 5 9".
    const Case cases[] = {
        {"item create", "quickResponse",
         data({{{"type", "create"}, {"quickResponseList", list}, {"quickResponse", item}}}, meta),
         "addQuickResponse 5 Hello", false},
        {"item destroy", "quickResponse",
         data({{{"type", "destroy"}, {"quickResponseList", list}, {"quickResponse", item}}}, meta),
         "destroyQuickResponse 5 9", false},
        {"list edit, only the first element", "quickResponseList",
         data({{{"type", "edit"}, {"quickResponseList", list}},
               {{"type", "destroy"}, {"quickResponseList", list}}},
              meta),
         "editCategory Sales", false},
        {"list destroy", "quickResponseList",
         data({{{"type", "destroy"}, {"quickResponseList", list}}}, meta), "destroyCategory 5",
         false},
        {"unknown element type", "quickResponse",
         data({{{"type", "move"}, {"quickResponseList", list}, {"quickResponse", item}}}, meta), "",
         false},
        {"unknown meta type still applies", "quickResponseList",
         data({{{"type", "create"}, {"quickResponseList", list}}}, {{"type", "other"}}),
         "addCategory Sales", false},
        {"meta without type", "quickResponseList",
         data({{{"type", "create"}, {"quickResponseList", list}}}, json::object()), "", true},
        {"userId as a number", "quickResponseList",
         data({{{"type", "create"}, {"quickResponseList", list}}},
              {{"type", "quickResponseList"}, {"userId", 1}}),
         "", true},
        {"empty data", "quickResponse", data(json::array(), meta), "", true},
        {"not JSON", "quickResponse", "{oops", "", true},
        {"another event name", "somethingElse",
         data({{{"type", "create"}, {"quickResponseList", list}}}, meta), "", false},
    };
    const std::string channel = PusherService::channelName(user);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One service and one subscription serve all the cases, so the records are emptied before
        // each event.
        h.library->calls.clear();
        h.failures.clear();
        peer.sendToAll({{"event", c.event}, {"channel", channel}, {"data", c.data}});
        // A marker event after each case proves the earlier one was handled (or dropped).
        peer.sendToAll({{"event", "quickResponseList"},
                        {"channel", channel},
                        {"data", data({{{"type", "create"}, {"quickResponseList", {{"id", 1}, {"name", "marker"}}}}}, meta)}});
        // Both messages travel over the same socket and arrive in the order sent, so once the
        // marker is recorded the event before it has been dealt with.
        ASSERT_TRUE(test::spinUntil([&] {
            return !h.library->calls.empty() && h.library->calls.back() == "addCategory marker";
        }));
        std::vector<std::string> expected;
        if (!c.call.empty()) expected.push_back(c.call);
        expected.push_back("addCategory marker");
        // Comparing the whole list also catches extra calls, such as one for the second element in
        // the list edit case.
        EXPECT_EQ(h.library->calls, expected);
        EXPECT_EQ(h.failures.size(), c.fails ? 1u : 0u);
    }

    test::LogCapture log;
    test::await(h.service->clear());
    // The unsubscribe message reaches the peer only while the event loop runs, so it is waited for
    // before it is counted.
    ASSERT_TRUE(test::spinUntil([&] { return !peer.receivedEvents("pusher:unsubscribe").empty(); }));
    EXPECT_EQ(peer.receivedEvents("pusher:unsubscribe").size(), 1u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "[assistant log] Pusher cleared channels = 0, listeners = 0"});
    // Removes the marker of the last case, so that a call found below can only come from the event
    // sent next.
    h.library->calls.clear();
    peer.sendToAll({{"event", "quickResponseList"},
                    {"channel", channel},
                    {"data", data({{{"type", "create"}, {"quickResponseList", list}}}, meta)}});
    // The condition never holds, so this runs the event loop for its full limit. That something
    // does not arrive can only be shown by waiting, and the result is ignored because running out
    // of time is expected.
    test::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(h.library->calls.empty()) << "after clear, events no longer reach the library";
}

}  // namespace
}  // namespace talvora

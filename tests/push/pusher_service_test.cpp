#include <gtest/gtest.h>

#include "core/failure_handler.h"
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
    // Empty until SetUp fills it in; both call() and the session in Harness read it, so it has to
    // be set before either is used.
    std::string token;

    bool ready() const { return server.isRunning(); }
    // Only the body comes back, not the status, so a refused request shows up later, when the test
    // looks for a field or waits for an event.
    json call(const QByteArray& method, const std::string& path, const json& body = nullptr) const {
        return server.request(method, QString::fromStdString(path), body,
                              QString::fromStdString(token))
            .body;
    }
};

// A session that holds whatever token the test puts in. Login and readToken hand that token back,
// and saving, refreshing and removing do nothing, so it stays the same for the whole test.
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
    QCoro::Task<void> refresh() override { co_return; }
    QCoro::Task<void> removeToken() override { co_return; }
};

// Records each live change as a short line.
class RecordingLibrary : public IQuickResponseRepository {
public:
    // In order of arrival. Tests compare the text exactly, so the format of these lines is part of
    // what they expect.
    std::vector<std::string> calls;
    QCoro::Task<void> init(ProgressCallback) override { co_return; }
    QCoro::Task<bool> initFromLocalStorage() override { co_return false; }
    QCoro::Task<void> clear(bool) override { co_return; }
    void setRebuildDone() override {}
    Observable<Lists>& quickResponseLists() override { return _lists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _tree; }
    Observable<Responses>& quickResponses() override { return _responses; }
    // The library says it is not initialised throughout, and live changes are expected to reach it
    // all the same.
    bool isInitialized() const override { return false; }
    bool needsRebuild() const override { return false; }
    void addQuickResponse(std::int64_t list, const QuickResponseDetailedData& item) override {
        calls.push_back("addQuickResponse " + std::to_string(list) + " " + item.name());
    }
    void editQuickResponse(std::int64_t list, const QuickResponseDetailedData& item) override {
        calls.push_back("editQuickResponse " + std::to_string(list) + " " + item.name());
    }
    // A destroy is recorded by its two ids, list first: list 5 and item 9 give
    // "destroyQuickResponse 5 9". Adds and edits show the item's name instead.
    void destroyQuickResponse(std::int64_t list, std::int64_t item) override {
        calls.push_back("destroyQuickResponse " + std::to_string(list) + " " + std::to_string(item));
    }
    // A category without a name leaves the line ending in a space rather than throwing.
    void addCategory(const QuickResponseCategoryData& list) override {
        calls.push_back("addCategory " + list.name().value_or(""));
    }
    void editCategory(const QuickResponseCategoryData& list) override {
        calls.push_back("editCategory " + list.name().value_or(""));
    }
    void destroyCategory(std::int64_t list) override {
        calls.push_back("destroyCategory " + std::to_string(list));
    }
    // Recorded beside the changes, so a resync nobody expected breaks the exact comparison in the
    // dispatch test.
    void resyncAfterGap(std::chrono::milliseconds gap) override {
        calls.push_back("resyncAfterGap " + std::to_string(gap.count()));
    }

private:
    Observable<Lists> _lists;
    Observable<QuickResponseTreeData> _tree;
    Observable<Responses> _responses;
};

// The user id and the access token are independent here, which lets a test pair one operator's
// token with another operator's id.
AuthResponseData tokenFor(std::int64_t userId, const std::string& accessToken) {
    return AuthResponseData::fromJson({{"cabinetUserId", userId},
                                       {"accessToken", accessToken},
                                       {"refreshToken", "r"},
                                       {"cabinetUserIsAdmin", false}});
}

// Members are destroyed in reverse order, so the service goes before the session, library and
// registry it was built with. The closures capture this, so a Harness has to stay where it was
// made; the unique_ptr and the declared destructor leave it neither copyable nor movable.
struct Harness {
    Harness(const StandIn& standIn, int wsPort, std::int64_t userId) : registry("nix") {
        library = std::make_shared<RecordingLibrary>();
        registry.registerSingleton<IQuickResponseRepository>([this] { return library; });
        session = std::make_shared<FakeSession>();
        session->token.set(tokenFor(userId, standIn.token));
        BuildSettings settings = standIn.server.buildSettings();
        settings.realtimePort = wsPort;
        service = std::make_unique<PusherService>(session, settings, registry);
        // A short delay, so that the test that drops the connection does not wait long for the
        // next one.
        service->setReconnectDelay(50ms);
        // The handler is global to the process. Rethrowing is how the text is got out of an
        // exception_ptr.
        setGlobalFailureHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                failures.push_back(e.what());
            }
        });
    }
    // The handler writes to failures through this, so it is taken out before the members go.
    ~Harness() { setGlobalFailureHandler({}); }

    // A channel the client does not know counts as Initial, so a waiting loop simply keeps
    // waiting.
    PusherClient::ChannelState channelState(std::int64_t userId) const {
        return service->client()->channelState(PusherService::channelName(userId))
            .value_or(PusherClient::ChannelState::Initial);
    }

    ServiceLocator registry;
    std::shared_ptr<RecordingLibrary> library;
    std::shared_ptr<FakeSession> session;
    std::unique_ptr<PusherService> service;
    std::vector<std::string> failures;
};

class PusherServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(standIn.ready()) << standIn.server.error().toStdString();
        standIn.token = standIn.server.demoToken().toStdString();
        user = test::DevServerProcess::demoUserId;
    }
    StandIn standIn;
    std::int64_t user = 0;
};

TEST_F(PusherServiceTest, StartLogsItsLinesAndAnEditReachesTheLibrary) {
    Harness h(standIn, standIn.server.wsPort(), user);
    // Capturing starts after the Harness is built, so the list below holds what start() logs and
    // nothing earlier. The listener line comes twice, once for each of the two listeners counted
    // further down.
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
    // start() can return before the channel is granted, and a change made before that would not be
    // delivered to this client.
    ASSERT_TRUE(test::spinUntil(
        [&] { return h.channelState(user) == PusherClient::ChannelState::Subscribed; }));

    const json lists = standIn.call("GET", "v1/quickResponseLists")["data"];
    const auto listId = lists[0]["id"].get<std::int64_t>();
    const json items = standIn.call("GET", "v1/quickResponseLists/" + std::to_string(listId) +
                                               "/quickResponses")["data"];
    const auto itemId = items[0]["id"].get<std::int64_t>();
    // The edit goes in over HTTP and has to come back over the socket; the new name in the
    // recorded line shows that it made the whole way.
    standIn.call("PUT",
                 "admin/users/me/quickResponseLists/" + std::to_string(listId) +
                     "/quickResponses/" + std::to_string(itemId),
                 {{"name", "Renamed live"}});
    ASSERT_TRUE(test::spinUntil([&] { return !h.library->calls.empty(); }));
    EXPECT_EQ(h.library->calls[0], "editQuickResponse " + std::to_string(listId) + " Renamed live");
    EXPECT_TRUE(h.failures.empty());
}

TEST_F(PusherServiceTest, AServerSideCloseIsFollowedByAResubscription) {
    Harness h(standIn, standIn.server.wsPort(), user);
    test::await(h.service->start());
    ASSERT_TRUE(test::spinUntil(
        [&] { return h.channelState(user) == PusherClient::ChannelState::Subscribed; }));
    const std::string socketBefore = h.service->client()->socketId();
    standIn.call("POST", "admin/realtime/drop", {{"userId", user}, {"closeCode", 1000}});
    // Both conditions are needed. Just after the drop the client may still show the old
    // subscription, and a new socket id appears before the channel is granted again.
    ASSERT_TRUE(test::spinUntil([&] {
        return h.service->client()->socketId() != socketBefore &&
               h.channelState(user) == PusherClient::ChannelState::Subscribed;
    }));
}

TEST_F(PusherServiceTest, AnotherOperatorsChannelIsRefused) {
    Harness h(standIn, standIn.server.wsPort(), user + 1);  // our token, someone else's channel
    test::await(h.service->start());
    // start() itself completes; the refusal shows only in the state of the channel.
    ASSERT_TRUE(test::spinUntil(
        [&] { return h.channelState(user + 1) == PusherClient::ChannelState::Failed; }));
}

// The dispatch of event data to the library, over a peer that lets the test send any text.
TEST_F(PusherServiceTest, DispatchesTheFirstElementAndDropsBadEvents) {
    test::MiniPusherServer peer;
    Harness h(standIn, peer.port(), user);
    test::await(h.service->start());
    ASSERT_TRUE(test::spinUntil([&] { return !peer.receivedEvents("pusher:subscribe").empty(); }));

    const json list = {{"id", 5}, {"name", "Sales"}};
    const json item = {{"id", 9}, {"name", "Hello"}};
    const json meta = {{"type", "quickResponse"}, {"userId", "1"}};
    // Pusher carries event data as a string, so the envelope is dumped to text here and becomes a
    // JSON string inside the outer message.
    auto data = [&](json elements, json m) {
        return json{{"payload", {{"data", elements}, {"meta", m}}}, {"queue", nullptr}}.dump();
    };
    struct Case {
        const char* name;
        std::string event;
        std::string data;
        std::string call;  // empty: no call
        // True when the event must report exactly one failure; false when it must report none,
        // even if it is ignored.
        bool fails;
    };
    // Unknown element types and event names are dropped quietly, while broken input is reported: a
    // meta without a type, a numeric userId, an empty array or text that is not JSON. With an edit
    // followed by a destroy, only "editCategory Sales" is expected.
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
        // Without this the marker left by the previous case would end the wait below at once,
        // before the new event had arrived.
        h.library->calls.clear();
        h.failures.clear();
        peer.sendToAll({{"event", c.event}, {"channel", channel}, {"data", c.data}});
        // A marker event after each case proves the earlier one was handled (or dropped).
        peer.sendToAll({{"event", "quickResponseList"},
                        {"channel", channel},
                        {"data", data({{{"type", "create"}, {"quickResponseList", {{"id", 1}, {"name", "marker"}}}}}, meta)}});
        ASSERT_TRUE(test::spinUntil([&] {
            return !h.library->calls.empty() && h.library->calls.back() == "addCategory marker";
        }));
        // "item create" gives its own line and then the marker; a dropped event gives the marker
        // alone.
        std::vector<std::string> expected;
        if (!c.call.empty()) expected.push_back(c.call);
        expected.push_back("addCategory marker");
        EXPECT_EQ(h.library->calls, expected);
        EXPECT_EQ(h.failures.size(), c.fails ? 1u : 0u);
    }

    test::LogCapture log;
    test::await(h.service->clear());
    ASSERT_TRUE(test::spinUntil([&] { return !peer.receivedEvents("pusher:unsubscribe").empty(); }));
    // One unsubscribe is enough for both listeners, as they share the one channel.
    EXPECT_EQ(peer.receivedEvents("pusher:unsubscribe").size(), 1u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "[assistant log] Pusher cleared channels = 0, listeners = 0"});
    h.library->calls.clear();
    peer.sendToAll({{"event", "quickResponseList"},
                    {"channel", channel},
                    {"data", data({{{"type", "create"}, {"quickResponseList", list}}}, meta)}});
    // The condition is never true, so this just lets the time limit of 200 run out: that nothing
    // arrives can only be seen by waiting.
    test::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(h.library->calls.empty()) << "after clear, events no longer reach the library";
}

}  // namespace
}  // namespace talvora

// The session and the API client against the stand-in service, over real HTTP.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/auth/auth_bloc.h"
#include "app/auth/auth_success.h"
#include "app/auth/empty.h"
#include "core/async.h"
#include "core/failure.h"
#include "core/failure_handler.h"
#include "devserver_process.h"
#include "services/session/authorization_repository.h"
#include "services/session/memory_auth_stores.h"
#include "services/session/session_dependents.h"
#include "services/session/stdout_capture.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::DevServerProcess;

// Runs the session repository, the API client and the sign-in bloc against one server process that
// the whole suite shares. Each test gets its own journal, memory stores, registry, repository and
// client. A sign-in through `_repository` sets the session that `_library`'s requests then run
// under, because the client is given the registry in which that repository is registered. Tests
// switch faults on in the server, make a call, and then compare the repository's current token
// with what the stores hold. Store writes can end after the call that caused them, so tests spin
// the event loop until the stored value or journal entry appears.
class SessionAgainstDevServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { _server = new DevServerProcess(); }
    static void TearDownTestSuite() {
        delete _server;
        _server = nullptr;
    }

    // The server must already exist here, since `_settings()` reads it; `SetUpTestSuite` runs
    // before the first fixture is built. The library and pusher fakes are registered before the
    // repository is made, and all of them note their calls in the one journal that the stores also
    // use, so their order can be compared.
    SessionAgainstDevServerTest() : _registry("nix") {
        _journal = std::make_shared<test::StoreJournal>();
        _tokens = std::make_shared<test::MemoryAuthorizationStore>(_journal);
        _fields = std::make_shared<test::MemoryAuthorizationFieldsStore>(_journal);
        _registry.registerSingleton<IQuickResponseRepository>(
            [this] { return std::make_shared<test::RecordingLibrary>(_journal); });
        _registry.registerSingleton<IPusherService>(
            [this] { return std::make_shared<test::RecordingPusher>(_journal); });
        _repository =
            std::make_shared<AuthorizationRepository>(_tokens, _fields, _settings(), _registry);
        test::await(_repository->init());
        // Hands out the existing repository, not a second one, so a sign-in or sign-out made
        // through `_repository` is also what users of the registry see.
        _registry.registerSingleton<IAuthorizationRepository>([this] { return _repository; });
        // The library's own client, as it would be made elsewhere.
        _library = std::make_unique<ApiService>(_settings(), _registry);
    }

    // The server check stands here and not in the constructor because a fatal assertion returns
    // from its function, which a constructor does not allow. Faults are cleared because the
    // process outlives a test: one with uses left would hit the next test's requests.
    void SetUp() override {
        ASSERT_TRUE(_server->isRunning()) << _server->error().toStdString();
        _server->clearFaults();
    }

    static BuildSettings _settings() { return _server->buildSettings(); }
    static std::string _email() { return _server->demoEmail().toStdString(); }
    static std::string _password() { return _server->demoPassword().toStdString(); }

    static DevServerProcess* _server;
    ServiceLocator _registry;
    std::shared_ptr<test::StoreJournal> _journal;
    std::shared_ptr<test::MemoryAuthorizationStore> _tokens;
    std::shared_ptr<test::MemoryAuthorizationFieldsStore> _fields;
    std::shared_ptr<AuthorizationRepository> _repository;
    std::unique_ptr<ApiService> _library;
};

DevServerProcess* SessionAgainstDevServerTest::_server = nullptr;

TEST_F(SessionAgainstDevServerTest, SignedInOperatorReadsTheLibraryAndLosesItAtSignOut) {
    const auto token = test::await(_repository->login(_email(), _password(), false));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->cabinetUserId(), DevServerProcess::demoUserId);

    const auto lists = test::await(_library->getQuickResponseLists());
    EXPECT_TRUE(lists.success);
    ASSERT_FALSE(lists.data.empty());
    const auto items = test::await(_library->getQuickResponsesData(lists.data[0].id()));
    // Both the presence of the data and its not being empty are checked before element 0 is taken,
    // and the assertion ends the test otherwise.
    ASSERT_TRUE(items.data && !items.data->empty());
    const auto& first = (*items.data)[0];
    const auto detailed =
        test::await(_library->getQuickResponseDetailed(lists.data[0].id(), first.id()));
    EXPECT_EQ(detailed.data.id(), first.id());
    EXPECT_EQ(detailed.data.name(), first.name());

    // The client is kept and only the session goes, so the refusal below comes from the missing
    // token and not from a new client.
    test::await(_repository->removeToken());
    try {
        test::await(_library->getQuickResponseLists());
        // `FAIL` records a fatal failure and returns from the test. It throws nothing, so the
        // catch below cannot mistake it for the expected refusal.
        FAIL() << "the library answered without a token";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.status(), 401);
        EXPECT_TRUE(failure.serviceMessage());
        EXPECT_EQ(failure.details().requestUrl, _settings().apiBaseUrl + "v1/quickResponseLists");
    }
}

TEST_F(SessionAgainstDevServerTest, SignInAnswersThatAreNotATokenRecord) {
    // The expected text is fetched from the server itself with the same wrong password, so the
    // test holds whatever wording the service uses.
    const auto refusal = _server->signIn(_server->demoEmail(), "not-the-password");
    ASSERT_TRUE(refusal.body["error"]["message"].is_string());
    try {
        test::await(_repository->login(_email(), "not-the-password", true));
        FAIL() << "no failure";
    } catch (const PlainFailure& failure) {
        EXPECT_EQ(failure.what(), refusal.body["error"]["message"].get<std::string>());
    }

    // Refused with "success" false: no failure, no session, nothing stored.
    EXPECT_FALSE(test::await(
        _repository->login(DevServerProcess::suspendedEmail().toStdString(), _password(), true)));
    // The condition is never true, so this just runs the loop for 50 ms. A store write takes 5 ms
    // here, so one started by mistake would have reached the journal before it is checked for
    // being empty.
    test::spinUntil([] { return false; }, 50);
    EXPECT_FALSE(_repository->currentToken().value());
    EXPECT_TRUE(_journal->entries.empty());
}

TEST_F(SessionAgainstDevServerTest,
       RefreshReplacesTheTokenOnceAndAReusedRefreshTokenEndsTheSession) {
    const auto first = test::await(_repository->login(_email(), _password(), true));
    ASSERT_TRUE(first);
    // `login` may return before the token is stored; going on at once could let that late write
    // land on top of the renewed token.
    ASSERT_TRUE(test::spinUntil([&] { return _tokens->held.has_value(); }));

    test::await(_repository->refresh());
    const auto renewed = _repository->currentToken().value();
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->accessToken(), first->accessToken());
    // No spin is needed here: `refresh` is expected to come back only after the store holds the
    // new token, although a write takes 5 ms.
    EXPECT_EQ(_tokens->held, renewed);
    EXPECT_TRUE(test::await(_library->getQuickResponseLists()).success);

    // The first refresh token has been spent.
    _tokens->held = first;
    // The old token was put straight into the store above; reading it makes it the repository's
    // current one, so the next refresh sends a refresh token that the service has already
    // exchanged.
    test::await(_repository->readToken());
    test::LogCapture log;
    test::await(_repository->refresh());
    // A refused refresh does not throw to the caller. It shows as a single log line and as a
    // session gone from both memory and store.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "[assistant log] ERROR HTTP POST " + _settings().apiBaseUrl +
                                  "v1/tokens/refresh failed with status 401");
    EXPECT_FALSE(_repository->currentToken().value());
    EXPECT_FALSE(_tokens->held);
}

TEST_F(SessionAgainstDevServerTest, FaultsOfTheServiceReachTheCallerAsTheirKind) {
    test::await(_repository->login(_email(), _password(), false));

    // With a count of 1 the fault is used up by one request, so each step below sets its own.
    _server->setFault({{"path", "v1/quickResponseLists"}, {"malformed", true}, {"count", 1}});
    EXPECT_THROW(test::await(_library->getQuickResponseLists()), DecodingFailure);

    // 401 is left out because the client meets it with a refresh and a repeat, which has a test of
    // its own.
    for (int status : {403, 500}) {
        _server->setFault({{"path", "v1/quickResponseLists"}, {"status", status}, {"count", 1}});
        try {
            test::await(_library->getQuickResponseLists());
            FAIL() << status << ": no failure";
        } catch (const HttpFailure& failure) {
            EXPECT_EQ(failure.status(), status);
        }
    }
    // All faults are spent by now. Success without a new sign-in shows that neither the broken
    // body nor the 403 and 500 ended the session.
    EXPECT_TRUE(test::await(_library->getQuickResponseLists()).success);
}

TEST_F(SessionAgainstDevServerTest, NoSecretReachesStandardOutput) {
    // The handler is global, so it is taken out again at the end of the test. Without it the
    // failures of the detached calls below would not be logged, and there would be little output
    // to search.
    setGlobalFailureHandler(FailureHandler(_settings().apiBaseUrl));
    // Gathers the values that must not be printed: the password, then the token pair of the first
    // sign-in and the pair that the refresh puts in its place.
    std::vector<std::string> secrets = {_password()};
    std::vector<std::string> failureTexts;
    test::StdoutCapture out;
    {
        const auto token = test::await(_repository->login(_email(), _password(), true));
        test::spinUntil([&] { return _tokens->held.has_value(); });
        secrets.push_back(token->accessToken());
        secrets.push_back(token->refreshToken());
        test::await(_repository->refresh());
        secrets.push_back(_repository->currentToken().value()->accessToken());
        secrets.push_back(_repository->currentToken().value()->refreshToken());
        test::await(_repository->readToken());

        for (int status : {401, 403, 500}) {
            // Unhandled, as the library download lets them pass: the global handler logs them.
            _server->setFault(
                {{"path", "v1/quickResponseLists"}, {"status", status}, {"count", 1}});
            bool done = false;
            // The pointers go in as parameters, not captures. A coroutine copies its parameters
            // into its frame, while captures stay in the lambda object, which is gone at the end
            // of this statement while the request still runs.
            detach([](ApiService* api, bool* finished) -> QCoro::Task<void> {
                // Sets the flag from a destructor so that it is raised on a throw as well as on a
                // normal end; a plain assignment after the `co_await` would be skipped by a
                // failure and the wait below would run out.
                struct Finish {
                    bool* flag;
                    ~Finish() { *flag = true; }
                } finish{finished};
                co_await api->getQuickResponseLists();
            }(_library.get(), &done));
            ASSERT_TRUE(test::spinUntil([&] { return done; }));

            // The pattern covers sign-in and refresh alike, and the count of 2 is shared out: one
            // for the refresh on the next line, one for the sign-in after it. The later sign-in
            // then meets a working service.
            _server->setFault({{"path", "v1/tokens*"}, {"status", status}, {"count", 2}});
            test::await(_repository->refresh());
            try {
                test::await(_repository->login(_email(), _password(), true));
            } catch (const std::exception& failure) {
                failureTexts.push_back(failure.what());
            }
            // A failing refresh keeps the stored session, so wait for this sign-in's own writes.
            const auto written = _journal->entries.size();
            test::await(_repository->login(_email(), _password(), true));
            // Two more entries are awaited, one from the token store and one from the fields
            // store. Waiting for both keeps a late write out of the next round's count.
            ASSERT_TRUE(test::spinUntil([&] { return _journal->entries.size() == written + 2; }));
        }
    }
    setGlobalFailureHandler({});
    const std::string written = out.text();
    // These two checks show that failures really were logged and captured; without them the
    // searches for secrets would also pass on empty output.
    EXPECT_NE(written.find("Authorization failed. Access token is broken"), std::string::npos)
        << written;
    EXPECT_NE(written.find("ERROR HTTP POST"), std::string::npos) << written;
    // One failed sign-in for each of the three statuses, so the texts searched below cover them
    // all.
    EXPECT_EQ(failureTexts.size(), 3u);
    for (const auto& secret : secrets) {
        // An empty string is found at position 0 of any text, so an empty secret would fail the
        // next check for the wrong reason.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(written.find(secret), std::string::npos);
        for (const auto& text : failureTexts) EXPECT_EQ(text.find(secret), std::string::npos);
    }
    EXPECT_EQ(written.find("Authorization:"), std::string::npos);
}

// Each row sets how often the library request is refused and how the refresh fares, then checks
// what the caller sees, how many requests the server got and what is left of the session.
TEST_F(SessionAgainstDevServerTest, A401MidSessionIsMetWithOneRefreshAndOneRepeat) {
    enum class Session { renewed, kept, ended };
    struct Case {
        const char* name;
        int refusals;       // of the library request, by the fault switch
        int refreshStatus;  // a fault on the refresh endpoint; 0: none
        bool succeeds;
        Session session;
    };
    // With one refusal the first request uses up the fault, the refresh succeeds and the repeat
    // gets the real answer. With two, the repeat is refused as well and the 401 reaches the
    // caller, yet the new token stays. In the last two rows the refresh itself fails, so no repeat
    // is sent; a 500 leaves the old session in place, a 401 ends it.
    const std::vector<Case> cases = {
        {"refused once", 1, 0, true, Session::renewed},
        {"refused again after the renewal", 2, 0, false, Session::renewed},
        {"the refresh fails with 500", 1, 500, false, Session::kept},
        {"the refresh is refused", 1, 401, false, Session::ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _server->clearFaults();
        const auto token = test::await(_repository->login(_email(), _password(), true));
        // Compares with this round's token and not just for presence, because the store may still
        // hold the one from the round before.
        ASSERT_TRUE(test::spinUntil([&] { return _tokens->held == token; }));
        _server->setFault(
            {{"path", "v1/quickResponseLists"}, {"status", 401}, {"count", c.refusals}});
        if (c.refreshStatus != 0) {
            _server->setFault(
                {{"path", "v1/tokens/refresh"}, {"status", c.refreshStatus}, {"count", 1}});
        }
        // The server's output grows over the whole suite, so counting starts from its present
        // length.
        const qsizetype from = _server->output().size();
        // The texts searched for end in a space, which closes the path, so a longer path with the
        // same beginning is not counted.
        const auto linesOf = [&](const QString& text) {
            return _server->output().mid(from).count(text);
        };

        bool succeeded = true;
        try {
            EXPECT_TRUE(test::await(_library->getQuickResponseLists()).success);
        } catch (const HttpFailure& failure) {
            succeeded = false;
            // The caller sees the library's own 401 even in the row where the refresh fails with
            // 500.
            EXPECT_EQ(failure.status(), 401);
        }

        EXPECT_EQ(succeeded, c.succeeds);
        // A renewed session means the first request and its repeat, 2 in all; otherwise only the
        // first was sent.
        const int libraryRequests = c.session == Session::renewed ? 2 : 1;
        // The server logs each request before it answers, so all are in its output once the
        // reader has caught up with the last one.
        ASSERT_TRUE(test::spinUntil([&] {
            return linesOf("GET /v1/quickResponseLists ") == libraryRequests &&
                   linesOf("POST /v1/tokens/refresh ") >= 1;
        }));
        // The wait above accepts one refresh or more, so a second one appears here as a wrong
        // count and not as a wait that ran out.
        EXPECT_EQ(linesOf("POST /v1/tokens/refresh "), 1);
        const auto current = _repository->currentToken().value();
        switch (c.session) {
            case Session::renewed:
                ASSERT_TRUE(current);
                EXPECT_NE(current->accessToken(), token->accessToken());
                EXPECT_EQ(_tokens->held, current);
                break;
            case Session::kept:
                EXPECT_EQ(current, token);
                EXPECT_EQ(_tokens->held, token);
                break;
            case Session::ended:
                EXPECT_FALSE(current);
                EXPECT_FALSE(_tokens->held);
                break;
        }
    }
}

TEST_F(SessionAgainstDevServerTest, AHungSignInGivesTheFormBackWithTheTimeOutText) {
    // A copy with a 300 ms limit, used by a second repository over the same stores. The one in the
    // registry keeps its own settings.
    BuildSettings settings = _settings();
    settings.requestTimeout = std::chrono::milliseconds(300);
    auto impatient =
        std::make_shared<AuthorizationRepository>(_tokens, _fields, settings, _registry);
    test::await(impatient->init());
    AuthBloc bloc(impatient, std::make_shared<SystemClock>(), _registry);
    std::vector<AuthStatePtr> states;
    bloc.listen([&](const AuthStatePtr& state) { states.push_back(state); });
    // Counts the sign-in forms shown so far. The bloc's start check already gives one, so the last
    // state being a form would not prove that the hung sign-in has ended; the count going from 1
    // to 2 does.
    const auto forms = [&] {
        return std::count_if(states.begin(), states.end(),
                             [](const AuthStatePtr& state) { return state->is<Empty>(); });
    };
    ASSERT_TRUE(test::spinUntil([&] { return forms() == 1; }));

    // Far longer than the time-out: the service takes the request and says nothing.
    _server->setFault({{"path", "v1/tokens"}, {"delayMs", 20000}, {"count", 1}});
    bloc.login(_email(), _password(), false);
    ASSERT_TRUE(test::spinUntil([&] { return forms() == 2; }));
    // Points into a state that `states` keeps alive.
    const Empty* form = states.back()->as<Empty>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->networkErrorKind, NetworkErrorKind::serviceDidNotAnswer);
    EXPECT_EQ(form->networkError, "the service did not answer");
    EXPECT_FALSE(form->emailError || form->passwordError);
    EXPECT_FALSE(impatient->currentToken().value());

    // The form works again as soon as the service does.
    bloc.login(_email(), _password(), false);
    // The fault had a count of 1 and was spent by the hung request, so this sign-in gets a normal
    // answer from the same bloc and repository.
    EXPECT_TRUE(test::spinUntil([&] { return states.back()->is<AuthSuccess>(); }));
    bloc.close();
}

// Notes each screen asked for, in order, in place of showing it.
class RecordingNavigator final : public INavigator {
public:
    void replace(Screen screen) override { screens.push_back(screen); }
    ErrorLogsCubit* errorLogs() override { return nullptr; }
    std::vector<Screen> screens;
};

TEST_F(SessionAgainstDevServerTest, SignInFormToLibraryScreenAndBack) {
    RecordingNavigator navigator;
    // The key is global and the navigator is a local, so it is detached at the end of the test,
    // before the navigator goes out of scope.
    navigatorKey().attach(&navigator);
    _registry.registerSingleton<NavigationService>(
        [] { return std::make_shared<NavigationService>(); });
    std::vector<AuthStatePtr> states;
    AuthBloc bloc(_repository, std::make_shared<SystemClock>(), _registry);
    bloc.listen([&](const AuthStatePtr& state) { states.push_back(state); });
    // The argument serves only to carry the state type through `decltype`; its contents are not
    // looked at.
    const auto sawLast = [&](auto kind) {
        return test::spinUntil(
            [&] { return !states.empty() && states.back()->is<decltype(kind)>(); });
    };

    ASSERT_TRUE(sawLast(Empty{})) << states.size() << (states.empty() ? "" : states.back()->toString());
    // The leading space is deliberate: the fields compared after sign-out hold the address without
    // it.
    bloc.login(" " + _email(), _password(), true);
    EXPECT_TRUE(sawLast(AuthSuccess{}));
    EXPECT_EQ(std::count(_journal->entries.begin(), _journal->entries.end(), "push started"), 1);
    ASSERT_TRUE(test::spinUntil([&] { return _fields->held.has_value(); }));
    // The save goes on to the token; a test that ended before it would leave it waiting.
    ASSERT_TRUE(test::spinUntil([&] {
        const auto& entries = _journal->entries;
        return std::find(entries.begin(), entries.end(), "token written") != entries.end();
    }));
    test::await(_repository->removeToken());
    EXPECT_TRUE(sawLast(Empty{}));
    // Signing out removes the token but not the saved fields, so the form comes back filled in
    // with them.
    EXPECT_EQ(states.back()->as<Empty>()->authRequest,
              AuthRequest(_email(), _password(), "webchat"));
    EXPECT_EQ(navigator.screens,
              (std::vector<Screen>{Screen::SignIn, Screen::QuickResponses, Screen::SignIn}));
    bloc.close();
    navigatorKey().detach(&navigator);
}

}  // namespace
}  // namespace talvora

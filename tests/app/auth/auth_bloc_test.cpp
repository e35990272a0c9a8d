/*
 * Runs an AuthBloc over a real AuthorizationRepository whose stores live in memory and whose
 * service is a loopback HTTP peer, and checks states, screens, requests and the held token. A test
 * fills the stores first, then calls `_startBloc`, since the bloc begins its start check by
 * itself, and then takes states in order with `_next`. The peer reads its two answer fields at
 * each request, so an answer can be swapped while the bloc runs. Tests that loop over starts share
 * one fixture and must close the old bloc and clear the records themselves.
 */
#include "app/auth/auth_bloc.h"

#include <gtest/gtest.h>

#include <chrono>

#include "services/api/loopback_http_peer.h"
#include "app/auth/auth_read.h"
#include "app/auth/auth_success.h"
#include "app/auth/empty.h"
#include "app/auth/init.h"
#include "core/failure_handler.h"
#include "manual_clock.h"
#include "services/session/authorization_repository.h"
#include "services/session/memory_auth_stores.h"
#include "services/session/session_dependents.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpPeer;

// Keeps the screens in the order they were shown, so a test can compare the whole path and notice
// a screen shown twice.
class RecordingNavigator final : public INavigator {
public:
    void replace(Screen screen) override { screens.push_back(screen); }
    ErrorLogsCubit* errorLogs() override { return nullptr; }
    std::vector<Screen> screens;
};

// Both end times are null, and a token without an end time is not refreshed, so one renewal
// settles the session. `success` is varied apart from the HTTP status, because a refusal can also
// come with status 200.
std::string tokenBody(bool success) {
    return R"({"success": )" + std::string(success ? "true" : "false") +
           R"(, "data": {"cabinetUserId": 42, "accessToken": "acc-new", "accessTokenEndTime": null,
                        "refreshToken": "ref-new", "refreshTokenEndTime": null,
                        "cabinetUserIsAdmin": false}})";
}

class AuthBlocTest : public ::testing::Test {
protected:
    AuthBlocTest() : _registry("nix") {
        _journal = std::make_shared<test::StoreJournal>();
        _tokens = std::make_shared<test::MemoryAuthorizationStore>(_journal);
        _fields = std::make_shared<test::MemoryAuthorizationFieldsStore>(_journal);
        _clock = std::make_shared<test::ManualClock>();
        _registry.registerSingleton<NavigationService>(
            [] { return std::make_shared<NavigationService>(); });
        _registry.registerSingleton<IQuickResponseRepository>(
            [this] { return std::make_shared<test::RecordingLibrary>(_journal); });
        _registry.registerSingleton<IPusherService>(
            [this] { return std::make_shared<test::RecordingPusher>(_journal); });
        navigatorKey().attach(&_navigator);
        _peer.setHandler([this](const LoopbackHttpPeer::Request& request) {
            return request.path == "/v1/tokens" ? _signInAnswer : _refreshAnswer;
        });
        BuildSettings settings;
        settings.apiBaseUrl = _peer.baseUrl();
        // Only the silent service of one case waits for it.
        settings.requestTimeout = 500ms;
        _repository =
            std::make_shared<AuthorizationRepository>(_tokens, _fields, settings, _registry);
        test::await(_repository->init());
    }
    ~AuthBlocTest() override {
        // The listener writes to `_states`, which is destroyed before `_bloc`, so the bloc must
        // stop publishing first.
        if (_bloc) _bloc->close();
        navigatorKey().detach(&_navigator);
    }

    // Makes the bloc and follows everything it publishes, as the wiring does.
    void _startBloc(SessionRenewal::Timing renewal = {}) {
        _bloc = std::make_unique<AuthBloc>(_repository, _clock, _registry, renewal);
        _bloc->listen([this](const AuthStatePtr& state) { _states.push_back(state); });
    }

    // Waits for the next state of the given kind and returns it.
    template <typename S>
    const S* _next() {
        // Scans only states not yet taken. States of other kinds before the match are skipped for
        // good: after AuthRead, Empty a call for Empty moves `_seen` past both. Null means that
        // none came in time, so callers assert the result before using it. The pointer stays good
        // until `_states` is cleared.
        const std::size_t from = _seen;
        if (!test::spinUntil([&] {
                for (std::size_t i = from; i < _states.size(); ++i) {
                    if (_states[i]->is<S>()) return true;
                }
                return false;
            })) {
            return nullptr;
        }
        while (!_states[_seen]->is<S>()) ++_seen;
        return _states[_seen++]->as<S>();
    }

    AuthResponseData _stored(std::optional<DateTime> accessEnd) const {
        return AuthResponseData({.cabinetUserId = 42,
                                 .accessToken = "acc-old",
                                 .accessTokenEndTime = accessEnd,
                                 .refreshToken = "ref-old",
                                 .refreshTokenEndTime = std::nullopt,
                                 .cabinetUserIsAdmin = false});
    }

    // Counts since the peer was made, so tests that loop compare with a count taken before the
    // start.
    std::size_t _refreshRequests() const {
        return std::count_if(_peer.requests().begin(), _peer.requests().end(),
                             [](const auto& r) { return r.path == "/v1/tokens/refresh"; });
    }

    LoopbackHttpPeer _peer;
    ServiceLocator _registry;
    RecordingNavigator _navigator;
    std::shared_ptr<test::StoreJournal> _journal;
    std::shared_ptr<test::MemoryAuthorizationStore> _tokens;
    std::shared_ptr<test::MemoryAuthorizationFieldsStore> _fields;
    std::shared_ptr<test::ManualClock> _clock;
    std::shared_ptr<AuthorizationRepository> _repository;
    std::unique_ptr<AuthBloc> _bloc;
    std::vector<AuthStatePtr> _states;
    std::size_t _seen = 0;
    LoopbackHttpPeer::Response _signInAnswer = LoopbackHttpPeer::json(200, tokenBody(true));
    LoopbackHttpPeer::Response _refreshAnswer = LoopbackHttpPeer::json(200, tokenBody(true));
};

TEST_F(AuthBlocTest, RememberedFieldsWithoutATokenFillTheForm) {
    _fields->held = AuthRequest("op@talvora.test", "pw", "webchat");
    _startBloc();
    // The decision is taken later, from the event loop; right after construction only Init is
    // there.
    EXPECT_TRUE(_bloc->state()->is<Init>());

    const Empty* form = _next<Empty>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->authRequest, _fields->held);
    EXPECT_FALSE(form->emailError || form->passwordError || form->networkError);
    EXPECT_TRUE(_bloc->isDataSave().value());
    EXPECT_EQ(_navigator.screens, std::vector<Screen>{Screen::SignIn});
    EXPECT_EQ(_refreshRequests(), 0u);
    // The remembered request, with its password, does not appear in the text.
    EXPECT_EQ(form->toString(), "Empty(emailError: null, passwordError: null, networkError: null)");
}

TEST_F(AuthBlocTest, NoRememberedFieldsLeaveTheFlagOff) {
    _startBloc();
    const Empty* form = _next<Empty>();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->authRequest);
    EXPECT_FALSE(_bloc->isDataSave().value());
}

TEST_F(AuthBlocTest, StoredTokenIsRefreshedWhenFewerThanTenWholeHoursRemain) {
    struct Case {
        const char* name;
        std::optional<std::chrono::minutes> left;  // until the access token ends
        bool refreshed;
    };
    // The limit is tested a minute either side: 9 h 59 min holds 9 whole hours, fewer than ten,
    // and is refreshed; 10 h 1 min holds 10 and is not. An end in the past still leads to a
    // refresh, and a missing end does not.
    const std::vector<Case> cases = {
        {"9 h 59 min", 9h + 59min, true},     {"10 h 1 min", 10h + 1min, false},
        {"ended yesterday", -24h, true},      {"ended 30 min ago", -30min, true},
        {"no end time", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no bloc on the first pass. Later the old one is closed before the records are
        // cleared, or it could still add to them.
        if (_bloc) _bloc->close();
        _states.clear();
        _seen = 0;
        _navigator.screens.clear();
        _journal->entries.clear();
        const auto before = _refreshRequests();
        std::optional<DateTime> end;
        if (c.left)
            end = std::chrono::time_point_cast<std::chrono::milliseconds>(_clock->at + *c.left);
        // Set after the repository's init, yet the bloc finds it: the start check reads the store
        // again.
        _tokens->held = _stored(end);

        _startBloc();
        ASSERT_TRUE(_next<AuthSuccess>());

        EXPECT_EQ(_refreshRequests() - before, c.refreshed ? 1u : 0u);
        EXPECT_EQ(_repository->currentToken().value()->accessToken(),
                  c.refreshed ? "acc-new" : "acc-old");
        EXPECT_EQ(_navigator.screens, std::vector<Screen>{Screen::QuickResponses});
        EXPECT_EQ(std::count(_journal->entries.begin(), _journal->entries.end(), "push started"),
                  1);
        if (c.refreshed) {
            EXPECT_EQ(_tokens->held->accessToken(), "acc-new");
        }
    }
}

TEST_F(AuthBlocTest, RefreshRefusedAtStartShowsTheForm) {
    // These three mean that the refresh is refused: the held token is deleted and the form shown.
    // The next test has the failures that leave the session alone.
    for (int status : {400, 401, 403}) {
        SCOPED_TRACE(status);
        if (_bloc) _bloc->close();
        _states.clear();
        _seen = 0;
        _navigator.screens.clear();
        _tokens->held =
            _stored(std::chrono::time_point_cast<std::chrono::milliseconds>(_clock->at + 1h));
        _refreshAnswer = LoopbackHttpPeer::json(status, R"({"error": {"message": "Expired"}})");
        // Made before the bloc, so that it catches the line logged for the refused request.
        test::LogCapture log;
        _startBloc();
        ASSERT_TRUE(_next<Empty>());
        EXPECT_TRUE(log.contains("[assistant log] ERROR HTTP POST " + _peer.baseUrl() +
                                 "v1/tokens/refresh"));
        EXPECT_FALSE(_tokens->held);
        EXPECT_EQ(_navigator.screens, std::vector<Screen>{Screen::SignIn});
        for (const auto& state : _states) EXPECT_FALSE(state->is<AuthSuccess>());
    }
}

TEST_F(AuthBlocTest, StartingOfflineKeepsTheSessionAndALaterCheckRenewsIt) {
    LoopbackHttpPeer::Response dropped;
    dropped.drop = true;
    LoopbackHttpPeer::Response silent;
    // Never answered: the request ends through the 500 ms timeout set in the fixture.
    silent.hang = true;
    struct Case {
        const char* name;
        LoopbackHttpPeer::Response answer;
    };
    const std::vector<Case> cases = {
        {"connection dropped", dropped},
        {"service failing", LoopbackHttpPeer::json(500, R"({"error": {"message": "Down"}})")},
        {"service silent", silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (_bloc) _bloc->close();
        _states.clear();
        _seen = 0;
        _navigator.screens.clear();
        _journal->entries.clear();
        const auto stored =
            _stored(std::chrono::time_point_cast<std::chrono::milliseconds>(_clock->at + 1h));
        _tokens->held = stored;
        _refreshAnswer = c.answer;
        const auto before = _refreshRequests();

        // The checks run every 20 ms here, so the one that renews the token comes within the test;
        // the other interval is far longer than the test.
        _startBloc({.checkEvery = 20ms, .probeEvery = 1h});
        ASSERT_TRUE(_next<AuthSuccess>());
        // At least one, not exactly one: with checks 20 ms apart, another may have asked already.
        EXPECT_GE(_refreshRequests() - before, 1u);
        EXPECT_EQ(_repository->currentToken().value(), stored);
        EXPECT_EQ(_tokens->held, stored);
        EXPECT_EQ(_navigator.screens, std::vector<Screen>{Screen::QuickResponses});

        // Back online: the next hourly check renews the token, the session never ended.
        _refreshAnswer = LoopbackHttpPeer::json(200, tokenBody(true));
        ASSERT_TRUE(test::spinUntil(
            [&] { return _repository->currentToken().value()->accessToken() == "acc-new"; }));
        EXPECT_EQ(_tokens->held->accessToken(), "acc-new");
        // The renewal is no new session: no screen change, no second AuthSuccess or channel.
        test::drainEvents();
        EXPECT_EQ(_navigator.screens, std::vector<Screen>{Screen::QuickResponses});
        EXPECT_EQ(
            std::count_if(_states.begin(), _states.end(),
                          [](const auto& state) { return state->template is<AuthSuccess>(); }),
            1);
        EXPECT_EQ(std::count(_journal->entries.begin(), _journal->entries.end(), "push started"),
                  1);
        for (const auto& state : _states) EXPECT_FALSE(state->is<Empty>());
    }
}

TEST_F(AuthBlocTest, AStoreFailureDuringTheStartCheckIsReportedAndTheMachineStillDecides) {
    std::vector<std::string> reported;
    // Rethrows the failure, since its text can only be read from a caught exception. The handler
    // is global and refers to a local vector, so it is removed before the test ends.
    setGlobalFailureHandler([&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    _tokens->held =
        _stored(std::chrono::time_point_cast<std::chrono::milliseconds>(_clock->at + 1h));
    // The service still renews the token; it is the write of the new one that fails.
    _tokens->failWrite = true;
    _startBloc();
    const bool decided = test::spinUntil([&] { return !_bloc->state()->is<Init>(); });
    setGlobalFailureHandler({});
    EXPECT_TRUE(decided);
    EXPECT_EQ(reported, std::vector<std::string>{"write to auth box error"});
}

TEST_F(AuthBlocTest, FormInputIsCheckedBeforeTheServiceIsAsked) {
    struct Case {
        std::string email;
        std::string password;
        bool emailOk;
        bool passwordOk;
    };
    // A host without a dot passes and so does a leading space, but not a trailing dot, a space
    // inside or a second @. A password of spaces counts as empty. Both fields are checked each
    // time, so the last case gives both errors.
    const std::vector<Case> cases = {
        {"operator@localhost", "pw", true, true},
        {" operator@talvora.test", "pw", true, true},
        {"first.last+tag@mail.talvora.test", "pw", true, true},
        {"operator@talvora.", "pw", false, true},
        {"oper ator@talvora.test", "pw", false, true},
        {"operator@@talvora.test", "pw", false, true},
        {"operator@tal@vora.test", "pw", false, true},
        {"Operator@Talvora.TEST", "   ", true, false},
        {"", "", false, false},
    };
    // A refused sign-in brings accepted input back to the form too, so each case ends in Empty and
    // no session starts.
    _signInAnswer = LoopbackHttpPeer::json(401, R"({"error": {"message": "Wrong password"}})");
    _startBloc();
    // Waits until the start check is over, so the logins below are the only thing that changes the
    // state.
    ASSERT_TRUE(_next<Empty>());

    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.email + "' / '" + c.password + "'");
        const auto requests = _peer.requests().size();
        _bloc->login(c.email, c.password, false);
        // Comes even for input that fails the check and is not sent to the service.
        ASSERT_TRUE(_next<AuthRead>());
        const Empty* form = _next<Empty>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->emailError,
                  c.emailOk ? std::nullopt : std::optional<std::string>("Incorrect email"));
        EXPECT_EQ(
            form->passwordError,
            c.passwordOk ? std::nullopt : std::optional<std::string>("Password cannot be empty"));
        const bool asked = c.emailOk && c.passwordOk;
        EXPECT_EQ(_peer.requests().size() - requests, asked ? 1u : 0u);
        EXPECT_EQ(form->networkError,
                  asked ? std::optional<std::string>("Wrong password") : std::nullopt);
        EXPECT_FALSE(form->authRequest);
    }
}

TEST_F(AuthBlocTest, SignInThenSignOut) {
    _fields->held = AuthRequest("op@talvora.test", "pw", "webchat");
    _startBloc();
    ASSERT_TRUE(_next<Empty>());

    // Status 200 with `success` false is still a refusal, and the form must then show some text.
    _signInAnswer = LoopbackHttpPeer::json(200, tokenBody(false));
    _bloc->login("op@talvora.test", "pw", true);
    const Empty* refused = _next<Empty>();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->networkError && !refused->networkError->empty());

    _signInAnswer = LoopbackHttpPeer::json(200, tokenBody(true));
    _bloc->login("op@talvora.test", "pw", false);
    ASSERT_TRUE(_next<AuthRead>());
    ASSERT_TRUE(_next<AuthSuccess>());
    // The refused login adds no screen: the form was already there.
    EXPECT_EQ(_navigator.screens, (std::vector<Screen>{Screen::SignIn, Screen::QuickResponses}));
    EXPECT_EQ(std::count(_journal->entries.begin(), _journal->entries.end(), "push started"), 1);

    // Signs out through the repository alone; the bloc learns of it because it follows the
    // session.
    test::await(_repository->removeToken());
    const Empty* form = _next<Empty>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->authRequest, _fields->held);
    EXPECT_EQ(_navigator.screens,
              (std::vector<Screen>{Screen::SignIn, Screen::QuickResponses, Screen::SignIn}));

    // A closed bloc no longer follows the session.
    _bloc->close();
    const auto screens = _navigator.screens.size();
    // Signs in behind the closed bloc's back; an open one would show QuickResponses here.
    test::await(_repository->login("op@talvora.test", "pw", false));
    EXPECT_EQ(_navigator.screens.size(), screens);
}

}  // namespace
}  // namespace talvora

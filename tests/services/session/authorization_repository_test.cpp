/*
 * Checks how AuthorizationRepository signs in, restores, refreshes and drops a session, using
 * in-memory stores and a loopback HTTP service. The stores, the library and push doubles and a
 * listener on the current token write to one shared journal, so a test can compare the order of
 * effects across them and not just the final state. A test sets the service's next answers, calls
 * the repository and then looks at the journal, the stores, the current token and sometimes the
 * log. Storing a remembered sign-in goes on after login() has returned, so tests spin the loop
 * until it lands, or for a fixed time to show that nothing does.
 */
#include "services/session/authorization_repository.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/api/loopback_http_peer.h"
#include "core/async.h"
#include "core/failure.h"
#include "core/logger.h"
#include "services/session/memory_auth_stores.h"
#include "services/session/session_dependents.h"
#include "services/session/stdout_capture.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::LoopbackHttpPeer;
using Json = nlohmann::json;
using Response = LoopbackHttpPeer::Response;

// The parts are joined as plain text without escaping, so tokens must not contain quotes.
// accessEnd goes in unquoted and has to be a valid JSON value by itself, such as a number or null.
std::string tokenBody(bool success, const std::string& access, const std::string& refresh,
                      const std::string& accessEnd = "1900000000") {
    return R"({"success": )" + std::string(success ? "true" : "false") +
           R"(, "data": {"cabinetUserId": 42, "accessToken": ")" + access +
           R"(", "accessTokenEndTime": )" + accessEnd + R"(, "refreshToken": ")" + refresh +
           R"(", "refreshTokenEndTime": null, "cabinetUserIsAdmin": false}})";
}

// Lets a test fill the token store directly, without a sign-in. The user id matches the one in
// tokenBody(), and neither token has an end time.
AuthResponseData storedRecord(const std::string& access, const std::string& refresh) {
    return AuthResponseData({.cabinetUserId = 42,
                             .accessToken = access,
                             .accessTokenEndTime = std::nullopt,
                             .refreshToken = refresh,
                             .refreshTokenEndTime = std::nullopt,
                             .cabinetUserIsAdmin = false});
}

class AuthorizationRepositoryTest : public ::testing::Test {
protected:
    AuthorizationRepositoryTest() : _registry("nix") {
        // The journal has to exist before the stores, which are given it as they are made.
        _journal = std::make_shared<test::StoreJournal>();
        _tokens = std::make_shared<test::MemoryAuthorizationStore>(_journal);
        _fields = std::make_shared<test::MemoryAuthorizationFieldsStore>(_journal);
        _registry.registerSingleton<IQuickResponseRepository>(
            [this] { return std::make_shared<test::RecordingLibrary>(_journal); });
        _registry.registerSingleton<IPusherService>(
            [this] { return std::make_shared<test::RecordingPusher>(_journal); });
        // The answers are looked up when a request arrives, so a test can change them between
        // calls. Any path other than the sign-in one gets the refresh answer.
        _peer.setHandler([this](const LoopbackHttpPeer::Request& request) {
            return request.path == "/v1/tokens" ? _signInAnswer : _refreshAnswer;
        });
        _repository = _start();
    }

    // A repository as start-up makes it; a second one over the same stores is a restart.
    std::shared_ptr<AuthorizationRepository> _start() {
        BuildSettings settings;
        settings.apiBaseUrl = _peer.baseUrl();
        auto repository =
            std::make_shared<AuthorizationRepository>(_tokens, _fields, settings, _registry);
        // Start-up is over before the listener is added, so the journal begins with changes made
        // afterwards.
        test::await(repository->init());
        repository->currentToken().addListener(
            [this](const IAuthorizationRepository::TokenRecord& t) {
                // A restarted repository reports to the same journal as the first one.
                _journal->entries.push_back(t ? "current token set" : "current token cleared");
            });
        return repository;
    }

    std::vector<std::string> _entries() const { return _journal->entries; }

    LoopbackHttpPeer _peer;
    ServiceLocator _registry;
    std::shared_ptr<test::StoreJournal> _journal;
    std::shared_ptr<test::MemoryAuthorizationStore> _tokens;
    std::shared_ptr<test::MemoryAuthorizationFieldsStore> _fields;
    // Declared after the peer, the registry and the stores, so the fixture lets go of it before
    // they are destroyed.
    std::shared_ptr<AuthorizationRepository> _repository;
    // The two default answers carry different tokens, so acc-1 or acc-2 tells which request a
    // token came from.
    Response _signInAnswer = LoopbackHttpPeer::json(200, tokenBody(true, "acc-1", "ref-1"));
    Response _refreshAnswer = LoopbackHttpPeer::json(200, tokenBody(true, "acc-2", "ref-2"));
};

TEST_F(AuthorizationRepositoryTest, SignInWithoutTheFlagKeepsTheTokenInMemoryOnly) {
    // The blanks around the email must be gone from the request body, which the last check of this
    // test reads. The false is the flag for remembering the sign-in.
    const auto token = test::await(_repository->login(" op@talvora.test ", " pw ", false));
    test::spinUntil([] { return false; }, 50);  // let any stray write land

    ASSERT_TRUE(token);
    EXPECT_EQ(token->accessToken(), "acc-1");
    EXPECT_EQ(_repository->currentToken().value(), token);
    EXPECT_EQ(_entries(), std::vector<std::string>{"current token set"});
    EXPECT_FALSE(_tokens->held);
    EXPECT_FALSE(_fields->held);
    EXPECT_EQ(Json::parse(_peer.last().body.toStdString())["email"], "op@talvora.test");
}

TEST_F(AuthorizationRepositoryTest, SignInWithTheFlagStoresFieldsThenTokenAndSurvivesARestart) {
    // With both stores held back, login() can return only if it does not wait for them.
    _fields->holdWrites = _tokens->holdWrites = true;
    const auto token = test::await(_repository->login("op@talvora.test", "pw", true));
    // Listeners hear of the token before anything is stored, and the caller does not wait.
    EXPECT_EQ(_entries(), std::vector<std::string>{"current token set"});
    // The fields are let through while the token store is still held, so the second entry can only
    // come from the fields. Releasing the token then gives the third.
    _fields->holdWrites = false;
    ASSERT_TRUE(test::spinUntil([&] { return _entries().size() == 2; }));
    _tokens->holdWrites = false;
    ASSERT_TRUE(test::spinUntil([&] { return _entries().size() == 3; }));
    EXPECT_EQ(_entries(),
              (std::vector<std::string>{"current token set", "fields written", "token written"}));
    EXPECT_EQ(_fields->held, AuthRequest("op@talvora.test", "pw", "webchat"));

    // The new repository shares only the stores with the first, so the token it returns must have
    // come from there.
    auto restarted = _start();
    // Capturing begins after start-up, so the expected lines are those of the two reads alone.
    test::LogCapture log;
    EXPECT_EQ(test::await(restarted->readToken()), token);
    EXPECT_EQ(restarted->currentToken().value(), token);
    EXPECT_EQ(test::await(restarted->readAuthFieldsData()), _fields->held);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"[assistant log] Read authorization data",
                                        "[assistant log] Authorization data found, updating it"}));
}

TEST_F(AuthorizationRepositoryTest, FieldsAreWrittenBeforeATokenWriteThatNeedsNoWait) {
    // If both writes were started together, the token at 0 ms would land before the fields at 30
    // ms. The expected order therefore holds only if the second write waits for the first.
    _tokens->writeTime = std::chrono::milliseconds(0);
    _fields->writeTime = std::chrono::milliseconds(30);
    test::await(_repository->login("op@talvora.test", "pw", true));
    ASSERT_TRUE(test::spinUntil([&] { return _entries().size() == 3; }));
    EXPECT_EQ(_entries(),
              (std::vector<std::string>{"current token set", "fields written", "token written"}));
}

TEST_F(AuthorizationRepositoryTest, FailedSignInCarriesATextForTheForm) {
    struct Case {
        const char* name;
        Response answer;
        std::string text;  // empty: anything but empty
    };
    // Stands for a connection that ends without any HTTP answer.
    Response dropped;
    dropped.drop = true;
    const std::vector<Case> cases = {
        {"service message",
         LoopbackHttpPeer::json(401, R"({"error": {"message": "Wrong password"}})"),
         "Wrong password"},
        {"body without message", LoopbackHttpPeer::json(500, R"({"error": {}})"), ""},
        {"body not JSON", Response{502, "<html>", {}, false}, ""},
        {"no answer", dropped, ""},
    };
    for (const auto& c : cases) {
        _signInAnswer = c.answer;
        // The flag is true in these sign-ins, so the empty journal checked after the loop also
        // proves that a failed one stores neither fields nor token.
        try {
            test::await(_repository->login("op@talvora.test", "hunter2", true));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const HttpFailure&) {
            // HttpFailure is caught ahead of Failure, so that a raw one is reported here and not
            // accepted as a text for the form.
            ADD_FAILURE() << c.name << ": the raw HTTP failure reached the form";
        } catch (const Failure& failure) {
            const std::string text = failure.what();
            if (!c.text.empty()) {
                EXPECT_EQ(text, c.text) << c.name;
            }
            EXPECT_FALSE(text.empty()) << c.name;
            // The password sent with the request must not come back in the text shown to the
            // operator.
            EXPECT_EQ(text.find("hunter2"), std::string::npos) << c.name;
        }
    }
    EXPECT_FALSE(_repository->currentToken().value());
    EXPECT_TRUE(_entries().empty());

    // Refused without a failure: nothing changes.
    _signInAnswer = LoopbackHttpPeer::json(200, tokenBody(false, "acc-x", "ref-x"));
    // Status 200 with success false gives an empty result, not an exception, and the tokens in
    // that body must be ignored.
    EXPECT_FALSE(test::await(_repository->login("op@talvora.test", "pw", true)));
    test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(_entries().empty());
    EXPECT_FALSE(_tokens->held);
}

TEST_F(AuthorizationRepositoryTest, ReadTokenWithAnEmptyStore) {
    test::LogCapture log;
    // An empty store is an ordinary result: the caller gets no token and nothing is thrown.
    EXPECT_FALSE(test::await(_repository->readToken()));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "[assistant log] Read authorization data",
                               "[assistant log] Authorization data doesn't found, updating it"}));
}

TEST_F(AuthorizationRepositoryTest, RefreshRenewsTheTokenKeepsItOrDropsTheSessionOnARefusal) {
    // The order of a sign-out: the stored token goes first and the current token last, so
    // listeners hear of the end once everything else has been cleared.
    const std::vector<std::string> signOut = {"token cleared", "library cleared", "push cleared",
                                              "current token cleared"};
    // Where the token lives before the refresh. A renewed token has to end up in the same place.
    enum class Held { nothing, inMemory, stored };
    enum class Outcome { renewed, kept, dropped };
    struct Case {
        const char* name;
        Held held;
        Response answer;
        Outcome outcome;
        const char* errorLine;  // how the one error line begins; nullptr: none
    };
    Response dropped;
    dropped.drop = true;
    const auto renewal = LoopbackHttpPeer::json(200, tokenBody(true, "acc-2", "ref-2"));
    const auto refusal = [](int status) {
        return LoopbackHttpPeer::json(status, R"({"error": {"message": "Expired"}})");
    };
    // The rule behind the table: success false and the statuses 400, 401 and 403 are refusals and
    // end the session, while 500, 503, a lost connection or a body that does not fit leave it as
    // it was. Without a token there is nothing to renew, and the session is dropped without a
    // request.
    const std::vector<Case> cases = {
        {"nothing held", Held::nothing, renewal, Outcome::dropped, nullptr},
        {"stored", Held::stored, renewal, Outcome::renewed, nullptr},
        {"in memory only", Held::inMemory, renewal, Outcome::renewed, nullptr},
        {"success false", Held::stored,
         LoopbackHttpPeer::json(200, tokenBody(false, "acc-2", "ref-2")), Outcome::dropped,
         nullptr},
        {"400", Held::stored, refusal(400), Outcome::dropped, "ERROR HTTP POST"},
        {"401", Held::stored, refusal(401), Outcome::dropped, "ERROR HTTP POST"},
        {"403", Held::inMemory, refusal(403), Outcome::dropped, "ERROR HTTP POST"},
        {"500", Held::stored, refusal(500), Outcome::kept, "ERROR HTTP POST"},
        {"503 in memory", Held::inMemory, refusal(503), Outcome::kept, "ERROR HTTP POST"},
        {"no answer", Held::stored, dropped, Outcome::kept, "ERROR HTTP POST"},
        {"unfit body", Held::stored,
         LoopbackHttpPeer::json(200, R"({"success": true, "data": null})"), Outcome::kept,
         "ERROR Unexpected answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one repository, so each starts by removing what the previous one left in
        // the stores and in the current token.
        _journal->entries.clear();
        _fields->held = AuthRequest("op@talvora.test", "pw", "webchat");
        _tokens->held.reset();
        _repository->currentToken().set(std::nullopt);
        if (c.held == Held::stored) {
            _tokens->held = storedRecord("acc-1", "ref-1");
            // Reading makes the stored record the current token, as after a restart.
            test::await(_repository->readToken());
        } else if (c.held == Held::inMemory) {
            _signInAnswer = LoopbackHttpPeer::json(200, tokenBody(true, "acc-1", "ref-1"));
            test::await(_repository->login("op@talvora.test", "pw", false));
        }
        const auto before = _repository->currentToken().value();
        // Cleared a second time, because the preparation above has itself caused entries through
        // the token listener.
        _journal->entries.clear();
        _refreshAnswer = c.answer;
        const auto requestsBefore = _peer.requests().size();
        test::LogCapture log;

        test::await(_repository->refresh());

        if (c.held == Held::nothing) {
            // The prepared renewal answer must stay unused: with no token held, the service is not
            // asked at all.
            EXPECT_EQ(_peer.requests().size(), requestsBefore);
        } else {
            // The refresh token travels in a header of its own. All cases with a token start from
            // ref-1.
            EXPECT_EQ(_peer.last().header("Refresh"), "ref-1");
        }
        switch (c.outcome) {
            case Outcome::renewed: {
                // Parsing the same body that the service sent gives the complete record to expect,
                // end times included.
                const auto expected = AuthResponseData::fromJson(
                    Json::parse(tokenBody(true, "acc-2", "ref-2"))["data"]);
                EXPECT_EQ(_repository->currentToken().value(), expected);
                // Kept where the operator chose to keep it.
                EXPECT_EQ(_tokens->held, c.held == Held::stored
                                             ? std::optional<AuthResponseData>(expected)
                                             : std::nullopt);
                break;
            }
            case Outcome::kept:
                // A failure that is no refusal must not touch anything: same token, same store,
                // and no entry in the journal.
                EXPECT_EQ(_repository->currentToken().value(), before);
                EXPECT_EQ(_tokens->held.has_value(), c.held == Held::stored);
                EXPECT_TRUE(_entries().empty()) << ::testing::PrintToString(_entries());
                break;
            case Outcome::dropped:
                // Nobody is told of a current token that was nothing already.
                EXPECT_EQ(_entries(),
                          c.held == Held::nothing
                              ? std::vector<std::string>(signOut.begin(), signOut.end() - 1)
                              : signOut);
                EXPECT_FALSE(_tokens->held);
                EXPECT_FALSE(_repository->currentToken().value());
                break;
        }
        EXPECT_TRUE(_fields->held);  // sign-out keeps the remembered fields
        if (c.errorLine) {
            ASSERT_FALSE(log.lines().empty());
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for a prefix. The rest of the line is left open.
            EXPECT_EQ(log.lines()[0].rfind(std::string("[assistant log] ") + c.errorLine, 0), 0u)
                << log.lines()[0];
            const std::vector<std::string> rest(log.lines().begin() + 1, log.lines().end());
            // After the error, a kept session logs one more line saying that it goes on, while a
            // dropped one adds nothing.
            EXPECT_EQ(rest, c.outcome == Outcome::kept
                                ? std::vector<std::string>{"[assistant log] Token not refreshed, "
                                                           "the session goes on"}
                                : std::vector<std::string>{});
        } else {
            EXPECT_TRUE(log.lines().empty()) << log.joined();
        }
    }
}

TEST_F(AuthorizationRepositoryTest, RefreshesAskedForMeanwhileShareOneRequest) {
    _tokens->held = storedRecord("acc-1", "ref-1");
    test::await(_repository->readToken());
    const auto before = _peer.requests().size();
    int finished = 0;
    // The repository and the counter are passed as parameters, which the coroutine keeps in its
    // own frame across the suspension. The shared pointer also keeps the repository alive until
    // the refresh is over.
    const auto refresh = [](std::shared_ptr<AuthorizationRepository> repository,
                            int* done) -> QCoro::Task<void> {
        co_await repository->refresh();
        ++*done;
    };
    // The tasks are started in a row without spinning the loop between them, so the later ones
    // find the first still waiting for its answer.
    for (int i = 0; i < 3; ++i) detach(refresh(_repository, &finished));
    ASSERT_TRUE(test::spinUntil([&] { return finished == 3; }));

    // A refresh token is good for one use: a second request would have ended the session.
    EXPECT_EQ(_peer.requests().size() - before, 1u);
    EXPECT_EQ(_repository->currentToken().value()->accessToken(), "acc-2");

    // Once it is over, the next one asks the service again.
    test::await(_repository->refresh());
    EXPECT_EQ(_peer.requests().size() - before, 2u);
}

TEST_F(AuthorizationRepositoryTest, SignOutWhileARefreshIsOnItsWayStaysSignedOut) {
    _tokens->held = storedRecord("acc-1", "ref-1");
    test::await(_repository->readToken());
    bool finished = false;
    // This lambda is a temporary that is gone after the statement, while its coroutine still runs.
    // Captures would be gone with it, so the values go in as arguments.
    detach(
        [](std::shared_ptr<AuthorizationRepository> repository, bool* done) -> QCoro::Task<void> {
            co_await repository->refresh();
            *done = true;
        }(_repository, &finished));
    // The service still answers the refresh with acc-2. That answer belongs to a session that has
    // ended and must reach neither the store nor the current token.
    test::await(_repository->removeToken());
    ASSERT_TRUE(test::spinUntil([&] { return finished; }));
    test::spinUntil([] { return false; }, 50);  // let any stray write land

    EXPECT_FALSE(_repository->currentToken().value());
    EXPECT_FALSE(_tokens->held);
}

TEST_F(AuthorizationRepositoryTest, SignOutStopsWhenTheTokenStoreCannotBeEmptied) {
    test::await(_repository->login("op@talvora.test", "pw", false));
    _journal->entries.clear();
    _tokens->failClear = true;
    // The store comes first in a sign-out, so its failure stops the rest: library and push are not
    // cleared and the current token stays. Otherwise the operator would look signed out and be
    // signed in again after a restart.
    EXPECT_THROW(test::await(_repository->removeToken()), PlainFailure);
    EXPECT_TRUE(_entries().empty());
    EXPECT_TRUE(_repository->currentToken().value());
}

TEST_F(AuthorizationRepositoryTest, SignOutWhileTheRememberedTokenIsBeingWrittenStaysSignedOut) {
    test::await(_repository->login("op@talvora.test", "pw", true));
    test::await(_repository->removeToken());  // before the token reached its store
    // The remembered fields are still written after the sign-out, so their arrival marks the point
    // from which the token write would follow. The extra wait gives that write time to show
    // itself.
    ASSERT_TRUE(test::spinUntil([&] { return _fields->held.has_value(); }));
    test::spinUntil([] { return false; }, 100);
    EXPECT_FALSE(_repository->currentToken().value());
    EXPECT_FALSE(_tokens->held);
    // A restart over the same stores must not bring the session back either.
    EXPECT_FALSE(test::await(_start()->readToken()));
}

TEST_F(AuthorizationRepositoryTest, NoSecretReachesTheLogOrAFailureText) {
    // In order: the tokens from the sign-in, the password, and the tokens from the refresh. They
    // differ from one another, so a failed check names the one that leaked.
    const std::vector<std::string> secrets = {"ACCESS-s3cr3t", "REFRESH-s3cr3t", "pa55-s3cr3t",
                                              "ACCESS-n3w", "REFRESH-n3w"};
    _signInAnswer = LoopbackHttpPeer::json(200, tokenBody(true, secrets[0], secrets[1]));
    std::vector<std::string> failureTexts;
    // Created before the first call, so that output from the successful sign-in and refresh is
    // searched too.
    test::StdoutCapture out;
    {
        test::await(_repository->login("op@talvora.test", secrets[2], true));
        // The token is stored in the background, so the write is given time to finish before the
        // refresh begins.
        test::spinUntil([&] { return _tokens->held.has_value(); });
        _refreshAnswer = LoopbackHttpPeer::json(200, tokenBody(true, secrets[3], secrets[4]));
        test::await(_repository->refresh());
        test::await(_repository->readToken());
        for (int status : {401, 403, 500}) {
            // Filled anew in each round, because a refusal such as 401 or 403 empties the store.
            _tokens->held = storedRecord(secrets[3], secrets[4]);
            _refreshAnswer = LoopbackHttpPeer::json(status, R"({"error": {"message": "no"}})");
            test::await(_repository->refresh());
            // The sign-in gets the same error answer, so it fails once for each status and leaves
            // three texts to search.
            _signInAnswer = _refreshAnswer;
            try {
                test::await(_repository->login("op@talvora.test", secrets[2], true));
            } catch (const std::exception& failure) {
                failureTexts.push_back(failure.what());
            }
        }
    }
    const std::string written = out.text();
    // Without this, a capture that caught nothing would pass every search below.
    EXPECT_NE(written.find("ERROR HTTP POST"), std::string::npos) << written;
    for (const auto& secret : secrets) {
        EXPECT_EQ(written.find(secret), std::string::npos) << secret;
        for (const auto& text : failureTexts) EXPECT_EQ(text.find(secret), std::string::npos);
    }
    // Request headers must not be printed, whatever their value.
    EXPECT_EQ(written.find("Authorization:"), std::string::npos);
    // Shows that all three sign-ins did fail; with fewer texts the search above would have covered
    // less than it seems.
    EXPECT_EQ(failureTexts.size(), 3u);
}

}  // namespace
}  // namespace talvora

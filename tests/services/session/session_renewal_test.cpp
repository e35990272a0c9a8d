// The running session's token checks: every hour and after a wake, by the start's 10-hour rule.

#include "services/session/session_renewal.h"

#include <gtest/gtest.h>

#include <chrono>

#include "services/api/loopback_http_peer.h"
#include "manual_clock.h"
#include "services/session/authorization_repository.h"
#include "services/session/memory_auth_stores.h"
#include "services/session/session_dependents.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpPeer;

// Sets up a repository whose refresh requests go to a loopback peer and whose token sits in a
// memory store. A test moves the manual clock and reads the peer's request count to learn whether
// a refresh took place.
class SessionRenewalTest : public ::testing::Test {
protected:
    SessionRenewalTest() : _registry("nix") {
        auto journal = std::make_shared<test::StoreJournal>();
        _tokens = std::make_shared<test::MemoryAuthorizationStore>(journal);
        _registry.registerSingleton<IQuickResponseRepository>(
            [journal] { return std::make_shared<test::RecordingLibrary>(journal); });
        _registry.registerSingleton<IPusherService>(
            [journal] { return std::make_shared<test::RecordingPusher>(journal); });
        // Every request gets the same good answer, so "acc-new" as the current token means that a
        // refresh went through. Its end times are null, so the new token gives the running checks
        // no end time to measure against.
        _peer.setHandler([](const LoopbackHttpPeer::Request&) {
            return LoopbackHttpPeer::json(
                200, R"({"success": true, "data": {"cabinetUserId": 42, "accessToken": "acc-new",
                    "accessTokenEndTime": null, "refreshToken": "ref-new",
                    "refreshTokenEndTime": null, "cabinetUserIsAdmin": false}})");
        });
        BuildSettings settings;
        settings.apiBaseUrl = _peer.baseUrl();
        _repository = std::make_shared<AuthorizationRepository>(
            _tokens, std::make_shared<test::MemoryAuthorizationFieldsStore>(journal), settings,
            _registry);
        test::await(_repository->init());
    }

    // A stored session whose access token ends `left` from the clock's now.
    void _signedIn(std::chrono::minutes left) {
        _tokens->held = AuthResponseData(
            {.cabinetUserId = 42,
             .accessToken = "acc-old",
             .accessTokenEndTime =
                 std::chrono::time_point_cast<std::chrono::milliseconds>(_clock->at + left),
             .refreshToken = "ref-old",
             .refreshTokenEndTime = std::nullopt,
             .cabinetUserIsAdmin = false});
        // Setting `held` changes only the store; the read makes it the repository's current token,
        // replacing the one left by the row before.
        test::await(_repository->readToken());
    }

    LoopbackHttpPeer _peer;
    ServiceLocator _registry;
    std::shared_ptr<test::MemoryAuthorizationStore> _tokens;
    std::shared_ptr<AuthorizationRepository> _repository;
    std::shared_ptr<test::ManualClock> _clock = std::make_shared<test::ManualClock>();
};

TEST_F(SessionRenewalTest, TheTokenIsRefreshedHourlyAndAfterAWakeWhenTheRuleSaysSo) {
    // Each timing makes one timer fast, 10 ms, and the other an hour long, so within a test only
    // the regular check or only the wake probe gets to run.
    const SessionRenewal::Timing hourly{.checkEvery = 10ms, .probeEvery = 1h};
    const SessionRenewal::Timing awake{.checkEvery = 1h, .probeEvery = 10ms};
    struct Case {
        const char* name;
        SessionRenewal::Timing timing;
        std::chrono::minutes left;  // of the access token when checking starts
        std::chrono::hours slept;   // the wall clock jumps this far while the timers stand
        bool refreshed;
    };
    // The rule refreshes a token with less than 10 hours left. After a sleep the time slept comes
    // off first: 17 h 59 min less 8 h leaves 9 h 59 min, so it is refreshed, while 18 h 1 min
    // leaves 10 h 1 min and is not. In the last row the token is due, but the clock has not jumped
    // and the check is an hour away, so nothing is sent.
    const std::vector<Case> cases = {
        {"hourly, 9 h 59 min left", hourly, 9h + 59min, 0h, true},
        {"hourly, 10 h 1 min left", hourly, 10h + 1min, 0h, false},
        {"hourly, ended an hour ago", hourly, -60min, 0h, true},
        {"woke after 8 h with 9 h 59 min left", awake, 17h + 59min, 8h, true},
        {"woke after 8 h with 10 h 1 min left", awake, 18h + 1min, 8h, false},
        {"awake all along, due but no check yet", awake, 9h + 59min, 0h, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _signedIn(c.left);
        // The peer keeps its requests across rows, so each row counts from here.
        const auto before = _peer.requests().size();
        SessionRenewal renewal(_repository, _clock, c.timing);
        renewal.start();
        // The clock moves after `start`, so the jump happens while the renewal is already running,
        // as it does when a machine sleeps.
        _clock->at += c.slept;

        if (c.refreshed) {
            ASSERT_TRUE(test::spinUntil(
                [&] { return _repository->currentToken().value()->accessToken() == "acc-new"; }));
            EXPECT_EQ(_tokens->held->accessToken(), "acc-new");
        } else {
            // Nothing marks a refresh that did not happen, so the loop runs for a fixed 150 ms,
            // about fifteen turns of a 10 ms timer.
            test::spinUntil([] { return false; }, 150);  // many probes or checks
            EXPECT_EQ(_repository->currentToken().value()->accessToken(), "acc-old");
        }
        renewal.stop();
        // Lets events that are already queued run before requests are counted, so a late one is
        // not missed here or charged to the next row.
        test::drainEvents();
        // Exactly one, although the hourly rows go on checking every 10 ms until `stop`: the
        // renewed token must not be refreshed again.
        EXPECT_EQ(_peer.requests().size() - before, c.refreshed ? 1u : 0u);
    }
}

}  // namespace
}  // namespace talvora

/*
 * Checks the default RetryPolicy against a table: which failures deserve another try and how long
 * to wait before it. A case pairs a failure, wrapped as an exception pointer, with the number of
 * retries already made; an empty wait means giving up.
 */
#include "services/library/request_retry.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/failure.h"

namespace talvora {
namespace {

using std::chrono::milliseconds;

// A status of nullopt stands for a request that got no answer at all.
std::exception_ptr http(std::optional<int> status, std::optional<int> retryAfter = {}) {
    HttpFailure::Details details;
    details.method = "GET";
    details.requestUrl = "http://service/v1/x";
    details.status = status;
    details.retryAfterSeconds = retryAfter;
    return std::make_exception_ptr(HttpFailure(details));
}

TEST(RetryPolicyTest, TriesAgainWhatMayPassAndBacksOff) {
    const RetryPolicy policy;
    struct Case {
        const char* name;
        std::exception_ptr failure;
        int attempt;
        std::optional<milliseconds> wait;
    };
    // The wait doubles with the attempt: 1000, 2000, then 4000 ms. Retry-After counts only when it
    // is longer, so 0 seconds leaves 4000, and it is cut at 300000 ms, so 86400 seconds does not
    // hold.
    const std::vector<Case> cases{
        {"no answer", http(std::nullopt), 0, milliseconds(1000)},
        {"500, second retry", http(500), 1, milliseconds(2000)},
        {"503, third retry", http(503), 2, milliseconds(4000)},
        {"after three retries", http(500), 3, std::nullopt},
        {"429", http(429), 0, milliseconds(1000)},
        {"429 with Retry-After", http(429, 30), 0, milliseconds(30000)},
        {"Retry-After shorter than the backoff", http(503, 0), 2, milliseconds(4000)},
        {"Retry-After beyond reason", http(503, 86400), 0, milliseconds(300000)},
        {"an unreadable answer", std::make_exception_ptr(DecodingFailure("not JSON")), 0,
         milliseconds(1000)},
        {"401", http(401), 0, std::nullopt},
        {"404", http(404), 0, std::nullopt},
        {"a plain failure", std::make_exception_ptr(PlainFailure("current session not matched")), 0,
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy.delayBefore(c.attempt, c.failure), c.wait) << c.name;
    }
}

}  // namespace
}  // namespace talvora

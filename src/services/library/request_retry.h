#pragma once

#include <QCoroTask>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include "core/async.h"

namespace talvora {

/// When a failed library request is worth trying again, and after how long.
struct RetryPolicy {
    /// Tries after the first one.
    int retries = 3;
    /// Wait before the first retry; each later one waits twice as long.
    std::chrono::milliseconds firstDelay{1000};
    /// The longest wait a service's Retry-After can ask for.
    std::chrono::milliseconds longestRetryAfter{std::chrono::minutes(5)};

    /// The wait before retry `attempt` (0 for the first) of a request that failed with
    /// `failure`; nothing when it must not be tried again. No answer, a time-out, 5xx, 429 and
    /// an answer that cannot be read are tried again; any other refusal is final.
    std::optional<std::chrono::milliseconds> delayBefore(int attempt,
                                                         const std::exception_ptr& failure) const;
};

/// Runs the request `makeRequest()` starts, starting it again while `policy` allows.
template <typename T, typename MakeRequest>
QCoro::Task<T> withRetries(MakeRequest makeRequest, RetryPolicy policy) {
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        std::optional<T> result;
        try {
            // Kept out of a larger expression: g++ 12 mishandles co_await inside arguments.
            T value = co_await makeRequest();
            result.emplace(std::move(value));
        } catch (...) {
            failure = std::current_exception();
        }
        if (result) co_return std::move(*result);
        const auto wait = policy.delayBefore(attempt, failure);
        if (!wait) std::rethrow_exception(failure);
        co_await delay{*wait};
    }
}

}  // namespace talvora

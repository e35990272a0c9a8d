/*
 * Turns the number of retries already made and the caught failure into a wait, or into nothing
 * when the failure is final.
 */
#include "services/library/request_retry.h"

#include <algorithm>

#include "core/failure.h"

namespace talvora {

std::optional<std::chrono::milliseconds> RetryPolicy::delayBefore(
    int attempt, const std::exception_ptr& failure) const {
    if (attempt >= retries) return std::nullopt;
    // With the default first delay, attempt 2 waits 1000 ms * 4 = 4 s; the cap at 20 keeps the
    // shift within int.
    const std::chrono::milliseconds backoff = firstDelay * (1 << std::min(attempt, 20));
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure& http) {
        const auto status = http.status();
        if (status && *status != 429 && *status < 500) return std::nullopt;
        if (const auto asked = http.details().retryAfterSeconds) {
            // At a 4 s backoff, an asked 2 s stays 4 s.
            return std::clamp<std::chrono::milliseconds>(std::chrono::seconds(*asked), backoff,
                                                         std::max(backoff, longestRetryAfter));
        }
        return backoff;
    } catch (const DecodingFailure&) {
        return backoff;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace talvora

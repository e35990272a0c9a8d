#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace talvora {

// Base of every failure this program raises. Carries the stack of the place that raised it.
// The text must never contain a secret (token, password, header value).
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& text);
    const std::string& stackTrace() const { return _stackTrace; }

private:
    std::string _stackTrace;
};

// A plain-text failure of a store or service ("write to auth box error").
class PlainFailure : public Failure {
public:
    using Failure::Failure;
};

// An HTTP exchange that failed: a status with its parsed body, or no response at all.
// Addresses are recorded without query strings' secrets; headers and request bodies never.
class HttpFailure : public Failure {
public:
    struct Details {  // NOLINT(bugprone-exception-escape): json's noexcept move only asserts
        std::string method;
        std::string requestUrl;  // base URL joined with the request path
        std::string finalUrl;    // the last redirect target, else requestUrl
        std::optional<int> status;  // absent when no response came
        nlohmann::json body;        // parsed body; null when absent or not JSON
        std::string transportError;  // why no response came, when none did
        std::optional<int> retryAfterSeconds;  // the answer's Retry-After, in seconds
        bool timedOut = false;       // no response because the transfer time-out ran out
    };

    explicit HttpFailure(Details details);

    const Details& details() const { return _details; }
    std::optional<int> status() const { return _details.status; }
    const nlohmann::json& body() const { return _details.body; }
    bool hasResponse() const { return _details.status.has_value(); }
    bool timedOut() const { return _details.timedOut; }

    // The service's "error"."message" when the body carries one.
    std::optional<std::string> serviceMessage() const;

private:
    static std::string describe(const Details& details);
    Details _details;
};

// A body that does not fit the record it should hold.
class DecodingFailure : public Failure {
public:
    using Failure::Failure;
};

}  // namespace talvora

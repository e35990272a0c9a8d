#pragma once

#include <exception>
#include <functional>
#include <string>

namespace talvora {

// The global failure handler: receives every failure no caller handled, logs it by the rules
// below and lets the program run on.
//   plain failure   -> its text, then its stack trace
//   HTTP 403        -> "Authorization failed. Access token is broken" (API host) or
//                      "Others domain auth error" (any other host), then the stack trace
//   HTTP 400        -> "400 error. Address " + final address
//   other HTTP      -> nothing
class FailureHandler {
public:
    explicit FailureHandler(const std::string& apiBaseUrl);
    void operator()(std::exception_ptr failure) const;

private:
    std::string _apiHost;
};

using FailureSink = std::function<void(std::exception_ptr)>;

// Installs the handler that reportFailure forwards to (the start-up installs FailureHandler).
void setGlobalFailureHandler(FailureSink handler);

// Hands a failure to the global handler; without one installed, logs its text.
void reportFailure(std::exception_ptr failure);

}  // namespace talvora
